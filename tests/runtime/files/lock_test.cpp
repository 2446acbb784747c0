// One cadenzo per data directory: a second process is told, the first keeps
// the directory, and nothing is written into it.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "runtime/files/files.h"
#include "tests/testkit/testkit.h"

namespace cz::testkit {
namespace {

int entries(const std::string& dir) {
  int n = 0;
  DIR* d = opendir(dir.c_str());
  while (readdir(d)) ++n;
  closedir(d);
  return n;
}

TEST(DataDirectoryLock, SecondProcessIsRefusedUntilTheFirstEnds) {
  testkit::TempDir dir;
  HoldingChild first([&] { return lock_data_directory(dir.path()).lock == DirectoryLock::kTaken; });
  ASSERT_TRUE(first.took_hold());

  // Tried in a child, so that this test process never holds the lock itself.
  auto try_lock = [&] {
    pid_t p = fork();
    if (p == 0) {
      const DirectoryLockResult locked = lock_data_directory(dir.path());
      switch (locked.lock) {
        case DirectoryLock::kTaken:
          _exit(0);
        case DirectoryLock::kInUse:
          _exit(locked.reason.find("in use by another cadenzo") != std::string::npos ? 1 : 3);
        case DirectoryLock::kUnusable:
          _exit(2);
      }
    }
    int status = 0;
    waitpid(p, &status, 0);
    return WEXITSTATUS(status);
  };
  EXPECT_EQ(try_lock(), 1);
  EXPECT_EQ(entries(dir.path()), 2);  // . and .. only
  first.release();
  EXPECT_EQ(try_lock(), 0);
}

TEST(DataDirectoryLock, TheHolderMayAskAgain) {
  testkit::TempDir dir;
  pid_t p = fork();
  if (p == 0) {
    bool twice = lock_data_directory(dir.path()).lock == DirectoryLock::kTaken &&
                 lock_data_directory(dir.path()).lock == DirectoryLock::kTaken;
    _exit(twice ? 0 : 1);
  }
  int status = 0;
  waitpid(p, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(DataDirectoryLock, MissingDirectoryIsExplained) {
  // Not "in use": a script that retries on that code would wait for ever.
  const DirectoryLockResult locked = lock_data_directory("/nonexistent/cadenzo");
  EXPECT_EQ(locked.lock, DirectoryLock::kUnusable);
  EXPECT_NE(locked.reason.find("/nonexistent/cadenzo"), std::string::npos);
}

}  // namespace
}  // namespace cz::testkit
