// What the tests of export, import and check share: running a command in
// this process as `cadenzo --data DIR ...` would, the fixtures, and another
// SQLite tool's work on the files.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "companion/companion.h"
#include "tests/testkit/testkit.h"

namespace cz::testkit {

struct Ran {
  int code = -1;
  std::string out, err;
};

// Runs `cadenzo --data dir args...` here, standard output and error
// captured; relative paths in `args` are taken from the current directory.
// This process holds the data directory from the first command on.
inline Ran cadenzo(const std::string& dir, std::vector<std::string> args) {
  args.insert(args.begin(), {"--data", dir});
  const std::string here = std::filesystem::current_path().string();
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  Ran r;
  r.code = run_companion(args);
  std::fflush(stdout);
  std::fflush(stderr);
  r.out = ::testing::internal::GetCapturedStdout();
  r.err = ::testing::internal::GetCapturedStderr();
  std::filesystem::current_path(here);
  return r;
}

inline std::string fixture(const std::string& name) {
  return (std::filesystem::path(__FILE__).parent_path() / "fixtures" / name).string();
}

// Lines as a CSV file ends them.
inline std::string crlf(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

// The five data files, each with the fixture that holds it.
inline const std::vector<std::string>& file_names() {
  static const std::vector<std::string> names = {"PERSON", "BIKE", "LOG", "GEAR", "CALORIE"};
  return names;
}

// Fills the data directory `dir` with the five fixtures, imported.
inline void fill(const std::string& dir) {
  for (const std::string& name : file_names())
    ASSERT_EQ(cadenzo(dir, {"import", name, fixture(name + ".csv")}).code, 0) << name;
}

// SQL run on a file as another SQLite program would run it.
inline void other_tool(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* message = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
      << (message ? message : "");
  sqlite3_free(message);
  sqlite3_close(db);
}

}  // namespace cz::testkit
