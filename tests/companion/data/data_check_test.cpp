// cadenzo check [--repair] on the five fixtures and on what another SQLite
// tool can do to them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "data/declarations.h"
#include "runtime/files/testing.h"
#include "tests/companion/data/data_kit.h"
#include "tests/testkit/files/fault_vfs.h"
#include "tests/testkit/testkit.h"

namespace cz::testkit {
namespace {

const std::string kAllSound =
    "cadenzo check: all sound: 4 riders, 2 bicycles, 5 rides, 2 gear set-ups and 4 weights; the 6 "
    "key files match them\n";

TEST(DataCheck, ASoundDirectoryGetsOneLine) {
  TempDir dir;
  fill(dir.path());
  const Ran r = cadenzo(dir.path(), {"check"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, kAllSound);
  EXPECT_EQ(r.err, "");
}

// Key files the program would rebuild: check reports them, and --repair,
// which takes the data directory itself (so no other cadenzo can be writing
// the files), rebuilds them and changes no record.
TEST(DataCheck, KeyFilesToRebuildAreFoundAndRepaired) {
  const struct {
    const char* what;
    const char* file;
    const char* sql;  // what another tool does to the file
    const char* data_file;
    std::string found;  // the lines check says
    const char* count;
  } kCases[] = {
      {"a key entry deleted by another tool", "LOG.K01", "DELETE FROM KEY WHERE POS = 3", "LOG.DAT",
       "cadenzo check: LOG.K01: 1 ride has no key entry (record 3)\n"
       "cadenzo check: LOG.K01: is stamped for other records than the data file holds\n",
       "2 problems"},
      {"a key file a program that died left unclosed", "GEAR.K01", "UPDATE META SET CLOSED = 0",
       "GEAR.DAT",
       "cadenzo check: GEAR.K01: was not closed by the program that last wrote it (its entries "
       "are right)\n",
       "1 problem"},
  };
  for (const auto& c : kCases) {
    TempDir dir;
    fill(dir.path());
    other_tool(dir.file(c.file), c.sql);
    Ran r = cadenzo(dir.path(), {"check"});
    EXPECT_EQ(r.code, 1) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(r.err, c.found + "cadenzo check: " + c.count +
                         " found; cadenzo check --repair rebuilds the key files\n")
        << c.what;

    const std::string records = file_bytes(dir.file(c.data_file));
    r = cadenzo(dir.path(), {"check", "--repair"});
    EXPECT_EQ(r.code, 0) << c.what;
    EXPECT_EQ(r.err, c.found + "cadenzo check: rebuilding the key files of " + c.data_file + "\n")
        << c.what;
    EXPECT_EQ(r.out, kAllSound) << c.what;
    EXPECT_EQ(file_bytes(dir.file(c.data_file)), records) << c.what;
  }
}

// A data directory whose log holds `rides` rides, one a day from 2024-01-01
// (records 1 to `rides`), and no other file.
void log_of(const TempDir& dir, int rides) {
  std::string csv = "PREVMILE,DATE,MILE,HOUR,MIN,SEC,TTEMP,BIKE,C1,C2,C3,C4\r\n";
  for (int i = 0; i < rides; ++i) {
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", 2024 + i / 336, i / 28 % 12 + 1, i % 28 + 1);
    csv += std::string("0.00,") + date + ",10.00,0,40,0,15.00,Colnago,,,,\r\n";
  }
  write_file(dir.file("rides.csv"), csv);
  ASSERT_EQ(cadenzo(dir.path(), {"import", "LOG", dir.file("rides.csv")}).code, 0);
}

// A line names at most ten positions, and how many more there are.
TEST(DataCheck, ALineNamesTenPositionsAndHowManyMore) {
  const struct {
    std::string sql;  // on LOG.K01
    std::string line;
  } kCases[] = {
      {"DELETE FROM KEY WHERE POS <= 10",
       "10 rides have no key entry (records 1, 2, 3, 4, 5, 6, 7, 8, 9, 10)"},
      {"DELETE FROM KEY WHERE POS <= 11",
       "11 rides have no key entry (records 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 and 1 more)"},
      {"DELETE FROM KEY",
       "13 rides have no key entry (records 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 and 3 more)"},
      {"INSERT INTO KEY SELECT VALUE, POS + 100 FROM KEY WHERE POS <= 12",
       "12 entries name no ride of its value (positions 101, 102, 103, 104, 105, 106, 107, 108, "
       "109, 110 and 2 more)"},
  };
  for (const auto& c : kCases) {
    TempDir dir;
    log_of(dir, 13);
    other_tool(dir.file("LOG.K01"), c.sql);
    const Ran r = cadenzo(dir.path(), {"check"});
    EXPECT_NE(r.err.find("cadenzo check: LOG.K01: " + c.line + "\n"), std::string::npos) << r.err;
  }
}

// A data file cut short by a quarter of its pages (a copy that stopped, a
// full disk) is named as truncated, not as a file SQLite finds malformed.
TEST(DataCheck, ATruncatedDataFileIsSaidToBe) {
  TempDir dir;
  log_of(dir, 2000);
  std::string bytes = file_bytes(dir.file("LOG.DAT"));
  const std::size_t pages = bytes.size() / 4096;
  ASSERT_GE(pages, 8u);
  bytes.resize((pages - pages / 4) * 4096);
  write_file(dir.file("LOG.DAT"), bytes);
  const Ran r = cadenzo(dir.path(), {"check"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("cadenzo check: LOG.DAT: damaged, not a sound data file: is truncated\n"),
            std::string::npos)
      << r.err;
}

// A damaged record is reported, and --repair, which changes no record,
// cannot mend it: the rebuild of a key on the damaged field fails.
TEST(DataCheck, ADamagedRecordIsReportedAndLeftAlone) {
  TempDir dir;
  fill(dir.path());
  other_tool(dir.file("BIKE.DAT"),
             "PRAGMA ignore_check_constraints = 1; UPDATE RECORD SET NAME = '\u20ac' WHERE POS = 2;"
             "UPDATE RECORD SET COLOR = 'twenty-six characters long' WHERE POS = 1");
  const std::string expected =
      "cadenzo check: BIKE.DAT: record 1: field COLOR is longer than 25 characters\n"
      "cadenzo check: BIKE.DAT: record 2: field NAME holds a character code page 437 lacks\n"
      "cadenzo check: BIKE.K01: 1 bicycle has no key entry (record 2)\n"
      "cadenzo check: BIKE.K01: 1 entry names no bicycle of its value (position 2)\n"
      "cadenzo check: BIKE.K01: is stamped for other records than the data file holds\n"
      "cadenzo check: BIKE.K02: is stamped for other records than the data file holds (its "
      "entries are right)\n";
  Ran r = cadenzo(dir.path(), {"check"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, expected +
                       "cadenzo check: 6 problems found; cadenzo check --repair rebuilds the key "
                       "files\n");
  r = cadenzo(dir.path(), {"check", "--repair"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, expected +
                       "cadenzo check: rebuilding the key files of BIKE.DAT\n"
                       "cadenzo check: cannot rebuild the key files of BIKE.DAT: INVALID DATA "
                       "FILE (error 36)\n" +
                       expected + "cadenzo check: 6 problems found\n");
}

TEST(DataCheck, MissingAndDamagedFiles) {
  TempDir dir;
  fill(dir.path());
  std::filesystem::remove(dir.file("GEAR.DAT"));
  std::filesystem::remove(dir.file("CALORIE.K01"));
  write_file(dir.file("PERSON.DAT"), std::string(4096, 'x'));
  const Ran r = cadenzo(dir.path(), {"check", "--repair"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err,
            "cadenzo check: PERSON.DAT: damaged, not a sound data file: is not an SQLite 3 "
            "database\n"
            "cadenzo check: GEAR.DAT: missing (the program makes it, empty, when it starts)\n"
            "cadenzo check: CALORIE.K01: is missing\n"
            "cadenzo check: rebuilding the key files of CALORIE.DAT\n"
            "cadenzo check: PERSON.DAT: damaged, not a sound data file: is not an SQLite 3 "
            "database\n"
            "cadenzo check: GEAR.DAT: missing (the program makes it, empty, when it starts)\n"
            "cadenzo check: 2 problems found\n");
  EXPECT_TRUE(std::filesystem::exists(dir.file("CALORIE.K01")));
}

// A journal that cannot be the data file's own: named in full, and the
// file left alone.
TEST(DataCheck, AForeignJournalIsNamed) {
  TempDir dir;
  fill(dir.path());
  // A rollback journal of one page, none of LOG.DAT's: its header (magic,
  // one page record, nonce, the size it began at, sector and page size),
  // then the record (page number, the page, checksum).
  auto be32 = [](std::uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  };
  std::string journal = std::string("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8) + be32(1) + be32(0) +
                        be32(1) + be32(512) + be32(4096);
  journal.resize(512, '\0');
  journal += be32(2) + std::string(4096, '\0') + be32(0);
  write_file(dir.file("LOG.DAT-journal"), journal);
  const std::string records = file_bytes(dir.file("LOG.DAT"));
  const Ran r = cadenzo(dir.path(), {"check", "--repair"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err,
            "cadenzo check: LOG.DAT: the journal beside it cannot be its own: LOG.DAT-journal "
            "cannot be the journal of LOG.DAT: it holds no page of the file's\n"
            "cadenzo check: 1 problem found\n");
  EXPECT_EQ(file_bytes(dir.file("LOG.DAT")), records);
  EXPECT_EQ(file_bytes(dir.file("LOG.DAT-journal")), journal);
}

// A write a crash cut short, its journal beside LOG.DAT: check, which writes
// nothing, says so and leaves it, as export does; --repair rolls it back as
// the program's start would, and the ride of the write is not there.
TEST(DataCheck, AWriteACrashCutShortIsSaidAndRepairRollsItBack) {
  TempDir dir;
  fill(dir.path());
  const pid_t writer = fork();
  if (writer == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(1);
    files_testing::use_vfs(FaultVfs::kName);
    FaultVfs::instance().exit_at_commit_of("LOG.DAT-journal");
    clear(LOG_FILE);
    add(LOG_FILE);
    _exit(2);  // the commit did not end the process
  }
  int status = 0;
  waitpid(writer, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const auto before = directory_bytes(dir.path());
  ASSERT_FALSE(before.at("LOG.DAT-journal").empty());

  Ran r = cadenzo(dir.path(), {"check"});
  EXPECT_EQ(r.code, 1);
  const std::string cut_short =
      "cadenzo check: LOG.DAT: a write to it was cut short (the journal beside it holds what "
      "undoes it; the program's start or cadenzo check --repair rolls it back)\n";
  EXPECT_EQ(r.err, cut_short +
                       "cadenzo check: 1 problem found; cadenzo check --repair rebuilds the key "
                       "files\n");
  r = cadenzo(dir.path(), {"export", "LOG"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "cadenzo export: cannot open LOG.DAT: WRITE NOT FINISHED (error 93)\n");
  EXPECT_EQ(directory_bytes(dir.path()), before);

  r = cadenzo(dir.path(), {"check", "--repair"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, cut_short +
                       "cadenzo check: rolling back the write cut short and rebuilding the key "
                       "files of LOG.DAT\n");
  EXPECT_EQ(r.out, kAllSound);
}

// A data file made before the view was part of its format: check says so,
// export reads it as it is, and --repair adds the view.
TEST(DataCheck, ADataFileWithoutItsViewIsGivenIt) {
  TempDir dir;
  fill(dir.path());
  other_tool(dir.file("LOG.DAT"), "DROP VIEW rides");
  other_tool(dir.file("GEAR.DAT"), "DROP VIEW gears");
  Ran r = cadenzo(dir.path(), {"check"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err,
            "cadenzo check: LOG.DAT: made before its view (rebuilding its key files adds it)\n"
            "cadenzo check: GEAR.DAT: made before its view (rebuilding its key files adds it)\n"
            "cadenzo check: 2 problems found; cadenzo check --repair rebuilds the key files\n");
  r = cadenzo(dir.path(), {"export", "GEAR"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, file_bytes(fixture("GEAR.csv")));
  r = cadenzo(dir.path(), {"check", "--repair"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(testkit::query_rows(dir.file("LOG.DAT"), "SELECT count(*) FROM rides"),
            std::vector<std::string>{"5"});
}

}  // namespace
}  // namespace cz::testkit
