// A field's value as a person reads it in a CSV file, and back: what export
// writes and import reads, one rule for both, so that a file exported and
// imported again holds every record exactly as it was.
//
//   field          text                                      e.g.
//   STRING(n)      the text as UTF-8 (code page 437 mapped   "  Col de la Croix", "caf\u00e9"
//                  one to one), trailing blanks removed,
//                  leading blanks kept
//   LONG (a date)  YYYY-MM-DD; empty for 0 (no date); any     "2024-05-01", "", "#-5"
//                  other value that is no day number of a
//                  date is '#' and the number
//   DECIMAL(n,d)   sign, integer part, and with d > 0 a      "12.50", "0.00", "-3.25", "7"
//                  point and exactly d decimals
//
// Every LONG of the five files is a date (LOG.DATE, PER.BDATE).
//
// Reading is a little kinder than writing, since people edit CSV files:
// blanks around a number or a date are ignored, a number may have fewer
// decimals than its field ("12.5") or a sign '+', and an empty number is 0 as
// a blank typed number is. A string's trailing blanks are padding and are
// not counted against its width.
#pragma once

#include <string>
#include <string_view>

#include "runtime/files/files.h"
#include "runtime/status.h"

namespace cz::companion {

// Appends the text of field `f` of `record` to *out.
void append_text(const FieldDecl& f, const unsigned char* record, std::string* out);

// The most bytes append_text() gives for field `f`, quoted as CSV: a
// string's every character three bytes of UTF-8 (or a quote, doubled, two),
// and the two quotes around it.
std::size_t longest_text(const FieldDecl& f);

// Reads `text` into field `f` of `record`, a record of `file`. A number is
// taken when it fits the field by the rule every value a user gives is
// judged by (field_holds(), data/declarations.h), as the forms take one. Ok
// when it did, else why not, in words that follow "field NAME: ": "is not a
// date (YYYY-MM-DD)", "has more than 2 decimals", "has more than 7 digits
// before the point", "is negative, and the field holds no negative
// numbers", "holds \u20ac (U+20AC), a character code page 437 lacks" ...
// The field is then left as it was.
Status read_text(const FileDecl& file, const FieldDecl& f, std::string_view text,
                 unsigned char* record);

}  // namespace cz::companion
