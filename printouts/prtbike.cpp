// PRTBIKE, the component printout: a title line naming the rider, then one
// sheet of 38 lines per bicycle of BIKE in BIK_BYNAME order. Two sheets never
// fit the page length of 65, so each bicycle after the first begins a page of
// its own; the pages are parted by the footer's padding of line feeds alone,
// no form feed. Columns below are print columns, 1-based.
#include "data/declarations.h"
#include "printouts/printouts.h"
#include "runtime/report/report.h"

namespace cz {
namespace {

extern const Report kListing;

// 65 characters: the rider's name as the PERSON buffer holds it.
const Report kTitleReport{65};
const ReportField kTitleFields[] = {
    literal(1, 17, "BICYCLE PRINTOUT FOR"),
    field(1, 38, 25, var(PER.NAME)),
};
const Structure kTitle{&kTitleReport,
                       "                BICYCLE PRINTOUT FOR                          \r\n"
                       "\r",
                       kTitleFields};

const Structure kHeader{&kListing, "\r"};  // the first label line starts after it

// 1290 characters: twelve groups of a label line, a value line and an empty
// line; the left labels and fields at column 1, the right ones at column 35.
// BIK.PREVMILE, BIK.FORK and BIK.OTHER are not printed.
const ReportField kSheetFields[] = {
    literal(1, 1, "BICYCLE NAME"),
    literal(1, 35, "SERIAL NUMBER"),
    field(2, 1, 25, var(BIK.NAME)),
    field(2, 35, 15, var(BIK.SERIAL)),
    literal(4, 1, "COLOR"),
    literal(4, 35, "BRAKES"),
    field(5, 1, 25, var(BIK.COLOR)),
    field(5, 35, 25, var(BIK.BRAKE)),
    literal(7, 1, "BRAKE LEVERS"),
    literal(7, 35, "CHAIN"),
    field(8, 1, 25, var(BIK.BRAKEL)),
    field(8, 35, 25, var(BIK.CHAIN)),
    literal(10, 1, "CRANKSET"),
    literal(10, 35, "FRONT DERAILLEUR"),
    field(11, 1, 25, var(BIK.CRANK)),
    field(11, 35, 25, var(BIK.FDER)),
    literal(13, 1, "REAR DERAILLEUR"),
    literal(13, 35, "HANDLE BARS"),
    field(14, 1, 25, var(BIK.RDER)),
    field(14, 35, 25, var(BIK.BAR)),
    literal(16, 1, "STEM"),
    literal(16, 35, "HEAD SET"),
    field(17, 1, 25, var(BIK.STEM)),
    field(17, 35, 25, var(BIK.HEADSET)),
    literal(19, 1, "HUBS"),
    literal(19, 35, "QUICK RELEASE"),
    field(20, 1, 25, var(BIK.HUB)),
    field(20, 35, 25, var(BIK.QUICKR)),
    literal(22, 1, "RIMS"),
    literal(22, 35, "SPOKES"),
    field(23, 1, 25, var(BIK.RIM)),
    field(23, 35, 25, var(BIK.SPOKE)),
    literal(25, 1, "TIRES"),
    literal(25, 35, "FREE WHEELS"),
    field(26, 1, 25, var(BIK.TIRE)),
    field(26, 35, 25, var(BIK.FWHEEL)),
    literal(28, 1, "PEDALS"),
    literal(28, 35, "TOE CLIPS"),
    field(29, 1, 25, var(BIK.PEDAL)),
    field(29, 35, 25, var(BIK.TCLIP)),
    literal(31, 1, "TOE STRAPS"),
    literal(31, 35, "SADDLE"),
    field(32, 1, 25, var(BIK.TSTRAP)),
    field(32, 35, 25, var(BIK.SADDLE)),
    literal(34, 1, "SEAT POST"),
    literal(34, 35, "WATER BOTTLE CAGE"),
    field(35, 1, 25, var(BIK.SEATP)),
    field(35, 35, 25, var(BIK.WBCAGE)),
};
const Structure kSheet{&kListing,
                       "BICYCLE NAME                      SERIAL NUMBER\n"
                       "\r                                                 \n"
                       "\n"
                       "\rCOLOR                             BRAKES\n"
                       "\r                                                           \n"
                       "\n"
                       "\rBRAKE LEVERS                      CHAIN\n"
                       "\r                                                           \n"
                       "\n"
                       "\rCRANKSET                          FRONT DERAILLEUR\n"
                       "\r                                                           \n"
                       "\n"
                       "\rREAR DERAILLEUR                   HANDLE BARS\n"
                       "\r                                                           \n"
                       "\n"
                       "\rSTEM                              HEAD SET\n"
                       "\r                                                           \n"
                       "\n"
                       "\rHUBS                              QUICK RELEASE\n"
                       "\r                                                           \n"
                       "\n"
                       "\rRIMS                              SPOKES\n"
                       "\r                                                           \n"
                       "\n"
                       "\rTIRES                             FREE WHEELS\n"
                       "\r                                                           \n"
                       "\n"
                       "\rPEDALS                            TOE CLIPS\n"
                       "\r                                                           \n"
                       "\n"
                       "\rTOE STRAPS                        SADDLE\n"
                       "\r                                                           \n"
                       "\n"
                       "\rSEAT POST                         WATER BOTTLE CAGE\n"
                       "\r                                                           \r\n"
                       "\n"
                       "\n"
                       "\n"
                       "\r",
                       kSheetFields};

const Structure kClosing{&kListing, "\r"};
const Structure kFooter{&kListing, "\r"};

const Report kListing{65, var(GL.PAGENO), var(GL.LINENO), &kHeader, &kFooter};

const Printout kComponents{BIK_BYNAME, kTitle, kSheet, kClosing};

}  // namespace

void PRTBIKE() {
  run_printout(kComponents);
}

}  // namespace cz
