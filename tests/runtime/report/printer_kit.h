// What the tests of the printer share (critical_test.cpp,
// printer_wait_test.cpp): the screen its boxes cover, a blank form of a few
// writes, and a listing longer than a pipe holds.
#pragma once

#include <string_view>

#include "runtime/display.h"

namespace cz::testkit {

// Fills the screen, for the printer's boxes to cover: each row its own
// letter, yellow on blue. The cells, to compare with once the boxes went.
CellGrid cover_the_screen();

// A form of six writes: the title's CR, the header's CR, the form, the
// closing CR, the footer's padding (a CR and 2 LFs) and the footer's CR.
void print_form();
inline constexpr std::string_view kFormBytes = "\r\rFORM\r\n\r\r\n\n\r";
inline constexpr int kFormWrites = 6;

// 2,000 lines of 100 characters, 200,000 bytes: more than a pipe holds, so
// a command that does not read leaves the writer with EPIPE or waiting, not
// with bytes in the pipe.
void print_long();
inline constexpr std::string_view kLongLine =
    "0123456789012345678901234567890123456789012345678901234567"
    "890123456789012345678901234567890123456789\r\n";

}  // namespace cz::testkit
