// Decoding FIT files: sessions and their figures, the fall-backs of files
// without sessions, the file's frame and what makes a file wrong, on files
// the test kit's encoder writes.
#include "companion/rides/fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "tests/companion/rides/kit/fit_kit.h"

namespace cz::companion {
namespace {

using namespace std::string_literals;
namespace fit = testkit::fit;
using fit::Field;
using fit::fit_time;
using fit::Writer;

constexpr std::int64_t kStart = 1714694400 + 7 * 3600;  // 2024-05-03 07:00 UTC, seconds
constexpr std::uint64_t kInvalid32 = 0xFFFFFFFF;
constexpr std::uint64_t kInvalidSint32 = 0x7FFFFFFF;

// Local message types of the files written here.
constexpr int kFileIdType = 0, kRecordType = 1, kSessionType = 2, kLapType = 3, kOtherType = 4;

void file_id(Writer& w, std::uint64_t type = 4) {
  w.define(kFileIdType, fit::kFileId, {{0, 1, fit::kEnum}});
  w.data(kFileIdType, {type});
}

// Records: timestamp, position_lat, position_long, distance, speed.
void define_records(Writer& w, bool big_endian = false) {
  w.define(kRecordType, fit::kRecord,
           {{253, 4, fit::kUint32},
            {0, 4, fit::kSint32},
            {1, 4, fit::kSint32},
            {5, 4, fit::kUint32},
            {6, 2, fit::kUint16}},
           big_endian);
}
std::uint64_t lat_lon(double degrees) {
  return static_cast<std::uint32_t>(fit::semicircles(degrees));
}
void record(Writer& w, std::int64_t second, double lat, double lon, double meters, double speed) {
  w.data(kRecordType, {fit_time(kStart + second), lat_lon(lat), lat_lon(lon),
                       static_cast<std::uint64_t>(std::llround(meters * 100)),
                       static_cast<std::uint64_t>(std::llround(speed * 1000))});
}

// Sessions: timestamp (the end), start_time, sport, sub_sport,
// total_elapsed_time, total_timer_time, total_distance.
void define_sessions(Writer& w, bool big_endian = false) {
  w.define(kSessionType, fit::kSession,
           {{253, 4, fit::kUint32},
            {2, 4, fit::kUint32},
            {5, 1, fit::kEnum},
            {6, 1, fit::kEnum},
            {7, 4, fit::kUint32},
            {8, 4, fit::kUint32},
            {9, 4, fit::kUint32}},
           big_endian);
}
void session(Writer& w, std::int64_t from, std::int64_t to, int sport, int sub_sport,
             std::uint64_t timer_ms, std::uint64_t centimetres) {
  w.data(kSessionType, {fit_time(kStart + to), fit_time(kStart + from),
                        static_cast<std::uint64_t>(sport), static_cast<std::uint64_t>(sub_sport),
                        static_cast<std::uint64_t>((to - from) * 1000), timer_ms, centimetres});
}

// A morning ride of one session: a point a second for a minute, northwards
// at 11.1 m/s (0.0001 degrees of latitude a second).
std::string one_ride(bool big_endian, bool header_crc) {
  Writer w;
  file_id(w);
  define_records(w, big_endian);
  for (int i = 0; i <= 60; ++i) record(w, i, 52 + i * 0.0001, 13.4, i * 11.1, 11.1);
  define_sessions(w, big_endian);
  session(w, 0, 60, 2, 7, 58000, 66600);
  return w.file(header_crc);
}

// A reading that must be good, and its one session.
const FitSession* only_session(const FitReading& r) {
  EXPECT_EQ(r.status.reason(), "");
  EXPECT_EQ(r.sessions.size(), 1u);
  return r.sessions.size() == 1 ? &r.sessions[0] : nullptr;
}

TEST(FitKit, ChecksWithTheProtocolsCrc) {
  EXPECT_EQ(fit::crc16("123456789"), 0xBB3D);  // CRC-16/ARC's check value
}

TEST(FitSessions, OneRideWithItsTotalsAndPointsInEitherByteOrder) {
  const struct {
    bool big_endian, header_crc;
  } kCases[] = {{false, true}, {true, true}, {false, false}, {true, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.big_endian ? "big" : "little") + "-endian, " +
                 (c.header_crc ? "14" : "12") + "-byte header");
    const FitReading r = read_fit_bytes(one_ride(c.big_endian, c.header_crc));
    const FitSession* s = only_session(r);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->source, FitSource::kSession);
    EXPECT_EQ(s->sport, 2);
    EXPECT_EQ(s->sub_sport, 7);
    EXPECT_TRUE(s->cycling());
    EXPECT_EQ(s->start_ms, kStart * 1000);
    EXPECT_EQ(s->meters, 666.0);
    EXPECT_EQ(s->timer_seconds, 58.0);
    EXPECT_EQ(s->elapsed_seconds, 60.0);
    ASSERT_EQ(s->points.size(), 61u);
    const FitPoint& p = s->points[10];
    EXPECT_EQ(p.ms, (kStart + 10) * 1000);
    ASSERT_TRUE(p.lat && p.lon);
    EXPECT_NEAR(*p.lat, 52.001, 1e-7);  // a semicircle is 8.4e-8 degrees
    EXPECT_NEAR(*p.lon, 13.4, 1e-7);
    EXPECT_NEAR(p.meters.value_or(0), 111.0, 1e-9);
    EXPECT_NEAR(p.speed.value_or(0), 11.1, 1e-9);
    EXPECT_FALSE(p.after_pause);
  }
}

