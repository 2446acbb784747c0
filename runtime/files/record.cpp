/*
 * Converts between a record buffer, whose fields lie at fixed offsets as code page 437 text or
 * binary and packed numbers, and the columns, parameters and keys of SQLite statements. On the way
 * out, bind_fields sends UTF-8 text and 64-bit integers. On the way in, value_fault decides
 * whether a column's value fits its field and decodes it there. key_of makes the key both for a
 * field in the buffer and for the SQL function cadenzo_key, so the two agree byte for byte.
 */
#include "runtime/files/record.h"

#include <array>
#include <cassert>
#include <cstring>
#include <optional>
#include <string_view>

#include "runtime/cp437.h"
#include "runtime/errors.h"
#include "runtime/values.h"

namespace cz::files_detail {
namespace {

// Bytes that are the same character in code page 437, ASCII and UTF-8; text
// made only of them needs no conversion, which is the common case.
bool plain(unsigned char b) {
  return b >= 0x20 && b < 0x7F;
}

bool all_plain(std::string_view s) {
  for (char c : s)
    if (!plain(static_cast<unsigned char>(c))) return false;
  return true;
}

// Trailing spaces are not stored, as text_to_field pads them back on reading. An all-blank field
// gives an empty view that still points into the record, so it is bound as empty text, not NULL.
std::string_view trimmed(const unsigned char* bytes, std::size_t n) {
  while (n > 0 && bytes[n - 1] == ' ') --n;
  return {reinterpret_cast<const char*>(bytes), n};
}

// Low byte first whatever the host's order: 01 02 00 00 is 513. Assembling in unsigned keeps the
// shift into the top bit well defined.
std::int32_t long_of(const unsigned char* b) {
  std::uint32_t u = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                    std::uint32_t(b[3]) << 24;
  return static_cast<std::int32_t>(u);
}

void set_long(unsigned char* b, std::int32_t v) {
  auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(u >> (8 * i));
}

// Code page 437 bytes of UTF-8 column text, padded to `width`; the fault when
// the text is not valid, has a character the code page lacks, or is too long.
ValueFault text_to_field(std::string_view text, unsigned char* out, std::size_t width) {
  if (all_plain(text)) {
    // Plain text has one byte per character, so its size is its width. Both length checks come
    // before the first write, so a fault leaves `out` untouched.
    if (text.size() > width) return ValueFault::kTooLong;
    std::memcpy(out, text.data(), text.size());
    std::memset(out + text.size(), ' ', width - text.size());
    return ValueFault::kNone;
  }
  std::optional<std::string> bytes = utf8_to_cp437(text);
  // The conversion fails alike for bad UTF-8 and for a character outside the code page; the second
  // scan, made only after a failure, tells them apart.
  if (!bytes) return valid_utf8(text) ? ValueFault::kNotInCodePage : ValueFault::kNotUtf8;
  // Measured after conversion: "é" is two bytes in UTF-8 but one in the field, so ten of them fit
  // a width of 10.
  if (bytes->size() > width) return ValueFault::kTooLong;
  std::memcpy(out, bytes->data(), bytes->size());
  std::memset(out + bytes->size(), ' ', width - bytes->size());
  return ValueFault::kNone;
}

// Folding case makes keys that differ only in case equal: "ab" in a width of 4 becomes "AB  ".
void upper_padded(std::string_view field, std::size_t width, std::string* out) {
  out->assign(width, ' ');
  for (std::size_t i = 0; i < field.size() && i < width; ++i)
    (*out)[i] = static_cast<char>(cp437_upper(static_cast<unsigned char>(field[i])));
}

std::int64_t number_at(const FieldDecl& f, const unsigned char* p) {
  return f.type == FieldType::Long ? long_of(p) : packed_scaled(p, f.digits);
}

// The key value of a field's bytes.
void key_of(const FieldDecl& f, const unsigned char* field, KeyValue* out) {
  // The member not in use is reset, so a reused KeyValue carries nothing over from a key of the
  // other type.
  out->is_text = f.type == FieldType::String;
  if (out->is_text) {
    upper_padded({reinterpret_cast<const char*>(field), f.width}, f.width, &out->bytes);
    out->number = 0;
  } else {
    out->bytes.clear();
    out->number = number_at(f, field);
  }
}

// Called from SQL with a column's value and the field's index in decl.fields. The value is first
// decoded into field bytes, so it gets the same checks, padding and case folding as a key taken
// from the buffer.
void key_function(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const auto& decl = *static_cast<const FileDecl*>(sqlite3_user_data(ctx));
  const FieldDecl& f = decl.fields[static_cast<std::size_t>(sqlite3_value_int(argv[1]))];
  // One call per record of a rebuild: the storage is kept from call to call.
  thread_local std::vector<unsigned char> field;
  thread_local KeyValue key;
  field.resize(f.width);
  if (!decode_value(f, argv[0], field.data()))
    return sqlite3_result_error_code(ctx, SQLITE_CORRUPT);
  key_of(f, field.data(), &key);
  // Text keys are blobs, which SQLite compares byte by byte without a collation. bind_key must
  // bind blobs too, since in SQLite a blob never equals a text.
  if (key.is_text)
    sqlite3_result_blob(ctx, key.bytes.data(), static_cast<int>(key.bytes.size()),
                        SQLITE_TRANSIENT);
  else
    sqlite3_result_int64(ctx, key.number);
}

}  // namespace

NumberRange number_range(const FieldDecl& f) {
  if (f.type == FieldType::Long) return {INT32_MIN, INT32_MAX};
  // Every value read is checked against its range: the limits are looked up,
  // not multiplied out.
  static constexpr auto kLimits = [] {
    // Entries 0 to 18, each all nines: 5 digits give 99999. Nineteen nines would not fit in 64
    // signed bits.
    std::array<std::int64_t, 19> limits{};
    for (int digits = 0; digits < 19; ++digits)
      limits[static_cast<std::size_t>(digits)] = pow10(digits) - 1;
    return limits;
  }();
  assert(f.digits < kLimits.size());
  const std::int64_t limit = kLimits[f.digits];
  return {-limit, limit};
}

std::int64_t number_of(const FieldDecl& f, const unsigned char* record) {
  return number_at(f, record + f.offset);
}

// `field` is the field's own address, while number_of takes the start of the record. Check `v`
// against number_range first: a LONG keeps only the low 32 bits, so 4294967301 would be stored as
// 5.
void set_number(const FieldDecl& f, unsigned char* field, std::int64_t v) {
  if (f.type == FieldType::Long)
    set_long(field, static_cast<std::int32_t>(v));
  else
    set_packed_scaled(field, f.digits, v);
}

// A mode other than kLowest and kHighest gives blanks and zeros. A five-digit decimal becomes
// -99999, 99999 or 0.
void clear_record(const FileDecl& decl, unsigned char* record, int mode) {
  for (const FieldDecl& f : decl.fields) {
    unsigned char* p = record + f.offset;
    switch (f.type) {
      case FieldType::String:
        std::memset(p, mode == kLowest ? 0x00 : mode == kHighest ? 0xFF : ' ', f.width);
        break;
      case FieldType::Long:
      case FieldType::Decimal: {
        const NumberRange r = number_range(f);
        set_number(f, p, mode == kLowest ? r.lowest : mode == kHighest ? r.highest : 0);
        break;
      }
    }
  }
}

void bind_fields(sqlite3_stmt* stmt, int first, const FileDecl& decl, const unsigned char* record,
                 std::vector<std::string>* scratch) {
  // Sized before the first bind, because growing the vector later could move strings whose bytes
  // are already bound by pointer.
  scratch->resize(decl.fields.size());
  for (std::size_t i = 0; i < decl.fields.size(); ++i) {
    const FieldDecl& f = decl.fields[i];
    int index = first + static_cast<int>(i);
    if (f.type != FieldType::String) {
      sqlite3_bind_int64(stmt, index, number_of(f, record));
      continue;
    }
    std::string_view text = trimmed(record + f.offset, f.width);
    if (!all_plain(text)) {
      (*scratch)[i] = cp437_to_utf8(text);
      text = (*scratch)[i];
    }
    // The record buffer and the scratch texts stay put until the statement ran.
    sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
  }
}

// Nothing is converted between types: NULL, a real 5.0 or the text '5' is refused for a number
// field. `field` is written only when the result is kNone.
ValueFault value_fault(const FieldDecl& f, sqlite3_value* value, unsigned char* field) {
  int type = sqlite3_value_type(value);
  if (f.type == FieldType::String) {
    if (type != SQLITE_TEXT) return ValueFault::kNotText;
    const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(value));
    // Asked for after the text, so that the count belongs to the UTF-8 form `t` points to.
    auto n = static_cast<std::size_t>(sqlite3_value_bytes(value));
    return text_to_field({t, n}, field, f.width);
  }
  if (type != SQLITE_INTEGER) return ValueFault::kNotInteger;
  std::int64_t v = sqlite3_value_int64(value);
  // Must precede set_number, which narrows: 3000000000 for a LONG is refused here instead of
  // wrapping to a negative number.
  if (!number_range(f).holds(v)) return ValueFault::kOutOfRange;
  set_number(f, field, v);
  return ValueFault::kNone;
}

