#include "bench/printouts/log_floor.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/kit/measure.h"
#include "runtime/cp437.h"
#include "runtime/dates.h"
#include "runtime/numbers.h"
#include "runtime/owned.h"

namespace cz::bench {
namespace {

// ---- the printout's bytes, offsets 0-based ------------------------------------------

constexpr int kPageLines = 62;   // detail lines a page holds
constexpr int kDetailLines = 8;  // a ride's

constexpr std::string_view kTitle = "\r";
constexpr std::string_view kClosing = "\r";
constexpr std::string_view kHeader =
    "                                             LOG BOOK PRINTOUT\n"
    "\r DATE          MILE         HOUR   MIN  SEC  AVERAGE\r\n"
    "\r";
constexpr std::size_t kRiderAt = 18, kRiderWidth = 25;
constexpr std::string_view kFooter =
    "\n"
    "\r                                    PAGE    \r\n"
    "\r\f\r";
constexpr std::size_t kPageNumberAt = 43;
constexpr int kLastPageNumber = 999;  // the counter holds three digits and stays there

// A ride's 163 bytes: line 1 of 49 columns for its figures, two empty lines,
// lines 4 to 7 of 25 columns for its comments (each begun with a CR, the last
// ended with CR LF), an empty line and the CR that begins the next.
constexpr std::size_t kDetailSize = 163;
constexpr std::size_t kFiguresWidth = 49;
constexpr std::size_t kCommentWidth = 25;
constexpr int kComments = 4;
std::string detail_template() {
  std::string t(kFiguresWidth, ' ');
  t += "\n\n\n";
  for (int c = 0; c < kComments; ++c)
    t += "\r" + std::string(kCommentWidth, ' ') + (c + 1 < kComments ? "\n" : "\r\n");
  t += "\n\r";
  return t;
}

// Where the ride's fields go: the date (8), the mileage (N9.2), the hours
// (N3), minutes and seconds (N2), the average (N5.2), the four comments (25).
constexpr std::size_t kDateAt = 1, kMileAt = 15, kHourAt = 28, kMinAt = 35, kSecAt = 41,
                      kAverageAt = 44;
constexpr std::size_t kCommentAt[] = {53, 80, 107, 134};

// The columns the statement reads, in this order.
enum Column { kDate, kMile, kHour, kMin, kSec, kFirstComment };
constexpr const char* kRidesInKeyOrder =
    "SELECT r.DATE, r.MILE, r.HOUR, r.MIN, r.SEC, r.C1, r.C2, r.C3, r.C4 "
    "FROM k.KEY AS e JOIN main.RECORD AS r ON r.POS = e.POS ORDER BY e.VALUE, e.POS";

// ---- numbers ------------------------------------------------------------------------

constexpr std::uint64_t kPow10[] = {1,
                                    10,
                                    100,
                                    1000,
                                    10000,
                                    100000,
                                    1000000,
                                    10000000,
                                    100000000,
                                    1000000000,
                                    10000000000,
                                    100000000000,
                                    1000000000000,
                                    10000000000000,
                                    100000000000000,
                                    1000000000000000,
                                    10000000000000000,
                                    100000000000000000,
                                    1000000000000000000};

// A number as picture N width.decimals shows it, written over `slot`: `units`
// of 10^-decimals, digits filled from the point leftwards with a comma in
// every fourth position, the minus sign before the first digit, asterisks when
// it does not fit.
void put_number(char* slot, int width, int decimals, bool negative, std::uint64_t units) {
  const int positions = decimals > 0 ? width - decimals - 1 : width;
  std::uint64_t integer = units / kPow10[decimals];
  const std::uint64_t fraction = units % kPow10[decimals];
  std::memset(slot, ' ', static_cast<std::size_t>(width));
  if (decimals > 0) {
    slot[positions] = '.';
    std::uint64_t f = fraction;
    for (int i = decimals; i > 0; --i, f /= 10)
      slot[positions + i] = static_cast<char>('0' + f % 10);
  }
  int k = 0;  // the integer position, from the point leftwards
  bool digit_left = integer > 0 || positions > 0;
  while (digit_left) {
    if (k >= positions) return (void)std::memset(slot, '*', static_cast<std::size_t>(width));
    if ((k + 1) % 4 == 0) {
      slot[positions - 1 - k++] = ',';
      continue;
    }
    slot[positions - 1 - k++] = static_cast<char>('0' + integer % 10);
    integer /= 10;
    digit_left = integer > 0;
  }
  if (!negative || units == 0) return;
  if (k >= positions) return (void)std::memset(slot, '*', static_cast<std::size_t>(width));
  slot[positions - 1 - k] = '-';
}

// An exact value stored as `scaled` units of 10^-decimals.
void put_scaled(char* slot, int width, int decimals, std::int64_t scaled) {
  put_number(
      slot, width, decimals, scaled < 0,
      scaled < 0 ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled));
}

// A computed value: its 14 significant digits, rounded half up to `decimals`;
// straight from the double where that alone tells (runtime/numbers.h), as
// PRTLOG takes it, else from the digits printf gives.
void put_double(char* slot, int width, int decimals, double v) {
  if (const std::optional<std::int64_t> m = rounded_scaled(v, decimals))
    return put_scaled(slot, width, decimals, *m);
  if (std::isnan(v) || v == 0) return put_number(slot, width, decimals, false, 0);
  char text[40];  // "d.ddddddddddddde+XX"
  std::snprintf(text, sizeof text, "%.13e", std::fabs(v));
  std::uint64_t digits = static_cast<std::uint64_t>(text[0] - '0');
  for (int i = 2; i < 15; ++i) digits = digits * 10 + static_cast<std::uint64_t>(text[i] - '0');
  const int shift = std::atoi(text + 16) - 13 + decimals;  // v = digits * 10^(shift - decimals)
  if (std::isinf(v) || shift > 4)
    return (void)std::memset(slot, '*', static_cast<std::size_t>(width));
  std::uint64_t units = 0;
  if (shift >= 0) {
    units = digits * kPow10[shift];
  } else if (-shift <= 18) {
    const std::uint64_t p = kPow10[-shift];
    units = digits / p + (digits % p * 2 >= p ? 1 : 0);
  }
  put_number(slot, width, decimals, v < 0, units);
}

// ---- the ride's other fields ----------------------------------------------------------

void put_date(char* slot, std::int64_t day) {
  std::memcpy(slot, "  /  /  ", 8);
  if (!valid_day_number(static_cast<std::int32_t>(day))) return;
  const CivilDate d = civil_from_day_number(static_cast<std::int32_t>(day));
  const int yy = d.year % 100;
  if (d.month >= 10) slot[0] = '1';
  slot[1] = static_cast<char>('0' + d.month % 10);
  slot[3] = static_cast<char>('0' + d.day / 10);
  slot[4] = static_cast<char>('0' + d.day % 10);
  slot[6] = static_cast<char>('0' + yy / 10);
  slot[7] = static_cast<char>('0' + yy % 10);
}

// A comment as its code page 437 bytes (the column holds them as UTF-8).
void put_comment(char* slot, sqlite3_stmt* q, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(q, column));
  const std::string_view utf8(text ? text : "",
                              static_cast<std::size_t>(sqlite3_column_bytes(q, column)));
  bool ascii = true;
  for (char c : utf8) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return (void)std::memcpy(slot, utf8.data(), std::min(utf8.size(), kCommentWidth));
  const std::optional<std::string> bytes = utf8_to_cp437(utf8);
  if (!bytes) die("a comment that is no text of code page 437");
  std::memcpy(slot, bytes->data(), std::min(bytes->size(), kCommentWidth));
}

