// The browse: one keyed data file as a scrolling list in key order, one row
// per record, with a selection bar. Ins adds a record, Enter (or Ctrl-Enter)
// changes the highlighted one, Del deletes it, each through the file's update
// form (records/form.h) called with GL.REQUEST 1, 2 or 3; the arrows, PgUp,
// PgDn, Ctrl-PgUp and Ctrl-PgDn page through the file; F1 shows the help; Esc
// and Ctrl-Esc leave. Every browse of the program (SHOWPER, SHOWBIKE,
// SHOWRIDE, SHOWGEAR, SHOWHEART) is this one engine over a BrowseVariant,
// with BrowseHooks for what a variant adds.
//
// The screen of a variant (checked by is_browse_screen()):
//   field 1  kBrowseEscCatcher  a key catcher: Esc leaves the browse through it
//   field 2  kBrowseToList      a key catcher: passes on to the list, or back to field 1
//   field 3  kBrowseList        the point field, one row high, in a repeat group of
//                               P rows and one column whose index variable is local(0)
//                               (the bar row, bound by the engine)
// and in each row of the group a screen string (a text key) or a display
// field (a number or date key) named `row_tag`, showing the key field. P, the
// page size, is the group's row count.
//
// Memory holds one page: the records on screen, each as its record position
// and key value (key value and position together find a record again, so
// records with equal keys stay distinct). Scrolling one row reads one record
// and moves the rows with the scroll service; paging reads one page. The
// costs do not grow with the file.
//
// The engine's passes, one per run of the field loop:
//
//   open: first page ---------------------------------------------+
//                                                                 v
//   +---------------- pass: GL.REQUEST = the request on entry; hooks.before_run();
//   |                       run_fields(kListKeys)
//   |   F1 ............ take selected, SHOWHELP, same page (the bar keeps its row)
//   |   Ctrl-Esc ...... leave
//   |   field 1 ....... Esc, or the list stayed empty after the add: leave
//   |   field 2 ....... Esc: select field 1; otherwise select the list
//   |   list, empty ... the form adds (GL.REQUEST 1); first page; still empty: select field 1
//   |                   (empty: the page holds no record, so the list was passed over; the
//   |                   bar goes to every row that holds a record, its key blank or not)
//   |   list, Ins ..... the form adds; done: locate the new record (top row, bar on it)
//   |   list, Enter ... take selected; vanished: locate; else the form changes;
//   |                   done: locate the changed record
//   |   list, Del ..... take selected; vanished: nothing; else the form deletes;
//   |                   done: same page, the bar keeps its row
//   |   list, Down .... at the bottom edge: read one record after the page, scroll up one row
//   |   list, Up ...... at the top edge: read one record before the page, scroll down one row
//   |   list, PgDn .... the next page (at the end: the last page, the bar keeps its row)
//   |   list, PgUp .... the previous page (at the start: the first page)
//   |   list, Ctrl-PgDn the last page, the bar on its last row
//   |   list, Ctrl-PgUp the first page, the bar on its first row
//   |   list, others .. nothing (Backspace, characters)
//   +---------------- next pass
//
// After every page display the record buffer is blank (cleared); after take
// selected it holds the highlighted record.
#pragma once

#include <cstdint>
#include <span>

#include "data/declarations.h"
#include "runtime/screen/screen.h"

namespace cz {

enum BrowseField { kBrowseEscCatcher = 1, kBrowseToList, kBrowseList };

// The longest key value a page entry holds, in bytes.
inline constexpr std::size_t kMaxKeyBytes = 32;

// One row of the page: the record's position and its key value, as the
// record buffer's key field holds it; `extra` is what the variant keeps
// beside them (BrowseHooks::entry_extra).
struct PageEntry {
  std::int32_t position = 0;
  unsigned char key[kMaxKeyBytes] = {};
  double extra = 0;
};

struct BrowseVariant {
  const ScreenDesc& screen;  // REQUIRES: is_browse_screen(screen.items)
  const Key& key;            // the list's order; key.file is the file browsed
  VarRef key_field;          // the key's only field in the record buffer: var(PER.NAME)
  int row_tag;               // the screen string or display field of each row
  void (*form)();            // the update form (records/form.h)
};

// What a variant adds to the browse. Every hook does nothing unless
// overridden; the engine calls them at these points only.
class BrowseHooks {
 public:
  virtual ~BrowseHooks() = default;
  // Once, after the key cache is set up and before the first page is read
  // (the ride browse sums its mileage here).
  virtual void opened() {}
  // At the start of every pass, after GL.REQUEST was restored, before the
  // field loop runs (the ride browse shows its total).
  virtual void before_run() {}
  // The value kept in PageEntry::extra, read from the record buffer each
  // time a record is read into the page (the ride's mileage).
  virtual double entry_extra() { return 0; }
  // Show page found the entry of the wanted record, the one the bar goes to
  // after an add or a change (the record the form wrote).
  virtual void wanted_shown(const PageEntry&) {}
  // Just before the form is called for `request` (1, 2, 3), with the record
  // buffer prepared: cleared for an add, the highlighted record otherwise.
  virtual void before_form(int /*request*/) {}
  // The form returned; `done` when it carried the request out (GL.REQUEST
  // 0). Called before the engine re-reads its page.
  virtual void after_form(int /*request*/, bool /*done*/) {}
};

// Runs the browse until the user leaves it. GL.REQUEST is as it was when the
// browse was entered; the record buffer is blank, or holds the highlighted
// record after F1, Enter or Del.
void browse(const BrowseVariant& variant);
void browse(const BrowseVariant& variant, BrowseHooks& hooks);

// A screen a browse can run on (the table at the top): fields named and
// numbered 1 to 3, two catchers and a point field in a group indexed by
// local(0), its rows one below the other.
constexpr bool is_browse_screen(std::span<const Item> items) {
  if (!fields_named(items) || field_count(items) != kBrowseList) return false;
  const int list = item_of_field(items, kBrowseList);
  const int group = group_of(items, list);
  auto catcher = [&](int field) {
    return is_catcher(items[static_cast<std::size_t>(item_of_field(items, field))]);
  };
  return catcher(kBrowseEscCatcher) && catcher(kBrowseToList) &&
         items[static_cast<std::size_t>(list)].kind == ItemKind::kPoint &&
         items[static_cast<std::size_t>(list)].height == 1 && group >= 0 &&
         items[static_cast<std::size_t>(group)].cols <= 1 &&
         items[static_cast<std::size_t>(group)].row_step == 1 &&
         items[static_cast<std::size_t>(group)].variable.slot == 0;
}

}  // namespace cz
