// Reading GPX and TCX: times, distances, the moving-time rule and what makes
// a document wrong, on documents written here.
#include "companion/rides/import_rides_tracks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>

namespace cz::companion {
namespace {

constexpr std::int64_t kMay3 = 1714694400;  // 2024-05-03 00:00 UTC, seconds

// Gives the reader the whole text in one feed. What feed returns is not looked at, since the
// reading from finish carries the error and its line.
ActivityReading read_text(std::string_view text) {
  TrackReader reader;
  reader.feed(text);
  return reader.finish();
}

// The one ride of a document that is read well.
std::optional<Activity> one_ride(std::string_view text) {
  // These checks are EXPECTs because gtest's ASSERT macros need a function that returns void. A
  // caller gets nullopt when the document does not hold exactly one activity, so it has to ASSERT
  // on the result before looking inside. An activity with a problem is still returned, with the
  // failure already recorded.
  const ActivityReading r = read_text(text);
  EXPECT_EQ(r.status.reason(), "");
  EXPECT_EQ(r.activities.size(), 1u);
  if (r.activities.size() != 1) return std::nullopt;
  EXPECT_EQ(r.activities[0].problem.reason(), "");
  return r.activities[0];
}

std::string fixture(const std::string& name) {
  // The folder comes from __FILE__, so the fixture is looked for beside this source and not below
  // the working directory. Binary mode keeps its line ends as they are.
  std::ifstream in(std::filesystem::path(__FILE__).parent_path() / "fixtures" / name,
                   std::ios::binary);
  std::ostringstream text;
  // A fixture that cannot be opened leaves the string empty, which then shows in a test as "the
  // file is empty".
  text << in.rdbuf();
  return text.str();
}

TEST(RideTimes, XmlSchemaTimesWithAndWithoutAZone) {
  // The common instant is 7 * 3600 + 15 * 60 + 30 = 26130 seconds into May 3. 09:15:30 at +02:00
  // and 23:15:30 of the day before at -08:00 both come to it. Digits past the milliseconds do not
  // count: .12345 gives 123. Half a second before 1970 is -1000 + 500 = -500, and February 29 lies
  // 64 days before May 3.
  const struct {
    const char* text;
    // nullopt stands for a text that is refused: a day or hour that does not exist, a zone beyond
    // 14 hours, missing seconds, a decimal point without digits, or more than blanks after the
    // zone.
    std::optional<std::int64_t> ms;
  } kCases[] = {
      {"2024-05-03T07:15:30Z", (kMay3 + 26130) * 1000},
      {"2024-05-03T09:15:30.25+02:00", (kMay3 + 26130) * 1000 + 250},
      {"2024-05-02T23:15:30.999-08:00", (kMay3 + 26130) * 1000 + 999},
      {"2024-05-03T07:15:30.12345Z", (kMay3 + 26130) * 1000 + 123},
      {"2024-05-03T07:15:30", (kMay3 + 26130) * 1000},  // no zone: UTC, as GPX writes
      {" 2024-05-03T07:15:30Z\n", (kMay3 + 26130) * 1000},
      {"1970-01-01T00:00:00Z", 0},
      {"1969-12-31T23:59:59.5Z", -500},
      {"2024-02-29T00:00:00Z", (kMay3 - 64 * 86400) * 1000},
      {"2023-02-29T00:00:00Z", std::nullopt},
      {"2024-13-01T00:00:00Z", std::nullopt},
      {"2024-05-03T24:00:00Z", std::nullopt},
      {"2024-05-03 07:15:30Z", std::nullopt},
      {"2024-05-03T07:15Z", std::nullopt},
      {"2024-05-03T07:15:30.Z", std::nullopt},
      {"2024-05-03T07:15:30+2:00", std::nullopt},
      {"2024-05-03T07:15:30+15:00", std::nullopt},
      {"2024-05-03T07:15:30ZZ", std::nullopt},
      {"yesterday", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : kCases) EXPECT_EQ(parse_xml_time(c.text), c.ms) << c.text;
}

TEST(RideDistances, GreatCirclesOnTheMeanRadius) {
  // A degree along a meridian is 1/360 of the circumference, so the expected lengths follow from
  // the radius alone. The tolerance is a micrometre.
  EXPECT_NEAR(great_circle_meters(0, 0, 1, 0), kEarthRadius * std::numbers::pi / 180, 1e-6);
  EXPECT_NEAR(great_circle_meters(0, 0, 0, 90), kEarthRadius * std::numbers::pi / 2, 1e-6);
  EXPECT_NEAR(great_circle_meters(0, 0, 0, 180), kEarthRadius * std::numbers::pi, 1e-6);
  // These points are 0.02 degrees apart and not 359.98, so the way must equal the same step taken
  // from longitude 0.
  EXPECT_NEAR(great_circle_meters(52, 179.99, 52, -179.99), great_circle_meters(52, 0, 52, 0.02),
              1e-6);  // across the date line
  // Exactly zero, without a tolerance: a point repeated at rest must not add any way.
  EXPECT_EQ(great_circle_meters(48.1, 11.5, 48.1, 11.5), 0);
}

// A GPX track of one segment: points (metres north of the first, seconds
// after 07:00; a negative second is a point without time).
std::string gpx_track(std::initializer_list<std::pair<double, int>> points) {
  std::string text = "<gpx version='1.1' xmlns='http://www.topografix.com/GPX/1/1'><trk><trkseg>";
  for (const auto& [meters, second] : points) {
    char point[160];
    // meters / kEarthRadius is an angle in radians, which 180 / pi turns into degrees. Ten
    // decimals are good to about 0.01 mm, so steps of 0.9 m and 1.1 m stay clearly on their own
    // sides of the speed threshold.
    std::snprintf(point, sizeof point, "<trkpt lat='%.10f' lon='13'>",
                  52 + meters / kEarthRadius * 180 / std::numbers::pi);
    text += point;
    if (second >= 0) {
      // The hour is fixed, so seconds have to stay below 3600, or the minutes would reach 60. 80
      // becomes 07:01:20.
      std::snprintf(point, sizeof point, "<time>2024-05-03T07:%02d:%02dZ</time>", second / 60,
                    second % 60);
      text += point;
    }
    text += "</trkpt>";
  }
  return text + "</trkseg></trk></gpx>";
}

TEST(RideMovingTime, IntervalsFasterThanHalfAMetreASecondBetweenTimestamps) {
  // In the stop, 100 m in 20 s count twice and the 60 s on the spot do not, which makes 40. With
  // the untimed point, 30 m in 40 s are 0.75 m/s; if its first 10 m were lost, 20 m in 40 s would
  // be just 0.5 m/s. In the last case 50 m in 10 s come twice, as the point stamped 5 ends no
  // interval.
  const struct {
    const char* what;
    std::string gpx;
    double moving_seconds;
  } kCases[] = {
      {"0.45 m/s is standing", gpx_track({{0, 0}, {0.9, 2}}), 0},
      {"0.55 m/s is riding", gpx_track({{0, 0}, {1.1, 2}}), 2},
      {"a stop between rides", gpx_track({{0, 0}, {100, 20}, {100, 80}, {200, 100}}), 40},
      // The point without time adds its way to the next interval: 30 m in 40 s.
      {"a point without time", gpx_track({{0, 0}, {10, -1}, {30, 40}}), 40},
      // A time that goes back is none: 0 to 10, then 10 to 20.
      {"a time that goes back", gpx_track({{0, 0}, {50, 10}, {60, 5}, {100, 20}}), 20},
  };
  for (const auto& c : kCases) {
    const std::optional<Activity> ride = one_ride(c.gpx);
    ASSERT_TRUE(ride) << c.what;
    EXPECT_DOUBLE_EQ(ride->moving_seconds, c.moving_seconds) << c.what;
  }
}

TEST(RideTracks, SegmentsAddTheirOwnWayAndTimeButNotTheGapBetween) {
  const std::optional<Activity> read = one_ride(fixture("two_segments.gpx"));
  ASSERT_TRUE(read);
  const Activity& ride = *read;
  // The expected way is three steps of 0.01 degrees of latitude, about 1112 m each, ridden in 15
  // minutes. Way or time counted across the gap between the segments would make these figures
  // larger.
  const double step = great_circle_meters(52.00, 13, 52.01, 13);
  EXPECT_NEAR(ride.meters, 3 * step, 0.01);
  EXPECT_DOUBLE_EQ(ride.moving_seconds, 15 * 60);
  EXPECT_EQ(ride.start_ms, (kMay3 + 7 * 3600) * 1000);
  EXPECT_EQ(ride.name, "Morning Ride");
  EXPECT_EQ(ride.line, 10);
}

TEST(RideTracks, TcxLapsGiveTheirOwnFigures) {
  const std::optional<Activity> ride = one_ride(fixture("two_laps.tcx"));
  ASSERT_TRUE(ride);
  // Compared to within rounding, closer than the measured distances in the other tests, because
  // these totals are taken from the laps and not worked out from points.
  EXPECT_DOUBLE_EQ(ride->meters, 19859.3);
  EXPECT_DOUBLE_EQ(ride->moving_seconds, 3300.4);
  // This is May 4, 06:00:02: one day and six hours after kMay3, and 2000 ms.
  EXPECT_EQ(ride->start_ms, (kMay3 + 86400 + 6 * 3600) * 1000 + 2000);
  EXPECT_EQ(ride->name, "Sunday loop");
  EXPECT_EQ(ride->line, 10);  // the blank lines before the declaration count
}

TEST(RideTracks, ALapWithoutFiguresIsMeasuredFromItsPoints) {
  // The first lap gives no totals, so its two points are measured: about 1112 m in 300 s is 3.7
  // m/s, well above the threshold, and the full 300 s count. The second lap has totals but no
  // points. The sum therefore mixes both sources.
  const std::string tcx =
      "<TrainingCenterDatabase xmlns='http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2'>"
      "<Activities><Activity><Lap StartTime='2024-05-03T07:00:00Z'><Track>"
      "<Trackpoint><Time>2024-05-03T07:00:00Z</Time>"
      "<Position><LatitudeDegrees>52</LatitudeDegrees><LongitudeDegrees>13</LongitudeDegrees>"
      "</Position></Trackpoint>"
      "<Trackpoint><Time>2024-05-03T07:05:00Z</Time>"
      "<Position><LatitudeDegrees>52.01</LatitudeDegrees><LongitudeDegrees>13</LongitudeDegrees>"
      "</Position></Trackpoint>"
      "</Track></Lap>"
      "<Lap StartTime='2024-05-03T08:00:00Z'><TotalTimeSeconds>60</TotalTimeSeconds>"
      "<DistanceMeters>500</DistanceMeters></Lap>"  // recorded without points
      "</Activity></Activities></TrainingCenterDatabase>";
  const std::optional<Activity> ride = one_ride(tcx);
  ASSERT_TRUE(ride);
  EXPECT_NEAR(ride->meters, great_circle_meters(52, 13, 52.01, 13) + 500, 1e-6);
  // 300 s measured plus 60 s recorded; the 55 minutes between the laps are not in it.
  EXPECT_DOUBLE_EQ(ride->moving_seconds, 360);
}

TEST(RideTracks, AnActivityWithoutPointsIsDatedByItsFirstLap) {
  // The root carries no xmlns here, and the document is read all the same. The second lap starts
  // after midnight, so a date taken from it would be May 4 and not May 3.
  const std::optional<Activity> ride = one_ride(
      "<TrainingCenterDatabase><Activities><Activity>"
      "<Lap StartTime='2024-05-03T18:00:00Z'><TotalTimeSeconds>3600</TotalTimeSeconds>"
      "<DistanceMeters>30000</DistanceMeters></Lap>"
      "<Lap StartTime='2024-05-04T00:10:00Z'><TotalTimeSeconds>600</TotalTimeSeconds>"
      "<DistanceMeters>5000</DistanceMeters></Lap>"
      "</Activity></Activities></TrainingCenterDatabase>");
  ASSERT_TRUE(ride);
  EXPECT_EQ(ride->start_ms, (kMay3 + 18 * 3600) * 1000);
}

TEST(RideTracks, TheSameRidesWhateverPiecesTheBytesComeIn) {
  for (const char* name : {"two_laps.tcx", "two_tracks.gpx"}) {
    const std::string text = fixture(name);
    const ActivityReading whole = read_text(text);
    TrackReader reader;
    // The view points at the loop's own c, which is gone with the next byte, so feed has to take
    // over what it needs before it returns. Single bytes cut tags, times and numbers at each place
    // where a larger piece could cut them.
    for (char c : text) ASSERT_TRUE(reader.feed(std::string_view(&c, 1))) << name;
    const ActivityReading bytewise = reader.finish();
    ASSERT_EQ(bytewise.status.reason(), "") << name;
    ASSERT_EQ(bytewise.activities.size(), whole.activities.size()) << name;
    for (std::size_t i = 0; i < whole.activities.size(); ++i) {
      // The doubles are compared exactly: the pieces must not change which values are summed, or
      // in what order.
      EXPECT_EQ(bytewise.activities[i].meters, whole.activities[i].meters) << name;
      EXPECT_EQ(bytewise.activities[i].moving_seconds, whole.activities[i].moving_seconds) << name;
      EXPECT_EQ(bytewise.activities[i].start_ms, whole.activities[i].start_ms) << name;
      EXPECT_EQ(bytewise.activities[i].name, whole.activities[i].name) << name;
      EXPECT_EQ(bytewise.activities[i].line, whole.activities[i].line) << name;
    }
  }
}

TEST(RideTracks, WhatIsWrongWithADocumentAndWhere) {
  const std::string gpx = "<gpx xmlns='http://www.topografix.com/GPX/1/1'>\n";
  const std::string tcx = "<TrainingCenterDatabase>\n";
  const struct {
    std::string text;
    std::string error;
    long line;
  } kCases[] = {
      {"", "the file is empty", 0},
      {"  \n\n ", "the file is empty", 0},
      {"\x89PNG\r\n\x1A\n", "not a GPX, TCX or FIT file: not well-formed (invalid token)", 1},
      {"<?xml version='1.0'?>\n<kml><Document/></kml>",
       "not a GPX or TCX file: its root element is <kml>", 2},
      {gpx + "<trk><trkseg><trkpt lat='1' lon='2'><time>2024-05-03T07:00:00Z</ti",
       "not well-formed XML: the file ends before the document does", 2},
      {gpx + "<trk></trkseg></trk></gpx>", "not well-formed XML: mismatched tag", 2},
      {gpx + "<wpt lat='1' lon='2'><time>2024-05-03T07:00:00Z</time></wpt></gpx>", "holds no track",
       0},
      {tcx + "<Courses/></TrainingCenterDatabase>", "holds no activity", 0},
  };
  for (const auto& c : kCases) {
    const ActivityReading r = read_text(c.text);
    EXPECT_EQ(r.status.reason(), c.error) << c.text;
    EXPECT_EQ(r.error_line, c.line) << c.text;
    // A failed document gives no activities, not even one already begun: the case that is cut off
    // had opened a track and a point.
    EXPECT_TRUE(r.activities.empty()) << c.text;
  }
}

TEST(RideTracks, WhatKeepsAnActivityFromBeingARideIsItsOwn) {
  // Each case's activity is followed by a good one, which is read all the same.
  const std::string gpx = "<gpx xmlns='http://www.topografix.com/GPX/1/1'>\n";
  // One timed point is enough for a track without a flaw; it has a date, if no way.
  const std::string good_track =
      "<trk><trkseg><trkpt lat='1' lon='2'><time>2024-05-03T07:00:00Z</time></trkpt>"
      "</trkseg></trk></gpx>";
  const std::string tcx = "<TrainingCenterDatabase><Activities>\n";
  // A lap with nothing but its StartTime is likewise enough for an activity.
  const std::string good_activity =
      "<Activity><Lap StartTime='2024-05-03T07:00:00Z'/></Activity>"
      "</Activities></TrainingCenterDatabase>";
  const struct {
    std::string text;
    Flaw flaw;
    std::string problem;
    long line;
  } kCases[] = {
      {gpx + "<trk><name>ACTIVE LOG</name></trk>" + good_track, Flaw::kEmpty,
       "a track without points", 2},
      {gpx + "<trk><trkseg>\n<trkpt lat='1' lon='2'/></trkseg></trk>" + good_track, Flaw::kUntimed,
       "a track without timestamps", 2},
      {gpx +
           "<trk><trkseg>\n<trkpt lat='1' lon='2'><time>\n2024-05-03T25:00:00Z</time>"
           "</trkpt></trkseg></trk>" +
           good_track,
       Flaw::kUnreadable, "the time \"2024-05-03T25:00:00Z\" cannot be read", 3},
      {gpx + "<trk><trkseg>\n<trkpt lat='1'/></trkseg></trk>" + good_track, Flaw::kUnreadable,
       "a track point without lon", 3},
      {gpx + "<trk><trkseg>\n<trkpt lat='91' lon='2'/></trkseg></trk>" + good_track,
       Flaw::kUnreadable, "lat \"91\" cannot be read", 3},
      {tcx + "<Activity/>" + good_activity, Flaw::kEmpty, "an activity without laps", 2},
      {tcx + "<Activity><Lap><DistanceMeters>5</DistanceMeters></Lap></Activity>" + good_activity,
       Flaw::kUntimed, "an activity without timestamps", 2},
      {tcx +
           "<Activity><Lap StartTime='2024-05-03T07:00:00Z'>\n"
           "<DistanceMeters>ten</DistanceMeters></Lap></Activity>" +
           good_activity,
       Flaw::kUnreadable, "the lap's DistanceMeters \"ten\" cannot be read", 3},
      {tcx + "<Activity><Lap StartTime='monday'/></Activity>" + good_activity, Flaw::kUnreadable,
       "the time \"monday\" cannot be read", 2},
  };
  for (const auto& c : kCases) {
    const ActivityReading r = read_text(c.text);
    // The document's status stays empty when one of its activities is flawed, so a caller has to
    // look at the flaw of each activity as well.
    ASSERT_EQ(r.status.reason(), "") << c.text;
    ASSERT_EQ(r.activities.size(), 2u) << c.text;
    const Activity& bad = r.activities[0];
    EXPECT_EQ(bad.flaw, c.flaw) << c.text;
    EXPECT_EQ(bad.problem.reason(), c.problem) << c.text;
    EXPECT_EQ(bad.problem_line, c.line) << c.text;
    // Positions count from 1 and include flawed activities, which makes the good one after it
    // number 2.
    EXPECT_EQ(bad.position, 1) << c.text;
    EXPECT_EQ(r.activities[1].flaw, Flaw::kNone) << c.text;
    EXPECT_EQ(r.activities[1].position, 2) << c.text;
    EXPECT_EQ(r.activities[1].start_ms, (kMay3 + 7 * 3600) * 1000) << c.text;
  }
}

TEST(RideTracks, TheSportsOfTracksAndActivitiesAndAMultisportSession) {
  // A triathlon as a Garmin watch exports it: each sport an activity, the
  // transitions between them no activity of their own.
  const auto lap = [](const char* start, const char* meters) {
    // The laps share their 600 s and differ in start and metres, so the metres tell which laps
    // went into an activity. The first piece has to be a std::string, as + does not join a literal
    // and a pointer.
    return std::string("<Lap StartTime='") + start + "'><TotalTimeSeconds>600</TotalTimeSeconds>" +
           "<DistanceMeters>" + meters + "</DistanceMeters></Lap>";
  };
  const std::string tcx =
      "<TrainingCenterDatabase xmlns='http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2'>"
      "<Activities><MultiSportSession><Id>2024-05-03T07:00:00Z</Id>"
      "<FirstSport><Activity Sport='Other'>" +
      lap("2024-05-03T07:00:00Z", "1500") +
      "</Activity></FirstSport>"
      "<NextSport><Transition>" +
      lap("2024-05-03T07:30:00Z", "300") +
      "</Transition>"
      "<Activity Sport='Biking'>" +
      lap("2024-05-03T07:35:00Z", "40000") +
      "</Activity></NextSport>"
      "<NextSport><Transition>" +
      lap("2024-05-03T08:45:00Z", "200") +
      "</Transition>"
      "<Activity Sport='Running'>" +
      lap("2024-05-03T08:50:00Z", "10000") +
      "</Activity>"
      "</NextSport></MultiSportSession>"
      "<Activity Sport='Biking'>" +
      lap("2024-05-04T07:00:00Z", "20000") +
      "</Activity>"
      "</Activities></TrainingCenterDatabase>";
  const ActivityReading r = read_text(tcx);
  ASSERT_EQ(r.status.reason(), "");
  // The transitions' 300 m and 200 m must neither make an activity nor be added to a neighbouring
  // one: the run stays at 10000 and does not become 10200. The file's own word for the sport is
  // kept beside the enum, so "Running" is not lost in kOther.
  const struct {
    Sport sport;
    const char* name;
    double meters;
  } kWant[] = {{Sport::kOther, "Other", 1500},
               {Sport::kCycling, "Biking", 40000},
               {Sport::kOther, "Running", 10000},
               {Sport::kCycling, "Biking", 20000}};
  ASSERT_EQ(r.activities.size(), std::size(kWant));
  for (std::size_t i = 0; i < std::size(kWant); ++i) {
    EXPECT_EQ(r.activities[i].sport, kWant[i].sport) << i;
    EXPECT_EQ(r.activities[i].sport_name, kWant[i].name) << i;
    EXPECT_EQ(r.activities[i].meters, kWant[i].meters) << i;
    // Positions run on through the session and past it, so the ride outside it is number 4.
    EXPECT_EQ(r.activities[i].position, static_cast<int>(i) + 1) << i;
  }

  const std::string gpx =
      "<gpx xmlns='http://www.topografix.com/GPX/1/1'><trk><type>running</type><trkseg>"
      "<trkpt lat='1' lon='2'><time>2024-05-03T07:00:00Z</time></trkpt></trkseg></trk>"
      "<trk><trkseg><trkpt lat='1' lon='2'><time>2024-05-04T07:00:00Z</time></trkpt>"
      "</trkseg></trk></gpx>";
  const ActivityReading g = read_text(gpx);
  ASSERT_EQ(g.activities.size(), 2u);
  EXPECT_EQ(g.activities[0].sport, Sport::kOther);
  EXPECT_EQ(g.activities[0].sport_name, "running");
  // A track without a type is kUnknown and not kOther, since nothing in it says that it was no
  // ride.
  EXPECT_EQ(g.activities[1].sport, Sport::kUnknown);
}

TEST(RideSports, TheWordsOfFilesAndIndexes) {
  // Case, blanks, hyphens and underscores do not matter to the cycling words. "motorcycling"
  // contains "cycling" and must still be kOther, so finding that word inside another is not
  // enough. An empty word or a bare number names no sport and gives kUnknown.
  const struct {
    const char* word;
    Sport sport;
  } kCases[] = {
      {"Biking", Sport::kCycling},
      {"cycling", Sport::kCycling},
      {"road_biking", Sport::kCycling},
      {"Ride", Sport::kCycling},
      {"Virtual Ride", Sport::kCycling},
      {"E-Bike Ride", Sport::kCycling},
      {"Handcycle", Sport::kCycling},
      {"Velomobile", Sport::kCycling},
      {"Running", Sport::kOther},
      {"Other", Sport::kOther},
      {"motorcycling", Sport::kOther},
      {"Swim", Sport::kOther},
      {"", Sport::kUnknown},
      {" 1 ", Sport::kUnknown},
  };
  for (const auto& c : kCases) EXPECT_EQ(sport_of_word(c.word), c.sport) << c.word;
}

TEST(RideTracks, ExtensionsInOtherNamespacesArePassedOver) {
  // An extension element that happens to be called <time>, and a track name
  // of another vocabulary: neither is the GPX one.
  const std::optional<Activity> ride = one_ride(
      "<gpx xmlns='http://www.topografix.com/GPX/1/1' xmlns:x='urn:example'><trk>"
      "<x:name>Wrong</x:name><trkseg>"
      "<trkpt lat='1' lon='2'><x:time>garbage</x:time><time>2024-05-03T07:00:00Z</time></trkpt>"
      "</trkseg></trk></gpx>");
  ASSERT_TRUE(ride);
  // If prefixes were ignored, the name would be "Wrong", and "garbage" would be an unreadable time
  // that one_ride reports.
  EXPECT_EQ(ride->name, "");
  EXPECT_EQ(ride->start_ms, (kMay3 + 7 * 3600) * 1000);
}

}  // namespace
}  // namespace cz::companion
