// The rows of the table, as data: what each row measures, how its inputs
// are made, VORDEL's keys and drives, the peers' command lines, and the
// check of every contestant's output. One measuring loop walks them.
//
// Paths and command lines name the row's folders by the placeholders of
// Place ({C}, {D}, {P}, {root}, {text}, {squeezed}); keys are typed as
// they stand.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "run_checks.h"
#include "run_inputs.h"
#include "run_options.h"

namespace bench {

// One command line of a peer, after its program.
struct Step {
  std::vector<std::string> args{};
  std::string cwd = "{C}";
  std::string out{};               // its standard output; empty: nowhere
};

struct PeerSpec {
  std::string label{};             // as the table shows it
  std::string program{};           // looked up along PATH; a row says when it is missing
  Step timed{};
  std::optional<Step> checked{};   // the checked run, when it keeps what the timed one throws away
  std::optional<Step> prepare{};   // makes the peer's own input once, before the row
  std::string prepareFails{};      // said when that fails
  std::string clears{};            // emptied (a folder) or removed before every run
  Check check = exitsCleanly();
};

struct VordelSpec {
  std::string drives{};            // VORDEL_DRIVES
  std::string keys{};              // the timed keys
  std::string checkKeys{};         // the checked run's keys; empty: the timed ones
  std::string clears{};            // emptied (a folder) or removed before every run
  Check check{};
};

// Makes the row's inputs in its folders; answers why the row cannot run,
// or an empty text.
using MakeInputs = std::function<std::string(const Place&, RunContext&)>;

struct RowSpec {
  std::string work{};              // the row's label, which --only matches
  double target = 0;               // VORDEL's time over the fastest peer's
  std::string folder{};            // {C} under the work folder
  MakeInputs make{};
  VordelSpec vordel{};
  std::vector<PeerSpec> peers{};   // none: VORDEL's time stands alone
  // The row's figure in MB/s beside its time: the bytes it decodes (0: none).
  std::uint64_t bytes = 0;
  // The work of an earlier row whose VORDEL time stands as this row's peer
  // (for a decoder no other tool has); empty: none.
  std::string against{};
};

// Every row, in the order of the table.
std::vector<RowSpec> benchRows(const Options& options);

}  // namespace bench
