// The real cadenzo binary running export, import and check as a user would:
// their exit codes, what they print, and the data directory taken by
// another cadenzo.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/files/files.h"
#include "tests/companion/data/data_kit.h"
#include "tests/testkit/e2e/tmux.h"
#include "tests/testkit/testkit.h"

namespace cz::testkit {
namespace {

ProcessResult cadenzo(const std::string& dir, std::vector<std::string> args) {
  return run_process(cadenzo_in(dir, std::move(args)));
}

TEST(E2eData, ExitCodesAndWhatIsPrinted) {
  testkit::TempDir dir;
  const std::string bad = dir.file("bad.csv");
  std::ofstream(bad, std::ios::binary) << "WEIGHT,SPEED\r\n1,2\r\nheavy,3\r\n";
  const struct {
    std::vector<std::string> args;
    int code;
    std::string out, err;
  } kCases[] = {
      {{"import", "CALORIE", bad},
       1,
       "",
       bad + ":3: field WEIGHT: is not a number\ncadenzo import: nothing imported: 1 bad row in " +
           bad + "\n"},
      {{"import", "calorie", fixture("CALORIE.csv")},
       0,
       "cadenzo import: 4 weights added to CALORIE.DAT\n",
       ""},
      {{"export", "CALORIE"}, 0, file_bytes(fixture("CALORIE.csv")), ""},
      {{"export", "RIDES"},
       2,
       "",
       "cadenzo export: NAME: no data file RIDES (PERSON, BIKE, LOG, GEAR, CALORIE)\nTry "
       "'cadenzo export --help'.\n"},
      {{"import", "LOG"},
       2,
       "",
       "cadenzo import: FILE is required\nTry 'cadenzo import --help'.\n"},
      {{"import", "LOG", dir.file("none.csv")},
       1,
       "",
       "cadenzo import: cannot read " + dir.file("none.csv") + ": No such file or directory\n"},
      {{"export", "LOG", "--out", dir.file("no/such/dir.csv")},
       1,
       "",
       "cadenzo export: cannot write '" + dir.file("no/such/dir.csv") +
           "': No such file or directory\n"},
      {{"check"},
       1,
       "",
       "cadenzo check: PERSON.DAT: missing (the program makes it, empty, when it starts)\n"
       "cadenzo check: BIKE.DAT: missing (the program makes it, empty, when it starts)\n"
       "cadenzo check: LOG.DAT: missing (the program makes it, empty, when it starts)\n"
       "cadenzo check: GEAR.DAT: missing (the program makes it, empty, when it starts)\n"
       "cadenzo check: 4 problems found\n"},
  };
  for (const auto& c : kCases) {
    const ProcessResult r = cadenzo(dir.path(), c.args);
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    EXPECT_EQ(r.code, c.code) << shown << "\n" << r.err;
    EXPECT_EQ(r.out, c.out) << shown;
    EXPECT_EQ(r.err, c.err) << shown;
  }
}

// While another cadenzo has the data directory, the commands that write are
// refused with 3 and touch nothing; the ones that only read run as ever.
TEST(E2eData, ADirectoryInUseRefusesTheWritersWithCode3AndNotTheReaders) {
  testkit::TempDir dir;
  ASSERT_EQ(cadenzo(dir.path(), {"import", "LOG", fixture("LOG.csv")}).code, 0);
  const std::string before = file_bytes(dir.file("LOG.DAT")) + file_bytes(dir.file("LOG.K01"));
  const DirectoryLockResult locked = lock_data_directory(dir.path());
  ASSERT_EQ(locked.lock, DirectoryLock::kTaken) << locked.reason;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"import", "--replace", "LOG", fixture("LOG.csv")},
        std::vector<std::string>{"import-rides", dir.file("none.gpx")},
        std::vector<std::string>{"check", "--repair"}}) {
    const ProcessResult r = cadenzo(dir.path(), args);
    EXPECT_EQ(r.code, 3) << args[0];
    EXPECT_EQ(r.out, "") << args[0];
    EXPECT_EQ(r.err,
              "cadenzo: the data files in " + dir.path() + " are in use by another cadenzo\n")
        << args[0];
  }
  ProcessResult r = cadenzo(dir.path(), {"export", "LOG"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, file_bytes(fixture("LOG.csv")));
  r = cadenzo(dir.path(), {"summary", "--csv"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("\r\ntotal,,,,5,"), std::string::npos) << r.out;
  r = cadenzo(dir.path(), {"check"});
  EXPECT_EQ(r.code, 1);  // only LOG is there
  EXPECT_EQ(r.err.find("LOG"), std::string::npos) << r.err;
  EXPECT_EQ(file_bytes(dir.file("LOG.DAT")) + file_bytes(dir.file("LOG.K01")), before);
}

// Under a file size limit (ulimit -f) the write that would pass it fails
// and is reported as that write's failure, instead of SIGXFSZ ending the
// command: an import into a data file that cannot grow enough leaves
// nothing behind, and an export to a file that cannot hold the CSV leaves
// no file.
TEST(E2eData, AFileSizeLimitFailsTheWriteNotTheCommand) {
  testkit::TempDir dir;
  const std::string rides = dir.file("rides.csv"), out = dir.file("out.csv");
  std::string csv = "PREVMILE,DATE,MILE,HOUR,MIN,SEC,TTEMP,BIKE,C1,C2,C3,C4\r\n";
  for (int i = 0; i < 20000; ++i)
    csv += "0.00,2024-05-" + std::to_string(10 + i % 20) + "," + std::to_string(i % 90) +
           ".50,1,2,3,12.00,Bike " + std::to_string(i) + ",a comment,two,three,four\r\n";
  std::ofstream(rides, std::ios::binary) << csv;
  // 256 KiB: the rides take several times as much, in the data file and as CSV.
  auto limited = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"/bin/sh", "-c", "ulimit -f 256 && exec \"$0\" \"$@\"",
                               cadenzo_binary(), "--data", dir.path()});
    return run_process(args);
  };
  ProcessResult r = limited({"import", "LOG", rides});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err,
            "cadenzo import: cannot write LOG.DAT: DISK IS FULL (error 39); nothing imported\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("LOG.DAT")));

  ASSERT_EQ(cadenzo(dir.path(), {"import", "LOG", rides}).code, 0);
  r = limited({"export", "LOG", "--out", out});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "cadenzo export: cannot write '" + out + "': File too large\n");
  EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
}  // namespace cz::testkit
