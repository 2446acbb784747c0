// cadenzo import NAME FILE.csv [--replace] [--keep-duplicates]: the records
// of a CSV file added to a data file, all of them or none.
//
// The CSV may come from export, from a spreadsheet or be written by hand:
// the header names the columns in any order and letter case; a field it
// leaves out takes the field's blank or zero, except where the field follows
// from the others as a form computes it (a ride's average speed, LOG.TTEMP,
// also when its value is empty). A row equal, field for field, to a record
// the file already holds is skipped and counted, so that a file imported
// twice adds nothing the second time; --keep-duplicates adds such rows too.
//
// The header is checked first, before the data file is touched. Then the
// records are read once, into one change of the file services (add_all, or
// replace_all for --replace), so that the records and their keys are on the
// disk together or not at all. Every value is checked as it is read
// (companion/data_text.h) and each problem reported as FILE:LINE: field
// NAME: reason; after the first bad record no more are stored, the rest are
// only checked, and at the end the change is abandoned: nothing is written.
// A data file the import had to make is removed again then. A record longer
// than any data file's record can be is refused at its line, so that input
// without end (/dev/zero) ends.
#include <strings.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "companion/data/data.h"
#include "companion/data/data_files.h"
#include "companion/data/data_text.h"
#include "data/declarations.h"
#include "data/ride_average.h"
#include "entry/messages.h"
#include "entry/paths.h"
#include "runtime/errors.h"
#include "runtime/files/files.h"
#include "runtime/owned.h"
#include "runtime/text.h"

namespace cz::companion {
namespace {

constexpr const char* kCommand = "import";
constexpr double kKeyCacheShare = 0.25;  // of the free memory, for each key file

struct Options {
  std::string name;
  std::string csv;
  bool replace = false;
  bool keep_duplicates = false;
};

// Fields whose value follows from the others when the CSV leaves it out or
// empty: what the form would have computed and stored.
struct Derived {
  const File* file;
  const char* field;
  void (*derive)();
};
const Derived kDerived[] = {
    {&LOG_FILE, "TTEMP", [] { keep_ride_average(LOG, ride_average_speed(LOG)); }},
};

// The longest record a data file can take as CSV, twice over: room for the
// blanks people leave around values and for a header of names.
std::size_t longest_record() {
  std::size_t most = 0;
  for (const DataFile& d : data_files()) {
    std::size_t bytes = 0;
    for (const FieldDecl& f : d.file.decl().fields) bytes += longest_text(f) + 1;
    most = std::max(most, bytes);
  }
  return 2 * most;
}

// Around a header's name or a value.
constexpr std::string_view kBlanks = " \t";

bool same_name(std::string_view a, const char* b) {
  return a.size() == std::strlen(b) && strncasecmp(a.data(), b, a.size()) == 0;
}

// The CSV file's records as records of the data file: the header read once,
// then each record's values stored into the file's record buffer.
class RecordReader {
 public:
  RecordReader(std::FILE* in, File& file, const std::string& shown)
      : csv_(in, longest_record()), file_(file), decl_(file.decl()), shown_(shown) {}

  // Reads the header; false after reporting what is wrong with it.
  bool read_header() {
    CsvRecord head;
    if (!csv_.next(&head)) {
      if (!report_csv_error()) report(0, "no header row: its first line must name the fields");
      return false;
    }
    column_of_.assign(decl_.fields.size(), kNone);
    bool sound = true;
    for (std::size_t c = 0; c < head.fields.size(); ++c) {
      const std::string_view title = trimmed(head.fields[c], kBlanks);
      std::size_t f = 0;
      while (f < decl_.fields.size() && !same_name(title, decl_.fields[f].name)) ++f;
      if (f == decl_.fields.size()) {
        report(head.line, "column " + std::string(title) + " is no field of " + decl_.dos_name);
        sound = false;
      } else if (column_of_[f] != kNone) {
        report(head.line, "column " + std::string(title) + " appears twice");
        sound = false;
      } else {
        column_of_[f] = c;
      }
    }
    columns_ = head.fields.size();
    return sound;
  }

