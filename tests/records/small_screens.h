// The form the tests of the browse and the form engines run: two fields over
// PERSON.
#pragma once

#include "records/form.h"

namespace cz::testkit {

// The form: 6 x 40 at row 14, column 30; the message line on row 14 from
// column 31, the name (S10) on row 16 and the mileage (N9.2) on row 17, both
// from column 31.
enum SmallFormField { kSmallFirst = kFormFirst, kSmallName, kSmallMile, kSmallCompletion };
inline constexpr int kSmallMessageRow = 14, kSmallNameRow = 16, kSmallMileRow = 17;
extern const FormVariant kSmallForm;

// update_form(kSmallForm), the form the tests' own browse calls.
void SMALLFORM();

}  // namespace cz::testkit
