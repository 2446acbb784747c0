// Opening, drawing and closing screens; item positions, field geometry,
// screen strings, display fields, show fields and take fields.
#include <algorithm>

#include "runtime/cp437.h"
#include "runtime/dates.h"
#include "runtime/program.h"
#include "runtime/screen/console_state.h"
#include "runtime/screen/screen.h"

namespace cz {
namespace detail {

std::string item_text(const Item& it) {
  if (auto t = utf8_to_cp437(it.text)) return *t;
  std::string out;  // a character the code page lacks: a programming slip, shown as '?'
  for (char c : it.text) out += static_cast<unsigned char>(c) < 0x80 ? c : '?';
  return out;
}

VarRef resolve(const OpenScreen& s, VarRef v) {
  if (v.bound() || v.slot < 0) return v;
  if (static_cast<std::size_t>(v.slot) < s.locals.size())
    return s.locals[static_cast<std::size_t>(v.slot)];
  return {};
}

int group_cell(const OpenScreen& s, int group_item) {
  const Item& g = s.item(group_item);
  VarRef index = resolve(s, g.variable);
  if (!index.bound() || !index.ops->numeric) return 1;
  int k = static_cast<int>(index.ops->get(index.ptr));
  return std::clamp(k, 1, cell_count(g));
}

Pos item_pos(const OpenScreen& s, int item, int cell) {
  const Item& it = s.item(item);
  int row = s.place.top + it.row - 1;
  int col = s.place.left + it.col - 1;
  int g = s.item_group[static_cast<std::size_t>(item)];
  if (g < 0) return {row, col};
  const Item& grp = s.item(g);
  if (cell <= 0) cell = group_cell(s, g);
  int rows = std::max<int>(1, grp.rows);
  return {row + ((cell - 1) % rows) * grp.row_step, col + ((cell - 1) / rows) * grp.col_step};
}

int item_attr(const OpenScreen&, const Item& it, Pos at) {
  if (it.attr >= 0) return it.attr;
  const Cell* cell = cell_at(at.row, at.col);
  return cell ? cell->attr : 0x07;
}

namespace {

int this_year() {
  std::int32_t t = today();
  return valid_day_number(t) ? civil_from_day_number(t).year : 2000;
}

}  // namespace

std::string value_text(VarRef v, Picture p) {
  std::string out;
  if (!v.bound()) return std::string(p.width, ' ');
  switch (p.kind) {
    case Picture::kString:
      out = v.ops->numeric ? format_number(v.ops->get(v.ptr), Picture::N(p.width))
                           : std::string(v.ops->text(v.ptr));
      break;
    case Picture::kDate:
      out = format_date(static_cast<std::int32_t>(v.ops->get ? v.ops->get(v.ptr) : 0));
      break;
    case Picture::kNumber:
      out = format_number(v.ops->get ? v.ops->get(v.ptr) : 0, p);
      break;
    case Picture::kNone:
      break;
  }
  out.resize(p.width, ' ');
  return out;
}

bool store_text(VarRef v, Picture p, std::string_view text) {
  if (!v.bound()) return true;
  if (p.kind == Picture::kString && !v.ops->numeric) {
    v.ops->set_text(v.ptr, text);
    return true;
  }
  if (!v.ops->numeric) return false;
  if (p.kind == Picture::kDate) {
    auto d = read_date(text, this_year());
    if (!d) return false;
    v.ops->set(v.ptr, *d);
    return true;
  }
  auto n = read_number(text);
  if (!n || !number_fits(v, p, *n)) return false;
  v.ops->set(v.ptr, *n);
  return true;
}

bool number_fits(VarRef v, Picture p, double n) {
  const Picture shown = p.kind == Picture::kNumber ? p : Picture::N(p.width);
  return picture_shows(n, shown) && fit_number(n, v.ops->holds) == NumberFit::kFits;
}

bool store_changed_text(VarRef v, Picture p, std::string_view text) {
  return text == value_text(v, p) || store_text(v, p, text);
}

namespace {

// Which repeat group each item belongs to, and the screen's fields.
void register_items(OpenScreen& s) {
  const auto& items = s.desc->items;
  s.item_group.assign(items.size(), -1);
  for (std::size_t i = 0; i < items.size(); ++i)
    s.item_group[i] = group_of(items, static_cast<int>(i));
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!is_field(items[i].kind)) continue;
    FieldSlot f;
    f.item = static_cast<int>(i);
    f.group = s.item_group[i];
    f.zero_width = is_catcher(items[i]);
    s.fields.push_back(f);
  }
}

// The cells an item is drawn in: those of its repeat group, else one.
int cells_of(const OpenScreen& s, int item) {
  int g = s.item_group[static_cast<std::size_t>(item)];
  return g < 0 ? 1 : cell_count(s.item(g));
}

void draw(OpenScreen& s) {
  const Placement& p = s.place;
  const int right = p.left + p.width - 1;
  for (int r = p.top; r < p.top + p.height; ++r)
    for (int c = p.left; c <= right; ++c) put_cell(r, c, ' ', s.desc->colour);
  const auto& items = s.desc->items;
  // Painted areas first, so that items with inherited colours take theirs.
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Item& it = items[i];
    if (it.kind != ItemKind::kPaint) continue;
    for (int k = 1; k <= cells_of(s, static_cast<int>(i)); ++k) {
      Pos at = item_pos(s, static_cast<int>(i), k);
      int width = std::min<int>(it.width, right - at.col + 1);  // painting stops at the window
      for_each_cell(at.row, at.col, it.height, width,
                    [&](Cell& cell) { cell.attr = static_cast<std::uint8_t>(it.attr); });
    }
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Item& it = items[i];
    for (int k = 1; k <= cells_of(s, static_cast<int>(i)); ++k) {
      Pos at = item_pos(s, static_cast<int>(i), k);
      switch (it.kind) {
        case ItemKind::kText:
        case ItemKind::kMenuItem:
          put_text(at.row, at.col, item_text(it), item_attr(s, it, at), right);
          break;
        case ItemKind::kString:
        case ItemKind::kDisplay:
        case ItemKind::kEntry:
          put_text(at.row, at.col, std::string(it.picture.width, ' '), item_attr(s, it, at), right);
          break;
        case ItemKind::kBox:
          draw_box(at.row, at.col, it.height, it.width, item_attr(s, it, at));
          break;
        default:
          break;
      }
    }
  }
}

}  // namespace

