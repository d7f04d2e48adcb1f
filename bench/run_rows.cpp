#include "run_rows.h"

namespace bench {

namespace {

// The keys that answer the search's screen pauses: one before the 23rd
// found line, then one every 24.
int searchPauses(int found) {
  int counter = 1;
  int pauses = 0;
  for (int i = 0; i < found; ++i) {
    if (++counter > 23) {
      ++pauses;
      counter = 0;
    }
  }
  return pauses;
}

// VORDEL's part of an extraction row: Z on the archive, C of its first
// member to a file on drive D, which must hold the bytes of `expected`, Z, X.
VordelSpec extractsMember(std::string expected) {
  return {.drives = "C={C};D={D}",
          .keys = "ZCD:\\BOOK.TXT\rZX",
          .clears = "{D}",
          .check = vordelWroteOne("{D}", std::move(expected), "the extracted member differs from the original")};
}

// An extraction row: Z on the archive, C to a file on drive D, Z, X.
// Against arc p and nomarch -p, whose printed member goes to a file too and
// is checked against the text.
RowSpec extractRow(std::string work, std::string folder, const std::string& archive, MakeInputs make) {
  const Check printedText = outputIs("{P}/out", "{text}", "its output differs from the original", true);
  return {
      .work = std::move(work),
      .target = 0.25,
      .folder = std::move(folder),
      .make = std::move(make),
      .vordel = extractsMember("{text}"),
      .peers = {{.label = "arc p",
                 .program = "arc",
                 .timed = {{"p", archive}, "{C}", "{P}/out"},
                 .clears = "{P}/out",
                 .check = printedText},
                {.label = "nomarch -p",
                 .program = "nomarch",
                 .timed = {{"-p", archive}, "{C}", "{P}/out"},
                 .clears = "{P}/out",
                 .check = printedText}},
  };
}

// The crunched archive again, against compress -dc of the text compressed
// at 12 bits: the same kind of LZW, decoded by a tool that does nothing
// else.
RowSpec crunchedLzwRow() {
  RowSpec row = extractRow("Extract a 24 MB crunched member (method 8) beside compress -dc", "m8z", "CRUNCH.ARC",
                           [](const Place& place, RunContext& context) {
                             return arcArchive(place, context, "a", "CRUNCH.ARC", 8);
                           });
  row.target = 0.5;
  row.peers = {{.label = "compress -dc",
                .program = "compress",
                .timed = {{"-dc", "BOOK.TXT.Z"}, "{P}", "{P}/BOOK.TXT"},
                .prepare = Step{{"-b12", "-c", "{text}"}, "{P}", "{P}/BOOK.TXT.Z"},
                .prepareFails = "compress could not compress the text",
                .clears = "{P}/BOOK.TXT",
                .check = outputIs("{P}/BOOK.TXT", "{text}", "its output differs from the original")}};
  return row;
}

// Method 10 against unar, which decodes crushed members as no other peer
// does; unar writes the member to its standard output.
RowSpec crushedRow(std::uint64_t bytes) {
  const std::string megabytes = std::to_string(bytes / MiB);
  return {
      .work = "Extract a " + megabytes + " MB crushed member (method 10)",
      .target = 0.4,
      .folder = "m10",
      .make = [bytes](const Place& place, RunContext&) { return pakArchive(place, "CRUSH.PAK", 10, bytes); },
      .vordel = extractsMember("{P}/ORIGINAL.TXT"),
      .peers = {{.label = "unar -o -",
                 .program = "unar",
                 .timed = {{"-q", "-o", "-", "CRUSH.PAK"}, "{C}", "{P}/out"},
                 .clears = "{P}/out",
                 .check = outputIs("{P}/out", "{P}/ORIGINAL.TXT", "its output differs from the original")}},
      .bytes = bytes,
  };
}

// A ZIP or LZH member of a few MB made by the project's own encoders, C to
// a file, against a peer that writes the member to its standard output.
RowSpec storedMemberRow(std::string work, std::string folder, MakeInputs make, std::uint64_t bytes, PeerSpec peer) {
  peer.clears = "{P}/out";
  peer.check = outputIs("{P}/out", "{P}/ORIGINAL.TXT", "its output differs from the original");
  return {
      .work = std::move(work),
      .target = 0.5,
      .folder = std::move(folder),
      .make = std::move(make),
      .vordel = extractsMember("{P}/ORIGINAL.TXT"),
      .peers = {std::move(peer)},
      .bytes = bytes,
  };
}

RowSpec zipRow(std::string work, std::string folder, std::uint16_t method, std::uint16_t flags, std::uint64_t bytes,
               PeerSpec peer) {
  return storedMemberRow(
      std::move(work), std::move(folder),
      [method, flags, bytes](const Place& place, RunContext&) {
        return zipArchive(place, "BOOK.ZIP", method, flags, bytes);
      },
      bytes, std::move(peer));
}

// Method 11: no peer decodes it, so its measure is the squashed row's time
// on a member of the same size (half that row's MB/s is twice its time).
RowSpec distilledRow(std::uint64_t bytes, const std::string& squashedWork) {
  return {
      .work = "Extract a 24 MB distilled member (method 11)",
      .target = 2.0,
      .folder = "m11",
      .make = [bytes](const Place& place, RunContext&) { return pakArchive(place, "DISTIL.PAK", 11, bytes); },
      .vordel = extractsMember("{P}/ORIGINAL.TXT"),
      .bytes = bytes,
      .against = squashedWork,
  };
}

RowSpec unsqueezeRow() {
  return {
      .work = "Unsqueeze (Q U) a 24 MB text",
      .target = 0.5,
      .folder = "qu",
      .make = squeezedTextAndOut,
      .vordel = {.drives = "C={C}",
                 .keys = "TQUOUT\rX",
                 .clears = "{C}/OUT",
                 .check = vordelWroteOne("{C}/OUT", "{text}", "the unsqueezed file differs from the original")},
      // Against gzip -dc of the text gzipped at -6; each contestant starts
      // without its output, as VORDEL's OUT is emptied.
      .peers = {{.label = "gzip -dc",
                 .program = "gzip",
                 .timed = {{"-dc", "BOOK.TXT.gz"}, "{P}", "{P}/BOOK.TXT"},
                 .prepare = Step{{"-6", "-c", "{text}"}, "{P}", "{P}/BOOK.TXT.gz"},
                 .prepareFails = "gzip could not compress the text",
                 .clears = "{P}/BOOK.TXT",
                 .check = outputIs("{P}/BOOK.TXT", "{text}", "its output differs from the original")}},
  };
}

// Q U of a crunched or CrLZH text, against unar extracting the same file.
RowSpec unpackRow(std::string work, std::string folder, codecs::PackedKind kind, const std::string& file) {
  return {
      .work = std::move(work),
      .target = 0.4,
      .folder = std::move(folder),
      .make = [kind, file](const Place& place, RunContext&) { return packedTextAndOut(place, kind, file); },
      .vordel = {.drives = "C={C}",
                 .keys = "TQUOUT\rX",
                 .clears = "{C}/OUT",
                 .check = vordelWroteOne("{C}/OUT", "{text}", "the unpacked file differs from the original")},
      .peers = {{.label = "unar",
                 .program = "unar",
                 .timed = {{"-q", "-f", "-D", "-o", "{P}/out", "{C}/" + file}, "{P}"},
                 .clears = "{P}/out",
                 .check = outputIs("{P}/out/BOOK.TXT", "{text}", "its output differs from the original")}},
  };
}

// M of every member of a library of crunched members, against unar
// extracting the library.
RowSpec libraryRow() {
  const std::string differs = "the unpacked members differ from the originals";
  return {
      .work = "Extract every member of a library of 100 crunched members (M)",
      .target = 0.4,
      .folder = "lbr",
      .make = crunchedLibrary,
      .vordel = {.drives = "C={C}",
                 .keys = "ZW*.*\rMOUT\rZX",
                 .clears = "{C}/OUT",
                 .check = holdsFilesOf("{C}/OUT", "{P}/parts", differs, true)},
      .peers = {{.label = "unar",
                 .program = "unar",
                 .timed = {{"-q", "-f", "-D", "-o", "{P}/out", "{C}/LIB.LBR"}, "{P}"},
                 .clears = "{P}/out",
                 .check = holdsFilesOf("{P}/out", "{P}/parts", differs, false)}},
  };
}

RowSpec squeezeRow() {
  return {
      .work = "Squeeze (Q S) a 24 MB text",
      .target = 0.1,
      .folder = "qs",
      .make = textAndOut,
      .vordel = {.drives = "C={C}", .keys = "TQSOUT\rX", .clears = "{C}/OUT", .check = vordelSqueezedText("{C}/OUT")},
      .peers = {{.label = "gzip -1",
                 .program = "gzip",
                 .timed = {{"-1", "-c", "{C}/BOOK.TXT"}, "{P}", "{P}/BOOK.TXT.gz"},
                 .clears = "{P}/BOOK.TXT.gz"}},
  };
}

RowSpec copyRow() {
  return {
      .work = "Copy (C) a 512 MB file to another drive",
      .target = 1.05,
      .folder = "copy",
      .make = bigFile,
      .vordel = {.drives = "C={C};D={D}",
                 .keys = "CD:\rX",
                 .clears = "{D}",
                 .check = vordelWroteOne("{D}", "{C}/BIG.DAT", "the copy differs from the original")},
      .peers = {{.label = "cp",
                 .program = "cp",
                 .timed = {{"{C}/BIG.DAT", "{D}/BIG.DAT"}},
                 .clears = "{D}",
                 .check = outputIs("{D}/BIG.DAT", "{C}/BIG.DAT", "the copy differs from the original")}},
  };
}

RowSpec logRow() {
  const std::string missing = "the status line or entry 1 is missing";
  return {
      .work = "Start, log a directory of 1,024 files, show entry 1, X",
      .target = 1.5,
      .folder = "log",
      .make = logFolder,
      .vordel = {.drives = "C={C}",
                 .keys = "X",
                 .check = vordelShows({{" in " + std::to_string(LogFiles) + " files.", missing}, {"   1. C:", missing}})},
      .peers = {{.label = "ls -l", .program = "ls", .timed = {{"-l"}}}},
  };
}

RowSpec manyRow() {
  return {
      .work = "Start in a directory of 100,000 files (warning 18), X",
      .target = 1.3,
      .folder = "many",
      .make = manyFolder,
      .vordel = {.drives = "C={C}",
                 .keys = "X",
                 .check = vordelShows({{"Warning: Too many files in directory", "warning 18 is missing"},
                                       {"   1. C:", "entry 1 is missing"}},
                                      true)},
      .peers = {{.label = "ls -f", .program = "ls", .timed = {{"-f"}}}},
  };
}

RowSpec findRow() {
  constexpr int found = TreeDirectories * DatPerDirectory;
  const std::string summary = std::to_string(TreeDirectories) + " directories searched, " +
                              std::to_string(TreeDirectories * FilesPerDirectory) + " files searched, " +
                              std::to_string(found) + " files found.";
  const std::vector<std::string> findDat = {".", "-iname", "*.dat"};
  return {
      .work = "F \\*.DAT over 500 directories of 40 files",
      .target = 1.2,
      .folder = "tree",
      .make = searchTree,
      .vordel = {.drives = "C={C}",
                 .keys = "F\\*.DAT\r" + std::string(static_cast<std::size_t>(searchPauses(found)), ' ') + "X",
                 .check = vordelShows({{summary, "the summary \"" + summary + "\" is missing"}})},
      .peers = {{.label = "find -iname",
                 .program = "find",
                 .timed = {findDat},
                 .checked = Step{findDat, "{C}", "{P}/find.out"},
                 .check = outputLines("{P}/find.out", found, "it found a different number of files")}},
  };
}

}  // namespace

std::vector<RowSpec> benchRows(const Options& options) {
  const std::string squashed = "Extract a 24 MB squashed member (method 9)";
  RowSpec squashedRow = extractRow(squashed, "m9", "SQUASH.ARC", [](const Place& place, RunContext& context) {
    return arcArchive(place, context, "aq", "SQUASH.ARC", 9);
  });
  squashedRow.bytes = options.textBytes();
  // unar reads a crushed member of 16 MB from our encoder but not one of
  // 24 MB, so that row decodes two thirds of the text.
  return {
      extractRow("Extract a 24 MB crunched member (method 8)", "m8", "CRUNCH.ARC",
                 [](const Place& place, RunContext& context) { return arcArchive(place, context, "a", "CRUNCH.ARC", 8); }),
      squashedRow,
      crushedRow(options.textBytes() / 3 * 2),
      distilledRow(options.textBytes(), squashed),
      extractRow("Extract a 24 MB squeezed member (method 4)", "m4", "SQUEEZE.ARC",
                 [](const Place& place, RunContext&) { return squeezedArchive(place, "SQUEEZE.ARC"); }),
      crunchedLzwRow(),
      zipRow("Extract a " + std::to_string(options.textBytes() / 6 / MiB) + " MB imploded ZIP member (method 6)", "zip6",
             6, 6, options.textBytes() / 6,
             {.label = "unar -o -", .program = "unar", .timed = {{"-q", "-o", "-", "BOOK.ZIP"}, "{C}", "{P}/out"}}),
      // unar writes nothing of a shrunk member this large: unzip is the peer.
      zipRow("Extract a " + std::to_string(options.textBytes() / 6 / MiB) + " MB shrunk ZIP member (method 1)", "zip1",
             1, 0, options.textBytes() / 6,
             {.label = "unzip -p", .program = "unzip", .timed = {{"-p", "BOOK.ZIP"}, "{C}", "{P}/out"}}),
      storedMemberRow("Extract a " + std::to_string(options.textBytes() / 6 / MiB) + " MB -lh1- LZH member", "lh1",
                      [bytes = options.textBytes() / 6](const Place& place, RunContext&) {
                        return lzhArchive(place, "BOOK.LZH", "-lh1-", bytes);
                      },
                      options.textBytes() / 6,
                      {.label = "unar -o -", .program = "unar", .timed = {{"-q", "-o", "-", "BOOK.LZH"}, "{C}", "{P}/out"}}),
      unsqueezeRow(),
      unpackRow("Uncrunch (Q U) a 24 MB crunched text", "uncr", codecs::PackedKind::Crunched, "BOOK.TZT"),
      unpackRow("Un-CrLZH (Q U) a 24 MB CrLZH text", "uncrlzh", codecs::PackedKind::CrLzh, "BOOK.TYT"),
      libraryRow(),
      squeezeRow(),
      copyRow(),
      logRow(),
      manyRow(),
      findRow(),
  };
}

}  // namespace bench
