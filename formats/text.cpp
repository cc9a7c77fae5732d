// The number and text forms both programs use on the screen and in files.
#include "formats/text.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace formats {

std::string IntegerText(long long value) {
    if (value < 0) return std::to_string(value);
    return " " + std::to_string(value);
}

namespace {

// The significant digits (no trailing zeros) and the decimal exponent of the
// shortest text of at most seven digits that reads back as the same float;
// a value that needs more is rounded to seven.
void ShortestDigits(float magnitude, std::string& digits, int& exponent) {
    char buffer[64];
    // Tries one digit, then two and so on, until the text reads back as the same float: 1234.5
    // stops at five digits with "1.2345e+03", giving digits "12345" and exponent 3.
    for (int precision = 1; precision <= 7; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*e", precision - 1, static_cast<double>(magnitude));
        if (precision == 7 || std::strtof(buffer, nullptr) == magnitude) break;
    }
    // buffer holds "d.dddddde[+-]xx" (or "de[+-]xx").
    std::string text = buffer;
    std::size_t e = text.find('e');
    // The exponent is taken from the printed text, so a carry from rounding is already in it.
    exponent = std::atoi(text.c_str() + e + 1);
    digits.clear();
    for (std::size_t i = 0; i < e; ++i)
        if (text[i] != '.') digits += text[i];
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

// Places the decimal point by the exponent: "12345" with 3 gives "1234.5", "1" with 2 gives "100",
// and "1" with -3 gives ".001".
std::string FixedForm(const std::string& digits, int exponent) {
    std::string out;
    if (exponent < 0) {
        out = "." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else {
        // An exponent of 0 still means one digit before the point, hence the added one.
        std::size_t whole = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= whole) {
            out = digits + std::string(whole - digits.size(), '0');
        } else {
            out = digits.substr(0, whole) + "." + digits.substr(whole);
        }
    }
    return out;
}

std::string ExponentForm(const std::string& digits, int exponent) {
    std::string out = digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    char tail[16];
    // The sign is written separately and the exponent made positive, so that %02d always pads to
    // two digits: "E-05", not "E-5".
    std::snprintf(tail, sizeof tail, "E%c%02d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
    return out + tail;
}

}  // namespace

// Values from 1 up to 9999999 always show in fixed form, as they would be
// typed; 1E+07 and above need the exponent. Below 1 the exponent form is
// taken when it is no longer than the fixed one (.001, but 1E-04 and 1.5E-05).
std::string SingleText(float value) {
    // NaN and the infinities must leave before ShortestDigits, because their printed text has no
    // "e" for it to find.
    if (std::isnan(value)) return " NaN";
    if (std::isinf(value)) return value < 0 ? "-Inf" : " Inf";
    if (value == 0.0f) return " 0";
    std::string sign = value < 0 ? "-" : " ";
    std::string digits;
    int exponent = 0;
    ShortestDigits(std::fabs(value), digits, exponent);
    if (exponent >= 7) return sign + ExponentForm(digits, exponent);
    if (exponent >= 0) return sign + FixedForm(digits, exponent);
    std::string fixed = FixedForm(digits, exponent);
    std::string scaled = ExponentForm(digits, exponent);
    // A tie goes to the exponent form: ".0001" and "1E-04" are both five characters, so 1E-04 is
    // shown, while ".001" beats "1E-03".
    return sign + (scaled.size() <= fixed.size() ? scaled : fixed);
}

// Reads as far as the text makes sense and ignores the rest, so "12abc" gives 12. The accepted
// characters are copied into a string of their own before strtod sees them, which keeps its other
// forms out: "0x10" gives 0.
double ReadNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    // Past the end this yields a zero character, which no test below accepts, so the scanning
    // loops stop there without bounds checks of their own.
    auto at = [&](std::size_t k) -> char { return k < text.size() ? text[k] : '\0'; };

    if (at(i) == '&') {
        // Octal is the default after "&", with or without the "O": "&17" gives 15, and "&H300"
        // gives 768.
        int base = 8;
        std::size_t k = i + 1;
        char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(at(k))));
        if (kind == 'H') { base = 16; ++k; }
        else if (kind == 'O') { ++k; }
        // Summed as a double, so a long run of digits loses precision instead of overflowing an
        // integer.
        double value = 0;
        for (;; ++k) {
            char c = at(k);
            int d;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
            else break;
            // Stops octal at an 8 or 9, so "&18" gives 1.
            if (d >= base) break;
            value = value * base + d;
        }
        return value;
    }

    std::string number;
    std::size_t k = i;
    if (at(k) == '+' || at(k) == '-') number += text[k++];
    bool anyDigit = false;
    while (std::isdigit(static_cast<unsigned char>(at(k)))) { number += text[k++]; anyDigit = true; }
    if (at(k) == '.') {
        number += text[k++];
        while (std::isdigit(static_cast<unsigned char>(at(k)))) { number += text[k++]; anyDigit = true; }
    }
    // A sign or point alone is no number.
    if (!anyDigit) return 0;
    char e = static_cast<char>(std::toupper(static_cast<unsigned char>(at(k))));
    if (e == 'E' || e == 'D') {
        std::size_t m = k + 1;
        // strtod knows no "D" exponent, so either letter is rewritten as "E": "1.5D3" becomes
        // "1.5E3", which is 1500.
        std::string tail = "E";
        if (at(m) == '+' || at(m) == '-') tail += text[m++];
        bool expDigit = false;
        while (std::isdigit(static_cast<unsigned char>(at(m)))) { tail += text[m++]; expDigit = true; }
        if (expDigit) number += tail;  // "1e" is just 1
    }
    return std::strtod(number.c_str(), nullptr);  // overflow gives +-HUGE_VAL, underflow 0: the callers' range checks refuse them
}

