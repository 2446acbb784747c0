// What open, create and build make of the files they find: sound ones open
// without a byte written; a missing, damaged or foreign data file posts its
// code and is left exactly as it was; a missing, damaged, foreign or stale
// key file posts 46, and build makes the next open succeed.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "runtime/errors.h"
#include "runtime/files/files.h"
#include "runtime/files/testing.h"
#include "tests/runtime/files/test_file.h"
#include "tests/testkit/files/fault_vfs.h"

namespace cz::testkit {
namespace {

const char* const kDat = "SAMPLE.DAT";
const char* const kK01 = "SAMPLE.K01";
const char* const kK02 = "SAMPLE.K02";

std::string random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

TEST(Open, SoundFileOpensWithoutWriting) {
  DataDir dir;
  populate(300);
  close(SAMPLE);
  Snapshot before = Snapshot::take();
  open(SAMPLE);
  ASSERT_EQ(errorcode(), 0) << error();
  EXPECT_EQ(positions(SAMPLE_BYWEIGHT).size(), 300u);
  get(SAMPLE, 300);
  close(SAMPLE);
  EXPECT_TRUE(Snapshot::take() == before);
}

TEST(Open, MissingDataFilePosts2) {
  DataDir dir;
  unlink(kDat);
  open(SAMPLE);
  EXPECT_EQ(errorcode(), kFileNotFound);
  EXPECT_EQ(error(), "FILE NOT FOUND");
  build(SAMPLE);
  EXPECT_EQ(errorcode(), kFileNotFound);
  EXPECT_FALSE(exists(kDat));
}

// Each damage is made to a sound file of a few pages; open must refuse it with
// the code and touch nothing, and build and open_to_read must refuse it the
// same way.
TEST(Open, DamagedOrForeignDataFileIsRefusedUntouched) {
  using Damage = std::function<void()>;
  const struct {
    const char* what;
    Damage damage;
    int code;
  } kCases[] = {
      {"random bytes", [] { write_file(kDat, random_bytes(16384, 1)); }, kInvalidDataFile},
      {"empty", [] { write_file(kDat, ""); }, kInvalidDataFile},
      {"shorter than a header", [] { write_file(kDat, file_bytes(kDat).substr(0, 60)); },
       kInvalidDataFile},
      {"header page only", [] { write_file(kDat, file_bytes(kDat).substr(0, 4096)); },
       kInvalidDataFile},
      {"truncated to half",
       [] {
         std::string b = file_bytes(kDat);
         write_file(kDat, b.substr(0, b.size() / 2 / 4096 * 4096));
       },
       kInvalidDataFile},
      {"last bytes cut off",
       [] {
         std::string b = file_bytes(kDat);
         write_file(kDat, b.substr(0, b.size() - 100));
       },
       kInvalidDataFile},
      {"text file", [] { write_file(kDat, "NAME,WEIGHT\nanna,50\n"); }, kInvalidDataFile},
      {"a directory",
       [] {
         unlink(kDat);
         mkdir(kDat, 0755);
       },
       kInvalidDataFile},
      {"stamp row gone", [] { sql(kDat, "DELETE FROM META"); }, kInvalidDataFile},
      {"another SQLite database",
       [] {
         unlink(kDat);
         sql(kDat, "CREATE TABLE t(x); INSERT INTO t VALUES (1)");
       },
       kInvalidRecordLayout},
      {"a data file of another declaration", [] { create(OTHER); }, kInvalidRecordLayout},
      {"a column added", [] { sql(kDat, "ALTER TABLE RECORD ADD COLUMN EXTRA TEXT"); },
       kInvalidRecordLayout},
      {"a trigger gone", [] { sql(kDat, "DROP TRIGGER RECORD_DELETED"); }, kInvalidRecordLayout},
      {"stamped with another layout", [] { sql(kDat, "UPDATE META SET LAYOUT = 'X'"); },
       kInvalidRecordLayout},
  };
  for (const auto& c : kCases) {
    DataDir dir;
    populate(400);
    close(SAMPLE);
    c.damage();
    Snapshot before = Snapshot::take();
    open(SAMPLE);
    EXPECT_EQ(errorcode(), c.code) << c.what << ": " << files_testing::error_detail();
    EXPECT_EQ(pointer(SAMPLE), 0) << c.what;
    next(SAMPLE);  // still closed: no sequence
    EXPECT_EQ(errorcode(), kRecordNotAvailable) << c.what;
    build(SAMPLE);
    EXPECT_EQ(errorcode(), c.code) << "build: " << c.what;
    open_to_read(SAMPLE);
    EXPECT_EQ(errorcode(), c.code)
        << "open_to_read: " << c.what << ": " << files_testing::error_detail();
    EXPECT_TRUE(Snapshot::take() == before) << c.what << ": the files were changed";
    EXPECT_EQ(error(),
              c.code == kInvalidDataFile ? "INVALID DATA FILE" : "INVALID RECORD DECLARATION");
  }
}

// Each damage is made to a key file of a sound file; open posts 46, and build
// makes key files that list every record in order, so the next open succeeds.
TEST(Open, BadKeyFilePosts46AndBuildFixesIt) {
  const Step kCases[] = {
      {"K01 missing", [] { unlink(kK01); }},
      {"K02 missing", [] { unlink(kK02); }},
      {"both missing",
       [] {
         unlink(kK01);
         unlink(kK02);
       }},
      {"K01 random bytes", [] { write_file(kK01, random_bytes(8192, 2)); }},
      {"K02 empty", [] { write_file(kK02, ""); }},
      {"K01 truncated", [] { write_file(kK01, file_bytes(kK01).substr(0, 4096)); }},
      {"K01 and K02 swapped",
       [] {
         std::string a = file_bytes(kK01);
         write_file(kK01, file_bytes(kK02));
         write_file(kK02, a);
       }},
      {"K01 of another data file",
       [] {
         std::string mine = file_bytes(kDat);
         std::string k02 = file_bytes(kK02);
         create(SAMPLE);  // a new SAMPLE with key files of its own id
         write_file(kDat, mine);
         write_file(kK02, k02);
       }},
      {"K02 of another declaration",
       [] {
         std::string mine = file_bytes(kDat), k01 = file_bytes(kK01);
         create(OTHER);
         write_file(kDat, mine);
         write_file(kK01, k01);
       }},
      {"K01 an older copy",
       [] {
         std::string old = file_bytes(kK01);
         open(SAMPLE);
         add_sample("newer", 1);
         close(SAMPLE);
         write_file(kK01, old);
       }},
      {"records added by another tool",
       [] {
         sql(kDat,
             "INSERT INTO RECORD(NAME, WEIGHT, DATE, AGE, MILES, CODE) "
             "VALUES ('aaa', 0, 0, 0, 0, '')");
       }},
      {"records deleted by another tool", [] { sql(kDat, "DELETE FROM RECORD WHERE POS = 7"); }},
      {"records changed by another tool",
       [] { sql(kDat, "UPDATE RECORD SET NAME = 'zzz' WHERE POS = 3"); }},
      // Key entries edited by another tool.
      {"a key entry deleted", [] { sql(kK01, "DELETE FROM KEY WHERE POS = 1"); }},
      {"a key entry's position changed",
       [] { sql(kK02, "UPDATE KEY SET POS = 9999 WHERE POS = 1"); }},
      {"a key entry doubled",
       [] {
         sql(kK01,
             "INSERT INTO KEY SELECT CAST(VALUE || x'00' AS BLOB), POS FROM KEY WHERE POS = 2");
       }},
      {"one byte of a key value changed",
       [] {
         sql(kK01, "UPDATE KEY SET VALUE = CAST(x'41' || substr(VALUE, 2) AS BLOB) WHERE POS = 3");
       }},
      // Key files whose last writer did not close them, and a key file of
      // the previous format, which had neither triggers nor CLOSED.
      {"K02 not closed by its writer", [] { sql(kK02, "UPDATE META SET CLOSED = 0"); }},
      {"a journal beside K01", [] { write_file("SAMPLE.K01-journal", std::string(600, 'j')); }},
      {"K01 of the previous format",
       [] {
         unlink(kK01);
         sql(kK01,
             "ATTACH 'SAMPLE.DAT' AS d; CREATE TABLE \"KEY\"(\"VALUE\" BLOB NOT NULL, \"POS\" "
             "INTEGER NOT NULL, PRIMARY KEY(\"VALUE\", \"POS\")) WITHOUT ROWID, STRICT; "
             "CREATE TABLE \"META\"(\"ID\" INTEGER PRIMARY KEY CHECK(\"ID\" = 1), \"FILE_ID\" "
             "BLOB NOT NULL, \"LAYOUT\" TEXT NOT NULL, \"GENERATION\" INTEGER NOT NULL) STRICT; "
             "INSERT INTO KEY SELECT CAST(upper(NAME) AS BLOB), POS FROM d.RECORD; "
             "INSERT INTO META SELECT 1, FILE_ID, 'SAMPLE.K01: SMP:BYNAME on NAME S8 upper-cased', "
             "0 FROM d.META");
       }},
      // A data file older than its key files, restored from a backup; and
      // one that another tool then changed as often as Cadenzo had changed
      // the file since the backup, which a count of changes would take for
      // the key files' state.
      {"the data file restored from an older copy",
       [] {
         std::string old = file_bytes(kDat);
         open(SAMPLE);
         add_sample("newer", 1);
         close(SAMPLE);
         write_file(kDat, old);
       }},
      {"a restored data file changed as often as its key files were",
       [] {
         std::string old = file_bytes(kDat);
         open(SAMPLE);
         add_sample("newer", 1);
         add_sample("newest", 2);
         close(SAMPLE);
         write_file(kDat, old);
         sql(kDat,
             "UPDATE RECORD SET NAME = 'x' WHERE POS = 1; UPDATE RECORD SET NAME = 'y' WHERE POS = "
             "2");
       }},
  };
  for (const auto& c : kCases) {
    DataDir dir;
    populate(250);
    close(SAMPLE);
    c.take();
    std::string records = file_bytes(kDat);
    open(SAMPLE);
    EXPECT_EQ(errorcode(), kKeyFileMustBeRebuilt) << c.what;
    EXPECT_EQ(error(), "KEY FILE MUST BE REBUILT");
    EXPECT_EQ(pointer(SAMPLE), 0) << c.what;
    build(SAMPLE);
    ASSERT_EQ(errorcode(), 0) << c.what << ": " << files_testing::error_detail();
    EXPECT_EQ(file_bytes(kDat), records) << c.what << ": build changed the records";
    // Every record, once, in key order, as the records say.
    for (Key key : {SAMPLE_BYNAME, SAMPLE_BYWEIGHT}) {
      std::vector<std::int32_t> physical = physical_positions(SAMPLE), keyed;
      std::vector<std::pair<std::string, std::int32_t>> expected;
      set(key);
      for (next(SAMPLE); errorcode() == 0; next(SAMPLE)) keyed.push_back(pointer(SAMPLE));
      for (std::int32_t p : physical) {
        get(SAMPLE, p);
        std::string k = key.index == 0 ? std::string(SAM.NAME.view())
                                       : std::to_string(100000 + SAM.WEIGHT.scaled());
        expected.emplace_back(k, p);
      }
      std::sort(expected.begin(), expected.end());
      std::vector<std::int32_t> want;
      for (auto& e : expected) want.push_back(e.second);
      EXPECT_EQ(keyed, want) << c.what << ", key " << key.index + 1;
    }
    close(SAMPLE);
    open(SAMPLE);
    EXPECT_EQ(errorcode(), 0) << c.what << ": open after build";
  }
}

// Another tool stored, past the CHECK constraints, a key value the record
// could not hold: build refuses the file as a read would refuse the record,
// whatever the key's type, and leaves the key files as they were.
TEST(Open, BuildRefusesAKeyValueTheRecordCannotHold) {
  const Tampering kCases[] = {
      {"a decimal key beyond its digits", "UPDATE RECORD SET WEIGHT = 1 << 40 WHERE POS = 3"},
      {"a text key too long", "UPDATE RECORD SET NAME = 'abcdefghij' WHERE POS = 3"},
      {"a text key with a NUL", "UPDATE RECORD SET NAME = 'ab' || char(0) WHERE POS = 3"},
  };
  for (const auto& c : kCases) {
    DataDir dir;
    populate(100);
    close(SAMPLE);
    sql(kDat, std::string("PRAGMA ignore_check_constraints = 1; ") + c.sql);
    open(SAMPLE);
    ASSERT_EQ(errorcode(), kKeyFileMustBeRebuilt) << c.what;
    Snapshot before = Snapshot::take();
    build(SAMPLE);
    EXPECT_EQ(errorcode(), kInvalidDataFile) << c.what;
    EXPECT_TRUE(Snapshot::take() == before) << c.what << ": the files were changed";
  }
}

TEST(Open, DataFileOfThePreviousFormatIsBroughtUpByBuild) {
  DataDir dir;
  close(SAMPLE);
  make_previous_format("");
  chmod(kDat, 0640);
  open(SAMPLE);
  ASSERT_EQ(errorcode(), kKeyFileMustBeRebuilt) << files_testing::error_detail();
  build(SAMPLE);
  ASSERT_EQ(errorcode(), 0) << files_testing::error_detail();
  EXPECT_EQ(physical_positions(SAMPLE), (std::vector<std::int32_t>{1, 3, 4}));
  EXPECT_EQ(names_in_key_order(), "anna bert Carl ");
  get(SAMPLE, 4);
  EXPECT_EQ(SAM.WEIGHT.scaled(), 3150);
  EXPECT_EQ(SAM.DATE.value(), 1003);
  EXPECT_EQ(add_sample("dan"), 2);  // the free position, and not 3, which is in use
  EXPECT_EQ(add_sample("eve"), 5);
  close(SAMPLE);
  open(SAMPLE);
  EXPECT_EQ(errorcode(), 0);
  EXPECT_EQ(names_in_key_order(), "anna bert Carl dan eve ");
  struct stat st {};
  ASSERT_EQ(stat(kDat, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(Open, DataFileOfThePreviousFormatWithARecordTheChecksRefuseIsLeftAsItWas) {
  DataDir dir;
  close(SAMPLE);
  make_previous_format("\u20ac");  // a character code page 437 lacks
  open(SAMPLE);
  ASSERT_EQ(errorcode(), kKeyFileMustBeRebuilt);
  Snapshot before = Snapshot::take();
  build(SAMPLE);
  EXPECT_EQ(errorcode(), kInvalidDataFile);
  EXPECT_TRUE(Snapshot::take() == before);
}

// Another file's: a SAMPLE.DAT made anew in `other`, of the same declaration
// or of another one (OTHER, whose file has the same name).
void add_to_a_new_sample() {
  create(SAMPLE);
  for (int i = 0; i < 5; ++i) add_sample("other");
}
void add_to_a_new_other() {
  create(OTHER);
  for (int i = 0; i < 5; ++i) {
    clear(OTHER);
    add(OTHER);
  }
}

// A journal that cannot be the data file's own is refused with 92, and it
// and the files are left as they were; the file's own journal is rolled back
// by open, and left by open_to_read, which cannot roll it back (93).
TEST(Open, JournalOfAnotherFileIsRefusedAndLeftAlone) {
  const struct {
    const char* what;
    void (*make)();  // leaves SAMPLE.DAT and a journal beside it
    int code;        // what open posts; open_to_read posts 92 too, or 93 for the file's own
  } kCases[] = {
      {"the file's own journal", [] { leave_hot_journal(".", add_one); },
       kKeyFileMustBeRebuilt},  // rolled back; the key files were not closed
      {"a backup put back beside the journal of a killed writer",
       [] {
         std::string backup = file_bytes(kDat);
         open(SAMPLE);
         add_sample("after the backup");
         add_sample("and another");
         close(SAMPLE);
         leave_hot_journal(".", add_one);
         write_file(kDat, backup);
       },
       kForeignJournal},
      {"the journal of another file of the same declaration",
       [] {
         mkdir("other", 0700);
         leave_hot_journal("other", add_to_a_new_sample);
         write_file("SAMPLE.DAT-journal", file_bytes("other/SAMPLE.DAT-journal"));
       },
       kForeignJournal},
      {"the journal of a file of another declaration",
       [] {
         mkdir("other", 0700);
         leave_hot_journal("other", add_to_a_new_other);
         write_file("SAMPLE.DAT-journal", file_bytes("other/SAMPLE.DAT-journal"));
       },
       kForeignJournal},
      {"a write-ahead log", [] { write_file("SAMPLE.DAT-wal", std::string(4200, 'w')); },
       kForeignJournal},
  };
  for (const auto& c : kCases) {
    DataDir dir;
    populate(60);
    close(SAMPLE);
    c.make();
    std::string journal = file_bytes("SAMPLE.DAT-journal");
    Snapshot before = Snapshot::take();
    open_to_read(SAMPLE);
    EXPECT_EQ(errorcode(), c.code == kForeignJournal ? kForeignJournal : kUnfinishedWrite)
        << "open_to_read: " << c.what << ": " << files_testing::error_detail();
    EXPECT_TRUE(Snapshot::take() == before) << "open_to_read: " << c.what;
    open(SAMPLE);
    EXPECT_EQ(errorcode(), c.code) << c.what << ": " << files_testing::error_detail();
    if (c.code != kForeignJournal) {
      build(SAMPLE);
      ASSERT_EQ(errorcode(), 0) << c.what;
      EXPECT_EQ(physical_positions(SAMPLE).size(), 60u) << c.what << ": the add was undone";
      continue;
    }
    EXPECT_EQ(error(), "JOURNAL BELONGS TO ANOTHER FILE");
    build(SAMPLE);
    EXPECT_EQ(errorcode(), kForeignJournal) << "build: " << c.what;
    EXPECT_TRUE(Snapshot::take() == before) << c.what << ": the files were changed";
    EXPECT_EQ(file_bytes("SAMPLE.DAT-journal"), journal) << c.what;
  }
}

// A data file that is a link: to nothing (a disk not mounted) it is an error,
// not a missing file to be made anew; to a file elsewhere it is used there.
TEST(Open, LinkToNothingIsRefusedAndNothingIsMade) {
  DataDir dir;
  for (const char* f : {kDat, kK01, kK02}) unlink(f);
  ASSERT_EQ(symlink("unmounted/SAMPLE.DAT", kDat), 0);
  open(SAMPLE);
  EXPECT_EQ(errorcode(), kBrokenLink);
  EXPECT_EQ(error(), "LINK TARGET NOT FOUND");
  build(SAMPLE);
  EXPECT_EQ(errorcode(), kBrokenLink);
  EXPECT_EQ(directory_listing(), (std::vector<std::string>{".", "..", kDat}));
}

TEST(Open, LinkedDataFileIsUsedWhereItLies) {
  DataDir dir;
  add_sample("anna");
  close(SAMPLE);
  mkdir("disk", 0700);
  ASSERT_EQ(rename(kDat, "disk/SAMPLE.DAT"), 0);
  ASSERT_EQ(symlink("disk/SAMPLE.DAT", kDat), 0);
  unlink(kK01);
  open(SAMPLE);
  ASSERT_EQ(errorcode(), kKeyFileMustBeRebuilt);
  build(SAMPLE);
  ASSERT_EQ(errorcode(), 0);
  add_sample("bert");
  close(SAMPLE);
  struct stat st {};
  ASSERT_EQ(lstat(kDat, &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  open(SAMPLE);
  EXPECT_EQ(errorcode(), 0);
  EXPECT_EQ(names_in_key_order(), "anna bert ");
}

mode_t mode_of(const char* path) {
  struct stat st {};
  return stat(path, &st) == 0 ? st.st_mode & 0777 : 0;
}

// Key files hold what the data file holds: rebuilt ones get its
// permissions. Files create makes follow the umask.
TEST(Open, NewFilesGetTheDataFilesPermissionsOrTheUmasks) {
  {
    DataDir dir;
    add_sample("anna");
    close(SAMPLE);
    for (const char* f : {kDat, kK01, kK02}) chmod(f, 0600);
    unlink(kK01);
    open(SAMPLE);
    build(SAMPLE);
    ASSERT_EQ(errorcode(), 0);
    EXPECT_EQ(mode_of(kK01), 0600u);
    EXPECT_EQ(mode_of(kK02), 0600u);
  }
  for (mode_t mask : {022, 077, 002}) {
    DataDir dir;
    mode_t old = umask(mask);
    create(SAMPLE);
    umask(old);
    ASSERT_EQ(errorcode(), 0);
    for (const char* f : {kDat, kK01, kK02})
      EXPECT_EQ(mode_of(f), 0666u & ~mask) << f << " " << mask;
  }
}

TEST(Open, BuildOnAClosedSoundFileLeavesItOpen) {
  DataDir dir;
  add_sample("anna");
  close(SAMPLE);
  build(SAMPLE);
  ASSERT_EQ(errorcode(), 0);
  get(SAMPLE, 1);
  EXPECT_EQ(errorcode(), 0);
  EXPECT_EQ(positions(SAMPLE_BYNAME), std::vector<std::int32_t>{1});
}

TEST(Open, CreateReplacesAnExistingFile) {
  DataDir dir;
  add_sample("anna");
  create(SAMPLE);
  ASSERT_EQ(errorcode(), 0);
  EXPECT_EQ(pointer(SAMPLE), 0);  // closed
  open(SAMPLE);
  ASSERT_EQ(errorcode(), 0);
  EXPECT_TRUE(positions(SAMPLE_BYNAME).empty());
  // Nothing of the making is left behind.
  for (const std::string& n : directory_listing())
    EXPECT_EQ(n.find(".tmp"), std::string::npos) << n;
}

// Access is refused by the permissions: as root, which may open anything,
// the open runs in a child that has given up root first.
int open_as_nobody() {
  if (!become_nobody()) return 200;
  open(SAMPLE);
  return errorcode();
}

int create_as_nobody() {
  if (!become_nobody()) return 200;
  create(SAMPLE);
  return errorcode();
}

TEST(Open, AccessDeniedPosts5) {
  const struct {
    const char* what;
    mode_t file_mode, dir_mode;
    int (*attempt)();
  } kCases[] = {
      {"open a file without permissions", 0000, 0755, open_as_nobody},
      {"open a read-only file", 0444, 0755, open_as_nobody},
      {"open in a directory one may not enter", 0644, 0700, open_as_nobody},
      {"create in a read-only directory", 0644, 0555, create_as_nobody},
  };
  for (const auto& c : kCases) {
    DataDir dir;
    add_sample("anna");
    close(SAMPLE);
    Snapshot before = Snapshot::take();
    for (const char* f : {kDat, kK01, kK02}) chmod(f, c.file_mode);
    chmod(".", c.dir_mode);
    EXPECT_EQ(in_child(c.attempt), kAccessDenied) << c.what;
    chmod(".", 0700);
    for (const char* f : {kDat, kK01, kK02}) chmod(f, 0644);
    EXPECT_TRUE(Snapshot::take() == before) << c.what;
  }
}

}  // namespace
}  // namespace cz::testkit
