#!/bin/sh
# Installs what make bench needs and lacks: the peer tools it measures
# against and Google Benchmark. Each peer is named as "tool:package", the
# command a row runs and the Debian package that brings it. Only root
# installs; anyone else is told which rows will say that they were skipped.
peers="arc:arc nomarch:nomarch gzip:gzip unar:unar compress:ncompress unzip:unzip"
missing=""
for peer in $peers; do
  command -v "${peer%%:*}" >/dev/null 2>&1 || missing="$missing ${peer#*:}"
done
if command -v dpkg-query >/dev/null 2>&1 &&
   ! dpkg-query -W -f='${Status}' libbenchmark-dev 2>/dev/null | grep -q 'install ok installed'; then
  missing="$missing libbenchmark-dev"
fi
[ -z "$missing" ] && exit 0
if [ "$(id -u)" != 0 ] || ! command -v apt-get >/dev/null 2>&1; then
  echo "make bench: not installing$missing (needs root and apt-get); rows that need them are skipped"
  exit 0
fi
echo "make bench: installing$missing"
export DEBIAN_FRONTEND=noninteractive
# shellcheck disable=SC2086
apt-get install -y -qq --no-install-recommends $missing >/dev/null 2>&1 ||
  { apt-get update -qq && apt-get install -y -qq --no-install-recommends $missing; } ||
  echo "make bench: could not install$missing; rows that need them are skipped"
exit 0
