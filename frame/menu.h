// MAIN: the two-column main menu, from the end of start-up to the end of the
// program. Each entry calls its procedure; "End Program", Esc and Ctrl-Esc
// return, which ends the program.
#pragma once

namespace cz {

void MAIN();

}  // namespace cz
