// The critical-error box: what the user sees when the printer cannot take a
// write. A box of 9 rows by 54 columns at row 7, column 12, over whatever is
// on the screen:
//
//   row 9,  column 14   "Error on Printer "
//   row 10, column 14   "Printer out of paper" (a full disk) or "Printer off-line"
//   row 11, column 14   "Action:"
//   rows 11-14, col 30  "(R)etry  - After correcting error"
//                       "(A)bort  - End this program!"
//                       "(F)ail   - Return error to program"
//                       "(I)gnore - Error is not important"
//
// The letter in parentheses stands out and is the key to press (either case);
// other keys are ignored. The chosen line is echoed after "Action:" (row 11,
// column 21), then the box goes and the cells under it come back.
#pragma once

namespace cz::report_detail {

enum class Choice { kRetry, kAbort, kFail, kIgnore };

Choice critical_error_prompt(bool out_of_paper);

}  // namespace cz::report_detail
