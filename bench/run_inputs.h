// The input makers: every input is made here, of fixed seed and size, in
// the row's own folders. A row's maker answers why the row cannot run, or
// an empty text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "codecs/packed_file_header.h"

#include "run_child.h"
#include "run_options.h"
#include "run_place.h"

namespace bench {

// What making inputs may use: the sizes, and a runner for the programs
// that make them (VORDEL itself, arc, gzip).
struct RunContext {
  const Options& options;
  ChildRunner& runner;
};

constexpr int LogFiles = 1024;
constexpr int TreeTop = 20;            // 20 directories of 24 subdirectories: 500 in all
constexpr int TreeSub = 24;
constexpr int TreeDirectories = TreeTop * (TreeSub + 1);
constexpr int FilesPerDirectory = 40;
constexpr int DatPerDirectory = 4;     // of the 40, the ones named *.DAT

// The text in the work folder, and VORDEL's squeezed form of it (Q S), for
// the unsqueeze row and the method-4 archive.
SharedInputs makeSharedInputs(RunContext& context);

// {C}/ARCHIVE made by `arc COMMAND`, which must choose `method`.
std::string arcArchive(const Place& place, RunContext& context, const char* command, const std::string& archive, int method);
// {C}/ARCHIVE of one squeezed member (method 4) around VORDEL's squeezed text.
std::string squeezedArchive(const Place& place, const std::string& archive);
// {C}/ARCHIVE of one member of method 10 or 11, the first `bytes` of the
// text packed by the project's own encoders; that original is kept as
// {P}/ORIGINAL.TXT for the checks.
std::string pakArchive(const Place& place, const std::string& archive, int method, std::uint64_t bytes);
// {C}/ARCHIVE, a ZIP of one member BOOK.TXT of the ZIP method and flags,
// the first `bytes` of the text packed by the project's own encoders; that
// original is kept as {P}/ORIGINAL.TXT for the checks.
std::string zipArchive(const Place& place, const std::string& archive, std::uint16_t method, std::uint16_t flags,
                       std::uint64_t bytes);
// {C}/ARCHIVE, an LZH archive of one member BOOK.TXT of the method id
// ("-lh1-"), as zipArchive does.
std::string lzhArchive(const Place& place, const std::string& archive, const std::string& method,
                       std::uint64_t bytes);
// {C}/BOOK.TQT (the squeezed text) and an empty {C}/OUT.
std::string squeezedTextAndOut(const Place& place, RunContext&);
// {C}/FILE, the text crunched or CrLZH-packed by the project's own packers
// under the stored name BOOK.TXT, and an empty {C}/OUT.
std::string packedTextAndOut(const Place& place, codecs::PackedKind kind, const std::string& file);
// {C}/LIB.LBR of LibraryMembers members, each LibraryPiece bytes of the
// text crunched by the project's packer under the name PARTnn.TXT, an
// empty {C}/OUT, and the pieces themselves in {P}/parts for the checks.
constexpr int LibraryMembers = 100;
constexpr std::size_t LibraryPiece = 48 * 1024;
std::string crunchedLibrary(const Place& place, RunContext&);
// {C}/BOOK.TXT and an empty {C}/OUT.
std::string textAndOut(const Place& place, RunContext&);
// {C}/BIG.DAT of incompressible bytes, when the disk has room for it.
std::string bigFile(const Place& place, RunContext& context);
// {C} of LogFiles files of DOS-like names and small sizes.
std::string logFolder(const Place& place, RunContext&);
// {C} of the large directory's empty files.
std::string manyFolder(const Place& place, RunContext& context);
// {C} as a tree of TreeDirectories directories of FilesPerDirectory files.
std::string searchTree(const Place& place, RunContext&);

}  // namespace bench
