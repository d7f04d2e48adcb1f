/*
 * Makes the files that the rows work on: prose-like text, random bytes, archives, libraries and
 * folder trees. makeSharedInputs comes first, since many makers copy, cut or pack the text it
 * leaves in the scratch folder, and two of them need its squeezed form. The random inputs come
 * from Random with fixed seeds, so they depend on the order of the draws: an added, dropped or
 * moved draw changes everything after it. Makers that can be refused return the reason as text,
 * and the row is then skipped, while a file that cannot be written ends the run.
 */
#include "run_inputs.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <optional>
#include <span>
#include <vector>

#include "codecs/crc16.h"
#include "codecs/crunch_encoder.h"
#include "codecs/crushed_encoder.h"
#include "codecs/distilled_encoder.h"
#include "run_contestants.h"
#include "run_files.h"
#include "support/arc_builder.h"
#include "support/lbr_builder.h"
#include "support/lzh_builder.h"
#include "support/zip_builder.h"

namespace bench {

namespace {

// SplitMix64: the same sequence on every machine and library, unlike the
// standard distributions.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    // The state moves on by a fixed odd step and the mixing works on a copy, so the sequence
    // depends on the seed alone.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  unsigned below(unsigned n) { return static_cast<unsigned>(next() % n); }
  // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2 to the 53rd. The
  // result is at least 0 and always below 1, which makeText relies on for its index.
  double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }

 private:
  std::uint64_t state_;
};

// Prose-like text with CR LF line ends: words of a 4,000-word vocabulary,
// drawn with Zipf frequencies, with punctuation, capitals and paragraphs.
// It squeezes and crunches about as well as English does.
std::string makeText(std::uint64_t bytes) {
  Random random(0x564F5244454C31ull);
  static const char letters[] =
      "eeeeeeeeeeeetttttttttaaaaaaaaoooooooiiiiiiinnnnnnnsssssshhhhhhrrrrrrddddlllluuucccmmmwwffggyyppbbvkjxqz";
  // Repeats in the string set how often a letter is drawn; the closing zero byte must not be among
  // the choices.
  constexpr unsigned letterCount = sizeof letters - 1;
  std::vector<std::string> words(4000);
  for (std::string& word : words) {
    // Two draws of 0 to 3 and 0 to 4 on top of 1 give lengths of 1 to 8, with the middle ones more
    // frequent than the ends. No word is empty, so word[0] below is always a letter.
    const unsigned length = 1 + random.below(4) + random.below(5);
    for (unsigned i = 0; i < length; ++i) word += letters[random.below(letterCount)];
  }
  const double spread = std::log(static_cast<double>(words.size()) + 1.0);
  std::string text;
  text.reserve(bytes + 128);
  std::size_t lineStart = 0;
  bool capital = true;
  int lines = 0;
  while (text.size() < bytes) {
    // The exponential of an even draw favours low indexes. With 4,000 words spread is ln 4001,
    // about 8.29: a draw of 0.5 gives about 63.25 and so index 62, and index 0 comes up in about 8
    // percent of the draws.
    std::size_t index = static_cast<std::size_t>(std::exp(random.unit() * spread)) - 1;
    // Guards the end of the vocabulary should rounding carry the exponential up to 4001.
    index = std::min(index, words.size() - 1);
    std::string word = words[index];
    if (capital) word[0] = static_cast<char>(word[0] - 'a' + 'A');
    capital = false;
    const unsigned mark = random.below(60);
    if (mark < 4) {
      word += ',';
    } else if (mark < 8) {
      word += '.';
      capital = true;
    }
    // The 1 counts the space before the word, so a line stays within 72 characters. The line end
    // takes the place of that space.
    if (text.size() - lineStart + word.size() + 1 > 72) {
      text += "\r\n";
      // After every fourteenth line end an empty line closes the paragraph. lineStart is set after
      // both, or the next line would be measured too long.
      if (++lines % 14 == 0) text += "\r\n";
      lineStart = text.size();
    } else if (text.size() != lineStart) {
      text += ' ';
    }
    text += word;
  }
  // The loop may overshoot by the last word and its line ends; the cut gives the exact size, even
  // in the middle of a word.
  text.resize(bytes);
  return text;
}

// Incompressible bytes, written a mebibyte at a time.
void makeBinaryFile(const fs::path& path, std::uint64_t bytes) {
  Random random(0x434F5059ull);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) fail("cannot create " + path.string());
  std::vector<std::uint64_t> block(MiB / 8);
  for (std::uint64_t done = 0; done < bytes; done += MiB) {
    for (std::uint64_t& word : block) word = random.next();
    // The last write is cut to what is left: 2.5 MiB go out as 1, 1 and 0.5 MiB, though a full
    // block is drawn each time.
    writeAll(fd, reinterpret_cast<const char*>(block.data()), static_cast<std::size_t>(std::min<std::uint64_t>(MiB, bytes - done)),
             path.string());
  }
  ::close(fd);
}

