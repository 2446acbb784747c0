#include "tests/testkit/report/print_kit.h"

#include "runtime/cp437.h"
#include "runtime/program.h"
#include "runtime/report/report.h"
#include "runtime/screen/screen.h"
#include "runtime/settings.h"

#ifndef CZ_SOURCE_DIR
#error "CZ_SOURCE_DIR names the source tree"
#endif

namespace cz::testkit {

namespace {
const Report kCrTitleReport{3};
}  // namespace

const Structure kCrTitle{&kCrTitleReport, "\r"};

void PrintKeyboard::at_poll(int n, std::initializer_list<int> keys) {
  auto& at = scheduled_[n];
  at.insert(at.end(), keys);
}

// A poll of the printout reads keys until none is waiting: the calls up to
// and including the one that finds none are one poll.
std::optional<int> PrintKeyboard::poll_key() {
  if (!in_poll_) {
    if (on_poll) on_poll(polls + 1);
    in_poll_ = true;
    if (auto it = scheduled_.find(++polls); it != scheduled_.end()) {
      waiting_.insert(waiting_.end(), it->second.begin(), it->second.end());
      scheduled_.erase(it);
    }
  }
  if (waiting_.empty()) {
    in_poll_ = false;
    return std::nullopt;
  }
  int k = waiting_.front();
  waiting_.pop_front();
  return k;
}

int PrintKeyboard::read_key() {
  ++prompts;
  if (on_prompt) on_prompt(prompts);
  if (answers_.empty()) {
    if (always_) return always_;
    throw KeysRanOut{};
  }
  int k = answers_.front();
  answers_.pop_front();
  return k;
}

std::string visible(std::string_view bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b == '\n') {
      std::size_t n = 1;
      while (i + n < bytes.size() && bytes[i + n] == '\n') ++n;
      out += n == 1 ? "<LF>\n" : "<LF*" + std::to_string(n) + ">\n";
      i += n - 1;
    } else if (b == '\r') {
      out += "<CR>";
    } else if (b == '\f') {
      out += "<FF>";
    } else if (b == 0) {
      out += "<NUL>";
    } else if (b < 0x20 || b >= 0x7F) {
      static const char* const kHex = "0123456789ABCDEF";
      out += '<';
      out += kHex[b >> 4];
      out += kHex[b & 15];
      out += '>';
    } else {
      out += static_cast<char>(b);
    }
  }
  return out;
}

std::string golden(const std::string& name) {
  return file_bytes(std::string(CZ_SOURCE_DIR) + "/tests/printouts/golden/" + name);
}

PrintHarness::PrintHarness() : cwd_(dir.path()), saved_destination_(printer_destination()) {
  reset_report_state();
  install_devices(&screen.display, &keys);
  set_printer_destination(PrinterDestination::file(printer_file()));
}

PrintHarness::~PrintHarness() {
  reset_report_state();
  set_printer_destination(saved_destination_);
}

std::string PrintHarness::box_row(int row) const {
  std::string out;
  for (int c = 12; c <= 65; ++c) append_utf8(out, cp437_to_unicode(display.shown.at(row, c).ch));
  return out;
}

}  // namespace cz::testkit
