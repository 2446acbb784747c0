// PRTLOG, the log book printout: every ride of LOG in LOG_BYDATE order, one
// detail of 8 lines per ride, 62 detail lines a page (7 rides). Each page
// starts with the rider's name and the column headings and ends with its
// number and a form feed. Columns below are print columns, 1-based.
#include "data/declarations.h"
#include "data/ride_average.h"
#include "printouts/printouts.h"
#include "runtime/report/report.h"

namespace cz {
namespace {

// The average speed of the ride in the buffer, miles per hour, recomputed
// by the ride form's rule for every ride and printed with two decimals (the
// stored LOG.TTEMP has the form's one decimal and is not used).
double average_speed = 0;

void compute_average() {
  average_speed = ride_average_speed(LOG);
}

extern const Report kListing;

const Report kTitleReport{66};
const Structure kTitle{&kTitleReport, "\r"};

// 62 + 52 characters: the name (which may be blank, or 25 NULs after a
// riders' printout of an empty file) and the title, then the headings.
const ReportField kHeaderFields[] = {
    field(1, 19, 25, var(PER.NAME)),
    literal(1, 46, "LOG BOOK PRINTOUT"),
    literal(2, 2, "DATE          MILE         HOUR   MIN  SEC  AVERAGE"),
};
const Structure kHeader{&kListing,
                        "                                             LOG BOOK PRINTOUT\n"
                        "\r DATE          MILE         HOUR   MIN  SEC  AVERAGE\r\n"
                        "\r",
                        kHeaderFields};

// 163 characters: the ride's figures on line 1, its comments on lines 4 to 7.
const ReportField kDetailFields[] = {
    formatted(1, 2, Picture::D1(), var(LOG.DATE)),
    formatted(1, 16, Picture::N(9, 2), var(LOG.MILE)),
    formatted(1, 29, Picture::N(3), var(LOG.HOUR)),
    formatted(1, 36, Picture::N(2), var(LOG.MIN)),
    formatted(1, 42, Picture::N(2), var(LOG.SEC)),
    computed(1, 45, Picture::N(5, 2), var(average_speed)),
    field(4, 1, 25, var(LOG.C1)),
    field(5, 1, 25, var(LOG.C2)),
    field(6, 1, 25, var(LOG.C3)),
    field(7, 1, 25, var(LOG.C4)),
};
const Structure kDetail{&kListing,
                        "                                                 \n"
                        "\n"
                        "\n"
                        "\r                         \n"
                        "\r                         \n"
                        "\r                         \n"
                        "\r                         \r\n"
                        "\n"
                        "\r",
                        kDetailFields};

const Structure kClosing{&kListing, "\r"};

// 51 characters: the page number, then the form feed.
const ReportField kFooterFields[] = {
    literal(2, 37, "PAGE"),
    formatted(2, 42, Picture::N(3), var(GL.PAGENO)),
};
const Structure kFooter{&kListing,
                        "\n"
                        "\r                                    PAGE    \r\n"
                        "\r\f\r",
                        kFooterFields};

const Report kListing{62, var(GL.PAGENO), var(GL.LINENO), &kHeader, &kFooter};

const Printout kLogBook{LOG_BYDATE, kTitle, kDetail, kClosing, compute_average};

}  // namespace

void PRTLOG() {
  run_printout(kLogBook);
}

}  // namespace cz
