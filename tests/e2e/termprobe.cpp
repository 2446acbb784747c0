// termprobe: the Terminal on its own, for the end-to-end tests. It draws the
// test pattern of probe_layout.h and shows the code of every key it reads,
// and it ends in each of the ways the program can: normally, through
// ProgramEnd, by a real fault or by abort(). Signals come from outside.
#include <sys/mman.h>

#include <cstdlib>
#include <string>

#include "runtime/display.h"
#include "runtime/keys/keys.h"
#include "runtime/program.h"
#include "runtime/terminal/terminal.h"
#include "tests/e2e/probe_layout.h"
#include "tests/testkit/e2e/terminal_program.h"

namespace {

using namespace cz::probe;

void write(cz::CellGrid& grid, int row, int col, const std::string& text, std::uint8_t attr) {
  for (std::size_t i = 0; i < text.size() && col + static_cast<int>(i) <= cz::kCols; ++i) {
    grid.at(row, col + static_cast<int>(i)) = {static_cast<unsigned char>(text[i]), attr};
  }
}

std::string hex2(int value) {
  static const char kHex[] = "0123456789ABCDEF";
  return {kHex[(value >> 4) & 15], kHex[value & 15]};
}

cz::CellGrid pattern() {
  cz::CellGrid grid;
  write(grid, kTitleRow, 1, std::string(cz::kCols, ' '), kTitleAttr);
  write(grid, kTitleRow, 1, kTitle, kTitleAttr);
  for (int byte = 0; byte < 256; ++byte) {
    grid.at(kCharsTop + byte / 16, kCharsLeft + byte % 16) = {static_cast<unsigned char>(byte),
                                                              kCharsAttr};
  }
  for (int fg = 0; fg < 16; ++fg) {
    write(grid, kForegroundRow, kSwatchLeft + fg, hex2(fg).substr(1), cz::attr(fg, 0));
  }
  for (int bg = 0; bg < 8; ++bg) {
    write(grid, kWhiteOnBackgroundRow, kSwatchLeft + bg, hex2(bg).substr(1), cz::attr(15, bg));
    write(grid, kBlackOnBackgroundRow, kSwatchLeft + bg, hex2(bg).substr(1), cz::attr(0, bg));
  }
  int i = 0;
  for (std::uint8_t a : kSampleAttrs) write(grid, kSampleRow, kSwatchLeft + 3 * i++, hex2(a), a);
  write(grid, kKeyRow, 1, "KEY #0", 0x07);
  write(grid, kHelpRow, 1, " F10 ends, Q stops (exit 1), ! faults, @ aborts ", 0x70);
  return grid;
}

[[noreturn]] void fault() {
  // A store to a read-only page: a real fault, not a signal sent.
  void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  *static_cast<volatile char*>(page) = 1;
  std::abort();
}

void run(cz::Terminal& terminal) {
  cz::CellGrid grid = pattern();
  int count = 0;
  for (;;) {
    terminal.present(grid, cz::Cursor{});
    const int key = terminal.read_key();
    if (key == kQuitKey) return;
    if (key == kStopKey) throw cz::ProgramEnd{cz::kExitStopped, kStopReport};
    if (key == kFaultKey) fault();
    if (key == kAbortKey) std::abort();
    write(grid, kKeyRow, 1, std::string(cz::kCols, ' '), 0x07);
    write(grid, kKeyRow, 1, "KEY #" + std::to_string(++count) + ": " + std::to_string(key), 0x07);
  }
}

}  // namespace

int main() {
  return cz::testkit::run_on_terminal("termprobe", run);
}
