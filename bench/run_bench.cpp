// The side-by-side benchmark: VORDEL driven through its keys against the
// tools a user would pick instead, on the same inputs, in one run.
//
//   run_bench --vordel build/vordel [--bench-dir build/bench] [--reps N]
//             [--only WORD] [--out FILE] [--keep] [--verbose]
//             [--scale N] [--callgrind FOLDER]
//
// --only runs the rows whose work contains WORD (any case); --scale N
// divides the text, the big file and the large directory by N; --callgrind
// runs VORDEL's part of each row once under valgrind's callgrind instead of
// timing it, keeps the profile in FOLDER and shows its top entries.
//
// Every input is made here, of fixed seed and size, in a temporary folder
// (under $TMPDIR or /tmp) that is removed at the end. Each row first runs
// every contestant once with its output kept and checks that output (a
// contestant that gives a wrong result is reported and not timed), then
// one untimed round, then the timed rounds, the contestants alternating
// and the first of them changing from round to round. A run is timed from
// fork to the end of wait4, which also reports the child's peak resident
// memory. Below the table come the in-process coder figures of the Google
// Benchmark programs found in the bench folder.
#include <errno.h>
#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <utime.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "codecs/crc16.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------- settings

constexpr std::uint64_t MiB = 1024 * 1024;
constexpr int LogFiles = 1024;
constexpr int TreeTop = 20;            // 20 directories of 24 subdirectories: 500 in all
constexpr int TreeSub = 24;
constexpr int FilesPerDirectory = 40;
constexpr int DatPerDirectory = 4;     // of the 40, the ones named *.DAT
constexpr double RssLimitMiB = 16.0;
constexpr unsigned RunTimeoutSeconds = 600;
constexpr int ProfileLines = 12;       // functions and system calls shown per profile

// The rows, as the table names them.
namespace Work {
constexpr const char* Crunched = "Extract a 24 MB crunched member (method 8)";
constexpr const char* Squashed = "Extract a 24 MB squashed member (method 9)";
constexpr const char* Squeezed = "Extract a 24 MB squeezed member (method 4)";
constexpr const char* Unsqueeze = "Unsqueeze (Q U) a 24 MB text";
constexpr const char* Squeeze = "Squeeze (Q S) a 24 MB text";
constexpr const char* Copy = "Copy (C) a 512 MB file to another drive";
constexpr const char* Log = "Start, log a directory of 1,024 files, show entry 1, X";
constexpr const char* Many = "Start in a directory of 100,000 files (warning 18), X";
constexpr const char* Find = "F \\*.DAT over 500 directories of 40 files";
}  // namespace Work

struct Options {
  std::string vordel;
  std::string benchDir;
  std::string only;
  std::string out;
  std::string callgrind;   // profile each VORDEL row once into this folder instead of timing
  int reps = 7;
  int scale = 1;           // the text, the big file and the large directory divided by this
  bool keep = false;
  bool verbose = false;
};
Options options;

std::uint64_t textBytes() { return 24 * MiB / static_cast<std::uint64_t>(options.scale); }
std::uint64_t copyBytes() { return 512 * MiB / static_cast<std::uint64_t>(options.scale); }
int manyFiles() { return 100000 / options.scale; }
// The copy row needs its source and one copy, and the other rows about
// 200 MB more.
std::uint64_t copyRowDisk() { return 3 * copyBytes() / 2 + 256 * MiB; }

volatile sig_atomic_t stopRequested = 0;
volatile pid_t runningChild = 0;

void onStopSignal(int) {
  stopRequested = 1;
  if (runningChild > 0) kill(runningChild, SIGKILL);
}

// ------------------------------------------------------------ deterministic data

// SplitMix64: the same sequence on every machine and library, unlike the
// standard distributions.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  unsigned below(unsigned n) { return static_cast<unsigned>(next() % n); }
  double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }

 private:
  std::uint64_t state_;
};

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "run_bench: %s\n", what.c_str());
  std::exit(2);
}

void writeAll(int fd, const char* data, std::size_t count, const std::string& path) {
  while (count > 0) {
    const ssize_t done = ::write(fd, data, count);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) fail("cannot write " + path + ": " + std::strerror(errno));
    data += done;
    count -= static_cast<std::size_t>(done);
  }
}

void writeFile(const fs::path& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) fail("cannot create " + path.string() + ": " + std::strerror(errno));
  writeAll(fd, bytes.data(), bytes.size(), path.string());
  ::close(fd);
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Prose-like text with CR LF line ends: words of a 4,000-word vocabulary,
// drawn with Zipf frequencies, with punctuation, capitals and paragraphs.
// It squeezes and crunches about as well as English does.
std::string makeText(std::uint64_t bytes) {
  Random random(0x564F5244454C31ull);
  static const char letters[] =
      "eeeeeeeeeeeetttttttttaaaaaaaaoooooooiiiiiiinnnnnnnsssssshhhhhhrrrrrrddddlllluuucccmmmwwffggyyppbbvkjxqz";
  constexpr unsigned letterCount = sizeof letters - 1;
  std::vector<std::string> words(4000);
  for (std::string& word : words) {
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
    std::size_t index = static_cast<std::size_t>(std::exp(random.unit() * spread)) - 1;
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
    if (text.size() - lineStart + word.size() + 1 > 72) {
      text += "\r\n";
      if (++lines % 14 == 0) text += "\r\n";
      lineStart = text.size();
    } else if (text.size() != lineStart) {
      text += ' ';
    }
    text += word;
  }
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
    writeAll(fd, reinterpret_cast<const char*>(block.data()), static_cast<std::size_t>(std::min<std::uint64_t>(MiB, bytes - done)),
             path.string());
  }
  ::close(fd);
}

// Every input gets one fixed modification time, so that outputs which keep
// the date (the squeezed file's trailer) are the same from run to run.
void stampFixed(const fs::path& path) {
  constexpr std::time_t FixedTime = 674487910;   // 1991-05-17 13:45:10 UTC
  utimbuf times{FixedTime, FixedTime};
  ::utime(path.c_str(), &times);
}

void copyInput(const fs::path& from, const fs::path& to) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  stampFixed(to);
}

void makeEmptyFile(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) fail("cannot create " + path.string());
  ::close(fd);
}