bool decode_value(const FieldDecl& f, sqlite3_value* value, unsigned char* field) {
  return value_fault(f, value, field) == ValueFault::kNone;
}

std::string fault_text(const FieldDecl& f, ValueFault fault) {
  switch (fault) {
    case ValueFault::kNone:
      return "";
    case ValueFault::kNotText:
      return "is not text";
    case ValueFault::kNotUtf8:
      return "is not valid UTF-8";
    case ValueFault::kNotInCodePage:
      return "holds a character code page 437 lacks";
    case ValueFault::kTooLong:
      return "is longer than " + std::to_string(f.width) + " characters";
    case ValueFault::kNotInteger:
      return "is not an integer";
    case ValueFault::kOutOfRange:
      // A decimal's range is symmetric and ends at all nines, so being outside it always means too
      // many digits.
      return f.type == FieldType::Long ? "is beyond the range of a LONG"
                                       : "has more than " + std::to_string(f.digits) + " digits";
  }
  return "";
}

namespace {

// A field's value its field cannot hold.
Status damaged(const FieldDecl& f) {
  return Status::posting(kInvalidDataFile, std::string("bad value in ") + f.name);
}

}  // namespace

Status read_fields(sqlite3_stmt* stmt, int first, const FileDecl& decl, unsigned char* record,
                   std::vector<unsigned char>* scratch) {
  // Decoding works on a copy, so a bad value in a later field leaves the caller's record as it
  // was. Starting from the record's bytes preserves those that no field covers.
  scratch->assign(record, record + decl.record_size);
  unsigned char* out = scratch->data();
  for (std::size_t i = 0; i < decl.fields.size(); ++i) {
    const FieldDecl& f = decl.fields[i];
    sqlite3_value* v = sqlite3_column_value(stmt, first + static_cast<int>(i));
    if (!decode_value(f, v, out + f.offset)) return damaged(f);
  }
  std::memcpy(record, out, decl.record_size);
  return {};
}

