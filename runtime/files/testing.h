// Hooks for the tests of the file services. The procedures never use them.
#pragma once

#include <string>

namespace cz::files_testing {

// Connections opened from now on go through the SQLite VFS of this name ("" is
// the file services' own), so that a test can put a fault-injecting VFS under the
// files.
void use_vfs(std::string name);

// The calls the file services make beside SQLite as they put the files they
// made in place (create, build): rename(2), and fsync(2) of `fd`, open on the
// file or directory `path`. Each returns as the system call does. A test puts
// its own under them to lose what a power loss would: the writes not synced,
// the renames whose directory was not synced.
struct FileSystemCalls {
  int (*rename)(const char* from, const char* to);
  int (*fsync)(const char* path, int fd);
};
// From now on the file services make those calls through `calls`; nullptr
// gives them the system's again.
void use_file_system_calls(const FileSystemCalls* calls);

// How long connections opened from now on wait for a lock another program
// holds before they post 32; 0 gives the file services' own wait again. Tests
// of that error wait less than a user's program does.
void set_lock_wait(int milliseconds);

// What SQLite or the system said about the error posted last; "" when none.
std::string error_detail();

}  // namespace cz::files_testing
