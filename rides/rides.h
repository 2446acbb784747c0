// The ride log LOG: SHOWRIDE, the list of the rides in LOG_BYDATE order with
// the total mileage of every ride above it, called from the main menu, and
// UPDRIDE, its update form, which shows the ride's average speed and stores
// it in LOG.TTEMP (records/browse.h, records/form.h).
#pragma once

namespace cz {

void SHOWRIDE();
// REQUIRES: GL.REQUEST and the LOG buffer as SHOWRIDE prepares them.
void UPDRIDE();

}  // namespace cz
