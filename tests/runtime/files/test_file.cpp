#include "tests/runtime/files/test_file.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "runtime/errors.h"
#include "runtime/files/testing.h"
#include "runtime/program.h"
#include "tests/testkit/files/fault_vfs.h"

namespace cz::testkit {
namespace {

const FieldDecl kSampleFields[] = {
    CZ_FIELD(SampleRecord, NAME), CZ_FIELD(SampleRecord, WEIGHT), CZ_FIELD(SampleRecord, DATE),
    CZ_FIELD(SampleRecord, AGE),  CZ_FIELD(SampleRecord, MILES),  CZ_FIELD(SampleRecord, CODE),
};
const KeyDecl kSampleKeys[] = {{"BYNAME", 0}, {"BYWEIGHT", 1}};
const FileDecl kSample{"SAMPLE.DAT",  "SMP",       sizeof(SampleRecord),
                       kSampleFields, kSampleKeys, "samples"};
static_assert(sizeof(SampleRecord) == 25);

const FieldDecl kOtherFields[] = {CZ_FIELD(OtherRecord, NAME), CZ_FIELD(OtherRecord, DATE)};
const KeyDecl kOtherKeys[] = {{"BYNAME", 0}, {"BYDATE", 1}};
const FileDecl kOther{"SAMPLE.DAT", "OTH", sizeof(OtherRecord), kOtherFields, kOtherKeys};

}  // namespace

SampleRecord SAM;
File SAMPLE(kSample, &SAM);
const Key SAMPLE_BYNAME{SAMPLE, 0};
const Key SAMPLE_BYWEIGHT{SAMPLE, 1};
OtherRecord OTHER_REC;
File OTHER(kOther, &OTHER_REC);

DataDir::DataDir() : cwd_(dir_.path()) {
  create(SAMPLE);
  EXPECT_EQ(errorcode(), 0) << error();
}

DataDir::~DataDir() {
  close(SAMPLE);
  close(OTHER);
  files_testing::use_vfs("");
}

std::int32_t add_sample(const std::string& name, double weight, std::int32_t date) {
  clear(SAMPLE);
  SAM.NAME = name;
  SAM.WEIGHT = weight;
  SAM.DATE = date;
  add(SAMPLE);
  EXPECT_EQ(errorcode(), 0) << "adding " << name << ": " << error();
  return pointer(SAMPLE);
}

std::vector<std::int32_t> positions(Key key) {
  std::vector<std::int32_t> out;
  set(key);
  for (next(key.file); errorcode() == 0; next(key.file)) out.push_back(pointer(key.file));
  EXPECT_EQ(errorcode(), kRecordNotAvailable);
  return out;
}

std::vector<std::int32_t> physical_positions(File& file) {
  std::vector<std::int32_t> out;
  set(file);
  for (next(file); errorcode() == 0; next(file)) out.push_back(pointer(file));
  return out;
}

std::string names_in_key_order() {
  std::string names;
  set(SAMPLE_BYNAME);
  for (next(SAMPLE); errorcode() == 0; next(SAMPLE)) names += std::string(SAM.NAME.trimmed()) + " ";
  return names;
}

bool exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

namespace {
int run_sql(const std::string& path, const std::string& statements, std::string* error) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open(path.c_str(), &db);
  char* err = nullptr;
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, statements.c_str(), nullptr, nullptr, &err);
  *error = err ? err : sqlite3_errmsg(db);
  sqlite3_free(err);
  sqlite3_close(db);
  return rc & 0xFF;
}
}  // namespace

void sql(const std::string& path, const std::string& statements) {
  std::string error;
  EXPECT_EQ(run_sql(path, statements, &error), SQLITE_OK) << statements << ": " << error;
}

int sql_rc(const std::string& path, const std::string& statements) {
  std::string error;
  return run_sql(path, statements, &error);
}

std::string report_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.code, kExitFatal);
    return end.report;
  }
  return "";
}

void populate(int n) {
  close(SAMPLE);
  sql("SAMPLE.DAT",
      "WITH RECURSIVE i(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM i WHERE x + 1 < " +
          std::to_string(n) +
          ") INSERT INTO RECORD(POS, NAME, WEIGHT, DATE, AGE, MILES, CODE) "
          "SELECT x + 1, 'name' || (x % 97), (x % 13) * 100, x, 0, 0, '' FROM i");
  build(SAMPLE);
  ASSERT_EQ(errorcode(), 0) << error();
}

