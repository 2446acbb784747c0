#include "entry/options.h"

#include <iterator>

namespace cz {
namespace {

// program_option() finds an option by its place in the table.
constexpr bool in_id_order() {
  for (std::size_t i = 0; i < std::size(kProgramOptions); ++i) {
    if (kProgramOptions[i].id != static_cast<ProgramOption::Id>(i)) return false;
  }
  return true;
}
static_assert(in_id_order());

}  // namespace

const ProgramOption* find_program_option(std::string_view name) {
  for (const ProgramOption& o : kProgramOptions) {
    if (name == o.name) return &o;
  }
  return nullptr;
}

const ProgramOption& program_option(ProgramOption::Id id) {
  return kProgramOptions[id];
}

std::optional<std::string> command_word(const std::vector<std::string>& args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (const ProgramOption* o = find_program_option(word); o != nullptr && o->value != nullptr) {
      ++i;  // its value, whatever it looks like
      continue;
    }
    if (!word.empty() && word[0] == '-') continue;
    return word;
  }
  return std::nullopt;
}

}  // namespace cz
