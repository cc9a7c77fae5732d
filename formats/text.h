// The text and number conventions both programs use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace formats {

// Integer text: the digits, "-" in front of a negative value and a blank in
// front of any other (768 gives " 768").
std::string IntegerText(long long value);

// The shortest decimal text of a single-precision value with at most seven
// significant digits, a blank in front when not negative, no zero before a
// leading decimal point (" .5"), and the exponent form ("1E+07", "1.5E-05")
// where that is shorter: values from 1E+07 up always, below 1 wherever the
// exponent form is no longer than the fixed one (".001", "1E-04").
std::string SingleText(float value);

// The longest number at the start of the text after leading blanks: sign,
// digits, decimal point, exponent (E or D), or "&H" hexadecimal (and "&O"
// octal; hexadecimal and octal are read unsigned). No number gives 0.
double ReadNumber(std::string_view text);

// Nearest integer, halves to the even neighbour.
long long RoundEven(double value);
// The same, held as a signed 16-bit value (wrapping as the PC did is not
// wanted: the callers check the range first); false when out of range.
bool RoundEven16(double value, std::int16_t& out);

// Fixed-width fields.
std::string PadRight(std::string_view text, std::size_t width);   // blank-padded on the right or cut
std::string PadLeft(std::string_view text, std::size_t width);    // right-justified, blank-filled; longer text kept whole
std::string Upper(std::string_view text);      // a-z only
// Trims blanks (spaces) only.
std::string TrimRight(std::string_view text);
std::string Trim(std::string_view text);
// The same, as a view into the text (no copy).
std::string_view TrimView(std::string_view text);

// The next line of a text from position at, without its end (CR LF, LF or
// CR alone), and at moved past that end; false once the text is used up.
bool NextLine(std::string_view text, std::size_t& at, std::string_view& line);

}  // namespace formats
