// SHOWHEART and UPDHEART: the riders of PERSON as a list in PER_BYNAME
// order, and a form of the three heart-zone fields of the record (AGE, UPPER,
// LOWER) with the heart rates they give. The rates are never stored: the
// display-refresh step draws them from the buffer before every wait for a
// key. The form has no message line; GL.MSG is set as in every form but not
// shown, so a delete waits at its confirmation without a prompt.
#include "calculators/heart.h"

#include "records/browse.h"
#include "records/form.h"

namespace cz {
namespace {

enum Tag { kName = 1, kMaximum, kUpperRate, kLowerRate };

// ---- SHOWHEART: 21 x 50 at row 3, column 16 (screen = window + (2, 15)) ------

constexpr Item kListItems[] = {
    paint(4, 2, 13, 48, 0x79),  // the list, screen rows 6-18
    text(1, 1, "╔════════════════════════════════════════════════╗"),
    group(19, 1, 1, 0, 2),  // rows 2-20: the side lines; the separators draw over them
    text(2, 1, "║"),
    text(2, 50, "║"),
    text(3, 1, "╠════════════════════════════════════════════════╣"),
    text(17, 1, "╠════════════════════════════════════════════════╣"),
    text(21, 1, "╚════════════════════════════════════════════════╝"),
    text(2, 18, "Target Heart Zone"),
    text(18, 5, "Press INS to add or DEL to delete a record."),
    text(19, 6, "Use the"),
    text(19, 14, "↑"),
    text(19, 15, "↓"),
    text(19, 17, "arrow keys to select a record."),
    text(20, 14, "Press the F1 key for help"),
    catcher(20, 39).field(kBrowseEscCatcher),
    catcher(20, 39).field(kBrowseToList),
    group(13, 1, 1, 0, 2, local(0)),
    point(4, 13, 1, 27).select_colour(kReverse).field(kBrowseList),
    string(4, 14, 25).named(kName),
};
static_assert(is_browse_screen(kListItems));
const ScreenDesc kListScreen{21, 50, 3, 16, 0x1E, kListItems};

// ---- UPDHEART: 22 x 54 at row 4, column 21 (screen = window + (3, 20)) -------

enum Field { kFirst = kFormFirst, kAge, kUpper, kLower, kCompletion, kConfirmation };

constexpr Item kFormItems[] = {
    paint(5, 24, 1, 4, 0x1C),  // the labels
    paint(6, 20, 2, 13, 0x1C),
    paint(11, 19, 1, 14, 0x1C),
    paint(14, 18, 2, 11, 0x1C),
    text(1, 1, "╔════════════════════════════════════════════════════╗"),
    group(7, 1, 1, 0, 2),  // rows 2-8: the side lines; the separators draw over them
    text(2, 1, "║"),
    text(2, 54, "║"),
    text(4, 1, "╠════════════════════════════════════════════════════╣"),
    text(8, 1, "╠════════════════════════════════════════════════════╣"),
    text(9, 1, "╠══════════╦══════════════════════════════╦══════════╣"),
    group(12, 1, 1, 0, 4),  // rows 10-21: three panels; row 19 draws over the middle one
    text(10, 1, "║"),
    text(10, 12, "║"),
    text(10, 43, "║"),
    text(10, 54, "║"),
    text(19, 12, "╠══════════════════════════════╣"),
    text(22, 1, "╚══════════╩══════════════════════════════╩══════════╝"),
    text(2, 12, "Calculate Your Target Heart Zone"),
    text(3, 16, "Press the F1 key for Help"),
    text(20, 16, "Ctrl-J is Ctrl-Enter and"),
    text(21, 19, "Ctrl-C is Ctrl-Esc."),
    text(5, 24, "Age:"),
    text(6, 21, "Upper Limit:"),
    text(6, 36, "%"),
    text(7, 21, "Lower Limit:"),
    text(7, 36, "%"),
    text(11, 19, "MAX HEART RATE"),
    display(11, 35, Picture::N(3)).named(kMaximum),
    text(14, 18, "UPPER LIMIT"),
    display(14, 35, Picture::N(3)).named(kUpperRate),
    text(15, 18, "LOWER LIMIT"),
    display(15, 35, Picture::N(3)).named(kLowerRate),
    catcher(15, 38).field(kFirst),
    entry(5, 28, Picture::N(2), var(PER.AGE), kNumericLock).select_colour(kReverse).field(kAge),
    entry(6, 33, Picture::N(3, 2), var(PER.UPPER), kNumericLock)
        .select_colour(kReverse)
        .field(kUpper),
    entry(7, 33, Picture::N(3, 2), var(PER.LOWER), kNumericLock)
        .select_colour(kReverse)
        .field(kLower),
    catcher(7, 36).field(kCompletion),
    pause(7, 36, "").field(kConfirmation),
};
static_assert(is_form_screen(kFormItems, kCompletion));
const ScreenDesc kFormScreen{22, 54, 4, 21, 0x1E, kFormItems};

const BrowseVariant kRiders{kListScreen, PER_BYNAME, var(PER.NAME), kName, UPDHEART};
const FormVariant kZone{kFormScreen, PERSON, "PERSON", 0, kCompletion};

class Rates : public FormHooks {
 public:
  // 220 less the age is the maximum rate; the limits are fractions of it.
  // Each rate shows its 14-digit text rounded: 175 x 0.70 is
  // 122.49999999999999 as a double and shows 123.
  void refresh() override {
    const double maximum = 220 - PER.AGE;
    set_display(kMaximum, maximum);
    set_display(kUpperRate, maximum * PER.UPPER);
    set_display(kLowerRate, maximum * PER.LOWER);
  }
};

}  // namespace

void SHOWHEART() {
  browse(kRiders);
}

void UPDHEART() {
  Rates rates;
  update_form(kZone, rates);
}

}  // namespace cz
