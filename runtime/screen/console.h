// The runtime's screen and keyboard devices. main() installs the terminal,
// tests install a memory display and a scripted keyboard; every screen
// service draws into the runtime's cell grid and shows it through the
// installed display before it waits for a key. Part of the screen family's
// face: include runtime/screen/screen.h.
#pragma once

#include "runtime/display.h"

namespace cz {

// REQUIRES: both outlive their use; install again (or nullptr) to replace them.
void install_devices(Display* display, Keyboard* keyboard);

// Forgets every open screen, the cells, the last key, the alerted keys and the
// typing mode: the state of a program that has just started. Tests use it
// between cases.
void reset_screen_state();

// The authoritative cell grid, as the next present() will show it.
const CellGrid& screen_cells();

}  // namespace cz