long long RoundEven(double value) {
    if (std::isnan(value)) return 0;
    double r = std::nearbyint(value);  // the default rounding mode: halves to even
    // The limit is 2 to the power 63, one above the largest long long. Casting a value outside the
    // range is undefined, so such values and the infinities are held at the ends.
    if (r >= 9.2233720368547758e18) return std::numeric_limits<long long>::max();
    if (r <= -9.2233720368547758e18) return std::numeric_limits<long long>::min();
    return static_cast<long long>(r);
}

// The range is tested after rounding: 32767.4 becomes 32767 and passes, while 32767.5 becomes
// 32768 and is refused. On refusal out keeps its old value.
bool RoundEven16(double value, std::int16_t& out) {
    if (std::isnan(value)) return false;
    double r = std::nearbyint(value);
    if (r < -32768.0 || r > 32767.0) return false;
    out = static_cast<std::int16_t>(r);
    return true;
}

std::string PadRight(std::string_view text, std::size_t width) {
    // The cut comes first, so resize only ever adds blanks.
    std::string out(text.substr(0, width));
    out.resize(width, ' ');
    return out;
}

std::string PadLeft(std::string_view text, std::size_t width) {
    if (text.size() >= width) return std::string(text);
    return std::string(width - text.size(), ' ') + std::string(text);
}

// Bytes outside a-z pass unchanged, whatever the locale.
std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string TrimRight(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] == ' ') --end;
    return std::string(text.substr(0, end));
}

// The result points into the caller's characters and must not outlive them; text of blanks alone
// gives an empty view.
std::string_view TrimView(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

std::string Trim(std::string_view text) { return std::string(TrimView(text)); }

// Start with at at 0 and pass the same variable back on each call. An empty line still returns
// true, so "a\r\n\nb" yields "a", "" and "b"; a line end at the very end of the text adds no
// further empty line.
bool NextLine(std::string_view text, std::size_t& at, std::string_view& line) {
    if (at >= text.size()) return false;
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    line = text.substr(at, end - at);
    at = end;
    // Taking CR and then LF as one step makes a CR LF pair count as a single line end.
    if (at < text.size() && text[at] == '\r') ++at;
    if (at < text.size() && text[at] == '\n') ++at;
    return true;
}

}  // namespace formats
