#!/usr/bin/env bash
# Builds the fuzz targets (clang 14, libFuzzer, AddressSanitizer and UBSan)
# and runs each for FUZZ_SECONDS seconds (default 60), starting from its
# seeds under fuzz/seeds/<target>/ and from the corpus the earlier runs of
# this build folder grew. Prints the executions of each target; fails when
# any target finds a crash, a hang or a failed check (the report and the
# input are kept under <build>/artifacts/).
#
#   fuzz/run.sh                    every target
#   fuzz/run.sh sq_file extract    the targets named
#   FUZZ_SECONDS=10 fuzz/run.sh    the smoke of CI
set -euo pipefail
cd "$(dirname "$0")/.."

build=${FUZZ_BUILD:-build-fuzz}
seconds=${FUZZ_SECONDS:-60}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
compiler=${FUZZ_CXX:-clang++-14}

if (($# > 0)); then
  targets=("$@")
else
  read -r -a targets <<<"$(sed -n '/^set(VORDEL_FUZZ_\(CODEC_\)\{0,1\}TARGETS/,/)/p' fuzz/CMakeLists.txt | tr -d '()' |
    sed 's/set\s*VORDEL_FUZZ_\(CODEC_\)\{0,1\}TARGETS//' | tr '\n' ' ')"
fi

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER="$compiler" -DVORDEL_FUZZ=ON -DVORDEL_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO='-O1 -g' >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null

mkdir -p "$build/corpus" "$build/artifacts" "$build/logs"
failed=()
printf '%-20s %12s %8s  %s\n' target executions corpus result
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  log="$build/logs/$target.log"
  mkdir -p "$corpus"
  result=ok
  if ! "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2560 \
      -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" "$corpus" "fuzz/seeds/$target" \
      >"$log" 2>&1; then
    result=FAILED
    failed+=("$target")
  fi
  # A run that died before its statistics has no count.
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | awk '{print $2}' | tail -1 || true)
  printf '%-20s %12s %8s  %s\n' "$target" "${runs:-?}" "$(ls "$corpus" | wc -l)" "$result"
done

for target in "${failed[@]}"; do
  echo
  echo "== fuzz_$target failed; the end of $build/logs/$target.log:"
  grep -v -E '^#[0-9]+|^INFO:|^\s*$' "$build/logs/$target.log" | tail -40
done
((${#failed[@]} == 0))
