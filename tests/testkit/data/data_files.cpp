#include "tests/testkit/data/data_files.h"

#include <gtest/gtest.h>

#include <cstring>

namespace cz::testkit {

DataFiles::DataFiles(std::initializer_list<File*> files) : cwd_(dir_.path()), files_(files) {
  for (File* f : files_) {
    create(*f);
    clear(*f);
  }
  GL = GlobalVariables{};
}

DataFiles::~DataFiles() {
  for (File* f : files_) {
    close(*f);
    clear(*f);
  }
  GL = GlobalVariables{};
}

namespace {

template <class Record>
std::int32_t add_record(File& file, Record& buffer, const Record& record) {
  clear(file);
  buffer = record;
  add(file);
  EXPECT_EQ(errorcode(), 0) << "adding to " << name(file) << ": " << error();
  const std::int32_t at = pointer(file);
  clear(file);
  return at;
}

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

std::int32_t add_rider(const PersonRecord& record) {
  return add_record(PERSON, PER, record);
}

std::int32_t add_bicycle(const BikeRecord& record) {
  return add_record(BIKE, BIK, record);
}

std::int32_t add_ride(const LogRecord& record) {
  return add_record(LOG_FILE, LOG, record);
}

std::int32_t add_set_up(const GearRecord& record) {
  return add_record(GEAR, GEA, record);
}

PersonRecord rider(std::string_view name, double prevmile) {
  PersonRecord r;
  r.NAME = name;
  r.PREVMILE = prevmile;
  return r;
}

BikeRecord bicycle(std::string_view name, std::string_view serial) {
  BikeRecord b;
  b.NAME = name;
  b.SERIAL = serial;
  return b;
}

std::vector<std::string> rider_names() {
  return names(PER_BYNAME, PER, &PersonRecord::NAME);
}

std::vector<std::string> bicycle_names() {
  return names(BIK_BYNAME, BIK, &BikeRecord::NAME);
}

std::vector<std::string> set_up_names() {
  return names(GEA_BYNAME, GEA, &GearRecord::NAME);
}

void prepare_request(File& file, int request, std::int32_t position) {
  clear(file);
  get(file, request == 1 ? 0 : position);
  GL.REQUEST = static_cast<std::int16_t>(request);
}

void delete_behind(File& file, std::int32_t position) {
  const std::size_t size = file.decl().record_size;
  const std::string saved(reinterpret_cast<const char*>(file.record()), size);
  get(file, position);
  ASSERT_EQ(errorcode(), 0);
  del(file);
  ASSERT_EQ(errorcode(), 0);
  std::memcpy(file.record(), saved.data(), size);
}

}  // namespace cz::testkit
