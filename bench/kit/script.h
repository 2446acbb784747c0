// The program run as a user runs it, for the benchmarks that time keys:
// a keyboard that types a script and times the keys, and displays that draw
// into memory.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/kit/measure.h"
#include "runtime/display.h"

namespace cz::bench {

// Keeps the cells it was shown, to read what the program showed.
class KeptDisplay : public Display {
 public:
  void present(const CellGrid& cells, const Cursor&) override { shown = cells; }
  void beep() override {}
  CellGrid shown;
};

// Draws nothing: what the program costs without a screen.
class NullDisplay : public Display {
 public:
  void present(const CellGrid&, const Cursor&) override {}
  void beep() override {}
};

// Types a script; the time of each labelled key runs from its hand-over to
// the program's next wait for a key and is filed under its label
// (unlabelled keys are not timed). Once the script is out every key is
// Ctrl-Esc, which leaves any list and the main menu. No key is ever waiting
// for a poll.
class TimedScript : public Keyboard {
 public:
  // `count` times `key`.
  void add(int key, const char* label = nullptr, int count = 1);
  // The characters of `text`, untimed.
  void type(std::string_view text);

  int read_key() override;
  std::optional<int> poll_key() override { return std::nullopt; }

  // The samples of each label, in seconds.
  std::map<std::string, std::vector<double>> samples;

 protected:
  // The wait that ends the timed key `label`, its sample taken: a chance to
  // look at what the key showed.
  virtual void answered(const char* label) { (void)label; }

 private:
  std::deque<std::pair<int, const char*>> keys_;
  const char* label_ = nullptr;  // of the key handed over last
  Clock::time_point since_;
};

// The samples of each label over rounds: the median of each round's samples,
// round by round, for the ratios of rounds (bench/kit/rounds.h).
using RoundMedians = std::map<std::string, std::vector<double>>;
// Adds each label's median of one round's `samples` to `medians`.
void keep_round_medians(RoundMedians& medians,
                        const std::map<std::string, std::vector<double>>& samples);

}  // namespace cz::bench
