// The target heart zone over PERSON: SHOWHEART, the browse of the riders in
// PER_BYNAME order, called from the main menu, and UPDHEART, its update form
// of a rider's age and training limits, which shows the maximum heart rate
// and the rates at the two limits (records/browse.h, records/form.h).
//
// The form works on whole PERSON records: an insert adds a rider whose name
// and personal fields are blank, a delete removes the rider's whole record.
#pragma once

namespace cz {

void SHOWHEART();
// REQUIRES: GL.REQUEST and the PERSON buffer as SHOWHEART prepares them.
void UPDHEART();

}  // namespace cz
