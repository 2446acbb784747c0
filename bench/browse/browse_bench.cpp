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
// pseudo-terminal; the rounds alternate between the two files and the best
// median of each is compared. The same steps drawn into nothing are printed
// too, as what the list and the file services cost alone. Terminal bytes are
// counted up to a marker written to the terminal before each wait for a key,
// so the count cannot race the output.
//
// The riders' files are generated once (straight into the table, then the
// key file built by the file services) and kept in ./browse-data/<riders>.
// Usage: browse_bench; browse_bench --memory DIR is the child of the memory
// figure. Exit status 1 when a target is missed.
#include <poll.h>
#include <pty.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "data/declarations.h"
#include "frame/menu.h"
#include "records/riders.h"
#include "runtime/console.h"
#include "runtime/errors.h"
#include "runtime/keys/keys.h"
#include "runtime/terminal/terminal.h"

namespace cz {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kSmall = 1000;
constexpr int kLarge = 1000000;
constexpr int kPageSize = 10;  // SHOWPER's list
constexpr int kRepeats = 40;   // samples of each step per round
constexpr int kRounds = 7;

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "browse_bench: %s (error %d %s)\n", what.c_str(), errorcode(),
               error().c_str());
  std::exit(2);
}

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

void generate(const std::string& dir, int riders) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::current_path(dir);
  create(PERSON);
  if (errorcode() != 0) die("create PERSON");
  sqlite3* db = nullptr;
  sqlite3_open("PERSON.DAT", &db);
  sqlite3_exec(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN", nullptr, nullptr,
               nullptr);
  const FileDecl& d = PERSON.decl();
  std::string sql = "INSERT INTO RECORD(POS", values = "?1";
  for (std::size_t i = 0; i < d.fields.size(); ++i) {
    sql += std::string(", \"") + d.fields[i].name + "\"";
    values += ", ?" + std::to_string(i + 2);
  }
  sql += ") VALUES (" + values + ")";
  sqlite3_stmt* insert = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr) != SQLITE_OK) die(sql);
  std::mt19937 rng(1992);
  for (int pos = 1; pos <= riders; ++pos) {
    sqlite3_bind_int64(insert, 1, pos);
    for (std::size_t i = 0; i < d.fields.size(); ++i) {
      int column = static_cast<int>(i) + 2;
      if (i == 0) {
        std::string name = random_name(rng);
        sqlite3_bind_text(insert, column, name.c_str(), -1, SQLITE_TRANSIENT);
      } else if (d.fields[i].type == FieldType::String) {
        sqlite3_bind_text(insert, column, "", 0, SQLITE_STATIC);
      } else {
        sqlite3_bind_int64(insert, column, 0);
      }
    }
    if (sqlite3_step(insert) != SQLITE_DONE) die("insert: " + std::string(sqlite3_errmsg(db)));
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) die("commit");
  sqlite3_close(db);
  build(PERSON);
  if (errorcode() != 0) die("build PERSON");
  close(PERSON);
  std::ofstream(dir + "/complete") << riders << "\n";
}

// The data directory for `riders`, made when it is not there yet (or no
// longer opens, the program's format having changed).
std::string data_dir(int riders) {
  const std::string dir = (fs::current_path() / "browse-data" / std::to_string(riders)).string();
  const fs::path home = fs::current_path();
  bool usable = fs::exists(dir + "/complete");
  if (usable) {
    fs::current_path(dir);
    open(PERSON);
    if (errorcode() == kKeyFileMustBeRebuilt) build(PERSON);
    usable = errorcode() == 0;
    close(PERSON);
  }
  if (!usable) {
    auto t0 = Clock::now();
    generate(dir, riders);
    std::printf("browse benchmark: generated %d riders in %.1f s\n", riders,
                std::chrono::duration<double>(Clock::now() - t0).count());
  }
  fs::current_path(home);
  return dir;
}

// ---- timing the steps -------------------------------------------------------------

class NullDisplay : public Display {
 public:
  void present(const CellGrid&, const Cursor&) override {}
  void beep() override {}
};

// Types a script into the main menu; the time of each key is from its
// hand-over to the program's next wait for a key, filed under the key's
// label (unlabelled keys are not timed). Ctrl-Esc once the script is out
// leaves the list and the menu.
class TimedScript : public Keyboard {
 public:
  void add(int key, int count, const char* label = nullptr) {
    for (int i = 0; i < count; ++i) keys_.push_back({key, label});
  }
  int read_key() override {
    auto now = Clock::now();
    if (pending_) samples[pending_].push_back(std::chrono::duration<double>(now - since_).count());
    pending_ = nullptr;
    if (keys_.empty()) return key::CtrlEsc;
    auto [k, label] = keys_.front();
    keys_.pop_front();
    pending_ = label;
    since_ = Clock::now();
    return k;
  }
  std::optional<int> poll_key() override { return std::nullopt; }

  std::map<std::string, std::vector<double>> samples;

 private:
  std::deque<std::pair<int, const char*>> keys_;
  const char* pending_ = nullptr;
  Clock::time_point since_;
};

