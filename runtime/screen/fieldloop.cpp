// The field loop: where a run starts, going back, and the point, pause and
// menu fields (entry fields are in entry.cpp).
//
//   field_loop()
//     start field (select > completion pass > first run > following field)
//       |
//       v
//     work in the field ------- kComplete ----> run ends in it
//       |         |
//       |         +------------ kEnd ---------> run ends in it (alerted key,
//       |                                       Esc restoring a changed entry)
//       +-- kBack --> go-back target --> work in that field (same run)
//
// A zero-width entry field and a point field with nothing to point at
// complete at once without reading a key. During a completion pass every
// field completes without a key (last key 0); the pass ends at the last
// field, at a required field left blank, or when the procedure selects one.
#include <algorithm>
#include <cassert>

#include "runtime/cp437.h"
#include "runtime/keys/keys.h"
#include "runtime/screen/console_state.h"
#include "runtime/screen/screen.h"

namespace cz {
namespace detail {
namespace {

// ---- point fields ----------------------------------------------------------

class PointField {
 public:
  PointField(OpenScreen& s, int field)
      : s_(s), field_(field), it_(s.field_item(field)), held_(s.slot(field).held_rows) {
    int g = s.slot(field).group;
    if (g >= 0) {
      rows_ = cell_count(s.item(g));
      index_ = resolve(s, s.item(g).variable);
    }
  }

  Outcome run() {
    FieldSlot& slot = s_.slot(field_);
    if (first_nonblank() == 0) {
      slot.passed_over = true;
      return Outcome::kComplete;
    }
    slot.passed_over = false;
    int bar =
        std::clamp(index_.bound() ? static_cast<int>(index_.ops->get(index_.ptr)) : 1, 1, rows_);
    if (blank_row(bar)) bar = first_nonblank();
    if (s_.completion) return finish(bar);
    slot.worked_in = true;
    for (;;) {
      set_index(bar);
      Pos at = item_pos(s_, slot.item, bar);
      console().last_area = {at.row, at.col, it_.width};
      std::vector<Cell> under = draw_bar(bar);
      int k = wait_key();
      restore_bar(bar, under);
      if (alerted(k)) return Outcome::kEnd;
      switch (k) {
        case key::Up:
        case key::ShiftTab:
        case key::Left: {
          int prev = previous_nonblank(bar);
          if (bar > 1 && prev > 0) {
            bar = prev;
            break;
          }
          if (k == key::Up) return finish(bar, key::Up);
          return Outcome::kBack;  // Shift-Tab or Left on the first row: the escape target
        }
        case key::Down:
        case key::Tab:
        case key::Right: {
          int next = next_nonblank(bar);
          if (bar < rows_ && next > 0) {
            bar = next;
            break;
          }
          return finish(rows_, key::Down);
        }
        case key::Home:
          bar = blank_row(1) ? first_nonblank() : 1;
          break;
        case key::End:
          bar = last_nonblank();
          break;
        case key::Esc:
          return Outcome::kBack;
        case key::Enter:
        case key::PgUp:
        case key::PgDn:
        case key::Ins:
        case key::Del:
        case key::CtrlPgUp:
        case key::CtrlPgDn:
        case key::Backspace:
          return finish(bar);
        default:
          if (key::is_character(k)) return finish(bar);
          beep();
      }
    }
  }

 private:
  Outcome finish(int bar, int as_key = 0) {
    set_index(bar);
    if (as_key) console().last_key = as_key;  // Tab and Right act as Down, Shift-Tab and Left as Up
    return Outcome::kComplete;
  }
  void set_index(int bar) {
    if (index_.bound() && index_.ops->numeric) index_.ops->set(index_.ptr, bar);
  }
  // Calls f(cell) for each cell the bar covers in row r of the list.
  template <class F>
  void for_bar(int r, F&& f) const {
    Pos at = item_pos(s_, s_.slot(field_).item, r);
    for_each_cell(at.row, at.col, std::max<int>(1, it_.height), it_.width, f);
  }
  // A row that holds nothing for the bar (screen.h: set_list_rows).
  bool blank_row(int r) const {
    if (held_ >= 0) return r > held_;
    bool blank = true;
    for_bar(r, [&](const Cell& cell) { blank = blank && (cell.ch == ' ' || cell.ch == 0); });
    return blank;
  }
  int first_nonblank() const {
    for (int r = 1; r <= rows_; ++r)
      if (!blank_row(r)) return r;
    return 0;
  }
  int last_nonblank() const {
    for (int r = rows_; r >= 1; --r)
      if (!blank_row(r)) return r;
    return 0;
  }
  int next_nonblank(int from) const {
    for (int r = from + 1; r <= rows_; ++r)
      if (!blank_row(r)) return r;
    return 0;
  }
  int previous_nonblank(int from) const {
    for (int r = from - 1; r >= 1; --r)
      if (!blank_row(r)) return r;
    return 0;
  }
  std::vector<Cell> draw_bar(int r) {
    std::vector<Cell> under;
    for_bar(r, [&](Cell& cell) {
      under.push_back(cell);
      cell.attr = static_cast<std::uint8_t>(selected_attr(it_, cell.attr));
    });
    return under;
  }
  void restore_bar(int r, const std::vector<Cell>& under) {
    std::size_t i = 0;
    for_bar(r, [&](Cell& cell) { cell.attr = under[i++].attr; });
  }