bool sameContents(const fs::path& a, const fs::path& b) {
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  if (!x || !y) return false;
  std::vector<char> bx(MiB), by(MiB);
  for (;;) {
    x.read(bx.data(), static_cast<std::streamsize>(bx.size()));
    y.read(by.data(), static_cast<std::streamsize>(by.size()));
    if (x.gcount() != y.gcount()) return false;
    if (x.gcount() == 0) return true;
    if (std::memcmp(bx.data(), by.data(), static_cast<std::size_t>(x.gcount())) != 0) return false;
  }
}

// The only file in a folder (new files may get a lower-case host name).
std::optional<fs::path> onlyFile(const fs::path& folder) {
  std::optional<fs::path> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (found) return std::nullopt;
    found = entry.path();
  }
  return found;
}

void emptyFolder(const fs::path& folder) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) fs::remove_all(entry.path(), error);
}

std::optional<std::string> findProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string list = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    std::string candidate = (end > start ? list.substr(start, end - start) : std::string(".")) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

// ------------------------------------------------------------ running a program

struct Command {
  std::vector<std::string> argv;          // argv[0] is resolved along PATH
  fs::path cwd;
  std::map<std::string, std::string> env; // set on top of this environment
  std::string keys;                       // standard input
  fs::path stdoutPath = "/dev/null";
};

struct Sample {
  double seconds = 0;
  double rssMiB = 0;
  double userSeconds = 0;   // CPU time in the program itself
  double systemSeconds = 0; // and in the kernel on its behalf
  int status = 0;
  bool timedOut = false;
  double floorMiB = 0;  // this runner's own resident size when it forked
  std::string errors;   // the start of standard error
};

fs::path workRoot;

