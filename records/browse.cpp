// The browse engine (records/browse.h): its local steps and its main flow.
#include "records/browse.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <vector>

#include "records/help.h"
#include "runtime/keys/keys.h"

namespace cz {
namespace {

class Browse {
 public:
  Browse(const BrowseVariant& v, BrowseHooks& hooks)
      : v_(v),
        hooks_(hooks),
        file_(v.key.file),
        key_bytes_(v.key_field.ops->size),
        page_size_(page_size(v.screen.items)) {
    assert(key_bytes_ <= kMaxKeyBytes);
    page_.reserve(static_cast<std::size_t>(page_size_) + 1);
  }

  void run();

 private:
  static int page_size(std::span<const Item> items) {
    return cell_count(
        items[static_cast<std::size_t>(group_of(items, item_of_field(items, kBrowseList)))]);
  }
  int entries() const { return static_cast<int>(page_.size()); }

  // ---- the local steps ------------------------------------------------------

  // The record just read as a page entry.
  PageEntry entry_of_buffer() {
    PageEntry e;
    e.position = pointer(file_);
    std::memcpy(e.key, v_.key_field.ptr, key_bytes_);
    e.extra = hooks_.entry_extra();
    return e;
  }
  void key_into_buffer(const PageEntry& e) { std::memcpy(v_.key_field.ptr, e.key, key_bytes_); }

  // 1. The next record of the sequence joins the page at the bottom.
  void read_forward() {
    found_ = false;
    if (eof(file_)) return;
    next(file_);
    found_ = true;
    page_.push_back(entry_of_buffer());
    if (entries() > page_size_) page_.erase(page_.begin());
  }
  // 2. The previous record joins the page at the top.
  void read_backward() {
    found_ = false;
    if (bof(file_)) return;
    previous(file_);
    found_ = true;
    page_.insert(page_.begin(), entry_of_buffer());
    if (entries() > page_size_) page_.pop_back();
  }
  // 3 and 4. The sequence at an entry of the page, that entry read again, so
  // that the next read forward (backward) delivers the record after (before)
  // it.
  void position_at(const PageEntry& e, bool forward) {
    key_into_buffer(e);
    set(v_.key, v_.key, e.position);
    forward ? next(file_) : previous(file_);
  }
  void position_after_last() { position_at(page_.back(), true); }
  void position_before_first() { position_at(page_.front(), false); }

  // The key field in the buffer shown in the list row the bar row names.
  void show_row() {
    const VarRef& k = v_.key_field;
    if (k.ops->numeric) {
      set_display(v_.row_tag, k.ops->get(k.ptr));
    } else {
      set_string(v_.row_tag, k.ops->text(k.ptr));
    }
  }
  // 5. The page on screen, the rows below it blank, the bar on the wanted
  // record if the page holds it, otherwise on the row it was.
  void show_page() {
    int b = bar_;
    for (int i = 1; i <= entries(); ++i) {
      const PageEntry& e = page_[static_cast<std::size_t>(i - 1)];
      bar_ = static_cast<std::uint8_t>(i);
      key_into_buffer(e);
      show_row();
      if (e.position == wanted_) {
        b = i;
        hooks_.wanted_shown(e);
      }
    }
    for (int i = entries() + 1; i <= page_size_; ++i) {
      bar_ = static_cast<std::uint8_t>(i);
      blank_area(field_row(kBrowseList), field_col(kBrowseList), field_height(kBrowseList),
                 field_width(kBrowseList));
    }
    bar_ = static_cast<std::uint8_t>(b);
    wanted_ = 0;
    clear(file_);
  }
  // 6. The first P records.
  void first_page() {
    page_.clear();
    clear(file_, kLowest);
    set(v_.key);
    for (int i = 1; i <= page_size_; ++i) {
      read_forward();
      if (!found_) break;
    }
    bar_ = 1;
    show_page();
  }
  // 7. The last P records; the bar keeps its row.
  void last_page() {
    std::uint8_t b = bar_;
    page_.clear();
    clear(file_, kHighest);
    set(v_.key);  // reading backward from the start delivers the last record first
    for (int i = page_size_; i >= 1; --i) {
      read_backward();
      if (!found_) break;
    }
    bar_ = b;
    show_page();
  }
  // 8. The P records after the sequence's place; when fewer are left (and
  // the page held records), the last page instead. A page that would be
  // empty although the file is not (the last record of a short page was
  // deleted) is the last page too: an empty list is taken for an empty file.
  void next_page() {
    const int c = entries();
    for (int i = 0; i < page_size_; ++i) {
      read_forward();
      if (found_) continue;
      if (c == 0 && !page_.empty()) break;
      last_page();
      return;
    }
    show_page();
  }
  // 9. Up to P records before the sequence's place.
  void previous_page() {
    for (int i = 0; i < page_size_; ++i) {
      read_backward();
      if (!found_) break;
    }
    show_page();
  }
  // 10. The page read again from the file, from the record of its first row.
  void same_page() {
    if (page_.empty()) return first_page();
    PageEntry top = page_.front();
    key_into_buffer(top);
    set(v_.key, v_.key, top.position);
    page_.clear();
    next_page();
  }
  // 11. A page starting at the buffer's key value and the wanted position
  // (with none: at the first record from that key value on).
  void locate() {
    set(v_.key, v_.key, wanted_);
    if (wanted_ == 0) {
      if (eof(file_)) {  // nothing from that key value on
        page_.clear();
        return last_page();
      }
      next(file_);
      wanted_ = pointer(file_);
      skip(file_, -1);
    }
    page_.clear();
    next_page();
  }
  // 12. The highlighted record read into the buffer; false (the error
  // posted) when it is no longer there. The buffer then holds its key value,
  // so that locating finds the place where it stood.
  bool take_selected() {
    if (bar_ < 1 || bar_ > entries()) return false;
    const PageEntry& e = page_[static_cast<std::size_t>(bar_ - 1)];
    get(file_, e.position);
    if (errorcode() == 0) return true;
    key_into_buffer(e);
    return false;
  }

