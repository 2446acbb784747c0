/*
 * Writes a ride file out as CSV through one SQLite statement, timed as a yardstick. The select
 * list is cut from the stored text of the view, then joined to the key entries, so it can be
 * prepared only once the key file is attached. Rows gather in one string that goes to the file in
 * large pieces, and the file is synced before the count is returned.
 */
#include "bench/data/export_loop.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "bench/kit/measure.h"
#include "companion/data/data.h"
#include "runtime/owned.h"

namespace cz::bench {
namespace {

// The view's select list: what stands between "AS SELECT " and the last
// " FROM " of its CREATE VIEW.
std::string view_columns(sqlite3* db) {
  sqlite3_stmt* q = nullptr;
  std::string sql;
  if (sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_schema WHERE type = 'view' AND name = 'rides'",
                         -1, &q, nullptr) == SQLITE_OK &&
      sqlite3_step(q) == SQLITE_ROW)
    sql = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
  // The text belongs to the statement, so it is copied into sql before this call frees it.
  sqlite3_finalize(q);
  const std::size_t from = sql.find("AS SELECT "), to = sql.rfind(" FROM ");
  if (from == std::string::npos || to == std::string::npos) die("LOG.DAT has no view rides");
  // 10 is the length of "AS SELECT ".
  return sql.substr(from + 10, to - from - 10);
}

}  // namespace

long export_loop(const std::string& dir, const std::string& csv, int cache_kib) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2((dir + "/LOG.DAT").c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK)
    die("the C loop cannot open LOG.DAT");
  // A negative cache_size counts KiB, a positive one pages: 65536 is passed as -65536, or 64 MiB.
  const std::string setup =
      "ATTACH '" + dir + "/LOG.K01' AS k; PRAGMA main.cache_size = " + std::to_string(-cache_kib);
  const std::string select = "SELECT " + view_columns(db) +
                             " FROM k.KEY AS e JOIN main.RECORD ON RECORD.POS = e.POS"
                             " ORDER BY e.VALUE, e.POS";
  sqlite3_stmt* q = nullptr;
  if (sqlite3_exec(db, setup.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db, select.c_str(), -1, &q, nullptr) != SQLITE_OK)
    die(std::string("the C loop's statement: ") + sqlite3_errmsg(db));
  UniqueFile out(std::fopen(csv.c_str(), "wb"));
  if (!out) die("the C loop cannot write " + csv);
  const int columns = sqlite3_column_count(q);
  std::string lines;
  for (int c = 0; c < columns; ++c) (lines += c > 0 ? "," : "") += sqlite3_column_name(q, c);
  lines += companion::kCsvRecordEnd;
  long rides = 0;
  int rc;
  for (; (rc = sqlite3_step(q)) == SQLITE_ROW; ++rides) {
    for (int c = 0; c < columns; ++c) {
      if (c > 0) lines += ',';
      // Text is fetched before its byte count, so the count is that of the converted text; NULL
      // becomes an empty field.
      const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(q, c));
      companion::append_csv_field(
          {t ? t : "", static_cast<std::size_t>(sqlite3_column_bytes(q, c))}, &lines);
    }
    lines += companion::kCsvRecordEnd;
    if (lines.size() >= (1 << 20)) {
      std::fwrite(lines.data(), 1, lines.size(), out.get());
      lines.clear();
    }
  }
  // An error also ends the loop, so only SQLITE_DONE proves every row was read.
  if (rc != SQLITE_DONE) die(std::string("the C loop's reading: ") + sqlite3_errmsg(db));
  sqlite3_finalize(q);
  sqlite3_close(db);
  std::fwrite(lines.data(), 1, lines.size(), out.get());
  // fdatasync sees only what fflush has handed to the kernel.
  if (std::fflush(out.get()) != 0 || fdatasync(fileno(out.get())) != 0 || out.close() != 0)
    die("the C loop cannot write " + csv);
  return rides;
}

}  // namespace cz::bench
