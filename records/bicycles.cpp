// SHOWBIKE and UPDBIKE: the bicycles' file BIKE, as a list in BIK_BYNAME
// order and a form of the name, serial number, previous mileage and 23
// components. BIK.OTHER is not on the form: an add writes it blank (the
// browse cleared the buffer), a change writes back what was read.
#include "records/bicycles.h"

#include "records/browse.h"
#include "records/form.h"

namespace cz {
namespace {

enum Tag { kName = 1, kMessage };

// ---- SHOWBIKE: 20 x 42 at row 4, column 21 (screen = window + (3, 20)) -------

constexpr Item kListItems[] = {
    paint(6, 2, 12, 40, 0x71),  // the list, screen rows 9-20
    text(1, 1, "╔════════════════════════════════════════╗"),
    group(18, 1, 1, 0, 2),  // rows 2-19: the side lines; the separators draw over them
    text(2, 1, "║"),
    text(2, 42, "║"),
    text(5, 1, "║════════════════════════════════════════╣"),
    text(18, 1, "╠════════════════════════════════════════╣"),
    text(20, 1, "╚════════════════════════════════════════╝"),
    text(2, 3, "INS to Add and DEL to Delete a record"),
    text(4, 15, "Bicycle Name"),
    text(19, 9, "Press the F1 key for help"),
    catcher(19, 34).field(kBrowseEscCatcher),
    catcher(19, 34).field(kBrowseToList),
    group(12, 1, 1, 0, 2, local(0)),
    point(6, 8, 1, 27).select_colour(kReverse).field(kBrowseList),
    string(6, 9, 25).named(kName),
};
static_assert(is_browse_screen(kListItems));
const ScreenDesc kListScreen{20, 42, 4, 21, 0x1E, kListItems};

// ---- UPDBIKE: the whole screen; Enter goes across each row, then down ------

enum Field {
  kFirst = kFormFirst,
  kNameEntry,
  kBar,
  kPrevMile,
  kStem,
  kSerial,
  kHeadset,
  kBrakes,
  kHubs,
  kBrakeLevers,
  kQuickRelease,
  kChain,
  kRims,
  kColor,
  kSpokes,
  kCrankset,
  kTires,
  kFrontDerailleur,
  kFreewheel,
  kSaddle,
  kCages,
  kRearDerailleur,
  kPedals,
  kSeatpost,
  kToeStrap,
  kForks,
  kToeClip,
  kCompletion,
  kConfirmation,
};

constexpr Item kFormItems[] = {
    paint(7, 4, 13, 10, 0x1C),   // the labels of the left column
    paint(7, 44, 13, 10, 0x1C),  // and of the right one
    text(1, 1, "╔══════════════════════════════════════════════════════════════════════════════╗"),
    group(23, 1, 1, 0, 2),  // rows 2-24: the side lines; row 3's separator draws over them
    text(2, 1, "║"),
    text(2, 80, "║"),
    text(3, 1, "║══════════════════════════════════════════════════════════════════════════════╣"),
    text(25, 1, "╚══════════════════════════════════════════════════════════════════════════════╝"),
    text(2, 8, "Press the F1 key for help"),
    text(2, 45, "UPDATE BICYCLE INFORMATION"),
    string(4, 26, 30).named(kMessage),
    text(24, 10, ""),
    text(7, 4, "NAME     :"),
    text(7, 44, "BAR      :"),
    text(8, 4, "PREV MILE:"),
    text(8, 44, "STEM     :"),
    text(9, 4, "SERIAL   :"),
    text(9, 44, "HEADSET  :"),
    text(10, 4, "BRAKES   :"),
    text(10, 44, "HUBS     :"),
    text(11, 4, "BRAKE LEV:"),
    text(11, 44, "QUICK REL:"),
    text(12, 4, "CHAIN    :"),
    text(12, 44, "RIMS     :"),
    text(13, 4, "COLOR    :"),
    text(13, 44, "SPOKES   :"),
    text(14, 4, "CRANKSET :"),
    text(14, 44, "TIRES    :"),
    text(15, 4, "FRONT DER:"),
    text(15, 44, "FREEWHEEL:"),
    text(16, 4, "SADDLE   :"),
    text(16, 44, "CAGES    :"),
    text(17, 4, "REAR DER :"),
    text(17, 44, "PEDALS   :"),
    text(18, 4, "SEATPOST :"),
    text(18, 44, "TOESTRAP :"),
    text(19, 4, "FORKS    :"),
    text(19, 44, "TOECLIP  :"),
    catcher(4, 56).field(kFirst),
    entry(7, 14, Picture::S(25), var(BIK.NAME), kLeftJustify).field(kNameEntry),
    entry(7, 54, Picture::S(25), var(BIK.BAR), kLeftJustify).field(kBar),
    entry(8, 14, Picture::N(9, 2), var(BIK.PREVMILE), kInsertMode | kNumericLock).field(kPrevMile),
    entry(8, 54, Picture::S(25), var(BIK.STEM), kLeftJustify).field(kStem),
    entry(9, 14, Picture::S(15), var(BIK.SERIAL), kLeftJustify).field(kSerial),
    entry(9, 54, Picture::S(25), var(BIK.HEADSET), kLeftJustify).field(kHeadset),
    entry(10, 14, Picture::S(25), var(BIK.BRAKE), kLeftJustify).field(kBrakes),
    entry(10, 54, Picture::S(25), var(BIK.HUB), kLeftJustify).field(kHubs),
    entry(11, 14, Picture::S(25), var(BIK.BRAKEL), kLeftJustify).field(kBrakeLevers),
    entry(11, 54, Picture::S(25), var(BIK.QUICKR), kLeftJustify).field(kQuickRelease),
    entry(12, 14, Picture::S(25), var(BIK.CHAIN), kLeftJustify).field(kChain),
    entry(12, 54, Picture::S(25), var(BIK.RIM), kLeftJustify).field(kRims),
    entry(13, 14, Picture::S(25), var(BIK.COLOR), kLeftJustify).field(kColor),
    entry(13, 54, Picture::S(25), var(BIK.SPOKE), kLeftJustify).field(kSpokes),
    entry(14, 14, Picture::S(25), var(BIK.CRANK), kLeftJustify).field(kCrankset),
    entry(14, 54, Picture::S(25), var(BIK.TIRE), kLeftJustify).field(kTires),
    entry(15, 14, Picture::S(25), var(BIK.FDER), kLeftJustify).field(kFrontDerailleur),
    entry(15, 54, Picture::S(25), var(BIK.FWHEEL), kLeftJustify).field(kFreewheel),
    entry(16, 14, Picture::S(25), var(BIK.SADDLE), kLeftJustify).field(kSaddle),
    entry(16, 54, Picture::S(25), var(BIK.WBCAGE), kLeftJustify).field(kCages),
    entry(17, 14, Picture::S(25), var(BIK.RDER), kLeftJustify).field(kRearDerailleur),
    entry(17, 54, Picture::S(25), var(BIK.PEDAL), kLeftJustify).field(kPedals),
    entry(18, 14, Picture::S(25), var(BIK.SEATP), kLeftJustify).field(kSeatpost),
    entry(18, 54, Picture::S(25), var(BIK.TSTRAP), kLeftJustify).field(kToeStrap),
    entry(19, 14, Picture::S(25), var(BIK.FORK), kLeftJustify).field(kForks),
    entry(19, 54, Picture::S(25), var(BIK.TCLIP), kLeftJustify).field(kToeClip),
    catcher(19, 79).field(kCompletion),
    pause(19, 79, "").field(kConfirmation),
};
static_assert(is_form_screen(kFormItems, kCompletion));
const ScreenDesc kFormScreen{0, 0, 0, 0, 0x1E, kFormItems};

const BrowseVariant kBicycles{kListScreen, BIK_BYNAME, var(BIK.NAME), kName, UPDBIKE};
const FormVariant kBicycle{kFormScreen, BIKE, "BIKE", kMessage, kCompletion};

}  // namespace

void SHOWBIKE() {
  browse(kBicycles);
}

void UPDBIKE() {
  update_form(kBicycle);
}

}  // namespace cz
