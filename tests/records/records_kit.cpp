#include "tests/records/records_kit.h"

#include <gtest/gtest.h>

namespace cz::testkit {

DataFiles::DataFiles() : cwd_(dir_.path()) {
  for (File* f : {&PERSON, &BIKE}) create(*f);
  clear(PERSON);
  clear(BIKE);
  GL = GlobalVariables{};
}

DataFiles::~DataFiles() {
  for (File* f : {&PERSON, &BIKE}) close(*f);
  GL = GlobalVariables{};
}

std::int32_t add_rider(std::string_view name, double prevmile) {
  clear(PERSON);
  PER.NAME = name;
  PER.PREVMILE = prevmile;
  add(PERSON);
  EXPECT_EQ(errorcode(), 0) << error();
  std::int32_t at = pointer(PERSON);
  clear(PERSON);
  return at;
}

std::int32_t add_bicycle(std::string_view name, std::string_view serial) {
  clear(BIKE);
  BIK.NAME = name;
  BIK.SERIAL = serial;
  add(BIKE);
  EXPECT_EQ(errorcode(), 0) << error();
  std::int32_t at = pointer(BIKE);
  clear(BIKE);
  return at;
}

namespace {

template <class Record, std::size_t N>
std::vector<std::string> names(const Key& key, Record& buffer, Str<N> Record::*name) {
  const Record saved = buffer;
  std::vector<std::string> out;
  set(key);
  for (next(key.file); errorcode() == 0; next(key.file)) out.emplace_back((buffer.*name).trimmed());
  buffer = saved;
  return out;
}

}  // namespace

std::vector<std::string> rider_names() {
  return names(PER_BYNAME, PER, &PersonRecord::NAME);
}

std::vector<std::string> bicycle_names() {
  return names(BIK_BYNAME, BIK, &BikeRecord::NAME);
}

void delete_rider(std::int32_t position) {
  const PersonRecord saved = PER;
  get(PERSON, position);
  ASSERT_EQ(errorcode(), 0);
  del(PERSON);
  ASSERT_EQ(errorcode(), 0);
  PER = saved;
}

}  // namespace cz::testkit
