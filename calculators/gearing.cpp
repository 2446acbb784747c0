// SHOWGEAR and UPDGEAR: the gearing set-ups of GEAR as a list in GEA_BYNAME
// order, and a form of the name, the wheel size and the fifteen tooth counts
// with the gear-inch chart beside them. The chart is never stored: the
// display-refresh step draws it from the buffer before every wait for a key,
// so it follows each field the user completes. GEA.TEMP is not on the form:
// an add writes it as the browse cleared it, a change writes back what was read.
#include "calculators/gearing.h"

#include <cstdint>

#include "records/browse.h"
#include "records/form.h"

namespace cz {
namespace {

enum Tag { kName = 1, kMessage, kHeader, kGear };

// ---- SHOWGEAR: 21 x 42 at row 3, column 21 (screen = window + (2, 20)) -------

constexpr Item kListItems[] = {
    paint(6, 2, 13, 40, 0x71),  // the list, screen rows 8-20
    text(1, 1, "╔════════════════════════════════════════╗"),
    group(19, 1, 1, 0, 2),  // rows 2-20: the side lines; the separators draw over them
    text(2, 1, "║"),
    text(2, 42, "║"),
    text(5, 1, "╠════════════════════════════════════════╣"),
    text(19, 1, "╠════════════════════════════════════════╣"),
    text(21, 1, "╚════════════════════════════════════════╝"),
    text(2, 10, "Bicycle Gear Calculator"),
    text(3, 3, "Use the"),
    text(3, 11, "↑"),
    text(3, 12, "↓"),
    text(3, 14, "arrow keys to select record"),
    text(4, 3, "INS to Add and DEL to Delete a record"),
    text(20, 9, "Press the F1 key for help"),
    catcher(20, 34).field(kBrowseEscCatcher),
    catcher(20, 34).field(kBrowseToList),
    group(13, 1, 1, 0, 2, local(0)),
    point(6, 13, 1, 17).select_colour(kReverse).field(kBrowseList),
    string(6, 14, 15).named(kName),
};
static_assert(is_browse_screen(kListItems));
const ScreenDesc kListScreen{21, 42, 3, 21, 0x1E, kListItems};

// ---- UPDGEAR: 25 x 76 at row 1, column 3 (screen column = window column + 2) --

enum Field {
  kFirst = kFormFirst,
  kNameEntry,
  kWheel,
  kChainwheel1,
  kChainwheel2,
  kChainwheel3,
  kChainwheel4,
  kChainwheel5,
  kFreewheel1,
  kFreewheel2,
  kFreewheel3,
  kFreewheel4,
  kFreewheel5,
  kFreewheel6,
  kFreewheel7,
  kFreewheel8,
  kFreewheel9,
  kFreewheel10,
  kCompletion,
  kConfirmation,
};

constexpr int kChainwheels = 5, kFreewheels = 10;

// The cell of the chart's repeat groups the refresh step writes next: in the
// header, chainwheel i is cell i; in the gear values (ten rows, five
// columns, numbered column by column), chainwheel i and freewheel j are cell
// (i - 1) * 10 + j.
std::uint8_t chart_cell = 1;

constexpr Item kFormItems[] = {
    paint(6, 7, 1, 14, 0x1C),  // the labels
    paint(7, 7, 1, 17, 0x1C),
    paint(8, 7, 15, 14, 0x1C),
    text(1, 1, "╔══════════════════════════════════════════════════════════════════════════╗"),
    group(23, 1, 1, 0, 2),  // rows 2-24: the side lines; the separators draw over them
    text(2, 1, "║"),
    text(2, 76, "║"),
    text(3, 1, "╠══════════════════════════════════════════════════════════════════════════╣"),
    text(23, 1, "╠══════════════════════════════════════════════════════════════════════════╣"),
    text(25, 1, "╚══════════════════════════════════════════════════════════════════════════╝"),
    text(2, 17, "Ctrl-J is Ctrl-Enter and Ctrl-C is Ctrl-Esc."),
    string(4, 24, 30).named(kMessage),
    text(24, 27, "Press the F1 key for help"),
    text(6, 7, "BICYCLE NAME :"),
    text(7, 7, "WHEEL SIZE INCHES"),
    text(8, 7, "CHAINWHEEL 1 :"),
    text(9, 7, "CHAINWHEEL 2 :"),
    text(10, 7, "CHAINWHEEL 3 :"),
    text(11, 7, "CHAINWHEEL 4 :"),
    text(12, 7, "CHAINWHEEL 5 :"),
    text(13, 7, "FREEWHEEL 1  :"),
    text(14, 7, "FREEWHEEL 2  :"),
    text(15, 7, "FREEWHEEL 3  :"),
    text(16, 7, "FREEWHEEL 4  :"),
    text(17, 7, "FREEWHEEL 5  :"),
    text(18, 7, "FREEWHEEL 6  :"),
    text(19, 7, "FREEWHEEL 7  :"),
    text(20, 7, "FREEWHEEL 8  :"),
    text(21, 7, "FREEWHEEL 9  :"),
    text(22, 7, "FREEWHEEL 10 :"),
    // The chart: the chainwheels across the header row 9, freewheel j down
    // row 10 + j.
    text(7, 48, "Your Gearing Chart"),
    text(8, 44, "╔════╦════╦════╦════╦═════╗"),
    text(9, 44, "║    ║    ║    ║    ║     ║"),
    text(10, 44, "╠════╬════╬════╬════╬═════╣"),
    group(10, 1, 1, 0, 1),
    text(11, 44, "║    ║    ║    ║    ║     ║"),
    text(21, 44, "╚════╩════╩════╩════╩═════╝"),
    group(1, kChainwheels, 0, 5, 1, var(chart_cell)),
    display(9, 46, Picture::N(2)).named(kHeader),
    group(kFreewheels, kChainwheels, 1, 5, 1, var(chart_cell)),
    display(11, 46, Picture::N(3)).named(kGear),
    catcher(20, 69).field(kFirst),
    entry(6, 21, Picture::S(15), var(GEA.NAME), kLeftJustify).field(kNameEntry),
    entry(7, 25, Picture::N(5, 2), var(GEA.WHEEL), kNumericLock).field(kWheel),
    entry(8, 21, Picture::N(2), var(GEA.CH1), kNumericLock | kInsertMode).field(kChainwheel1),
    entry(9, 21, Picture::N(2), var(GEA.CH2), kNumericLock | kInsertMode).field(kChainwheel2),
    entry(10, 21, Picture::N(2), var(GEA.CH3), kNumericLock | kInsertMode).field(kChainwheel3),
    entry(11, 21, Picture::N(2), var(GEA.CH4), kNumericLock | kInsertMode).field(kChainwheel4),
    entry(12, 21, Picture::N(2), var(GEA.CH5), kNumericLock | kInsertMode).field(kChainwheel5),
    entry(13, 21, Picture::N(2), var(GEA.FW1), kNumericLock | kInsertMode).field(kFreewheel1),
    entry(14, 21, Picture::N(2), var(GEA.FW2), kNumericLock | kInsertMode).field(kFreewheel2),
    entry(15, 21, Picture::N(2), var(GEA.FW3), kNumericLock | kInsertMode).field(kFreewheel3),
    entry(16, 21, Picture::N(2), var(GEA.FW4), kNumericLock | kInsertMode).field(kFreewheel4),
    entry(17, 21, Picture::N(2), var(GEA.FW5), kNumericLock | kInsertMode).field(kFreewheel5),
    entry(18, 21, Picture::N(2), var(GEA.FW6), kNumericLock | kInsertMode).field(kFreewheel6),
    entry(19, 21, Picture::N(2), var(GEA.FW7), kNumericLock | kInsertMode).field(kFreewheel7),
    entry(20, 21, Picture::N(2), var(GEA.FW8), kNumericLock | kInsertMode).field(kFreewheel8),
    entry(21, 21, Picture::N(2), var(GEA.FW9), kNumericLock | kInsertMode).field(kFreewheel9),
    entry(22, 21, Picture::N(2), var(GEA.FW10), kNumericLock | kInsertMode).field(kFreewheel10),
    catcher(22, 23).field(kCompletion),
    pause(22, 23, "").field(kConfirmation),
};
static_assert(is_form_screen(kFormItems, kCompletion));
const ScreenDesc kFormScreen{25, 76, 1, 3, 0x1E, kFormItems};

const BrowseVariant kSetUps{kListScreen, GEA_BYNAME, var(GEA.NAME), kName, UPDGEAR};
const FormVariant kSetUp{kFormScreen, GEAR, "GEAR", kMessage, kCompletion};

// The tooth counts in the order of the chart.
constexpr Decimal<3, 0> GearRecord::*kChainwheel[kChainwheels] = {
    &GearRecord::CH1, &GearRecord::CH2, &GearRecord::CH3, &GearRecord::CH4, &GearRecord::CH5};
constexpr Decimal<3, 0> GearRecord::*kFreewheel[kFreewheels] = {
    &GearRecord::FW1, &GearRecord::FW2, &GearRecord::FW3, &GearRecord::FW4, &GearRecord::FW5,
    &GearRecord::FW6, &GearRecord::FW7, &GearRecord::FW8, &GearRecord::FW9, &GearRecord::FW10};

class Chart : public FormHooks {
 public:
  // The header and all fifty gears of the set-up in the buffer. A gear is
  // chainwheel / freewheel * wheel, the division first: a freewheel of 0
  // teeth gives 0. The cells show the value's 14-digit text rounded, so a
  // gear of 58.49999999999999 (39 x 18 on 27.00) shows 59; past 999 a cell
  // fills with asterisks.
  void refresh() override {
    for (int i = 1; i <= kChainwheels; ++i) {
      chart_cell = static_cast<std::uint8_t>(i);
      set_display(kHeader, GEA.*kChainwheel[i - 1]);
    }
    const double wheel = GEA.WHEEL;
    for (int j = 1; j <= kFreewheels; ++j) {
      const double freewheel = GEA.*kFreewheel[j - 1];
      for (int i = 1; i <= kChainwheels; ++i) {
        chart_cell = static_cast<std::uint8_t>((i - 1) * kFreewheels + j);
        set_display(kGear, divide(GEA.*kChainwheel[i - 1], freewheel) * wheel);
      }
    }
  }
};

}  // namespace

void SHOWGEAR() {
  browse(kSetUps);
}

void UPDGEAR() {
  Chart chart;
  update_form(kSetUp, chart);
}

}  // namespace cz
