// Printer bytes on line-printer paper: which character lands where on which
// sheet, as a printer with a 66-line form and an 80-column carriage moves.
//
//   byte        what the printer does
//   CR  (0x0D)  back to column 1 of the line
//   LF  (0x0A)  down one line; the column stays (every line the program
//               prints begins with a CR). Down from line 66 is line 1 of
//               the next sheet
//   FF  (0x0C)  the sheet goes out; line 1 of the next sheet, the column
//               stays
//   any other   its code page 437 glyph at the line and column, then one
//               column to the right; at column 81 the carriage first goes
//               to column 1 of the next line (a long line wraps; nothing
//               is lost)
//
// These are the moves the report layout counts with (layout.h). A
// character printed where another one is (after a CR) is printed over it:
// both are kept, in order. NUL, the blank and 0xFF print no ink but take
// their column, as they take a cell on the screen.
//
// When a sheet exists: a sheet is begun by the first byte that puts a
// character on it or feeds it (a printed character, blanks included, or an
// LF); a CR moves the head only. So the 66th line feed of a full page and
// the FF that follows it make one sheet, not a sheet and an empty one; a
// trailing FF (and a CR after it) begins nothing; a run of 66 LFs is a
// blank sheet, as the paper came out of the printer.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace cz::report_detail {

inline constexpr int kSheetLines = 66;    // 11 inches at 6 lines per inch
inline constexpr int kSheetColumns = 80;  // 8 inches at 10 characters per inch

// A character with ink on a sheet: 1-based line and column, its byte.
struct Mark {
  std::uint8_t line = 1, column = 1;
  unsigned char byte = 0;
  bool operator==(const Mark&) const = default;
};

// One sheet: its marks in the order they were printed.
struct Sheet {
  std::vector<Mark> marks;
};

// True for the bytes whose glyph is empty (NUL, blank, 0xFF).
bool blank_glyph(unsigned char byte);

// Takes printer bytes in any pieces and hands each sheet to `eject` as it
// leaves the printer: when it is full, at an FF, or at end().
class Paper {
 public:
  using Eject = std::function<void(const Sheet&)>;
  explicit Paper(Eject eject) : eject_(std::move(eject)) {}

  void feed(std::string_view bytes);
  // A printout of its own begins: the sheet in the printer (if one is
  // begun) goes out, and the next byte lands on line 1, column 1 of a new
  // one, wherever the last printout left the head. No byte of the stream
  // does this, so only a caller that knows where each printout begins can.
  void start_printout();
  // The sheet in the printer (if one is begun) goes out.
  void end();

 private:
  void begin_sheet();
  void next_line();
  void eject();

  Eject eject_;
  Sheet sheet_;
  bool begun_ = false;
  int line_ = 1, column_ = 1;
};

}  // namespace cz::report_detail
