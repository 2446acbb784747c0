// Reading sequences: where set puts them, what next, previous, skip, eof and
// bof deliver from there, and how a write or a get leaves them. Each case is a
// script of service calls over the same six records and the outputs it must
// give.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/errors.h"
#include "runtime/files/files.h"
#include "tests/runtime/files/test_file.h"

namespace cz::testkit {
namespace {

// pos  NAME     WEIGHT     BYNAME order: ALICE 2, ALICE 5, BOB 1, BOB 3, BOB 6, CARL 4
//  1   bob       50.00     BYWEIGHT:     -10.50 4, 50 1, 50 3, 70.25 2, 70.25 6, 99.99 5
//  2   Alice     70.25
//  3   BOB       50.00
//  4   carl     -10.50
//  5   alice     99.99
//  6   Bob       70.25
void add_six() {
  add_sample("bob", 50);
  add_sample("Alice", 70.25);
  add_sample("BOB", 50);
  add_sample("carl", -10.5);
  add_sample("alice", 99.99);
  add_sample("Bob", 70.25);
}

// Script words and what each outputs:
//   key          set(key)                       -
//   at:V[@P]     the key field = V, then set(key, key[, P])   -
//   file         set(file)                      -
//   n  p         next, previous                 the position read, or 33
//   s+N s-N      skip(N)                        ok or 33
//   eof bof      eof(), bof()                   T or F
//   g:P          get(P)                         ok or 35
//   add:V        add a record with key field V  its position
//   del          del()                          ok or 33
std::string run_script(Key key, const std::string& script) {
  std::istringstream words(script);
  std::string w, out;
  auto emit = [&](const std::string& s) { out += (out.empty() ? "" : " ") + s; };
  auto code_or = [&](const std::string& ok) {
    emit(errorcode() == 0 ? ok : std::to_string(errorcode()));
  };
  // The position when the read succeeded; the error is taken first, since
  // pointer() succeeds and clears it.
  auto code_or_pointer = [&] {
    int code = errorcode();
    emit(code == 0 ? std::to_string(pointer(key.file)) : std::to_string(code));
  };
  auto set_field = [&](const std::string& v) {
    if (key.index == 0)
      SAM.NAME = v;
    else
      SAM.WEIGHT = std::stod(v);
  };
  while (words >> w) {
    if (w == "key") {
      set(key);
    } else if (w.rfind("at:", 0) == 0) {
      std::string v = w.substr(3);
      std::size_t at = v.find('@');
      set_field(v.substr(0, at));
      if (at == std::string::npos)
        set(key, key);
      else
        set(key, key, std::stoi(v.substr(at + 1)));
    } else if (w == "file") {
      set(key.file);
    } else if (w == "n" || w == "p") {
      w == "n" ? next(key.file) : previous(key.file);
      code_or_pointer();
    } else if (w[0] == 's') {
      skip(key.file, std::stoi(w.substr(1)));
      code_or("ok");
    } else if (w == "eof" || w == "bof") {
      emit((w == "eof" ? eof(key.file) : bof(key.file)) ? "T" : "F");
    } else if (w.rfind("g:", 0) == 0) {
      get(key.file, std::stoi(w.substr(2)));
      code_or("ok");
    } else if (w.rfind("add:", 0) == 0) {
      clear(key.file);
      set_field(w.substr(4));
      add(key.file);
      code_or_pointer();
    } else if (w == "del") {
      del(key.file);
      code_or("ok");
    } else {
      ADD_FAILURE() << "unknown script word " << w;
    }
  }
  return out;
}

struct Case {
  int key;  // 0 BYNAME, 1 BYWEIGHT
  const char* script;
  const char* expected;
};

const Case kCases[] = {
    // From the start: the first record forward, the last backward.
    {0, "key n n n n n n n", "2 5 1 3 6 4 33"},
    {0, "key p p", "4 6"},
    {0, "key eof bof", "F F"},
    {1, "key n n n n n n n", "4 1 3 2 6 5 33"},
    {1, "key p", "5"},
    {0, "file n n n", "1 2 3"},
    {0, "file p", "6"},
    // After a record was read: the one after it, the one before it.
    {0, "key n n n p p", "2 5 1 5 2"},
    {0, "file n n p", "1 2 1"},
    // At a value: the first record not below it forward, the last not above
    // it backward; letter case is ignored.
    {0, "at:bob n", "1"},
    {0, "at:BOB p", "6"},
    {0, "at:b n", "1"},
    {0, "at:bz n", "4"},
    {0, "at:bz p", "6"},
    {0, "at:carl n n", "4 33"},
    {1, "at:50 n", "1"},
    {1, "at:50 p", "3"},
    {1, "at:60 n p", "2 3"},
    {1, "at:-10.5 p", "4"},
    // At a value and a position: exactly that record, else the nearest.
    {0, "at:Bob@3 n", "3"},
    {0, "at:bob@3 p", "3"},
    {0, "at:bob@3 p n", "3 6"},
    {0, "at:bob@4 n", "6"},
    {0, "at:bob@4 p", "3"},
    {0, "at:bob@0 n", "1"},
    {1, "at:70.25@6 n", "6"},
    // Falling off an end posts 33; reading the other way delivers the record
    // at that end again.
    {0, "key n p n", "2 33 2"},
    {0, "at:zzz n p", "33 4"},
    {0, "at:zzz eof bof", "T F"},
    {0, "at:a p n", "33 2"},
    {0, "at:a bof eof", "T F"},
    {1, "at:-11 p n", "33 4"},
    // skip moves as reads would, without reading; the browse's "read, step
    // back one" makes the next read deliver the same record again.
    {0, "key n n s-1 n", "2 5 ok 5"},
    {0, "key n s-1 n", "2 33 2"},
    {0, "key s+2 n", "ok 1"},
    {0, "key s+6 eof n p", "ok T 33 4"},
    {0, "key s+7 p", "33 4"},
    {0, "key n n s+0 n", "2 5 ok 1"},
    // get reads by position and leaves the sequence where it was.
    {0, "key n g:4 n", "2 ok 5"},
    // A write does not lose the place: the next read goes on from the record
    // last read and sees the new record where it belongs.
    {0, "key n n add:alicf n n", "2 5 7 7 1"},
    {0, "key n n add:aaron p p", "2 5 7 2 7"},
    {0, "at:bob@3 n del n p", "3 ok 6 1"},
};

TEST(Sequence, ScriptsGiveTheirOutputs) {
  DataDir dir;
  add_six();
  close(SAMPLE);
  const char* const kFiles[] = {"SAMPLE.DAT", "SAMPLE.K01", "SAMPLE.K02"};
  std::vector<std::string> six;
  for (const char* f : kFiles) six.push_back(file_bytes(f));
  for (const Case& c : kCases) {
    // Every case starts from the same six records.
    close(SAMPLE);
    for (std::size_t i = 0; i < six.size(); ++i) write_file(kFiles[i], six[i]);
    Key key = c.key == 0 ? SAMPLE_BYNAME : SAMPLE_BYWEIGHT;
    EXPECT_EQ(run_script(key, c.script), c.expected)
        << (c.key == 0 ? "BYNAME: " : "BYWEIGHT: ") << c.script;
  }
}

TEST(Sequence, EmptyFileHasNothingEitherWay) {
  DataDir dir;
  EXPECT_EQ(run_script(SAMPLE_BYNAME, "key eof bof n p s+1 s-1"), "T T 33 33 33 33");
  EXPECT_EQ(run_script(SAMPLE_BYNAME, "file eof bof n p"), "T T 33 33");
}

TEST(Sequence, ReadsBeforeAnySetPost33) {
  DataDir dir;
  add_sample("bob");
  close(SAMPLE);
  open(SAMPLE);
  ASSERT_EQ(errorcode(), 0);
  next(SAMPLE);
  EXPECT_EQ(errorcode(), kRecordNotAvailable);
  EXPECT_TRUE(eof(SAMPLE));
}

// A failed read leaves the buffer as it was.
TEST(Sequence, ReadFindingNothingLeavesTheBuffer) {
  DataDir dir;
  add_sample("bob", 1.5, 77);
  set(SAMPLE_BYNAME);
  next(SAMPLE);
  SAM.NAME = "changed";
  next(SAMPLE);
  EXPECT_EQ(errorcode(), kRecordNotAvailable);
  EXPECT_EQ(error(), "RECORD NOT AVAILABLE");
  EXPECT_TRUE(SAM.NAME == "changed");
  EXPECT_EQ(SAM.DATE.value(), 77);
}

// A scan over many records through the live cursor meets each record once,
// in order, also when the direction changes midway.
TEST(Sequence, LongScansInBothDirections) {
  DataDir dir;
  const int n = 3000;
  populate(n);
  std::vector<std::int32_t> forward = positions(SAMPLE_BYNAME);
  ASSERT_EQ(forward.size(), std::size_t(n));
  std::vector<std::int32_t> backward;
  set(SAMPLE_BYNAME);
  for (previous(SAMPLE); errorcode() == 0; previous(SAMPLE)) backward.push_back(pointer(SAMPLE));
  std::reverse(backward.begin(), backward.end());
  EXPECT_EQ(forward, backward);
  // Half way forward, then back to the start.
  set(SAMPLE_BYNAME);
  for (int i = 0; i < n / 2; ++i) next(SAMPLE);
  int back = 0;
  for (previous(SAMPLE); errorcode() == 0; previous(SAMPLE)) ++back;
  EXPECT_EQ(back, n / 2 - 1);
}

}  // namespace
}  // namespace cz::testkit
