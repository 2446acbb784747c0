#include "tests/testkit/data/form_fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "tests/testkit/data/data_files.h"
#include "tests/testkit/testkit.h"

namespace cz::testkit {
namespace {

std::vector<std::string> values_of(const std::string& row) {
  std::vector<std::string> values;
  std::istringstream in(row);
  for (std::string v; std::getline(in, v, '|');) values.push_back(v);
  if (!row.empty() && row.back() == '|') values.emplace_back();
  return values;
}

void fail_at(const std::source_location& where, const std::string& what) {
  ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << what;
}

int cells_of(const std::string& utf8) {
  return static_cast<int>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

}  // namespace

std::vector<Stroke> typed_into(const FormFields& fields) {
  std::vector<const char*> texts;
  for (const FormField& f : fields)
    if (f.typed) texts.push_back(f.typed);
  return typed(texts);
}

void expect_stored(const std::string& path, const std::string& view, const FormFields& fields,
                   std::source_location where) {
  const std::vector<std::string> columns =
      query_rows(path, "SELECT name FROM pragma_table_info('" + view + "')");
  const std::vector<std::string> rows = query_rows(path, "SELECT * FROM \"" + view + "\"");
  if (rows.size() != 1) {
    fail_at(where, path + " holds " + std::to_string(rows.size()) + " records, wants 1");
    return;
  }
  const std::vector<std::string> values = values_of(rows.front());
  if (values.size() != columns.size()) {
    fail_at(where, view + ": " + std::to_string(columns.size()) +
                       " columns, but the record reads " + rows.front());
    return;
  }
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const auto field = std::find_if(fields.begin(), fields.end(),
                                    [&](const FormField& f) { return columns[i] == f.column; });
    if (field == fields.end()) {
      fail_at(where, "the column " + columns[i] + " is in no row of the table");
    } else if (values[i] != field->stored) {
      fail_at(where, "the column " + columns[i] + " holds \"" + values[i] + "\", wants \"" +
                         field->stored + "\"");
    }
  }
  for (const FormField& f : fields) {
    if (std::find(columns.begin(), columns.end(), f.column) == columns.end())
      fail_at(where, view + " has no column " + f.column);
  }
}

void expect_shown(const ScreenHarness& h, const FormFields& fields, std::source_location where) {
  for (const FormField& f : fields) {
    if (f.row == 0) continue;
    const std::string shown = h.text(f.row, f.col, cells_of(f.shown));
    if (shown != f.shown)
      fail_at(where, std::string(f.column) + " at " + std::to_string(f.row) + "," +
                         std::to_string(f.col) + " shows \"" + shown + "\", wants \"" + f.shown +
                         "\"");
  }
}

void expect_every_field_kept(File& file, const std::string& view, void (*form)(),
                             const FormFields& fields, int request, std::int32_t position,
                             std::source_location where) {
  ScreenHarness typing;
  prepare_request(file, request, position);
  type(typing, typed_into(fields));
  if (typing.run(form).kind != Ending::kReturned || GL.REQUEST != 0)
    return fail_at(where, "the form did not store the record");
  expect_stored(file.decl().dos_name, view, fields, where);
  ScreenHarness again;
  prepare_request(file, 2, pointer(file));
  again.run(form);
  expect_shown(again, fields, where);
}

}  // namespace cz::testkit
