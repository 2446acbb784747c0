// cadenzo export NAME [--out FILE]: a data file as CSV (companion/data_csv.h),
// a header of the field names, then one record per line in the order of the
// file's first key, each value as companion/data_text.h writes it. A missing
// data file is exported as an empty one; the file is read as it is, as one
// committed state, and nothing is written in the data directory
// (read_data_file()). --out writes a file of its own
// beside FILE and puts it in FILE's place once it is complete, so a failed
// export leaves FILE as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include "companion/data/data.h"
#include "companion/data/data_files.h"
#include "companion/data/data_text.h"
#include "entry/messages.h"
#include "entry/paths.h"
#include "runtime/errors.h"
#include "runtime/files/files.h"
#include "runtime/owned.h"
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

// Where the CSV goes: standard output, or a new file put in place at the end.
class Output {
 public:
  explicit Output(const std::string& path) : path_(path) {}
  ~Output() {
    if (!tmp_.empty()) unlink(tmp_.c_str());
  }

  bool open() {
    if (path_.empty()) {
      out_ = stdout;
      return true;
    }
    tmp_ = path_ + ".XXXXXX";
    UniqueFd fd(mkstemp(tmp_.data()));
    if (!fd) {
      tmp_.clear();
      return fail(errno);
    }
    // As any new file: what the umask leaves of read and write for all.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd.get(), 0666 & ~mask);
    file_.reset(fdopen(fd.get(), "wb"));
    if (!file_) return fail(errno);
    fd.release();  // the stream's now
    out_ = file_.get();
    return true;
  }

  bool write(const std::string& bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), out_) == bytes.size() || fail(errno);
  }

  bool finish() {
    if (!file_) return std::fflush(stdout) == 0 || fail(errno);
    // On the disk before it takes the name: a crash after the rename must not
    // leave an empty file where the last export was.
    const bool synced = std::fflush(out_) == 0 && fdatasync(fileno(out_)) == 0;
    const int sync_error = errno;
    out_ = nullptr;
    if (const int err = file_.close(); err != 0) return fail(err);
    if (!synced) return fail(sync_error);
    if (rename(tmp_.c_str(), path_.c_str()) != 0) return fail(errno);
    tmp_.clear();
    return true;
  }

  // What went wrong, said once.
  const Status& status() const { return status_; }

 private:
  bool fail(int err) {
    if (status_.ok())
      status_ = Status::from_errno(
          err, "cannot write " + (path_.empty() ? std::string("to standard output") : path_));
    return false;
  }

  std::string path_, tmp_;
  Status status_;
  UniqueFile file_;           // the new file, until it is closed
  std::FILE* out_ = nullptr;  // where the bytes go: file_ or standard output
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
bool write_records(File& file, Output& output, std::string* pending) {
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
  const PlacedPath out = from_start_directory(o.out == "-" ? "" : o.out);
  if (!out.status.ok()) {
    say(kCommand, "cannot write " + o.out + ": " + out.status.reason());
    return false;
  }
  const Opened opened = read_data_file(d, kCommand);
  if (opened == Opened::kFailed) return false;
  Output output(out.path);
  std::string buffer = header(d.file.decl());
  bool written = output.open();
  if (written && opened == Opened::kOpen) written = write_records(d.file, output, &buffer);
  close(d.file);
  written = written && output.write(buffer) && output.finish();
  if (!written) {
    say(kCommand, output.status().reason());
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
