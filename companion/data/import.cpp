// cadenzo import NAME FILE.csv [--replace]: the records of a CSV file added
// to a data file, all of them or none.
//
// The header is checked first, before the data file is touched. Then the
// records are read once, into one change of the file services (add_all, or
// replace_all for --replace), so that the records and their keys are on the
// disk together or not at all. Every value is checked as it is read
// (companion/data_text.h) and each problem reported as FILE:LINE: field
// NAME: reason; after the first bad record no more are stored, the rest are
// only checked, and at the end the change is abandoned: nothing is written.
// A data file the import had to make is removed again then.
#include <strings.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "companion/data/data.h"
#include "companion/data/data_files.h"
#include "companion/data/data_text.h"
#include "entry/messages.h"
#include "entry/paths.h"
#include "runtime/errors.h"
#include "runtime/files/files.h"
#include "runtime/owned.h"

namespace cz::companion {
namespace {

constexpr const char* kCommand = "import";
constexpr double kKeyCacheShare = 0.25;  // of the free memory, for each key file

struct Options {
  std::string name;
  std::string csv;
  bool replace = false;
};

// The CSV file's records as records of the data file: the header read once,
// then each record's values stored into a record buffer.
class RecordReader {
 public:
  RecordReader(std::FILE* in, const FileDecl& decl, const std::string& shown)
      : csv_(in), decl_(decl), shown_(shown) {}

  // Reads the header; false after reporting what is wrong with it.
  bool read_header() {
    CsvRecord head;
    if (!csv_.next(&head)) {
      if (!report_csv_error()) report(0, "no header row: its first line must name the fields");
      return false;
    }
    std::vector<bool> named(decl_.fields.size(), false);
    bool sound = true;
    for (const std::string& column : head.fields) {
      const std::string_view title = trimmed(column);
      std::size_t f = 0;
      while (f < decl_.fields.size() && !same_name(title, decl_.fields[f].name)) ++f;
      if (f == decl_.fields.size()) {
        report(head.line, "column " + std::string(title) + " is no field of " + decl_.dos_name);
        sound = false;
      } else if (named[f]) {
        report(head.line, "column " + std::string(title) + " appears twice");
        sound = false;
      }
      if (f < decl_.fields.size()) named[f] = true;
      columns_.push_back(f);
    }
    for (std::size_t f = 0; f < decl_.fields.size(); ++f) {
      if (!named[f]) {
        report(head.line, std::string("no column for field ") + decl_.fields[f].name);
        sound = false;
      }
    }
    return sound;
  }

  enum class Next { kRecord, kBad, kEnd, kFailed };
  // Stores the next record's values into `record`. kBad after reporting
  // every bad value of it; kFailed after reporting why the file cannot be
  // read on.
  Next next(unsigned char* record) {
    if (!csv_.next(&row_)) return report_csv_error() ? Next::kFailed : Next::kEnd;
    if (row_.fields.size() != columns_.size()) {
      report(row_.line, "has " + std::to_string(row_.fields.size()) +
                            " fields where the header has " + std::to_string(columns_.size()));
      return Next::kBad;
    }
    bool sound = true;
    for (std::size_t c = 0; c < columns_.size(); ++c) {
      const FieldDecl& f = decl_.fields[columns_[c]];
      const Status read = read_text(f, row_.fields[c], record);
      if (!read.ok()) {
        report(row_.line, std::string("field ") + f.name + ": " + read.reason());
        sound = false;
      }
    }
    return sound ? Next::kRecord : Next::kBad;
  }

 private:
  static std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
  }
  static bool same_name(std::string_view a, const char* b) {
    return a.size() == std::strlen(b) && strncasecmp(a.data(), b, a.size()) == 0;
  }

  void report(std::int64_t line, const std::string& what) const {
    const std::string where = line > 0 ? ":" + std::to_string(line) : "";
    std::fprintf(stderr, "%s%s: %s\n", shown_.c_str(), where.c_str(), what.c_str());
  }
  bool report_csv_error() const {
    if (csv_.status().ok()) return false;
    report(csv_.error_line(), csv_.status().reason());
    return true;
  }

  CsvReader csv_;
  const FileDecl& decl_;
  const std::string& shown_;
  std::vector<std::size_t> columns_;  // the field of each column
  CsvRecord row_;
};

// What the fill throws to abandon the change: the problems are reported.
struct Abandoned {};

// Reads every record into the file in one change; false after saying why
// nothing was written.
bool store_all(RecordReader& reader, const DataFile& d, const Options& o, std::int64_t* records) {
  std::int64_t bad = 0;
  auto fill = [&] {
    for (;;) {
      switch (reader.next(d.file.record())) {
        case RecordReader::Next::kRecord:
          ++*records;
          if (bad == 0) return true;
          break;  // only checked: nothing more is stored
        case RecordReader::Next::kBad:
          ++*records;
          ++bad;
          break;
        case RecordReader::Next::kEnd:
          if (bad > 0) throw Abandoned{};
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
    say(kCommand, "nothing imported" +
                      (bad == 0 ? std::string()
                                : ": " + std::to_string(bad) +
                                      (bad == 1 ? " bad row" : " bad rows") + " in " + o.csv));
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
  RecordReader reader(in.get(), d.file.decl(), o.csv);
  if (!reader.read_header()) {
    say(kCommand, "nothing imported");
    return false;
  }
  bool made = false;
  if (!open_or_create(d, &made)) return false;
  // A key file's entries go in where their values fall: a page cache that
  // holds the key file spares a bulk add of rows in no order rereading it.
  for (std::size_t k = 0; k < d.file.decl().keys.size(); ++k)
    cache(Key{d.file, static_cast<int>(k)}, kKeyCacheShare);
  std::int64_t records = 0;
  const bool stored = store_all(reader, d, o, &records);
  close(d.file);
  if (!stored) {
    if (made) erase_files(d.file);
    return false;
  }
  const std::string dat = d.file.decl().dos_name;
  if (o.replace)
    std::printf("cadenzo import: %s now holds the %s of %s\n", dat.c_str(),
                count_of(d, records).c_str(), o.csv.c_str());
  else
    std::printf("cadenzo import: %s added to %s\n", count_of(d, records).c_str(), dat.c_str());
  return true;
}

}  // namespace

std::function<bool()> define_import(CLI::App& sub) {
  auto o = std::make_shared<Options>();
  add_data_file_argument(sub, &o->name);
  sub.add_option("FILE", o->csv, "the CSV file, with a header row naming every field")->required();
  sub.add_flag("--replace", o->replace,
               "remove every record of the data file first, in the same change");
  return [o] { return run(*o); };
}

}  // namespace cz::companion
