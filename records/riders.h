// The riders' file PERSON: SHOWPER, the browse in PER_BYNAME order, called
// from the main menu, and UPDPER, its update form (records/browse.h,
// records/form.h).
#pragma once

namespace cz {

void SHOWPER();
// REQUIRES: GL.REQUEST and the PERSON buffer as SHOWPER prepares them.
void UPDPER();

}  // namespace cz
