// The update form engine (records/form.h).
#include "records/form.h"

#include "records/help.h"
#include "runtime/keys/keys.h"

namespace cz {
namespace {

constexpr int kFailureLength = 32;  // what the stop box is given of a failure text

class Form {
 public:
  Form(const FormVariant& v, FormHooks& hooks) : v_(v), hooks_(hooks) {}

  void run() {
    Screen screen = open_screen(v_.screen);
    cursor_off();
    show_fields();
    while (pass()) {
    }
  }

 private:
  int confirmation() const { return v_.completion + 1; }

  // While a completion pass moves over the fields by itself nothing is
  // redrawn; it is drawn at the next pass that waits for a key.
  bool completing_by_itself() const {
    return current_field() > kFormFirst && last_key() == 0 && field_to_come() > current_field();
  }

  void refresh() {
    if (v_.message_tag) set_string(v_.message_tag, GL.MSG.view());
    hooks_.refresh();
  }

  // One pass; false when the form returns.
  bool pass() {
    GL.MSG = centre_text(GL.MSG.view(), static_cast<int>(GL.MSG.size));
    if (!completing_by_itself()) refresh();
    RunEnd run = run_fields(v_.keys);
    if (run == RunEnd::kHelp) {
      take_fields(current_field());
      show_help_keeping_request();
      select(current_field());
      return true;
    }
    if (run == RunEnd::kLeave) return false;
    std::string_view message = action_message(GL.REQUEST);
    if (!message.empty()) GL.MSG = message;
    if (run == RunEnd::kCompleting) return true;

    const int field = current_field();
    if (field == kFormFirst) {
      if (last_key() == key::Esc) return false;
      if (GL.REQUEST == 3) select(confirmation());
      return true;
    }
    if (field == v_.completion) {
      complete();
      return false;
    }
    if (field == confirmation()) {
      // 0: the completion pass that Ctrl-Enter at the confirmation started.
      if (last_key() == key::Enter || last_key() == key::CtrlEnter || last_key() == 0) {
        select(v_.completion);
      } else {
        beep();
      }
      return true;
    }
    if (!hooks_.accept(field)) {
      beep();
      select(field);
    }
    return true;
  }

  // The request carried out: GL.REQUEST 0. A write that fails changes
  // nothing; the stop box says so and the request stays as it was, so that
  // the caller does not take it for done.
  void complete() {
    const int request = GL.REQUEST;
    switch (request) {
      case 1:
        add(v_.file);
        break;
      case 2:
        put(v_.file);
        break;
      case 3:
        del(v_.file);
        break;
      default:
        GL.REQUEST = 0;  // nothing to write
        return;
    }
    if (errorcode() != 0) {
      stop(failure_text(error(), request, v_.file_name));
      return;
    }
    GL.REQUEST = 0;
  }

  const FormVariant& v_;
  FormHooks& hooks_;
};

}  // namespace

std::string_view action_message(int request) {
  switch (request) {
    case 1:
      return "Record will be Added";
    case 2:
      return "Record will be Changed";
    case 3:
      return "Press Enter to Delete";
  }
  return "";
}

std::string failure_text(std::string_view error, int request, std::string_view file_name) {
  std::string_view action = request == 1   ? "Adding to "
                            : request == 2 ? "Changing "
                                           : "Deleting from ";
  std::string text = "Error: ";
  text.append(error).append(" ").append(action).append(file_name);
  if (text.size() > kFailureLength) text.resize(kFailureLength);
  return text;
}

void update_form(const FormVariant& variant) {
  FormHooks none;
  update_form(variant, none);
}

void update_form(const FormVariant& variant, FormHooks& hooks) {
  Form(variant, hooks).run();
}

}  // namespace cz
