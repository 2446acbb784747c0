// The browse over PERSON with 1,000,000 riders against the same browse with
// 1,000, in one run. The browse holds one page and reads only what a key
// needs, so no step may grow with the file:
//
//   figure                                   measured as                             target
//   first page, Down and Up at the edges,    median time of the step, 1M / 1,000     <= 2 each
//   PgDn, PgUp, Ctrl-PgDn, Ctrl-PgUp
//   memory                                   peak resident set of a process that     <= 2
//                                            browses, 1M / 1,000
//   terminal bytes for a one-row scroll      bytes the real terminal (ncursesw on a  <= 2
//                                            pseudo-terminal) sends / cells that
//                                            changed on the screen
//
// The list is opened from the main menu, as the program does. The times are
// taken around each key, from the key handed to the program to its next wait
// for a key, with the screen drawn by the real terminal into a
// pseudo-terminal; each round times the two files one right after the
// other, and a step's figure is the median of the rounds' ratios of its
// medians, with their spread (bench/kit/rounds.h). The same steps drawn into
// nothing are printed too, as what the list and the file services cost
// alone. Terminal bytes are counted up to a marker written to the terminal
// before each wait for a key, so the count cannot race the output.
//
// The riders' files are generated once (straight into the table, then the
// key file built by the file services) and kept in ./browse-data/<riders>.
// Usage: browse_bench; browse_bench --memory DIR is the child of the memory
// figure. Exit status 1 when a target is missed.
#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/kit/data.h"
#include "bench/kit/figures.h"
#include "bench/kit/measure.h"
#include "bench/kit/pty_sink.h"
#include "bench/kit/rounds.h"
#include "bench/kit/script.h"
#include "data/declarations.h"
#include "frame/menu.h"
#include "records/riders.h"
#include "runtime/keys/keys.h"
#include "runtime/screen/screen.h"
#include "runtime/terminal/terminal.h"

namespace cz {
namespace {

namespace fs = std::filesystem;
using namespace bench;

constexpr int kPageSize = 10;  // SHOWPER's list
constexpr int kRepeats = 40;   // samples of each step per round
constexpr int kRounds = 7;

// ---- the riders' files ----------------------------------------------------------

// A name of two capitalised words of 3 to 11 letters: nearly every name
// differs, as riders' names do, and they sort in no particular order of
// their positions.
std::string random_name(std::mt19937& rng) {
  std::uniform_int_distribution<int> len(3, 11), letter(0, 25);
  std::string s;
  for (int w = 0; w < 2; ++w) {
    if (w) s += ' ';
    int n = len(rng);
    for (int i = 0; i < n; ++i) s += static_cast<char>((i == 0 ? 'A' : 'a') + letter(rng));
  }
  return s;
}

// The riders' names from one seed, kept in ./browse-data/<riders>.
std::string data_dir(int riders) {
  return kept_data_dir(
      "browse-data", riders, PERSON,
      [riders](const std::string& dir) {
        create_files(dir, {&PERSON});
        std::mt19937 rng(1992);
        insert_records(PERSON, riders, [&](int) {
          clear(PERSON);
          PER.NAME = random_name(rng);
        });
      },
      "browse benchmark", "riders");
}

// ---- timing the steps -------------------------------------------------------------

constexpr const char* kSteps[] = {
    "first page", "Down at the bottom edge", "Up at the top edge", "PgDn", "PgUp", "Ctrl-PgDn",
    "Ctrl-PgUp"};

// The script of one round: the list opened from the menu (Enter on Personal
// Information) and left again, then every step in turn.
void fill(TimedScript& script) {
  for (int i = 0; i < kRepeats; ++i) {
    script.add(key::Enter, "first page");
    script.add(key::Esc);
  }
  script.add(key::Enter);
  script.add(key::Down, nullptr, kPageSize - 1);  // the bar to the bottom row
  script.add(key::Down, "Down at the bottom edge", kRepeats);
  script.add(key::Up, nullptr, kPageSize - 1);  // the bar to the top row
  script.add(key::Up, "Up at the top edge", kRepeats);
  script.add(key::PgDn, "PgDn", kRepeats);
  script.add(key::PgUp, "PgUp", kRepeats);
  for (int i = 0; i < kRepeats; ++i) {
    script.add(key::CtrlPgDn, "Ctrl-PgDn");
    script.add(key::CtrlPgUp, "Ctrl-PgUp");
  }
}

// One round over the file in the current directory, drawing through the
// real terminal (ncursesw on a pseudo-terminal) or into nothing; the
// samples are added to `samples`.
void time_round(bool terminal, std::map<std::string, std::vector<double>>& samples) {
  TimedScript script;
  fill(script);
  if (terminal) {
    PtySink sink(PtySink::Mode::kDiscard);
    Terminal term(TerminalOptions{sink.slave(), sink.slave(), "xterm-256color", false});
    install_devices(&term, &script);
    MAIN();
    install_devices(nullptr, nullptr);
    term.restore();
  } else {
    NullDisplay display;
    install_devices(&display, &script);
    MAIN();
    install_devices(nullptr, nullptr);
  }
  for (auto& [label, v] : script.samples)
    samples[label].insert(samples[label].end(), v.begin(), v.end());
}

// The median of each step in every round, a round timing the two files one
// right after the other (each round starting with the other one):
// medians[0] for `small`, medians[1] for `large`.
void time_steps(bool terminal, const std::string& small, const std::string& large,
                RoundMedians medians[2]) {
  const fs::path home = fs::current_path();
  for (int round = 0; round < kRounds; ++round) {
    for (int i = 0; i < 2; ++i) {
      const int which = (round + i) % 2;
      fs::current_path(which == 0 ? small : large);
      open(PERSON);
      if (errorcode() != 0) die("open PERSON");
      std::map<std::string, std::vector<double>> samples;
      time_round(terminal, samples);
      close(PERSON);
      keep_round_medians(medians[which], samples);
      fs::current_path(home);
    }
  }
}

// ---- memory ------------------------------------------------------------------------

// The child: one timing round over the file in `dir`; reports its peak
// resident set (ru_maxrss).
int memory_child(const std::string& dir) {
  fs::current_path(dir);
  open(PERSON);
  if (errorcode() != 0) die("open PERSON");
  std::map<std::string, std::vector<double>> samples;
  time_round(false, samples);
  return child_result(PeakRss::kMaxRss);
}

long child_rss(const std::string& dir) {
  return child_peak_rss("--memory", dir);
}

// ---- terminal bytes ----------------------------------------------------------------

// Types the script into the terminal, noting before each wait for a key the
// bytes the terminal has received so far and the screen.
class MarkedScript : public Keyboard {
 public:
  MarkedScript(std::vector<int> keys, PtySink& sink)
      : keys_(keys.begin(), keys.end()), sink_(sink) {}
  int read_key() override {
    screens.push_back(screen_cells());
    bytes_before.push_back(sink_.settle());
    if (keys_.empty()) return key::CtrlEsc;
    int k = keys_.front();
    keys_.pop_front();
    return k;
  }
  std::optional<int> poll_key() override { return std::nullopt; }
  std::vector<CellGrid> screens;
  std::vector<long> bytes_before;