// A DOS-like name: one to eight letters and digits and a usual extension.
std::string dosName(Random& random) {
  static const char* const extensions[] = {"TXT", "DOC", "DAT", "EXE", "COM", "BAK", "C", "H", "OBJ", "LIB", "BAT", ""};
  static const char chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
  std::string name;
  const unsigned length = 1 + random.below(8);
  // The first character is one of the 26 letters; later ones may also be digits or the underscore,
  // and the closing zero byte is left out.
  for (unsigned i = 0; i < length; ++i) name += chars[random.below(i == 0 ? 26 : sizeof chars - 1)];
  const std::string ext = extensions[random.below(std::size(extensions))];
  return ext.empty() ? name : name + "." + ext;
}

// DOS packs the date as years since 1980, month and day, here 1987-08-24, and the time as hours,
// minutes and two-second units, here 13:45:10. Fixed values keep the archives the same from run to
// run.
constexpr unsigned DosDate = ((1987 - 1980) << 9) | (8 << 5) | 24;
constexpr unsigned DosTime = (13 << 11) | (45 << 5) | (10 / 2);

// An archive of one squeezed member (method 4) around the SQ file that
// VORDEL wrote: its node count, node table and bit stream, without the SQ
// header (magic, checksum, name) in front and the date trailer behind.
std::string wrapSqueezed(const std::string& sq, const std::string& original, std::string& why) {
  if (sq.size() < 8 || static_cast<unsigned char>(sq[0]) != 0x76 || static_cast<unsigned char>(sq[1]) != 0xFF) {
    why = "the squeezed file does not start with the SQ magic";
    return {};
  }
  // The stored name starts at offset 4, behind two bytes of magic and two of checksum, and ends
  // with a zero byte.
  const std::size_t nameEnd = sq.find('\0', 4);
  if (nameEnd == std::string::npos) {
    why = "the squeezed file has no stored name";
    return {};
  }
  std::size_t end = sq.size();
  // The trailer is optional, so its mark is looked for eight bytes from the end. The length test
  // comes first so that a short file cannot have part of its header taken for a trailer.
  if (end >= nameEnd + 1 + 8 && static_cast<unsigned char>(sq[end - 8]) == 0x77 &&
      static_cast<unsigned char>(sq[end - 7]) == 0xFF)
    end -= 8;
  const std::string data = sq.substr(nameEnd + 1, end - (nameEnd + 1));
  // Checksum and length describe the unpacked text, not the squeezed bytes, so original must be
  // the very text that was squeezed.
  const std::uint16_t crc =
      codecs::crc16Update(0, reinterpret_cast<const unsigned char*>(original.data()), original.size());
  arctest::Member member;
  member.name = "BOOK.TXT";
  member.method = 4;
  member.packed = data;
  member.length = static_cast<std::uint32_t>(original.size());
  member.crc = crc;
  member.date = DosDate;
  member.time = DosTime;
  return arctest::archive({member});
}

// The files of one directory of the search tree: FilesPerDirectory names,
// the first DatPerDirectory of them *.DAT.
void fillTreeDirectory(const fs::path& directory, Random& random) {
  fs::create_directories(directory);
  std::vector<std::string> names;
  while (names.size() < FilesPerDirectory) {
    std::string name = dosName(random);
    const std::size_t dot = name.find('.');
    // The drawn extension is dropped, since the place in the list decides the new one: the first
    // four names get .DAT, the others .TXT or .BAK.
    name = name.substr(0, dot);
    name += names.size() < DatPerDirectory ? ".DAT" : (random.below(2) ? ".TXT" : ".BAK");
    // A repeated name is drawn again and does not count, so the directory ends with its full
    // number of files and of .DAT names.
    if (std::find(names.begin(), names.end(), name) != names.end()) continue;
    names.push_back(name);
    makeEmptyFile(directory / name);
  }
}

}  // namespace

