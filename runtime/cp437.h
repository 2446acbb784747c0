// Code page 437, the character set of every byte the program keeps, shows and
// prints, and its one-to-one mapping to Unicode.
//
// The mapping is a bijection over all 256 bytes, so text converted to UTF-8
// and back is unchanged: the control codes map to their PC glyphs (0x01 is
// U+263A, 0x18 U+2191 ...), 0x7F to U+2302, and 0x00, which has no glyph, to
// U+2400 SYMBOL FOR NULL (displays show it as a blank).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cz {

// The Unicode code point of a code page 437 byte.
char32_t cp437_to_unicode(unsigned char byte);

// The code page 437 byte of a code point, or nothing when the code page has
// no such character.
std::optional<unsigned char> unicode_to_cp437(char32_t code_point);

// Bytes of code page 437 as UTF-8 text.
std::string cp437_to_utf8(std::string_view bytes);

// UTF-8 text as code page 437 bytes. Returns nothing when the text is not
// valid UTF-8 or holds a character the code page lacks.
std::optional<std::string> utf8_to_cp437(std::string_view text);

// UTF-8 text as code page 437 bytes, with `replacement` for each character
// the code page lacks and each byte that is not part of a UTF-8 character.
std::string utf8_to_cp437_replacing(std::string_view text, char replacement);

// The code point of the UTF-8 character at text[i], and i moved past it.
// Nothing when the bytes there are no UTF-8 character (cut short, a stray
// continuation byte, an overlong form, a surrogate); i then moves one byte.
// REQUIRES: i < text.size().
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& i);

// Whether the text is valid UTF-8 (no overlong forms, surrogates or code
// points past U+10FFFF): tells why utf8_to_cp437() gave nothing.
bool valid_utf8(std::string_view text);

// The first character of valid UTF-8 text that the code page lacks; nothing
// when it has them all. REQUIRES: valid_utf8(text).
std::optional<char32_t> first_character_cp437_lacks(std::string_view text);

// How a code point is named in messages: "U+" and its number in at least
// four hex digits ("U+20AC", "U+1F600").
std::string code_point_name(char32_t code_point);

// Appends the UTF-8 form of a code point.
void append_utf8(std::string& out, char32_t code_point);

// Upper case as the keys compare: a-z, and the accented small letters whose
// capitals the code page has (ä Ä, é É, ñ Ñ ...).
unsigned char cp437_upper(unsigned char byte);
std::string cp437_upper(std::string_view bytes);

}  // namespace cz
