// CADENZO, G_OPENFILES and G_OPENFILES2: the screen cleared, every data file
// opened, created or given new key files, then the main menu.
#include "frame/startup.h"

#include <string>

#include "data/data_files.h"
#include "frame/menu.h"
#include "runtime/errors.h"
#include "runtime/screen/screen.h"

namespace cz {
namespace {

// A failed open, create or rebuild: the program does not go on past it. Enter
// in the stop box brings the same box back; Esc ends the program.
[[noreturn]] void stop_for_good(const std::string& message) {
  for (;;) stop(message);
}

}  // namespace

void CADENZO() {
  set_colour(7, 0);  // light grey on black for everything start-up shows
  blank();
  G_OPENFILES();
  reset_colour();
  MAIN();
}

void G_OPENFILES() {
  for (const DataFile& d : data_files()) G_OPENFILES2(d.file);
  blank();
}

void G_OPENFILES2(File& file) {
  Str<64> file_name;
  file_name = name(file);
  const std::string n(file_name.trimmed());

  show_text(25, 1, centre_text("OPENING FILE: " + n, 80));
  update_display();
  open(file);
  if (errorcode() == kNoError) return;

  switch (errorcode()) {
    case kKeyFileMustBeRebuilt:
      set_colour(0, 7);
      show_text(25, 1, centre_text("REBUILDING KEY FILES FOR " + n, 80));
      update_display();  // a rebuild of a large file takes a while
      build(file);
      if (errorcode() != kNoError) stop_for_good("Cannot Build " + n + " - Error: " + error());
      set_colour(7, 0);
      blank_area(25, 1, 1, 80);
      return;
    case kFileNotFound:
      create(file);
      if (errorcode() != kNoError) stop_for_good("Cannot Create " + n + " - Error: " + error());
      return;
    default:
      stop_for_good("Cannot Open " + n + " - Error: " + error());
  }
}

void close_data_files() {
  for (const DataFile& d : data_files()) close(d.file);
}

}  // namespace cz
