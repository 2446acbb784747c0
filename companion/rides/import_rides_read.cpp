#include "companion/rides/import_rides_read.h"

#include <utility>

#include "companion/rides/fit_rides.h"

namespace cz::companion {
namespace {

constexpr std::size_t kSniff = 12;

bool fit_header(std::string_view head) {
  return head.size() >= kSniff && (head[0] == 12 || head[0] == 14) && head.substr(8, 4) == ".FIT";
}

}  // namespace

ActivityReader::ActivityReader() = default;
ActivityReader::~ActivityReader() = default;

// Hands what came so far to the reader the first bytes choose.
bool ActivityReader::start() {
  if (fit_header(head_)) {
    fit_ = std::make_unique<FitReader>();
    return fit_->feed(std::exchange(head_, {}));
  }
  xml_ = std::make_unique<TrackReader>();
  return xml_->feed(std::exchange(head_, {}));
}

bool ActivityReader::feed(std::string_view bytes) {
  if (fit_) return fit_->feed(bytes);
  if (xml_) return xml_->feed(bytes);
  head_.append(bytes);
  return head_.size() < kSniff || start();
}

ActivityReading ActivityReader::finish() {
  if (!fit_ && !xml_) start();
  if (fit_) return fit_activities(fit_->finish());
  return xml_->finish();
}

}  // namespace cz::companion
