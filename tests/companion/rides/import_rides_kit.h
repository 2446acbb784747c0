// The fixture of the tests of cadenzo import-rides run in this process: a
// data directory of its own, the command run from the fixtures' folder or
// another, its exit code and what it said, and the rides it left in the log.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "companion/companion.h"
#include "data/declarations.h"
#include "tests/testkit/testkit.h"

namespace cz::testkit {

inline const std::string kRideFixtures =
    (std::filesystem::path(__FILE__).parent_path() / "fixtures").string();

struct Outcome {
  int code;
  std::string out, err;
};

// An environment variable set for the object's life.
class ScopedEnv : Uncopyable {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
    tzset();
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
    tzset();
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class ImportRidesTest : public ::testing::Test {
 protected:
  // Runs `cadenzo --data DATA import-rides ARGS...` from `from` (the
  // fixtures unless told), in UTC unless TZ is set otherwise around it.
  Outcome run(std::vector<std::string> args, const std::string& from = kRideFixtures) {
    args.insert(args.begin(), {"--data", data_->path(), "import-rides"});
    ScopedCwd cwd(from);
    std::optional<ScopedEnv> utc;
    if (std::getenv("TZ") == nullptr) utc.emplace("TZ", "UTC0");
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int code = run_companion(args);
    Outcome r{code, ::testing::internal::GetCapturedStdout(),
              ::testing::internal::GetCapturedStderr()};
    close(LOG_FILE);
    close(BIKE);
    return r;
  }

  // Every ride in the log, in date order.
  std::vector<LogRecord> log() {
    std::vector<LogRecord> rides;
    ScopedCwd cwd(data_->path());
    open(LOG_FILE);
    if (errorcode() != 0) return rides;
    set(LOG_BYDATE);
    for (next(LOG_FILE); errorcode() == 0; next(LOG_FILE)) rides.push_back(LOG);
    close(LOG_FILE);
    return rides;
  }

  bool log_exists() const { return std::filesystem::exists(data_->file("LOG.DAT")); }

  // A file of `bytes` among the test's own files; its full path.
  std::string write(const std::string& name, const std::string& bytes) {
    write_file(files_.file(name), bytes);
    return files_.file(name);
  }

  void new_data() { data_ = std::make_unique<TempDir>(); }

  std::unique_ptr<TempDir> data_ = std::make_unique<TempDir>();
  TempDir files_;
};

}  // namespace cz::testkit
