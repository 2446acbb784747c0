#include <algorithm>
#include <string>
#include <vector>

#include "runtime/keys/keys.h"
#include "runtime/program.h"
#include "runtime/screen/console_state.h"
#include "runtime/screen/screen.h"

namespace cz {
namespace {

constexpr std::string_view kPrompt = "Press Esc to quit program, Enter to continue";
constexpr int kMaxText = kCols - 4;

// The message in lines of at most kMaxText characters, broken at blanks where
// it can be.
std::vector<std::string> lines_of(std::string_view message) {
  std::vector<std::string> lines;
  while (message.size() > static_cast<std::size_t>(kMaxText)) {
    std::size_t cut = message.rfind(' ', kMaxText);
    if (cut == std::string_view::npos || cut == 0) cut = kMaxText;
    lines.emplace_back(message.substr(0, cut));
    message.remove_prefix(cut);
    while (!message.empty() && message.front() == ' ') message.remove_prefix(1);
  }
  lines.emplace_back(message);
  return lines;
}

}  // namespace

void stop(std::string_view message) {
  std::vector<std::string> lines = lines_of(message);
  lines.emplace_back();
  lines.emplace_back(kPrompt);
  int inner = 0;
  for (const auto& l : lines) inner = std::max(inner, static_cast<int>(l.size()));
  const int width = inner + 4, height = static_cast<int>(lines.size()) + 2;
  const int top = (kRows - height) / 2 + 1, left = (kCols - width) / 2 + 1;

  detail::Console& con = detail::console();
  const std::vector<Cell> under = detail::save_cells(top, left, height, width);
  const Cursor cursor = con.cursor;
  detail::for_each_cell(top, left, height, width, [](Cell& cell) {
    cell = Cell{' ', static_cast<std::uint8_t>(kStopColour)};
  });
  detail::draw_box(top, left, height, width, kStopColour);
  for (int i = 0; i < static_cast<int>(lines.size()); ++i)
    detail::put_text(top + 1 + i, left + 2, lines[static_cast<std::size_t>(i)], kStopColour);
  con.cursor.visible = false;
  beep();
  for (;;) {
    int k = detail::wait_key();
    if (k == key::Esc) end_program(kExitStopped);
    if (k == key::Enter) break;
    beep();
  }
  // Only the box's own cells come back: the caller's screen is as it was.
  detail::restore_cells(top, left, height, width, under);
  con.cursor = cursor;
}

}  // namespace cz
