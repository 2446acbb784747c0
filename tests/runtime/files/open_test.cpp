// What open, create and build make of the files they find: sound ones open
// without a byte written; a missing, damaged or foreign data file posts its
// code and is left exactly as it was; a missing, damaged, foreign or stale
// key file posts 46, and build makes the next open succeed.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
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

namespace cz::testing {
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

std::vector<std::string> directory_listing() {
  std::vector<std::string> names;
  DIR* d = opendir(".");
  while (dirent* e = readdir(d)) names.push_back(e->d_name);
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

struct Snapshot {
  std::vector<std::string> names;
  std::string dat, k01, k02;
  static Snapshot take() {
    return {directory_listing(), file_bytes(kDat), file_bytes(kK01), file_bytes(kK02)};
  }
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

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
// the code and touch nothing, and build must refuse it the same way.
TEST(Open, DamagedOrForeignDataFileIsRefusedUntouched) {
  using Damage = std::function<void()>;
  const struct {
    const char* what;
    Damage damage;
    int code;
  } kCases[] = {
      {"random bytes", [] { write_bytes(kDat, random_bytes(16384, 1)); }, kInvalidDataFile},
      {"empty", [] { write_bytes(kDat, ""); }, kInvalidDataFile},
      {"shorter than a header", [] { write_bytes(kDat, file_bytes(kDat).substr(0, 60)); },
       kInvalidDataFile},
      {"header page only", [] { write_bytes(kDat, file_bytes(kDat).substr(0, 4096)); },
       kInvalidDataFile},
      {"truncated to half",
       [] {
         std::string b = file_bytes(kDat);
         write_bytes(kDat, b.substr(0, b.size() / 2 / 4096 * 4096));
       },
       kInvalidDataFile},
      {"last bytes cut off",
       [] {
         std::string b = file_bytes(kDat);
         write_bytes(kDat, b.substr(0, b.size() - 100));
       },
       kInvalidDataFile},
      {"text file", [] { write_bytes(kDat, "NAME,WEIGHT\nanna,50\n"); }, kInvalidDataFile},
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
    EXPECT_TRUE(Snapshot::take() == before) << c.what << ": the files were changed";
    EXPECT_EQ(error(),
              c.code == kInvalidDataFile ? "INVALID DATA FILE" : "INVALID RECORD DECLARATION");
  }
}

// Each damage is made to a key file of a sound file; open posts 46, and build
// makes key files that list every record in order, so the next open succeeds.
TEST(Open, BadKeyFilePosts46AndBuildFixesIt) {
  using Damage = std::function<void()>;
  const struct {
    const char* what;
    Damage damage;
  } kCases[] = {
      {"K01 missing", [] { unlink(kK01); }},
      {"K02 missing", [] { unlink(kK02); }},
      {"both missing",
       [] {
         unlink(kK01);
         unlink(kK02);
       }},
      {"K01 random bytes", [] { write_bytes(kK01, random_bytes(8192, 2)); }},
      {"K02 empty", [] { write_bytes(kK02, ""); }},
      {"K01 truncated", [] { write_bytes(kK01, file_bytes(kK01).substr(0, 4096)); }},
      {"K01 and K02 swapped",
       [] {
         std::string a = file_bytes(kK01);
         write_bytes(kK01, file_bytes(kK02));
         write_bytes(kK02, a);
       }},
      {"K01 of another data file",
       [] {
         std::string mine = file_bytes(kDat);
         std::string k02 = file_bytes(kK02);
         create(SAMPLE);  // a new SAMPLE with key files of its own id
         write_bytes(kDat, mine);
         write_bytes(kK02, k02);
       }},
      {"K02 of another declaration",
       [] {
         std::string mine = file_bytes(kDat), k01 = file_bytes(kK01);
         create(OTHER);
         write_bytes(kDat, mine);
         write_bytes(kK01, k01);
       }},
      {"K01 an older copy",
       [] {
         std::string old = file_bytes(kK01);
         open(SAMPLE);
         add_sample("newer", 1);
         close(SAMPLE);
         write_bytes(kK01, old);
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
  };
  for (const auto& c : kCases) {
    DataDir dir;
    populate(250);
    close(SAMPLE);
    c.damage();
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
  if (geteuid() == 0 &&
      (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0))
    return 200;
  open(SAMPLE);
  return errorcode();
}

int create_as_nobody() {
  if (geteuid() == 0 &&
      (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0))
    return 200;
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
}  // namespace cz::testing
