// Riders and bicycles kept through the real program in a real terminal:
// added, listed in key order, changed, deleted, and found again after a
// restart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/testkit/e2e/tmux.h"
#include "tests/testkit/testkit.h"

namespace cz::testkit {
namespace {

class E2eRecords : public ProgramTest {};

// A list on the screen: its first row and the column its names start at.
struct List {
  int first_row, rows, col;
};
constexpr List kRiders{11, 10, 29};
constexpr List kBicycles{9, 12, 29};

// The names the list shows, from its first row down to its first blank row.
std::vector<std::string> names(const TmuxPane& pane, const List& list) {
  const Screen s = pane.screen();
  std::vector<std::string> out;
  for (int r = list.first_row; r < list.first_row + list.rows; ++r) {
    std::string t = s.text(r, list.col, 25);
    t.erase(t.find_last_not_of(' ') + 1);
    if (t.empty()) break;
    out.push_back(t);
  }
  return out;
}

using Names = std::vector<std::string>;

bool list_becomes(const TmuxPane& pane, const List& list, const Names& want) {
  return pane.wait_until([&] { return names(pane, list) == want; });
}

// Chooses the list `downs` rows below the first menu entry; it must show
// `page`.
void open_list(const TmuxPane& pane, int downs, const List& list, const Names& page) {
  choose_menu_entry(pane, downs);
  ASSERT_TRUE(list_becomes(pane, list, page)) << pane.dump();
}

// Adds a record of each name with Ins in the list, each stored from its
// first field; after each add the list must show its page.
struct Add {
  const char* name;
  Names page;
};
void add_each(const TmuxPane& pane, const List& list, const std::vector<Add>& adds) {
  for (const Add& add : adds) {
    pane.keys({"IC"});
    ASSERT_TRUE(pane.wait_for("Record will be Added")) << pane.dump();
    pane.text(add.name);
    pane.keys({"C-j"});
    ASSERT_TRUE(list_becomes(pane, list, add.page)) << pane.dump();
  }
}

// In the form of a change: the name typed afresh and the record stored;
// the list must then show `page`.
void rename(const TmuxPane& pane, const List& list, const char* name, const Names& page) {
  pane.keys({"C-Home"});
  pane.text(name);
  pane.keys({"C-j"});
  ASSERT_TRUE(list_becomes(pane, list, page)) << pane.dump();
}

// Deletes the record under the bar, with Enter at the confirmation; the list
// must then show `page`.
void delete_under_bar(const TmuxPane& pane, const List& list, const Names& page) {
  pane.keys({"DC"});
  ASSERT_TRUE(pane.wait_for("Press Enter to Delete")) << pane.dump();
  pane.keys({"Enter"});
  ASSERT_TRUE(list_becomes(pane, list, page)) << pane.dump();
}

TEST_F(E2eRecords, RidersAreAddedListedChangedDeletedAndKept) {
  {
    TmuxPane pane(cadenzo_in(data.path()));
    // The riders' file is empty: the form opens at once for an add.
    open_empty_list(pane, 0, "Update Personal Information");
    pane.text("Smith");
    pane.keys({"Enter", "Enter", "Enter"});
    pane.text("il");  // the state, in capitals
    pane.keys({"C-j"});
    ASSERT_TRUE(list_becomes(pane, kRiders, {"Smith"})) << pane.dump();
    // After each add the page starts with the new rider, the riders after it
    // below, in key order whatever the letter case.
    add_each(pane, kRiders, {{"baker", {"baker", "Smith"}}, {"Smith", {"Smith"}}});
    // Up at the top scrolls back through the riders before.
    pane.keys({"Up", "Up"});
    ASSERT_TRUE(list_becomes(pane, kRiders, {"baker", "Smith", "Smith"})) << pane.dump();
    // Change the first Smith: the page starts with the new name.
    pane.keys({"Down", "Enter"});
    ASSERT_TRUE(pane.wait_for("Record will be Changed")) << pane.dump();
    EXPECT_EQ(pane.screen().text(15, 24, 12), "STATE    :IL");
    rename(pane, kRiders, "Jones", {"Jones", "Smith"});
    // Delete Jones.
    delete_under_bar(pane, kRiders, {"Smith"});
    leave_program(pane, "Select Record to Update or Change");
  }
  TmuxPane again(cadenzo_in(data.path()));
  open_list(again, 0, kRiders, {"baker", "Smith"});
  leave_program(again, "Select Record to Update or Change");
}

TEST_F(E2eRecords, BicyclesWithTheirComponentsAreKept) {
  {
    TmuxPane pane(cadenzo_in(data.path()));
    open_empty_list(pane, 1, "UPDATE BICYCLE INFORMATION");
    // Name, bar, previous mileage, stem, serial: across each row, then down.
    pane.text("Trek");
    pane.keys({"Enter"});
    pane.text("Deda");
    pane.keys({"Enter"});
    type_field(pane, "1500");
    pane.keys({"Enter"});
    pane.text("WTU123");
    pane.keys({"C-j"});
    ASSERT_TRUE(list_becomes(pane, kBicycles, {"Trek"})) << pane.dump();
    add_each(pane, kBicycles, {{"bianchi", {"bianchi", "Trek"}}, {"Trek", {"Trek"}}});
    pane.keys({"Up", "Up"});
    ASSERT_TRUE(list_becomes(pane, kBicycles, {"bianchi", "Trek", "Trek"})) << pane.dump();
    // Change the bicycle added last (the second Trek), then delete it.
    pane.keys({"Down", "Down", "Enter"});
    ASSERT_TRUE(pane.wait_for("Record will be Changed")) << pane.dump();
    rename(pane, kBicycles, "Colnago", {"Colnago", "Trek"});
    delete_under_bar(pane, kBicycles, {"Trek"});
    leave_program(pane, "Bicycle Name");
  }
  TmuxPane again(cadenzo_in(data.path()));
  open_list(again, 1, kBicycles, {"bianchi", "Trek"});
  again.keys({"Down", "Enter"});
  ASSERT_TRUE(again.wait_for("Record will be Changed")) << again.dump();
  const Screen s = again.screen();
  EXPECT_EQ(s.text(7, 4, 14), "NAME     :Trek");
  EXPECT_EQ(s.text(7, 44, 14), "BAR      :Deda");
  EXPECT_EQ(s.text(8, 4, 19), "PREV MILE: 1,500.00");
  EXPECT_EQ(s.text(9, 4, 16), "SERIAL   :WTU123");
  again.keys({"Escape"});
  ASSERT_TRUE(list_becomes(again, kBicycles, {"bianchi", "Trek"})) << again.dump();
  leave_program(again, "Bicycle Name");
}

}  // namespace
}  // namespace cz::testkit
