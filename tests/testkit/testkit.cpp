/*
 * Puts the process or the file system into the state a test needs, and reads back what a program
 * left there. The guard objects make their change in the constructor and undo it in the
 * destructor, so guards over the same setting must end in the reverse order of their making.
 * HoldingChild instead keeps its state in a forked process, steered over two pipes. The free
 * functions keep nothing between calls.
 */
#include "tests/testkit/testkit.h"

#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "runtime/files/testing.h"

namespace cz::testkit {

ShortLockWait::ShortLockWait() {
  files_testing::set_lock_wait(250);
}

ShortLockWait::~ShortLockWait() {
  files_testing::set_lock_wait(0);
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "cadenzo-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload does not throw on a file system error, which in a destructor would end
  // the program.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

ScopedCwd::ScopedCwd(const std::string& dir) : previous_(std::filesystem::current_path().string()) {
  std::filesystem::current_path(dir);
}

ScopedCwd::~ScopedCwd() {
  std::error_code ec;
  std::filesystem::current_path(previous_, ec);
}

HoldingChild::HoldingChild(const std::function<bool()>& take) {
  int told[2], hold[2];
  if (pipe(told) != 0 || pipe(hold) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  // The child drops its copy of hold's write end, or its read below would never see the pipe
  // close.
  if (pid_ == 0) {
    ::close(hold[1]);
    const char answer = take() ? 'y' : 'n';
    (void)!write(told[1], &answer, 1);
    char c;
    (void)!read(hold[0], &c, 1);  // until released or orphaned
    // _exit skips the exit handlers and the flushing of stream buffers inherited from the parent.
    _exit(0);
  }
  ::close(told[1]);
  ::close(hold[0]);
  told_.reset(told[0]);
  hold_.reset(hold[1]);
}

bool HoldingChild::took_hold() {
  char answer = 0;
  // A child that dies before answering closes the pipe, so read gives 0 and the result is false.
  // The answer is consumed, so ask only once.
  return read(told_.get(), &answer, 1) == 1 && answer == 'y';
}

void HoldingChild::release() {
  if (pid_ <= 0) return;
  // Closing must precede the wait, or both processes would wait for each other. The -1 below lets
  // the destructor call this again without effect.
  hold_.close();
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

bool become_nobody() {
  // The group changes first, because a process that has given up root may no longer change it.
  return geteuid() != 0 ||
         (setresgid(65534, 65534, 65534) == 0 && setresuid(65534, 65534, 65534) == 0);
}

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();  // a read error (a directory) ends it quietly, where an iterator would throw
  return s.str();
}

std::map<std::string, std::string> directory_bytes(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    files[e.path().filename().string()] = file_bytes(e.path().string());
  return files;
}

void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> file_names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.push_back(e.path().filename());
  }
  std::sort(names.begin(), names.end());
  return names;
}

FileSizeLimit::FileSizeLimit(unsigned long bytes) {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  saved_ = limit.rlim_cur;
  saved_handler_ = signal(SIGXFSZ, SIG_IGN);  // the write fails instead
  // Only the soft limit changes; the hard one stays, so the destructor can raise the soft limit
  // again without privilege.
  limit.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = saved_;
  setrlimit(RLIMIT_FSIZE, &limit);
  signal(SIGXFSZ, saved_handler_);
}

std::string escaped(std::string_view bytes) {
  std::string out;
  // Unsigned, so that byte 0x80 gives \x80 and is not sign-extended.
  for (unsigned char c : bytes) {
    if (c == 0x1b) {
      out += "\\e";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

std::vector<std::string> query_rows(const std::string& path, const std::string& query,
                                    Opening opening) {
  sqlite3* db = nullptr;
  sqlite3_stmt* q = nullptr;
  std::vector<std::string> rows;
  int rc = sqlite3_open_v2(
      path.c_str(), &db,
      opening == Opening::kReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db, query.c_str(), -1, &q, nullptr);
  // SQLITE_OK admits the first step and SQLITE_ROW the later ones; a failed open or prepare skips
  // the loop with its code in rc.
  while (rc == SQLITE_OK || rc == SQLITE_ROW) {
    rc = sqlite3_step(q);
    if (rc != SQLITE_ROW) break;
    std::string row;
    for (int c = 0; c < sqlite3_column_count(q); ++c) {
      const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(q, c));
      if (c > 0) row += '|';
      row += t ? t : "NULL";
    }
    rows.push_back(row);
  }
  // A failure midway drops the rows already read. The message belongs to the connection, so it is
  // copied before the close.
  if (rc != SQLITE_DONE) rows = {std::string("ERROR: ") + sqlite3_errmsg(db)};
  sqlite3_finalize(q);
  sqlite3_close(db);
  return rows;
}

}  // namespace cz::testkit
