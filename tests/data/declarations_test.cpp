// The five data files through the file services, one table row per file:
// records added are read back by position and in the order of every key,
// letter case ignored and duplicates kept apart by position; put, delete and
// the reuse of positions; the rebuild of key files; cleared and extreme
// buffers stored byte for byte.
#include "data/declarations.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "runtime/cp437.h"
#include "runtime/dates.h"
#include "runtime/errors.h"
#include "runtime/files/files.h"
#include "tests/testkit/data/data_files.h"
#include "tests/testkit/testkit.h"

namespace cz {
namespace {

// A key value as the key orders it: upper-cased bytes, or a number.
using KeyOrder = std::pair<std::string, std::int64_t>;

struct KeyCase {
  Key key;
  const char* key_file;
  KeyOrder (*of_buffer)();  // the key value the buffer holds
};

struct FileCase {
  const char* name;
  File* file;
  const char* dos_name;
  std::size_t record_size;
  std::vector<KeyCase> keys;
  void (*fill)(int i);     // the buffer as record i of the table
  std::string (*blank)();  // bytes of a buffer of blanks and zeros
  void (*change_key)();    // changes the first key's field in the buffer
};

// Test names say the file, not the bytes of the case.
void PrintTo(const FileCase& c, std::ostream* os) {
  *os << c.name;
}

template <class T>
std::string bytes_of(const T& r) {
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

KeyOrder text_key(std::string_view field) {
  return {cp437_upper(field), 0};
}

// Names that differ only in letter case, accented letters included (0x84 is
// a umlaut, 0x8E its capital), and a repeated one.
const char* const kNames[] = {"Miller", "miller",   "Ann Lee", "MILLER", "\x84rger",
                              "Zoe",    "\x8Erger", "Ann Lee", "mILLER", "Bo"};
std::string name_for(int i) {
  return kNames[i % 10];
}

void fill_person(int i) {
  clear(PERSON);
  PER.NAME = name_for(i);
  PER.ADDR = std::to_string(i) + " Main Street";
  PER.CITY = "Springfield";
  PER.STATE = "IL";
  PER.ZIP = "6270" + std::to_string(i % 10);
  PER.BDATE = day_number(1950 + i % 40, 1 + i % 12, 1 + i % 28);
  PER.PREVMILE = 1234.5 * i;
  PER.PHONE = "555-01" + std::to_string(10 + i % 90);
  PER.AGE = 20 + i % 60;
  PER.UPPER = 0.85;
  PER.LOWER = 0.65;
}

void fill_bike(int i) {
  clear(BIKE);
  BIK.NAME = name_for(i * 3);
  BIK.SERIAL = i % 2 ? "sn-" + std::to_string(i % 4) : "SN-" + std::to_string(i % 4);
  BIK.BRAKE = "Campagnolo Record";
  BIK.CHAIN = "Sedis " + std::to_string(i);
  BIK.PREVMILE = 9999999.99 - i;
  BIK.TIRE = "Clement";
  BIK.FORK = "Columbus SL";
  BIK.OTHER = "reserved " + std::to_string(i);
}

void fill_log(int i) {
  clear(LOG_FILE);
  LOG.PREVMILE = i;                 // reserved, but kept as the buffer held it
  LOG.DATE = 71000 + (i * 7) % 13;  // several rides a day
  LOG.MILE = 12.5 + i;
  LOG.HOUR = i % 5;
  LOG.MIN = (i * 7) % 60;
  LOG.SEC = (i * 13) % 60;
  LOG.TTEMP = 17.25;
  LOG.BIKE = name_for(i);
  LOG.C1 = "windy";
  LOG.C4 = "ride " + std::to_string(i);
}

void fill_gear(int i) {
  clear(GEAR);
  GEA.CH1 = 52;
  GEA.CH2 = 42;
  GEA.FW1 = 13 + i % 3;
  GEA.FW10 = 28;
  GEA.NAME = name_for(i + 5);
  GEA.TEMP = 99999;
  GEA.WHEEL = 27;
}

void fill_calorie(int i) {
  clear(CALORIE);
  CAL.WEIGHT = 150 + (i % 4) * 10.25;
  CAL.SPEED = i % 26;
}

const FileCase kFiles[] = {
    {"PERSON",
     &PERSON,
     "PERSON.DAT",
     122,
     {{PER_BYNAME, "PERSON.K01", [] { return text_key(PER.NAME.view()); }}},
     fill_person,
     [] { return bytes_of(PersonRecord{}); },
     [] { PER.NAME = "aaron"; }},
    {"BIKE",
     &BIKE,
     "BIKE.DAT",
     645,
     {{BIK_BYNAME, "BIKE.K01", [] { return text_key(BIK.NAME.view()); }},
      {BIK_BYNAME1, "BIKE.K02", [] { return text_key(BIK.SERIAL.view()); }}},
     fill_bike,
     [] { return bytes_of(BikeRecord{}); },
     [] { BIK.NAME = "aaron"; }},
    {"LOG",
     &LOG_FILE,
     "LOG.DAT",
     148,
     {{LOG_BYDATE, "LOG.K01",
       [] {
         return KeyOrder{"", LOG.DATE.value()};
       }}},
     fill_log,
     [] { return bytes_of(LogRecord{}); },
     [] { LOG.DATE = 4; }},
    {"GEAR",
     &GEAR,
     "GEAR.DAT",
     51,
     {{GEA_BYNAME, "GEAR.K01", [] { return text_key(GEA.NAME.view()); }}},
     fill_gear,
     [] { return bytes_of(GearRecord{}); },
     [] { GEA.NAME = "aaron"; }},
    {"CALORIE",
     &CALORIE,
     "CALORIE.DAT",
     5,
     {{CAL_BY_WEIGHT, "CALORIE.K01",
       [] {
         return KeyOrder{"", CAL.WEIGHT.scaled()};
       }}},
     fill_calorie,
     [] { return bytes_of(CalorieRecord{}); },
     [] { CAL.WEIGHT = 0.5; }},
};

class DataFiles : public ::testing::TestWithParam<FileCase> {
 protected:
  void SetUp() override {
    create(file());
    ASSERT_EQ(errorcode(), 0) << error();
  }
  void TearDown() override { close(file()); }

  File& file() { return *GetParam().file; }
  std::string buffer() const {
    return std::string(reinterpret_cast<const char*>(GetParam().file->record()),
                       GetParam().record_size);
  }

  // Adds records 0 .. n-1; returns their bytes by position (index 0 unused).
  std::vector<std::string> add_records(int n) {
    std::vector<std::string> by_pos(1);
    for (int i = 0; i < n; ++i) {
      GetParam().fill(i);
      add(file());
      EXPECT_EQ(errorcode(), 0) << error();
      EXPECT_EQ(pointer(file()), i + 1);
      by_pos.push_back(buffer());
    }
    return by_pos;
  }

  // The positions in key order, checking each record against `by_pos`.
  std::vector<std::int32_t> scan(const KeyCase& k, const std::vector<std::string>& by_pos) {
    std::vector<std::int32_t> out;
    set(k.key);
    for (next(file()); errorcode() == 0; next(file())) {
      out.push_back(pointer(file()));
      EXPECT_EQ(buffer(), by_pos.at(std::size_t(out.back()))) << "record " << out.back();
    }
    EXPECT_EQ(errorcode(), kRecordNotAvailable);
    return out;
  }

  // The order the key must give: by key value, equal values by position.
  std::vector<std::int32_t> expected_order(const KeyCase& k,
                                           const std::vector<std::string>& by_pos) {
    std::vector<std::pair<KeyOrder, std::int32_t>> entries;
    for (std::size_t p = 1; p < by_pos.size(); ++p) {
      if (by_pos[p].empty()) continue;  // deleted
      std::memcpy(file().record(), by_pos[p].data(), by_pos[p].size());
      entries.emplace_back(k.of_buffer(), static_cast<std::int32_t>(p));
    }
    std::sort(entries.begin(), entries.end());
    std::vector<std::int32_t> out;
    for (auto& e : entries) out.push_back(e.second);
    return out;
  }

  testkit::TempDir dir_;
  testkit::ScopedCwd cwd_{dir_.path()};
};

TEST_P(DataFiles, NamesAndLayout) {
  const FileCase& c = GetParam();
  EXPECT_EQ(name(file()), c.dos_name);
  EXPECT_EQ(file().decl().record_size, c.record_size);
  EXPECT_EQ(access(c.dos_name, F_OK), 0);
  for (const KeyCase& k : c.keys) EXPECT_EQ(access(k.key_file, F_OK), 0) << k.key_file;
}

TEST_P(DataFiles, AddedRecordsReadBackByPositionAndByKey) {
  std::vector<std::string> by_pos = add_records(30);
  close(file());
  open(file());
  ASSERT_EQ(errorcode(), 0) << error();
  for (std::size_t p = 1; p < by_pos.size(); ++p) {
    get(file(), static_cast<std::int32_t>(p));
    ASSERT_EQ(errorcode(), 0);
    EXPECT_EQ(buffer(), by_pos[p]) << "position " << p;
  }
  for (const KeyCase& k : GetParam().keys)
    EXPECT_EQ(scan(k, by_pos), expected_order(k, by_pos)) << k.key_file;
}

// Names differing only in letter case are listed together, in the order
// they were added (their positions).
TEST(DataFilesPerson, NamesDifferingInCaseAreListedTogether) {
  testkit::DataFiles files{&PERSON};
  for (const char* n : {"miller", "Bo", "MILLER", "\x8Erger", "Miller", "ann", "\x84rger"})
    testkit::add_rider(testkit::rider(n));
  EXPECT_EQ(testkit::rider_names(), (std::vector<std::string>{"ann", "Bo", "miller", "MILLER",
                                                              "Miller", "\x8Erger", "\x84rger"}));
  // A search finds them whichever case is typed.
  PER.NAME = "mIlLeR";
  set(PER_BYNAME, PER_BYNAME);
  next(PERSON);
  EXPECT_EQ(pointer(PERSON), 1);
}

TEST_P(DataFiles, PutRewritesTheRecordAndItsKeys) {
  std::vector<std::string> by_pos = add_records(12);
  get(file(), 7);
  GetParam().change_key();
  put(file());
  ASSERT_EQ(errorcode(), 0) << error();
  by_pos[7] = buffer();
  close(file());
  open(file());
  ASSERT_EQ(errorcode(), 0) << error();
  const KeyCase& k = GetParam().keys[0];
  std::vector<std::int32_t> order = scan(k, by_pos);
  EXPECT_EQ(order, expected_order(k, by_pos));
  EXPECT_EQ(order.front(), 7);  // the changed key sorts first
}

TEST_P(DataFiles, DeletedPositionsAreReused) {
  std::vector<std::string> by_pos = add_records(10);
  for (int p : {6, 3, 9}) {
    get(file(), p);
    del(file());
    ASSERT_EQ(errorcode(), 0) << error();
    by_pos[std::size_t(p)].clear();
  }
  for (const KeyCase& k : GetParam().keys)
    EXPECT_EQ(scan(k, by_pos), expected_order(k, by_pos)) << k.key_file;
  get(file(), 6);
  EXPECT_EQ(errorcode(), kRecordNotFound);
  for (int want : {3, 6, 9, 11}) {
    GetParam().fill(want);
    add(file());
    EXPECT_EQ(pointer(file()), want);
  }
}

TEST_P(DataFiles, MissingKeyFileIsRebuilt) {
  std::vector<std::string> by_pos = add_records(15);
  for (const KeyCase& missing : GetParam().keys) {
    close(file());
    unlink(missing.key_file);
    open(file());
    EXPECT_EQ(errorcode(), kKeyFileMustBeRebuilt) << missing.key_file;
    build(file());
    ASSERT_EQ(errorcode(), 0) << error();
    for (const KeyCase& k : GetParam().keys)
      EXPECT_EQ(scan(k, by_pos), expected_order(k, by_pos)) << k.key_file;
    close(file());
    open(file());
    EXPECT_EQ(errorcode(), 0) << "open after the rebuild";
  }
}

// Another tool stored, past the CHECK constraints, a key value no record
// can hold (a text one character too long, a number of 2^40): the rebuild
// refuses it as a read would refuse the record, whatever the key's type, and
// takes the file again once the value is mended.
TEST_P(DataFiles, RebuildRefusesAKeyValueNoRecordCanHold) {
  add_records(3);
  for (const KeyCase& k : GetParam().keys) {
    close(file());
    const FieldDecl& f = file().decl().key_field(static_cast<std::size_t>(k.key.index));
    bool text = f.type == FieldType::String;
    auto set_record_2 = [&](const std::string& value) {
      sqlite3* db = nullptr;
      sqlite3_open(GetParam().dos_name, &db);
      std::string sql = "PRAGMA ignore_check_constraints = 1; UPDATE RECORD SET \"" +
                        std::string(f.name) + "\" = " + value + " WHERE POS = 2";
      EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
      sqlite3_close(db);
    };
    // Appended, not "'" + text: GCC 12 at -O3 takes that for an overlapping
    // copy (-Wrestrict), which fails a Release build with -Werror.
    std::string too_long = "'";
    too_long.append(f.width + 1u, 'x') += '\'';
    set_record_2(text ? too_long : "1 << 40");
    open(file());
    EXPECT_EQ(errorcode(), kKeyFileMustBeRebuilt) << k.key_file;
    build(file());
    EXPECT_EQ(errorcode(), kInvalidDataFile) << k.key_file;
    set_record_2(text ? "'x'" : "1");
    build(file());
    EXPECT_EQ(errorcode(), 0) << k.key_file;
  }
}

TEST_P(DataFiles, ClearedBuffersAreStoredByteForByte) {
  for (int mode : {kBlank, kLowest, kHighest}) {
    GetParam().fill(3);
    clear(file(), mode);
    if (mode == kBlank) {
      EXPECT_EQ(buffer(), GetParam().blank());
    }
    std::string cleared = buffer();
    add(file());
    ASSERT_EQ(errorcode(), 0) << "mode " << mode << ": " << error();
    get(file(), pointer(file()));
    EXPECT_EQ(buffer(), cleared) << "mode " << mode;
  }
  // The lowest values sort first and the highest last in every key.
  for (const KeyCase& k : GetParam().keys) {
    set(k.key);
    next(file());
    EXPECT_EQ(pointer(file()), 2) << k.key_file;
    set(k.key);
    previous(file());
    EXPECT_EQ(pointer(file()), 3) << k.key_file;
  }
}

INSTANTIATE_TEST_SUITE_P(All, DataFiles, ::testing::ValuesIn(kFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GlobalVariables, StartAsZeroAndBlanks) {
  EXPECT_EQ(GL.REQUEST, 0);
  EXPECT_TRUE(GL.MSG.blank());
  EXPECT_EQ(GL.PAGENO.scaled(), 0);
  EXPECT_EQ(GL.LINENO.scaled(), 0);
  static_assert(sizeof GL.REQUEST == 2 && sizeof GL.MSG == 30 && sizeof GL.PAGENO == 2);
}

}  // namespace
}  // namespace cz