// On failure squeezeNote is set and squeezed stays empty, so users of the squeezed file must look
// at the note first. The plain text is usable either way.
SharedInputs makeSharedInputs(RunContext& context) {
  const fs::path root = context.runner.scratch();
  SharedInputs inputs;
  inputs.text = root / "BOOK.TXT";
  writeFile(inputs.text, makeText(context.options.textBytes()));
  stampFixed(inputs.text);

  const fs::path folder = root / "make-sq";
  fs::create_directories(folder / "OUT");
  copyInput(inputs.text, folder / "BOOK.TXT");
  Command command = vordelCommand(context.options.vordel, folder, "C=" + folder.string(), "TQSOUT\rX");
  command.stdoutPath = root / "make-sq.out";
  const Sample sample = context.runner.run(command);
  // The output is found as the one file in OUT rather than by name, so OUT must start empty and
  // VORDEL must leave exactly one file there.
  const std::optional<fs::path> made = onlyFile(folder / "OUT");
  if (sample.status != 0 || !made) {
    inputs.squeezeNote = "VORDEL did not squeeze the text (" + describeFailure(sample) + ")";
    return inputs;
  }
  inputs.squeezed = root / "BOOK.TQT";
  // The file has to leave the work folder before that folder is deleted.
  fs::rename(*made, inputs.squeezed);
  fs::remove_all(folder);
  return inputs;
}

std::string arcArchive(const Place& place, RunContext& context, const char* command, const std::string& archive, int method) {
  if (!findProgram("arc")) return "arc is not installed (it makes the archive)";
  copyInput(place.shared.text, place.c / "BOOK.TXT");
  const Sample sample = context.runner.run(peerCommand(resolved("arc"), {command, archive, "BOOK.TXT"}, place.c));
  // The text was needed just for packing; it goes before the result is judged, so it is gone on
  // failure too.
  fs::remove(place.c / "BOOK.TXT");
  const std::string made = readFile(place.c / archive);
  // A missing archive reads as an empty text, so the size test catches it too and makes the look
  // at made[1] valid.
  if (sample.status != 0 || made.size() < 29) return "arc could not make the archive (" + describeFailure(sample) + ")";
  // Byte 1 of an ARC member header holds the method. arc picks the method itself, and a row meant
  // for one method would measure something else if it picked another.
  if (made[1] != static_cast<char>(method))
    return "arc chose method " + std::to_string(static_cast<int>(made[1])) + ", not " + std::to_string(method);
  return "";
}

std::string squeezedArchive(const Place& place, const std::string& archive) {
  if (!place.shared.squeezeNote.empty()) return place.shared.squeezeNote;
  std::string why;
  const std::string made = wrapSqueezed(readFile(place.shared.squeezed), readFile(place.shared.text), why);
  // wrapSqueezed fills why when it refuses, and then no archive is written.
  if (why.empty()) writeFile(place.c / archive, made);
  return why;
}

std::string pakArchive(const Place& place, const std::string& archive, int method, std::uint64_t bytes) {
  // substr stops at the end of the text, so a larger size simply takes the whole text.
  const std::string text = readFile(place.shared.text).substr(0, static_cast<std::size_t>(bytes));
  writeFile(place.p / "ORIGINAL.TXT", text);
  const std::span<const unsigned char> data(reinterpret_cast<const unsigned char*>(text.data()), text.size());
  // Method 10 is crushed and any other value is distilled, so callers must pass 10 or 11 for the
  // header and the data to agree.
  const std::vector<unsigned char> packed = method == 10 ? codecs::crushBytes(data) : codecs::distilBytes(data);
  arctest::Member member;
  member.name = "BOOK.TXT";
  member.method = method;
  member.packed.assign(packed.begin(), packed.end());
  member.length = static_cast<std::uint32_t>(text.size());
  member.crc = codecs::crc16Update(0, data.data(), data.size());
  member.date = DosDate;
  member.time = DosTime;
  writeFile(place.c / archive, arctest::archive({member}));
  return "";
}

std::string zipArchive(const Place& place, const std::string& archive, std::uint16_t method, std::uint16_t flags,
                       std::uint64_t bytes) {
  const std::string text = readFile(place.shared.text).substr(0, static_cast<std::size_t>(bytes));
  writeFile(place.p / "ORIGINAL.TXT", text);
  // The member is handed over unpacked with its method and flags; ORIGINAL.TXT holds the same
  // bytes, so the two can be compared after extraction.
  writeFile(place.c / archive,
            ziptest::archive({{.name = "BOOK.TXT", .content = text, .method = method, .flags = flags}}));
  return "";
}

std::string lzhArchive(const Place& place, const std::string& archive, const std::string& method,
                       std::uint64_t bytes) {
  const std::string text = readFile(place.shared.text).substr(0, static_cast<std::size_t>(bytes));
  writeFile(place.p / "ORIGINAL.TXT", text);
  writeFile(place.c / archive, lzhtest::archive({{.name = "BOOK.TXT", .content = text, .method = method}}));
  return "";
}

std::string squeezedTextAndOut(const Place& place, RunContext&) {
  fs::create_directories(place.c / "OUT");
  if (!place.shared.squeezeNote.empty()) return place.shared.squeezeNote;
  copyInput(place.shared.squeezed, place.c / "BOOK.TQT");
  return "";
}