TEST(FitSessions, AnIndoorRideHasTotalsAndDistancesButNoPositions) {
  Writer w;
  file_id(w);
  w.define(kRecordType, fit::kRecord,
           {{253, 4, fit::kUint32}, {5, 4, fit::kUint32}, {6, 2, fit::kUint16}});
  for (int i = 0; i <= 30; ++i) {
    w.data(kRecordType, {fit_time(kStart + 10 * i), static_cast<std::uint64_t>(i * 8000), 8000});
  }
  define_sessions(w);
  session(w, 0, 300, 2, 6, 300000, 240000);
  const FitReading r = read_fit_bytes(w.file());
  const FitSession* s = only_session(r);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->sub_sport, 6);
  EXPECT_TRUE(s->cycling());
  EXPECT_EQ(s->meters, 2400.0);
  EXPECT_EQ(s->timer_seconds, 300.0);
  ASSERT_EQ(s->points.size(), 31u);
  EXPECT_FALSE(s->points[5].lat || s->points[5].lon);
  EXPECT_EQ(s->points[5].meters, 400.0);
  EXPECT_EQ(s->points[5].speed, 8.0);
}

TEST(FitSessions, WhatIsARide) {
  const struct {
    int sport, sub_sport;
    bool ride;
  } kCases[] = {
      {2, 0, true},   {2, 6, true},  {2, 8, true},   {21, 0, true},  {21, 28, true},
      {4, 6, true},   {4, 5, true},  {4, 15, false}, {1, 0, false},  {5, 17, false},
      {3, 33, false}, {0, 0, false}, {11, 0, false}, {17, 0, false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(fit_is_cycling(c.sport, c.sub_sport), c.ride) << c.sport << "/" << c.sub_sport;
  }
}

// Swim, transition, bike, transition, run; a record every 20 seconds from 0
// to 3200 s, after the run's end at 3100 s. The sessions are written bike first, as no device does,
// to show they come back in the order of time.
std::string triathlon() {
  Writer w;
  file_id(w);
  define_records(w);
  for (int t = 0; t <= 3200; t += 20) record(w, t, 47 + t * 1e-5, 8, t * 5.0, 5);
  define_sessions(w);
  session(w, 660, 2460, 2, 7, 1800000, 3600000);
  session(w, 0, 600, 5, 18, 600000, 150000);
  session(w, 600, 660, 3, 34, 60000, kInvalid32);
  session(w, 2460, 2500, 3, 32, 40000, kInvalid32);
  session(w, 2500, 3100, 1, 0, 600000, 200000);
  return w.file();
}

TEST(FitSessions, AMultisportFileHasASessionPerSportAndEachRecordInOne) {
  const FitReading r = read_fit_bytes(triathlon());
  ASSERT_EQ(r.status.reason(), "");
  ASSERT_EQ(r.sessions.size(), 5u);
  // A record on the boundary of two sessions belongs to the later one:
  // swim 0-580, T1 600-640, bike 660-2440, T2 2460-2480, run 2500-3100;
  // those after the run's end belong to none.
  const struct {
    int sport;
    std::int64_t start;
    std::size_t points;
    bool ride;
  } kWant[] = {{5, 0, 30, false},
               {3, 600, 3, false},
               {2, 660, 90, true},
               {3, 2460, 2, false},
               {1, 2500, 31, false}};
  for (std::size_t i = 0; i < 5; ++i) {
    const FitSession& s = r.sessions[i];
    EXPECT_EQ(s.sport, kWant[i].sport) << i;
    EXPECT_EQ(s.start_ms, (kStart + kWant[i].start) * 1000) << i;
    EXPECT_EQ(s.points.size(), kWant[i].points) << i;
    EXPECT_EQ(s.cycling(), kWant[i].ride) << i;
    ASSERT_FALSE(s.points.empty());
    EXPECT_EQ(s.points.front().ms, (kStart + kWant[i].start) * 1000) << i;
  }
  EXPECT_EQ(r.sessions[2].meters, 36000.0);
  EXPECT_FALSE(r.sessions[1].meters);  // the transition's invalid distance
}

TEST(FitSessions, PiecesOfAnySizeReadAsTheWhole) {
  const std::string file = triathlon();
  const auto summary = [](const FitReading& r) {
    std::string s = r.status.reason();
    for (const FitSession& x : r.sessions) {
      char line[160];
      std::snprintf(line, sizeof line, "%d %lld %zu %.2f %.3f %.9f;", x.sport,
                    static_cast<long long>(x.start_ms), x.points.size(), x.meters.value_or(-1),
                    x.timer_seconds.value_or(-1), x.points.back().lat.value_or(0));
      s += line;
    }
    return s;
  };
  const std::string whole = summary(read_fit_bytes(file));
  for (std::size_t piece : {1, 2, 5, 13, 64, 4096}) {
    FitReader reader;
    for (std::size_t at = 0; at < file.size(); at += piece) {
      ASSERT_TRUE(reader.feed(std::string_view(file).substr(at, piece))) << piece;
    }
    EXPECT_EQ(summary(reader.finish()), whole) << "pieces of " << piece;
  }
}

TEST(FitSessions, TheTimerStoppedMarksThePointAfterThePause) {
  Writer w;
  file_id(w);
  define_records(w);
  w.define(kOtherType, fit::kEvent,
           {{253, 4, fit::kUint32}, {0, 1, fit::kEnum}, {1, 1, fit::kEnum}});
  for (int i = 0; i <= 10; ++i) record(w, i, 52, 13 + i * 1e-4, i * 6.8, 6.8);
  w.data(kOtherType, {fit_time(kStart + 10), 0, 1});   // timer, stop
  w.data(kOtherType, {fit_time(kStart + 100), 0, 0});  // timer, start
  for (int i = 100; i <= 110; ++i) record(w, i, 52, 13 + (i - 90) * 1e-4, (i - 90) * 6.8, 6.8);
  define_sessions(w);
  session(w, 0, 110, 2, 0, 20000, 13600);
  const FitReading r = read_fit_bytes(w.file());
  const FitSession* s = only_session(r);
  ASSERT_TRUE(s);
  ASSERT_EQ(s->points.size(), 22u);
  for (std::size_t i = 0; i < s->points.size(); ++i) {
    EXPECT_EQ(s->points[i].after_pause, i == 11) << i;
  }
}

// Laps: timestamp (the end), start_time, total_timer_time, total_distance, sport.
void define_laps(Writer& w) {
  w.define(kLapType, fit::kLap,
           {{253, 4, fit::kUint32},
            {2, 4, fit::kUint32},
            {8, 4, fit::kUint32},
            {9, 4, fit::kUint32},
            {25, 1, fit::kEnum}});
}
void lap(Writer& w, std::int64_t from, std::int64_t to, std::uint64_t timer_ms,
         std::uint64_t centimetres, int sport) {
  w.data(kLapType, {fit_time(kStart + to), fit_time(kStart + from), timer_ms, centimetres,
                    static_cast<std::uint64_t>(sport)});
}

TEST(FitFallbacks, WithoutSessionsConsecutiveLapsOfASportAreOne) {
  Writer w;
  file_id(w);
  define_records(w);
  for (int t = 0; t <= 5400; t += 60) record(w, t, 48 + t * 1e-5, 11, t * 6.0, 6);
  define_laps(w);
  lap(w, 0, 1800, 1790000, 1000000, 2);
  lap(w, 1800, 3600, 1795500, 1200000, 2);
  lap(w, 3600, 5400, 1800000, 500000, 1);
  const FitReading r = read_fit_bytes(w.file());
  ASSERT_EQ(r.status.reason(), "");
  ASSERT_EQ(r.sessions.size(), 2u);
  const FitSession& ride = r.sessions[0];
  EXPECT_EQ(ride.source, FitSource::kLaps);
  EXPECT_EQ(ride.sport, 2);
  EXPECT_EQ(ride.start_ms, kStart * 1000);
  EXPECT_EQ(ride.meters, 22000.0);
  EXPECT_EQ(ride.timer_seconds, 3585.5);
  EXPECT_EQ(ride.points.size(), 60u);  // 0 to 3540; 3600 starts the run
  EXPECT_EQ(r.sessions[1].sport, 1);
  EXPECT_EQ(r.sessions[1].points.size(), 31u);
}

TEST(FitFallbacks, ALapWithoutADistanceLeavesTheSessionWithoutOne) {
  Writer w;
  file_id(w);
  define_laps(w);
  lap(w, 0, 1800, 1790000, 1000000, 2);
  lap(w, 1800, 3600, 1795000, kInvalid32, 2);
  const FitReading r = read_fit_bytes(w.file());
  const FitSession* s = only_session(r);
  ASSERT_TRUE(s);
  EXPECT_FALSE(s->meters);
  EXPECT_EQ(s->timer_seconds, 3585.0);
}

TEST(FitFallbacks, WithNeitherSessionsNorLapsTheRecordsAreOneActivity) {
  Writer w;
  file_id(w);
  w.define(kOtherType, fit::kSport, {{0, 1, fit::kEnum}, {1, 1, fit::kEnum}});
  w.data(kOtherType, {21, 0});  // e-biking
  define_records(w);
  for (int t = 0; t <= 600; t += 5) record(w, t, 45 + t * 1e-5, 7, t * 7.0, 7);
  w.define(kSessionType, fit::kActivity,
           {{253, 4, fit::kUint32}, {0, 4, fit::kUint32}, {5, 4, fit::kUint32}});
  // The device was two hours ahead of UTC.
  w.data(kSessionType, {fit_time(kStart + 600), 590000, fit_time(kStart + 600 + 7200)});
  const FitReading r = read_fit_bytes(w.file());
  const FitSession* s = only_session(r);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->source, FitSource::kRecords);
  EXPECT_EQ(s->sport, 21);
  EXPECT_TRUE(s->cycling());
  EXPECT_EQ(s->start_ms, kStart * 1000);
  EXPECT_FALSE(s->meters);
  EXPECT_EQ(s->timer_seconds, 590.0);
  EXPECT_EQ(s->points.size(), 121u);
  EXPECT_EQ(r.utc_offset_seconds, 7200);
}

