#include "companion/rides/import_rides_progress.h"

namespace cz::companion {
namespace {

// Back to the line's start, and the rest of the line erased after the text.
constexpr const char* kLineStart = "\r";
constexpr const char* kEraseRest = "\x1b[K";

std::string plural(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string progress_text(const ProgressCounts& c) {
  return "import-rides: " + std::to_string(c.files_done) + " of " +
         plural(c.files, "file", "files") + ", " + plural(c.added, "ride", "rides") + " added, " +
         std::to_string(c.skipped) + " skipped";
}

ProgressLine::ProgressLine(std::FILE* terminal, ProgressClock::time_point start)
    : terminal_(terminal), start_(start) {}

void ProgressLine::update(const ProgressCounts& counts, ProgressClock::time_point now) {
  if (terminal_ == nullptr || now - start_ < kProgressAfter) return;
  if (visible_ && now - drawn_at_ < kProgressEvery) return;
  draw(counts);
  drawn_at_ = now;
}

void ProgressLine::clear() {
  if (!visible_) return;
  std::fprintf(terminal_, "%s%s", kLineStart, kEraseRest);
  std::fflush(terminal_);
  visible_ = false;
}

void ProgressLine::finish(const ProgressCounts& counts) {
  if (!shown_) return;
  draw(counts);
  std::fputc('\n', terminal_);
  std::fflush(terminal_);
  visible_ = false;
}

void ProgressLine::draw(const ProgressCounts& counts) {
  std::fprintf(terminal_, "%s%s%s", kLineStart, progress_text(counts).c_str(), kEraseRest);
  std::fflush(terminal_);
  shown_ = visible_ = true;
}

}  // namespace cz::companion
