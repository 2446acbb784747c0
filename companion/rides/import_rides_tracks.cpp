// The GPX and TCX reader: expat's events drive a small machine whose state is
// the path of elements from the root (each element known by its parent and
// its name, everything else passed over), the ride being read, the lap being
// read (TCX) and the point being read.
#include "companion/rides/import_rides_tracks.h"

#include <expat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

#include "runtime/dates.h"

namespace cz::companion {
namespace {

// expat gives a name in a namespace as "URI" kNamespaceSeparator "local".
constexpr char kNamespaceSeparator = '\x1F';
// A text longer than this is cut: no name, time or number needs more, and a
// file cannot make the reader hold more than this of any one element.
constexpr std::size_t kMaxText = 4096;

enum class Tag : std::uint8_t {
  kOther,  // not looked at, nor is anything inside it
  kGpx,
  kTrk,
  kTrkName,
  kTrkseg,
  kTrkpt,
  kPointTime,  // GPX <trkpt><time>, TCX <Trackpoint><Time>
  kTcx,
  kActivities,
  kActivity,
  kNotes,
  kLap,
  kLapTime,
  kLapDistance,
  kTrack,
  kTrackpoint,
  kPosition,
  kLatitude,
  kLongitude,
};

// The elements read, each under its parent.
struct TagRule {
  Tag parent;
  std::string_view name;
  Tag tag;
};
constexpr TagRule kTagRules[] = {
    {Tag::kGpx, "trk", Tag::kTrk},
    {Tag::kTrk, "name", Tag::kTrkName},
    {Tag::kTrk, "trkseg", Tag::kTrkseg},
    {Tag::kTrkseg, "trkpt", Tag::kTrkpt},
    {Tag::kTrkpt, "time", Tag::kPointTime},
    {Tag::kTcx, "Activities", Tag::kActivities},
    {Tag::kActivities, "Activity", Tag::kActivity},
    {Tag::kActivity, "Notes", Tag::kNotes},
    {Tag::kActivity, "Lap", Tag::kLap},
    {Tag::kLap, "TotalTimeSeconds", Tag::kLapTime},
    {Tag::kLap, "DistanceMeters", Tag::kLapDistance},
    {Tag::kLap, "Track", Tag::kTrack},
    {Tag::kTrack, "Trackpoint", Tag::kTrackpoint},
    {Tag::kTrackpoint, "Time", Tag::kPointTime},
    {Tag::kTrackpoint, "Position", Tag::kPosition},
    {Tag::kPosition, "LatitudeDegrees", Tag::kLatitude},
    {Tag::kPosition, "LongitudeDegrees", Tag::kLongitude},
};

Tag tag_under(Tag parent, std::string_view name) {
  for (const TagRule& r : kTagRules) {
    if (r.parent == parent && r.name == name) return r.tag;
  }
  return Tag::kOther;
}

// The elements whose text is read.
bool holds_text(Tag t) {
  switch (t) {
    case Tag::kTrkName:
    case Tag::kPointTime:
    case Tag::kNotes:
    case Tag::kLapTime:
    case Tag::kLapDistance:
    case Tag::kLatitude:
    case Tag::kLongitude:
      return true;
    default:
      return false;
  }
}

std::string_view trim_blanks(std::string_view s) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const std::size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

// An xsd:double ("12.5", "+3", "1e3"); nothing for anything else or a value
// that is not finite.
std::optional<double> parse_double(std::string_view text) {
  text = trim_blanks(text);
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(v)) return {};
  return v;
}

// A text of the file as a message quotes it: at most 40 bytes (cut where a
// character begins), no control characters.
std::string quoted(std::string_view text) {
  text = trim_blanks(text);
  std::string shown = "\"";
  std::size_t n = std::min<std::size_t>(text.size(), 40);
  while (n < text.size() && n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  for (char c : text.substr(0, n)) {
    const auto u = static_cast<unsigned char>(c);
    shown += u < 0x20 || u == 0x7F ? ' ' : c;
  }
  if (n < text.size()) shown += "...";
  return shown + "\"";
}

// Distance and moving time along the points of one path of segments.
class PathMeter {
 public:
  void new_segment() {
    have_point_ = false;
    have_time_ = false;
    meters_since_time_ = 0;
  }
  void add(double lat, double lon, std::optional<std::int64_t> time_ms) {
    if (have_point_) {
      const double d = great_circle_meters(lat_, lon_, lat, lon);
      meters_ += d;
      meters_since_time_ += d;
    }
    have_point_ = true;
    lat_ = lat;
    lon_ = lon;
    if (!time_ms || (have_time_ && *time_ms <= time_ms_)) return;
    if (have_time_) {
      const std::int64_t dt = *time_ms - time_ms_;
      if (meters_since_time_ * 1000.0 > kMovingSpeed * static_cast<double>(dt)) moving_ms_ += dt;
    }
    have_time_ = true;
    time_ms_ = *time_ms;
    meters_since_time_ = 0;
  }
  double meters() const { return meters_; }
  double moving_seconds() const { return static_cast<double>(moving_ms_) / 1000.0; }

 private:
  double meters_ = 0;
  std::int64_t moving_ms_ = 0;
  bool have_point_ = false;
  double lat_ = 0, lon_ = 0;
  bool have_time_ = false;
  std::int64_t time_ms_ = 0;
  double meters_since_time_ = 0;  // along the path since the last timestamp
};

}  // namespace

struct TrackReader::State {
  XML_Parser parser = XML_ParserCreateNS(nullptr, kNamespaceSeparator);
  bool started = false;  // a byte other than a blank came
  long line_offset = 0;  // lines of blanks skipped before the document
  bool root_seen = false;
  Tag root = Tag::kOther;
  std::string root_namespace;
  std::vector<Tag> path;

