// Reading a few fields of every record in physical order, for work on the
// whole file: scan_in_physical_order and sum_in_physical_order.
//
// One statement selects only the wanted columns, so SQLite decodes no other
// column of a row; each value is checked by the rule next() applies to every
// field (runtime/files/record.h).
#include <cassert>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "runtime/errors.h"
#include "runtime/files/files.h"
#include "runtime/files/internal.h"
#include "runtime/files/layout.h"
#include "runtime/files/record.h"

namespace cz {

using namespace files_detail;

namespace {

// The index in decl.fields of the field at `field` in `record`.
std::size_t field_index(const FileDecl& decl, const unsigned char* record, const void* field) {
  const auto offset = static_cast<const unsigned char*>(field) - record;
  std::size_t index = 0;
  while (index < decl.fields.size() && decl.fields[index].offset != offset) ++index;
  assert(index < decl.fields.size());
  return index;
}

// Steps through the columns of decl.fields[i] for each i of `fields`, in
// that order, of every record in physical order, calling `row` with the
// statement on each. `row` returns the field whose value it found damaged,
// or null. Opens a closed file; a failure to open or to read and a damaged
// value end the program naming `service`.
template <class Row>
void each_row(File& file, const char* service, std::span<const std::size_t> fields, Row row) {
  ensure_open(file, service);
  File::State& st = file.state();
  store::Stmt q;
  Status s = store::prepare(st.db.get(), fields_scan_sql(file.decl(), fields), &q);
  if (!s.ok()) fatal(file, service, s);
  int rc;
  while ((rc = sqlite3_step(q.get())) == SQLITE_ROW) {
    if (const FieldDecl* bad = row(q.get()))
      fatal(file, service,
            Status::posting(kInvalidDataFile, std::string("bad value in ") + bad->name));
  }
  if (rc != SQLITE_DONE) fatal(file, service, store::from_sqlite(rc, st.db.get()));
  clear_error();
}

// Puts the buffer back as it was, however the scan ends.
class SavedRecord {
 public:
  SavedRecord(unsigned char* record, std::size_t size)
      : record_(record), saved_(record, record + size) {}
  ~SavedRecord() { std::memcpy(record_, saved_.data(), saved_.size()); }
  SavedRecord(const SavedRecord&) = delete;
  SavedRecord& operator=(const SavedRecord&) = delete;

 private:
  unsigned char* record_;
  std::vector<unsigned char> saved_;
};

}  // namespace

void scan_in_physical_order(File& file, std::initializer_list<const void*> fields,
                            const std::function<void()>& each) {
  const FileDecl& decl = file.decl();
  unsigned char* record = file.record();
  std::vector<std::size_t> wanted;
  for (const void* f : fields) wanted.push_back(field_index(decl, record, f));

  const SavedRecord saved(record, decl.record_size);
  each_row(file, "SCAN", wanted, [&](sqlite3_stmt* q) -> const FieldDecl* {
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      const FieldDecl& f = decl.fields[wanted[i]];
      if (!decode_value(f, sqlite3_column_value(q, static_cast<int>(i)), record + f.offset))
        return &f;
    }
    each();
    return nullptr;
  });
}

double sum_in_physical_order(File& file, const void* field) {
  const FileDecl& decl = file.decl();
  const std::size_t index = field_index(decl, file.record(), field);
  const FieldDecl& f = decl.fields[index];
  assert(f.type != FieldType::String);
  const double scale = f.type == FieldType::Decimal ? static_cast<double>(pow10(f.decimals)) : 1;
  const NumberRange range = number_range(f);

  double total = 0;
  each_row(file, "SUM", {&index, 1}, [&](sqlite3_stmt* q) -> const FieldDecl* {
    const std::int64_t v = sqlite3_column_int64(q, 0);
    if (sqlite3_column_type(q, 0) != SQLITE_INTEGER || !range.holds(v)) return &f;
    // As the buffer's field converts itself: the scaled value over 10^d.
    total += static_cast<double>(v) / scale;
    return nullptr;
  });
  return total;
}

}  // namespace cz