  // ---- the form ---------------------------------------------------------------

  // Calls the form for `request`; true when it carried the request out.
  bool call_form(int request) {
    GL.REQUEST = static_cast<std::int16_t>(request);
    hooks_.before_form(request);
    v_.form();
    bool done = GL.REQUEST == 0;
    hooks_.after_form(request, done);
    return done;
  }
  // An add: the buffer cleared and the file without a current record.
  bool add_through_form() {
    clear(file_);
    get(file_, 0);
    return call_form(1);
  }

  // ---- the list's keys ----------------------------------------------------------

  bool pass(std::int16_t saved_request);
  void on_list_key(int k);
  void scroll(int direction);

  const BrowseVariant& v_;
  BrowseHooks& hooks_;
  File& file_;
  const std::size_t key_bytes_;
  const int page_size_;
  std::vector<PageEntry> page_;  // rows 1 .. entries() of the list
  std::uint8_t bar_ = 1;         // the list group's index variable
  int top_row_ = 0, left_col_ = 0;
  bool found_ = false;
  std::int32_t wanted_ = 0;  // the record the next page display puts the bar on; 0 none
  bool records_ = true;      // false once the file stayed empty after the add it started with
};

void Browse::scroll(int direction) {
  if (direction > 0) {
    position_after_last();
    read_forward();
  } else {
    position_before_first();
    read_backward();
  }
  if (!found_) return;
  // The row freed at the edge the bar is on takes the record just read.
  scroll_area(top_row_, left_col_, page_size_, field_width(kBrowseList),
              direction * field_height(kBrowseList));
  show_row();
}

void Browse::on_list_key(int k) {
  switch (k) {
    case key::Ins:
      if (add_through_form()) {
        wanted_ = pointer(file_);
        locate();
      }
      break;
    case key::Enter:
    case key::CtrlEnter:
      if (take_selected() && !call_form(2)) break;
      // Changed, or the record had vanished: a page from where it is now.
      wanted_ = pointer(file_);
      locate();
      break;
    case key::Del:
      if (take_selected() && call_form(3)) {
        std::uint8_t b = bar_;
        same_page();
        bar_ = b;
      }
      break;
    case key::Down:
      scroll(+1);
      break;
    case key::Up:
      scroll(-1);
      break;
    case key::PgDn:
      position_after_last();
      next_page();
      break;
    case key::PgUp:
      position_before_first();
      previous_page();
      break;
    case key::CtrlPgDn:
      last_page();
      bar_ = static_cast<std::uint8_t>(std::max(1, entries()));
      break;
    case key::CtrlPgUp:
      first_page();
      bar_ = 1;
      break;
    default:
      break;  // Backspace and characters end the list's run but have no role here
  }
}

// One pass of the main flow; false when the browse is to be left.
bool Browse::pass(std::int16_t saved_request) {
  GL.REQUEST = saved_request;
  hooks_.before_run();
  // The bar goes to every row of the page, also to a record whose key shows
  // blank (a rider added from the heart zone has no name): told by what the
  // rows show, such a record could never be changed or deleted, and a page
  // of them alone would be taken for an empty file.
  set_list_rows(kBrowseList, entries());
  RunEnd run = run_fields(kListKeys);
  if (run == RunEnd::kHelp) {  // only the list waits for keys, so F1 came from it
    take_selected();
    show_help_keeping_request();
    same_page();
    return true;
  }
  if (run == RunEnd::kLeave) return false;
  switch (current_field()) {
    case kBrowseEscCatcher:
      return last_key() != key::Esc && records_;
    case kBrowseToList:
      select(last_key() == key::Esc ? kBrowseEscCatcher : kBrowseList);
      return true;
    case kBrowseList:
      if (!page_.empty()) {
        on_list_key(last_key());
        return true;
      }
      // The list was passed over, holding no record: the form adds.
      add_through_form();
      wanted_ = pointer(file_);
      first_page();
      if (page_.empty()) {
        records_ = false;
        select(kBrowseEscCatcher);
      }
      return true;
  }
  return true;
}

void Browse::run() {
  const std::int16_t saved_request = GL.REQUEST;
  Screen screen = open_screen(v_.screen, {var(bar_)});
  cursor_off();
  bar_ = 1;
  top_row_ = field_row(kBrowseList);
  left_col_ = field_col(kBrowseList);
  cache(v_.key, 0.25);
  hooks_.opened();
  first_page();
  records_ = true;
  while (pass(saved_request)) {
  }
  page_.clear();
  flush(file_);
}

}  // namespace

void browse(const BrowseVariant& variant) {
  BrowseHooks none;
  browse(variant, none);
}

void browse(const BrowseVariant& variant, BrowseHooks& hooks) {
  Browse(variant, hooks).run();
}

}  // namespace cz