  enum class Next { kRecord, kBad, kEnd, kFailed };
  // Stores the next record's values into the record buffer. kBad after
  // reporting every bad value of it; kFailed after reporting why the file
  // cannot be read on.
  Next next() {
    if (!csv_.next(&row_)) return report_csv_error() ? Next::kFailed : Next::kEnd;
    if (row_.fields.size() != columns_) {
      report(row_.line, "has " + std::to_string(row_.fields.size()) +
                            " fields where the header has " + std::to_string(columns_));
      return Next::kBad;
    }
    clear(file_);
    bool sound = true;
    for (std::size_t f = 0; f < decl_.fields.size(); ++f) {
      if (column_of_[f] == kNone) continue;
      const Status read =
          read_text(decl_, decl_.fields[f], row_.fields[column_of_[f]], file_.record());
      if (!read.ok()) {
        report(row_.line, std::string("field ") + decl_.fields[f].name + ": " + read.reason());
        sound = false;
      }
    }
    if (sound) derive_what_is_missing();
    return sound ? Next::kRecord : Next::kBad;
  }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  void derive_what_is_missing() {
    for (const Derived& d : kDerived) {
      if (d.file != &file_) continue;
      std::size_t f = 0;
      while (!same_name(decl_.fields[f].name, d.field)) ++f;
      if (column_of_[f] == kNone || trimmed(row_.fields[column_of_[f]], kBlanks).empty())
        d.derive();
    }
  }

  void report(std::int64_t line, const std::string& what) const {
    const std::string where = line > 0 ? ":" + std::to_string(line) : "";
    std::fprintf(stderr, "%s\n", shown(shown_ + where + ": " + what).c_str());
  }
  bool report_csv_error() const {
    if (csv_.status().ok()) return false;
    report(csv_.error_line(), csv_.status().reason());
    return true;
  }

  CsvReader csv_;
  File& file_;
  const FileDecl& decl_;
  const std::string& shown_;
  std::vector<std::size_t> column_of_;  // the column of each field; kNone: left out
  std::size_t columns_ = 0;
  CsvRecord row_;
};

// The records a data file held before the import, to tell a row that is one
// of them: their bytes side by side, and their order by those bytes.
class HeldRecords {
 public:
  // Reads every record of the open `file`.
  explicit HeldRecords(File& file) : size_(file.decl().record_size) {
    set(file);
    for (next(file); errorcode() == kNoError; next(file))
      bytes_.append(reinterpret_cast<const char*>(file.record()), size_);
    order_.resize(bytes_.size() / size_);
    std::iota(order_.begin(), order_.end(), std::size_t{0});
    std::sort(order_.begin(), order_.end(),
              [&](std::size_t a, std::size_t b) { return view(a) < view(b); });
  }

  // Whether the record at `r` is one of them, field for field.
  bool holds(const unsigned char* r) const {
    const std::string_view wanted(reinterpret_cast<const char*>(r), size_);
    return std::binary_search(order_.begin(), order_.end(), wanted,
                              [&](const auto& a, const auto& b) { return view(a) < view(b); });
  }

 private:
  // The held record i, and a record sought, alike for the comparisons.
  std::string_view view(std::size_t i) const { return {bytes_.data() + i * size_, size_}; }
  static std::string_view view(std::string_view s) { return s; }