  std::string text;  // of the element being read, when it holds_text()
  long text_line = 0;

  struct Ride {
    TrackRide ride;
    long points = 0;
    long laps = 0;
    std::optional<std::int64_t> first_time, lap_start;
    PathMeter path;  // GPX: the whole track; TCX: the lap being read
  } ride;
  struct Lap {
    std::optional<double> meters, seconds;
  } lap;
  struct Point {
    std::optional<double> lat, lon;
    std::optional<std::int64_t> time;
  } point;

  TrackReading result;
  bool failed = false;

  State() {
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, &State::on_start, &State::on_end);
    XML_SetCharacterDataHandler(parser, &State::on_text);
  }
  ~State() { XML_ParserFree(parser); }

  long line() const { return static_cast<long>(XML_GetCurrentLineNumber(parser)) + line_offset; }

  void fail(std::string what, long where) {
    if (failed) return;
    failed = true;
    result.status = Status::failure(std::move(what));
    result.error_line = where;
    XML_StopParser(parser, XML_FALSE);
  }

  static void on_start(void* self, const XML_Char* name, const XML_Char** attributes) {
    static_cast<State*>(self)->start(name, attributes);
  }
  static void on_end(void* self, const XML_Char*) { static_cast<State*>(self)->end(); }
  static void on_text(void* self, const XML_Char* s, int n) {
    auto* st = static_cast<State*>(self);
    if (st->failed || st->path.empty() || !holds_text(st->path.back())) return;
    const std::size_t room = kMaxText - std::min(kMaxText, st->text.size());
    st->text.append(s, std::min(room, static_cast<std::size_t>(n)));
  }

  // "URI\x1Flocal" or "local".
  static std::pair<std::string_view, std::string_view> split(std::string_view name) {
    const std::size_t sep = name.find(kNamespaceSeparator);
    if (sep == std::string_view::npos) return {{}, name};
    return {name.substr(0, sep), name.substr(sep + 1)};
  }

  void start(const XML_Char* qualified, const XML_Char** attributes) {
    if (failed) return;
    const auto [ns, local] = split(qualified);
    if (!root_seen) {
      root_seen = true;
      root = local == "gpx"                      ? Tag::kGpx
             : local == "TrainingCenterDatabase" ? Tag::kTcx
                                                 : Tag::kOther;
      if (root == Tag::kOther) {
        return fail("not a GPX or TCX file: its root element is <" + std::string(local) + ">",
                    line());
      }
      root_namespace = ns;
      path.push_back(root);
      return;
    }
    const Tag tag = ns == root_namespace ? tag_under(path.back(), local) : Tag::kOther;
    path.push_back(tag);
    if (holds_text(tag)) {
      text.clear();
      text_line = line();
    }
    switch (tag) {
      case Tag::kTrk:
      case Tag::kActivity:
        ride = Ride{};
        ride.ride.line = line();
        break;
      case Tag::kLap:
        lap = Lap{};
        ride.path = PathMeter{};
        if (const char* start_time = attribute(attributes, "StartTime")) {
          ride.lap_start = read_time(start_time, line());
        }
        break;
      case Tag::kTrkseg:
      case Tag::kTrack:
        ride.path.new_segment();
        break;
      case Tag::kTrkpt:
        point = Point{};
        point.lat = read_degrees(attribute(attributes, "lat"), "lat", 90);
        point.lon = read_degrees(attribute(attributes, "lon"), "lon", 180);
        break;
      case Tag::kTrackpoint:
        point = Point{};
        break;
      default:
        break;
    }
  }

