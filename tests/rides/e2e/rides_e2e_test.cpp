// The ride log through the real program in a real terminal: the average the
// form shows and stores, the minutes and the date it refuses, the total
// mileage after adds, a change and a delete, and the same total after a
// restart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/testkit/e2e/tmux.h"
#include "tests/testkit/testkit.h"

namespace cz::testkit {
namespace {

class E2eRides : public ProgramTest {};

// "Total Mileage:" and the average, where the list and the form show them.
bool total_is(const TmuxPane& pane, const std::string& total) {
  return shows(pane, 3, 46, std::string(12 - total.size(), ' ') + total);
}
bool average_is(const TmuxPane& pane, const std::string& average) {
  return shows(pane, 19, 42, average);
}

TEST_F(E2eRides, AveragesAndTheTotalThroughAddsAChangeAndADelete) {
  {
    TmuxPane pane(cadenzo_in(data.path()));
    // No rides yet: the form opens at once for an add.
    open_empty_list(pane, 2, "UPDATE DAILY RIDE");
    // An empty date is refused: solid blocks, and the form stays in the date.
    pane.keys({"Enter"});
    ASSERT_TRUE(shows(pane, 8, 31, "████████")) << pane.dump();
    type_field(pane, "010592");  // Ctrl-Home ends the blocks and blanks the field
    type_field(pane, "20");
    type_field(pane, "1");
    // 60 minutes are refused with a beep: the cursor stays in the minutes.
    pane.record_output();
    type_field(pane, "60");
    ASSERT_TRUE(rang_bell(pane)) << "no beep";
    EXPECT_TRUE(cursor_at(pane, 10, 44)) << pane.format("#{cursor_y},#{cursor_x}");
    type_field(pane, "0");
    type_field(pane, "0");
    EXPECT_TRUE(average_is(pane, " 20.0")) << pane.dump();  // 20.00 miles in 1:00:00
    pane.keys({"C-j"});
    ASSERT_TRUE(total_is(pane, "20.00")) << pane.dump();
    EXPECT_TRUE(shows(pane, 6, 37, " 1/05/92")) << pane.dump();

    pane.keys({"IC"});
    ASSERT_TRUE(pane.wait_for("Record will be Added")) << pane.dump();
    for (const char* field : {"020592", "12.34", "0", "45", "30"}) type_field(pane, field);
    EXPECT_TRUE(average_is(pane, " 16.3")) << pane.dump();  // 12.34 miles in 0:45:30
    pane.keys({"C-j"});
    ASSERT_TRUE(total_is(pane, "32.34")) << pane.dump();

    // The first ride's mileage from 20.00 to 25.50; Up at the top brings it
    // back on the page.
    pane.keys({"Up"});
    ASSERT_TRUE(shows(pane, 6, 37, " 1/05/92")) << pane.dump();
    pane.keys({"Enter"});
    ASSERT_TRUE(pane.wait_for("Record will be Changed")) << pane.dump();
    pane.keys({"Enter"});
    pane.keys({"C-Home"});
    pane.text("25.5");
    pane.keys({"C-j"});
    ASSERT_TRUE(total_is(pane, "37.84")) << pane.dump();

    // And deleted: the bar is on it, the changed ride on the top row.
    pane.keys({"DC"});
    ASSERT_TRUE(pane.wait_for("Press Enter to Delete")) << pane.dump();
    pane.keys({"Enter"});
    ASSERT_TRUE(total_is(pane, "12.34")) << pane.dump();
    EXPECT_TRUE(shows(pane, 6, 37, " 2/05/92")) << pane.dump();
    leave_program(pane, "Total Mileage:");
  }
  // The file holds the ride left, with the average as the form showed it.
  const ProcessResult rows =
      run_process({"sqlite3", data.file("LOG.DAT"), "SELECT MILE, TTEMP FROM RECORD"});
  EXPECT_EQ(rows.out, "1234|1630\n") << rows.err;
  // And the program started again sums the same total.
  TmuxPane again(cadenzo_in(data.path()));
  choose_menu_entry(again, 2);
  ASSERT_TRUE(total_is(again, "12.34")) << again.dump();
  EXPECT_TRUE(shows(again, 6, 37, " 2/05/92")) << again.dump();
  leave_program(again, "Total Mileage:");
}

}  // namespace
}  // namespace cz::testkit
