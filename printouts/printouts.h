// The five printouts of the main menu. Each starts at once, without a
// prompt, and sends its pages to the standard printer through the report
// service (runtime/report/report.h); page numbers run on through the run.
//
//   procedure  menu entry                 prints
//   PRTLOG     "Log Book Printout"        every ride in date order, 7 a page
//   PRTBIKE    "Component Printout"       every bicycle's components, one a page
//   PRTNAME    "Name of Riders Printout"  every rider in name order, 6 a page
//   PRTEMPTY   "Print Empty Logbook "     a training log page to fill in by hand
//   PRTREG     "Registration Form"        the registration order form
//
// PRTLOG and PRTBIKE name the rider in their titles with whatever PER.NAME
// holds at the time; PRTNAME leaves a rider in the PERSON buffer.
#pragma once

namespace cz {

void PRTLOG();
void PRTBIKE();
void PRTNAME();
void PRTEMPTY();
void PRTREG();

}  // namespace cz
