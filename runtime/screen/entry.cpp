// The field loop in an entry field: the line editor.
//
// The field shows its variable through its picture in its selected colour,
// the cursor on its first position. Editing keys change the text on screen;
// Enter or Down store it (checked, left-justified, read through the picture)
// and complete the field; Up goes back without storing; Esc puts back a
// changed text and ends the run here, or goes back from an unchanged field;
// an alerted key ends the run with the typed text left on screen, unstored.
//
// The cursor lives in 0 .. width: `width` is just past the last position,
// where nothing more can be typed.
//
// A number or date field is never empty: its picture fills it ("     0.00",
// " 0", ".00", "  /  /  "), so in insert mode what is typed at its start
// would push the picture's own characters out, and beeps. The field is typed
// afresh instead: while it still shows its value untouched (no key has
// changed the text or moved the cursor), the first character it takes,
// typed at the first position in insert mode, blanks it and is typed into
// the blank field. Moving the cursor first, Backspace, Del, overwrite mode
// and string fields edit the text as it stands.
#include <algorithm>

#include "runtime/cp437.h"
#include "runtime/keys/keys.h"
#include "runtime/screen/console_state.h"
#include "runtime/screen/screen.h"

namespace cz::detail {
namespace {

constexpr unsigned char kBlock = 0xDB;  // the fill of a required field left blank

bool blank_text(std::string_view t) {
  return t.find_first_not_of(' ') == std::string_view::npos;
}

// Characters a number or date field takes; a date also takes "/", one of the
// separators of month, day and year ("-" and "." are the others).
bool numeric_char(int k, Picture::Kind kind) {
  if (kind == Picture::kDate && k == '/') return true;
  return (k >= '0' && k <= '9') || k == '.' || k == '-' || k == 'e' || k == 'E';
}

class LineEditor {
 public:
  LineEditor(OpenScreen& s, int field)
      : s_(s),
        it_(s.field_item(field)),
        var_(resolve(s, it_.variable)),
        at_(item_pos(s, s.slot(field).item)),
        width_(it_.picture.width),
        numeric_(it_.picture.numeric() || (var_.bound() && var_.ops->numeric)) {
    for (int c = 0; c < width_; ++c) normal_.push_back(attr_at(c));
  }

  Outcome run(bool completing) {
    Console& con = console();
    con.last_area = {at_.row, at_.col, width_};
    if (it_.options & kInsertMode) con.insert_mode = true;
    if (it_.options & kOverwriteMode) con.insert_mode = false;
    text_ = value_text(var_, it_.picture);
    original_ = text_;
    cursor_ = 0;
    untouched_ = true;
    int pending = 0;
    if (completing) {
      std::string t = screen_text(at_.row, at_.col, width_);
      if (store(t)) {
        draw(false);
        return Outcome::kComplete;
      }
      // A required field left blank, or a text that does not read: the pass
      // stops and the user mends it here.
      s_.completion = false;
      text_ = t;
      untouched_ = t == original_;
      pending = refuse();
    }
    for (;;) {
      draw(true);
      show_cursor(true);
      int k = pending ? pending : wait_key();
      pending = 0;
      if (alerted(k)) return leave(Outcome::kEnd);
      switch (k) {
        case key::Enter:
        case key::Down:
          if (store(text_)) return leave(Outcome::kComplete);
          pending = refuse();
          break;
        case key::Up:
          text_ = value_text(var_, it_.picture);
          return leave(Outcome::kBack);
        case key::Esc:
          if (text_ != original_) {
            text_ = original_;
            return leave(Outcome::kEnd);
          }
          return leave(Outcome::kBack);
        default:
          edit(k);
          if (auto_advance_) {
            auto_advance_ = false;
            if (store(text_)) return leave(Outcome::kComplete);
            pending = refuse();
          }
          break;
      }
    }
  }

 private:
  int attr_at(int c) const {
    const Cell* cell = cell_at(at_.row, at_.col + c);
    return cell ? cell->attr : 0x07;
  }
  // The colour of position c: while edited, or as the field is otherwise.
  int colour(int c, bool editing) const {
    int normal = normal_[static_cast<std::size_t>(c)];
    return editing ? selected_attr(it_, normal) : normal;
  }

  void draw(bool editing) {
    for (int c = 0; c < width_; ++c)
      put_cell(at_.row, at_.col + c, static_cast<unsigned char>(text_[static_cast<std::size_t>(c)]),
               colour(c, editing));
  }
  void show_cursor(bool on) {
    Cursor& cur = console().cursor;
    cur.visible = on;
    cur.row = at_.row;
    cur.col = at_.col + std::min(cursor_, std::max(0, width_ - 1));
  }

  // Stores the text in the variable; false when it may not be stored.
  bool store(std::string t) {
    if (it_.options & kLeftJustify) t = left_justified(t);
    if (empty_value(t)) return false;
    if (!store_changed_text(var_, it_.picture, t)) return false;
    text_ = value_text(var_, it_.picture);
    return true;
  }

  // A required field refuses an empty value: blank text, and for a number or
  // date field a value of 0 (no date shows as "  /  /  ").
  bool empty_value(const std::string& t) const {
    if (!(it_.options & kRequired)) return false;
    if (blank_text(t)) return true;
    if (it_.picture.kind == Picture::kDate) return t.find_first_not_of(" /") == std::string::npos;
    if (it_.picture.kind == Picture::kNumber) {
      auto n = read_number(t);
      return n && *n == 0;
    }
    return false;
  }

