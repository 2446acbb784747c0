// The keys every browse, form, the menu and the help treat alike
// (runtime/screen/screen.h has the table).
#include "runtime/keys/keys.h"
#include "runtime/screen/screen.h"

namespace cz {

RunEnd run_fields(FixedKeys keys) {
  alert();
  alert(key::CtrlEsc);
  alert(key::CtrlEnter);
  if (keys.help) alert(key::F1);
  field_loop();
  switch (last_key()) {
    case key::F1:
      if (keys.help) return RunEnd::kHelp;
      break;
    case key::CtrlEsc:
      return RunEnd::kLeave;
    case key::CtrlEnter:
      if (!keys.complete) break;
      complete_from_here();
      return RunEnd::kCompleting;
  }
  return RunEnd::kField;
}

}  // namespace cz
