// The calorie table: SHOWCAL, called from the main menu, asks for the
// rider's weight and shows the calories burned per minute at thirteen riding
// speeds. It is the update form (records/form.h) over the CALORIE buffer run
// with GL.REQUEST 0: completing it writes nothing, so the weight lives in the
// buffer until the program ends and each visit shows the last one stored.
#pragma once

namespace cz {

// REQUIRES: GL.REQUEST 0 (the main menu's state).
void SHOWCAL();

}  // namespace cz
