// cadenzo check [--repair] on the five fixtures and on what another SQLite
// tool can do to them.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "tests/companion/data/data_kit.h"
#include "tests/testkit/testkit.h"

namespace cz::testkit {
namespace {

const std::string kAllSound =
    "cadenzo check: all sound: 4 riders, 2 bicycles, 5 rides, 2 gear set-ups and 4 weights; the 6 "
    "key files match them\n";

// SQL run on a file as another SQLite program would run it.
void other_tool(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* message = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
      << (message ? message : "");
  sqlite3_free(message);
  sqlite3_close(db);
}

TEST(DataCheck, ASoundDirectoryGetsOneLine) {
  TempDir dir;
  fill_with_fixtures(dir.path());
  const Ran r = cadenzo(dir.path(), {"check"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, kAllSound);
  EXPECT_EQ(r.err, "");
}

TEST(DataCheck, AKeyEntryDeletedByAnotherToolIsFoundAndRepaired) {
  TempDir dir;
  fill_with_fixtures(dir.path());
  other_tool(dir.file("LOG.K01"), "DELETE FROM KEY WHERE POS = 3");
  Ran r = cadenzo(dir.path(), {"check"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "cadenzo check: LOG.K01: 1 ride has no key entry (record 3)\n"
            "cadenzo check: LOG.K01: is stamped for other records than the data file holds\n"
            "cadenzo check: 2 problems found; cadenzo check --repair rebuilds the key files\n");

  const std::string records = file_bytes(dir.file("LOG.DAT"));
  r = cadenzo(dir.path(), {"check", "--repair"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err,
            "cadenzo check: LOG.K01: 1 ride has no key entry (record 3)\n"
            "cadenzo check: LOG.K01: is stamped for other records than the data file holds\n"
            "cadenzo check: rebuilding the key files of LOG.DAT\n");
  EXPECT_EQ(r.out, kAllSound);
  EXPECT_EQ(file_bytes(dir.file("LOG.DAT")), records);
}

// A damaged record is reported, and --repair, which changes no record,
// cannot mend it: the rebuild of a key on the damaged field fails.
TEST(DataCheck, ADamagedRecordIsReportedAndLeftAlone) {
  TempDir dir;
  fill_with_fixtures(dir.path());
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
  fill_with_fixtures(dir.path());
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
  fill_with_fixtures(dir.path());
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

// A data file made before the view was part of its format: check says so,
// --repair adds it, and export and import add it on their way too.
TEST(DataCheck, ADataFileWithoutItsViewIsGivenIt) {
  TempDir dir;
  fill_with_fixtures(dir.path());
  other_tool(dir.file("LOG.DAT"), "DROP VIEW rides");
  other_tool(dir.file("GEAR.DAT"), "DROP VIEW gears");
  Ran r = cadenzo(dir.path(), {"check"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err,
            "cadenzo check: LOG.DAT: made before its view (rebuilding its key files adds it)\n"
            "cadenzo check: GEAR.DAT: made before its view (rebuilding its key files adds it)\n"
            "cadenzo check: 2 problems found; cadenzo check --repair rebuilds the key files\n");
  r = cadenzo(dir.path(), {"export", "GEAR"});
  EXPECT_EQ(r.err, "cadenzo export: rebuilding the key files of GEAR.DAT\n");
  EXPECT_EQ(r.out, file_bytes(fixture("GEAR.csv")));
  r = cadenzo(dir.path(), {"check", "--repair"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(testkit::query_rows(dir.file("LOG.DAT"), "SELECT count(*) FROM rides"),
            std::vector<std::string>{"5"});
}

}  // namespace
}  // namespace cz::testkit