 private:
  std::deque<int> keys_;
  PtySink& sink_;
};

int changed_cells(const CellGrid& a, const CellGrid& b) {
  int n = 0;
  for (std::size_t i = 0; i < a.cells.size(); ++i) n += a.cells[i] == b.cells[i] ? 0 : 1;
  return n;
}

struct Bytes {
  double bytes = 0, cells = 0;
};

// Scrolls the list one row at a time at both edges on the real terminal;
// the bytes and the changed cells of those keys, summed.
Bytes scroll_bytes(const char* term_type) {
  // Over the main menu, as the program shows the list: Enter chooses
  // Personal Information.
  std::vector<int> keys = {key::Enter};
  keys.insert(keys.end(), kPageSize - 1, key::Down);
  const std::size_t first_down = keys.size();
  keys.insert(keys.end(), kRepeats, key::Down);
  keys.insert(keys.end(), kPageSize - 1, key::Up);
  const std::size_t first_up = keys.size();
  keys.insert(keys.end(), kRepeats, key::Up);
  PtySink sink;
  MarkedScript script(keys, sink);
  Terminal terminal(TerminalOptions{sink.slave(), sink.slave(), term_type, false});
  install_devices(&terminal, &script);
  MAIN();
  install_devices(nullptr, nullptr);
  terminal.restore();
  // Key i is answered by what was sent between waits i and i + 1.
  const std::vector<long>& b = script.bytes_before;
  Bytes total;
  for (std::size_t first : {first_down, first_up})
    for (std::size_t i = first; i < first + kRepeats; ++i) {
      total.bytes += static_cast<double>(b[i + 1] - b[i]);
      total.cells += changed_cells(script.screens[i], script.screens[i + 1]);
    }
  return total;
}

// ---- the report --------------------------------------------------------------------

FigureLines g_lines(LineStyle::kSentence, "browse: ", {26, 46});

void report(const std::string& what, const std::string& detail, double ratio, double target) {
  g_lines.figure({what, detail}, ratio, target);
}

std::string micro(double s) {
  return format("%.1f us", s * 1e6);
}

int run() {
  const std::string small = data_dir(kSmallFile), large = data_dir(kLargeFile);
  const fs::path home = fs::current_path();
  std::printf("browse benchmark: PERSON with %d riders against %d, list of %d rows\n", kLargeFile,
              kSmallFile, kPageSize);

  RoundMedians drawn[2], alone[2];
  time_steps(true, small, large, drawn);
  time_steps(false, small, large, alone);
  for (const char* step : kSteps) {
    const std::vector<double>&a = drawn[1][step], &b = drawn[0][step];
    g_lines.figure({step, "1M: " + micro(median(a)) + ", 1,000: " + micro(median(b))},
                   round_ratios(a, b), 2);
  }
  // The same steps drawn into nothing: what the list and the file services
  // cost alone, without the terminal's share (for the record; no target).
  for (const char* step : kSteps) {
    const std::vector<double>&a = alone[1][step], &b = alone[0][step];
    g_lines.aside({step, "1M: " + micro(median(a)) + ", 1,000: " + micro(median(b))},
                  round_ratios(a, b), "without drawing");
  }

  long big = child_rss(large), little = child_rss(small);
  report("memory",
         "1M: " + std::to_string(big) + " KiB, 1,000: " + std::to_string(little) + " KiB, growth " +
             std::to_string(big - little) + " KiB",
         double(big) / double(little), 2);

  for (const char* term : {"xterm-256color", "screen"}) {
    for (const auto& [riders, dir] : {std::pair{kLargeFile, large}, std::pair{kSmallFile, small}}) {
      fs::current_path(dir);
      open(PERSON);
      Bytes b = scroll_bytes(term);
      close(PERSON);
      fs::current_path(home);
      report(
          "one-row scroll bytes",
          format("%s, %s: %.1f bytes for %.1f cells", term, riders == kLargeFile ? "1M" : "1,000",
                 b.bytes / (2 * kRepeats), b.cells / (2 * kRepeats)),
          b.bytes / b.cells, 2);
    }
  }
  return g_lines.targets().exit_status();
}

}  // namespace
}  // namespace cz

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--memory") return cz::memory_child(argv[2]);
  return cz::run();
}
