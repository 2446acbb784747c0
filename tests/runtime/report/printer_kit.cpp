#include "tests/runtime/report/printer_kit.h"

#include <string>

#include "runtime/report/report.h"
#include "runtime/screen/screen.h"
#include "tests/testkit/report/print_kit.h"

namespace cz::testkit {
namespace {

extern const Report kListing;
const Structure kCr{&kListing, "\r"};
const Structure kForm{&kListing, "FORM\r\n"};
const Report kListing{3, {}, {}, &kCr, &kCr};
const BlankForm kBlankForm{kCrTitle, kForm, kCr};

extern const Report kLong;
const Structure kLongStructure{&kLong, kLongLine};
const Report kLong{0};

}  // namespace

CellGrid cover_the_screen() {
  set_colour(14, 1);
  for (int r = 1; r <= kRows; ++r) show_text(r, 1, std::string(kCols, static_cast<char>('a' + r)));
  reset_colour();
  return screen_cells();
}

void print_form() {
  run_blank_form(kBlankForm);
}

void print_long() {
  for (int i = 0; i < 2000; ++i) print(kLongStructure);
  close(kLong);
}

}  // namespace cz::testkit