TEST(FitMessages, CompressedTimestampsRollOverFromTheLastFullOne) {
  Writer w;
  file_id(w);
  define_records(w);
  // Records without a timestamp of their own, for the compressed headers.
  w.define(0, fit::kRecord, {{5, 4, fit::kUint32}});
  // A full time whose 5 low bits are 30.
  const std::uint32_t full = (fit_time(kStart) & ~0x1Fu) + 30;
  const std::int64_t full_unix = full + fit::kEpoch;
  w.data(kRecordType, {full, lat_lon(50), lat_lon(8), 0, 0});
  w.compressed(0, 31, {100});   // full + 1
  w.compressed(0, 1, {300});    // below 31: the next 32 seconds, full + 3
  w.compressed(0, 1, {300});    // the same second again
  w.compressed(0, 10, {1200});  // full + 12
  define_sessions(w);
  w.data(kSessionType, {full + 12, full, 2, 0, 12000, 12000, 1200 * 100});
  const FitReading r = read_fit_bytes(w.file());
  const FitSession* s = only_session(r);
  ASSERT_TRUE(s);
  ASSERT_EQ(s->points.size(), 5u);
  const std::int64_t kSeconds[] = {0, 1, 3, 3, 12};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(s->points[i].ms, (full_unix + kSeconds[i]) * 1000) << i;
  }
  EXPECT_EQ(s->points[2].meters, 3.0);
}