  OpenScreen& s_;
  int field_;
  const Item& it_;
  int held_;  // rows 1 .. held_ hold something; -1: those that show a character
  int rows_ = 1;
  VarRef index_{};
};

// ---- pause fields ----------------------------------------------------------

Outcome work_pause(OpenScreen& s, int field) {
  const Item& it = s.field_item(field);
  Pos at = item_pos(s, s.slot(field).item);
  std::string prompt = item_text(it);
  put_text(at.row, at.col, prompt, item_attr(s, it, at));
  if (s.completion) return Outcome::kComplete;
  s.slot(field).worked_in = true;
  console().last_area = {at.row, at.col, static_cast<int>(prompt.size())};
  int k = wait_key();
  if (alerted(k)) return Outcome::kEnd;
  if (k == key::Esc || k == key::Up) return Outcome::kBack;
  return Outcome::kComplete;
}

// ---- menu fields -------------------------------------------------------------

class MenuField {
 public:
  MenuField(OpenScreen& s, int field)
      : s_(s),
        field_(field),
        menu_item_(s.slot(field).item),
        count_(s.field_item(field).count),
        var_(resolve(s, s.field_item(field).variable)) {}

  Outcome run() {
    if (count_ == 0) return Outcome::kComplete;
    highlight(entry_named_by_variable());
    if (s_.completion) return choose();
    s_.slot(field_).worked_in = true;
    for (;;) {
      Pos at = entry_pos(s_.menu_entry);
      console().last_area = {at.row, at.col, static_cast<int>(entry_text(s_.menu_entry).size())};
      int k = wait_key();
      if (alerted(k)) return Outcome::kEnd;
      int e = s_.menu_entry;
      switch (k) {
        case key::Up:
          highlight(in_column(e, -1));
          break;
        case key::Down:
          highlight(in_column(e, +1));
          break;
        case key::Left:
          move_across(e, -1);
          break;
        case key::Right:
          move_across(e, +1);
          break;
        case key::Tab:
          highlight(e % count_ + 1);
          break;
        case key::ShiftTab:
          highlight((e + count_ - 2) % count_ + 1);
          break;
        case key::Home:
          highlight(1);
          break;
        case key::End:
          highlight(count_);
          break;
        case key::Enter:
          return choose();
        case key::Esc:
          return Outcome::kBack;
        default:
          if (key::is_character(k)) {
            search(static_cast<unsigned char>(k));
          } else {
            beep();
          }
      }
    }
  }

 private:
  const Item& entry_item(int e) const { return s_.item(menu_item_ + e); }
  std::string entry_text(int e) const { return item_text(entry_item(e)); }
  Pos entry_pos(int e) const { return item_pos(s_, menu_item_ + e); }

  static std::string_view trimmed(std::string_view t) {
    std::size_t n = t.find_last_not_of(' ');
    return n == std::string_view::npos ? std::string_view{} : t.substr(0, n + 1);
  }
  int entry_named_by_variable() const {
    if (var_.bound() && !var_.ops->numeric) {
      std::string_view v = trimmed(var_.ops->text(var_.ptr));
      for (int e = 1; e <= count_; ++e)
        if (trimmed(entry_text(e)) == v && !v.empty()) return e;
    }
    return 1;
  }

  // The highlight covers exactly the entry's text.
  void paint_entry(int e, bool on) {
    const Item& it = entry_item(e);
    Pos at = entry_pos(e);
    int normal = it.attr >= 0 ? it.attr : s_.desc->colour;
    int sel = it.selected == kReverse ? reverse(normal) : it.selected >= 0 ? it.selected : 0x70;
    int n = static_cast<int>(entry_text(e).size());
    for_each_cell(at.row, at.col, 1, n,
                  [&](Cell& cell) { cell.attr = static_cast<std::uint8_t>(on ? sel : normal); });
  }
  void highlight(int e) {
    if (s_.menu_entry >= 1 && s_.menu_entry <= count_ && s_.menu_entry != e)
      paint_entry(s_.menu_entry, false);
    s_.menu_entry = e;
    paint_entry(e, true);
  }

