// cadenzo import NAME FILE.csv [--replace]: the records of a CSV file added
// to a data file, all of them or none.
//
// The file is read twice. The first reading checks everything (the header,
// every value of every record, companion/data_text.h) and reports each
// problem as FILE:LINE: field NAME: reason; with any problem nothing is
// written, not even a missing data file. The second reading fills the
// records into one change of the file services (add_all, or replace_all for
// --replace), so the records and their keys are on the disk together or not
// at all, and the write holds the file only as long as storing takes.
#include <strings.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "companion/command.h"
#include "companion/data_csv.h"
#include "companion/data_files.h"
#include "companion/data_text.h"
#include "runtime/errors.h"
#include "runtime/files/files.h"

namespace cz::companion {
namespace {

constexpr const char* kCommand = "import";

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
      const std::string why = read_text(f, row_.fields[c], record);
      if (!why.empty()) {
        report(row_.line, std::string("field ") + f.name + ": " + why);
        sound = false;
      }
    }
    return sound ? Next::kRecord : Next::kBad;
  }

  // Problems are reported only while `quiet` is false.
  bool quiet = false;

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
    if (quiet) return;
    const std::string where = line > 0 ? ":" + std::to_string(line) : "";
    std::fprintf(stderr, "%s%s: %s\n", shown_.c_str(), where.c_str(), what.c_str());
  }
  bool report_csv_error() const {
    if (csv_.error().empty()) return false;
    report(csv_.error_line(), csv_.error());
    return true;
  }

  CsvReader csv_;
  const FileDecl& decl_;
  const std::string& shown_;
  std::vector<std::size_t> columns_;  // the field of each column
  CsvRecord row_;
};

// The CSV file, open at its start, readable twice: a pipe or a terminal is
// copied into a temporary file first.
std::FILE* open_twice_readable(const std::string& path) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in || std::fseek(in, 0, SEEK_SET) == 0) return in;
  std::FILE* copy = std::tmpfile();
  char buf[1 << 16];
  std::size_t n;
  while (copy && (n = std::fread(buf, 1, sizeof buf, in)) > 0) {
    if (std::fwrite(buf, 1, n, copy) != n) {
      std::fclose(copy);
      copy = nullptr;
    }
  }
  std::fclose(in);
  if (copy) std::rewind(copy);
  return copy;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// The first reading: every problem reported. The number of records, or -1.
std::int64_t check_all(std::FILE* in, const FileDecl& decl, const std::string& shown) {
  RecordReader reader(in, decl, shown);
  if (!reader.read_header()) return -1;
  std::vector<unsigned char> record(decl.record_size);
  std::int64_t records = 0, bad = 0;
  for (;;) {
    const RecordReader::Next n = reader.next(record.data());
    if (n == RecordReader::Next::kEnd) break;
    if (n == RecordReader::Next::kFailed) return -1;
    if (n == RecordReader::Next::kBad) ++bad;
    ++records;
  }
  if (bad == 0) return records;
  say(kCommand, "nothing imported: " + std::to_string(bad) + (bad == 1 ? " bad row" : " bad rows") +
                    " in " + shown);
  return -1;
}

// What the fill throws when the second reading does not find what the first
// did (the file changed in between): the change is rolled back.
struct ChangedMeanwhile {};

// The second reading, into the file in one change.
bool store_all(std::FILE* in, const DataFile& d, const Options& o) {
  RecordReader reader(in, d.file.decl(), o.csv);
  reader.quiet = true;
  auto fill = [&] {
    switch (reader.next(d.file.record())) {
      case RecordReader::Next::kRecord:
        return true;
      case RecordReader::Next::kEnd:
        return false;
      default:
        throw ChangedMeanwhile{};
    }
  };
  try {
    if (!reader.read_header()) throw ChangedMeanwhile{};
    if (o.replace)
      replace_all(d.file, fill);
    else
      add_all(d.file, fill);
  } catch (const ChangedMeanwhile&) {
    say(kCommand, o.csv + " changed while it was read; nothing imported");
    return false;
  }
  if (errorcode() != kNoError) {
    say(kCommand, "cannot write " + std::string(d.file.decl().dos_name) + ": " + error() +
                      " (error " + std::to_string(errorcode()) + "); nothing imported");
    return false;
  }
  return true;
}

// The data file opened, or made when it is missing.
bool open_or_create(const DataFile& d) {
  switch (open_data_file(d, kCommand)) {
    case Opened::kOpen:
      return true;
    case Opened::kFailed:
      return false;
    case Opened::kMissing:
      break;
  }
  create(d.file);
  if (errorcode() == kNoError) return true;
  say(kCommand, "cannot make " + std::string(d.file.decl().dos_name) + ": " + error() + " (error " +
                    std::to_string(errorcode()) + ")");
  return false;
}

int run(const Options& o) {
  const DataFile& d = *find_data_file(o.name);
  std::unique_ptr<std::FILE, FileCloser> in(open_twice_readable(from_start_directory(o.csv)));
  if (!in) {
    say(kCommand, "cannot read " + o.csv + ": " + std::strerror(errno));
    return kFailed;
  }
  const std::int64_t records = check_all(in.get(), d.file.decl(), o.csv);
  if (records < 0) return kFailed;
  std::rewind(in.get());
  if (!open_or_create(d)) return kFailed;
  const bool stored = store_all(in.get(), d, o);
  close(d.file);
  if (!stored) return kFailed;
  const std::string dat = d.file.decl().dos_name;
  if (o.replace)
    std::printf("cadenzo import: %s now holds the %s of %s\n", dat.c_str(),
                count_of(d, records).c_str(), o.csv.c_str());
  else
    std::printf("cadenzo import: %s added to %s\n", count_of(d, records).c_str(), dat.c_str());
  return kDone;
}

std::function<int()> define(CLI::App& sub) {
  auto o = std::make_shared<Options>();
  add_data_file_argument(sub, &o->name);
  sub.add_option("FILE", o->csv, "the CSV file, with a header row naming every field")->required();
  sub.add_flag("--replace", o->replace,
               "remove every record of the data file first, in the same change");
  return [o] { return run(*o); };
}

}  // namespace

const Command kImportCommand{"import", "adds the records of a CSV file to a data file, all or none",
                             true, define};

}  // namespace cz::companion
