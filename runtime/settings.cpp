#include "runtime/settings.h"

#include <utility>

namespace cz {
namespace {

std::string& printer() {
  static std::string destination = kDefaultPrinterFile;
  return destination;
}

}  // namespace

const std::string& printer_destination() {
  return printer();
}

void set_printer_destination(std::string destination) {
  printer() = std::move(destination);
}

}  // namespace cz
