// The paper PDF pages are laid out for (runtime/report/pdf.h), as the user
// names it: the one place that knows the names and where the default comes
// from. The program (for its pdf: destination) and `cadenzo pdf` both take
// it this way:
//
//   first        --paper NAME, checked as the command line is read
//   else         the environment's PAPERSIZE
//   else         the system's paper, /etc/papersize: its first line that is
//                neither blank nor a comment (#), as libpaper reads it
//   else         US Letter
//
//   name     paper
//   letter   US Letter, 8.5 x 11 inches
//   a4       A4, 210 x 297 mm
//
// Names are read without regard to letter case and surrounding blanks. A
// name from PAPERSIZE or /etc/papersize that is neither (legal, a5) is
// passed over, as if it were not set: the next one is asked.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runtime/settings.h"
#include "runtime/status.h"

namespace cz {

inline constexpr const char* kPaperVariable = "PAPERSIZE";
inline constexpr const char* kSystemPaperFile = "/etc/papersize";

// The paper of that name; nothing for any other word.
std::optional<PaperSize> paper_named(std::string_view name);

// What is wrong with a paper as written: anything but a name above. The
// reason begins with `source`, what gave it ("option '--paper'").
Status check_paper(std::string_view name, std::string_view source);

// The paper: `given` (checked already), else `from_environment` (may be
// null), else the first line of `system_file` (missing or unreadable: not
// set), else kLetter, as the table above says.
PaperSize paper_for(const std::optional<std::string>& given, const char* from_environment,
                    const std::string& system_file);

}  // namespace cz
