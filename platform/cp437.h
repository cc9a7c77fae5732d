// Code page 437, the character set of the PC text screen, shown on a Linux
// terminal: as Unicode (written as UTF-8) where the locale allows it, and as
// plain ASCII look-alikes elsewhere.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The glyph a code page 437 byte shows on the PC screen. 0x00 shows as a
// blank; 0x01-0x1F and 0x7F are the PC's picture characters, not controls.
char32_t Cp437ToUnicode(std::uint8_t ch);

// The nearest printable ASCII character (box drawing as + - | =, shades as #,
// accented letters as their base letter).
char Cp437ToAscii(std::uint8_t ch);

// The code page 437 byte of a Unicode character typed at the keyboard; 0 when
// the character has none.
std::uint8_t UnicodeToCp437(char32_t code);

void AppendUtf8(std::string& out, char32_t code);

}  // namespace platform
