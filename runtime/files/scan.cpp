// Reading a few fields of every record in physical order (scan_in_physical_order).
//
// One statement selects only the wanted columns, so SQLite decodes no other
// column of a row; each value goes through decode_value(), the rule next()
// applies to every field, straight into the record buffer.
#include <cassert>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/errors.h"
#include "runtime/files/files.h"
#include "runtime/files/internal.h"
#include "runtime/files/layout.h"
#include "runtime/files/record.h"

namespace cz {

using store::Status;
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
  ensure_open(file, "SCAN");
  const FileDecl& decl = file.decl();
  unsigned char* record = file.record();
  std::vector<std::size_t> wanted;
  for (const void* f : fields) wanted.push_back(field_index(decl, record, f));

  File::State& st = file.state();
  store::Stmt q;
  Status s = store::prepare(st.db.get(), fields_scan_sql(decl, wanted), &q);
  if (!s.ok()) fatal(file, "SCAN", s);
  const SavedRecord saved(record, decl.record_size);
  int rc;
  while ((rc = sqlite3_step(q.get())) == SQLITE_ROW) {
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      const FieldDecl& f = decl.fields[wanted[i]];
      if (!decode_value(f, sqlite3_column_value(q.get(), static_cast<int>(i)), record + f.offset))
        fatal(file, "SCAN", Status::error(kInvalidDataFile, std::string("bad value in ") + f.name));
    }
    each();
  }
  if (rc != SQLITE_DONE) fatal(file, "SCAN", store::from_sqlite(rc, st.db.get()));
  clear_error();
}

}  // namespace cz
