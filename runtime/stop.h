// The stop box: a message the program cannot go on past without the user.
#pragma once

#include <string_view>

namespace cz {

// Shows the message and "Press Esc to quit program, Enter to continue" in a
// box over the screen and waits: Esc ends the program (exit code 1), Enter
// puts back what the box covered and returns. Other keys beep.
void stop(std::string_view message);

}  // namespace cz