std::string packedTextAndOut(const Place& place, codecs::PackedKind kind, const std::string& file) {
  fs::create_directories(place.c / "OUT");
  const std::string text = readFile(place.shared.text);
  const std::vector<unsigned char> data(text.begin(), text.end());
  codecs::PackedFileOptions options;
  options.nameArea = "BOOK.TXT";
  const std::vector<unsigned char> packed =
      kind == codecs::PackedKind::Crunched ? codecs::crunchFile(data, options) : codecs::crlzhFile(data, options);
  writeFile(place.c / file, std::string(packed.begin(), packed.end()));
  return "";
}

std::string crunchedLibrary(const Place& place, RunContext&) {
  fs::create_directories(place.c / "OUT");
  fs::create_directories(place.p / "parts");
  const std::string text = readFile(place.shared.text);
  // The pieces do not overlap and need 100 times 49,152, that is 4,915,200 bytes. With less text a
  // late piece would come out short or start past the end, where substr throws.
  if (text.size() < LibraryMembers * LibraryPiece) return "the text is shorter than the library's members";
  std::vector<lbrtest::Entry> entries;
  for (int i = 0; i < LibraryMembers; ++i) {
    char name[16];
    // Two digits are enough for members 0 to 99; member 7 becomes PART07.TXT and takes its text
    // from offset 344,064.
    std::snprintf(name, sizeof name, "PART%02d.TXT", i);
    const std::string piece = text.substr(static_cast<std::size_t>(i) * LibraryPiece, LibraryPiece);
    writeFile(place.p / "parts" / name, piece);
    codecs::PackedFileOptions options;
    options.nameArea = name;
    const std::vector<unsigned char> packed =
        codecs::crunchFile(std::vector<unsigned char>(piece.begin(), piece.end()), options);
    // Stored as PARTnn.TZT, as CRUNCH names its output.
    std::string stored = name;
    stored[stored.size() - 2] = 'Z';
    entries.push_back({.name = stored, .content = std::string(packed.begin(), packed.end())});
  }
  writeFile(place.c / "LIB.LBR", lbrtest::library(entries));
  return "";
}

std::string textAndOut(const Place& place, RunContext&) {
  fs::create_directories(place.c / "OUT");
  copyInput(place.shared.text, place.c / "BOOK.TXT");
  return "";
}

std::string bigFile(const Place& place, RunContext& context) {
  const std::uint64_t needed = context.options.copyRowDisk();
  struct statvfs space {};
  // f_bavail counts the blocks open to ordinary users, in units of f_frsize. If the free space
  // cannot be read, the file is tried anyway.
  if (statvfs(place.root.c_str(), &space) == 0 && static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize < needed)
    return "less than " + std::to_string(needed / MiB) + " MiB free in " + place.root.string();
  makeBinaryFile(place.c / "BIG.DAT", context.options.copyBytes());
  return "";
}

std::string logFolder(const Place& place, RunContext&) {
  Random random(1024);
  std::vector<std::string> names;
  while (names.size() < LogFiles) {
    const std::string name = dosName(random);
    // Short names repeat now and then; skipping a repeat keeps the count exact and avoids
    // overwriting an earlier file.
    if (std::find(names.begin(), names.end(), name) != names.end()) continue;
    names.push_back(name);
    // Sizes run from 0 to 4,095 bytes, so empty files can occur.
    writeFile(place.c / name, std::string(random.below(4096), 'x'));
  }
  return "";
}

std::string manyFolder(const Place& place, RunContext& context) {
  char name[16];
  for (int i = 0; i < context.options.manyFiles(); ++i) {
    // Six digits with the F fill the eight characters of a DOS name, which holds up to 999,999.
    std::snprintf(name, sizeof name, "F%06d.DAT", i);
    makeEmptyFile(place.c / name);
  }
  return "";
}

std::string searchTree(const Place& place, RunContext&) {
  // One generator runs through the whole tree, so the directories get different names. Each of the
  // 20 upper directories holds files of its own besides its 24 subdirectories, which makes 500
  // directories with 20,000 files, 2,000 of them .DAT.
  Random random(500);
  char name[16];
  for (int top = 0; top < TreeTop; ++top) {
    std::snprintf(name, sizeof name, "DIR%02d", top);
    const fs::path upper = place.c / name;
    fillTreeDirectory(upper, random);
    for (int sub = 0; sub < TreeSub; ++sub) {
      std::snprintf(name, sizeof name, "SUB%02d", sub);
      fillTreeDirectory(upper / name, random);
    }
  }
  return "";
}

}  // namespace bench
