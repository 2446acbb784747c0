// Terminal bytes per keystroke on the real terminal path: the main menu runs
// on the ncurses terminal over a pseudo-terminal, and everything the program
// writes is counted, up to a mark written after it (bench/kit/pty_sink.h),
// so that no byte still on its way is missed. The yardstick is a full repaint
// of the 80 x 25 menu screen in the same run. Targets: moving the highlight
// costs at most 5 % of a full repaint; opening and closing the help screen at
// most one each.
#include <cstdio>
#include <deque>
#include <vector>

#include "bench/kit/figures.h"
#include "bench/kit/pty_sink.h"
#include "frame/menu.h"
#include "runtime/keys/keys.h"
#include "runtime/screen/screen.h"
#include "runtime/terminal/terminal.h"

namespace {

// Types the script and notes the bytes the terminal received for each key:
// bytes_before[i] is the total when the program asked for key i.
class Script : public cz::Keyboard {
 public:
  Script(std::vector<int> keys, cz::bench::PtySink& sink, cz::Terminal*& term)
      : keys_(keys.begin(), keys.end()), sink_(sink), term_(term) {}
  int read_key() override {
    bytes_before.push_back(sink_.settle());
    if (bytes_before.size() == 1) {  // the menu is up: measure a full repaint of it
      term_->redraw();
      long after = sink_.settle();
      full_repaint = after - bytes_before[0];
      bytes_before[0] = after;
    }
    if (keys_.empty()) return cz::key::Esc;
    int k = keys_.front();
    keys_.pop_front();
    return k;
  }
  std::optional<int> poll_key() override { return std::nullopt; }

  std::vector<long> bytes_before;
  long full_repaint = 0;

 private:
  std::deque<int> keys_;
  cz::bench::PtySink& sink_;
  cz::Terminal*& term_;
};

void measure(const char* term_type, cz::bench::Targets& targets) {
  constexpr int kMoves = 100;
  std::vector<int> keys(kMoves, cz::key::Down);
  keys.push_back(cz::key::F1);   // open the help
  keys.push_back(cz::key::Esc);  // close it
  {
    cz::bench::PtySink sink;
    cz::Terminal* term = nullptr;
    Script script(keys, sink, term);
    cz::Terminal terminal(cz::TerminalOptions{sink.slave(), sink.slave(), term_type, false});
    term = &terminal;
    cz::install_devices(&terminal, &script);
    cz::MAIN();
    cz::install_devices(nullptr, nullptr);
    terminal.restore();

    const auto& b = script.bytes_before;  // b[0]: menu up; b[i]: after key i
    double full = static_cast<double>(script.full_repaint);
    double move = static_cast<double>(b[kMoves] - b[0]) / kMoves;
    double open_help = static_cast<double>(b[kMoves + 1] - b[kMoves]);
    double close_help = static_cast<double>(b[kMoves + 2] - b[kMoves + 1]);
    std::printf("menu bytes (%s): full repaint of the menu screen %.0f bytes\n", term_type, full);
    std::printf(
        "menu bytes (%s): highlight move %.1f bytes = %.2f %% of a full repaint (target <= 5 %%): "
        "%s\n",
        term_type, move, 100 * move / full, targets.verdict(move <= 0.05 * full));
    std::printf("menu bytes (%s): opening help %.0f bytes = %.2f full repaints (target <= 1): %s\n",
                term_type, open_help, open_help / full, targets.verdict(open_help <= full));
    std::printf("menu bytes (%s): closing help %.0f bytes = %.2f full repaints (target <= 1): %s\n",
                term_type, close_help, close_help / full, targets.verdict(close_help <= full));
  }
}

}  // namespace

int main() {
  cz::bench::Targets targets;
  measure("xterm-256color", targets);
  measure("screen", targets);
  return targets.exit_status();
}