  std::size_t size_;
  std::string bytes_;
  std::vector<std::size_t> order_;
};

// What the fill throws to abandon the change: the problems are reported.
struct Abandoned {};

struct Counts {
  std::int64_t stored = 0;
  std::int64_t held = 0;  // rows already in the file, skipped
  std::int64_t bad = 0;
};

// Reads every record into the file in one change; false after saying why
// nothing was written.
bool store_all(RecordReader& reader, const DataFile& d, const Options& o, const HeldRecords* held,
               Counts* n) {
  auto fill = [&] {
    for (;;) {
      switch (reader.next()) {
        case RecordReader::Next::kRecord:
          if (held && held->holds(d.file.record())) {
            ++n->held;
            break;
          }
          ++n->stored;
          if (n->bad == 0) return true;
          break;  // only checked: nothing more is stored
        case RecordReader::Next::kBad:
          ++n->bad;
          break;
        case RecordReader::Next::kEnd:
          if (n->bad > 0) throw Abandoned{};
          return false;
        case RecordReader::Next::kFailed:
          throw Abandoned{};
      }
    }
  };
  try {
    if (o.replace)
      replace_all(d.file, fill);
    else
      add_all(d.file, fill);
  } catch (const Abandoned&) {
    say(kCommand, "nothing imported" + (n->bad == 0 ? std::string()
                                                    : ": " + std::to_string(n->bad) +
                                                          (n->bad == 1 ? " bad row" : " bad rows") +
                                                          " in " + o.csv));
    return false;
  }
  if (errorcode() != kNoError) {
    say(kCommand, file_error("write", d.file) + "; nothing imported");
    return false;
  }
  return true;
}

// The data file opened, or made when it is missing (*made is then set).
bool open_or_create(const DataFile& d, bool* made) {
  switch (open_data_file(d, kCommand)) {
    case Opened::kOpen:
      return true;
    case Opened::kFailed:
      return false;
    case Opened::kMissing:
      break;
  }
  create(d.file);
  *made = errorcode() == kNoError;
  if (*made) return true;
  say(kCommand, file_error("make", d.file));
  return false;
}

void say_what_was_done(const DataFile& d, const Options& o, const Counts& n) {
  const std::string dat = d.file.decl().dos_name;
  std::string line = o.replace ? dat + " now holds the " + count_of(d, n.stored) + " of " + o.csv
                               : count_of(d, n.stored) + " added to " + dat;
  if (n.held > 0)
    line += "; " + std::to_string(n.held) + (n.held == 1 ? " row" : " rows") + " already in " +
            dat + ", skipped";
  std::printf("cadenzo import: %s\n", shown(line).c_str());
}

bool run(const Options& o) {
  const DataFile& d = *find_data_file(o.name);
  const PlacedPath csv = from_start_directory(o.csv);
  if (!csv.status.ok()) {
    say(kCommand, "cannot read " + o.csv + ": " + csv.status.reason());
    return false;
  }
  const UniqueFile in(std::fopen(csv.path.c_str(), "rb"));
  if (!in) {
    say(kCommand, "cannot read " + o.csv + ": " + std::strerror(errno));
    return false;
  }
  RecordReader reader(in.get(), d.file, o.csv);
  if (!reader.read_header()) {
    say(kCommand, "nothing imported");
    return false;
  }
  bool made = false;
  if (!open_or_create(d, &made)) return false;
  std::unique_ptr<HeldRecords> held;
  if (!o.replace && !o.keep_duplicates && !made) held = std::make_unique<HeldRecords>(d.file);
  // A key file's entries go in where their values fall: a page cache that
  // holds the key file spares a bulk add of rows in no order rereading it.
  for (std::size_t k = 0; k < d.file.decl().keys.size(); ++k)
    cache(Key{d.file, static_cast<int>(k)}, kKeyCacheShare);
  Counts n;
  const bool stored = store_all(reader, d, o, held.get(), &n);
  close(d.file);
  if (!stored) {
    if (made) erase_files(d.file);
    return false;
  }
  say_what_was_done(d, o, n);
  return true;
}

}  // namespace

std::function<bool()> define_import(CLI::App& sub) {
  auto o = std::make_shared<Options>();
  add_data_file_argument(sub, &o->name);
  sub.add_option("FILE", o->csv,
                 "the CSV file, with a header row naming its columns (a field left out is blank "
                 "or 0)")
      ->required();
  sub.add_flag("--replace", o->replace,
               "remove every record of the data file first, in the same change");
  sub.add_flag("--keep-duplicates", o->keep_duplicates,
               "also add the rows equal to a record the file holds already");
  return [o] { return run(*o); };
}

}  // namespace cz::companion
