// The GPX and TCX reader: expat's events drive a small machine whose state is
// the path of elements from the root (each element known by its parent and
// its name, everything else passed over), the activity being read, the lap
// being read (TCX) and the point being read.
#include "companion/rides/import_rides_tracks.h"

#include <expat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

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
  kTrkType,
  kTrkseg,
  kTrkpt,
  kPointTime,  // GPX <trkpt><time>, TCX <Trackpoint><Time>
  kTcx,
  kActivities,
  kMultiSport,  // <MultiSportSession>
  kSportPart,   // its <FirstSport> and <NextSport>, each with an <Activity>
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
  kTags
};

// The elements read, each under its parent, the rules of a parent together.
struct TagRule {
  Tag parent;
  std::string_view name;
  Tag tag;
};
constexpr TagRule kTagRules[] = {
    {Tag::kGpx, "trk", Tag::kTrk},
    {Tag::kTrk, "name", Tag::kTrkName},
    {Tag::kTrk, "type", Tag::kTrkType},
    {Tag::kTrk, "trkseg", Tag::kTrkseg},
    {Tag::kTrkseg, "trkpt", Tag::kTrkpt},
    {Tag::kTrkpt, "time", Tag::kPointTime},
    {Tag::kTcx, "Activities", Tag::kActivities},
    {Tag::kActivities, "Activity", Tag::kActivity},
    {Tag::kActivities, "MultiSportSession", Tag::kMultiSport},
    {Tag::kMultiSport, "FirstSport", Tag::kSportPart},
    {Tag::kMultiSport, "NextSport", Tag::kSportPart},
    {Tag::kSportPart, "Activity", Tag::kActivity},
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

// Where each parent's rules begin and end in kTagRules, so that an element
// (three or more a track point) is looked up among its parent's few.
struct RuleSpan {
  std::uint8_t begin = 0, end = 0;
};
constexpr std::array<RuleSpan, static_cast<std::size_t>(Tag::kTags)> kRuleSpans = [] {
  std::array<RuleSpan, static_cast<std::size_t>(Tag::kTags)> spans{};
  for (std::size_t i = std::size(kTagRules); i-- > 0;) {
    RuleSpan& span = spans[static_cast<std::size_t>(kTagRules[i].parent)];
    if (span.end == 0) span.end = static_cast<std::uint8_t>(i + 1);
    span.begin = static_cast<std::uint8_t>(i);
  }
  return spans;
}();
static_assert(
    [] {
      for (std::size_t parent = 0; parent < kRuleSpans.size(); ++parent) {
        for (std::size_t i = kRuleSpans[parent].begin; i < kRuleSpans[parent].end; ++i) {
          if (static_cast<std::size_t>(kTagRules[i].parent) != parent) return false;
        }
      }
      return true;
    }(),
    "kTagRules lists the rules of a parent together");

Tag tag_under(Tag parent, std::string_view name) {
  const RuleSpan span = kRuleSpans[static_cast<std::size_t>(parent)];
  for (std::size_t i = span.begin; i < span.end; ++i) {
    if (kTagRules[i].name == name) return kTagRules[i].tag;
  }
  return Tag::kOther;
}

// The elements whose text is read.
bool holds_text(Tag t) {
  switch (t) {
    case Tag::kTrkName:
    case Tag::kTrkType:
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

  struct Ride {
    Activity activity;
    long points = 0;
    long laps = 0;
    std::optional<std::int64_t> first_time, lap_start;
    PathMeter path;  // GPX: the whole track; TCX: the lap being read
  } ride;
  int activities = 0;  // begun so far
  struct Lap {
    std::optional<double> meters, seconds;
  } lap;
  struct Point {
    std::optional<double> lat, lon;
    std::optional<std::int64_t> time;
  } point;

  ActivityReading result;
  bool failed = false;

  State() {
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, &State::on_start, &State::on_end);
    XML_SetCharacterDataHandler(parser, &State::on_text);
  }
  ~State() { XML_ParserFree(parser); }

  // expat counts lines by going over the bytes since it last counted, which
  // costs as much as a tenth of the reading when asked at every point: the
  // lines are asked for only where they are said.
  long line() const { return static_cast<long>(XML_GetCurrentLineNumber(parser)) + line_offset; }
  // The line the element being ended began on: its end tag's, less the line
  // breaks of its text.
  long text_line() const {
    return line() - static_cast<long>(std::count(text.begin(), text.end(), '\n'));
  }
  // Where a value that cannot be read is: the line of the start tag being
  // read (for an attribute), or text_line().
  using Where = long (State::*)() const;

  void fail(std::string what, long where) {
    if (failed) return;
    failed = true;
    result.status = Status::failure(std::move(what));
    result.error_line = where;
    XML_StopParser(parser, XML_FALSE);
  }

  // A value of the activity being read cannot be read: it is no ride, and
  // the first such value is the one said. The values read all lie inside
  // an activity (kTagRules).
  void spoil(std::string what, long where) {
    Activity& a = ride.activity;
    if (a.flaw != Flaw::kNone) return;
    a.flaw = Flaw::kUnreadable;
    a.problem = Status::failure(std::move(what));
    a.problem_line = where;
  }

  // The activity being read ends: a ride, or with `flaw` when it has none
  // from its values.
  void keep(Flaw flaw = Flaw::kNone, const char* what = nullptr) {
    Activity& a = ride.activity;
    if (flaw != Flaw::kNone && a.flaw == Flaw::kNone) {
      a.flaw = flaw;
      a.problem = Status::failure(what);
      a.problem_line = a.line;
    }
    result.activities.push_back(std::move(a));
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
    if (holds_text(tag)) text.clear();
    switch (tag) {
      case Tag::kTrk:
      case Tag::kActivity:
        ride = Ride{};
        ride.activity.kind = tag == Tag::kTrk ? ActivityKind::kTrack : ActivityKind::kActivity;
        ride.activity.position = ++activities;
        ride.activity.line = line();
        if (const char* sport = attribute(attributes, "Sport")[0]) set_sport(sport);
        break;
      case Tag::kLap:
        lap = Lap{};
        ride.path = PathMeter{};
        if (const char* start_time = attribute(attributes, "StartTime")[0]) {
          // An activity starts with its first lap; every lap's time is read.
          const std::optional<std::int64_t> start = read_time(start_time, &State::line);
          if (!ride.lap_start) ride.lap_start = start;
        }
        break;
      case Tag::kTrkseg:
      case Tag::kTrack:
        ride.path.new_segment();
        break;
      case Tag::kTrkpt: {
        point = Point{};
        const auto [lat, lon] = attribute(attributes, "lat", "lon");
        point.lat = read_degrees(lat, "lat", 90, &State::line);
        point.lon = read_degrees(lon, "lon", 180, &State::line);
        break;
      }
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
        ride.activity.name = text;
        break;
      case Tag::kTrkType:
        set_sport(text);
        break;
      case Tag::kPointTime:
        point.time = read_time(text, &State::text_line);
        break;
      case Tag::kLatitude:
        point.lat = read_degrees(text.c_str(), "LatitudeDegrees", 90, &State::text_line);
        break;
      case Tag::kLongitude:
        point.lon = read_degrees(text.c_str(), "LongitudeDegrees", 180, &State::text_line);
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
        ride.activity.meters += lap.meters.value_or(ride.path.meters());
        ride.activity.moving_seconds += lap.seconds.value_or(ride.path.moving_seconds());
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

  void set_sport(std::string_view word) {
    ride.activity.sport_name = trim_blanks(word);
    ride.activity.sport = sport_of_word(word);
  }

  void end_track() {
    if (ride.points == 0) return keep(Flaw::kEmpty, "a track without points");
    if (!ride.first_time) return keep(Flaw::kUntimed, "a track without timestamps");
    ride.activity.start_ms = *ride.first_time;
    ride.activity.meters = ride.path.meters();
    ride.activity.moving_seconds = ride.path.moving_seconds();
    keep();
  }

  // An activity recorded without points still has its laps' figures, and
  // each lap the time it began.
  void end_activity() {
    if (ride.laps == 0) return keep(Flaw::kEmpty, "an activity without laps");
    const std::optional<std::int64_t> start = ride.first_time ? ride.first_time : ride.lap_start;
    if (!start) return keep(Flaw::kUntimed, "an activity without timestamps");
    ride.activity.start_ms = *start;
    keep();
  }

  // The values of the attributes of those names, in one pass over them
  // (every track point asks for two); null for one that is not there.
  template <class... Names>
  static std::array<const char*, sizeof...(Names)> attribute(const XML_Char** attributes,
                                                             Names... wanted) {
    const std::array<std::string_view, sizeof...(Names)> names = {wanted...};
    std::array<const char*, sizeof...(Names)> values{};
    for (const XML_Char** a = attributes; *a != nullptr; a += 2) {
      const auto [ns, local] = split(a[0]);
      for (std::size_t i = 0; i < names.size() && ns.empty(); ++i) {
        if (local == names[i]) values[i] = a[1];
      }
    }
    return values;
  }

  std::optional<std::int64_t> read_time(std::string_view text, Where where) {
    std::optional<std::int64_t> t = parse_xml_time(text);
    if (!t) spoil("the time " + quoted(text) + " cannot be read", (this->*where)());
    return t;
  }

  std::optional<double> read_degrees(const char* text, const char* what, double limit,
                                     Where where) {
    if (text == nullptr) {
      spoil(std::string("a track point without ") + what, (this->*where)());
      return {};
    }
    std::optional<double> v = parse_double(text);
    if (!v || std::fabs(*v) > limit) {
      spoil(std::string(what) + " " + quoted(text) + " cannot be read", (this->*where)());
      return {};
    }
    return v;
  }

  std::optional<double> read_amount(std::string_view text, const char* what) {
    std::optional<double> v = parse_double(text);
    if (!v || *v < 0) {
      spoil(std::string("the lap's ") + what + " " + quoted(text) + " cannot be read", text_line());
    }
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

ActivityReading TrackReader::finish() {
  State& s = *state_;
  if (!s.failed && !s.started) s.fail("the file is empty", 0);
  if (!s.failed && parse({}, true) && s.result.activities.empty()) {
    s.fail(s.root == Tag::kGpx ? "holds no track" : "holds no activity", 0);
  }
  if (s.failed) s.result.activities.clear();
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

}  // namespace cz::companion
