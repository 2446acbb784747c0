// cadenzo export NAME [--out FILE]: a data file as CSV (companion/data_csv.h),
// a header of the field names, then one record per line in the order of the
// file's first key, each value as companion/data_text.h writes it. A missing
// data file is exported as an empty one; the file is read as it is, as one
// committed state, and nothing is written in the data directory
// (read_data_file()). --out FILE is an output as runtime/output.h tells (a
// file replaced whole once the CSV is complete, so a failed export leaves it
// as it was; a device or FIFO written directly; never a file of the data
// directory); "-" or no --out is standard output.
#include <CLI/CLI.hpp>
#include <memory>
#include <optional>
#include <string>

#include "companion/data/data.h"
#include "companion/data/data_files.h"
#include "companion/data/data_text.h"
#include "entry/messages.h"
#include "runtime/errors.h"
#include "runtime/files/files.h"
#include "runtime/output.h"
#include "runtime/status.h"

namespace cz::companion {
namespace {

constexpr const char* kCommand = "export";
constexpr std::size_t kFlushBytes = 1 << 20;
constexpr double kDataCacheShare = 0.25;  // of the free memory

struct Options {
  std::string name;
  std::string out;  // empty or "-": standard output
};

std::string header(const FileDecl& decl) {
  std::string line;
  for (std::size_t i = 0; i < decl.fields.size(); ++i) {
    if (i > 0) line += ',';
    line += decl.fields[i].name;
  }
  return line.append(kCsvRecordEnd);
}

// The record in the buffer as one line of CSV.
void append_record(const FileDecl& decl, const unsigned char* record, std::string* text,
                   std::string* out) {
  for (std::size_t i = 0; i < decl.fields.size(); ++i) {
    if (i > 0) *out += ',';
    text->clear();
    append_text(decl.fields[i], record, text);
    append_csv_field(*text, out);
  }
  out->append(kCsvRecordEnd);
}

// Writes every record in key order; false when the output failed.
bool write_records(File& file, OutputFile& output, std::string* pending) {
  const FileDecl& decl = file.decl();
  std::string text;
  // Key order visits the records' pages in no order of their own: a page
  // cache that holds much of the data file spares reading them again.
  buffer(file, kDataCacheShare);
  set(Key{file, 0});
  for (next(file); errorcode() == kNoError; next(file)) {
    append_record(decl, file.record(), &text, pending);
    if (pending->size() >= kFlushBytes) {
      if (!output.write(*pending)) return false;
      pending->clear();
    }
  }
  return true;
}

bool run(const Options& o) {
  const DataFile& d = *find_data_file(o.name);
  std::optional<OutputFile> output = open_output(kCommand, o.out);
  if (!output) return false;
  const Opened opened = read_data_file(d, kCommand);
  if (opened == Opened::kFailed) return false;
  std::string buffer = header(d.file.decl());
  bool written = true;
  if (opened == Opened::kOpen) written = write_records(d.file, *output, &buffer);
  close(d.file);
  written = written && output->write(buffer) && output->commit().ok();
  if (!written) {
    say(kCommand, output_failure(o.out, output->status()));
    return false;
  }
  return true;
}

}  // namespace

std::function<bool()> define_export(CLI::App& sub) {
  auto o = std::make_shared<Options>();
  add_data_file_argument(sub, &o->name);
  sub.add_option("--out", o->out, "the CSV file to write (default: standard output)");
  return [o] { return run(*o); };
}

}  // namespace cz::companion
