// SHOWRIDE: the rides of LOG as a list of their dates in LOG_BYDATE order,
// with "Total Mileage:", the sum of LOG.MILE over every ride, above it.
//
// The total is summed once, over the whole file, when the list opens; from
// then on it follows the form's requests without reading the file again:
//
//   request            the form carried it out             left without it
//   add (Ins, or the   + the new ride's mileage, taken     nothing
//   empty list)        from the page when the ride shows
//   change (Enter)     - the mileage read before the form,  nothing
//                      + the new one, as for an add
//   delete (Del)       - the mileage read before the form   nothing
//
// "Carried out" is GL.REQUEST 0 after the form: a write that failed leaves
// the request as it was (records/form.h), so the total stays as the file is.
// The arithmetic is in double precision; the picture rounds it to cents.
#include "records/browse.h"
#include "rides/rides.h"

namespace cz {
namespace {

enum Tag { kTotal = 1, kDate };

// ---- 23 x 41 at row 1, column 21 (screen = window + (0, 20)) ----------------

constexpr Item kListItems[] = {
    paint(6, 2, 15, 39, 0x71),  // the list, screen rows 6-20
    text(1, 1, "╔═══════════════════════════════════════╗"),
    group(21, 1, 1, 0, 2),  // rows 2-22: the side lines; the separators draw over them
    text(2, 1, "║"),
    text(2, 41, "║"),
    text(5, 1, "╠═══════════════════════════════════════╣"),
    text(21, 1, "╠═══════════════════════════════════════╣"),
    text(23, 1, "╚═══════════════════════════════════════╝"),
    text(2, 3, "INS to Add and DEL to Delete a record"),
    text(3, 11, "Total Mileage:"),
    display(3, 26, Picture::N(12, 2)).named(kTotal),
    text(4, 15, "DATE OF RIDE"),
    text(22, 9, "Press the F1 key for help"),
    catcher(3, 38).field(kBrowseEscCatcher),
    catcher(3, 38).field(kBrowseToList),
    group(15, 1, 1, 0, 2, local(0)),
    point(6, 16, 1, 10).select_colour(kReverse).field(kBrowseList),
    display(6, 17, Picture::D1()).named(kDate),
};
static_assert(is_browse_screen(kListItems));
const ScreenDesc kListScreen{23, 41, 1, 21, 0x1E, kListItems};

const BrowseVariant kRides{kListScreen, LOG_BYDATE, var(LOG.DATE), kDate, UPDRIDE};

// The total mileage and what the form's request does to it (the table at
// the top). Each page entry keeps its ride's mileage beside the date.
class RideTotal : public BrowseHooks {
 public:
  // Every ride's mileage once, in physical order. The file services add up
  // the one field, not each whole ride: the same sum, at a fraction of the
  // cost over a long log. A scan in physical order reads each page once, so
  // it takes no read buffer: the pages of one would only have to be made.
  void opened() override {
    clear(LOG_FILE, kLowest);
    total_ = sum_in_physical_order(LOG_FILE, &LOG.MILE);
  }
  // The total as it is while the user can act.
  void before_run() override { set_display(kTotal, total_); }
  double entry_extra() override { return LOG.MILE; }
  // The ride the form added or changed is on the page: its mileage counts.
  void wanted_shown(const PageEntry& entry) override {
    if (pending_ == 0) return;
    total_ += entry.extra;
    pending_ = 0;
  }
  void before_form(int request) override {
    pending_ = request;
    if (request != 1) old_mile_ = LOG.MILE;  // the highlighted ride, read for the form
  }
  // A request left undone leaves nothing pending, so that its ride's mileage
  // never reaches the total through a later page.
  void after_form(int request, bool done) override {
    if (!done) {
      pending_ = 0;
      return;
    }
    if (request == 2 || request == 3) total_ -= old_mile_;
    if (request == 3) pending_ = 0;  // the ride is gone: nothing to add
  }

 private:
  double total_ = 0;
  double old_mile_ = 0;
  int pending_ = 0;  // the request whose ride's mileage the next page adds; 0 none
};

}  // namespace

void SHOWRIDE() {
  RideTotal total;
  browse(kRides, total);
}

}  // namespace cz
