// The five data files, their record buffers, keys and the global variables.
//
// Each file has one record buffer for the whole program (PER, BIK, LOG, GEA,
// CAL), shared by every procedure: what one leaves there is what the next
// finds. The structs below are the record layouts byte for byte; the offsets
// in the comments are checked at compile time.
//
//   file     DOS name      buffer  record  keys (key file)                              view
//   PERSON   PERSON.DAT    PER     122     PER_BYNAME on NAME (K01)                     riders
//   BIKE     BIKE.DAT      BIK     645     BIK_BYNAME on NAME (K01),                    bikes
//                                          BIK_BYNAME1 on SERIAL (K02)
//   LOG      LOG.DAT       LOG     148     LOG_BYDATE on DATE (K01)                     rides
//   GEAR     GEAR.DAT      GEA      51     GEA_BYNAME on NAME (K01)                     gears
//   CALORIE  CALORIE.DAT   CAL       5     CAL_BY_WEIGHT on WEIGHT (K01)                weights
//
// Every key has one ascending component, allows duplicates and ignores letter
// case. The reserved fields (BIK.OTHER, LOG.PREVMILE, GEA.TEMP, CAL.SPEED) keep
// their place and hold whatever the buffer held when the record was written.
// Dates are day numbers (runtime/dates.h). Each data file has a read-only SQL
// view beside its records (the view column above) for other SQLite tools.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/files/files.h"
#include "runtime/values.h"

namespace cz {

// The layouts are tables: keep their columns.
// clang-format off
struct PersonRecord {         // offset
  Str<25> NAME;               //   0  rider's name; key
  Str<25> ADDR;               //  25  street address
  Str<25> CITY;               //  50
  Str<2> STATE;               //  75  state code
  Str<15> ZIP;                //  77  postal code
  Long BDATE;                 //  92  birth date
  Decimal<9, 2> PREVMILE;     //  96  miles ridden before this log was started
  Str<15> PHONE;              // 101
  Decimal<3, 0> AGE;          // 116  age in years (heart zone form)
  Decimal<3, 2> UPPER;        // 118  upper limit of the heart zone, fraction of maximum
  Decimal<3, 2> LOWER;        // 120  lower limit of the heart zone
};                            // 122

struct BikeRecord {           // offset
  Str<25> NAME;               //   0  bicycle name; first key
  Str<15> SERIAL;             //  25  frame serial number; second key
  Str<25> BRAKE;              //  40  brakes
  Str<25> BRAKEL;             //  65  brake levers
  Str<25> CHAIN;              //  90
  Str<25> COLOR;              // 115
  Str<25> CRANK;              // 140  crankset
  Str<25> FDER;               // 165  front derailleur
  Str<25> RDER;               // 190  rear derailleur
  Str<25> BAR;                // 215  handlebar
  Str<25> STEM;               // 240
  Str<25> HEADSET;            // 265
  Str<25> HUB;                // 290  hubs
  Str<25> QUICKR;             // 315  quick releases
  Str<25> RIM;                // 340  rims
  Str<25> SPOKE;              // 365  spokes
  Str<25> TIRE;               // 390  tires
  Str<25> FWHEEL;             // 415  freewheel
  Decimal<9, 2> PREVMILE;     // 440  miles on this bicycle before this log was started
  Str<25> PEDAL;              // 445  pedals
  Str<25> TCLIP;              // 470  toe clips
  Str<25> TSTRAP;             // 495  toe straps
  Str<25> SADDLE;             // 520
  Str<25> SEATP;              // 545  seat post
  Str<25> WBCAGE;             // 570  water-bottle cages
  Str<25> FORK;               // 595
  Str<25> OTHER;              // 620  reserved
};                            // 645

struct LogRecord {            // offset
  Decimal<9, 2> PREVMILE;     //   0  reserved
  Long DATE;                  //   5  date of the ride; key
  Decimal<9, 2> MILE;         //   9  distance ridden, miles
  Decimal<3, 0> HOUR;         //  14  riding time: hours,
  Decimal<3, 0> MIN;          //  16  minutes
  Decimal<3, 0> SEC;          //  18  and seconds
  Decimal<5, 2> TTEMP;        //  20  average speed, miles per hour, as the ride form showed it
  Str<25> BIKE;               //  23  bicycle ridden, free text
  Str<25> C1;                 //  48  comments, four lines
  Str<25> C2;                 //  73
  Str<25> C3;                 //  98
  Str<25> C4;                 // 123
};                            // 148

struct GearRecord {           // offset
  Decimal<3, 0> CH1;          //   0  teeth on chainwheels 1 to 5; 0 = no such chainwheel
  Decimal<3, 0> CH2;          //   2
  Decimal<3, 0> CH3;          //   4
  Decimal<3, 0> CH4;          //   6
  Decimal<3, 0> CH5;          //   8
  Decimal<3, 0> FW1;          //  10  teeth on freewheel sprockets 1 to 10; 0 = no such sprocket
  Decimal<3, 0> FW2;          //  12
  Decimal<3, 0> FW3;          //  14
  Decimal<3, 0> FW4;          //  16
  Decimal<3, 0> FW5;          //  18
  Decimal<3, 0> FW6;          //  20
  Decimal<3, 0> FW7;          //  22
  Decimal<3, 0> FW8;          //  24
  Decimal<3, 0> FW9;          //  26
  Decimal<3, 0> FW10;         //  28
  Str<15> NAME;               //  30  name of the set-up; key
  Decimal<5, 0> TEMP;         //  45  reserved
  Decimal<5, 2> WHEEL;        //  48  wheel size in inches
};                            //  51

struct CalorieRecord {        // offset
  Decimal<5, 2> WEIGHT;       //   0  rider's body weight; key
  Decimal<3, 0> SPEED;        //   3  reserved
};                            //   5
// clang-format on

struct GlobalVariables {
  std::int16_t REQUEST = 0;  // browse to form: 1 add, 2 change, 3 delete; 0 once done
  Str<30> MSG;               // the update forms' message line
  Decimal<3, 0> PAGENO;      // page number of the report being printed
  Decimal<3, 0> LINENO;      // line number within the page
};

// The record buffers.
extern PersonRecord PER;
extern BikeRecord BIK;
extern LogRecord LOG;
extern GearRecord GEA;
extern CalorieRecord CAL;
extern GlobalVariables GL;

// The files, in the order start-up opens them.
extern File PERSON;
extern File BIKE;
extern File LOG_FILE;  // the file LOG; its buffer is LOG
extern File GEAR;
extern File CALORIE;

// The keys.
extern const Key PER_BYNAME;
extern const Key BIK_BYNAME;
extern const Key BIK_BYNAME1;
extern const Key LOG_BYDATE;
extern const Key GEA_BYNAME;
extern const Key CAL_BY_WEIGHT;

// What the number field `f` of `file` holds (runtime/values.h, the rule
// fit_scaled() and fit_number() judge a value by): its n digits with d
// decimals and no negative number (decimal_field(), what a form's entry of
// that field holds), except the reserved numbers (LOG.PREVMILE, GEA.TEMP,
// CAL.SPEED), which no form edits and which keep whatever the buffer held,
// the lowest values a browse clears it to among them, and so hold negative
// numbers too. REQUIRES: `f` is a DECIMAL field of `file`, one of the five.
NumberField field_holds(const FileDecl& file, const FieldDecl& f);

}  // namespace cz
