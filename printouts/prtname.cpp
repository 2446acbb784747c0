// PRTNAME, the riders' names printout: every rider of PERSON in PER_BYNAME
// order, one detail of 10 lines per rider, 63 detail lines a page (6
// riders), an empty line at the top of each page and its number and a form
// feed at the bottom. Columns below are print columns, 1-based.
//
// Afterwards the PERSON buffer holds the rider the file's current record was
// when the printout began, read again by its position; when no rider had been
// read since start-up, the last rider printed (or, for an empty file, the
// lowest values: 25 NULs of name, which the log book's title then prints).
#include "data/declarations.h"
#include "printouts/printouts.h"
#include "runtime/report/report.h"

namespace cz {
namespace {

extern const Report kListing;

const Report kTitleReport{66};
const Structure kTitle{&kTitleReport, "\r"};

const Structure kHeader{&kListing, "\r\n\r"};  // an empty line

// 234 characters. PER.PREVMILE, PER.AGE, PER.UPPER and PER.LOWER are not
// printed.
const ReportField kDetailFields[] = {
    literal(1, 1, "NAME"),          field(1, 7, 25, var(PER.NAME)),
    literal(1, 42, "ADDRESS"),      field(1, 50, 25, var(PER.ADDR)),
    literal(3, 1, "CITY"),          field(3, 7, 25, var(PER.CITY)),
    literal(3, 42, "STATE"),        field(3, 49, 2, var(PER.STATE)),
    literal(3, 54, "ZIPCODE"),      field(3, 62, 15, var(PER.ZIP)),
    literal(5, 1, "BIRTHDATE"),     formatted(5, 12, Picture::D1(), var(PER.BDATE)),
    literal(5, 42, "PHONE NUMBER"), field(5, 56, 15, var(PER.PHONE)),
};
const Structure kDetail{
    &kListing,
    "NAME                                     ADDRESS                          \n"
    "\n"
    "\rCITY                                     STATE       ZIPCODE                \n"
    "\n"
    "\rBIRTHDATE                                PHONE NUMBER                 \r\n"
    "\n"
    "\n"
    "\n"
    "\n"
    "\n"
    "\r",
    kDetailFields};

const Structure kClosing{&kListing, "\r"};

// 70 characters: the page number, then the form feed.
const ReportField kFooterFields[] = {
    literal(2, 56, "PAGE"),
    formatted(2, 61, Picture::N(3), var(GL.PAGENO)),
};
const Structure kFooter{&kListing,
                        "\n"
                        "\r                                                       PAGE    \r\n"
                        "\r\f\r",
                        kFooterFields};

const Report kListing{63, var(GL.PAGENO), var(GL.LINENO), &kHeader, &kFooter};

const Printout kRiders{PER_BYNAME, kTitle, kDetail, kClosing};

}  // namespace

void PRTNAME() {
  run_printout(kRiders);
}

}  // namespace cz
