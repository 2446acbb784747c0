// Reading a few fields of every record, for work on the whole file:
// scan_in_physical_order, scan_in_key_order and sum_in_physical_order.
//
// One statement selects only the wanted columns, so SQLite decodes no other
// column of a row; each value is checked by the rule next() applies to every
// field (runtime/files/record.h). A total never takes its values out of
// SQLite: an aggregate of our own adds them up as the table's scan steps
// through its rows, since handing a million rows out one at a time costs
// more than the adding.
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

// Steps through the rows of `sql` on the open file, calling `row` with the
// statement on each until it returns false. A failure to read ends the
// program naming `service`.
template <class Row>
void each_row(File& file, const char* service, const std::string& sql, Row row) {
  File::State& st = file.state();
  store::Stmt q;
  Status s = store::prepare(st.db.get(), sql, &q);
  if (!s.ok()) fatal(file, service, s);
  int rc;
  while ((rc = sqlite3_step(q.get())) == SQLITE_ROW)
    if (!row(q.get())) break;
  if (rc != SQLITE_DONE && rc != SQLITE_ROW)
    fatal(file, service, store::from_sqlite(rc, st.db.get()));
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

// cadenzo_total(column, field): the aggregate that sum_in_physical_order()
// runs, the total in double precision of field's values in the order they
// come, each as the buffer's field converts itself (the scaled value over
// 10^d). A value the field cannot hold stops the statement as a damaged file
// (SQLITE_CORRUPT), which reading it would be.
struct FieldTotal {
  double sum;
  NumberRange range;
  double scale;
  bool started;  // the aggregate's memory starts zeroed
};

void total_step(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto* total = static_cast<FieldTotal*>(sqlite3_aggregate_context(ctx, sizeof(FieldTotal)));
  if (!total) return sqlite3_result_error_nomem(ctx);
  if (!total->started) {
    const auto& decl = *static_cast<const FileDecl*>(sqlite3_user_data(ctx));
    const FieldDecl& f = decl.fields[static_cast<std::size_t>(sqlite3_value_int(argv[1]))];
    total->range = number_range(f);
    total->scale = f.type == FieldType::Decimal ? static_cast<double>(pow10(f.decimals)) : 1;
    total->started = true;
  }
  const std::int64_t v = sqlite3_value_int64(argv[0]);
  if (sqlite3_value_type(argv[0]) != SQLITE_INTEGER || !total->range.holds(v))
    return sqlite3_result_error_code(ctx, SQLITE_CORRUPT);
  total->sum += static_cast<double>(v) / total->scale;
}

void total_final(sqlite3_context* ctx) {
  const auto* total = static_cast<const FieldTotal*>(sqlite3_aggregate_context(ctx, 0));
  sqlite3_result_double(ctx, total ? total->sum : 0);  // no rows: no context, 0
}

}  // namespace

namespace files_detail {

Status register_total_function(sqlite3* db, const FileDecl& decl) {
  auto* user = const_cast<FileDecl*>(&decl);
  constexpr int kFlags = SQLITE_UTF8 | SQLITE_DIRECTONLY;
  const int rc = sqlite3_create_function_v2(db, kTotalFunction, 2, kFlags, user, nullptr,
                                            total_step, total_final, nullptr);
  return store::from_sqlite(rc, db);
}

}  // namespace files_detail

void scan_in_physical_order(File& file, std::initializer_list<const void*> fields,
                            const std::function<void()>& each) {
  const FileDecl& decl = file.decl();
  unsigned char* record = file.record();
  std::vector<std::size_t> wanted;
  for (const void* f : fields) wanted.push_back(field_index(decl, record, f));

  const SavedRecord saved(record, decl.record_size);
  ensure_open(file, "SCAN");
  each_row(file, "SCAN", fields_scan_sql(decl, wanted), [&](sqlite3_stmt* q) {
    const Status s = read_some_fields(q, 0, decl, wanted, record);
    if (!s.ok()) fatal(file, "SCAN", s);
    each();
    return true;
  });
}

std::int32_t scan_in_key_order(Key key, std::span<const void* const> fields,
                               const std::function<bool()>& each) {
  File& file = key.file;
  const FileDecl& decl = file.decl();
  unsigned char* record = file.record();
  std::vector<std::size_t> wanted;
  for (const void* f : fields) wanted.push_back(field_index(decl, record, f));

  // A listing's reading fails as its next() would, and says so.
  constexpr const char* kService = "NEXT";
  ensure_open(file, kService);
  const auto k = static_cast<std::size_t>(key.index);
  const std::string sql = key_scan_sql(decl, k, file.state().order_from_records[k], wanted);
  std::int32_t last = 0;
  each_row(file, kService, sql, [&](sqlite3_stmt* q) {
    if (sqlite3_column_type(q, 0) == SQLITE_NULL)
      fatal(file, kService,
            Status::posting(kKeyFileMustBeRebuilt, "a key entry without its record"));
    const Status s = read_some_fields(q, 1, decl, wanted, record);
    if (!s.ok()) fatal(file, kService, s);
    last = static_cast<std::int32_t>(sqlite3_column_int64(q, 0));
    return each();
  });
  return last;
}

double sum_in_physical_order(File& file, const void* field) {
  const FileDecl& decl = file.decl();
  const std::size_t index = field_index(decl, file.record(), field);
  assert(decl.fields[index].type != FieldType::String);
  ensure_open(file, "SUM");
  double sum = 0;
  each_row(file, "SUM", field_aggregate_sql(decl, index, kTotalFunction), [&](sqlite3_stmt* q) {
    sum = sqlite3_column_double(q, 0);
    return true;
  });
  return sum;
}

}  // namespace cz