double average_speed(std::int64_t mile, std::int64_t hour, std::int64_t min, std::int64_t sec) {
  double time = static_cast<double>(min) / 60.0;
  time = static_cast<double>(hour) + time;
  time = time + static_cast<double>(sec) / 3600.0;
  return time == 0 ? 0 : static_cast<double>(mile) / 100.0 / time;
}

// The ride the statement is on, as its detail.
void fill_detail(char* d, sqlite3_stmt* q) {
  const std::int64_t mile = sqlite3_column_int64(q, kMile), hour = sqlite3_column_int64(q, kHour),
                     min = sqlite3_column_int64(q, kMin), sec = sqlite3_column_int64(q, kSec);
  put_date(d + kDateAt, sqlite3_column_int64(q, kDate));
  put_scaled(d + kMileAt, 9, 2, mile);
  put_scaled(d + kHourAt, 3, 0, hour);
  put_scaled(d + kMinAt, 2, 0, min);
  put_scaled(d + kSecAt, 2, 0, sec);
  put_double(d + kAverageAt, 5, 2, average_speed(mile, hour, min, sec));
  for (int c = 0; c < kComments; ++c) put_comment(d + kCommentAt[c], q, kFirstComment + c);
}

// ---- pages ------------------------------------------------------------------------------

class LogBook {
 public:
  LogBook(std::FILE* out, const std::string& rider, FloorOutput output)
      : out_(out), whole_(output == FloorOutput::kLogBook), header_(kHeader) {
    std::string name = rider.substr(0, kRiderWidth);
    name.resize(kRiderWidth, ' ');
    header_.replace(kRiderAt, kRiderWidth, name);
    if (detail_template_.size() != kDetailSize) die("the floor's detail is not 163 bytes");
  }

