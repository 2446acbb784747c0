// PRTEMPTY and PRTREG: two fixed forms, the same reports for both. Each
// sends a CR (the title report), a CR (the page header), the form, a CR (the
// closing detail) and the page footer sequence: a CR, the line feeds left of
// the page length of 59, a CR. No form feed; no file is read, no key polled.
#include "data/declarations.h"
#include "printouts/printouts.h"
#include "runtime/report/report.h"

namespace cz {
namespace {

extern const Report kListing;

const Report kTitleReport{59};
const Structure kTitle{&kTitleReport, "\r"};
const Structure kHeader{&kListing, "\r"};
const Structure kClosing{&kListing, "\r"};
const Structure kFooter{&kListing, "\r"};

// The empty training log: 46 lines, 1770 characters. Lines 3, 5, ... 33
// hold one ride each, lines 35 to 45 the comments.
constexpr std::string_view kRideLine =
    "Date _____________     Miles _________   Hours ________  Min. _______ Sec____";
constexpr std::string_view kCommentLine =
    "____________________________________________________________________________";
const ReportField kTrainingLogFields[] = {
    literal(1, 1, "Training Log"),
    literal(3, 1, kRideLine),
    literal(5, 1, kRideLine),
    literal(7, 1, kRideLine),
    literal(9, 1, kRideLine),
    literal(11, 1, kRideLine),
    literal(13, 1, kRideLine),
    literal(15, 1, kRideLine),
    literal(17, 1, kRideLine),
    literal(19, 1, kRideLine),
    literal(21, 1, kRideLine),
    literal(23, 1, kRideLine),
    literal(25, 1, kRideLine),
    literal(27, 1, kRideLine),
    literal(29, 1, kRideLine),
    literal(31, 1, kRideLine),
    literal(33, 1, kRideLine),
    literal(35, 1, "Comments ___________________________________________________________________"),
    literal(37, 1, kCommentLine),
    literal(39, 1, kCommentLine),
    literal(41, 1, kCommentLine),
    literal(43, 1, kCommentLine),
    literal(45, 1, kCommentLine),
};
const Structure kTrainingLog{
    &kListing,
    "Training Log\n"
    "\n"
    "\rDate _____________     Miles _________   Hours ________  Min. _______ Sec____\n"
    "\n"
    "\rDate _____________     Miles _________   Hours ________  Min. _______ Sec____\n"
    "\n"
    "\rDate _____________     Miles _________   Hours ________  Min. _______ Sec____\n"
    "\n"
    "\rDate _____________     Miles _________   Hours ________  Min. _______ Sec____\n"
    "\n"
    "\rDate _____________     Miles _________   Hours ________  Min. _______ Sec____\n"
    "\n"
    "\rDate _____________     Miles _________   Hours ________  Min. _______ Sec____\n"
    "\n"
    "\rDate _____________     Miles _________   Hours ________  Min. _______ Sec____\n"
    "\n"
    "\rDate _____________     Miles _________   Hours ________  Min. _______ Sec____\n"
    "\n"
    "\rDate _____________     Miles _________   Hours ________  Min. _______ Sec____\n"
    "\n"
    "\rDate _____________     Miles _________   Hours ________  Min. _______ Sec____\n"
    "\n"
    "\rDate _____________     Miles _________   Hours ________  Min. _______ Sec____\n"
    "\n"
    "\rDate _____________     Miles _________   Hours ________  Min. _______ Sec____\n"
    "\n"
    "\rDate _____________     Miles _________   Hours ________  Min. _______ Sec____\n"
    "\n"
    "\rDate _____________     Miles _________   Hours ________  Min. _______ Sec____\n"
    "\n"
    "\rDate _____________     Miles _________   Hours ________  Min. _______ Sec____\n"
    "\n"
    "\rDate _____________     Miles _________   Hours ________  Min. _______ Sec____\n"
    "\n"
    "\rComments ___________________________________________________________________\n"
    "\n"
    "\r____________________________________________________________________________\n"
    "\n"
    "\r____________________________________________________________________________\n"
    "\n"
    "\r____________________________________________________________________________\n"
    "\n"
    "\r____________________________________________________________________________\n"
    "\n"
    "\r____________________________________________________________________________\r\n"
    "\n"
    "\r",
    kTrainingLogFields};

// The registration order form: 36 lines, 703 characters.
const ReportField kRegistrationFields[] = {
    literal(1, 2, "Registration for The Cadenzo Log Book"),
    literal(6, 1, "Name:___________________________________________________"),
    literal(8, 1, "Address:________________________________________________"),
    literal(10, 1, "City:___________________________________________________"),
    literal(12, 1, "State:__________________________________________________"),
    literal(14, 1, "Zip:____________________________________________________"),
    literal(17, 1, "Phone:__________________________________________________"),
    literal(20, 1, "Which Version Do You Have? __________"),
    literal(22, 1, "Comments:_______________________________________________"),
    literal(24, 1, "________________________________________________________"),
    literal(26, 1, "________________________________________________________"),
    literal(30, 1, "Regristration fee is $15.00 for each copy"),
    literal(32, 1, "Amount enclosed $________________"),
};
const Structure kRegistration{&kListing,
                              " Registration for The Cadenzo Log Book\n"
                              "\n"
                              "\n"
                              "\n"
                              "\n"
                              "\rName:___________________________________________________\n"
                              "\n"
                              "\rAddress:________________________________________________\n"
                              "\n"
                              "\rCity:___________________________________________________\n"
                              "\n"
                              "\rState:__________________________________________________\n"
                              "\n"
                              "\rZip:____________________________________________________\n"
                              "\n"
                              "\n"
                              "\rPhone:__________________________________________________\n"
                              "\n"
                              "\n"
                              "\rWhich Version Do You Have? __________\n"
                              "\n"
                              "\rComments:_______________________________________________\n"
                              "\n"
                              "\r________________________________________________________\n"
                              "\n"
                              "\r________________________________________________________\n"
                              "\n"
                              "\n"
                              "\n"
                              "\rRegristration fee is $15.00 for each copy\n"
                              "\n"
                              "\rAmount enclosed $________________\r\n"
                              "\n"
                              "\n"
                              "\n"
                              "\n"
                              "\r",
                              kRegistrationFields};

const Report kListing{59, var(GL.PAGENO), var(GL.LINENO), &kHeader, &kFooter};

const BlankForm kEmptyLogbook{kTitle, kTrainingLog, kClosing};
const BlankForm kRegistrationForm{kTitle, kRegistration, kClosing};

}  // namespace

void PRTEMPTY() {
  run_blank_form(kEmptyLogbook);
}

void PRTREG() {
  run_blank_form(kRegistrationForm);
}

}  // namespace cz
