#include "runtime/settings.h"

#include <utility>

namespace cz {
namespace {

PrinterDestination& printer() {
  static PrinterDestination destination = PrinterDestination::file(kDefaultPrinterFile);
  return destination;
}

PaperSize g_paper = PaperSize::kLetter;

}  // namespace

PrinterDestination PrinterDestination::file(std::string path) {
  PrinterDestination d;
  d.named = path;
  d.target = std::move(path);
  return d;
}

const PrinterDestination& printer_destination() {
  return printer();
}

void set_printer_destination(PrinterDestination destination) {
  printer() = std::move(destination);
}

PaperSize paper_size() {
  return g_paper;
}

void set_paper_size(PaperSize paper) {
  g_paper = paper;
}

}  // namespace cz
