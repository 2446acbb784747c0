/*
 * Turns three constant tables of rides, bicycles and riders into records and adds them to the data
 * files in the current directory. The files must first be created and opened by make_data_files();
 * the add functions then take the first n rows of a table, and an overload of record() fills in
 * each record. The open files and the buffers GL, PER, BIK and LOG are globals shared by the whole
 * process, so the harness resets GL before a test and clears the other three after it. Golden
 * files are compared with what these rows print, so a changed row can change the expected bytes.
 */
#include "tests/printouts/print_fixtures.h"

#include <gtest/gtest.h>

#include "data/declarations.h"
#include "runtime/dates.h"
#include "tests/testkit/data/data_files.h"

namespace cz::testkit {
namespace {

File* const kFiles[] = {&PERSON, &BIKE, &LOG_FILE, &GEAR, &CALORIE};

struct Ride {
  int year, month, day;
  double mile;
  int hour, min, sec;
  const char* c1;
  const char* c2;
  const char* c3;
  const char* c4;
};
// Dates out of order, two rides on one day, averages that round, overflow
// or have no time to divide by, comments that fill their 25 characters.
const Ride kRides[] = {
    {1992, 1, 5, 12.34, 0, 45, 30, "windy", "", "", ""},  // 16.27 an hour
    {2005, 12, 10, 25.50, 1, 30, 0, "club ride", "hills", "", ""},
    {1992, 1, 5, 5.00, 0, 0, 0, "flat tyre", "", "", ""},                 // no time: 0.00
    {1995, 6, 17, 100.00, 1, 0, 0, "downhill all the way", "", "", ""},   // 100.00: *****
    {1993, 3, 1, 123456.78, 99, 59, 59, "", "", "", "odometer?"},         // miles: *********
    {1999, 9, 9, 42.195, 2, 10, 5, "marathon distance", "", "rain", ""},  // stored 42.20
    {2001, 7, 4, 1234.56, 10, 5, 0, "ABCDEFGHIJKLMNOPQRSTUVWXY", "abcdefghijklmnopqrstuvwxy",
     "0123456789012345678901234", "the end of the fourth lin"},
    {1980, 2, 29, 7.5, 0, 30, 0, "leap day", "", "", ""},
};

struct Bike {
  const char* name;
  const char* serial;
  const char* component;  // every component field gets this text and its field name
};
// Printed in name order whatever the case: bianchi before Colnago.
const Bike kBikes[] = {
    {"Colnago Super", "C123456789ABCDE", "Campagnolo"},
    {"bianchi", "", nullptr},  // no components at all
};

// A year of 0 marks a missing birth date; month and day are then not looked at.
struct Rider {
  const char* name;
  const char* addr;
  const char* city;
  const char* state;
  const char* zip;
  int year, month, day;  // 0: no birth date
  const char* phone;
};
// Names mix upper and lower case and are out of alphabetical order. The fourth row has long
// values: 25 characters of address and city, 15 of zip and phone.
const Rider kRiders[] = {
    {"Mary Smith", "12 Elm Street", "Springfield", "IL", "62701", 1960, 3, 14, "217-555-0101"},
    {"bob jones", "4 Oak Avenue", "Portland", "or", "97201-1234", 1955, 11, 2, "503-555-0199"},
    {"ALICE BROWN", "", "", "", "", 0, 0, 0, ""},
    {"Zachary Quentin Longname", "1234567890123456789012345", "Abcdefghijklmnopqrstuvwxy", "TX",
     "123456789012345", 1999, 12, 31, "(512) 555-01234"},
    {"carl", "1 Main St", "Boston", "MA", "02101", 1970, 1, 1, "617-555-0000"},
    {"Dora", "2 Main St", "Boston", "MA", "02101", 1980, 10, 10, ""},
    {"eve", "3 Main St", "Salem", "MA", "01970", 1990, 5, 5, "978-555-1212"},
};

// Each fixture as the record a form would have stored.
LogRecord record(const Ride& r) {
  LogRecord l;
  l.DATE = day_number(r.year, r.month, r.day);
  l.MILE = r.mile;
  l.HOUR = r.hour;
  l.MIN = r.min;
  l.SEC = r.sec;
  l.TTEMP = 99.9;  // what the ride form stored; the printout does not use it
  // The name of the first row of kBikes, but adding rides does not add that bicycle.
  l.BIKE = "Colnago Super";
  l.C1 = r.c1;
  l.C2 = r.c2;
  l.C3 = r.c3;
  l.C4 = r.c4;
  return l;
}

BikeRecord record(const Bike& b) {
  BikeRecord k = bicycle(b.name, b.serial);
  // A null component skips the loop, since no std::string may be built from a null pointer; the
  // fields stay as bicycle() left them.
  if (b.component) {
    Str<25>* const fields[] = {&k.BRAKE,  &k.BRAKEL, &k.CHAIN, &k.COLOR,   &k.CRANK, &k.FDER,
                               &k.RDER,   &k.BAR,    &k.STEM,  &k.HEADSET, &k.HUB,   &k.QUICKR,
                               &k.RIM,    &k.SPOKE,  &k.TIRE,  &k.FWHEEL,  &k.PEDAL, &k.TCLIP,
                               &k.TSTRAP, &k.SADDLE, &k.SEATP, &k.WBCAGE,  &k.FORK,  &k.OTHER};
    int n = 0;
    // Numbers follow the array's order: BRAKE gets "Campagnolo part 1" and OTHER "Campagnolo part
    // 24". Reordering the array therefore changes the text of the fields.
    for (Str<25>* f : fields) *f = std::string(b.component) + " part " + std::to_string(++n);
  }
  k.PREVMILE = 1500.25;
  return k;
}

PersonRecord record(const Rider& r) {
  PersonRecord p = rider(r.name, 250.5);
  p.ADDR = r.addr;
  p.CITY = r.city;
  p.STATE = r.state;
  p.ZIP = r.zip;
  // Year 0 stores 0 directly, so day_number() is never asked for a date of 0, 0, 0.
  p.BDATE = r.year ? day_number(r.year, r.month, r.day) : 0;
  p.PHONE = r.phone;
  p.AGE = 40;
  return p;
}

}  // namespace

PrintoutHarness::PrintoutHarness() {
  GL = GlobalVariables{};
}

PrintoutHarness::~PrintoutHarness() {
  for (File* f : kFiles) close(*f);
  PER = PersonRecord{};
  BIK = BikeRecord{};
  LOG = LogRecord{};
}

// A failed ASSERT returns from this function only: the caller carries on unless it checks for the
// failure itself.
void make_data_files() {
  for (File* f : kFiles) {
    create(*f);
    ASSERT_EQ(errorcode(), 0) << name(*f) << ": " << error();
    open(*f);
    ASSERT_EQ(errorcode(), 0) << name(*f) << ": " << error();
  }
}

// n is not checked against the table, so it must not exceed its 8 rows; the same holds for the
// other two tables.
void add_rides(int n) {
  for (int i = 0; i < n; ++i) add_ride(record(kRides[i]));
}

void add_bikes(int n) {
  for (int i = 0; i < n; ++i) add_bicycle(record(kBikes[i]));
}

void add_riders(int n) {
  for (int i = 0; i < n; ++i) add_rider(record(kRiders[i]));
}

void close_data_files() {
  for (File* f : kFiles) close(*f);
}

// Blanks replace the name one for one, so the columns after it stay where they were.
std::string golden_with_blank_name(const std::string& name) {
  std::string bytes = golden(name);
  const std::string rider = kTitleRider;
  for (std::size_t at = bytes.find(rider); at != std::string::npos; at = bytes.find(rider, at))
    bytes.replace(at, rider.size(), std::string(rider.size(), ' '));
  return bytes;
}

}  // namespace cz::testkit
