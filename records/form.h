// The update form: one record of one file in a window of labelled entry
// fields, carrying out the request its browse (records/browse.h) hands it in
// GL.REQUEST: 1 add the record buffer as a new record, 2 write it over the
// record last read, 3 delete the record last read. Every form of the program
// (UPDPER, UPDBIKE, UPDRIDE, UPDGEAR, UPDHEART, and SHOWCAL, which runs with
// GL.REQUEST 0) is this one engine over a FormVariant, with FormHooks for what
// a variant adds. The entry fields edit the file's record buffer in place.
//
// The screen of a variant (checked by is_form_screen()):
//   field 1              the first field, a key catcher: Esc leaves the form through it
//   fields 2 .. k        one entry field per edited record field
//   field k + 1          the completion field, a key catcher: writes the record
//   field k + 2          the delete confirmation, a pause field with an empty prompt
// and, when `message_tag` is not 0, a 30-character screen string showing
// GL.MSG (the message line).
//
// The engine's passes, one per run of the field loop:
//
//   pass: GL.MSG centred in its 30 characters;
//         the display-refresh step: GL.MSG on the message line, hooks.refresh();
//           skipped while a completion pass moves over fields by itself (current
//           field beyond 1, last key 0, the field to come beyond the current one)
//         run_fields(variant.keys)
//     F1 .................. take the current field, SHOWHELP with GL.REQUEST kept, back to it
//     Ctrl-Esc ............ return: nothing written, GL.REQUEST unchanged
//     (then GL.MSG = "Record will be Added" / "Record will be Changed" /
//      "Press Enter to Delete" for GL.REQUEST 1 / 2 / 3)
//     Ctrl-Enter .......... take all fields, a completion pass from the current field
//     field 1 ............. Esc: return (nothing written); GL.REQUEST 3: select the confirmation
//     completion field .... add / put / del by GL.REQUEST, GL.REQUEST = 0, return;
//                           a failure shows the stop box with "Error: <text> Adding to
//                           PERSON" (cut to 32 characters) and returns with GL.REQUEST
//                           unchanged, nothing written
//     confirmation ........ Enter or Ctrl-Enter: select the completion field (delete);
//                           any other key beeps and the confirmation waits again
//     an entry field ...... hooks.accept(field), refused: beep, select it again
//
// Ctrl-Enter at the confirmation confirms the delete, as Enter does: it
// completes the form from any other field, and the confirmation is where a
// delete completes. (The completion pass it starts completes the pause with
// last key 0, which the confirmation takes as Ctrl-Enter.)
#pragma once

#include <span>
#include <string>

#include "data/declarations.h"
#include "runtime/screen/screen.h"

namespace cz {

// The first field of every form.
enum FormField { kFormFirst = 1 };

struct FormVariant {
  const ScreenDesc& screen;  // REQUIRES: is_form_screen(screen.items, completion)
  File& file;                // whose record buffer the entries edit
  const char* file_name;     // in the failure texts: "PERSON" gives "Adding to PERSON"
  int message_tag;           // the message line's screen string; 0: the screen has none
  int completion;            // the completion field (k + 1); the confirmation follows it
  FixedKeys keys = kFormKeys;
};

// What a variant adds to the form. Every hook does nothing unless overridden.
class FormHooks {
 public:
  virtual ~FormHooks() = default;
  // The display-refresh step's own part, after GL.MSG was copied to the
  // message line (the ride's average, the gearing chart, the heart rates,
  // the calorie table).
  virtual void refresh() {}
  // A run ended in entry field `field` (2 .. k), its value stored: false
  // refuses it, and the form beeps and waits in that field again (the
  // ride's minutes and seconds).
  virtual bool accept(int /*field*/) { return true; }
};

// Runs the form until it returns: GL.REQUEST is 0 when the request was
// carried out and unchanged otherwise. After an add or a change the written
// record is in the buffer and is the file's current record. With GL.REQUEST
// not 1, 2 or 3 the completion field writes nothing and returns with
// GL.REQUEST 0.
void update_form(const FormVariant& variant);
void update_form(const FormVariant& variant, FormHooks& hooks);

// The message line's text for a request: "Record will be Added" (1),
// "Record will be Changed" (2), "Press Enter to Delete" (3); "" otherwise.
std::string_view action_message(int request);

// The text the stop box shows when the write for `request` failed with
// `error`: "Error: " + error + " " + "Adding to " / "Changing " /
// "Deleting from " + file_name, cut to 32 characters.
std::string failure_text(std::string_view error, int request, std::string_view file_name);

// A screen a form can run on (the table at the top): fields named, the first
// field and the completion field key catchers, the confirmation a pause and
// the last field.
constexpr bool is_form_screen(std::span<const Item> items, int completion) {
  if (!fields_named(items) || field_count(items) != completion + 1) return false;
  auto item = [&](int field) -> const Item& {
    return items[static_cast<std::size_t>(item_of_field(items, field))];
  };
  auto catcher = [&](int field) { return is_catcher(item(field)); };
  return completion > kFormFirst && catcher(kFormFirst) && catcher(completion) &&
         item(completion + 1).kind == ItemKind::kPause;
}

}  // namespace cz
