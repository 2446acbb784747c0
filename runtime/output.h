// Outputs a user names: the one way every file the program writes for a
// person (a CSV export, a chart, a PDF, the pdf: printer) reaches its path,
// so that no output costs the user a file and none is left half made.
//
//   the path names                the output
//   a regular file, or nothing    written beside it (NAME.XXXXXX in the same
//                                 directory), made durable, given the old
//                                 file's mode (a new one: 0666 less the umask)
//                                 and, where this process may, its owner and
//                                 group, then renamed over the name and the
//                                 directory synced: the name holds the old
//                                 file or the whole new one, never a part
//   a symbolic link               what it points to, by these rules (a link
//                                 to nothing: the file it names is made); the
//                                 link stays a link
//   a device, FIFO or socket      written directly
//   a descriptor of this process  written directly, through the descriptor
//   (/dev/stdout, /dev/fd/N)      whatever it is (a terminal, a pipe, a file
//                                 the shell opened)
//   a directory                   refused
//   a file the caller forbids     refused: a data file, the command's input
//
// A refusal touches nothing. Forbidden files are matched by what they are,
// through links and hard links: an existing one by its device and inode
// (when it is the regular file the output would write), a missing one by
// its directory and name.
//
// While the new file has its temporary name, a signal that ends the process
// removes it first (the disposition found before then takes its course), so
// that after a failure or a catchable signal the temporary file is gone and
// the old file is as it was.
//
// Reasons name the step and the path that failed ("open /tmp/x/out.pdf: No
// such file or directory", "write P: No space left on device", "replace P:
// Is a directory"), with the errno kept; a forbidden file's reason is "it is
// WHAT" (err 0). REQUIRES: one OutputFile that replaces a file at a time in
// a process (the signal handler keeps one name).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <span>
#include <string>
#include <string_view>

#include "runtime/owned.h"
#include "runtime/status.h"

namespace cz {
namespace output_detail {
struct OutputPlace;
}

// A file no output may be: `path` (absolute, or from the current directory)
// and what it is, for the refusal ("a data file of the data directory").
struct ForbiddenOutput {
  std::string path;
  std::string what;
};

class OutputFile {
 public:
  // What a FIFO without a reader does to open(): waits for one (a command
  // writing into a pipe a person reads from), or fails at once with ENXIO
  // (the printer, which must not freeze the program).
  enum class Fifo { kWaitForReader, kNoWait };

  // Opens where the bytes for `path` go, by the table above.
  OutputFile(const std::string& path, std::span<const ForbiddenOutput> forbidden,
             Fifo fifo = Fifo::kWaitForReader);
  // Writes into the descriptor `fd` of this process (standard output for
  // "-"), refused when it is a forbidden file.
  static OutputFile descriptor(int fd, std::span<const ForbiddenOutput> forbidden);
  // An output never committed: its new file removed, the old one kept.
  ~OutputFile();
  OutputFile(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  OutputFile& operator=(OutputFile&&) = delete;

  // Ok while every step so far worked; else the first failure.
  const Status& status() const { return status_; }
  // The failure is a refusal: a directory or a forbidden file, nothing touched.
  bool refused() const { return refused_; }
  // Where the output goes, every link followed ("standard output" for that
  // descriptor).
  const std::string& path() const { return path_; }
  // It is written beside its name and renamed over it at commit().
  bool replaces() const { return !temporary_.empty(); }

  // Writes all of `bytes`, gathered into writes of kWriteBytes or more
  // (cairo hands a PDF over some forty bytes at a time); false, status()
  // saying why, once anything failed.
  static constexpr std::size_t kWriteBytes = 64 * 1024;
  bool write(std::string_view bytes);
  // Completes the output: a replaced file made durable, given its mode and
  // owner and renamed over its name. status() afterwards, ok when done.
  const Status& commit();

 private:
  OutputFile() = default;
  void open(const output_detail::OutputPlace& place, std::span<const ForbiddenOutput> forbidden,
            Fifo fifo);
  void open_beside(const struct stat* old);
  bool put_in_place();
  bool write_out(std::string_view bytes);
  bool flush();
  bool fail(int err, const char* step);

  std::string path_;       // where the output ends up, links followed
  std::string temporary_;  // the new file's name until it is renamed
  UniqueFd fd_;            // the new file, or the device, FIFO or socket
  int direct_fd_ = -1;     // a descriptor of this process, not ours to close
  std::string buffer_;     // bytes not written yet
  Status status_;
  bool refused_ = false;
  bool committed_ = false;
  mode_t mode_ = 0;  // the new file's, and its owner's when it replaces one
  uid_t owner_ = static_cast<uid_t>(-1);
  gid_t group_ = static_cast<gid_t>(-1);
};

// Whether `path` leads, through its links, to a forbidden file: the refusal
// as OutputFile would give it ("it is WHAT"), or ok, with nothing opened or
// made. For a destination checked once, when the program starts (the
// printer's file, appended to); a directory there is left to the write,
// whose failure can be mended and retried.
Status forbidden_output(const std::string& path, std::span<const ForbiddenOutput> forbidden);

// ---- for the tests -------------------------------------------------------------

// The calls that make a replaced file durable and put it in place, so that a
// test can stand for a disk that loses what was not synced when the power
// went. Each behaves as the system call of its name.
struct OutputDisk {
  ssize_t (*write)(int fd, const void* bytes, size_t n);
  int (*datasync)(int fd);
  int (*rename)(const char* from, const char* to);
  int (*sync_directory)(int fd);
};
// The system's calls, the default.
const OutputDisk& system_output_disk();
// Puts `disk` under every OutputFile from now on; REQUIRES it outlives them.
void use_output_disk(const OutputDisk& disk);

}  // namespace cz
