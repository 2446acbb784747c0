#include "bench/kit/script.h"

#include "runtime/keys/keys.h"

namespace cz::bench {

void TimedScript::add(int key, const char* label, int count) {
  for (int i = 0; i < count; ++i) keys_.push_back({key, label});
}

void TimedScript::type(std::string_view text) {
  for (char c : text) add(static_cast<unsigned char>(c));
}

int TimedScript::read_key() {
  if (label_) {
    samples[label_].push_back(seconds_since(since_));
    answered(label_);
  }
  label_ = nullptr;
  if (keys_.empty()) return key::CtrlEsc;
  auto [k, label] = keys_.front();
  keys_.pop_front();
  label_ = label;
  since_ = Clock::now();
  return k;
}

void keep_round_medians(RoundMedians& medians,
                        const std::map<std::string, std::vector<double>>& samples) {
  for (const auto& [label, v] : samples) medians[label].push_back(median(v));
}

}  // namespace cz::bench
