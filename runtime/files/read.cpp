// Reading: the sequences (set, next, previous, eof, bof, skip) and reading by
// position (get, pointer). runtime/files/internal.h draws the sequence's states.
#include <cassert>
#include <cstdint>

#include "runtime/errors.h"
#include "runtime/files/files.h"
#include "runtime/files/internal.h"
#include "runtime/files/layout.h"
#include "runtime/files/record.h"

namespace cz {

namespace files_detail {

void drop_cursor(File::State& st) {
  if (st.cursor.stmt) sqlite3_reset(st.cursor.stmt);
  st.cursor = Cursor{};
}

namespace {

const FieldDecl& order_field(const File& file, int order) {
  return file.decl().key_field(static_cast<std::size_t>(order - 1));
}

Bound& side(File::State& st, Direction d) {
  return d == kForward ? st.seq.forward : st.seq.backward;
}

void begin_sequence(File& file, int order) {
  File::State& st = file.state();
  drop_cursor(st);
  st.seq = Sequence{};
  st.seq.order = order;
}

// A sequence in key order starting at the buffer's value of `value`'s field,
// from position `low` + 1 forward and `high` - 1 backward.
void begin_at(Key key, Key value, std::int64_t low, std::int64_t high) {
  assert(&key.file == &value.file);
  File& file = key.file;
  ensure_open(file, "SET");
  begin_sequence(file, key.index + 1);
  File::State& st = file.state();
  key_value(file.decl().key_field(static_cast<std::size_t>(value.index)), file.record(),
            &st.seq.forward.value);
  st.seq.backward.value = st.seq.forward.value;
  st.seq.forward.kind = st.seq.backward.kind = Bound::kBeyond;
  st.seq.forward.pos = low;
  st.seq.backward.pos = high;
  clear_error();
}

// Points the cursor at the first record beyond the bound on side `d`.
void start_cursor(File& file, Direction d) {
  File::State& st = file.state();
  drop_cursor(st);
  st.cursor.live = true;
  st.cursor.dir = d;
  const Bound& b = side(st, d);
  if (b.kind == Bound::kNone) {
    st.cursor.stepped = true;  // and no row: nothing is left on this side
    return;
  }
  OrderStatements& os = st.orders[static_cast<std::size_t>(st.seq.order)];
  sqlite3_stmt* q = os[d][b.kind == Bound::kAll ? 0 : 1].get();
  if (b.kind == Bound::kBeyond) {
    if (st.seq.order != kPhysical) bind_key(q, 1, b.value);
    sqlite3_bind_int64(q, 2, b.pos);
  }
  st.cursor.stmt = q;
}

// Whether a read in direction `d` finds a record; steps the cursor onto it.
Status peek(File& file, Direction d, bool* found) {
  File::State& st = file.state();
  Cursor& c = st.cursor;
  if (!c.live || c.dir != d) start_cursor(file, d);
  if (!c.stepped) {
    int rc = sqlite3_step(c.stmt);
    c.stepped = true;
    c.row = rc == SQLITE_ROW;
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
      Status s = store::from_sqlite(rc, st.db.get());
      drop_cursor(st);
      return s;
    }
    if (c.row && sqlite3_column_type(c.stmt, kPosColumnIndex) == SQLITE_NULL) {
      drop_cursor(st);
      return Status::posting(kKeyFileMustBeRebuilt, "a key entry without its record");
    }
  }
  *found = c.row;
  return {};
}

// The peeked row becomes the record last read: the bounds move to it and,
// with `fill`, it is decoded into the record buffer and made current.
Status take(File& file, bool fill) {
  File::State& st = file.state();
  sqlite3_stmt* q = st.cursor.stmt;
  if (fill) {
    Status s = read_fields(q, kFirstFieldColumn, file.decl(), file.record(), &st.record_scratch);
    if (!s.ok()) {
      drop_cursor(st);
      return s;
    }
  }
  std::int64_t pos = sqlite3_column_int64(q, kPosColumnIndex);
  Bound& f = st.seq.forward;
  Bound& b = st.seq.backward;
  f.kind = b.kind = Bound::kBeyond;
  f.pos = b.pos = pos;
  if (st.seq.order != kPhysical) {
    read_key(q, kValueColumn, order_field(file, st.seq.order), &f.value);
    b.value = f.value;
  }
  st.cursor.stepped = false;
  if (fill) st.current = static_cast<std::int32_t>(pos);
  return {};
}

// Nothing was found in direction `d`: the sequence stays at that end, and
// reading the other way starts again from the record at the end.
void fall_off(File::State& st, Direction d) {
  side(st, d).kind = Bound::kNone;
  side(st, d == kForward ? kBackward : kForward).kind = Bound::kAll;
}

bool has_sequence(File& file) {
  return file.state().open && file.state().seq.order != kNoOrder;
}

void read(File& file, Direction d, const char* service) {
  if (!has_sequence(file)) return post(kRecordNotAvailable);
  bool found = false;
  Status s = peek(file, d, &found);
  if (!s.ok()) fatal(file, service, s);
  if (!found) {
    fall_off(file.state(), d);
    return post(kRecordNotAvailable);
  }
  s = take(file, true);
  if (!s.ok()) fatal(file, service, s);
  clear_error();
}

bool at_end(File& file, Direction d, const char* service) {
  if (!has_sequence(file)) return true;
  bool found = false;
  Status s = peek(file, d, &found);
  if (!s.ok()) fatal(file, service, s);
  return !found;
}

}  // namespace
}  // namespace files_detail

