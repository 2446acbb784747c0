// Helpers shared by the tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cz::testkit {

// A fresh empty directory under the system's temporary directory, removed
// with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Makes `dir` the current directory for the object's life.
class ScopedCwd {
 public:
  explicit ScopedCwd(const std::string& dir);
  ~ScopedCwd();
  ScopedCwd(const ScopedCwd&) = delete;
  ScopedCwd& operator=(const ScopedCwd&) = delete;

 private:
  std::string previous_;
};

// The whole of the file at `path`, byte for byte; empty when it cannot be
// read (missing, a directory).
std::string file_bytes(const std::string& path);

// Makes the file at `path` hold exactly `bytes`.
void write_file(const std::string& path, std::string_view bytes);

// Bytes as a C string literal would spell them, with \e for ESC: terminal
// input and output in a failure message.
std::string escaped(std::string_view bytes);

// The rows a query gives on the SQLite database at `path` (opened read-only,
// as another tool would), each row's values joined by '|', NULL as "NULL";
// a failure gives one row "ERROR: <what SQLite said>".
std::vector<std::string> query_rows(const std::string& path, const std::string& query);

}  // namespace cz::testkit
