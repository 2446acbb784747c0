// How the program ends, and the date. Ending is an exception that unwinds to
// main(), which restores the terminal, prints any report to standard error
// and exits with the code; tests catch it instead.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cz {

inline constexpr int kExitNormal = 0;         // CADENZO returned, or Esc while asked to enlarge
inline constexpr int kExitStopped = 1;        // Esc in a stop box
inline constexpr int kExitUsage = 2;          // bad command line or CADENZO_PRINTER, no terminal
inline constexpr int kExitInUse = 3;          // another cadenzo has the data files: try later
inline constexpr int kExitDataDirectory = 4;  // the data directory cannot be entered or read
inline constexpr int kExitHangUp = 129;       // the terminal went away (128 + SIGHUP)
inline constexpr int kExitFatal = 255;        // an error the runtime could not post

struct ProgramEnd {
  int code;
  std::string report;  // printed to standard error after the terminal is restored
};

// Ends the program with `code`. Never returns.
[[noreturn]] void end_program(int code);

// Ends the program with exit code 255 and the report
//   "cadenzo: <operation>: error <code> <text>"
// e.g. operation "NEXT LOG.DAT". Used for the errors the runtime cannot post.
[[noreturn]] void fatal_error(std::string_view operation, int code, std::string_view text);

// Today's date as a day number (runtime/dates.h), in local time.
std::int32_t today();

}  // namespace cz
