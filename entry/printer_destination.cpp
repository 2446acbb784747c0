#include "entry/printer_destination.h"

#include <filesystem>
#include <utility>

#include "entry/outputs.h"
#include "entry/paths.h"
#include "runtime/output.h"

namespace cz {
namespace {

using Kind = PrinterDestination::Kind;

std::string_view mark_of(Kind kind) {
  return kind == Kind::kCommand ? kCommandMark : kind == Kind::kPdf ? kPdfMark : "";
}

}  // namespace

PrinterDestination parse_printer_destination(std::string_view named) {
  PrinterDestination d;
  d.named = named;
  for (Kind kind : {Kind::kCommand, Kind::kPdf}) {
    if (named.starts_with(mark_of(kind))) {
      d.kind = kind;
      named.remove_prefix(mark_of(kind).size());
      break;
    }
  }
  d.target = named;
  return d;
}

Status check_printer_destination(std::string_view named, std::string_view source) {
  const PrinterDestination d = parse_printer_destination(named);
  // "|" or "|  ": a pipe to no command at all.
  if (d.kind == Kind::kCommand && d.target.find_first_not_of(' ') == std::string::npos) {
    return Status::failure(std::string(source) + " needs a command after '|'");
  }
  if (d.kind == Kind::kPdf && d.target.empty()) {
    return Status::failure(std::string(source) + " needs a file after 'pdf:'");
  }
  return {};
}

PrinterChoice printer_destination_for(const std::optional<std::string>& given,
                                      const char* from_environment, const std::string& start_dir,
                                      const std::string& data_dir) {
  std::string named;
  if (given) {
    named = *given;
  } else if (from_environment != nullptr && *from_environment != '\0') {
    named = from_environment;
    if (Status problem = check_printer_destination(named, kPrinterVariable); !problem.ok()) {
      return {{}, std::move(problem)};
    }
  } else {
    const std::filesystem::path file = std::filesystem::path(data_dir) / kDefaultPrinterFile;
    return {PrinterDestination::file(file.string()), {}};
  }
  PrinterDestination d = parse_printer_destination(named);
  if (d.kind == Kind::kCommand) return {std::move(d), {}};
  // A file, or the PDF file after "pdf:": a relative path is the user's.
  const PlacedPath placed = place_typed_path(d.target, start_dir);
  if (!placed.status.ok()) {
    return {{},
            Status::failure("cannot place the printer file '" + named +
                            "': " + placed.status.reason())};
  }
  d.target = placed.path;
  d.named = std::string(mark_of(d.kind)) + placed.path;
  // Printer bytes appended to a data file, or a PDF over one, would lose
  // what it holds: refused before anything is printed.
  const Status refused = forbidden_output(d.target, data_directory_files(data_dir));
  if (!refused.ok())
    return {{}, Status::failure("cannot print to '" + named + "': " + refused.reason())};
  return {std::move(d), {}};
}

}  // namespace cz