Sample runOnce(const Command& command) {
  const fs::path keysPath = workRoot / ".keys";
  const fs::path errorsPath = workRoot / ".stderr";
  writeFile(keysPath, command.keys);

  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string item = *e;
    const std::string name = item.substr(0, item.find('='));
    if (command.env.count(name) == 0 && name != "LC_ALL") environment.push_back(item);
  }
  // One locale for every program: the plain one, which is also the
  // fastest for the peers that sort or compare names.
  environment.push_back("LC_ALL=C");
  for (const auto& [name, value] : command.env) environment.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& item : environment) envp.push_back(item.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = command.argv;
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  // A child's peak resident size (ru_maxrss) starts from the size of the
  // process it was forked from, so this one gives back its free memory
  // first, and notes what is left.
  ::malloc_trim(0);
  double floorMiB = 0;
  {
    // Of its pages, a forked child holds at once only the private ones.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("RssAnon:", 0) == 0) floorMiB = std::atof(line.c_str() + 8) / 1024.0;
  }

  timespec start{}, end{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t child = fork();
  if (child < 0) fail("fork failed");
  if (child == 0) {
    const int in = ::open(keysPath.c_str(), O_RDONLY);
    const int out = ::open(command.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || ::chdir(command.cwd.c_str()) != 0) _exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::close(in);
    ::close(out);
    ::close(err);
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    ::alarm(RunTimeoutSeconds);
    ::execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  runningChild = child;
  int status = 0;
  rusage usage{};
  while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  runningChild = 0;

  Sample sample;
  sample.seconds = static_cast<double>(end.tv_sec - start.tv_sec) + 1e-9 * static_cast<double>(end.tv_nsec - start.tv_nsec);
  sample.rssMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  sample.userSeconds = static_cast<double>(usage.ru_utime.tv_sec) + 1e-6 * static_cast<double>(usage.ru_utime.tv_usec);
  sample.systemSeconds = static_cast<double>(usage.ru_stime.tv_sec) + 1e-6 * static_cast<double>(usage.ru_stime.tv_usec);
  sample.floorMiB = floorMiB;
  if (WIFEXITED(status)) {
    sample.status = WEXITSTATUS(status);
  } else {
    sample.status = 128 + WTERMSIG(status);
    sample.timedOut = WTERMSIG(status) == SIGALRM;
  }
  std::string errors = readFile(errorsPath);
  if (errors.size() > 300) errors.resize(300);
  sample.errors = errors;
  if (stopRequested) {
    std::fprintf(stderr, "run_bench: stopped\n");
    if (!options.keep) fs::remove_all(workRoot);
    std::exit(130);
  }
  return sample;
}

std::string describeFailure(const Sample& sample) {
  if (sample.timedOut) return "did not end within " + std::to_string(RunTimeoutSeconds) + " s";
  std::string text = "exit status " + std::to_string(sample.status);
  if (!sample.errors.empty()) text += ", standard error: " + sample.errors;
  return text;
}

// ------------------------------------------------------------ rows

// One contestant of a row: how it is timed, and a run whose output is kept
// and checked first.
struct Contestant {
  std::string label;
  std::string missing;                       // why it cannot run, if it cannot
  Command timed;
  Command checked;
  std::function<void()> before;              // before every run: clears outputs
  std::function<std::string(const Sample&)> check;  // empty when the output is right
};

struct Row {
  std::string work;
  double target = 0;
  std::string skipped;                       // why the row cannot run at all
  std::vector<Contestant> contestants;       // VORDEL first
};

struct Result {
  std::string work;
  double target = 0;
  std::string note;
  std::vector<std::string> labels;
  std::vector<std::optional<double>> medians;
  std::vector<std::vector<double>> samples;
  std::vector<std::string> notes;            // per contestant: skipped or failed
  double vordelRss = 0;
  double rssFloor = 0;
  std::vector<double> rss;                   // every contestant's peak
  std::vector<std::vector<double>> user, system;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::map<std::string, std::string> drives(const std::string& mapping) { return {{"VORDEL_DRIVES", mapping}}; }

Command vordelRun(const fs::path& cwd, const std::string& mapping, std::string keys) {
  Command command;
  command.argv = {options.vordel};
  command.cwd = cwd;
  command.env = drives(mapping);
  command.env["VORDEL_PRINTER"] = "/dev/null";
  command.keys = std::move(keys);
  return command;
}

Command peerRun(const std::string& program, std::vector<std::string> args, const fs::path& cwd,
                const fs::path& stdoutPath = "/dev/null") {
  Command command;
  command.argv = {program};
  command.argv.insert(command.argv.end(), args.begin(), args.end());
  command.cwd = cwd;
  command.stdoutPath = stdoutPath;
  return command;
}

// A peer found along PATH, or one that says why it is missing.
Contestant peer(const std::string& label, const std::string& program) {
  Contestant contestant;
  contestant.label = label;
  if (!findProgram(program)) contestant.missing = program + " is not installed";
  return contestant;
}

std::string resolved(const std::string& program) { return findProgram(program).value_or(program); }

// VORDEL's output after a checked run; every error message starts with BEL.
std::string vordelOutput(const Contestant& contestant) { return readFile(contestant.checked.stdoutPath); }

std::string checkStatus(const Sample& sample) { return sample.status == 0 ? "" : describeFailure(sample); }

// A peer whose output is not looked at: the timed run is the checked one,
// and only its exit status counts.
Contestant statusPeer(const std::string& label, const std::string& program, std::vector<std::string> args,
                      const fs::path& cwd, const fs::path& stdoutPath = "/dev/null") {
  Contestant contestant = peer(label, program);
  contestant.timed = peerRun(resolved(program), std::move(args), cwd, stdoutPath);
  contestant.checked = contestant.timed;
  contestant.check = checkStatus;
  return contestant;
}

std::string checkVordel(const Contestant& contestant, const Sample& sample, bool errorsExpected = false) {
  if (sample.status != 0) return describeFailure(sample);
  if (!sample.errors.empty()) return "standard error: " + sample.errors;
  const std::string out = vordelOutput(contestant);
  if (!errorsExpected && out.find('\a') != std::string::npos) {
    const std::size_t at = out.find('\a');
    return "reported an error: " + out.substr(at, std::min<std::size_t>(120, out.size() - at));
  }
  return "";
}

// VORDEL as a contestant that writes one file: `keys` are timed; the checked
// run (`checkKeys`, the same keys when empty) must leave in `out`, emptied
// before each run, one file with the contents of `expected`.
Contestant vordelWritingOne(const fs::path& folder, const std::string& mapping, const std::string& keys,
                            const fs::path& out, const fs::path& expected, const std::string& differs,
                            const std::string& checkKeys = "") {
  Contestant vordel;
  vordel.label = "VORDEL";
  vordel.timed = vordelRun(folder, mapping, keys);
  vordel.checked = checkKeys.empty() ? vordel.timed : vordelRun(folder, mapping, checkKeys);
  vordel.checked.stdoutPath = folder.string() + ".out";
  vordel.before = [out] { emptyFolder(out); };
  vordel.check = [vordel, out, expected, differs](const Sample& sample) {
    std::string why = checkVordel(vordel, sample);
    if (!why.empty()) return why;
    const std::optional<fs::path> made = onlyFile(out);
    if (!made || !sameContents(*made, expected)) return differs;
    return std::string();
  };
  return vordel;
}

// --------------------------------------------------------------- inputs

struct Inputs {
  fs::path root;
  fs::path text;          // the 24 MB text, BOOK.TXT
  fs::path squeezed;      // VORDEL's squeezed form of it, or empty
  std::string squeezeNote;
};

void putWord(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void putLong(std::string& out, std::uint32_t value) {
  putWord(out, value & 0xFFFF);
  putWord(out, value >> 16);
}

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
  const std::size_t nameEnd = sq.find('\0', 4);
  if (nameEnd == std::string::npos) {
    why = "the squeezed file has no stored name";
    return {};
  }
  std::size_t end = sq.size();
  if (end >= nameEnd + 1 + 8 && static_cast<unsigned char>(sq[end - 8]) == 0x77 &&
      static_cast<unsigned char>(sq[end - 7]) == 0xFF)
    end -= 8;
  const std::string data = sq.substr(nameEnd + 1, end - (nameEnd + 1));
  const std::uint16_t crc =
      codecs::crc16Update(0, reinterpret_cast<const unsigned char*>(original.data()), original.size());
  std::string archive;
  archive += '\x1A';
  archive += '\x04';
  std::string name = "BOOK.TXT";
  name.resize(13, '\0');
  archive += name;
  putLong(archive, static_cast<std::uint32_t>(data.size()));
  putWord(archive, DosDate);
  putWord(archive, DosTime);
  putWord(archive, crc);
  putLong(archive, static_cast<std::uint32_t>(original.size()));
  archive += data;
  archive += '\x1A';
  archive += '\0';
  return archive;
}

// Runs VORDEL once to squeeze the text (Q S), for the unsqueeze row and the
// method-4 archive.
void squeezeWithVordel(Inputs& inputs) {
  const fs::path folder = inputs.root / "make-sq";
  fs::create_directories(folder / "OUT");
  copyInput(inputs.text, folder / "BOOK.TXT");
  Command command = vordelRun(folder, "C=" + folder.string(), "TQSOUT\rX");
  command.stdoutPath = inputs.root / "make-sq.out";
  const Sample sample = runOnce(command);
  const std::optional<fs::path> made = onlyFile(folder / "OUT");
  if (sample.status != 0 || !made) {
    inputs.squeezeNote = "VORDEL did not squeeze the text (" + describeFailure(sample) + ")";
    return;
  }
  inputs.squeezed = inputs.root / "BOOK.TQT";
  fs::rename(*made, inputs.squeezed);
  fs::remove_all(folder);
}

bool makeArcArchive(const fs::path& folder, const fs::path& text, const char* command, const std::string& archive,
                    int method, std::string& why) {
  if (!findProgram("arc")) {
    why = "arc is not installed (it makes the archive)";
    return false;
  }
  fs::create_directories(folder);
  copyInput(text, folder / "BOOK.TXT");
  Command make = peerRun(resolved("arc"), {command, archive, "BOOK.TXT"}, folder);
  const Sample sample = runOnce(make);
  fs::remove(folder / "BOOK.TXT");
  const std::string made = readFile(folder / archive);
  if (sample.status != 0 || made.size() < 29) {
    why = "arc could not make the archive (" + describeFailure(sample) + ")";
    return false;
  }
  if (made[1] != static_cast<char>(method)) {
    why = "arc chose method " + std::to_string(static_cast<int>(made[1])) + ", not " + std::to_string(method);
    return false;
  }
  return true;
}

// The three extraction rows: Z on the archive, C to the NUL device, Z, X;
// checked by extracting to a file on drive D.
Row extractRow(const Inputs& inputs, const std::string& work, const std::string& folderName, const std::string& archive,
               std::string skipped) {
  Row row;
  row.work = work;
  row.target = 0.5;
  row.skipped = std::move(skipped);
  const fs::path folder = inputs.root / folderName;
  const fs::path check = inputs.root / (folderName + "-check");
  fs::create_directories(check);
  const std::string mapping = "C=" + folder.string() + ";D=" + check.string();
  const fs::path text = inputs.text;

  row.contestants.push_back(vordelWritingOne(folder, mapping, "ZCNUL\rZX", check, text,
                                             "the extracted member differs from the original", "ZCD:\\BOOK.TXT\rZX"));

  const fs::path peerOut = inputs.root / (folderName + ".peer");
  auto matches = [text, peerOut](const Sample& sample) {
    if (sample.status != 0) return describeFailure(sample);
    // arc p ends each member it prints with a form feed.
    std::string out = readFile(peerOut);
    if (!out.empty() && out.back() == '\f') out.pop_back();
    if (out != readFile(text)) return std::string("its output differs from the original");
    return std::string();
  };
  Contestant arc = peer("arc p", "arc");
  arc.timed = peerRun(resolved("arc"), {"p", archive}, folder);
  arc.checked = peerRun(resolved("arc"), {"p", archive}, folder, peerOut);
  arc.check = matches;
  row.contestants.push_back(arc);
  Contestant nomarch = peer("nomarch -p", "nomarch");
  nomarch.timed = peerRun(resolved("nomarch"), {"-p", archive}, folder);
  nomarch.checked = peerRun(resolved("nomarch"), {"-p", archive}, folder, peerOut);
  nomarch.check = matches;
  row.contestants.push_back(nomarch);
  return row;
}

std::vector<Row> extractRows(Inputs& inputs) {
  std::vector<Row> rows;
  std::string why;
  makeArcArchive(inputs.root / "m8", inputs.text, "a", "CRUNCH.ARC", 8, why);
  rows.push_back(extractRow(inputs, Work::Crunched, "m8", "CRUNCH.ARC", why));
  why.clear();
  makeArcArchive(inputs.root / "m9", inputs.text, "aq", "SQUASH.ARC", 9, why);
  rows.push_back(extractRow(inputs, Work::Squashed, "m9", "SQUASH.ARC", why));
  why = inputs.squeezeNote;
  if (why.empty()) {
    fs::create_directories(inputs.root / "m4");
    const std::string archive = wrapSqueezed(readFile(inputs.squeezed), readFile(inputs.text), why);
    if (why.empty()) writeFile(inputs.root / "m4" / "SQUEEZE.ARC", archive);
  }
  rows.push_back(extractRow(inputs, Work::Squeezed, "m4", "SQUEEZE.ARC", why));
  return rows;
}

// Q U of the squeezed text into OUT, against gzip -dc of the text gzipped
// at -6.
Row unsqueezeRow(const Inputs& inputs) {
  Row row;
  row.work = Work::Unsqueeze;
  row.target = 1.0;
  row.skipped = inputs.squeezeNote;
  const fs::path folder = inputs.root / "qu";
  const fs::path out = folder / "OUT";
  const fs::path text = inputs.text;
  fs::create_directories(out);
  if (row.skipped.empty()) copyInput(inputs.squeezed, folder / "BOOK.TQT");

  row.contestants.push_back(vordelWritingOne(folder, "C=" + folder.string(), "TQUOUT\rX", out, text,
                                             "the unsqueezed file differs from the original"));

  Contestant gzip = peer("gzip -dc", "gzip");
  const fs::path gz = inputs.root / "gz";
  fs::create_directories(gz);
  if (gzip.missing.empty()) {
    Command make = peerRun(resolved("gzip"), {"-6", "-c", text.string()}, gz, gz / "BOOK.TXT.gz");
    if (runOnce(make).status != 0) gzip.missing = "gzip could not compress the text";
  }
  gzip.timed = peerRun(resolved("gzip"), {"-dc", "BOOK.TXT.gz"}, gz, gz / "BOOK.TXT");
  gzip.checked = gzip.timed;
  // Each contestant starts without its output, as VORDEL's OUT is emptied.
  gzip.before = [gz] { fs::remove(gz / "BOOK.TXT"); };
  gzip.check = [gz, text](const Sample& sample) {
    if (sample.status != 0) return describeFailure(sample);
    return sameContents(gz / "BOOK.TXT", text) ? std::string() : std::string("its output differs from the original");
  };
  row.contestants.push_back(gzip);
  return row;
}

// Q S of the text into OUT, against gzip -1.
Row squeezeRow(const Inputs& inputs) {
  Row row;
  row.work = Work::Squeeze;
  row.target = 0.5;
  const fs::path folder = inputs.root / "qs";
  const fs::path out = folder / "OUT";
  fs::create_directories(out);
  copyInput(inputs.text, folder / "BOOK.TXT");
  const std::uintmax_t textSize = fs::file_size(inputs.text);

  Contestant vordel;
  vordel.label = "VORDEL";
  vordel.timed = vordelRun(folder, "C=" + folder.string(), "TQSOUT\rX");
  vordel.checked = vordel.timed;
  vordel.checked.stdoutPath = folder.string() + ".out";
  vordel.before = [out] { emptyFolder(out); };
  const fs::path reference = inputs.squeezed;
  vordel.check = [vordel, out, textSize, reference](const Sample& sample) {
    std::string why = checkVordel(vordel, sample);
    if (!why.empty()) return why;
    const std::optional<fs::path> made = onlyFile(out);
    if (!made) return std::string("no squeezed file was written");
    const std::string sq = readFile(*made);
    if (sq.size() < 2 || sq[0] != '\x76' || sq[1] != '\xFF' || sq.size() >= textSize)
      return std::string("the output is not a smaller SQ file");
    // The squeeze row's input is the one the unsqueeze row checks in full.
    if (!reference.empty() && !sameContents(*made, reference)) return std::string("the output differs from the first squeeze");
    return std::string();
  };
  row.contestants.push_back(vordel);

  const fs::path gz = inputs.root / "qs-gzip";
  fs::create_directories(gz);
  Contestant gzip =
      statusPeer("gzip -1", "gzip", {"-1", "-c", (folder / "BOOK.TXT").string()}, gz, gz / "BOOK.TXT.gz");
  gzip.before = [gz] { fs::remove(gz / "BOOK.TXT.gz"); };
  row.contestants.push_back(gzip);
  return row;
}

// C of a 512 MB file to drive D, against cp.
Row copyRow(const Inputs& inputs) {
  Row row;
  row.work = Work::Copy;
  row.target = 1.1;
  struct statvfs space {};
  if (statvfs(inputs.root.c_str(), &space) == 0 &&
      static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize < copyRowDisk()) {
    row.skipped = "less than " + std::to_string(copyRowDisk() / MiB) + " MiB free in " + inputs.root.string();
    return row;
  }
  const fs::path folder = inputs.root / "copy";
  const fs::path target = inputs.root / "copy-d";
  fs::create_directories(folder);
  fs::create_directories(target);
  const fs::path source = folder / "BIG.DAT";
  makeBinaryFile(source, copyBytes());

  row.contestants.push_back(vordelWritingOne(folder, "C=" + folder.string() + ";D=" + target.string(), "CD:\rX",
                                             target, source, "the copy differs from the original"));

  Contestant cp = peer("cp", "cp");
  cp.timed = peerRun(resolved("cp"), {source.string(), (target / "BIG.DAT").string()}, folder);
  cp.checked = cp.timed;
  cp.before = [target] { emptyFolder(target); };
  cp.check = [target, source](const Sample& sample) {
    if (sample.status != 0) return describeFailure(sample);
    return sameContents(target / "BIG.DAT", source) ? std::string() : std::string("the copy differs from the original");
  };
  row.contestants.push_back(cp);
  return row;
}

// A DOS-like name: one to eight letters and digits and a usual extension.
std::string dosName(Random& random) {
  static const char* const extensions[] = {"TXT", "DOC", "DAT", "EXE", "COM", "BAK", "C", "H", "OBJ", "LIB", "BAT", ""};
  static const char chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
  std::string name;
  const unsigned length = 1 + random.below(8);
  for (unsigned i = 0; i < length; ++i) name += chars[random.below(i == 0 ? 26 : sizeof chars - 1)];
  const std::string ext = extensions[random.below(std::size(extensions))];
  return ext.empty() ? name : name + "." + ext;
}

// Start in a directory of 1,024 files (the first entry is shown), X;
// against ls -l.
Row logRow(const Inputs& inputs) {
  Row row;
  row.work = Work::Log;
  row.target = 1.5;
  const fs::path folder = inputs.root / "log";
  fs::create_directories(folder);
  Random random(1024);
  std::vector<std::string> names;
  while (names.size() < LogFiles) {
    const std::string name = dosName(random);
    if (std::find(names.begin(), names.end(), name) != names.end()) continue;
    names.push_back(name);
    writeFile(folder / name, std::string(random.below(4096), 'x'));
  }

  Contestant vordel;
  vordel.label = "VORDEL";
  vordel.timed = vordelRun(folder, "C=" + folder.string(), "X");
  vordel.checked = vordel.timed;
  vordel.checked.stdoutPath = folder.string() + ".out";
  vordel.check = [vordel](const Sample& sample) {
    std::string why = checkVordel(vordel, sample);
    if (!why.empty()) return why;
    const std::string out = vordelOutput(vordel);
    if (out.find(" in 1024 files.") == std::string::npos || out.find("   1. C:") == std::string::npos)
      return std::string("the status line or entry 1 is missing");
    return std::string();
  };
  row.contestants.push_back(vordel);

  row.contestants.push_back(statusPeer("ls -l", "ls", {"-l"}, folder));
  return row;
}

// Start in a directory of 100,000 files: warning 18, entry 1, X; against
// ls -f.
Row manyRow(const Inputs& inputs) {
  Row row;
  row.work = Work::Many;
  row.target = 2.0;
  const fs::path folder = inputs.root / "many";
  fs::create_directories(folder);
  char name[16];
  for (int i = 0; i < manyFiles(); ++i) {
    std::snprintf(name, sizeof name, "F%06d.DAT", i);
    makeEmptyFile(folder / name);
  }

  Contestant vordel;
  vordel.label = "VORDEL";
  vordel.timed = vordelRun(folder, "C=" + folder.string(), "X");
  vordel.checked = vordel.timed;
  vordel.checked.stdoutPath = folder.string() + ".out";
  vordel.check = [vordel](const Sample& sample) {
    std::string why = checkVordel(vordel, sample, true);
    if (!why.empty()) return why;
    const std::string out = vordelOutput(vordel);
    if (out.find("Warning: Too many files in directory") == std::string::npos) return std::string("warning 18 is missing");
    if (out.find("   1. C:") == std::string::npos) return std::string("entry 1 is missing");
    return std::string();
  };
  row.contestants.push_back(vordel);

  row.contestants.push_back(statusPeer("ls -f", "ls", {"-f"}, folder));
  return row;
}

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

// F \*.DAT over 500 directories of 40 files; against find -iname.
Row findRow(const Inputs& inputs) {
  Row row;
  row.work = Work::Find;
  row.target = 1.5;
  const fs::path folder = inputs.root / "tree";
  Random random(500);
  auto fill = [&random](const fs::path& directory) {
    fs::create_directories(directory);
    std::vector<std::string> names;
    while (names.size() < FilesPerDirectory) {
      std::string name = dosName(random);
      const std::size_t dot = name.find('.');
      name = name.substr(0, dot);
      name += names.size() < DatPerDirectory ? ".DAT" : (random.below(2) ? ".TXT" : ".BAK");
      if (std::find(names.begin(), names.end(), name) != names.end()) continue;
      names.push_back(name);
      makeEmptyFile(directory / name);
    }
  };
  char name[16];
  for (int top = 0; top < TreeTop; ++top) {
    std::snprintf(name, sizeof name, "DIR%02d", top);
    const fs::path upper = folder / name;
    fill(upper);
    for (int sub = 0; sub < TreeSub; ++sub) {
      std::snprintf(name, sizeof name, "SUB%02d", sub);
      fill(upper / name);
    }
  }
  const int directories = TreeTop * (TreeSub + 1);
  const int found = directories * DatPerDirectory;
  const std::string keys = "F\\*.DAT\r" + std::string(static_cast<std::size_t>(searchPauses(found)), ' ') + "X";
  const std::string summary = std::to_string(directories) + " directories searched, " +
                              std::to_string(directories * FilesPerDirectory) + " files searched, " +
                              std::to_string(found) + " files found.";

  Contestant vordel;
  vordel.label = "VORDEL";
  vordel.timed = vordelRun(folder, "C=" + folder.string(), keys);
  vordel.checked = vordel.timed;
  vordel.checked.stdoutPath = folder.string() + ".out";
  vordel.check = [vordel, summary](const Sample& sample) {
    std::string why = checkVordel(vordel, sample);
    if (!why.empty()) return why;
    const std::string out = vordelOutput(vordel);
    if (out.find(summary) == std::string::npos) return "the summary \"" + summary + "\" is missing";
    return std::string();
  };
  row.contestants.push_back(vordel);

  Contestant find = peer("find -iname", "find");
  const fs::path findOut = inputs.root / "tree-find.out";
  find.timed = peerRun(resolved("find"), {".", "-iname", "*.dat"}, folder);
  find.checked = peerRun(resolved("find"), {".", "-iname", "*.dat"}, folder, findOut);
  find.check = [findOut, found](const Sample& sample) {
    if (sample.status != 0) return describeFailure(sample);
    const std::string out = readFile(findOut);
    if (std::count(out.begin(), out.end(), '\n') != found) return std::string("it found a different number of files");
    return std::string();
  };
  row.contestants.push_back(find);
  return row;
}

// --------------------------------------------------------------- measuring

bool selected(const std::string& work) {
  if (options.only.empty()) return true;
  std::string a = work, b = options.only;
  for (char& c : a) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (char& c : b) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return a.find(b) != std::string::npos;
}

Sample runContestant(Contestant& contestant, bool checked) {
  if (contestant.before) contestant.before();
  return runOnce(checked ? contestant.checked : contestant.timed);
}

// A file name from the start of a row's work.
std::string slug(const std::string& work) {
  std::string out;
  for (char c : work) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (!out.empty() && out.back() != '-') {
      out += '-';
    }
    if (out.size() >= 40) break;
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out;
}

// VORDEL's timed run once under callgrind: the profile is kept, and the
// functions with the most instructions of their own are shown.
std::string profile(const std::string& work, Contestant& vordel) {
  const std::optional<std::string> valgrind = findProgram("valgrind");
  if (!valgrind) return "not profiled: valgrind is not installed";
  const fs::path out = fs::path(options.callgrind) / (slug(work) + ".callgrind");
  const fs::path top = fs::path(options.callgrind) / (slug(work) + ".txt");
  std::fprintf(stderr, "    under callgrind ...\n");
  Command command = vordel.timed;
  command.argv.insert(command.argv.begin(), {*valgrind, "--tool=callgrind", "--callgrind-out-file=" + out.string()});
  if (vordel.before) vordel.before();
  const Sample sample = runOnce(command);
  if (sample.status != 0) return "not profiled: " + describeFailure(sample);
  const std::optional<std::string> annotate = findProgram("callgrind_annotate");
  if (!annotate) return "profile in " + out.string() + " (callgrind_annotate is not installed)";
  Command listing;
  listing.argv = {*annotate, "--auto=no", out.string()};
  listing.cwd = workRoot;
  listing.stdoutPath = top;
  runOnce(listing);
  // The total and the first functions of the listing, their names cut short.
  std::ifstream in(top);
  std::string text, total;
  int shown = -1;
  for (std::string line; std::getline(in, line) && shown < ProfileLines;) {
    if (line.find("PROGRAM TOTALS") != std::string::npos) total = line;
    if (shown >= 0 && line.rfind("----", 0) == 0) {
      if (text.empty()) continue;   // the rule under the heading
      break;
    }
    if (shown >= 0 && !line.empty()) {
      if (line.size() > 150) line = line.substr(0, 147) + "...";
      text += "      " + line + "\n";
      ++shown;
    }
    if (line.find("file:function") != std::string::npos) shown = 0;
  }
  std::string report = "instructions (callgrind, " + out.string() + "):\n      " + total + "\n" + text;

  // Where the kernel time goes: the system calls, by time.
  if (const std::optional<std::string> strace = findProgram("strace")) {
    const fs::path calls = fs::path(options.callgrind) / (slug(work) + ".strace");
    Command traced = vordel.timed;
    traced.argv.insert(traced.argv.begin(), {*strace, "-c", "-S", "time", "-o", calls.string()});
    if (vordel.before) vordel.before();
    runOnce(traced);
    std::ifstream callsIn(calls);
    report += "    system calls (strace -c, " + calls.string() + "):\n";
    int lines = 0;
    for (std::string line; std::getline(callsIn, line) && lines < ProfileLines + 2; ++lines)
      report += "      " + line + "\n";
  }
  return report;
}

Result measure(Row& row) {
  Result result;
  result.work = row.work;
  result.target = row.target;
  const std::size_t n = row.contestants.size();
  for (const Contestant& contestant : row.contestants) result.labels.push_back(contestant.label);
  result.medians.assign(n, std::nullopt);
  result.samples.assign(n, {});
  result.notes.assign(n, "");
  result.rss.assign(n, 0);
  result.user.assign(n, {});
  result.system.assign(n, {});
  if (!row.skipped.empty()) {
    result.note = "skipped: " + row.skipped;
    return result;
  }
  std::fprintf(stderr, "  %s ...\n", row.work.c_str());

  std::vector<std::size_t> active;
  for (std::size_t i = 0; i < n; ++i) {
    Contestant& contestant = row.contestants[i];
    if (!contestant.missing.empty()) {
      result.notes[i] = "skipped: " + contestant.missing;
      continue;
    }
    const Sample sample = runContestant(contestant, true);
    const std::string why = contestant.check ? contestant.check(sample) : checkStatus(sample);
    if (!why.empty()) {
      result.notes[i] = "wrong result: " + why;
      continue;
    }
    active.push_back(i);
  }
  if (!options.callgrind.empty()) {
    if (!active.empty() && active[0] == 0) result.note = profile(row.work, row.contestants[0]);
    return result;
  }
  for (std::size_t i : active) runContestant(row.contestants[i], false);   // the untimed round
  for (int round = 0; round < options.reps; ++round) {
    for (std::size_t k = 0; k < active.size(); ++k) {
      const std::size_t i = active[(k + static_cast<std::size_t>(round)) % active.size()];
      if (!result.notes[i].empty()) continue;
      const Sample sample = runContestant(row.contestants[i], false);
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

// ---------------------------------------------------------------- report

std::string seconds(double value) {
  char text[32];
  std::snprintf(text, sizeof text, value < 10 ? "%.3f s" : "%.2f s", value);
  return text;
}

std::string fixed(double value, int digits) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", digits, value);
  return text;
}

std::string machineLine() {
  utsname name{};
  uname(&name);
  std::string cpu;
  std::ifstream info("/proc/cpuinfo");
  for (std::string line; std::getline(info, line);) {
    if (line.rfind("model name", 0) == 0) {
      cpu = line.substr(line.find(':') + 2);
      break;
    }
  }
  char date[32];
  const std::time_t now = std::time(nullptr);
  std::strftime(date, sizeof date, "%Y-%m-%d", std::localtime(&now));
  const unsigned cores = std::thread::hardware_concurrency();
  return std::string(date) + ", " + std::to_string(cores) + " cores" + (cpu.empty() ? "" : " (" + cpu + ")") + ", " +
         name.sysname + " " + name.release + " " + name.machine + "; median of " + std::to_string(options.reps) +
         " runs after a warm-up, contestants alternating" +
         (options.scale > 1 ? "; sizes divided by " + std::to_string(options.scale) : std::string());
}

std::string table(const std::vector<Result>& results) {
  std::string out;
  out += "| Work | VORDEL | Peers | VORDEL ÷ fastest peer | Target | Met | VORDEL peak RSS |\n";
  out += "|---|---|---|---|---|---|---|\n";
  for (const Result& r : results) {
    std::string vordel, peers, ratio = "—", met = "—", rss = "—";
    if (!r.note.empty()) {
      vordel = r.note;
    } else {
      vordel = r.medians[0] ? seconds(*r.medians[0]) : r.notes[0];
      std::optional<double> fastest;
      for (std::size_t i = 1; i < r.labels.size(); ++i) {
        if (!peers.empty()) peers += "; ";
        peers += "`" + r.labels[i] + "` " + (r.medians[i] ? seconds(*r.medians[i]) : r.notes[i]);
        if (r.medians[i] && (!fastest || *r.medians[i] < *fastest)) fastest = r.medians[i];
      }
      if (r.medians[0]) {
        rss = fixed(r.vordelRss, 1) + " MiB";
        const bool rssMet = r.vordelRss <= RssLimitMiB;
        if (fastest) {
          const double value = *r.medians[0] / *fastest;
          ratio = fixed(value, 2);
          met = value <= r.target && rssMet ? "yes" : "no";
        } else if (!rssMet) {
          met = "no";
        }
      }
    }
    out += "| " + r.work + " | " + vordel + " | " + peers + " | " + ratio + " | ≤ " + fixed(r.target, 1) + " | " + met +
           " | " + rss + " |\n";
  }
  return out;
}

std::string samplesListing(const std::vector<Result>& results) {
  std::string out;
  for (const Result& r : results) {
    if (!r.note.empty()) continue;
    out += r.work + " (the runner's private memory at the fork, below which no peak RSS can be seen: " + fixed(r.rssFloor, 1) + " MiB)\n";
    for (std::size_t i = 0; i < r.labels.size(); ++i) {
      out += "  " + r.labels[i] + ":";
      for (double s : r.samples[i]) {
        out += ' ';
        out += fixed(s, 3);
      }
      if (!r.notes[i].empty()) out += " (" + r.notes[i] + ")";
      if (!r.user[i].empty())
        out += "; median CPU " + fixed(median(r.user[i]), 3) + " user + " + fixed(median(r.system[i]), 3) + " system";
      if (r.rss[i] > 0) out += "; peak RSS " + fixed(r.rss[i], 1) + " MiB";
      out += "\n";
    }
  }
  return out;
}

// -------------------------------------------------- Google Benchmark figures

// The few fields of a Google Benchmark JSON report that the summary shows,
// read line by line (the report puts one field on a line).
struct CoderFigure {
  std::string name;
  double realTime = 0;
  std::string unit;
  double bytesPerSecond = 0;
  std::string error;
  std::vector<std::string> counters;
};

std::string jsonValue(const std::string& line) {
  std::size_t colon = line.find(':');
  std::string value = line.substr(colon + 1);
  while (!value.empty() && (value.back() == ',' || value.back() == ' ')) value.pop_back();
  while (!value.empty() && value.front() == ' ') value.erase(0, 1);
  if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
  return value;
}

std::string jsonKey(const std::string& line) {
  const std::size_t first = line.find('"');
  const std::size_t second = line.find('"', first + 1);
  if (first == std::string::npos || second == std::string::npos) return {};
  return line.substr(first + 1, second - first - 1);
}

std::vector<CoderFigure> readBenchmarkJson(const fs::path& path) {
  std::vector<CoderFigure> figures;
  std::ifstream in(path);
  bool inBenchmarks = false;
  static const std::vector<std::string> standard = {"name", "family_index", "per_family_instance_index", "run_name",
                                                    "run_type", "repetitions", "repetition_index", "threads",
                                                    "iterations", "real_time", "cpu_time", "time_unit",
                                                    "bytes_per_second", "error_occurred", "error_message",
                                                    "aggregate_name", "aggregate_unit", "label"};
  for (std::string line; std::getline(in, line);) {
    const std::string key = jsonKey(line);
    if (key == "benchmarks") inBenchmarks = true;
    if (!inBenchmarks || key.empty()) continue;
    const std::string value = jsonValue(line);
    if (key == "name") {
      figures.push_back({});
      figures.back().name = value;
      continue;
    }
    if (figures.empty()) continue;
    CoderFigure& figure = figures.back();
    if (key == "real_time") {
      figure.realTime = std::atof(value.c_str());
    } else if (key == "time_unit") {
      figure.unit = value;
    } else if (key == "bytes_per_second") {
      figure.bytesPerSecond = std::atof(value.c_str());
    } else if (key == "error_message") {
      figure.error = value;
    } else if (std::find(standard.begin(), standard.end(), key) == standard.end()) {
      figure.counters.push_back(key + " " + fixed(std::atof(value.c_str()), 1));
    }
  }
  return figures;
}

std::string coderFigures() {
  if (options.benchDir.empty()) return {};
  std::vector<fs::path> programs;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(options.benchDir, error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("bench_", 0) == 0 && entry.is_regular_file() && ::access(entry.path().c_str(), X_OK) == 0)
      programs.push_back(entry.path());
  }
  std::sort(programs.begin(), programs.end());
  std::string out = "| Benchmark | Time per run | Throughput | Notes |\n|---|---|---|---|\n";
  for (const fs::path& program : programs) {
    std::fprintf(stderr, "  %s ...\n", program.filename().c_str());
    const fs::path json = workRoot / (program.filename().string() + ".json");
    Command command;
    command.argv = {fs::absolute(program).string(), "--benchmark_out=" + json.string(), "--benchmark_out_format=json"};
    command.cwd = workRoot;
    const Sample sample = runOnce(command);
    const std::vector<CoderFigure> figures = readBenchmarkJson(json);
    if (figures.empty()) {
      out += "| " + program.filename().string() + " | — | — | did not run: " + describeFailure(sample) + " |\n";
      continue;
    }
    for (const CoderFigure& figure : figures) {
      std::string notes = figure.error;
      for (const std::string& counter : figure.counters) notes += (notes.empty() ? "" : ", ") + counter;
      out += "| " + figure.name + " | " + (figure.error.empty() ? fixed(figure.realTime, 1) + " " + figure.unit : "—") +
             " | " + (figure.bytesPerSecond > 0 ? fixed(figure.bytesPerSecond / 1e6, 1) + " MB/s" : "—") + " | " +
             notes + " |\n";
    }
  }
  return out;
}

// ------------------------------------------------------------------ main

void usage() {
  std::fprintf(stderr,
               "usage: run_bench --vordel PROGRAM [--bench-dir FOLDER] [--reps N] [--only WORD] [--out FILE]\n"
               "                 [--scale N] [--callgrind FOLDER] [--keep] [--verbose]\n");
  std::exit(2);
}

void parseArguments(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) usage();
      return argv[++i];
    };
    if (arg == "--vordel") {
      options.vordel = value();
    } else if (arg == "--bench-dir") {
      options.benchDir = value();
    } else if (arg == "--reps") {
      options.reps = std::atoi(value().c_str());
    } else if (arg == "--only") {
      options.only = value();
    } else if (arg == "--out") {
      options.out = value();
    } else if (arg == "--scale") {
      options.scale = std::atoi(value().c_str());
    } else if (arg == "--callgrind") {
      options.callgrind = value();
    } else if (arg == "--keep") {
      options.keep = true;
    } else if (arg == "--verbose") {
      options.verbose = true;
    } else {
      usage();
    }
  }
  if (options.vordel.empty() || options.reps < 1 || options.scale < 1) usage();
  if (!options.callgrind.empty()) {
    fs::create_directories(options.callgrind);
    options.callgrind = fs::absolute(options.callgrind).string();
  }
  options.vordel = fs::absolute(options.vordel).string();
  if (::access(options.vordel.c_str(), X_OK) != 0) fail("no program at " + options.vordel);
}

}  // namespace

