// open_to_read(): the files read as they are, in every order, without a
// byte written; key files open() would not trust read from the records; one
// committed state while another program writes. What it cannot read is in
// open_test.cpp beside what open() cannot.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/errors.h"
#include "runtime/files/files.h"
#include "runtime/files/testing.h"
#include "tests/runtime/files/test_file.h"

namespace cz::testkit {
namespace {

using Positions = std::vector<std::int32_t>;

// Both key orders and the physical one, and a sequence set at a value read
// backwards: what every reading statement of a file gives.
struct Orders {
  Positions by_name, by_weight, physical, before_name40;
  Positions scanned_by_name, scanned_by_weight;
  friend bool operator==(const Orders&, const Orders&) = default;
};

// The positions of populate()'s records (DATE + 1) as a key-order scan
// delivers them.
Positions scanned(Key key) {
  Positions out;
  const void* fields[] = {&SAM.DATE};
  scan_in_key_order(key, fields, [&] {
    out.push_back(SAM.DATE + 1);
    return true;
  });
  return out;
}

Orders read_orders() {
  Orders o{positions(SAMPLE_BYNAME), positions(SAMPLE_BYWEIGHT), physical_positions(SAMPLE), {},
           scanned(SAMPLE_BYNAME),   scanned(SAMPLE_BYWEIGHT)};
  EXPECT_EQ(o.scanned_by_name, o.by_name);
  EXPECT_EQ(o.scanned_by_weight, o.by_weight);
  clear(SAMPLE);
  SAM.NAME = "name40";
  set(SAMPLE_BYNAME, SAMPLE_BYNAME);
  for (previous(SAMPLE); errorcode() == 0 && o.before_name40.size() < 5; previous(SAMPLE))
    o.before_name40.push_back(pointer(SAMPLE));
  return o;
}

// Whatever state its key files are in, a file opened for reading gives the
// records in the order open() would give them after a rebuild, and nothing
// in the directory changes.
TEST(OpenToRead, ReadsEveryOrderAsItIsWithoutWriting) {
  const Step kStates[] = {
      {"sound", [] {}},
      {"K01 missing", [] { std::remove("SAMPLE.K01"); }},
      {"K01 stale", [] { sql("SAMPLE.K01", "DELETE FROM KEY WHERE POS = 7"); }},
      {"K02 not closed", [] { sql("SAMPLE.K02", "UPDATE META SET CLOSED = 0"); }},
      {"K01 not a database", [] { write_file("SAMPLE.K01", std::string(8192, 'k')); }},
      {"a journal beside K02", [] { write_file("SAMPLE.K02-journal", std::string(600, 'j')); }},
      {"the data file without its view", [] { sql("SAMPLE.DAT", "DROP VIEW samples"); }},
  };
  for (const Step& state : kStates) {
    DataDir dir;
    populate(300);
    const Orders expected = read_orders();
    close(SAMPLE);
    state.take();
    const Snapshot before = Snapshot::take();
    open_to_read(SAMPLE);
    ASSERT_EQ(errorcode(), 0) << state.what << ": " << files_testing::error_detail();
    EXPECT_TRUE(read_orders() == expected) << state.what;
    close(SAMPLE);
    EXPECT_TRUE(Snapshot::take() == before) << state.what;
  }
}

TEST(OpenToRead, WritingServicesPost5AndChangeNothing) {
  DataDir dir;
  populate(20);
  close(SAMPLE);
  const Snapshot before = Snapshot::take();
  open_to_read(SAMPLE);
  ASSERT_EQ(errorcode(), 0);
  const Step kWrites[] = {
      {"add", [] { add(SAMPLE); }},
      {"put", [] { put(SAMPLE); }},
      {"del", [] { del(SAMPLE); }},
      {"add_all", [] { add_all(SAMPLE, [] { return false; }); }},
      {"replace_all", [] { replace_all(SAMPLE, [] { return false; }); }},
  };
  for (const Step& write : kWrites) {
    get(SAMPLE, 3);
    write.take();
    EXPECT_EQ(errorcode(), kAccessDenied) << write.what;
  }
  EXPECT_EQ(physical_positions(SAMPLE).size(), 20u);
  close(SAMPLE);
  EXPECT_TRUE(Snapshot::take() == before);
  EXPECT_EQ(add_sample("after"), 21);  // closed, the next automatic open is for writing
}

// Another program's delete, through the sqlite3 shell: its exit status.
int shell_delete() {
  return std::system("sqlite3 SAMPLE.DAT 'DELETE FROM RECORD WHERE POS = 1' 2>/dev/null");
}

// Another program's commit waits until the reader closes the file (its
// shared locks held all along), and the reader reads on in the state it
// opened.
TEST(OpenToRead, AnotherProgramsWriteWaitsForTheReader) {
  if (std::system("command -v sqlite3 >/dev/null") != 0) GTEST_SKIP() << "no sqlite3 shell";
  DataDir dir;
  populate(300);
  close(SAMPLE);
  open_to_read(SAMPLE);
  ASSERT_EQ(errorcode(), 0);
  set(SAMPLE_BYNAME);
  for (int i = 0; i < 150; ++i) next(SAMPLE);
  EXPECT_NE(shell_delete(), 0);
  int rest = 0;
  for (next(SAMPLE); errorcode() == 0; next(SAMPLE)) ++rest;
  EXPECT_EQ(rest, 150);
  close(SAMPLE);
  EXPECT_EQ(shell_delete(), 0);
}

// Files without write permission in a directory without it, as a user who
// may only read them: the permissions count only for a process that is not
// root.
int read_as_nobody() {
  if (!become_nobody()) return 200;
  open_to_read(SAMPLE);
  if (errorcode() != 0) return errorcode();
  return physical_positions(SAMPLE).size() == 40 && positions(SAMPLE_BYWEIGHT).size() == 40 ? 0
                                                                                            : 201;
}

TEST(OpenToRead, ReadsFilesItMayNotWrite) {
  DataDir dir;
  populate(40);
  close(SAMPLE);
  std::remove("SAMPLE.K01");  // read from the records, as no key file can be made here
  for (const char* f : {"SAMPLE.DAT", "SAMPLE.DAT-journal", "SAMPLE.K02"}) chmod(f, 0444);
  chmod(".", 0555);
  const Snapshot before = Snapshot::take();
  EXPECT_EQ(in_child(read_as_nobody), 0);
  EXPECT_TRUE(Snapshot::take() == before);
  chmod(".", 0700);
}

}  // namespace
}  // namespace cz::testkit