// Column `first` + i fills the field numbered fields[i]: with fields {4, 1} the first column goes
// to field 4. Unlike read_fields it decodes straight into `record`, so after a failure the fields
// before the bad one have already changed.
Status read_some_fields(sqlite3_stmt* stmt, int first, const FileDecl& decl,
                        std::span<const std::size_t> fields, unsigned char* record) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FieldDecl& f = decl.fields[fields[i]];
    const int column = first + static_cast<int>(i);
    if (!decode_value(f, sqlite3_column_value(stmt, column), record + f.offset)) return damaged(f);
  }
  return {};
}

void key_value(const FieldDecl& f, const unsigned char* record, KeyValue* out) {
  key_of(f, record + f.offset, out);
}

// The bytes are copied, so `v` may change while the statement is in use. Sequences rely on this:
// take() overwrites the bound's value while the cursor bound to it is still being stepped.
void bind_key(sqlite3_stmt* stmt, int index, const KeyValue& v) {
  if (v.is_text)
    sqlite3_bind_blob(stmt, index, v.bytes.data(), static_cast<int>(v.bytes.size()),
                      SQLITE_TRANSIENT);
  else
    sqlite3_bind_int64(stmt, index, v.number);
}

void read_key(sqlite3_stmt* stmt, int col, const FieldDecl& f, KeyValue* out) {
  out->is_text = f.type == FieldType::String;
  if (out->is_text) {
    const void* b = sqlite3_column_blob(stmt, col);
    auto n = static_cast<std::size_t>(sqlite3_column_bytes(stmt, col));
    // SQLite returns a null pointer for an empty blob; the literal stands in for it with a length
    // of 0.
    out->bytes.assign(static_cast<const char*>(b ? b : ""), n);
    out->number = 0;
  } else {
    out->bytes.clear();
    out->number = sqlite3_column_int64(stmt, col);
  }
}

Status register_key_function(sqlite3* db, const FileDecl& decl) {
  // SQLite keeps this pointer and key_function reads through it at each call, so `decl` must
  // outlive the registration.
  auto* user = const_cast<FileDecl*>(&decl);
  // SQLite accepts only deterministic functions in index expressions. The promise holds only while
  // `decl` stays unchanged, since the key depends on the field's type and width.
  constexpr int kFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  const int rc = sqlite3_create_function_v2(db, "cadenzo_key", 2, kFlags, user, key_function,
                                            nullptr, nullptr, nullptr);
  return store::from_sqlite(rc, db);
}

}  // namespace cz::files_detail