  void begin() {
    put(kTitle);
    header();
  }
  void ride(sqlite3_stmt* q) {
    if (used_ + kDetailLines > kPageLines) {
      footer();
      header();
    }
    std::memcpy(detail_, detail_template_.data(), kDetailSize);
    fill_detail(detail_, q);
    std::fwrite(detail_, 1, kDetailSize, out_);
    used_ += kDetailLines;
  }
  void end() {
    put(kClosing);
    footer();
  }

 private:
  void put(std::string_view bytes) {
    if (whole_) std::fwrite(bytes.data(), 1, bytes.size(), out_);
  }
  void header() {
    page_ = std::min(page_ + 1, kLastPageNumber);
    put(header_);
    used_ = 0;
  }
  void footer() {
    std::string padding(static_cast<std::size_t>(kPageLines - used_) + 1, '\n');
    padding[0] = '\r';
    std::string footer(kFooter);
    put_scaled(footer.data() + kPageNumberAt, 3, 0, page_);
    put(padding + footer);
  }

  std::FILE* out_;
  bool whole_;
  std::string header_;
  const std::string detail_template_ = detail_template();
  char detail_[kDetailSize];
  int page_ = 0, used_ = 0;
};

}  // namespace

long write_log_book_floor(const std::string& path, const std::string& rider, int cache_kib,
                          FloorOutput output) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2("LOG.DAT", &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK)
    die("the floor cannot open LOG.DAT");
  const std::string setup =
      "ATTACH 'LOG.K01' AS k; PRAGMA main.cache_size = " + std::to_string(-cache_kib);
  sqlite3_stmt* q = nullptr;
  if (sqlite3_exec(db, setup.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db, kRidesInKeyOrder, -1, &q, nullptr) != SQLITE_OK)
    die(std::string("the floor's statement: ") + sqlite3_errmsg(db));
  std::vector<char> stream_buffer(1 << 20);
  UniqueFile out(std::fopen(path.c_str(), "wb"));
  if (!out) die("the floor cannot write " + path);
  std::setvbuf(out.get(), stream_buffer.data(), _IOFBF, stream_buffer.size());
  LogBook book(out.get(), rider, output);
  book.begin();
  long rides = 0;
  int rc;
  for (; (rc = sqlite3_step(q)) == SQLITE_ROW; ++rides) book.ride(q);
  if (rc != SQLITE_DONE) die(std::string("the floor's reading: ") + sqlite3_errmsg(db));
  book.end();
  sqlite3_finalize(q);
  sqlite3_close(db);
  if (out.close() != 0) die("the floor cannot write " + path);
  return rides;
}

}  // namespace cz::bench
