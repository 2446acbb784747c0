#include "entry/data_directory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <utility>

#include "entry/outputs.h"
#include "entry/paths.h"
#include "runtime/files/files.h"
#include "runtime/owned.h"

namespace cz {
namespace {

namespace fs = std::filesystem;

DataDirectory refused(Status why, int exit_code) {
  return {"", std::move(why), exit_code};
}

}  // namespace

Status check_data_directory(const std::string& dir) {
  std::error_code ec;
  const fs::file_status status = fs::status(dir, ec);
  if (!fs::exists(status))
    return Status::failure("the data directory '" + dir + "' does not exist");
  if (!fs::is_directory(status)) return Status::failure("'" + dir + "' is not a directory");
  return {};
}

Status check_current_directory(const std::string& shown_as) {
  // Reading it is what the lock and every file name need: an open of the
  // directory itself, then a name looked up in it.
  const UniqueFd fd(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd && faccessat(fd.get(), ".", X_OK, AT_EACCESS) == 0) return {};
  const int err = errno;
  return Status::from_errno(err, "cannot read the data directory '" + shown_as + "'");
}

DataDirectory enter_data_directory(const std::string& given) {
  if (!given.empty()) {
    if (Status problem = check_data_directory(given); !problem.ok()) {
      return refused(std::move(problem), kExitUsage);
    }
    if (chdir(given.c_str()) != 0) {
      const int err = errno;
      return refused(Status::from_errno(err, "cannot enter the data directory '" + given + "'"),
                     kExitDataDirectory);
    }
  }
  std::error_code gone;
  std::string path = fs::current_path(gone).string();
  if (gone) {
    return refused(
        Status::failure("cannot use the current directory as the data directory: " + gone.message(),
                        gone.value()),
        kExitDataDirectory);
  }
  if (Status problem = check_current_directory(path); !problem.ok()) {
    return refused(std::move(problem), kExitDataDirectory);
  }
  note_data_directory(path);
  return {std::move(path), {}, kExitNormal};
}

DataDirectory take_data_directory(DataDirectory dir) {
  if (!dir.status.ok()) return dir;
  const DirectoryLockResult locked = lock_data_directory(dir.path);
  switch (locked.lock) {
    case DirectoryLock::kTaken:
      return dir;
    case DirectoryLock::kInUse:
      return refused(Status::failure(locked.reason), kExitInUse);
    case DirectoryLock::kUnusable:
      break;
  }
  return refused(Status::failure(locked.reason), kExitDataDirectory);
}

DataDirectory use_data_directory(const std::string& given, DataUse use) {
  if (use == DataUse::kNone) {
    // Not entered, but its files are still no place for an output.
    note_data_directory(from_start_directory(given.empty() ? "." : given).path);
    return {};
  }
  DataDirectory dir = enter_data_directory(given);
  return use == DataUse::kWrites ? take_data_directory(std::move(dir)) : dir;
}

}  // namespace cz
