// UPDRIDE: one ride of LOG on the whole screen. Besides what every form does,
// it shows the ride's average speed before each wait for a key and keeps the
// shown value in LOG.TTEMP, and it takes minutes and seconds only from 0 to
// 59. The date is required: no ride is stored without one. LOG.PREVMILE is
// not on the form: an add writes it as the browse cleared it, a change
// writes back what was read.
#include <cstdint>

#include "data/ride_average.h"
#include "records/form.h"
#include "rides/rides.h"

namespace cz {
namespace {

enum Tag { kMessage = 1, kAverage };

enum Field {
  kFirst = kFormFirst,
  kDate,
  kMile,
  kHour,
  kMin,
  kSec,
  kBike,
  kComment1,
  kComment2,
  kComment3,
  kComment4,
  kCompletion,
  kConfirmation,
};

constexpr std::uint8_t kNumber = kInsertMode | kNumericLock;

constexpr Item kFormItems[] = {
    // The labels, light red on blue.
    paint(8, 22, 1, 9, 0x1C),
    paint(8, 43, 1, 9, 0x1C),
    paint(10, 18, 1, 9, 0x1C),
    paint(10, 35, 1, 9, 0x1C),
    paint(10, 53, 1, 9, 0x1C),
    paint(12, 22, 6, 14, 0x1C),
    paint(19, 32, 1, 10, 0x1C),
    text(1, 1, "╔═════════════════════════════╦═══════════════════╦════════════════════════════╗"),
    text(2, 1, "║"),
    text(2, 31, "║"),
    text(2, 51, "║"),
    text(2, 80, "║"),
    text(3, 1, "╠═════════════════════════════╣"),
    text(3, 51, "╠════════════════════════════╣"),
    text(4, 1, "╠═════════════════════════════╣"),
    text(4, 51, "╠════════════════════════════╣"),
    text(5, 1, "╠═════════════════════════════╩═══════════════════╩════════════════════════════╣"),
    group(19, 1, 1, 0, 2),  // rows 6-24: the side lines; the separator on row 20 draws over them
    text(6, 1, "║"),
    text(6, 80, "║"),
    text(20, 1, "╠══════════════════════════════════════════════════════════════════════════════╣"),
    text(25, 1, "╚══════════════════════════════════════════════════════════════════════════════╝"),
    // The notice line: the second bindings of the keys some terminals cannot send.
    text(2, 3, "Ctrl-Enter/^J: save the ride"),
    text(2, 58, "Ctrl-Esc/^C quit"),
    text(3, 33, "UPDATE DAILY RIDE"),
    string(6, 26, 30).named(kMessage),
    text(8, 22, "DATE    :"),
    text(8, 43, "MILE    :"),
    text(10, 18, "HOUR    :"),
    text(10, 35, "MIN     :"),
    text(10, 53, "SEC     :"),
    text(12, 22, "Bike Ridden  :"),
    text(14, 22, "Comments     :"),
    text(15, 35, ":"),
    text(16, 35, ":"),
    text(17, 35, ":"),
    text(19, 33, "AVERAGE :"),
    display(19, 42, kRideAveragePicture).named(kAverage),
    text(22, 33, "Press the F1 key"),
    text(23, 37, "for HELP"),
    catcher(19, 47).field(kFirst),
    entry(8, 31, Picture::D1(), var(LOG.DATE), kRequired | kNumber).field(kDate),
    entry(8, 52, Picture::N(9, 2), var(LOG.MILE), kNumber).field(kMile),
    entry(10, 27, Picture::N(3), var(LOG.HOUR), kNumber).field(kHour),
    entry(10, 44, Picture::N(2), var(LOG.MIN), kNumber).field(kMin),
    entry(10, 62, Picture::N(2), var(LOG.SEC), kNumber).field(kSec),
    entry(12, 36, Picture::S(25), var(LOG.BIKE), kLeftJustify).field(kBike),
    entry(14, 36, Picture::S(25), var(LOG.C1), kLeftJustify).field(kComment1),
    entry(15, 36, Picture::S(25), var(LOG.C2), kLeftJustify).field(kComment2),
    entry(16, 36, Picture::S(25), var(LOG.C3), kLeftJustify).field(kComment3),
    entry(17, 36, Picture::S(25), var(LOG.C4), kLeftJustify).field(kComment4),
    catcher(17, 61).field(kCompletion),
    pause(17, 61, "").field(kConfirmation),
};
static_assert(is_form_screen(kFormItems, kCompletion));
const ScreenDesc kFormScreen{0, 0, 0, 0, 0x1E, kFormItems};

const FormVariant kRide{kFormScreen, LOG_FILE, "LOG", kMessage, kCompletion};

bool minutes_or_seconds(const Decimal<3, 0>& v) {
  return v.scaled() >= 0 && v.scaled() <= 59;
}

class RideForm : public FormHooks {
 public:
  // Before every wait for a key: the average of what the fields hold now.
  void refresh() override {
    const double average = ride_average_speed(LOG);
    set_display(kAverage, average);
    keep_ride_average(LOG, average);
  }
  // Minutes and seconds outside 0 .. 59 are refused: the form beeps and
  // waits in the field again.
  bool accept(int field) override {
    if (field == kMin) return minutes_or_seconds(LOG.MIN);
    if (field == kSec) return minutes_or_seconds(LOG.SEC);
    return true;
  }
};

}  // namespace

void UPDRIDE() {
  RideForm hooks;
  update_form(kRide, hooks);
}

}  // namespace cz