  void end() {
    if (failed || path.empty()) return;
    const Tag tag = path.back();
    path.pop_back();
    switch (tag) {
      case Tag::kTrkName:
      case Tag::kNotes:
        ride.ride.name = text;
        break;
      case Tag::kPointTime:
        point.time = read_time(text, text_line);
        break;
      case Tag::kLatitude:
        point.lat = read_degrees(text.c_str(), "LatitudeDegrees", 90, text_line);
        break;
      case Tag::kLongitude:
        point.lon = read_degrees(text.c_str(), "LongitudeDegrees", 180, text_line);
        break;
      case Tag::kLapTime:
        lap.seconds = read_amount(text, "TotalTimeSeconds");
        break;
      case Tag::kLapDistance:
        lap.meters = read_amount(text, "DistanceMeters");
        break;
      case Tag::kTrkpt:
      case Tag::kTrackpoint:
        end_point();
        break;
      case Tag::kLap:
        ++ride.laps;
        ride.ride.meters += lap.meters.value_or(ride.path.meters());
        ride.ride.moving_seconds += lap.seconds.value_or(ride.path.moving_seconds());
        break;
      case Tag::kTrk:
        end_track();
        break;
      case Tag::kActivity:
        end_activity();
        break;
      default:
        break;
    }
  }

  void end_point() {
    ++ride.points;
    if (point.time && !ride.first_time) ride.first_time = point.time;
    // A TCX point without a position (an indoor ride, a lost fix) has only
    // its time to give.
    if (point.lat && point.lon) ride.path.add(*point.lat, *point.lon, point.time);
  }

  void end_track() {
    if (ride.points == 0) return fail("a track without points", ride.ride.line);
    if (!ride.first_time) return fail("a track without timestamps", ride.ride.line);
    ride.ride.start_ms = *ride.first_time;
    ride.ride.meters = ride.path.meters();
    ride.ride.moving_seconds = ride.path.moving_seconds();
    result.rides.push_back(ride.ride);
  }

  // An activity recorded without points still has its laps' figures, and
  // each lap the time it began.
  void end_activity() {
    if (ride.laps == 0) return fail("an activity without laps", ride.ride.line);
    const std::optional<std::int64_t> start = ride.first_time ? ride.first_time : ride.lap_start;
    if (!start) return fail("an activity without timestamps", ride.ride.line);
    ride.ride.start_ms = *start;
    result.rides.push_back(ride.ride);
  }

  static const char* attribute(const XML_Char** attributes, std::string_view wanted) {
    for (const XML_Char** a = attributes; *a != nullptr; a += 2) {
      if (split(a[0]).second == wanted && split(a[0]).first.empty()) return a[1];
    }
    return nullptr;
  }

  std::optional<std::int64_t> read_time(std::string_view text, long where) {
    std::optional<std::int64_t> t = parse_xml_time(text);
    if (!t) fail("the time " + quoted(text) + " cannot be read", where);
    return t;
  }

  std::optional<double> read_degrees(const char* text, const char* what, double limit,
                                     long where = 0) {
    if (where == 0) where = line();
    if (text == nullptr) {
      fail(std::string("a track point without ") + what, where);
      return {};
    }
    std::optional<double> v = parse_double(text);
    if (!v || std::fabs(*v) > limit) {
      fail(std::string(what) + " " + quoted(text) + " cannot be read", where);
      return {};
    }
    return v;
  }

  std::optional<double> read_amount(std::string_view text, const char* what) {
    std::optional<double> v = parse_double(text);
    if (!v || *v < 0)
      fail(std::string("the lap's ") + what + " " + quoted(text) + " cannot be read", text_line);
    return v;
  }
};

TrackReader::TrackReader() : state_(std::make_unique<State>()) {}
TrackReader::~TrackReader() = default;

