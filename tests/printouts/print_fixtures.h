// Small data sets for the printouts, written through the file services into
// the current directory: the same records for the in-process tests and for
// the end-to-end tests, so that both compare with the same golden files.
#pragma once

#include <string>

#include "tests/testkit/report/print_kit.h"

namespace cz::testkit {

// PrintHarness for the printouts: GL as at start; at the end the five files
// closed and the buffers the printouts read cleared.
class PrintoutHarness : public PrintHarness {
 public:
  PrintoutHarness();
  ~PrintoutHarness();
};

// Creates the five data files, empty, and opens them.
void make_data_files();
// Adds the first n of the fixture's rides (8), bicycles (2) or riders (7),
// in the fixture's order, which is not the printed order.
void add_rides(int n);
void add_bikes(int n);
void add_riders(int n);
// Closes the five files (another process may then open them).
void close_data_files();

// The rider's name the golden printouts were made with in PER.NAME: 25
// characters, so that a title shows the whole of it.
inline constexpr const char* kTitleRider = "Christabel Montgomery-Fox";

// The golden file (golden()) as it prints with a blank rider's name in
// PER.NAME, as the program has it after start-up.
std::string golden_with_blank_name(const std::string& name);

}  // namespace cz::testkit