TEST(FitMessages, InvalidValuesAreMissing) {
  Writer w;
  file_id(w);
  define_records(w);
  w.data(kRecordType, {fit_time(kStart), kInvalidSint32, kInvalidSint32, kInvalid32, 0xFFFF});
  w.data(kRecordType, {fit_time(kStart + 1), lat_lon(50), kInvalidSint32, 0, 0});
  w.data(kRecordType, {kInvalid32, lat_lon(50), lat_lon(8), 0, 0});  // no time: in no session
  define_sessions(w);
  w.data(kSessionType,
         {fit_time(kStart + 1), fit_time(kStart), 0xFF, 0xFF, kInvalid32, kInvalid32, kInvalid32});
  const FitReading r = read_fit_bytes(w.file());
  const FitSession* s = only_session(r);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->sport, 0);
  EXPECT_EQ(s->sub_sport, 0);
  EXPECT_FALSE(s->meters || s->timer_seconds || s->elapsed_seconds);
  ASSERT_EQ(s->points.size(), 2u);
  EXPECT_FALSE(s->points[0].lat || s->points[0].lon || s->points[0].meters || s->points[0].speed);
  EXPECT_FALSE(s->points[1].lat || s->points[1].lon);  // a latitude alone is no position
  EXPECT_EQ(s->points[1].meters, 0.0);
}

