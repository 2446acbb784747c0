// The three calculators through the real program in a real terminal: a
// gearing set-up typed in shows its gear, a rider's age and limits their
// heart rates, a weight its calorie table, kept for the next visit.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/testkit/e2e/tmux.h"
#include "tests/testkit/testkit.h"

namespace cz::testkit {
namespace {

class E2eCalculators : public ProgramTest {};

TEST_F(E2eCalculators, TheGearingChartShowsTheGearOfEachPair) {
  TmuxPane pane(cadenzo_in(data.path()));
  // No set-ups yet: the form opens at once for an add.
  open_empty_list(pane, 3, "Your Gearing Chart");
  pane.text("Road");
  pane.keys({"Enter"});
  type_field(pane, "27.00");
  type_field(pane, "52");
  pane.keys({"Enter", "Enter", "Enter", "Enter"});
  type_field(pane, "13");
  // Chainwheel 1 in the header, its gear on freewheel 1 in the first row.
  ASSERT_TRUE(shows(pane, 11, 48, "108")) << pane.dump();
  EXPECT_EQ(pane.screen().text(9, 48, 2), "52");
  EXPECT_EQ(pane.screen().text(12, 48, 3), "  0");
  pane.keys({"C-j"});
  ASSERT_TRUE(shows(pane, 8, 34, "Road")) << pane.dump();
  leave_program(pane, "Bicycle Gear Calculator");
}

TEST_F(E2eCalculators, TheHeartZoneShowsTheRatesOfAgeAndLimits) {
  TmuxPane pane(cadenzo_in(data.path()));
  // A rider from the personal information first.
  open_empty_list(pane, 0, "Update Personal Information");
  pane.text("Ann");
  pane.keys({"C-j"});
  ASSERT_TRUE(shows(pane, 11, 29, "Ann ")) << pane.dump();
  pane.keys({"Escape"});
  ASSERT_TRUE(gone(pane, "Select Record to Update or Change")) << pane.dump();
  // The heart zone lists her; her zone typed in.
  choose_menu_entry(pane, 4);
  ASSERT_TRUE(pane.wait_for("Press INS to add or DEL to delete a record.")) << pane.dump();
  ASSERT_TRUE(shows(pane, 6, 29, "Ann ")) << pane.dump();
  pane.keys({"Enter"});
  ASSERT_TRUE(pane.wait_for("Calculate Your Target Heart Zone")) << pane.dump();
  ASSERT_TRUE(shows(pane, 14, 55, "220")) << pane.dump();
  type_field(pane, "40");
  type_field(pane, ".85");
  ASSERT_TRUE(shows(pane, 14, 55, "180")) << pane.dump();
  ASSERT_TRUE(shows(pane, 17, 55, "153")) << pane.dump();
  // Enter in the lower limit writes the record: the list again, then the
  // form with all three.
  type_field(pane, ".65");
  ASSERT_TRUE(gone(pane, "MAX HEART RATE")) << pane.dump();
  pane.keys({"Enter"});
  ASSERT_TRUE(shows(pane, 18, 55, "117")) << pane.dump();
  const Screen s = pane.screen();
  EXPECT_EQ(s.text(14, 55, 3), "180");
  EXPECT_EQ(s.text(17, 55, 3), "153");
  EXPECT_EQ(s.text(8, 44, 6), "Age:40");
  pane.keys({"Escape"});  // the age as it was: out of the form
  ASSERT_TRUE(gone(pane, "MAX HEART RATE")) << pane.dump();
  leave_program(pane, "Target Heart Zone");
}

TEST_F(E2eCalculators, TheCalorieTableFollowsTheWeightKeptForTheNextVisit) {
  TmuxPane pane(cadenzo_in(data.path()));
  choose_menu_entry(pane, 5);
  ASSERT_TRUE(pane.wait_for("Calories burned per minute")) << pane.dump();
  const std::string created = testkit::file_bytes(data.file("CALORIE.DAT"));
  {
    // Centred under the menu entry: rows 3 to 22, columns 16 to 65.
    const Screen s = pane.screen();
    EXPECT_EQ(s.text(3, 16, 1), "╔");
    EXPECT_EQ(s.text(22, 65, 1), "╝");
    EXPECT_EQ(s.text(7, 31, 20), "Your Weight :   0.00");
    EXPECT_EQ(s.text(9, 20, 14), "8 mph  =  0.00");
  }
  type_field(pane, "150.00");
  // The window closes at once; the next visit shows the weight and its table.
  ASSERT_TRUE(gone(pane, "Your Weight :")) << pane.dump();
  pane.keys({"Enter"});
  ASSERT_TRUE(shows(pane, 7, 31, "Your Weight : 150.00")) << pane.dump();
  const char* values[] = {" 4.43", " 5.33", " 6.39", " 7.68", " 8.42", " 9.23", "10.13",
                          "11.10", "12.17", "13.37", "14.63", "17.60", "21.17"};
  const Screen s = pane.screen();
  for (int row = 9; row <= 21; ++row)
    EXPECT_EQ(s.text(row, 29, 5), values[row - 9]) << "row " << row;
  leave_program(pane, "Your Weight :");
  EXPECT_EQ(testkit::file_bytes(data.file("CALORIE.DAT")), created);
}

}  // namespace
}  // namespace cz::testkit