constexpr const char* kSteps[] = {
    "first page", "Down at the bottom edge", "Up at the top edge", "PgDn", "PgUp", "Ctrl-PgDn",
    "Ctrl-PgUp"};

// The script of one round: the list opened from the menu (Enter on Personal
// Information) and left again, then every step in turn.
void fill(TimedScript& script) {
  for (int i = 0; i < kRepeats; ++i) {
    script.add(key::Enter, 1, "first page");
    script.add(key::Esc, 1);
  }
  script.add(key::Enter, 1);
  script.add(key::Down, kPageSize - 1);  // the bar to the bottom row
  script.add(key::Down, kRepeats, "Down at the bottom edge");
  script.add(key::Up, kPageSize - 1);  // the bar to the top row
  script.add(key::Up, kRepeats, "Up at the top edge");
  script.add(key::PgDn, kRepeats, "PgDn");
  script.add(key::PgUp, kRepeats, "PgUp");
  for (int i = 0; i < kRepeats; ++i) {
    script.add(key::CtrlPgDn, 1, "Ctrl-PgDn");
    script.add(key::CtrlPgUp, 1, "Ctrl-PgUp");
  }
}

// Drains the terminal side of a pseudo-terminal so that the program never
// waits for the terminal.
class Drain {
 public:
  explicit Drain(int master) : master_(master), thread_([this] { run(); }) {}
  ~Drain() {
    stop_ = true;
    thread_.join();
  }

 private:
  void run() {
    char buf[4096];
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 10) > 0) (void)!read(master_, buf, sizeof buf);
    }
  }
  int master_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// One round over the file in the current directory, drawing through the
// real terminal (ncursesw on a pseudo-terminal) or into nothing; the
// samples are added to `samples`.
void time_round(bool terminal, std::map<std::string, std::vector<double>>& samples) {
  TimedScript script;
  fill(script);
  if (terminal) {
    int master = -1, slave = -1;
    winsize size{25, 80, 0, 0};
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) die("openpty");
    {
      Drain drain(master);
      Terminal term(TerminalOptions{slave, slave, "xterm-256color", false});
      install_devices(&term, &script);
      MAIN();
      install_devices(nullptr, nullptr);
      term.restore();
    }
    ::close(slave);
    ::close(master);
  } else {
    NullDisplay display;
    install_devices(&display, &script);
    MAIN();
    install_devices(nullptr, nullptr);
  }
  for (auto& [label, v] : script.samples)
    samples[label].insert(samples[label].end(), v.begin(), v.end());
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The best median of each step over rounds that alternate between the two
// files: best[0] for `small`, best[1] for `large`.
void time_steps(bool terminal, const std::string& small, const std::string& large,
                std::map<std::string, double> best[2]) {
  const fs::path home = fs::current_path();
  for (int round = 0; round < kRounds; ++round) {
    for (int which = 0; which < 2; ++which) {
      fs::current_path(which == 0 ? small : large);
      open(PERSON);
      if (errorcode() != 0) die("open PERSON");
      std::map<std::string, std::vector<double>> samples;
      time_round(terminal, samples);
      close(PERSON);
      for (auto& [label, v] : samples) {
        double m = median(v);
        auto [it, fresh] = best[which].emplace(label, m);
        if (!fresh) it->second = std::min(it->second, m);
      }
      fs::current_path(home);
    }
  }
}

// ---- memory ------------------------------------------------------------------------

long peak_rss_kib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// The child: one timing round over the file in `dir`; prints its peak
// resident set in KiB.
int memory_child(const std::string& dir) {
  fs::current_path(dir);
  open(PERSON);
  if (errorcode() != 0) die("open PERSON");
  std::map<std::string, std::vector<double>> samples;
  time_round(false, samples);
  std::printf("%ld\n", peak_rss_kib());
  return 0;
}

long child_rss(const std::string& dir) {
  std::string cmd = fs::read_symlink("/proc/self/exe").string() + " --memory '" + dir + "'";
  FILE* p = popen(cmd.c_str(), "r");
  long kib = 0;
  if (!p || std::fscanf(p, "%ld", &kib) != 1) die("memory child");
  pclose(p);
  return kib;
}

// ---- terminal bytes ----------------------------------------------------------------

// The marker written to the terminal before each wait for a key.
constexpr std::string_view kMarker = "\x01<cz-wait>\x02";

// Reads the terminal side of the pseudo-terminal and cuts what it reads at
// the markers: output(i) is what was sent between marker i and i + 1.
class Reader {
 public:
  explicit Reader(int master) : master_(master), thread_([this] { drain(); }) {}
  ~Reader() {
    stop_ = true;
    thread_.join();
  }
  // Waits until `markers` markers have arrived.
  void wait_for(std::size_t markers) {
    while (true) {
      {
        std::lock_guard<std::mutex> l(m_);
        if (chunks_.size() >= markers) return;
      }
      usleep(200);
    }
  }
  std::vector<std::size_t> chunks() {
    std::lock_guard<std::mutex> l(m_);
    return chunks_;
  }

