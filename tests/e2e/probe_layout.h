// Where termprobe draws what, shared by the probe and the tests that read
// its screen back. Rows and columns are 1-based.
//
//   row 1          kTitle in kTitleAttr across the whole row
//   rows 3-18      all 256 code page 437 bytes, 16 a row, columns 1-16, in 0x07:
//                  byte = (row - kCharsTop) * 16 + (column - kCharsLeft)
//   row 3          foregrounds 0-15 on black, columns 20-35, each its hex digit
//   row 4          white (15) on backgrounds 0-7, columns 20-27, digits 0-7
//   row 5          black (0) on backgrounds 0-7, columns 20-27, digits 0-7
//   row 7          the program's attributes (kSampleAttrs), each written as its
//                  two hex digits at column 20 + 3 * index
//   row 22         "KEY #<n>: <code>" for the n-th key read (none yet: "KEY #0")
//   row 24         the probe's own keys, in 0x70
#pragma once

#include <cstdint>

namespace cz::probe {

inline constexpr const char* kTitle = "CADENZO TERMINAL PROBE";
inline constexpr std::uint8_t kTitleAttr = 0x1E;
inline constexpr int kTitleRow = 1;

inline constexpr int kCharsTop = 3;
inline constexpr int kCharsLeft = 1;
inline constexpr std::uint8_t kCharsAttr = 0x07;

inline constexpr int kSwatchLeft = 20;
inline constexpr int kForegroundRow = 3;
inline constexpr int kWhiteOnBackgroundRow = 4;
inline constexpr int kBlackOnBackgroundRow = 5;

inline constexpr int kSampleRow = 7;
inline constexpr std::uint8_t kSampleAttrs[] = {0x1E, 0x71, 0x79, 0x1C, 0x70,
                                                0x5E, 0xDE, 0x07, 0x8F, 0x4F};

inline constexpr int kKeyRow = 22;
inline constexpr int kHelpRow = 24;

// The probe's own keys; every other key is shown on kKeyRow.
inline constexpr int kQuitKey = 2058;   // F10: ends normally, exit 0
inline constexpr char kStopKey = 'Q';   // ends through ProgramEnd, exit 1, report kStopReport
inline constexpr char kFaultKey = '!';  // a real segmentation fault
inline constexpr char kAbortKey = '@';  // abort()
inline constexpr const char* kStopReport = "termprobe: stopped by Q";

}  // namespace cz::probe