std::string left_justified(std::string_view text) {
  std::size_t b = text.find_first_not_of(' ');
  std::string out = b == std::string_view::npos ? "" : std::string(text.substr(b));
  out.resize(text.size(), ' ');
  return out;
}

}  // namespace detail

using detail::console;
using detail::OpenScreen;

Screen open_screen(const ScreenDesc& desc, std::initializer_list<VarRef> locals) {
  auto s = std::make_unique<OpenScreen>();
  s->desc = &desc;
  s->locals.assign(locals.begin(), locals.end());
  s->place = place_window(desc.height, desc.width, desc.row, desc.col, console().last_area);
  const Placement& p = s->place;
  s->saved = detail::save_cells(p.top, p.left, p.height, p.width);
  detail::register_items(*s);
  detail::draw(*s);
  console().stack.push_back(std::move(s));
  console().last_key = 0;
  return Screen(true);
}

Screen::~Screen() {
  if (!open_) return;
  auto& stack = console().stack;
  if (stack.empty()) return;  // the screen state was reset under us
  OpenScreen& s = *stack.back();
  const Placement& p = s.place;
  detail::restore_cells(p.top, p.left, p.height, p.width, s.saved);
  stack.pop_back();
}

namespace {

// The item of the screen string or display field with this tag.
int tagged(const OpenScreen& s, int tag, ItemKind kind) {
  const auto& items = s.desc->items;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].tag == tag && items[i].kind == kind) return static_cast<int>(i);
  return -1;
}

