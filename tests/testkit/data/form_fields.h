// Every field of a form at once: one table per form, a row for each field of
// its record, each with a value of its own, typed into its entry, found in
// the record the form stored and shown in the entry's cells. An entry wired
// to another field than its own leaves a column holding another row's value
// or none, and a cell showing another row's text.
#pragma once

#include <source_location>
#include <string>
#include <vector>

#include "data/declarations.h"
#include "tests/testkit/screen_kit.h"

namespace cz::testkit {

struct FormField {
  const char* column;           // the record's field, as its data file's view names it
  const char* typed;            // typed afresh into its entry; nullptr: no entry edits it
  const char* stored;           // the view's value for it once stored ("NULL": no date)
  int row = 0, col = 0;         // where the form shows it; 0: it is not shown
  const char* shown = nullptr;  // the cells there, as many as the picture fills
};
using FormFields = std::vector<FormField>;

// A field stored and shown as it was typed (a text, a whole number that
// fills its picture).
inline FormField as_typed(const char* column, const char* text, int row, int col) {
  return {column, text, text, row, col, text};
}

// The fields' texts typed afresh (typed()) in the table's order, which must
// be the order Enter takes through the form: the last Enter completes it.
std::vector<Stroke> typed_into(const FormFields& fields);

// The one record of the data file at `path`, read through its view `view`:
// every column must be a field of the table holding its `stored` value, and
// every field of the table a column.
void expect_stored(const std::string& path, const std::string& view, const FormFields& fields,
                   std::source_location where = std::source_location::current());

// Every shown field's cells on the shown screen.
void expect_shown(const ScreenHarness& h, const FormFields& fields,
                  std::source_location where = std::source_location::current());

// `form` run as its browse calls it for `request` (1 an add, 2 a change of
// the record at `position`) with the fields typed into it, and run again on
// the record it stored: the record against the table through the view `view`
// of `file`'s data file in the current directory, and the form's cells
// showing it again. REQUIRES: the file holds no other record.
void expect_every_field_kept(File& file, const std::string& view, void (*form)(),
                             const FormFields& fields, int request = 1, std::int32_t position = 0,
                             std::source_location where = std::source_location::current());

}  // namespace cz::testkit
