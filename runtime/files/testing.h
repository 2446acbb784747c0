// Hooks for the tests of the file services. The procedures never use them.
#pragma once

#include <string>

namespace cz::files_testing {

// Connections opened from now on go through the SQLite VFS of this name ("" is
// the file services' own), so that a test can put a fault-injecting VFS under the
// files.
void use_vfs(std::string name);

// What SQLite or the system said about the error posted last; "" when none.
std::string error_detail();

}  // namespace cz::files_testing