bool field_index_ok(const OpenScreen& s, int field) {
  return field >= 1 && field <= s.field_count();
}

}  // namespace

void set_string(int tag, std::string_view text) {
  OpenScreen& s = detail::top();
  int i = tagged(s, tag, ItemKind::kString);
  if (i < 0) return;
  const Item& it = s.item(i);
  detail::Pos at = detail::item_pos(s, i);
  std::string t(text.substr(0, std::min<std::size_t>(text.size(), it.picture.width)));
  t.resize(it.picture.width, ' ');
  detail::put_text(at.row, at.col, t, detail::item_attr(s, it, at));
}

void set_display(int tag, double value) {
  OpenScreen& s = detail::top();
  int i = tagged(s, tag, ItemKind::kDisplay);
  if (i < 0) return;
  const Item& it = s.item(i);
  detail::Pos at = detail::item_pos(s, i);
  std::string t = it.picture.kind == Picture::kDate ? format_date(static_cast<std::int32_t>(value))
                                                    : format_number(value, it.picture);
  detail::put_text(at.row, at.col, t, detail::item_attr(s, it, at));
}

int field_row(int field) {
  OpenScreen& s = detail::top();
  if (!field_index_ok(s, field)) return 0;
  return detail::item_pos(s, s.slot(field).item).row;
}

int field_col(int field) {
  OpenScreen& s = detail::top();
  if (!field_index_ok(s, field)) return 0;
  return detail::item_pos(s, s.slot(field).item).col;
}

int field_height(int field) {
  OpenScreen& s = detail::top();
  if (!field_index_ok(s, field)) return 0;
  const Item& it = s.field_item(field);
  return it.kind == ItemKind::kPoint ? it.height : 1;
}

int field_width(int field) {
  OpenScreen& s = detail::top();
  if (!field_index_ok(s, field)) return 0;
  const Item& it = s.field_item(field);
  switch (it.kind) {
    case ItemKind::kPoint:
      return it.width;
    case ItemKind::kEntry:
      return it.picture.width;
    case ItemKind::kPause:
      return static_cast<int>(detail::item_text(it).size());
    default:
      return 0;
  }
}

void show_fields() {
  show_fields(1, detail::top().field_count());
}

void show_fields(int first, int last) {
  OpenScreen& s = detail::top();
  for (int f = std::max(1, first); f <= std::min(last, s.field_count()); ++f) {
    const Item& it = s.field_item(f);
    if (it.kind != ItemKind::kEntry || it.picture.width == 0) continue;
    VarRef v = detail::resolve(s, it.variable);
    detail::Pos at = detail::item_pos(s, s.slot(f).item);
    detail::put_text(at.row, at.col, detail::value_text(v, it.picture),
                     detail::item_attr(s, it, at));
  }
}

void take_fields() {
  take_fields(1, detail::top().field_count());
}
void take_fields(int field) {
  take_fields(field, field);
}

void take_fields(int first, int last) {
  OpenScreen& s = detail::top();
  for (int f = std::max(1, first); f <= std::min(last, s.field_count()); ++f) {
    const Item& it = s.field_item(f);
    VarRef v = detail::resolve(s, it.variable);
    if (it.kind == ItemKind::kMenu) {
      if (v.bound() && !v.ops->numeric && s.menu_entry > 0) {
        int entry_item = s.slot(f).item + s.menu_entry;
        v.ops->set_text(v.ptr, detail::item_text(s.item(entry_item)));
      }
      continue;
    }
    if (it.kind != ItemKind::kEntry || it.picture.width == 0) continue;
    detail::Pos at = detail::item_pos(s, s.slot(f).item);
    std::string t = detail::screen_text(at.row, at.col, it.picture.width);
    if (it.options & kLeftJustify) t = detail::left_justified(t);
    detail::store_changed_text(v, it.picture, t);
  }
}

}  // namespace cz
