// The gearing calculator over GEAR: SHOWGEAR, the browse of the set-ups in
// GEA_BYNAME order, called from the main menu, and UPDGEAR, its update form,
// which shows beside the set-up the chart of every chainwheel and freewheel
// combination in gear inches (records/browse.h, records/form.h).
#pragma once

namespace cz {

void SHOWGEAR();
// REQUIRES: GL.REQUEST and the GEAR buffer as SHOWGEAR prepares them.
void UPDGEAR();

}  // namespace cz
