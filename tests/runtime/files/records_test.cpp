// Records in and out: every byte value and number survives the trip through
// the data file; positions are stable and reused; put and del keep the keys in
// step; the current record and pointer() follow reads and writes.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/cp437.h"
#include "runtime/errors.h"
#include "runtime/files/files.h"
#include "runtime/values.h"
#include "tests/runtime/files/test_file.h"

namespace cz::testkit {
namespace {

std::string bytes_of(const SampleRecord& r) {
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

// One column of one row, as another SQLite tool reads it.
std::string column_text(const std::string& path, const std::string& query) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db, query.c_str(), -1, &q, nullptr);
  std::string out;
  if (sqlite3_step(q) == SQLITE_ROW) {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
    out.assign(t, static_cast<std::size_t>(sqlite3_column_bytes(q, 0)));
  }
  sqlite3_finalize(q);
  sqlite3_close(db);
  return out;
}

// All 256 byte values, eight to a NAME, in records that are then read back
// by position, in key order and after reopening.
TEST(Records, EveryByteValueRoundTrips) {
  DataDir dir;
  std::vector<std::string> wanted;
  for (int r = 0; r < 32; ++r) {
    clear(SAMPLE);
    for (int i = 0; i < 8; ++i) SAM.NAME.bytes[i] = static_cast<char>(255 - (r * 8 + i));
    std::memcpy(SAM.CODE.bytes, SAM.NAME.bytes, 3);
    SAM.DATE = r % 2 ? INT32_MIN : INT32_MAX;
    SAM.WEIGHT = r % 2 ? -999.99 : 999.99;
    SAM.MILES = -9999999.99 + r;
    SAM.AGE = r % 2 ? -999 : 999;
    add(SAMPLE);
    ASSERT_EQ(errorcode(), 0) << error();
    wanted.push_back(bytes_of(SAM));
  }
  close(SAMPLE);
  open(SAMPLE);
  ASSERT_EQ(errorcode(), 0) << error();
  for (int r = 0; r < 32; ++r) {
    get(SAMPLE, r + 1);
    ASSERT_EQ(errorcode(), 0);
    EXPECT_EQ(bytes_of(SAM), wanted[std::size_t(r)]) << "record " << r + 1;
  }
  int seen = 0;
  set(SAMPLE_BYNAME);
  for (next(SAMPLE); errorcode() == 0; next(SAMPLE), ++seen)
    EXPECT_EQ(bytes_of(SAM), wanted[std::size_t(pointer(SAMPLE) - 1)]);
  EXPECT_EQ(seen, 32);
}

// The columns are what docs/data-files.md promises another SQLite tool:
// UTF-8 text without the trailing blanks, decimals as scaled integers.
TEST(Records, ColumnsAreReadableByOtherTools) {
  DataDir dir;
  clear(SAMPLE);
  SAM.NAME = std::string("\x84pfel\x00", 6);  // a umlaut ... NUL
  SAM.WEIGHT = 12.5;
  SAM.CODE = "";
  add(SAMPLE);
  ASSERT_EQ(errorcode(), 0);
  close(SAMPLE);
  std::string p = dir.path("SAMPLE.DAT");
  EXPECT_EQ(column_text(p, "SELECT NAME FROM RECORD WHERE POS = 1"), "\u00e4pfel\u2400");
  EXPECT_EQ(column_text(p, "SELECT WEIGHT FROM RECORD WHERE POS = 1"), "1250");
  EXPECT_EQ(column_text(p, "SELECT typeof(CODE) || length(CODE) FROM RECORD"), "text0");
}

// What a record cannot hold, another SQLite tool cannot store either: the
// CHECK constraints refuse it as a read would. FREE refuses a position in
// use, which a later add would take and fail on.
TEST(Records, OtherToolsCannotStoreWhatARecordCannotHold) {
  DataDir dir;
  add_sample("anna");
  add_sample("bert");
  close(SAMPLE);
  const std::string p = dir.path("SAMPLE.DAT");
  const Tampering kRefused[] = {
      {"a character code page 437 lacks", "UPDATE RECORD SET NAME = 'caf\u20ac'"},
      {"an embedded NUL", "UPDATE RECORD SET NAME = 'ab' || char(0) || 'c'"},
      {"text that is not UTF-8", "UPDATE RECORD SET CODE = CAST(x'41FF' AS TEXT)"},
      {"text too long", "UPDATE RECORD SET CODE = 'abcd'"},
      {"text too long after a NUL", "UPDATE RECORD SET CODE = 'a' || char(0) || 'bcdef'"},
      {"a decimal beyond its digits", "UPDATE RECORD SET WEIGHT = 100000"},
      {"a long beyond 32 bits", "UPDATE RECORD SET DATE = 1 << 40"},
      {"a record position out of range", "UPDATE RECORD SET POS = 0 WHERE POS = 1"},
      {"a free position in use", "INSERT INTO FREE VALUES (2)"},
      {"a free position moved onto one in use",
       "BEGIN; INSERT INTO FREE VALUES (7); UPDATE FREE SET POS = 1; COMMIT"},
      {"a free position out of range", "INSERT INTO FREE VALUES (0)"},
  };
  for (const auto& r : kRefused) EXPECT_EQ(sql_rc(p, r.sql), SQLITE_CONSTRAINT) << r.what;
  // Every character code page 437 has, the glyph of 0x00 among them, is taken.
  sql(p, "UPDATE RECORD SET NAME = '\u00e4pfel\u2400\u263a' WHERE POS = 1");
  open(SAMPLE);
  ASSERT_EQ(errorcode(), kKeyFileMustBeRebuilt);  // the update
  build(SAMPLE);
  ASSERT_EQ(errorcode(), 0);
  get(SAMPLE, 1);
  EXPECT_EQ(bytes_of(SAM).substr(0, 8), std::string("\x84pfel\x00\x01 ", 8));
  EXPECT_EQ(add_sample("carl"), 3);
}

TEST(Records, ClearSetsEachFieldByItsType) {
  DataDir dir;
  auto cleared = [](int mode) {
    SampleRecord r;
    r.NAME.clear(mode);
    r.WEIGHT.clear(mode);
    r.DATE.clear(mode);
    r.AGE.clear(mode);
    r.MILES.clear(mode);
    r.CODE.clear(mode);
    return r;
  };
  for (int mode : {kLowest, kBlank, kHighest}) {
    std::memset(SAMPLE.record(), 0x5A, sizeof SAM);
    clear(SAMPLE, mode);
    EXPECT_EQ(bytes_of(SAM), bytes_of(cleared(mode))) << "mode " << mode;
    // and such a record is stored and read back as it is
    add(SAMPLE);
    ASSERT_EQ(errorcode(), 0) << error();
    std::string stored = bytes_of(SAM);
    get(SAMPLE, pointer(SAMPLE));
    EXPECT_EQ(bytes_of(SAM), stored) << "mode " << mode;
  }
  EXPECT_EQ(SAM.WEIGHT.scaled(), 99999);
  EXPECT_EQ(SAM.DATE.value(), INT32_MAX);
}

// A number read from a column is packed by the file services as the record
// buffer's own field packs it: odd and even digit counts, signs, short and
// full-width values.
template <int N, int D>
void expect_packed_as_the_field(std::int64_t scaled) {
  Decimal<N, D> field;
  field.set_scaled(scaled);
  const FieldDecl decl{"X", FieldType::Decimal, 0, sizeof field, N, D};
  unsigned char packed[sizeof field];
  std::memset(packed, 0x5A, sizeof packed);
  ASSERT_TRUE(set_field_number(decl, packed, scaled));
  EXPECT_EQ(std::memcmp(packed, field.bytes, sizeof packed), 0)
      << "DECIMAL(" << N << "," << D << ") " << scaled;
}

TEST(Records, NumbersArePackedAsTheBufferPacksThem) {
  for (std::int64_t v : {0LL, 5LL, -5LL, 12LL, 305LL, -999LL, 999LL}) {
    expect_packed_as_the_field<3, 0>(v);
    expect_packed_as_the_field<4, 1>(v);
  }
  for (std::int64_t v : {0LL, 7LL, 1234LL, -98765LL, 123456789LL, -999999999LL}) {
    expect_packed_as_the_field<9, 2>(v);
    expect_packed_as_the_field<10, 2>(v);
  }
}

TEST(Records, PositionsAreStableAndReusedLowestFirst) {
  DataDir dir;
  for (const char* n : {"a", "b", "c", "d", "e"}) add_sample(n);
  for (int pos : {4, 2}) {
    get(SAMPLE, pos);
    del(SAMPLE);
    ASSERT_EQ(errorcode(), 0);
  }
  EXPECT_EQ(physical_positions(SAMPLE), (std::vector<std::int32_t>{1, 3, 5}));
  EXPECT_EQ(add_sample("f"), 2);
  close(SAMPLE);  // the free positions are kept in the file
  open(SAMPLE);
  EXPECT_EQ(add_sample("g"), 4);
  EXPECT_EQ(add_sample("h"), 6);
  get(SAMPLE, 6);
  del(SAMPLE);
  EXPECT_EQ(add_sample("i"), 6);  // the highest position, freed, is reused too
  get(SAMPLE, 3);
  EXPECT_TRUE(SAM.NAME == "c");  // the others kept theirs
  EXPECT_EQ(positions(SAMPLE_BYNAME), (std::vector<std::int32_t>{1, 3, 5, 2, 4, 6}));
}

TEST(Records, PutMovesTheRecordInKeyOrder) {
  DataDir dir;
  add_sample("anna", 1);
  add_sample("bert", 2);
  add_sample("carl", 3);
  get(SAMPLE, 1);
  SAM.NAME = "zoe";
  SAM.DATE = 42;
  put(SAMPLE);
  ASSERT_EQ(errorcode(), 0) << error();
  EXPECT_EQ(positions(SAMPLE_BYNAME), (std::vector<std::int32_t>{2, 3, 1}));
  EXPECT_EQ(positions(SAMPLE_BYWEIGHT), (std::vector<std::int32_t>{1, 2, 3}));
  // A put that changes no key value leaves the key order alone.
  get(SAMPLE, 2);
  SAM.DATE = 7;
  put(SAMPLE);
  EXPECT_EQ(positions(SAMPLE_BYNAME), (std::vector<std::int32_t>{2, 3, 1}));
  close(SAMPLE);
  open(SAMPLE);
  ASSERT_EQ(errorcode(), 0) << error();  // the key files were kept in step
  get(SAMPLE, 1);
  EXPECT_TRUE(SAM.NAME == "zoe");
  EXPECT_EQ(SAM.DATE.value(), 42);
  get(SAMPLE, 2);
  EXPECT_EQ(SAM.DATE.value(), 7);
}

TEST(Records, DeleteRemovesFromEveryOrder) {
  DataDir dir;
  add_sample("anna", 3);
  add_sample("bert", 1);
  add_sample("carl", 2);
  get(SAMPLE, 2);
  del(SAMPLE);
  ASSERT_EQ(errorcode(), 0);
  EXPECT_EQ(pointer(SAMPLE), 0);
  EXPECT_EQ(positions(SAMPLE_BYNAME), (std::vector<std::int32_t>{1, 3}));
  EXPECT_EQ(positions(SAMPLE_BYWEIGHT), (std::vector<std::int32_t>{3, 1}));
  EXPECT_EQ(physical_positions(SAMPLE), (std::vector<std::int32_t>{1, 3}));
  get(SAMPLE, 2);
  EXPECT_EQ(errorcode(), kRecordNotFound);
}

// The current record: what put and del act on, what pointer() reports.
TEST(Records, CurrentRecordFollowsReadsAndWrites) {
  DataDir dir;
  EXPECT_EQ(pointer(SAMPLE), 0);  // created, not open yet
  add_sample("anna");             // add opens it
  EXPECT_EQ(pointer(SAMPLE), 1);
  SAM.DATE = 5;
  put(SAMPLE);  // the added record is current
  EXPECT_EQ(errorcode(), 0);
  add_sample("bert");
  set(SAMPLE);
  next(SAMPLE);
  EXPECT_EQ(pointer(SAMPLE), 1);
  skip(SAMPLE, 1);  // skip reads nothing: the current record stays
  EXPECT_EQ(pointer(SAMPLE), 1);
  for (int bad : {0, -1, 3}) {
    get(SAMPLE, 1);
    get(SAMPLE, bad);
    EXPECT_EQ(errorcode(), kRecordNotFound) << bad;
    EXPECT_EQ(error(), "RECORD NOT FOUND");
    EXPECT_EQ(pointer(SAMPLE), 0) << bad;
    put(SAMPLE);
    EXPECT_EQ(errorcode(), kRecordNotAvailable) << "put after get " << bad;
    del(SAMPLE);
    EXPECT_EQ(errorcode(), kRecordNotAvailable) << "del after get " << bad;
  }
  get(SAMPLE, 1);
  EXPECT_EQ(SAM.DATE.value(), 5);
  close(SAMPLE);
  EXPECT_EQ(pointer(SAMPLE), 0);
}

TEST(Records, EveryServiceThatSucceedsClearsTheError) {
  DataDir dir;
  add_sample("anna");
  const Step kServices[] = {
      {"get", [] { get(SAMPLE, 1); }},      {"pointer", [] { (void)pointer(SAMPLE); }},
      {"eof", [] { (void)eof(SAMPLE); }},   {"bof", [] { (void)bof(SAMPLE); }},
      {"name", [] { (void)name(SAMPLE); }}, {"clear", [] { clear(SAMPLE); }},
      {"set", [] { set(SAMPLE_BYNAME); }},
  };
  for (const auto& s : kServices) {
    get(SAMPLE, 9);
    ASSERT_EQ(errorcode(), kRecordNotFound);
    s.take();
    EXPECT_EQ(errorcode(), 0) << s.what;
    EXPECT_EQ(error(), "") << s.what;
  }
}

// A created file is opened by its first set, add, cache or buffer.
TEST(Records, CreatedFileOpensOnFirstUse) {
  const Step kUses[] = {
      {"set(key)", [] { set(SAMPLE_BYNAME); }},
      {"set(file)", [] { set(SAMPLE); }},
      {"cache", [] { cache(SAMPLE_BYWEIGHT, 0.25); }},
      {"buffer", [] { buffer(SAMPLE, 0.1); }},
      {"add", [] { add(SAMPLE); }},
  };
  for (const auto& u : kUses) {
    DataDir dir;
    EXPECT_EQ(pointer(SAMPLE), 0);
    u.take();
    EXPECT_EQ(errorcode(), 0) << u.what;
    add_sample("x");
    EXPECT_GT(pointer(SAMPLE), 0) << u.what;
    flush(SAMPLE);
    EXPECT_EQ(errorcode(), 0) << u.what;
  }
}

TEST(Records, NameIsTheDosName) {
  EXPECT_EQ(name(SAMPLE), "SAMPLE.DAT");
}

}  // namespace
}  // namespace cz::testkit
