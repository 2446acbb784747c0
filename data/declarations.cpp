#include "data/declarations.h"

namespace cz {

PersonRecord PER;
BikeRecord BIK;
LogRecord LOG;
GearRecord GEA;
CalorieRecord CAL;
GlobalVariables GL;

namespace {

const FieldDecl kPersonFields[] = {
    CZ_FIELD(PersonRecord, NAME),     CZ_FIELD(PersonRecord, ADDR),  CZ_FIELD(PersonRecord, CITY),
    CZ_FIELD(PersonRecord, STATE),    CZ_FIELD(PersonRecord, ZIP),   CZ_FIELD(PersonRecord, BDATE),
    CZ_FIELD(PersonRecord, PREVMILE), CZ_FIELD(PersonRecord, PHONE), CZ_FIELD(PersonRecord, AGE),
    CZ_FIELD(PersonRecord, UPPER),    CZ_FIELD(PersonRecord, LOWER),
};
const FieldDecl kBikeFields[] = {
    CZ_FIELD(BikeRecord, NAME),     CZ_FIELD(BikeRecord, SERIAL), CZ_FIELD(BikeRecord, BRAKE),
    CZ_FIELD(BikeRecord, BRAKEL),   CZ_FIELD(BikeRecord, CHAIN),  CZ_FIELD(BikeRecord, COLOR),
    CZ_FIELD(BikeRecord, CRANK),    CZ_FIELD(BikeRecord, FDER),   CZ_FIELD(BikeRecord, RDER),
    CZ_FIELD(BikeRecord, BAR),      CZ_FIELD(BikeRecord, STEM),   CZ_FIELD(BikeRecord, HEADSET),
    CZ_FIELD(BikeRecord, HUB),      CZ_FIELD(BikeRecord, QUICKR), CZ_FIELD(BikeRecord, RIM),
    CZ_FIELD(BikeRecord, SPOKE),    CZ_FIELD(BikeRecord, TIRE),   CZ_FIELD(BikeRecord, FWHEEL),
    CZ_FIELD(BikeRecord, PREVMILE), CZ_FIELD(BikeRecord, PEDAL),  CZ_FIELD(BikeRecord, TCLIP),
    CZ_FIELD(BikeRecord, TSTRAP),   CZ_FIELD(BikeRecord, SADDLE), CZ_FIELD(BikeRecord, SEATP),
    CZ_FIELD(BikeRecord, WBCAGE),   CZ_FIELD(BikeRecord, FORK),   CZ_FIELD(BikeRecord, OTHER),
};
const FieldDecl kLogFields[] = {
    CZ_FIELD(LogRecord, PREVMILE), CZ_FIELD(LogRecord, DATE), CZ_FIELD(LogRecord, MILE),
    CZ_FIELD(LogRecord, HOUR),     CZ_FIELD(LogRecord, MIN),  CZ_FIELD(LogRecord, SEC),
    CZ_FIELD(LogRecord, TTEMP),    CZ_FIELD(LogRecord, BIKE), CZ_FIELD(LogRecord, C1),
    CZ_FIELD(LogRecord, C2),       CZ_FIELD(LogRecord, C3),   CZ_FIELD(LogRecord, C4),
};
const FieldDecl kGearFields[] = {
    CZ_FIELD(GearRecord, CH1),  CZ_FIELD(GearRecord, CH2),  CZ_FIELD(GearRecord, CH3),
    CZ_FIELD(GearRecord, CH4),  CZ_FIELD(GearRecord, CH5),  CZ_FIELD(GearRecord, FW1),
    CZ_FIELD(GearRecord, FW2),  CZ_FIELD(GearRecord, FW3),  CZ_FIELD(GearRecord, FW4),
    CZ_FIELD(GearRecord, FW5),  CZ_FIELD(GearRecord, FW6),  CZ_FIELD(GearRecord, FW7),
    CZ_FIELD(GearRecord, FW8),  CZ_FIELD(GearRecord, FW9),  CZ_FIELD(GearRecord, FW10),
    CZ_FIELD(GearRecord, NAME), CZ_FIELD(GearRecord, TEMP), CZ_FIELD(GearRecord, WHEEL),
};
const FieldDecl kCalorieFields[] = {
    CZ_FIELD(CalorieRecord, WEIGHT),
    CZ_FIELD(CalorieRecord, SPEED),
};

const KeyDecl kPersonKeys[] = {{"BYNAME", 0}};
const KeyDecl kBikeKeys[] = {{"BYNAME", 0}, {"BYNAME1", 1}};
const KeyDecl kLogKeys[] = {{"BYDATE", 1}};
const KeyDecl kGearKeys[] = {{"BYNAME", 15}};
const KeyDecl kCalorieKeys[] = {{"BY_WEIGHT", 0}};

// The views (the records as a person reads them, for other SQLite tools) are
// named after what one record is: a rider, a bicycle, a ride, a gear set-up,
// a body weight of the calorie table.
const FileDecl kPerson{"PERSON.DAT",  "PER",       sizeof(PersonRecord),
                       kPersonFields, kPersonKeys, "riders"};
const FileDecl kBike{"BIKE.DAT", "BIK", sizeof(BikeRecord), kBikeFields, kBikeKeys, "bikes"};
const FileDecl kLog{"LOG.DAT", "LOG", sizeof(LogRecord), kLogFields, kLogKeys, "rides"};
const FileDecl kGear{"GEAR.DAT", "GEA", sizeof(GearRecord), kGearFields, kGearKeys, "gears"};
const FileDecl kCalorie{"CALORIE.DAT",  "CAL",        sizeof(CalorieRecord),
                        kCalorieFields, kCalorieKeys, "weights"};

// The record layouts, byte for byte.

static_assert(offsetof(PersonRecord, NAME) == 0);
static_assert(offsetof(PersonRecord, ADDR) == 25);
static_assert(offsetof(PersonRecord, CITY) == 50);
static_assert(offsetof(PersonRecord, STATE) == 75);
static_assert(offsetof(PersonRecord, ZIP) == 77);
static_assert(offsetof(PersonRecord, BDATE) == 92);
static_assert(offsetof(PersonRecord, PREVMILE) == 96);
static_assert(offsetof(PersonRecord, PHONE) == 101);
static_assert(offsetof(PersonRecord, AGE) == 116);
static_assert(offsetof(PersonRecord, UPPER) == 118);
static_assert(offsetof(PersonRecord, LOWER) == 120);
static_assert(sizeof(PersonRecord) == 122);
static_assert(offsetof(BikeRecord, NAME) == 0);
static_assert(offsetof(BikeRecord, SERIAL) == 25);
static_assert(offsetof(BikeRecord, BRAKE) == 40);
static_assert(offsetof(BikeRecord, BRAKEL) == 65);
static_assert(offsetof(BikeRecord, CHAIN) == 90);
static_assert(offsetof(BikeRecord, COLOR) == 115);
static_assert(offsetof(BikeRecord, CRANK) == 140);
static_assert(offsetof(BikeRecord, FDER) == 165);
static_assert(offsetof(BikeRecord, RDER) == 190);
static_assert(offsetof(BikeRecord, BAR) == 215);
static_assert(offsetof(BikeRecord, STEM) == 240);
static_assert(offsetof(BikeRecord, HEADSET) == 265);
static_assert(offsetof(BikeRecord, HUB) == 290);
static_assert(offsetof(BikeRecord, QUICKR) == 315);
static_assert(offsetof(BikeRecord, RIM) == 340);
static_assert(offsetof(BikeRecord, SPOKE) == 365);
static_assert(offsetof(BikeRecord, TIRE) == 390);
static_assert(offsetof(BikeRecord, FWHEEL) == 415);
static_assert(offsetof(BikeRecord, PREVMILE) == 440);
static_assert(offsetof(BikeRecord, PEDAL) == 445);
static_assert(offsetof(BikeRecord, TCLIP) == 470);
static_assert(offsetof(BikeRecord, TSTRAP) == 495);
static_assert(offsetof(BikeRecord, SADDLE) == 520);
static_assert(offsetof(BikeRecord, SEATP) == 545);
static_assert(offsetof(BikeRecord, WBCAGE) == 570);
static_assert(offsetof(BikeRecord, FORK) == 595);
static_assert(offsetof(BikeRecord, OTHER) == 620);
static_assert(sizeof(BikeRecord) == 645);
static_assert(offsetof(LogRecord, PREVMILE) == 0);
static_assert(offsetof(LogRecord, DATE) == 5);
static_assert(offsetof(LogRecord, MILE) == 9);
static_assert(offsetof(LogRecord, HOUR) == 14);
static_assert(offsetof(LogRecord, MIN) == 16);
static_assert(offsetof(LogRecord, SEC) == 18);
static_assert(offsetof(LogRecord, TTEMP) == 20);
static_assert(offsetof(LogRecord, BIKE) == 23);
static_assert(offsetof(LogRecord, C1) == 48);
static_assert(offsetof(LogRecord, C2) == 73);
static_assert(offsetof(LogRecord, C3) == 98);
static_assert(offsetof(LogRecord, C4) == 123);
static_assert(sizeof(LogRecord) == 148);
static_assert(offsetof(GearRecord, CH1) == 0);
static_assert(offsetof(GearRecord, CH2) == 2);
static_assert(offsetof(GearRecord, CH3) == 4);
static_assert(offsetof(GearRecord, CH4) == 6);
static_assert(offsetof(GearRecord, CH5) == 8);
static_assert(offsetof(GearRecord, FW1) == 10);
static_assert(offsetof(GearRecord, FW2) == 12);
static_assert(offsetof(GearRecord, FW3) == 14);
static_assert(offsetof(GearRecord, FW4) == 16);
static_assert(offsetof(GearRecord, FW5) == 18);
static_assert(offsetof(GearRecord, FW6) == 20);
static_assert(offsetof(GearRecord, FW7) == 22);
static_assert(offsetof(GearRecord, FW8) == 24);
static_assert(offsetof(GearRecord, FW9) == 26);
static_assert(offsetof(GearRecord, FW10) == 28);
static_assert(offsetof(GearRecord, NAME) == 30);
static_assert(offsetof(GearRecord, TEMP) == 45);
static_assert(offsetof(GearRecord, WHEEL) == 48);
static_assert(sizeof(GearRecord) == 51);
static_assert(offsetof(CalorieRecord, WEIGHT) == 0);
static_assert(offsetof(CalorieRecord, SPEED) == 3);
static_assert(sizeof(CalorieRecord) == 5);

}  // namespace

File PERSON(kPerson, &PER);
File BIKE(kBike, &BIK);
File LOG_FILE(kLog, &LOG);
File GEAR(kGear, &GEA);
File CALORIE(kCalorie, &CAL);

const Key PER_BYNAME{PERSON, 0};
const Key BIK_BYNAME{BIKE, 0};
const Key BIK_BYNAME1{BIKE, 1};
const Key LOG_BYDATE{LOG_FILE, 0};
const Key GEA_BYNAME{GEAR, 0};
const Key CAL_BY_WEIGHT{CALORIE, 0};

NumberField field_holds(const FileDecl& file, const FieldDecl& f) {
  static constexpr struct {
    const FileDecl* file;
    std::size_t offset;
  } kReservedNumbers[] = {
      {&kLog, offsetof(LogRecord, PREVMILE)},
      {&kGear, offsetof(GearRecord, TEMP)},
      {&kCalorie, offsetof(CalorieRecord, SPEED)},
  };
  NumberField holds = decimal_field(f.digits, f.decimals);
  for (const auto& r : kReservedNumbers)
    if (r.file == &file && r.offset == f.offset) holds.negatives = true;
  return holds;
}

}  // namespace cz