bool TrackReader::feed(std::string_view bytes) {
  State& s = *state_;
  if (s.failed) return false;
  if (!s.started) {
    // Some exporters put blank lines before the XML declaration, which XML
    // does not allow; they are passed over, and counted for the lines.
    const std::size_t first = bytes.find_first_not_of(" \t\r\n");
    const std::string_view blanks = bytes.substr(0, std::min(first, bytes.size()));
    s.line_offset += static_cast<long>(std::count(blanks.begin(), blanks.end(), '\n'));
    if (first == std::string_view::npos) return true;
    s.started = true;
    bytes.remove_prefix(first);
  }
  do {
    constexpr std::size_t kPiece = std::size_t{1} << 20;  // expat takes an int
    const std::string_view piece = bytes.substr(0, kPiece);
    bytes.remove_prefix(piece.size());
    if (!parse(piece, false)) return false;
  } while (!bytes.empty());
  return true;
}

bool TrackReader::parse(std::string_view piece, bool last) {
  State& s = *state_;
  if (XML_Parse(s.parser, piece.data(), static_cast<int>(piece.size()), last) != XML_STATUS_ERROR) {
    return true;
  }
  if (!s.failed) {
    // Not a stop of our own: expat found the document not well-formed. At
    // the end of the bytes, a document that began well was cut short (a
    // download or a copy that did not finish).
    const XML_Error code = XML_GetErrorCode(s.parser);
    const bool cut =
        last && s.root_seen && (code == XML_ERROR_NO_ELEMENTS || code == XML_ERROR_UNCLOSED_TOKEN);
    const std::string why = cut ? "the file ends before the document does" : XML_ErrorString(code);
    s.fail(s.root_seen ? "not well-formed XML: " + why : "not a GPX, TCX or FIT file: " + why,
           s.line());
  }
  return false;
}

TrackReading TrackReader::finish() {
  State& s = *state_;
  if (!s.failed && !s.started) s.fail("the file is empty", 0);
  if (!s.failed && parse({}, true) && s.result.rides.empty()) {
    s.fail(s.root == Tag::kGpx ? "holds no track" : "holds no activity", 0);
  }
  if (s.failed) s.result.rides.clear();
  return std::move(s.result);
}

std::optional<std::int64_t> parse_xml_time(std::string_view text) {
  const std::string_view s = trim_blanks(text);
  std::size_t at = 0;
  // The next n characters as a number, when they are all digits.
  auto number = [&](std::size_t n, int& out) {
    if (at + n > s.size()) return false;
    out = 0;
    for (std::size_t i = at; i < at + n; ++i) {
      if (s[i] < '0' || s[i] > '9') return false;
      out = out * 10 + (s[i] - '0');
    }
    at += n;
    return true;
  };
  auto mark = [&](char c) {
    if (at >= s.size() || s[at] != c) return false;
    ++at;
    return true;
  };
  int year, month, day, hour, minute, second;
  if (!(number(4, year) && mark('-') && number(2, month) && mark('-') && number(2, day) &&
        mark('T') && number(2, hour) && mark(':') && number(2, minute) && mark(':') &&
        number(2, second))) {
    return {};
  }
  int millis = 0;
  if (mark('.')) {
    const std::size_t first = at;
    for (int scale = 100; at < s.size() && s[at] >= '0' && s[at] <= '9'; ++at, scale /= 10) {
      millis += (s[at] - '0') * scale;
    }
    if (at == first) return {};
  }
  int offset_minutes = 0;
  if (at < s.size() && (s[at] == '+' || s[at] == '-')) {
    const int sign = s[at++] == '-' ? -1 : 1;
    int oh, om;
    if (!(number(2, oh) && mark(':') && number(2, om)) || oh > 14 || om > 59) return {};
    offset_minutes = sign * (oh * 60 + om);
  } else if (at < s.size() && !mark('Z')) {
    return {};
  }
  if (at != s.size() || year < 1 || month < 1 || month > 12 || day < 1 ||
      day > days_in_month(year, month) || hour > 23 || minute > 59 || second > 60) {
    return {};
  }
  const std::int64_t seconds = days_since_1970(year, month, day) * 86400 + hour * 3600 +
                               minute * 60 + second - offset_minutes * 60;
  return seconds * 1000 + millis;
}

double great_circle_meters(double lat1, double lon1, double lat2, double lon2) {
  constexpr double kRadians = std::numbers::pi / 180.0;
  const double dlat = (lat2 - lat1) * kRadians;
  const double dlon = (lon2 - lon1) * kRadians;
  const double a = std::sin(dlat / 2) * std::sin(dlat / 2) +
                   std::cos(lat1 * kRadians) * std::cos(lat2 * kRadians) * std::sin(dlon / 2) *
                       std::sin(dlon / 2);
  return 2 * kEarthRadius * std::asin(std::sqrt(std::min(1.0, a)));
}

}  // namespace cz::companion