 private:
  void drain() {
    char buf[4096];
    std::string pending;
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 10) <= 0) continue;
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) continue;
      pending.append(buf, static_cast<std::size_t>(n));
      for (std::size_t at; (at = pending.find(kMarker)) != std::string::npos;) {
        std::lock_guard<std::mutex> l(m_);
        chunks_.push_back(at);
        pending.erase(0, at + kMarker.size());
      }
    }
  }
  int master_;
  std::atomic<bool> stop_{false};
  std::mutex m_;
  std::vector<std::size_t> chunks_;  // bytes before each marker
  std::thread thread_;
};

// Types the script into the terminal, writing the marker and noting the
// screen before each wait.
class MarkedScript : public Keyboard {
 public:
  MarkedScript(std::vector<int> keys, int out) : keys_(keys.begin(), keys.end()), out_(out) {}
  int read_key() override {
    screens.push_back(screen_cells());
    (void)!write(out_, kMarker.data(), kMarker.size());
    if (keys_.empty()) return key::CtrlEsc;
    int k = keys_.front();
    keys_.pop_front();
    return k;
  }
  std::optional<int> poll_key() override { return std::nullopt; }
  std::vector<CellGrid> screens;

 private:
  std::deque<int> keys_;
  int out_;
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
  int master = -1, slave = -1;
  winsize size{25, 80, 0, 0};
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) die("openpty");
  // Over the main menu, as the program shows the list: Enter chooses
  // Personal Information.
  std::vector<int> keys = {key::Enter};
  keys.insert(keys.end(), kPageSize - 1, key::Down);
  const std::size_t first_down = keys.size();
  keys.insert(keys.end(), kRepeats, key::Down);
  keys.insert(keys.end(), kPageSize - 1, key::Up);
  const std::size_t first_up = keys.size();
  keys.insert(keys.end(), kRepeats, key::Up);
  Bytes total;
  {
    Reader reader(master);
    MarkedScript script(keys, slave);
    Terminal terminal(TerminalOptions{slave, slave, term_type, false});
    install_devices(&terminal, &script);
    MAIN();
    install_devices(nullptr, nullptr);
    terminal.restore();
    reader.wait_for(script.screens.size());
    const auto chunks = reader.chunks();
    // Key i is answered by what was sent between waits i and i + 1.
    for (std::size_t first : {first_down, first_up})
      for (std::size_t i = first; i < first + kRepeats; ++i) {
        total.bytes += static_cast<double>(chunks[i + 1]);
        total.cells += changed_cells(script.screens[i], script.screens[i + 1]);
      }
  }
  ::close(slave);
  ::close(master);
  return total;
}

// ---- the report --------------------------------------------------------------------

int failures = 0;

void report(const std::string& what, const std::string& detail, double ratio, double target) {
  bool met = ratio <= target;
  failures += met ? 0 : 1;
  std::printf("browse: %-26s %-46s ratio %5.2f (target <= %.0f): %s\n", what.c_str(),
              detail.c_str(), ratio, target, met ? "met" : "NOT MET");
}

std::string micro(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f us", s * 1e6);
  return buf;
}

int run() {
  const std::string small = data_dir(kSmall), large = data_dir(kLarge);
  const fs::path home = fs::current_path();
  std::printf("browse benchmark: PERSON with %d riders against %d, list of %d rows\n", kLarge,
              kSmall, kPageSize);

  std::map<std::string, double> best[2], alone[2];
  time_steps(true, small, large, best);
  time_steps(false, small, large, alone);
  for (const char* step : kSteps) {
    double a = best[1][step], b = best[0][step];
    report(step, "1M: " + micro(a) + ", 1,000: " + micro(b), a / b, 2);
  }
  // The same steps drawn into nothing: what the list and the file services
  // cost alone, without the terminal's share (for the record; no target).
  for (const char* step : kSteps) {
    double a = alone[1][step], b = alone[0][step];
    std::printf("browse: %-26s %-46s ratio %5.2f (without drawing)\n", step,
                ("1M: " + micro(a) + ", 1,000: " + micro(b)).c_str(), a / b);
  }

  long big = child_rss(large), little = child_rss(small);
  report("memory",
         "1M: " + std::to_string(big) + " KiB, 1,000: " + std::to_string(little) + " KiB, growth " +
             std::to_string(big - little) + " KiB",
         double(big) / double(little), 2);

  for (const char* term : {"xterm-256color", "screen"}) {
    for (const auto& [riders, dir] : {std::pair{kLarge, large}, std::pair{kSmall, small}}) {
      fs::current_path(dir);
      open(PERSON);
      Bytes b = scroll_bytes(term);
      close(PERSON);
      fs::current_path(home);
      char detail[96];
      std::snprintf(detail, sizeof detail, "%s, %s: %.1f bytes for %.1f cells", term,
                    riders == kLarge ? "1M" : "1,000", b.bytes / (2 * kRepeats),
                    b.cells / (2 * kRepeats));
      report("one-row scroll bytes", detail, b.bytes / b.cells, 2);
    }
  }
  return failures == 0 ? 0 : 1;
}

}  // namespace
}  // namespace cz

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--memory") return cz::memory_child(argv[2]);
  return cz::run();
}