TEST(FitMessages, DeveloperFieldsAndFieldsItCannotReadArePassedOver) {
  Writer w;
  file_id(w);
  w.define(kRecordType, fit::kRecord,
           {{3, 1, fit::kUint8},   // heart rate: not used
            {200, 3, 0x1F},        // a base type that does not exist
            {5, 3, fit::kUint32},  // a distance of 3 bytes: no uint32
            {7, 6, fit::kString},  // text
            {253, 4, fit::kUint32},
            {0, 8, fit::kSint32},  // an array of two: the first is read
            {1, 4, fit::kSint32}},
           false, {3, 1, 5});
  w.data(kRecordType, {150, 0x0A0B0C, 1000, 0x6C6C6548, fit_time(kStart),
                       lat_lon(51.5) | std::uint64_t{0x7FFFFFFF} << 32, lat_lon(-0.1)});
  w.data(kRecordType,
         {150, 0x0A0B0C, 1000, 0x6C6C6548, fit_time(kStart + 5), lat_lon(51.6), lat_lon(-0.2)});
  define_sessions(w);
  session(w, 0, 5, 2, 0, 5000, 1100000);
  const FitReading r = read_fit_bytes(w.file());
  const FitSession* s = only_session(r);
  ASSERT_TRUE(s);
  ASSERT_EQ(s->points.size(), 2u);
  EXPECT_EQ(s->points[0].ms, kStart * 1000);
  EXPECT_NEAR(s->points[0].lat.value_or(0), 51.5, 1e-7);
  EXPECT_NEAR(s->points[0].lon.value_or(0), -0.1, 1e-7);
  EXPECT_NEAR(s->points[1].lat.value_or(0), 51.6, 1e-7);
  EXPECT_FALSE(s->points[0].meters);
}

TEST(FitFrame, ChainedFilesAreReadOneAfterTheOtherAndZerosAfterThemArePadding) {
  const std::string first = one_ride(false, true);
  Writer w;
  file_id(w);
  define_sessions(w);
  session(w, 7200, 9000, 2, 0, 1700000, 2500000);
  const std::string second = w.file();
  FitReading r = read_fit_bytes(first + second + std::string(16, '\0'));
  ASSERT_EQ(r.status.reason(), "");
  ASSERT_EQ(r.sessions.size(), 2u);
  EXPECT_EQ(r.sessions[0].points.size(), 61u);
  EXPECT_EQ(r.sessions[1].start_ms, (kStart + 7200) * 1000);
  EXPECT_EQ(r.sessions[1].meters, 25000.0);

  r = read_fit_bytes(first + "\0\0junk"s);
  EXPECT_EQ(r.status.reason(), "damaged: what follows its data is not a FIT file (byte " +
                                   std::to_string(first.size() + 2) + ")");
  EXPECT_TRUE(r.sessions.empty());
}

