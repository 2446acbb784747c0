#include "runtime/report/paper.h"

#include "runtime/report/layout.h"

namespace cz::report_detail {

bool blank_glyph(unsigned char byte) {
  return byte == 0x00 || byte == ' ' || byte == 0xFF;
}

void Paper::feed(std::string_view bytes) {
  for (const char c : bytes) {
    if (c == kCR) {
      column_ = 1;
    } else if (c == kLF) {
      begin_sheet();
      next_line();
    } else if (c == kFF) {
      if (begun_) eject();
      line_ = 1;
    } else {
      if (column_ > kSheetColumns) {  // the carriage's end: the line wraps
        column_ = 1;
        next_line();
      }
      begin_sheet();
      const auto byte = static_cast<unsigned char>(c);
      if (!blank_glyph(byte)) {
        sheet_.marks.push_back(
            {static_cast<std::uint8_t>(line_), static_cast<std::uint8_t>(column_), byte});
      }
      ++column_;
    }
  }
}

void Paper::start_printout() {
  if (begun_) eject();
  line_ = 1;
  column_ = 1;
}

void Paper::end() {
  if (begun_) eject();
}

void Paper::begin_sheet() {
  begun_ = true;
}

void Paper::next_line() {
  if (++line_ <= kSheetLines) return;
  eject();
  line_ = 1;
}

void Paper::eject() {
  eject_(sheet_);
  sheet_.marks.clear();
  begun_ = false;
}

}  // namespace cz::report_detail
