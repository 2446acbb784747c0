// cadenzo import-rides PATH... [--bike NAME] [--all-sports]: the rides that
// bike computers and training apps recorded (GPX, TCX, FIT; plain, gzipped,
// in a zip or a folder) added to the ride log, one ride per track, activity
// or session (docs/rides-import.md).
//
// Each path's activity files (sources.h) are read one after the other
// (import_rides_read.h); each activity of a file is a ride, skipped (a
// flaw that loses nothing, another sport, already in the log) or refused
// (a value that cannot be read, a ride the log cannot hold). The rides wait
// in a batch that is stored as one change once it is kBatchAge old and at
// the end: a file's rides are all in the log or none, and a bulk export is
// not a change per file. What is said of a file's rides waits with them.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "companion/data/data.h"
#include "companion/rides/import_rides_log.h"
#include "companion/rides/import_rides_progress.h"
#include "companion/rides/import_rides_read.h"
#include "companion/rides/rides.h"
#include "companion/rides/sources.h"
#include "data/ride_average.h"
#include "entry/messages.h"
#include "entry/paths.h"
#include "runtime/cp437.h"

namespace cz::companion {
namespace {

// A batch of rides older than this is stored before the next file is read.
constexpr std::chrono::milliseconds kBatchAge{500};

struct Options {
  std::vector<std::string> paths;
  std::string bike;  // as typed, UTF-8; checked when the command line was read
  bool bike_given = false;
  bool all_sports = false;
};

// What is said on standard output of a file's activities, in the order of
// the file, once its rides are stored.
struct Line {
  std::string text;
  bool added;  // "added: ...": said only once the ride is in the log
};
struct FileLines {
  std::string file;
  std::vector<Line> lines;
};

// The average as the ride form shows it: "16.3", asterisks when too fast.
std::string trimmed_average(const LogRecord& r) {
  std::string shown = format_number(r.TTEMP, kRideAveragePicture);
  return shown.substr(std::min(shown.find_first_not_of(' '), shown.size()));
}

std::string base_name(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether a flaw loses nothing the rider rode.
bool harmless(Flaw flaw) {
  return flaw == Flaw::kEmpty || flaw == Flaw::kUntimed;
}

class Importer {
 public:
  explicit Importer(const Options& options)
      : options_(options),
        bike_(*utf8_to_cp437(options.bike)),
        progress_(isatty(STDERR_FILENO) ? stderr : nullptr, ProgressClock::now()) {}

  // True when every file was read and every ride is in the log or skipped.
  bool run() {
    try {
      for (const std::string& path : options_.paths) import_path(path);
      store();
    } catch (const RideLog::Unusable&) {
      whole_ = false;
    }
    progress_.finish(counts_);
    return whole_;
  }

 private:
  void import_path(const std::string& typed) {
    const PlacedPath placed = from_start_directory(typed);
    if (!placed.status.ok()) return problem(typed, placed.status.reason());
    ActivityFiles files(placed.path, kUnpackLimit, typed);
    if (!files.status().ok()) return problem(typed, files.status().reason());
    if (!files.index_status().ok()) problem(typed, files.index_status().reason());
    const std::size_t files_before = counts_.files;
    bool any_file = false;
    for (; files.next(); any_file = true) {
      import_file(files);
      ++counts_.files_done;
      counts_.files = files_before + files.total();  // more once a zip inside is opened
      if (ProgressClock::now() - batch_start_ > kBatchAge) store();
      progress_.update(counts_, ProgressClock::now());
    }
    if (!files.status().ok()) {
      problem(typed, files.status().reason());
    } else if (!any_file) {
      problem(typed, "holds no activity file");
    }
  }

  void import_file(ActivityFiles& files) {
    ActivityReader reader;
    bool reading = true;
    for (std::string_view piece; reading && !(piece = files.read()).empty();) {
      reading = reader.feed(piece);
    }
    if (reading && !files.file_status().ok())
      return problem(files.name(), files.file_status().reason());
    const ActivityReading read = reader.finish();
    if (read.other_kind && files.from_export()) {
      return skip_file(files.name(), read.status.reason());
    }
    if (!read.status.ok()) return problem(files.name(), read.status.reason(), read.error_line);
    const bool routes = std::all_of(read.activities.begin(), read.activities.end(),
                                    [](const Activity& a) { return a.flaw == Flaw::kUntimed; });
    if (routes && files.from_export()) {
      return skip_file(files.name(), "a route without timestamps, not a ride");
    }
    FileLines said{files.name(), {}};
    bool any_ride = false;
    for (const Activity& a : read.activities) {
      any_ride = a.flaw == Flaw::kNone || any_ride;
      take(a, files, &said);
    }
    if (!any_ride && !read.activities.empty()) {
      problem(files.name(), std::string("holds no ") + activity_word(read.activities[0].kind) +
                                " that can be a ride");
    }
    if (batch_.empty()) batch_start_ = ProgressClock::now();
    batch_.push_back(std::move(said));
  }

  void take(const Activity& a, const ActivityFiles& files, FileLines* said) {
    const std::string label = files.name() + ": " + activity_label(a);
    if (a.flaw != Flaw::kNone) {
      ++counts_.skipped;
      const std::string what = a.problem.reason();
      return harmless(a.flaw) ? note(label, "skipped: " + what, a.problem_line)
                              : problem(label, what, a.problem_line);
    }
    const ExportEntry* entry = files.entry();
    Sport sport = a.sport;
    std::string sport_name = a.sport_name;
    if (sport == Sport::kUnknown && entry && !entry->type.empty()) {
      sport = sport_of_word(entry->type);
      sport_name = entry->type;
    }
    if (sport == Sport::kOther && !options_.all_sports) {
      ++counts_.skipped;
      said->lines.push_back(
          {"skipped: " + label + " (" + sport_name + ") is not a ride; --all-sports takes it",
           false});
      return;
    }
    LogRecord r;
    const std::string name =
        entry && !entry->name.empty() ? entry->name : base_name(files.member());
    const Status made = make_record(a, name, bike_of(entry), &r);
    if (!made.ok()) return problem(label, made.reason(), a.line);
    if (log_.holds(r)) {
      ++counts_.skipped;
      said->lines.push_back({"skipped: " + ride_text(r) + " is already in the log", false});
      return;
    }
    check_bike(r);
    log_.wait(r);
    said->lines.push_back({"added: " + ride_text(r) + ", " + trimmed_average(r) + " mph (" +
                               cp437_to_utf8(r.C1.trimmed()) + ")",
                           true});
  }

  // The bicycle of a ride: --bike, or the export index's gear.
  std::string bike_of(const ExportEntry* entry) const {
    if (options_.bike_given || entry == nullptr) return bike_;
    return comment_line(entry->gear).substr(0, decltype(LogRecord::BIKE)::size);
  }

  // Says once of each bicycle BIKE.DAT does not hold that rides are logged
  // under its name all the same.
  void check_bike(const LogRecord& r) {
    const std::string bike(r.BIKE.trimmed());
    if (bike.empty() || !bikes_said_.insert(bike).second || bikes_.holds(bike)) return;
    problem_line("no bicycle named \"" + cp437_to_utf8(bike) +
                 "\" in BIKE.DAT; the rides are logged under that name");
  }

  // Stores the batch's rides, then says what became of them.
  void store() {
    if (batch_.empty()) return;
    const std::size_t rides = log_.waiting();
    const bool stored = log_.store();
    progress_.clear();
    for (const FileLines& file : batch_) {
      for (const Line& line : file.lines) {
        if (stored || !line.added) std::printf("%s\n", shown(line.text).c_str());
      }
    }
    std::fflush(stdout);
    if (stored) {
      counts_.added += rides;
    } else {
      const std::string files = batch_.size() == 1
                                    ? batch_[0].file
                                    : batch_[0].file + " and " + std::to_string(batch_.size() - 1) +
                                          (batch_.size() == 2 ? " other file" : " other files");
      problem(files,
              file_error(batch_.size() == 1 ? "add its rides to" : "add their rides to", LOG_FILE));
    }
    batch_.clear();
  }

  void skip_file(const std::string& file, const std::string& why) {
    ++counts_.skipped;
    if (batch_.empty()) batch_start_ = ProgressClock::now();
    batch_.push_back({file, {{"skipped: " + file + ": " + why, false}}});
  }

  // A problem that makes the exit code 1.
  void problem(const std::string& where, const std::string& what, long line = 0) {
    whole_ = false;
    note(where, what, line);
  }
  // A line on standard error: "WHERE: WHAT (line N)".
  void note(const std::string& where, const std::string& what, long line = 0) {
    problem_line(where + ": " + what + (line > 0 ? " (line " + std::to_string(line) + ")" : ""));
  }
  void problem_line(const std::string& text) {
    progress_.clear();
    std::fflush(stdout);
    say(kImportRides, text);
  }

  const Options& options_;
  const std::string bike_;  // --bike in code page 437
  RideLog log_;
  BikeNames bikes_;
  std::set<std::string> bikes_said_;
  std::vector<FileLines> batch_;
  ProgressClock::time_point batch_start_;
  ProgressCounts counts_;
  ProgressLine progress_;
  bool whole_ = true;
};

// A bicycle's name the log can hold as it was typed: code page 437, at most
// 25 characters.
std::string check_bike_name(const std::string& typed) {
  const std::optional<std::string> bytes = utf8_to_cp437(typed);
  if (!bytes) return "\"" + typed + "\" has a character the log cannot hold (code page 437)";
  if (bytes->size() > decltype(LogRecord::BIKE)::size) {
    return "\"" + typed + "\" is longer than the log holds (25 characters)";
  }
  return {};
}

}  // namespace

std::function<bool()> define_import_rides(CLI::App& sub) {
  auto options = std::make_shared<Options>();
  sub.add_option("PATH", options->paths,
                 "GPX, TCX or FIT files, also gzipped (.gz); a zip or a folder: every activity "
                 "file inside")
      ->required()
      ->type_name("PATH");
  CLI::Option* bike =
      sub.add_option("--bike", options->bike,
                     "the bicycle ridden, kept with every ride added (default: the gear an "
                     "export's activities.csv names)")
          ->type_name("NAME")
          ->check(CLI::Validator(check_bike_name, "", "bike name"));
  sub.add_flag("--all-sports", options->all_sports,
               "add the activities of every sport, not only the cycling ones");
  sub.footer(
      "One ride per GPX track, TCX activity or FIT session, with the device's own distance and\n"
      "timer where the file has them. A ride already in the log (date, miles, time) is skipped.\n"
      "See docs/rides-import.md.");
  sub.parse_complete_callback([options, bike] { options->bike_given = bike->count() > 0; });
  return [options] { return Importer(*options).run(); };
}

}  // namespace cz::companion
