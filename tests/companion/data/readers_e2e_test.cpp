// The commands that only read, as the real binary: beside the program
// adding and deleting rides in a real terminal, each output one committed
// state of the log; and on files they may not write, read-only files or a
// read-only mount, with nothing written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/companion/data/data_kit.h"
#include "tests/testkit/e2e/tmux.h"
#include "tests/testkit/testkit.h"

namespace cz::testkit {
namespace {

class E2eReaders : public ProgramTest {};

// Ride i (from 1) that the test types: on the 5th of month i of 1992 (typed
// 0i0592, the month first), 2^(i-1) miles, so that
// a set of rides is known by its total alone.
constexpr int kRides = 5;
std::string ride_miles(int i) {
  return std::to_string(1 << (i - 1)) + ".00";
}
std::string ride_date(int i) {
  char typed[8];
  std::snprintf(typed, sizeof typed, "%02d0592", i);
  return typed;
}

// The set of rides (bit i - 1 for ride i) that a total of miles stands for.
unsigned rides_of(double miles) {
  return static_cast<unsigned>(miles + 0.5);
}

// What one round of the readers printed.
struct Round {
  ProcessResult exported, summary, check;
};

// The rides an export lists, as a set, or ~0u when the CSV is not rides of
// the test, in date order, each once.
unsigned exported_rides(const std::string& csv) {
  std::istringstream lines(csv);
  std::string line;
  std::getline(lines, line);  // the header
  unsigned set = 0;
  int last = 0;
  while (std::getline(lines, line)) {
    int month = 0;
    double miles = 0;
    if (std::sscanf(line.c_str(), "0.00,1992-%d-05,%lf,", &month, &miles) != 2 || month <= last ||
        month > kRides || rides_of(miles) != 1u << (month - 1))
      return ~0u;
    last = month;
    set |= 1u << (month - 1);
  }
  return set;
}

// The rides the summary's total row counts, or ~0u when its count and its
// miles disagree.
unsigned summarised_rides(const std::string& csv) {
  const std::size_t at = csv.find("\r\ntotal,,,,");
  int rides = 0;
  double miles = 0;
  if (at == std::string::npos ||
      std::sscanf(csv.c_str() + at, "\r\ntotal,,,,%d,%lf,", &rides, &miles) != 2)
    return ~0u;
  const unsigned set = rides_of(miles);
  return std::popcount(set) == rides ? set : ~0u;
}

// Whether `text` is a total of miles as the ride list shows it: blanks,
// then digits, a point and two digits.
bool is_total(const std::string& text) {
  const std::size_t at = text.find_first_not_of(' ');
  if (at == std::string::npos || text.size() - at < 4 || text[text.size() - 3] != '.') return false;
  for (std::size_t i = at; i < text.size(); ++i)
    if (i != text.size() - 3 && !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

// "Total Mileage:" of the ride list.
bool total_is(const TmuxPane& pane, unsigned rides) {
  const std::string total = std::to_string(rides) + ".00";
  return shows(pane, 3, 46, std::string(12 - total.size(), ' ') + total);
}

// export, summary and check run again and again while the program adds five
// rides and deletes four: each output is the log as one of the states the
// program's writes left it in, check finds the files sound (their key files
// unclosed only because the program writes them), and the program's writes
// never fail for the readers.
TEST_F(E2eReaders, EachOutputIsOneStateOfTheLogWhileTheProgramWrites) {
  TmuxPane pane(cadenzo_in(data.path()));
  open_empty_list(pane, 2, "UPDATE DAILY RIDE");
  std::vector<Round> rounds;
  // A jthread, so that a failed assertion below still stops and joins it.
  std::jthread readers([&](std::stop_token stop) {
    while (!stop.stop_requested()) {
      rounds.push_back({run_process(cadenzo_in(data.path(), {"export", "LOG"})),
                        run_process(cadenzo_in(data.path(), {"summary", "--csv"})),
                        run_process(cadenzo_in(data.path(), {"check"}))});
    }
  });
  std::set<unsigned> states = {0};  // every state the log is left in, by its total
  unsigned log = 0;
  for (int i = 1; i <= kRides; ++i) {
    if (i > 1) {
      pane.keys({"IC"});
      ASSERT_TRUE(pane.wait_for("Record will be Added")) << pane.dump();
    }
    for (const std::string& field :
         {ride_date(i), ride_miles(i), std::string("1"), std::string("0"), std::string("0")})
      type_field(pane, field);
    pane.keys({"C-j"});
    log |= 1u << (i - 1);
    ASSERT_TRUE(total_is(pane, log)) << pane.dump();
    states.insert(log);
  }
  // Deletes, of whichever ride the bar is on, down to one ride.
  for (int left = kRides - 1; left >= 1; --left) {
    const std::string total = pane.screen().text(3, 46, 12);
    pane.keys({"DC"});
    ASSERT_TRUE(pane.wait_for("Press Enter to Delete")) << pane.dump();
    pane.keys({"Enter"});
    // The new total once two looks in a row find it: a look while the
    // terminal is being written can catch the old total half overwritten,
    // or the delete's prompt not yet taken down.
    std::string shown, last;
    ASSERT_TRUE(pane.wait_until([&] {
      last = std::exchange(shown, pane.screen().text(3, 46, 12));
      return shown != total && shown == last && is_total(shown);
    })) << pane.dump();
    log = rides_of(std::stod(shown));
    ASSERT_EQ(std::popcount(log), left) << pane.dump();
    states.insert(log);
  }
  readers.request_stop();
  readers.join();
  leave_program(pane, "Total Mileage:");

  ASSERT_GE(rounds.size(), 3u) << "the readers hardly ran beside the program";
  for (const Round& r : rounds) {
    EXPECT_EQ(r.exported.code, 0) << r.exported.err;
    EXPECT_EQ(states.count(exported_rides(r.exported.out)), 1u) << r.exported.out;
    EXPECT_EQ(r.summary.code, 0) << r.summary.err;
    EXPECT_EQ(states.count(summarised_rides(r.summary.out)), 1u) << r.summary.out;
    EXPECT_EQ(r.check.code, 0) << r.check.err;
  }
}

// A way to run a reader on files it may not write, and whether it can be
// used here.
struct ReadOnly {
  const char* what;
  std::function<std::vector<std::string>(const std::string& dir, std::vector<std::string>)> argv;
  std::function<bool()> usable;
};

// As root, which may write anything, through setpriv as the user nobody.
std::vector<std::string> as_ordinary_user(std::vector<std::string> argv) {
  if (geteuid() == 0)
    argv.insert(argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  return argv;
}

// In a mount namespace of its own, where the directory is bound onto itself
// read-only.
std::vector<std::string> on_read_only_mount(const std::string& dir, std::vector<std::string> argv) {
  argv.insert(argv.begin(), {"unshare", "-m", "sh", "-c",
                             "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" && "
                             "exec \"$@\"",
                             dir});
  return argv;
}

// Files with the rides, a stale key file among them (whose order a reader
// takes from the records, as none can be made here), read as an ordinary
// user may read files without write permission in a directory without it,
// and on a read-only mount: the outputs are what they are on writable
// files, and nothing is written, not even a journal.
TEST(E2eReadOnly, ReadersWorkOnFilesTheyMayNotWrite) {
  const ReadOnly kWays[] = {
      {"files 0444 in a directory 0555",
       [](const std::string& dir, std::vector<std::string> args) {
         chmod(dir.c_str(), 0555);
         for (const auto& e : std::filesystem::directory_iterator(dir))
           chmod(e.path().c_str(), 0444);
         return as_ordinary_user(cadenzo_in(dir, std::move(args)));
       },
       [] {
         return geteuid() != 0 || run_process({"setpriv", "--reuid=65534", "true"}).code == 0;
       }},
      {"a read-only bind mount",
       [](const std::string& dir, std::vector<std::string> args) {
         return on_read_only_mount(dir, cadenzo_in(dir, std::move(args)));
       },
       [] {
         return run_process({"unshare", "-m", "true"}).code == 0;
       }},
  };
  for (const ReadOnly& way : kWays) {
    if (!way.usable()) {
      std::printf("skipped: %s cannot be made here\n", way.what);
      continue;
    }
    TempDir dir;
    fill(dir.path());
    other_tool(dir.file("LOG.K01"), "DELETE FROM KEY WHERE POS = 3");
    chmod(dir.path().c_str(), 0755);
    const ProcessResult check_writable = run_process(cadenzo_in(dir.path(), {"check"}));
    const auto before = directory_bytes(dir.path());
    ProcessResult r = run_process(way.argv(dir.path(), {"export", "LOG"}));
    EXPECT_EQ(r.code, 0) << way.what << ": " << r.err;
    EXPECT_EQ(r.out, file_bytes(fixture("LOG.csv"))) << way.what;
    r = run_process(way.argv(dir.path(), {"summary", "--csv"}));
    EXPECT_EQ(r.code, 0) << way.what << ": " << r.err;
    EXPECT_NE(r.out.find("\r\ntotal,,,,5,"), std::string::npos) << way.what << ": " << r.out;
    r = run_process(way.argv(dir.path(), {"check"}));
    EXPECT_EQ(r.code, 1) << way.what;
    EXPECT_EQ(r.err, check_writable.err) << way.what;
    chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(directory_bytes(dir.path()), before) << way.what;
  }
}

}  // namespace
}  // namespace cz::testkit
