// A rider's first hour in the forms, through the real program in a real
// terminal, as a newcomer types: numbers and dates straight into fields that
// show a value, a date with slashes, values that do not fit their field
// refused in place, and a rider added without a name found again in the
// heart zone. What was stored is read back with cadenzo export.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "companion/data/data.h"
#include "tests/testkit/e2e/tmux.h"
#include "tests/testkit/testkit.h"

namespace cz::testkit {
namespace {

class E2eFirstHour : public ProgramTest {};

// The records of a data file as `cadenzo export` writes them, each a field
// name to its text, read back by the program's own CSV reader.
using Record = std::vector<std::pair<std::string, std::string>>;
std::vector<Record> exported(const TempDir& data, const std::string& file) {
  const ProcessResult r = run_process({cadenzo_binary(), "--data", data.path(), "export", file});
  EXPECT_EQ(r.code, 0) << r.err;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(
      fmemopen(const_cast<char*>(r.out.data()), r.out.size(), "r"), std::fclose);
  companion::CsvReader csv(in.get());
  companion::CsvRecord header, row;
  std::vector<Record> records;
  if (!csv.next(&header)) return records;
  while (csv.next(&row)) {
    Record record;
    for (std::size_t i = 0; i < header.fields.size() && i < row.fields.size(); ++i)
      record.emplace_back(header.fields[i], row.fields[i]);
    records.push_back(record);
  }
  EXPECT_TRUE(csv.status().ok()) << csv.status().reason();
  return records;
}

// The fields of `record` named in `want`, in that order, as name=text.
std::vector<std::string> fields(const Record& record, const std::vector<std::string>& want) {
  std::vector<std::string> out;
  for (const std::string& name : want)
    for (const auto& [field, text] : record)
      if (field == name) out.push_back(name + "=" + text);
  return out;
}

// Keys that are refused: the bell rings and the cursor stays at (row, col).
// REQUIRES: pane.record_output() was called.
void expect_refused(const TmuxPane& pane, std::initializer_list<std::string_view> keys, int row,
                    int col) {
  const std::size_t before = bells(pane);
  pane.keys(keys);
  EXPECT_TRUE(rang_bell(pane, before)) << "no beep\n" << pane.dump();
  EXPECT_TRUE(cursor_at(pane, row, col)) << pane.format("#{cursor_y},#{cursor_x}");
}

TEST_F(E2eFirstHour, NumbersAndDatesAreTypedStraightIntoTheFieldsThatShowThem) {
  {
    TmuxPane pane(cadenzo_in(data.path()));
    pane.record_output();
    // A rider: the birth date with slashes, the previous mileage over its 0.00.
    open_empty_list(pane, 0, "Update Personal Information");
    pane.text("Ann");
    for (int i = 0; i < 5; ++i) pane.keys({"Enter"});  // to the birth date
    ASSERT_TRUE(shows(pane, 19, 34, "  /  /  ")) << pane.dump();
    pane.text("7/4/90");
    pane.keys({"Enter", "Enter"});
    ASSERT_TRUE(shows(pane, 23, 34, "     0.00")) << pane.dump();
    pane.text("1200");
    ASSERT_TRUE(shows(pane, 23, 34, "1200     ")) << pane.dump();
    pane.keys({"Enter"});  // the last entry: the rider is stored
    ASSERT_TRUE(shows(pane, 11, 29, "Ann ")) << pane.dump();
    pane.keys({"Escape"});
    ASSERT_TRUE(gone(pane, "Select Record to Update or Change")) << pane.dump();

    // A ride: a day February lacks is refused and never read as another date;
    // a negative mileage is refused; then what the rider meant.
    open_empty_list(pane, 2, "UPDATE DAILY RIDE");
    pane.text("02/30/26");
    expect_refused(pane, {"Enter"}, 8, 38);
    pane.keys({"C-Home"});
    pane.text("11/3/26");
    pane.keys({"Enter"});
    ASSERT_TRUE(shows(pane, 8, 31, "11/03/26")) << pane.dump();
    pane.text("-5");
    expect_refused(pane, {"Enter"}, 8, 54);
    pane.keys({"BSpace", "BSpace"});
    pane.text("20.5");
    pane.keys({"Enter"});
    pane.text("1");
    pane.keys({"C-j"});
    ASSERT_TRUE(shows(pane, 3, 46, "       20.50")) << pane.dump();  // the total mileage
    leave_program(pane, "Total Mileage:");
  }
  const std::vector<Record> riders = exported(data, "PERSON");
  ASSERT_EQ(riders.size(), 1u);
  EXPECT_EQ(fields(riders[0], {"NAME", "BDATE", "PREVMILE"}),
            (std::vector<std::string>{"NAME=Ann", "BDATE=1990-07-04", "PREVMILE=1200.00"}));
  const std::vector<Record> rides = exported(data, "LOG");
  ASSERT_EQ(rides.size(), 1u);
  EXPECT_EQ(fields(rides[0], {"DATE", "MILE", "HOUR"}),
            (std::vector<std::string>{"DATE=2026-11-03", "MILE=20.50", "HOUR=1"}));
}

TEST_F(E2eFirstHour, TheHeartZoneRefusesALimitOver99AndKeepsTheRiderWithoutAName) {
  {
    TmuxPane pane(cadenzo_in(data.path()));
    pane.record_output();
    // No riders yet: the heart zone's form opens at once for an add.
    choose_menu_entry(pane, 4);
    ASSERT_TRUE(pane.wait_for("Calculate Your Target Heart Zone")) << pane.dump();
    pane.text("40");
    pane.keys({"Enter"});
    ASSERT_TRUE(shows(pane, 14, 55, "180")) << pane.dump();
    // 85 for 85 %: the field holds .00 to .99, so it is refused in place.
    pane.text("85");
    expect_refused(pane, {"Enter"}, 9, 55);
    EXPECT_EQ(pane.screen().text(17, 55, 3), "  0");
    pane.keys({"BSpace", "BSpace"});
    pane.text(".85");
    pane.keys({"Enter"});
    pane.text(".65");
    pane.keys({"Enter"});  // the last entry: the rider is stored
    // The list shows the rider's row, blank, with the bar on it: the blue
    // ground of the reverse of the list's light grey.
    ASSERT_TRUE(gone(pane, "MAX HEART RATE")) << pane.dump();
    auto ground = [&](int row) { return pane.screen().at(row, 28).pc_attr() & 0x70; };
    ASSERT_TRUE(pane.wait_until([&] { return ground(6) == 0x10; })) << pane.dump();
    EXPECT_EQ(ground(7), 0x70);
    pane.keys({"Escape"});
    ASSERT_TRUE(gone(pane, "Target Heart Zone")) << pane.dump();
    // The next visit (the menu's highlight is still on the heart zone) lists
    // the rider again, and Enter shows the rates.
    pane.keys({"Enter"});
    ASSERT_TRUE(pane.wait_for("Press INS to add or DEL to delete a record.")) << pane.dump();
    pane.keys({"Enter"});
    ASSERT_TRUE(shows(pane, 18, 55, "117")) << pane.dump();
    EXPECT_EQ(pane.screen().text(17, 55, 3), "153");
    pane.keys({"Escape"});
    ASSERT_TRUE(gone(pane, "MAX HEART RATE")) << pane.dump();
    leave_program(pane, "Target Heart Zone");
  }
  const std::vector<Record> riders = exported(data, "PERSON");
  ASSERT_EQ(riders.size(), 1u);
  EXPECT_EQ(fields(riders[0], {"NAME", "AGE", "UPPER", "LOWER"}),
            (std::vector<std::string>{"NAME=", "AGE=40", "UPPER=0.85", "LOWER=0.65"}));
}

}  // namespace
}  // namespace cz::testkit
