// Where the fields of a structure lie in its template. A field is named by
// line and column (runtime/report/report.h); the service writes it at a byte
// offset, found once per structure by walking the template as a printer
// would: LF moves down a line, CR back to column 1, FF to a new sheet, and
// every other byte prints one column to the right.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/report/report.h"

namespace cz::report_detail {

inline constexpr char kCR = '\r';
inline constexpr char kLF = '\n';
inline constexpr char kFF = '\f';

// The structure's line count: the LFs in its template.
int line_count(std::string_view text);

struct Layout {
  int lines = 0;
  std::vector<std::size_t> offsets;  // per field, in field order
};

// The layout of a structure. A field that cannot be placed (no printed
// column at its line and column, or its slot running into a control byte or
// the template's end) is left at the template's end, and a problem is added
// to *problems when given: so are a literal whose text is not in the
// template at its place and a slot that does not hold blanks.
Layout resolve(const Structure& s, std::vector<std::string>* problems = nullptr);

// Every problem of the structure's table, empty when it is sound.
std::vector<std::string> check(const Structure& s);

}  // namespace cz::report_detail
