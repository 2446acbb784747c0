// The console: cell grid, devices, keys, and the drawing services that work
// on the whole screen rather than on a screen description.

#include <algorithm>
#include <cassert>

#include "runtime/cp437.h"
#include "runtime/keys/keys.h"
#include "runtime/screen/console_state.h"
#include "runtime/screen/screen.h"

namespace cz {
namespace detail {

Console& console() {
  static Console c;
  return c;
}

OpenScreen& top() {
  assert(!console().stack.empty());
  return *console().stack.back();
}

void present() {
  Console& c = console();
  if (c.display) c.display->present(c.cells, c.cursor);
}

int wait_key() {
  Console& c = console();
  present();
  int k = c.keyboard ? c.keyboard->read_key() : key::Esc;
  c.last_key = k;
  return k;
}

bool alerted(int key) {
  const auto& a = console().alerts;
  return std::find(a.begin(), a.end(), key) != a.end();
}

Cell* cell_at(int row, int col) {
  return on_screen(row, col) ? &console().cells.at(row, col) : nullptr;
}

std::vector<Cell> save_cells(int row, int col, int height, int width) {
  std::vector<Cell> saved;
  saved.reserve(static_cast<std::size_t>(std::max(0, height) * std::max(0, width)));
  for_each_cell(row, col, height, width, [&](const Cell& cell) { saved.push_back(cell); });
  return saved;
}

void restore_cells(int row, int col, int height, int width, const std::vector<Cell>& saved) {
  std::size_t i = 0;
  for_each_cell(row, col, height, width, [&](Cell& cell) { cell = saved[i++]; });
}

void put_cell(int row, int col, unsigned char ch, int attr) {
  Cell* cell = cell_at(row, col);
  if (!cell) return;
  cell->ch = ch;
  if (attr >= 0) cell->attr = static_cast<std::uint8_t>(attr);
}

void put_text(int row, int col, std::string_view text, int attr, int max_col) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    int c = col + static_cast<int>(i);
    if (c > max_col) break;
    put_cell(row, c, static_cast<unsigned char>(text[i]), attr);
  }
}

void draw_box(int row, int col, int height, int width, int attr) {
  // Code page 437's double lines.
  constexpr unsigned char kTopLeft = 0xC9, kTopRight = 0xBB, kBottomLeft = 0xC8,
                          kBottomRight = 0xBC, kAcross = 0xCD, kDown = 0xBA;
  const int bottom = row + height - 1, right = col + width - 1;
  for (int c = col + 1; c < right; ++c) {
    put_cell(row, c, kAcross, attr);
    put_cell(bottom, c, kAcross, attr);
  }
  for (int r = row + 1; r < bottom; ++r) {
    put_cell(r, col, kDown, attr);
    put_cell(r, right, kDown, attr);
  }
  put_cell(row, col, kTopLeft, attr);
  put_cell(row, right, kTopRight, attr);
  put_cell(bottom, col, kBottomLeft, attr);
  put_cell(bottom, right, kBottomRight, attr);
}

std::string screen_text(int row, int col, int width) {
  std::string out;
  for (int c = col; c < col + width; ++c) {
    const Cell* cell = cell_at(row, c);
    out += cell ? static_cast<char>(cell->ch) : ' ';
  }
  return out;
}

}  // namespace detail

using detail::console;

void install_devices(Display* display, Keyboard* keyboard) {
  console().display = display;
  console().keyboard = keyboard;
}

void reset_screen_state() {
  detail::Console& c = console();
  while (!c.stack.empty()) c.stack.pop_back();
  c.cells = CellGrid{};
  c.cursor = Cursor{};
  c.colour = -1;
  c.last_key = 0;
  c.alerts.clear();
  c.insert_mode = true;
  c.last_area = Area{};
}

const CellGrid& screen_cells() {
  return console().cells;
}

void cursor_off() {
  console().cursor.visible = false;
}

void set_colour(int foreground, int background) {
  console().colour = attr(foreground, background);
}
void reset_colour() {
  console().colour = -1;
}

void show_text(int row, int col, std::string_view text) {
  detail::put_text(row, col, text, console().colour);
}

void blank() {
  blank_area(1, 1, kRows, kCols);
}

void blank_area(int row, int col, int rows, int cols) {
  for (int r = row; r < row + rows; ++r)
    for (int c = col; c < col + cols; ++c) detail::put_cell(r, c, ' ', console().colour);
  console().last_area = {row, col, cols};
}

void scroll_area(int row, int col, int rows, int cols, int count) {
  if (count == 0 || count > kRows || count < -kRows) count = 1;
  auto inside = [&](int r) { return r >= row && r < row + rows; };
  auto copy_row = [&](int to, int from) {
    for (int c = col; c < col + cols; ++c) {
      Cell* target = detail::cell_at(to, c);
      if (!target) continue;
      const Cell* source = inside(from) ? detail::cell_at(from, c) : nullptr;
      if (source) {
        *target = *source;
      } else {
        target->ch = ' ';  // uncovered: blank, keeping its colour
      }
    }
  };
  if (count > 0) {
    for (int r = row; r < row + rows; ++r) copy_row(r, r + count);
  } else {
    for (int r = row + rows - 1; r >= row; --r) copy_row(r, r + count);
  }
  console().last_area = {row, col, cols};
}

void beep() {
  if (console().display) console().display->beep();
}

std::string centre_text(std::string_view text, int width) {
  std::size_t b = text.find_first_not_of(' ');
  std::string_view t = b == std::string_view::npos
                           ? std::string_view{}
                           : text.substr(b, text.find_last_not_of(' ') - b + 1);
  if (width <= 0) return "";
  if (static_cast<int>(t.size()) >= width)
    return std::string(t.substr(0, static_cast<std::size_t>(width)));
  int before = (width - static_cast<int>(t.size()) + 1) / 2;
  std::string out(static_cast<std::size_t>(before), ' ');
  out += t;
  out.resize(static_cast<std::size_t>(width), ' ');
  return out;
}

int last_key() {
  return console().last_key;
}

void alert(int key) {
  auto& a = console().alerts;
  if (a.size() < 16 && std::find(a.begin(), a.end(), key) == a.end()) a.push_back(key);
}
void alert() {
  console().alerts.clear();
}

int read_key() {
  return detail::wait_key();
}

void update_display() {
  detail::present();
}

int poll_key() {
  detail::Console& c = console();
  if (!c.keyboard) return 0;
  detail::present();
  auto k = c.keyboard->poll_key();
  if (!k) return 0;
  c.last_key = *k;
  return *k;
}

}  // namespace cz
