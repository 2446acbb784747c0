#include "tests/testkit/files/power_loss.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <vector>

#include "runtime/files/testing.h"
#include "tests/testkit/files/fault_vfs.h"
#include "tests/testkit/testkit.h"

namespace cz::testkit {
namespace {

namespace fs = std::filesystem;

constexpr int kFinished = 0;
constexpr int kWorkFailed = 3;
// More steps than any work a test puts under a power loss takes: a bound on
// the runs should one never get to its end.
constexpr int kMostSteps = 20000;

// The regular files of the current directory, to put back before each run.
class Snapshot {
 public:
  Snapshot() {
    for (const fs::directory_entry& e : fs::directory_iterator("."))
      if (e.is_regular_file())
        files_[e.path().filename()] = {file_bytes(e.path()), fs::status(e.path()).permissions()};
  }
  void put_back() const {
    for (const fs::directory_entry& e : fs::directory_iterator(".")) fs::remove_all(e.path());
    for (const auto& [name, file] : files_) {
      write_file(name, file.bytes);
      fs::permissions(name, file.mode);
    }
  }

 private:
  struct File {
    std::string bytes;
    fs::perms mode;
  };
  std::map<std::string, File> files_;
};

// The child: the work with writes held, power lost at `step` or after it.
[[noreturn]] void run_child(const std::function<bool()>& work, int step) {
  const int quiet = ::open("/dev/null", O_WRONLY);
  dup2(quiet, STDOUT_FILENO);
  dup2(quiet, STDERR_FILENO);
  files_testing::use_vfs(FaultVfs::kName);
  FaultVfs& vfs = FaultVfs::instance();
  vfs.hold_writes(static_cast<unsigned>(step));
  vfs.lose_power_at(step);
  const bool done = work();
  vfs.lose_power(done ? kFinished : kWorkFailed);
}

}  // namespace

int lose_power_at_every_step(const std::function<bool()>& work,
                             const std::function<void(const PowerLoss&)>& check) {
  const Snapshot before;
  for (int step = 0; step < kMostSteps; ++step) {
    before.put_back();
    const pid_t child = fork();
    if (child == 0) run_child(work, step);
    int status = 0;
    waitpid(child, &status, 0);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (code != kFinished && code != FaultVfs::kPowerLost) {
      ADD_FAILURE() << "the work "
                    << (code == kWorkFailed ? "failed" : "ended with " + std::to_string(code))
                    << " in the run that lost power at step " << step;
      return step + 1;
    }
    check({step, code == kFinished});
    if (code == kFinished || ::testing::Test::HasFailure()) return step + 1;
  }
  ADD_FAILURE() << "the work did not end within " << kMostSteps << " steps";
  return kMostSteps;
}

std::string absent_or_complete(const std::string& path) {
  if (!fs::exists(path)) return "";
  if (fs::file_size(path) == 0) return path + " is empty";
  const std::vector<std::string> found = query_rows(
      path,
      "SELECT (SELECT count(*) FROM META) || ' ' || integrity_check FROM pragma_integrity_check",
      Opening::kRollingBack);
  if (found != std::vector<std::string>{"1 ok"}) return path + " is torn: " + found.front();
  return "";
}

}  // namespace cz::testkit