  // A value that may not be stored: a blank required field shows solid blocks
  // until the next key; any other refusal just beeps. Returns the key read
  // while the blocks showed (0 when none), to be handled as typed.
  int refuse() {
    beep();
    std::string t = text_;
    if (it_.options & kLeftJustify) t = left_justified(t);
    if (!empty_value(t)) return 0;
    for (int c = 0; c < width_; ++c) put_cell(at_.row, at_.col + c, kBlock, colour(c, true));
    show_cursor(false);
    return wait_key();
  }

  Outcome leave(Outcome o) {
    draw(false);  // the field's own colours again; the text stays as it is now
    show_cursor(false);
    return o;
  }

  void edit(int k) {
    const std::string before = text_;
    const int at = cursor_;
    edit_text(k);
    if (text_ != before || cursor_ != at) untouched_ = false;
  }

  void edit_text(int k) {
    Console& con = console();
    switch (k) {
      case key::Left:
        cursor_ > 0 ? void(--cursor_) : beep();
        return;
      case key::Right:
        cursor_ < width_ ? void(++cursor_) : beep();
        return;
      case key::Home:
        cursor_ = 0;
        return;
      case key::End:
        cursor_ = std::min(width_, last_nonblank() + 1);
        return;
      case key::Ins:
        con.insert_mode = !con.insert_mode;
        return;
      case key::Tab: {
        int next = (cursor_ / 8 + 1) * 8;
        next < width_ ? void(cursor_ = next) : beep();
        return;
      }
      case key::Backspace:
        if (cursor_ == 0) return beep();
        --cursor_;
        if (con.insert_mode) {
          erase_at(cursor_);
        } else {
          text_[static_cast<std::size_t>(cursor_)] = ' ';
        }
        return;
      case key::Del:
        if (cursor_ >= width_) return beep();
        erase_at(cursor_);
        return;
      case key::CtrlHome:
        text_.assign(static_cast<std::size_t>(width_), ' ');
        cursor_ = 0;
        return;
      case key::CtrlEnd:
        for (int c = cursor_; c < width_; ++c) text_[static_cast<std::size_t>(c)] = ' ';
        return;
      case key::CtrlLeft:
        return word_left();
      case key::CtrlRight:
        return word_right();
      case key::KeypadMinus:
        return type('-', numeric_);
      case key::KeypadPlus:
        return type('+', numeric_);
      case key::KeypadStar:
        return type(' ', false);
      default:
        if (key::is_character(k)) return type(k, numeric_);
        beep();
    }
  }

  void type(int k, bool numeric) {
    auto ch = static_cast<unsigned char>(k);
    if (it_.options & kUpperCase) ch = cp437_upper(ch);
    if (numeric && !numeric_char(ch, it_.picture.kind)) return beep();
    if (cursor_ >= width_) return beep();
    if (console().insert_mode) {
      if (numeric && untouched_ && cursor_ == 0)
        text_.assign(static_cast<std::size_t>(width_), ' ');
      // Typing may not push a character out of the field.
      if (text_.back() != ' ') return beep();
      text_.insert(text_.begin() + cursor_, static_cast<char>(ch));
      text_.pop_back();
    } else {
      text_[static_cast<std::size_t>(cursor_)] = static_cast<char>(ch);
    }
    ++cursor_;
    if ((it_.options & kAutoAdvance) && cursor_ == width_) auto_advance_ = true;
  }

  void erase_at(int c) {
    text_.erase(text_.begin() + c);
    text_.push_back(' ');
  }
  int last_nonblank() const {
    std::size_t p = text_.find_last_not_of(' ');
    return p == std::string::npos ? -1 : static_cast<int>(p);
  }
  bool blank_at(int c) const { return text_[static_cast<std::size_t>(c)] == ' '; }

  // Words are runs of non-blanks: Ctrl-Left goes to the start of the word
  // before the cursor, Ctrl-Right to the start of the next word (or past the
  // last one).
  void word_left() {
    if (cursor_ == 0) return beep();
    int c = cursor_ - 1;
    while (c > 0 && blank_at(c)) --c;
    while (c > 0 && !blank_at(c - 1)) --c;
    cursor_ = c;
  }
  void word_right() {
    int end = last_nonblank() + 1;
    if (cursor_ >= end) return beep();
    int c = cursor_;
    while (c < width_ && !blank_at(c)) ++c;
    while (c < width_ && blank_at(c) && c < end) ++c;
    cursor_ = std::min(c, end);
  }

  OpenScreen& s_;
  const Item& it_;
  VarRef var_;
  Pos at_;
  int width_;
  bool numeric_;             // a number or date field: only numeric_char() is typed
  std::vector<int> normal_;  // the field's colours when not selected
  std::string text_;
  std::string original_;
  int cursor_ = 0;
  bool untouched_ = true;  // the value as shown, no key has changed it or moved the cursor
  bool auto_advance_ = false;
};

}  // namespace

Outcome work_entry(OpenScreen& s, int field) {
  s.slot(field).worked_in = true;
  LineEditor editor(s, field);
  return editor.run(s.completion);
}

}  // namespace cz::detail
