// A small data file declared for the tests of the file services, with one key
// on a string and one on a decimal, as BIKE and CALORIE have, and the helpers
// the tests share.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/files/files.h"
#include "runtime/values.h"
#include "tests/testkit/testkit.h"

namespace cz::testkit {

struct SampleRecord {    // offset
  Str<8> NAME;           //  0  key SMP:BYNAME (K01)
  Decimal<5, 2> WEIGHT;  //  8  key SMP:BYWEIGHT (K02)
  Long DATE;             // 11
  Decimal<3, 0> AGE;     // 15
  Decimal<9, 2> MILES;   // 17
  Str<3> CODE;           // 22
};                       // 25

extern SampleRecord SAM;
extern File SAMPLE;  // "SAMPLE.DAT"
extern const Key SAMPLE_BYNAME;
extern const Key SAMPLE_BYWEIGHT;

// The same file name declared with another record layout.
struct OtherRecord {
  Str<8> NAME;
  Long DATE;
};
extern OtherRecord OTHER_REC;
extern File OTHER;  // "SAMPLE.DAT" too

// A fresh data directory made current, with SAMPLE created (closed) in it;
// SAMPLE is closed again and the fault VFS taken away at the end.
class DataDir {
 public:
  DataDir();
  ~DataDir();
  std::string path(const std::string& name) const { return dir_.file(name); }

 private:
  testkit::TempDir dir_;
  testkit::ScopedCwd cwd_;
};

// Adds a record with these values (the other fields blank or zero); returns
// its position. The test fails when the add posts an error.
std::int32_t add_sample(const std::string& name, double weight = 0, std::int32_t date = 0);

// The positions next() delivers from the start of `key`'s order (or physical
// order) until it posts 33.
std::vector<std::int32_t> positions(Key key);
std::vector<std::int32_t> physical_positions(File& file);
// The NAMEs of SAMPLE in SMP:BYNAME order, each followed by a blank.
std::string names_in_key_order();

// The report of the ProgramEnd that `action` throws, which must end the
// program as a fatal error of the file services; "" when it returns.
std::string report_of(const std::function<void()>& action);

// Whether a file exists.
bool exists(const std::string& path);

// A step a table of cases takes (a damage done to a file, a service called),
// and what it is in a failure message.
struct Step {
  const char* what;
  std::function<void()> take;
};

// What another SQLite tool does to a file behind the file services: its SQL
// (or the part of it a test completes), and what that is in a failure
// message.
struct Tampering {
  const char* what;
  const char* sql;
};

// Runs SQL on a file with a connection of its own, as another SQLite tool
// would; fails the test on an error. sql_rc returns SQLite's result code
// instead.
void sql(const std::string& path, const std::string& statements);
int sql_rc(const std::string& path, const std::string& statements);

// Puts n records straight into SAMPLE.DAT, as another SQLite tool would, and
// rebuilds the key files: a quick way to a file of many pages. Record i
// (position i + 1) has NAME "name<i % 97>", WEIGHT i % 13, DATE i. SAMPLE is
// left open.
void populate(int n);

// Makes SAMPLE.DAT a data file as the previous format left it (format 0 in
// the header), with its schema as that format wrote it and no key files: the
// records anna, Carl and bert (WEIGHT 0, 21.00, 31.50; bert's CODE is `code`)
// at positions 1, 3 and 4, 2 free, and 3 listed as free too, which that
// format let another tool do. REQUIRES: SAMPLE is closed.
void make_previous_format(const std::string& code = "");

// Runs `child` in a forked process and returns its exit status (the value it
// returns, or 128 + signal).
int in_child(int (*child)());

// The names in the current directory, sorted, "." and ".." among them.
std::vector<std::string> directory_listing();

// What the current directory holds of SAMPLE: the names, and the bytes of
// the data file and both key files; equal snapshots, nothing was changed.
struct Snapshot {
  std::vector<std::string> names;
  std::string dat, k01, k02;
  static Snapshot take();
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

// A writer that dies in its commit, with the data file written and the
// journal still beside it: a crash's hot journal, made in `dir` by `write`.
void leave_hot_journal(const std::string& dir, void (*write)());
// What leave_hot_journal's writer may do: open SAMPLE and add a record.
void add_one();

}  // namespace cz::testkit