int main(int argc, char** argv) {
  // Large blocks are mapped and unmapped each time (no growing threshold),
  // so that the runner stays small between its runs.
  ::mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  ::mallopt(M_TRIM_THRESHOLD, 256 * 1024);
  parseArguments(argc, argv);
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vordel-peerbench-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) fail("cannot make a folder from " + pattern);
  workRoot = pattern;

  std::fprintf(stderr, "run_bench: making the inputs in %s\n", workRoot.c_str());
  Inputs inputs;
  inputs.root = workRoot;
  inputs.text = workRoot / "BOOK.TXT";
  writeFile(inputs.text, makeText(textBytes()));
  stampFixed(inputs.text);
  squeezeWithVordel(inputs);

  // Each row's inputs are made only when the row is to run.
  struct Maker {
    std::vector<const char*> works;
    std::function<std::vector<Row>()> make;
  };
  const std::vector<Maker> makers = {
      {{Work::Crunched, Work::Squashed, Work::Squeezed}, [&] { return extractRows(inputs); }},
      {{Work::Unsqueeze}, [&] { return std::vector<Row>{unsqueezeRow(inputs)}; }},
      {{Work::Squeeze}, [&] { return std::vector<Row>{squeezeRow(inputs)}; }},
      {{Work::Copy}, [&] { return std::vector<Row>{copyRow(inputs)}; }},
      {{Work::Log}, [&] { return std::vector<Row>{logRow(inputs)}; }},
      {{Work::Many}, [&] { return std::vector<Row>{manyRow(inputs)}; }},
      {{Work::Find}, [&] { return std::vector<Row>{findRow(inputs)}; }},
  };
  std::vector<Result> results;
  std::fprintf(stderr, "run_bench: measuring\n");
  for (const Maker& maker : makers) {
    if (std::none_of(maker.works.begin(), maker.works.end(), selected)) continue;
    for (Row& row : maker.make()) {
      if (selected(row.work)) results.push_back(measure(row));
    }
  }
  if (!options.callgrind.empty()) {
    std::string report = "VORDEL under callgrind" +
                         (options.scale > 1 ? ", sizes divided by " + std::to_string(options.scale) : std::string()) + ":\n";
    for (const Result& r : results) report += "\n" + r.work + "\n    " + (r.note.empty() ? r.notes[0] : r.note) + "\n";
    std::printf("\n%s", report.c_str());
    if (!options.out.empty()) std::ofstream(options.out) << report;
    if (!options.keep) fs::remove_all(workRoot);
    return 0;
  }
  const std::string coders = options.only.empty() ? coderFigures() : std::string();

  std::string report = "VORDEL against its peers: " + machineLine() + ".\n\n" + table(results);
  if (!coders.empty()) report += "\nCoder throughput, in-process (Google Benchmark):\n\n" + coders;
  std::printf("\n%s", report.c_str());
  if (options.verbose) std::printf("\nEvery timed run, in seconds:\n%s", samplesListing(results).c_str());
  if (!options.out.empty()) {
    std::ofstream file(options.out);
    file << report << "\nEvery timed run, in seconds:\n" << samplesListing(results);
  }
  if (options.keep) {
    std::fprintf(stderr, "run_bench: the inputs stay in %s\n", workRoot.c_str());
  } else {
    fs::remove_all(workRoot);
  }
  // A missed target is a figure of the table; a wrong or failed VORDEL run
  // is a fault, and fails the run.
  for (const Result& r : results) {
    if (r.note.empty() && !r.notes.empty() && !r.notes[0].empty()) {
      std::fprintf(stderr, "run_bench: VORDEL %s in \"%s\"\n", r.notes[0].c_str(), r.work.c_str());
      return 1;
    }
  }
  return 0;
}