// `file` with byte `at` changed and, when `crc`, the file's check sum made
// to match again.
std::string changed(std::string file, std::size_t at, char to, bool crc) {
  file[at] = to;
  if (crc) {
    const std::uint16_t sum = fit::crc16(std::string_view(file).substr(0, file.size() - 2));
    file[file.size() - 2] = static_cast<char>(sum & 0xFF);
    file[file.size() - 1] = static_cast<char>(sum >> 8);
  }
  return file;
}

// Every byte of a file changed in turn, with its check sum made to match
// again so that the decoder reads what it holds: the reading ends, without
// reading outside the bytes (the sanitizer build watches), either with the
// file read or with what is wrong. Without a new check sum, the check sum
// finds every one of the changes.
TEST(FitFrame, EveryByteChangedIsReadSafely) {
  const std::string good = triathlon();
  for (std::size_t at = 0; at + 2 < good.size(); ++at) {
    // A zero, all ones, or a bit flipped, by turns.
    const char kTo[] = {'\x00', '\xFF', static_cast<char>(good[at] ^ 0x40)};
    const char to = kTo[at % 3] == good[at] ? static_cast<char>(good[at] ^ 0x01) : kTo[at % 3];
    const FitReading fixed = read_fit_bytes(changed(good, at, to, true));
    EXPECT_TRUE(fixed.status.ok() != fixed.sessions.empty()) << at;
    EXPECT_NE(read_fit_bytes(changed(good, at, to, false)).status.reason(), "") << at;
  }
}

TEST(FitFrame, WhatMakesAFileWrong) {
  const std::string good = one_ride(false, true);
  const std::size_t n = good.size();
  Writer no_definition;
  no_definition.data(3, {});
  Writer architecture;
  architecture.raw(std::string("\x40\x00\x02\x14\x00\x00", 6));
  Writer past_the_end;
  past_the_end.raw(std::string("\x40\x00\x00\x14\x00\x05\xFD\x04\x86", 9));
  Writer nothing;
  file_id(nothing);
  Writer no_start;
  file_id(no_start);
  no_start.define(kSessionType, fit::kSession, {{5, 1, fit::kEnum}});
  no_start.data(kSessionType, {2});
  Writer course;
  file_id(course, 6);
  define_records(course);
  record(course, 0, 50, 8, 0, 0);

  const struct {
    const char* what;
    std::string file;
    std::string error;
  } kCases[] = {
      {"empty", "", "the file is empty"},
      {"text", "<?xml version='1.0'?><gpx></gpx>",
       "not a FIT file: it does not begin with a FIT file header"},
      {"short text", "hello", "not a FIT file: it does not begin with a FIT file header"},
      {"a data byte changed", changed(good, 40, good[40] ^ 0x10, false),
       "damaged: its check sum does not match"},
      {"the check sum changed", changed(good, n - 1, good[n - 1] ^ 1, false),
       "damaged: its check sum does not match"},
      {"the header changed", changed(good, 2, 0x55, true),
       "damaged: its header's check sum does not match (byte 0)"},
      {"the header's check sum 0: not made", changed(changed(good, 12, 0, false), 13, 0, true), ""},
      {"cut in the check sum", good.substr(0, n - 1),
       "truncated: the file ends 1 byte before the end its header gives"},
      {"cut in the messages", good.substr(0, n - 100),
       "truncated: the file ends 100 bytes before the end its header gives"},
      {"cut in the header", good.substr(0, 9),
       "truncated: the file ends inside a FIT file header (byte 0)"},
      {"a data message before its definition", no_definition.file(),
       "damaged: a data message of local type 3 comes before any definition of it (byte 14)"},
      {"an architecture of 2", architecture.file(),
       "damaged: a definition of architecture 2, neither little- nor big-endian (byte 14)"},
      {"a definition longer than the data", past_the_end.file(),
       "damaged: a message runs past the end of the data its header gives (byte 14)"},
      {"nothing but its type", nothing.file(),
       "holds no activity: no session, lap or timed record"},
      {"a session without a start", no_start.file(), "a session without a start time"},
      {"a course", course.file(), "not an activity: a course (FIT file type 6)"},
  };
  for (const auto& c : kCases) {
    const FitReading r = read_fit_bytes(c.file);
    EXPECT_EQ(r.status.reason(), c.error) << c.what;
    if (!c.error.empty()) {
      EXPECT_TRUE(r.sessions.empty()) << c.what;
    }
  }
}

}  // namespace
}  // namespace cz::companion
