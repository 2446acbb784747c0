// The bicycles' file BIKE: SHOWBIKE, the browse in BIK_BYNAME order, called
// from the main menu, and UPDBIKE, its update form of 26 fields
// (records/browse.h, records/form.h).
#pragma once

namespace cz {

void SHOWBIKE();
// REQUIRES: GL.REQUEST and the BIKE buffer as SHOWBIKE prepares them.
void UPDBIKE();

}  // namespace cz
