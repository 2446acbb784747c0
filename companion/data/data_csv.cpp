#include <csv.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "companion/data/data.h"

namespace cz::companion {

void append_csv_field(std::string_view text, std::string* out) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out->append(text);
    return;
  }
  *out += '"';
  for (char c : text) {
    if (c == '"') *out += '"';
    *out += c;
  }
  *out += '"';
}

// libcsv calls back with each field and each end of a record; the records
// it has ended wait in `rows` (their storage kept from chunk to chunk) until
// next() hands them out. Lines are counted from the data itself: with
// CSV_REPALL_NL every CR and LF outside quotes ends a (maybe empty) record,
// and those inside a quoted field are in the field's text.
struct CsvReader::Parse {
  csv_parser p{};
  std::vector<CsvRecord> rows;
  std::size_t used = 0;          // rows[0, used) are ended records
  std::size_t handed = 0;        // of which next() has handed out these
  std::size_t fields = 0;        // fields of the record under way, in rows[used]
  std::size_t bytes = 0;         // of its fields ended so far, a separator each
  std::size_t limit = 0;         // the most a record may hold; 0: no limit
  std::int64_t overlong_at = 0;  // the line of a record found longer; 0: none
  std::int64_t line = 1;         // the line the parser has reached
  std::int64_t lines_fed = 0;
  bool first_chunk = true;
  bool finished = false;
  std::vector<char> chunk = std::vector<char>(1 << 16);
};

namespace {

constexpr unsigned char kOptions = CSV_STRICT | CSV_STRICT_FINI | CSV_REPALL_NL;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

int no_blanks(unsigned char) {
  return 0;
}

void on_field(void* text, std::size_t len, void* data) {
  auto& ps = *static_cast<CsvReader::Parse*>(data);
  if (ps.rows.size() <= ps.used) ps.rows.emplace_back();
  CsvRecord& r = ps.rows[ps.used];
  if (ps.fields == 0) r.line = ps.line;
  if (r.fields.size() <= ps.fields) r.fields.emplace_back();
  const auto* s = static_cast<const char*>(text);
  r.fields[ps.fields++].assign(s ? s : "", len);
  ps.bytes += len + 1;
  if (ps.limit > 0 && ps.bytes > ps.limit && ps.overlong_at == 0) ps.overlong_at = r.line;
  ps.line += std::count(s, s + len, '\n');
}

void on_record(int c, void* data) {
  auto& ps = *static_cast<CsvReader::Parse*>(data);
  if (ps.fields > 0) {
    ps.rows[ps.used++].fields.resize(ps.fields);
    ps.fields = 0;
  }
  ps.bytes = 0;
  if (c == '\n') ++ps.line;
}

}  // namespace

CsvReader::CsvReader(std::FILE* in, std::size_t max_record_bytes)
    : in_(in), parse_(std::make_unique<Parse>()) {
  parse_->limit = max_record_bytes;
  csv_init(&parse_->p, kOptions);
  csv_set_space_func(&parse_->p, no_blanks);
}

CsvReader::~CsvReader() {
  csv_free(&parse_->p);
}

bool CsvReader::next(CsvRecord* out) {
  Parse& ps = *parse_;
  while (ps.handed == ps.used) {
    if (!feed()) return false;
  }
  std::swap(*out, ps.rows[ps.handed++]);
  return true;
}

bool CsvReader::feed() {
  Parse& ps = *parse_;
  if (ps.finished || !status_.ok()) return false;
  // Every ended record has been handed out: the one under way goes first.
  if (ps.used > 0) {
    if (ps.rows.size() > ps.used) std::swap(ps.rows[0], ps.rows[ps.used]);
    ps.used = ps.handed = 0;
  }
  const std::size_t n = std::fread(ps.chunk.data(), 1, ps.chunk.size(), in_);
  if (n == 0) {
    ps.finished = true;
    if (std::ferror(in_)) {
      status_ = Status::from_errno(errno, "cannot be read");
      return false;
    }
    const std::int64_t start = ps.fields > 0 ? ps.rows[ps.used].line : ps.line;
    if (csv_fini(&ps.p, on_field, on_record, &ps) != 0) {
      status_ = Status::failure("not valid CSV: a quoted field is not closed");
      error_line_ = start;
      return false;
    }
    return !too_long() && ps.used > 0;
  }
  std::string_view bytes(ps.chunk.data(), n);
  if (ps.first_chunk && bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    bytes.remove_prefix(kByteOrderMark.size());
  ps.first_chunk = false;
  const std::size_t parsed = csv_parse(&ps.p, bytes.data(), bytes.size(), on_field, on_record, &ps);
  if (parsed != bytes.size()) {
    if (csv_error(&ps.p) != CSV_EPARSE) {
      status_ = Status::failure(csv_strerror(csv_error(&ps.p)));
      return false;
    }
    error_line_ = ps.lines_fed + std::count(bytes.begin(), bytes.begin() + parsed, '\n') + 1;
    status_ = Status::failure(
        "not valid CSV: a quote inside a field that does not begin with one, or after the quote "
        "that ends one");
    return false;
  }
  ps.lines_fed += std::count(bytes.begin(), bytes.end(), '\n');
  return !too_long();
}

// A record ended longer than the limit, or the one under way: the fields
// it has ended and the one libcsv is gathering (entry_pos, its length). The
// check comes after each chunk, so a record never holds more than the limit
// and one chunk.
bool CsvReader::too_long() {
  Parse& ps = *parse_;
  if (ps.limit == 0) return false;
  if (ps.overlong_at == 0 && ps.bytes + ps.p.entry_pos > ps.limit)
    ps.overlong_at = ps.fields > 0 ? ps.rows[ps.used].line : ps.line;
  if (ps.overlong_at == 0) return false;
  error_line_ = ps.overlong_at;
  status_ = Status::failure("a record longer than " + std::to_string(ps.limit) + " bytes");
  return true;
}

}  // namespace cz::companion