using namespace files_detail;

void set(Key key) {
  ensure_open(key.file, "SET");
  begin_sequence(key.file, key.index + 1);
  clear_error();
}

void set(Key key, Key value) {
  begin_at(key, value, 0, INT64_MAX);
}

void set(Key key, Key value, std::int32_t position) {
  begin_at(key, value, std::int64_t{position} - 1, std::int64_t{position} + 1);
}

void set(File& file) {
  ensure_open(file, "SET");
  begin_sequence(file, kPhysical);
  clear_error();
}

void next(File& file) {
  read(file, kForward, "NEXT");
}
void previous(File& file) {
  read(file, kBackward, "PREVIOUS");
}
bool eof(File& file) {
  bool end = at_end(file, kForward, "EOF");
  clear_error();
  return end;
}
bool bof(File& file) {
  bool end = at_end(file, kBackward, "BOF");
  clear_error();
  return end;
}

void skip(File& file, std::int32_t n) {
  if (!has_sequence(file)) return post(kRecordNotAvailable);
  Direction d = n >= 0 ? kForward : kBackward;
  std::int64_t count = n >= 0 ? std::int64_t{n} : -std::int64_t{n};
  for (std::int64_t i = 0; i < count; ++i) {
    bool found = false;
    Status s = peek(file, d, &found);
    if (!s.ok()) fatal(file, "SKIP", s);
    if (!found) {
      fall_off(file.state(), d);
      return post(kRecordNotAvailable);
    }
    s = take(file, false);
    if (!s.ok()) fatal(file, "SKIP", s);
  }
  clear_error();
}

void get(File& file, std::int32_t position) {
  File::State& st = file.state();
  st.current = 0;
  if (position <= 0 || !st.open) return post(kRecordNotFound);
  sqlite3_stmt* q = st.stmt(kGet).get();
  sqlite3_bind_int64(q, 1, position);
  int rc = sqlite3_step(q);
  Status s;
  if (rc == SQLITE_ROW)
    s = read_fields(q, kFirstFieldColumn, file.decl(), file.record(), &st.record_scratch);
  else if (rc != SQLITE_DONE)
    s = store::from_sqlite(rc, st.db.get());
  sqlite3_reset(q);
  if (!s.ok()) fatal(file, "GET", s);
  if (rc == SQLITE_DONE) return post(kRecordNotFound);
  st.current = position;
  clear_error();
}

std::int32_t pointer(File& file) {
  clear_error();
  return file.state().open ? file.state().current : 0;
}

}  // namespace cz