int in_child(int (*child)()) {
  pid_t pid = fork();
  if (pid == 0) _exit(child());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// SAMPLE.DAT as the previous format left it (make_previous_format).
const char* const kPreviousFormat =
    "PRAGMA page_size = 4096; "
    "CREATE TABLE \"FREE\"(\"POS\" INTEGER PRIMARY KEY) STRICT; "
    "CREATE TABLE \"META\"(\"ID\" INTEGER PRIMARY KEY CHECK(\"ID\" = 1), \"FILE_ID\" BLOB NOT "
    "NULL, \"LAYOUT\" TEXT NOT NULL, \"GENERATION\" INTEGER NOT NULL) STRICT; "
    "CREATE TABLE \"RECORD\"(\"POS\" INTEGER PRIMARY KEY CHECK(\"POS\" BETWEEN 1 AND 2147483647), "
    "\"NAME\" TEXT NOT NULL CHECK(length(\"NAME\") <= 8), \"WEIGHT\" INTEGER NOT NULL "
    "CHECK(\"WEIGHT\" BETWEEN -99999 AND 99999), \"DATE\" INTEGER NOT NULL CHECK(\"DATE\" BETWEEN "
    "-2147483648 AND 2147483647), \"AGE\" INTEGER NOT NULL CHECK(\"AGE\" BETWEEN -999 AND 999), "
    "\"MILES\" INTEGER NOT NULL CHECK(\"MILES\" BETWEEN -999999999 AND 999999999), \"CODE\" TEXT "
    "NOT NULL CHECK(length(\"CODE\") <= 3)) STRICT; "
    "INSERT INTO META VALUES (1, x'D53E5DC777AD7F15B6A3572E9755CA4D', 'SAMPLE.DAT 25: NAME "
    "S8@0, WEIGHT D5.2@8, DATE L4@11, AGE D3.0@15, MILES D9.2@17, CODE S3@22', 5); "
    "INSERT INTO RECORD VALUES (1, 'anna', 0, 1000, 0, 0, ''), (3, 'Carl', 2100, 1002, 0, 0, ''), "
    "(4, 'bert', 3150, 1003, 0, 0, '%s'); "
    "INSERT INTO FREE VALUES (2), (3); "
    "CREATE TRIGGER \"RECORD_ADDED\" AFTER INSERT ON \"RECORD\" BEGIN DELETE FROM \"FREE\" WHERE "
    "\"POS\" = NEW.\"POS\"; UPDATE \"META\" SET \"GENERATION\" = \"GENERATION\" + 1; END; "
    "CREATE TRIGGER \"RECORD_CHANGED\" AFTER UPDATE ON \"RECORD\" BEGIN DELETE FROM \"FREE\" WHERE "
    "\"POS\" = NEW.\"POS\"; INSERT OR IGNORE INTO \"FREE\"(\"POS\") SELECT OLD.\"POS\" WHERE "
    "OLD.\"POS\" <> NEW.\"POS\"; UPDATE \"META\" SET \"GENERATION\" = \"GENERATION\" + 1; END; "
    "CREATE TRIGGER \"RECORD_DELETED\" AFTER DELETE ON \"RECORD\" BEGIN INSERT OR IGNORE INTO "
    "\"FREE\"(\"POS\") VALUES (OLD.\"POS\"); UPDATE \"META\" SET \"GENERATION\" = \"GENERATION\" "
    "+ 1; END";

void make_previous_format(const std::string& code) {
  for (const char* f : {"SAMPLE.DAT", "SAMPLE.K01", "SAMPLE.K02"}) unlink(f);
  const std::string_view statements = kPreviousFormat;
  const std::size_t at = statements.find("%s");
  sql("SAMPLE.DAT",
      std::string(statements.substr(0, at)) + code + std::string(statements.substr(at + 2)));
}

std::vector<std::string> directory_listing() {
  std::vector<std::string> names;
  DIR* d = opendir(".");
  while (dirent* e = readdir(d)) names.push_back(e->d_name);
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

Snapshot Snapshot::take() {
  return {directory_listing(), file_bytes("SAMPLE.DAT"), file_bytes("SAMPLE.K01"),
          file_bytes("SAMPLE.K02")};
}

void leave_hot_journal(const std::string& dir, void (*write)()) {
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(1);
    files_testing::use_vfs(FaultVfs::kName);
    FaultVfs::instance().exit_at_commit_of("SAMPLE.DAT-journal");
    write();
    _exit(2);  // the commit did not end the process
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_GT(file_bytes(dir + "/SAMPLE.DAT-journal").size(), 0u);
}

void add_one() {
  open(SAMPLE);
  add_sample("killed");
}

}  // namespace cz::testkit
