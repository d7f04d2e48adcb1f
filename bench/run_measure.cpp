/*
 * Measures one row: makes its input, builds VORDEL and its peers as contestants, checks each one's
 * output once, and then times those that passed. Slot 0 of the result lists is VORDEL, and slot i
 * belongs to peer i - 1, so labels, notes and samples must keep the same order. A note in a slot
 * takes that contestant out of the timing, while a note on the row means that it was skipped or
 * profiled. The runs share the row's folders and follow one another, each after its outputs are
 * cleared.
 */
#include "run_measure.h"

#include <algorithm>
#include <cstdio>

#include "run_contestants.h"
#include "run_files.h"
#include "run_profile.h"

namespace bench {

namespace {

Command peerStep(const std::string& program, const Step& step, const Place& place) {
  std::vector<std::string> args;
  for (const std::string& arg : step.args) args.push_back(place.expand(arg));
  return peerCommand(resolved(program), std::move(args), place.path(step.cwd),
                     step.out.empty() ? fs::path("/dev/null") : place.path(step.out));
}

Contestant vordelOf(const VordelSpec& spec, const Place& place, const Options& options) {
  Contestant vordel;
  vordel.label = "VORDEL";
  const std::string mapping = place.expand(spec.drives);
  vordel.timed = vordelCommand(options.vordel, place.c, mapping, spec.keys);
  // Without keys of its own the checked run repeats the timed one; its screen is still kept, for
  // the check to read.
  vordel.checked = spec.checkKeys.empty() ? vordel.timed : vordelCommand(options.vordel, place.c, mapping, spec.checkKeys);
  vordel.checked.stdoutPath = place.vordelScreen();
  if (!spec.clears.empty()) vordel.clears = place.path(spec.clears);
  // The check and the place are captured by value, so the contestant does not depend on the spec
  // staying alive.
  vordel.check = [check = spec.check, place](const Sample& sample) { return check(sample, place); };
  return vordel;
}

// A peer found along PATH, or one that says why it is missing; its own
// input is made here.
Contestant peerOf(const PeerSpec& spec, const Place& place, ChildRunner& runner) {
  Contestant peer;
  peer.label = spec.label;
  // The preparing step runs only for a program that was found. The commands below are built even
  // for a missing peer, but measureRow passes over it by its missing text.
  if (!findProgram(spec.program)) {
    peer.missing = spec.program + " is not installed";
  } else if (spec.prepare && runner.run(peerStep(spec.program, *spec.prepare, place)).status != 0) {
    peer.missing = spec.prepareFails;
  }
  peer.timed = peerStep(spec.program, spec.timed, place);
  peer.checked = spec.checked ? peerStep(spec.program, *spec.checked, place) : peer.timed;
  if (!spec.clears.empty()) peer.clears = place.path(spec.clears);
  peer.check = [check = spec.check, place](const Sample& sample) { return check(sample, place); };
  return peer;
}

}  // namespace

// Needs at least one value. The middle one is taken, or the mean of the middle two: 3, 1, 2 gives
// 2, and 4, 1, 2, 3 gives 2.5. The list is a copy, so the caller's samples keep their order.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void addEarlierRow(Result& row, const Result& earlier) {
  // A row that was skipped or profiled has nothing to compare, so it gets no extra column.
  if (!row.note.empty()) return;
  // A skipped row still holds one empty slot for VORDEL.
  row.labels.push_back("VORDEL: " + earlier.work);
  row.medians.push_back(earlier.medians[0]);
  row.samples.push_back(earlier.samples[0]);
  row.notes.push_back(earlier.note.empty() ? earlier.notes[0] : earlier.note);
  row.rss.push_back(earlier.rss[0]);
  row.user.push_back(earlier.user[0]);
  row.system.push_back(earlier.system[0]);
}

Result measureRow(const RowSpec& row, const SharedInputs& shared, RunContext& context) {
  const Options& options = context.options;
  ChildRunner& runner = context.runner;
  const Place place = Place::of(runner.scratch(), row.folder, shared);
  for (const fs::path& folder : {place.c, place.d, place.p}) fs::create_directories(folder);
  const std::string skipped = row.make(place, context);

  Result result;
  result.work = row.work;
  result.target = row.target;
  result.bytes = row.bytes;
  result.labels.push_back("VORDEL");
  for (const PeerSpec& peer : row.peers) result.labels.push_back(peer.label);
  const std::size_t n = result.labels.size();
  // The slots are filled before the row can be skipped, because addEarlierRow reads slot 0 of
  // skipped rows too.
  result.medians.assign(n, std::nullopt);
  result.samples.assign(n, {});
  result.notes.assign(n, "");
  result.rss.assign(n, 0);
  result.user.assign(n, {});
  result.system.assign(n, {});
  if (!skipped.empty()) {
    result.note = "skipped: " + skipped;
    return result;
  }

  std::vector<Contestant> contestants;
  contestants.push_back(vordelOf(row.vordel, place, options));
  for (const PeerSpec& peer : row.peers) contestants.push_back(peerOf(peer, place, runner));
  std::fprintf(stderr, "  %s ...\n", row.work.c_str());

  std::vector<std::size_t> active;
  for (std::size_t i = 0; i < n; ++i) {
    const Contestant& contestant = contestants[i];
    if (!contestant.missing.empty()) {
      result.notes[i] = "skipped: " + contestant.missing;
      continue;
    }
    const std::string why = contestant.check(runContestant(runner, contestant, true));
    if (!why.empty()) {
      result.notes[i] = "wrong result: " + why;
      continue;
    }
    active.push_back(i);
  }
  if (!options.callgrind.empty()) {
    // active is in ascending order, so a first entry of 0 means that VORDEL passed its check.
    // Peers are not profiled, and no timing follows.
    if (!active.empty() && active[0] == 0) result.note = profile(row.work, contestants[0], runner, options);
    return result;
  }
  for (std::size_t i : active) runContestant(runner, contestants[i], false);   // the untimed round
  for (int round = 0; round < options.reps; ++round) {
    for (std::size_t k = 0; k < active.size(); ++k) {
      // Each round starts one contestant further on, so none always runs first: with three active,
      // round 0 goes 0, 1, 2 and round 1 goes 1, 2, 0.
      const std::size_t i = active[(k + static_cast<std::size_t>(round)) % active.size()];
      // One failed run is enough to leave out the later rounds.
      if (!result.notes[i].empty()) continue;
      const Sample sample = runContestant(runner, contestants[i], false);
      if (sample.status != 0) {
        result.notes[i] = "failed: " + describeFailure(sample);
        continue;
      }
      result.samples[i].push_back(sample.seconds);
      result.rss[i] = std::max(result.rss[i], sample.rssMiB);
      result.user[i].push_back(sample.userSeconds);
      result.system[i].push_back(sample.systemSeconds);
      if (i == 0) {
        result.vordelRss = std::max(result.vordelRss, sample.rssMiB);
        result.rssFloor = std::max(result.rssFloor, sample.floorMiB);
      }
    }
  }
  for (std::size_t i = 0; i < n; ++i)
    if (result.notes[i].empty() && !result.samples[i].empty()) result.medians[i] = median(result.samples[i]);
  return result;
}

}  // namespace bench
