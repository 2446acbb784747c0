#include "entry/paper.h"

#include <fstream>

#include "runtime/text.h"

namespace cz {
namespace {

struct Named {
  std::string_view name;
  PaperSize paper;
};
constexpr Named kPapers[] = {{"letter", PaperSize::kLetter}, {"a4", PaperSize::kA4}};

constexpr std::string_view kBlanks = " \t\r";

// The paper the file names on its first line that says anything.
std::optional<PaperSize> system_paper(const std::string& file) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    const std::string_view name = trimmed(line, kBlanks);
    if (name.empty() || name.front() == '#') continue;
    return paper_named(name);
  }
  return std::nullopt;
}

}  // namespace

std::optional<PaperSize> paper_named(std::string_view name) {
  name = trimmed(name, kBlanks);
  for (const Named& p : kPapers) {
    if (ascii_lower(name) == p.name) return p.paper;
  }
  return std::nullopt;
}

Status check_paper(std::string_view name, std::string_view source) {
  if (paper_named(name)) return {};
  return Status::failure(std::string(source) + " must be letter or a4");
}

PaperSize paper_for(const std::optional<std::string>& given, const char* from_environment,
                    const std::string& system_file) {
  if (given) {
    if (const auto paper = paper_named(*given)) return *paper;
  }
  if (from_environment != nullptr) {
    if (const auto paper = paper_named(from_environment)) return *paper;
  }
  return system_paper(system_file).value_or(PaperSize::kLetter);
}

}  // namespace cz
