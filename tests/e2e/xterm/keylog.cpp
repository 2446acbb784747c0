// keylog: the Terminal on its own, for the xterm end-to-end tests. It appends
// the code of every key it reads to the file named on its command line, one
// decimal code a line, and shows how many it read and the last one. F10 ends
// it with exit code 0 and is not logged. Its first screen says KEYLOG READY;
// the terminal draws it after sending the input modes, so a terminal that shows
// it has received them.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "runtime/display.h"
#include "runtime/keys/keys.h"
#include "runtime/owned.h"
#include "runtime/program.h"
#include "runtime/terminal/terminal.h"
#include "tests/testkit/e2e/terminal_program.h"

namespace {

void show(cz::CellGrid& grid, const std::string& text) {
  for (int col = 1; col <= cz::kCols; ++col) {
    const std::size_t i = static_cast<std::size_t>(col - 1);
    const char ch = i < text.size() ? text[i] : ' ';
    grid.at(1, col) = {static_cast<unsigned char>(ch), 0x07};
  }
}

void append(int fd, const std::string& line) {
  std::string_view rest = line;
  while (!rest.empty()) {
    const ssize_t n = write(fd, rest.data(), rest.size());
    if (n <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

void run(cz::Terminal& terminal, int log) {
  cz::CellGrid grid;
  show(grid, "KEYLOG READY");
  for (int count = 1;; ++count) {
    terminal.present(grid, cz::Cursor{});
    const int key = terminal.read_key();
    if (key == cz::key::F10) return;
    append(log, std::to_string(key) + "\n");
    show(grid, "KEYS " + std::to_string(count) + " LAST " + std::to_string(key));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: keylog FILE\n";
    return 2;
  }
  const cz::UniqueFd log(open(argv[1], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
  if (!log) {
    std::perror(argv[1]);
    return 2;
  }
  return cz::testkit::run_on_terminal("keylog",
                                      [&](cz::Terminal& terminal) { run(terminal, log.get()); });
}
