// SHOWPER and UPDPER: the riders' file PERSON, as a list in PER_BYNAME order
// and a form of eight fields. The heart-zone fields of the record (AGE,
// UPPER, LOWER) are not on the form: an add writes them as the browse cleared
// them, a change writes back what was read.
#include "records/riders.h"

#include "records/browse.h"
#include "records/form.h"

namespace cz {
namespace {

enum Tag { kName = 1, kMessage };

// ---- SHOWPER: 21 x 40 at row 3, column 21 (screen = window + (2, 20)) --------

constexpr Item kListItems[] = {
    paint(9, 2, 10, 38, 0x71),  // the list, screen rows 11-20
    text(1, 1, "╔══════════════════════════════════════╗"),
    group(19, 1, 1, 0, 2),  // rows 2-20: the side lines; the separators draw over them
    text(2, 1, "║"),
    text(2, 40, "║"),
    text(6, 1, "╠══════════════════════════════════════╣"),
    text(8, 1, "╠══════════════════════════════════════╣"),
    text(19, 1, "╠══════════════════════════════════════╣"),
    text(21, 1, "╚══════════════════════════════════════╝"),
    text(2, 5, "Select Record to Update or Change"),
    text(3, 3, "INS to Add and DEL to Delete records"),
    text(7, 19, "Name"),
    text(20, 9, "Press the F1 key for help"),
    catcher(20, 34).field(kBrowseEscCatcher),
    catcher(20, 34).field(kBrowseToList),
    group(10, 1, 1, 0, 2, local(0)),
    point(9, 8, 1, 27).select_colour(kReverse).field(kBrowseList),
    string(9, 9, 25).named(kName),
};
static_assert(is_browse_screen(kListItems));
const ScreenDesc kListScreen{21, 40, 3, 21, 0x1E, kListItems};

// ---- UPDPER: the whole screen -------------------------------------------------

enum Field {
  kFirst = kFormFirst,
  kNameEntry,
  kAddress,
  kCity,
  kState,
  kZip,
  kBirthdate,
  kPhone,
  kPrevMile,
  kCompletion,
  kConfirmation,
};

constexpr Item kFormItems[] = {
    paint(9, 24, 15, 10, 0x1C),  // the labels
    text(1, 1, "╔════════════════════════╦══════════════════════════════╦══════════════════════╗"),
    text(2, 1, "║"),
    text(2, 26, "║"),
    text(2, 57, "║"),
    text(2, 80, "║"),
    text(3, 1, "╠════════════════════════╣"),
    text(3, 57, "╠══════════════════════╣"),
    text(4, 1, "║"),
    text(4, 26, "║"),
    text(4, 57, "║"),
    text(4, 80, "║"),
    text(5, 1, "╠════════════════════════╣"),
    text(5, 57, "╠══════════════════════╣"),
    text(6, 1, "╠════════════════════╦═══╩══════════════════════════════╩═══╦══════════════════╣"),
    group(18, 1, 1, 0, 4),  // rows 7-24
    text(7, 1, "║"),
    text(7, 22, "║"),
    text(7, 61, "║"),
    text(7, 80, "║"),
    text(25, 1, "╚════════════════════╩══════════════════════════════════════╩══════════════════╝"),
    text(2, 3, "The Cadenzo Log Book"),
    text(2, 60, "Press F1 for help"),
    text(3, 28, "Update Personal Information"),
    text(4, 3, "Ctrl-Enter/Ctrl-J: save"),
    text(4, 58, "Ctrl-Esc/Ctrl-C: quit"),
    string(7, 27, 30).named(kMessage),
    text(9, 24, "NAME     :"),
    text(11, 24, "ADDRESS  :"),
    text(13, 24, "CITY     :"),
    text(15, 24, "STATE    :"),
    text(17, 24, "ZIP      :"),
    text(19, 24, "BIRTHDATE:"),
    text(21, 24, "PHONE    :"),
    text(23, 24, "PREVMILE :"),
    catcher(7, 57).field(kFirst),
    entry(9, 34, Picture::S(25), var(PER.NAME), kLeftJustify).field(kNameEntry),
    entry(11, 34, Picture::S(25), var(PER.ADDR), kLeftJustify).field(kAddress),
    entry(13, 34, Picture::S(25), var(PER.CITY), kLeftJustify).field(kCity),
    entry(15, 34, Picture::S(2), var(PER.STATE), kUpperCase | kLeftJustify).field(kState),
    entry(17, 34, Picture::S(15), var(PER.ZIP), kLeftJustify).field(kZip),
    entry(19, 34, Picture::D1(), var(PER.BDATE), kInsertMode | kNumericLock).field(kBirthdate),
    entry(21, 34, Picture::S(15), var(PER.PHONE), kLeftJustify).field(kPhone),
    entry(23, 34, Picture::N(9, 2), var(PER.PREVMILE), kInsertMode | kNumericLock).field(kPrevMile),
    catcher(23, 43).field(kCompletion),
    pause(23, 43, "").field(kConfirmation),
};
static_assert(is_form_screen(kFormItems, kCompletion));
const ScreenDesc kFormScreen{0, 0, 0, 0, 0x1E, kFormItems};

const BrowseVariant kRiders{kListScreen, PER_BYNAME, var(PER.NAME), kName, UPDPER};
const FormVariant kRider{kFormScreen, PERSON, "PERSON", kMessage, kCompletion};

}  // namespace

void SHOWPER() {
  browse(kRiders);
}

void UPDPER() {
  update_form(kRider);
}

}  // namespace cz
