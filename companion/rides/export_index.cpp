#include "companion/rides/export_index.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <vector>

#include "companion/data/data.h"
#include "runtime/owned.h"
#include "runtime/text.h"

namespace cz::companion {
namespace {

// The names each column goes by, the first preferred where an index has
// more than one of them.
struct Column {
  std::string ExportEntry::*field;  // null for the file's path
  std::vector<std::string_view> names;
};
const Column kColumns[] = {
    {nullptr, {"filename", "file name", "file"}},
    {&ExportEntry::gear, {"activity gear", "gear"}},
    {&ExportEntry::name, {"activity name", "name", "title"}},
    {&ExportEntry::type, {"activity type", "type", "sport"}},
    {&ExportEntry::date, {"activity date", "date", "start time"}},
    {&ExportEntry::id, {"activity id", "id"}},
};

constexpr std::string_view kBlanks = " \t";

std::string folded(std::string_view text) {
  return ascii_lower(trimmed(text, kBlanks));
}

// The field of `header` each column is in, when it has the column.
std::vector<std::optional<std::size_t>> find_columns(const std::vector<std::string>& header) {
  std::vector<std::optional<std::size_t>> at;
  for (const Column& column : kColumns) {
    std::optional<std::size_t> found;
    for (std::string_view name : column.names) {
      for (std::size_t i = 0; i < header.size() && !found; ++i) {
        if (folded(header[i]) == name) found = i;
      }
      if (found) break;
    }
    at.push_back(found);
  }
  return at;
}

}  // namespace

Status read_export_index(std::string_view csv, const std::string& prefix, ExportIndex* index) {
  index->clear();
  std::string where = prefix;
  where.append(kIndexName).append(": ");
  if (csv.empty()) return Status::failure(where + "the file is empty");
  UniqueFile in(fmemopen(const_cast<char*>(csv.data()), csv.size(), "r"));
  if (!in) return Status::from_errno(errno, where + "cannot be read");
  CsvReader reader(in.get());
  CsvRecord record;
  std::vector<std::optional<std::size_t>> at;
  if (reader.next(&record)) at = find_columns(record.fields);
  if (at.empty() || !at[0]) {
    return Status::failure(
        where + (reader.status().ok() ? "no Filename column" : reader.status().reason()));
  }
  while (reader.next(&record)) {
    const std::size_t file = *at[0];
    if (file >= record.fields.size()) continue;
    const std::string path(trimmed(record.fields[file], kBlanks));
    if (path.empty()) continue;  // an activity entered by hand: no file
    ExportEntry& entry = (*index)[prefix + path];
    for (std::size_t c = 1; c < at.size(); ++c) {
      if (at[c] && *at[c] < record.fields.size()) entry.*kColumns[c].field = record.fields[*at[c]];
    }
  }
  if (reader.status().ok()) return {};
  std::string why = where + reader.status().reason();
  if (reader.error_line() > 0) why += " (line " + std::to_string(reader.error_line()) + ")";
  return Status::failure(std::move(why));
}

}  // namespace cz::companion
