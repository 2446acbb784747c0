// The program's frame: CADENZO prepares the screen, makes every data file
// usable (G_OPENFILES, G_OPENFILES2) and runs the main menu until it returns.
// close_data_files() is the other end, for a program ended by a signal.
#pragma once

#include "runtime/files/files.h"

namespace cz {

void CADENZO();
void G_OPENFILES();
void G_OPENFILES2(File& file);

// Closes every data file, marking its key files CLOSED (runtime/files/files.h),
// as their destructors do when main() returns: for an end that does not
// return, the death of a signal that ended the program in order.
void close_data_files();

}  // namespace cz
