// How fast the main menu answers keys on the real terminal path: 20,000 menu
// keys through the real field loop and menu, each drawn by ncursesw into a
// pseudo-terminal whose other side a thread reads (bench/kit/pty_sink.h);
// the clock stops once the terminal has received the last byte.
//
// The yardstick is a full repaint of the menu screen on the same terminal in
// the same run, timed in rounds interleaved with the keys'. A key that moves
// the highlight sends a fortieth of a repaint's bytes and must take at most a
// tenth of its time: a key that hands every cell to curses again takes about
// a fifth, one that repaints the screen more than one. Beside it, for the
// record: the keys a second against a fast typist's ten, and the menu alone
// against a display that draws nothing.
#include <cstdio>

#include "bench/kit/figures.h"
#include "bench/kit/measure.h"
#include "bench/kit/pty_sink.h"
#include "bench/kit/rounds.h"
#include "frame/menu.h"
#include "runtime/keys/keys.h"
#include "runtime/screen/screen.h"
#include "runtime/terminal/terminal.h"

namespace {

using cz::bench::Clock;
using cz::bench::seconds_since;

// Cycles through keys that move the highlight every way the menu allows,
// then ends the menu with Esc.
class MenuKeys : public cz::Keyboard {
 public:
  explicit MenuKeys(long count) : left_(count) {}
  int read_key() override {
    static const int kCycle[] = {
        cz::key::Down, cz::key::Right, 'p',          cz::key::Up,       cz::key::Tab,
        'c',           cz::key::Left,  cz::key::End, cz::key::ShiftTab, 'r'};
    if (left_-- <= 0) return cz::key::Esc;
    return kCycle[next_++ % 10];
  }
  std::optional<int> poll_key() override { return std::nullopt; }

 private:
  long left_;
  unsigned next_ = 0;
};

class NullDisplay : public cz::Display {
 public:
  void present(const cz::CellGrid& cells, const cz::Cursor&) override { last = cells.at(1, 1).ch; }
  void beep() override {}
  unsigned char last = 0;
};

// Seconds for `keys` menu keys drawn on `display`, until `settle` has run.
template <typename Settle>
double time_keys(long keys, cz::Display& display, Settle settle) {
  MenuKeys script(keys);
  cz::install_devices(&display, &script);
  const Clock::time_point start = Clock::now();
  cz::MAIN();
  settle();
  const double seconds = seconds_since(start);
  cz::install_devices(nullptr, nullptr);
  return seconds;
}

}  // namespace

int main() {
  constexpr long kKeys = 20000;
  constexpr int kRepaints = 2000;
  constexpr double kMaxShareOfRepaint = 0.1;
  constexpr double kTypistKeysPerSecond = 10;

  cz::bench::PtySink sink;
  cz::Terminal terminal(cz::TerminalOptions{sink.slave(), sink.slave(), "xterm-256color", false});
  // The menu up once, so that both figures start from the same screen.
  time_keys(0, terminal, [&] { sink.settle(); });

  // Menu keys and full repaints in interleaved rounds, so that a machine
  // that gets busier halfway slows both alike; the share is the median of the
  // rounds' ratios (bench/kit/rounds.h).
  constexpr int kRounds = 10;
  const auto samples = cz::bench::interleaved_rounds(
      kRounds, {[&] {
                  return time_keys(kKeys / kRounds, terminal, [&] { sink.settle(); }) /
                         (kKeys / kRounds);
                },
                [&] {
                  const Clock::time_point start = Clock::now();
                  for (int i = 0; i < kRepaints / kRounds; ++i) terminal.redraw();
                  sink.settle();
                  return seconds_since(start) / (kRepaints / kRounds);
                }});
  terminal.restore();

  NullDisplay nothing;
  const double alone_seconds = time_keys(kKeys, nothing, [] {});

  const double per_key = cz::bench::median(samples[0]);
  const double per_repaint = cz::bench::median(samples[1]);
  std::printf("menu keys: %ld keys through ncursesw into a pseudo-terminal, %.1f us a key\n", kKeys,
              per_key * 1e6);
  std::printf("menu keys: a full repaint of the menu screen %.1f us (%d of them)\n",
              per_repaint * 1e6, kRepaints);
  cz::bench::FigureLines lines(cz::bench::LineStyle::kSentence, "menu keys: ", {});
  lines.figure({"a key in full repaints"}, cz::bench::round_ratios(samples[0], samples[1]),
               kMaxShareOfRepaint);
  std::printf("menu keys: %.0f keys a second = %.0f x a fast typist's %.0f (no target)\n",
              1 / per_key, 1 / per_key / kTypistKeysPerSecond, kTypistKeysPerSecond);
  std::printf("menu keys: the menu alone, drawing nothing: %.2f us a key (no target)\n",
              alone_seconds / kKeys * 1e6);
  return lines.targets().exit_status();
}
