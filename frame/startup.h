// The program's frame: CADENZO prepares the screen, makes every data file
// usable (G_OPENFILES, G_OPENFILES2) and runs the main menu until it returns.
#pragma once

#include "runtime/files/files.h"

namespace cz {

void CADENZO();
void G_OPENFILES();
void G_OPENFILES2(File& file);

}  // namespace cz
