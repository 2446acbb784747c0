#include "tests/testkit/e2e/terminal_program.h"

#include <iostream>

#include "runtime/program.h"

namespace cz::testkit {

int run_on_terminal(const char* program, const std::function<void(Terminal&)>& body) {
  try {
    Terminal terminal;
    try {
      body(terminal);
    } catch (const ProgramEnd& end) {
      terminal.restore();
      if (const int sig = ending_signal()) die_of_signal(sig);  // as cadenzo does
      if (!end.report.empty()) std::cerr << end.report << "\n";
      return end.code;
    }
    terminal.restore();
    return 0;
  } catch (const TerminalError& e) {
    std::cerr << program << ": " << e.what() << "\n";
    return 2;
  }
}

}  // namespace cz::testkit
