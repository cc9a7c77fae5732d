// Numbers read from and written to the settings and star files: one rule
// for every reader, whatever the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace formats {

// The whole field as a decimal number, nothing before or after it: digits
// with a decimal point and an exponent where wanted, at most one sign ("+"
// or "-") in front, finite. The callers check the range.
bool ParseNumber(std::string_view text, double& value);

// The whole field as a whole number in the base: digits, with "-" in front
// of a negative one for a signed value. No "+", no blanks.
bool ParseWholeNumber(std::string_view text, int& value);
bool ParseWholeNumber(std::string_view text, std::uint64_t& value, int base = 10);

// The value with the decimals asked for, rounded to nearest ("-0.50",
// "12.346"), as printf's "%.*f" writes it; "inf" or "nan" for a value that
// is not finite.
std::string FixedText(double value, int decimals);

}  // namespace formats