  // Up and Down stay in the entry's column, going round at its ends.
  int in_column(int e, int step) const {
    std::vector<int> column;
    for (int i = 1; i <= count_; ++i)
      if (entry_item(i).col == entry_item(e).col) column.push_back(i);
    std::sort(column.begin(), column.end(),
              [&](int a, int b) { return entry_item(a).row < entry_item(b).row; });
    auto at = std::find(column.begin(), column.end(), e) - column.begin();
    auto n = static_cast<long>(column.size());
    return column[static_cast<std::size_t>(((at + step) % n + n) % n)];
  }
  // Left and Right go to the entry on the same row in the neighbouring column.
  void move_across(int e, int step) {
    std::vector<int> row;
    for (int i = 1; i <= count_; ++i)
      if (entry_item(i).row == entry_item(e).row) row.push_back(i);
    if (row.size() < 2) return beep();
    std::sort(row.begin(), row.end(),
              [&](int a, int b) { return entry_item(a).col < entry_item(b).col; });
    auto at = std::find(row.begin(), row.end(), e) - row.begin();
    auto n = static_cast<long>(row.size());
    highlight(row[static_cast<std::size_t>(((at + step) % n + n) % n)]);
  }
  // The next entry after the highlighted one whose text begins with the
  // character, capitals and small letters alike, going round.
  void search(unsigned char ch) {
    unsigned char want = cp437_upper(ch);
    for (int i = 1; i <= count_; ++i) {
      int e = (s_.menu_entry - 1 + i) % count_ + 1;
      std::string t = entry_text(e);
      if (!t.empty() && cp437_upper(static_cast<unsigned char>(t[0])) == want) return highlight(e);
    }
    beep();
  }
  Outcome choose() {
    if (var_.bound() && !var_.ops->numeric) var_.ops->set_text(var_.ptr, entry_text(s_.menu_entry));
    s_.choice = s_.menu_entry;
    return Outcome::kComplete;
  }

  OpenScreen& s_;
  int field_;
  int menu_item_;
  int count_;
  VarRef var_;
};

// ---- the run -----------------------------------------------------------------

int start_field(const OpenScreen& s) {
  if (s.selected) return s.selected;
  if (s.fresh) return 1;
  return std::min(s.current + 1, s.field_count());
}

// Going back: the escape target of a point field, or the nearest earlier
// field worked in since the screen opened (zero-width fields and passed-over
// point fields do not count), or field 1.
int back_target(OpenScreen& s, int from) {
  const Item& it = s.field_item(from);
  if (it.kind == ItemKind::kPoint && it.escape != 0)
    return std::clamp(from + it.escape, 1, s.field_count());
  for (int f = from - 1; f >= 1; --f) {
    const FieldSlot& slot = s.slot(f);
    if (slot.zero_width || slot.passed_over) continue;
    if (slot.worked_in) return f;
  }
  return 1;
}

Outcome work(OpenScreen& s, int f) {
  FieldSlot& slot = s.slot(f);
  if (slot.zero_width) return Outcome::kComplete;
  switch (s.field_item(f).kind) {
    case ItemKind::kEntry:
      return work_entry(s, f);
    case ItemKind::kPoint:
      return PointField(s, f).run();
    case ItemKind::kPause:
      return work_pause(s, f);
    case ItemKind::kMenu:
      return MenuField(s, f).run();
    default:
      return Outcome::kComplete;
  }
}

}  // namespace
}  // namespace detail

using detail::OpenScreen;

void field_loop() {
  OpenScreen& s = detail::top();
  if (s.field_count() == 0) return;
  int f = std::clamp(detail::start_field(s), 1, s.field_count());
  s.selected = 0;
  s.fresh = false;
  s.choice = 0;
  for (;;) {
    detail::Outcome o = detail::work(s, f);
    if (o == detail::Outcome::kBack) {
      f = detail::back_target(s, f);
      continue;
    }
    s.current = f;
    if (s.completion && f == s.field_count()) s.completion = false;
    return;
  }
}

void select(int field) {
  OpenScreen& s = detail::top();
  s.selected = std::clamp(field, 1, std::max(1, s.field_count()));
  s.completion = false;
}

void select_all() {
  detail::top().completion = true;
  detail::console().last_key = 0;
}

void complete_from_here() {
  take_fields();
  select(current_field());
  select_all();
}

void set_list_rows(int field, int count) {
  OpenScreen& s = detail::top();
  assert(field >= 1 && field <= s.field_count() && s.field_item(field).kind == ItemKind::kPoint);
  s.slot(field).held_rows = std::max(-1, count);
}

int current_field() {
  return detail::top().current;
}

int field_to_come() {
  const OpenScreen& s = detail::top();
  if (s.field_count() == 0) return 0;
  return std::clamp(detail::start_field(s), 1, s.field_count());
}

int choice() {
  return detail::top().choice;
}

}  // namespace cz
