// Writes that fail: a full or failing disk at every point of the transaction,
// a lock held by another program, records changed behind the program's back.
// Each must post its code and leave the files, the buffer and the current
// record as they were.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "runtime/errors.h"
#include "runtime/files/files.h"
#include "runtime/files/testing.h"
#include "tests/runtime/files/test_file.h"
#include "tests/testkit/files/fault_vfs.h"

namespace cz::testkit {
namespace {

// What the files hold, read through the services.
struct Contents {
  std::vector<std::int32_t> physical, by_name, by_weight;
  std::vector<std::string> records;
  friend bool operator==(const Contents&, const Contents&) = default;
};

Contents contents() {
  Contents c;
  c.physical = physical_positions(SAMPLE);
  c.by_name = positions(SAMPLE_BYNAME);
  c.by_weight = positions(SAMPLE_BYWEIGHT);
  for (std::int32_t p : c.physical) {
    get(SAMPLE, p);
    c.records.emplace_back(reinterpret_cast<const char*>(&SAM), sizeof SAM);
  }
  return c;
}

std::string buffer_bytes() {
  return std::string(reinterpret_cast<const char*>(&SAM), sizeof SAM);
}

enum class Op { Add, Put, Del };
const char* op_name(Op op) {
  return op == Op::Add ? "add" : op == Op::Put ? "put" : "del";
}

// Makes record 5 current and the buffer a changed copy of it, then runs op.
void run_op(Op op) {
  get(SAMPLE, 5);
  SAM.NAME = "aaaaaaaa";  // a key value that moves the record
  SAM.WEIGHT = 999.99;
  if (op == Op::Add) add(SAMPLE);
  if (op == Op::Put) put(SAMPLE);
  if (op == Op::Del) del(SAMPLE);
}

// The disk fails after a budget of new bytes, for budgets from 0 up until the
// operation succeeds, so the failure falls on each write of the transaction
// in turn: the journals, the super-journal, the data and key file pages.
TEST(WriteErrors, FullOrFailingDiskAtEveryPointChangesNothing) {
  FaultVfs& vfs = FaultVfs::instance();
  const struct {
    int fault;
    int code;
  } kFaults[] = {{SQLITE_FULL, kDiskFull}, {SQLITE_IOERR_WRITE, kFileSystemError}};
  for (const auto& f : kFaults) {
    for (Op op : {Op::Add, Op::Put, Op::Del}) {
      DataDir dir;
      populate(600);  // some pages, so that writes also grow the files
      close(SAMPLE);
      files_testing::use_vfs(FaultVfs::kName);
      open(SAMPLE);
      ASSERT_EQ(errorcode(), 0);
      const Contents before = contents();
      int failures = 0;
      for (std::int64_t budget = 0;; budget += 1024) {
        vfs.fail_growth_after(budget, f.fault);
        run_op(op);
        int code = errorcode();
        std::string buffer = buffer_bytes();
        std::int32_t current = pointer(SAMPLE);
        vfs.reset();
        if (code == 0) break;
        ++failures;
        ASSERT_EQ(code, f.code) << op_name(op) << " at budget " << budget << ": "
                                << files_testing::error_detail();
        EXPECT_EQ(current, 5) << op_name(op) << " at budget " << budget;
        get(SAMPLE, 5);
        SAM.NAME = "aaaaaaaa";
        SAM.WEIGHT = 999.99;
        EXPECT_EQ(buffer, buffer_bytes()) << op_name(op) << " changed the buffer";
        ASSERT_TRUE(contents() == before) << op_name(op) << " at budget " << budget;
        ASSERT_LT(budget, 1 << 20) << "the operation never succeeds";
      }
      EXPECT_GE(failures, 3) << op_name(op);
      // The failures left nothing behind that a fresh open would mind, and
      // the operation that finally succeeded is there.
      close(SAMPLE);
      files_testing::use_vfs("");
      open(SAMPLE);
      ASSERT_EQ(errorcode(), 0) << op_name(op);
      Contents after = contents();
      EXPECT_EQ(after.physical.size(),
                before.physical.size() + (op == Op::Add ? 1 : 0) - (op == Op::Del ? 1 : 0));
      if (op != Op::Del) {
        EXPECT_EQ(after.by_name.front(), op == Op::Add ? 601 : 5);
      }
    }
  }
}

// Another program holds the data file: the write waits a little, then posts
// 32, and goes through once the lock is gone.
TEST(WriteErrors, LockHeldByAnotherProgramPosts32) {
  ShortLockWait short_lock_wait;
  DataDir dir;
  add_sample("anna");
  add_sample("bert");
  get(SAMPLE, 1);
  const std::string buffer = buffer_bytes();
  // The holder keeps an exclusive lock until released (or this process
  // ends).
  HoldingChild holder([] {
    sqlite3* db = nullptr;
    sqlite3_open("SAMPLE.DAT", &db);
    return sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
  });
  ASSERT_TRUE(holder.took_hold());
  for (Op op : {Op::Add, Op::Put, Op::Del}) {
    if (op == Op::Add) add(SAMPLE);
    if (op == Op::Put) put(SAMPLE);
    if (op == Op::Del) del(SAMPLE);
    EXPECT_EQ(errorcode(), kFileLocked) << op_name(op);
    EXPECT_EQ(error(), "FILE IS LOCKED");
    EXPECT_EQ(pointer(SAMPLE), 1) << op_name(op);
    EXPECT_EQ(buffer, buffer_bytes());
  }
  close(SAMPLE);
  open(SAMPLE);
  EXPECT_EQ(errorcode(), kFileLocked) << "open";
  holder.release();
  open(SAMPLE);
  ASSERT_EQ(errorcode(), 0);
  EXPECT_EQ(physical_positions(SAMPLE), (std::vector<std::int32_t>{1, 2}));
  get(SAMPLE, 1);
  EXPECT_EQ(buffer, buffer_bytes());
  add_sample("carl");
}

// Another SQLite tool changed the records or a key file while the file was
// open: the key files no longer list the records, and a write must not stamp
// them as if they did.
TEST(WriteErrors, ChangesBehindTheKeysPost46) {
  const struct {
    const char* what;
    const char* file;
    const char* statement;
    const char* names;  // in key order once rebuilt and "bert" added
  } kChanges[] = {
      {"a record added", "SAMPLE.DAT",
       "INSERT INTO RECORD(NAME, WEIGHT, DATE, AGE, MILES, CODE) VALUES ('zed', 0, 0, 0, 0, '')",
       "anna bert zed "},
      {"a key entry deleted", "SAMPLE.K01", "DELETE FROM KEY WHERE POS = 1", "anna bert "},
  };
  for (const auto& c : kChanges) {
    DataDir dir;
    add_sample("anna");
    sql(c.file, c.statement);
    add(SAMPLE);
    EXPECT_EQ(errorcode(), kKeyFileMustBeRebuilt) << c.what;
    get(SAMPLE, 1);
    put(SAMPLE);
    EXPECT_EQ(errorcode(), kKeyFileMustBeRebuilt) << c.what;
    build(SAMPLE);
    ASSERT_EQ(errorcode(), 0);
    add_sample("bert");
    EXPECT_EQ(errorcode(), 0);
    EXPECT_EQ(names_in_key_order(), c.names) << c.what;
  }
}

}  // namespace
}  // namespace cz::testkit
