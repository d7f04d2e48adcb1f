/*
 * Turns benchmark results into report text; its functions return strings and leave printing to the
 * caller. Index 0 of a Result's parallel vectors is the contestant being judged, and the higher
 * indexes are its peers. A row-level note takes the place of the time in the table, while the
 * listing skips such a row.
 */
#include "run_table.h"

#include <sys/utsname.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <thread>

namespace bench {

namespace {

std::string seconds(double value) {
  char text[32];
  std::snprintf(text, sizeof text, value < 10 ? "%.3f s" : "%.2f s", value);
  return text;
}

}  // namespace

std::string fixed(double value, int digits) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", digits, value);
  return text;
}

std::string machineLine(const Options& options) {
  utsname name{};
  uname(&name);
  std::string cpu;
  std::ifstream info("/proc/cpuinfo");
  for (std::string line; std::getline(info, line);) {
    // Searching backwards from position 0 can match only at the start of the line. The first match
    // ends the loop; with none, cpu stays empty and its parentheses are left out below.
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
      // MB here is 10^6 bytes, so 50,000,000 bytes in 2 s show as 25.0 MB/s. A zero median would
      // divide by zero, hence the last test.
      if (r.medians[0] && r.bytes > 0 && *r.medians[0] > 0)
        vordel += " (" + fixed(static_cast<double>(r.bytes) / 1e6 / *r.medians[0], 1) + " MB/s)";
      std::optional<double> fastest;
      for (std::size_t i = 1; i < r.labels.size(); ++i) {
        if (!peers.empty()) peers += "; ";
        peers += "`" + r.labels[i] + "` " + (r.medians[i] ? seconds(*r.medians[i]) : r.notes[i]);
        // A peer without a median shows its note and cannot become the fastest.
        if (r.medians[i] && (!fastest || *r.medians[i] < *fastest)) fastest = r.medians[i];
      }
      if (r.medians[0]) {
        rss = fixed(r.vordelRss, 1) + " MiB";
        const bool rssMet = r.vordelRss <= RssLimitMiB;
        if (fastest) {
          const double value = *r.medians[0] / *fastest;
          ratio = fixed(value, 2);
          // The unrounded ratio is compared, so 1.004 against a target of 1.00 prints "1.00" and
          // "no". With no timed peer, the row can only fail on memory or keep its dash.
          met = value <= r.target && rssMet ? "yes" : "no";
        } else if (!rssMet) {
          met = "no";
        }
      }
    }
    out += "| " + r.work + " | " + vordel + " | " + peers + " | " + ratio + " | ≤ " + fixed(r.target, 2) + " | " + met +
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
      // CPU medians are taken only when samples exist; user and system are read at the same index.
      if (!r.user[i].empty())
        out += "; median CPU " + fixed(median(r.user[i]), 3) + " user + " + fixed(median(r.system[i]), 3) + " system";
      if (r.rss[i] > 0) out += "; peak RSS " + fixed(r.rss[i], 1) + " MiB";
      out += "\n";
    }
  }
  return out;
}

}  // namespace bench
