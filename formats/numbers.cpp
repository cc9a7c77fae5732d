/*
 * Converts between text and numbers with std::from_chars and std::to_chars, so the locale plays no
 * part. A parse writes its output only on success, so the caller's earlier value survives a
 * refused field.
 */
#include "formats/numbers.h"

#include <charconv>
#include <cmath>

namespace formats {

namespace {

template <typename T>
bool Whole(std::string_view text, T& value, int base) {
    if (text.empty()) return false;
    T read{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), read, base);
    // Stopping short of the end refuses "12x", and a value too large for T fails through ec.
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    value = read;
    return true;
}

}  // namespace

bool ParseNumber(std::string_view text, double& value) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return false;   // one sign at most
    }
    // from_chars takes no "+", so one was removed above; a second, as in "++5", is refused here.
    if (text.empty() || text.front() == '+') return false;
    double read = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), read);
    // from_chars also reads "inf" and "nan", which the finite test turns away.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(read)) return false;
    value = read;
    return true;
}

bool ParseWholeNumber(std::string_view text, int& value) { return Whole(text, value, 10); }

bool ParseWholeNumber(std::string_view text, std::uint64_t& value, int base) { return Whole(text, value, base); }

std::string FixedText(double value, int decimals) {
    // Room for the 309 digits of the largest double and the decimals.
    char text[320 + 64];
    if (decimals < 0) decimals = 0;
    // With this cap a sign, 309 digits, a point and 64 decimals make 375 characters, inside the
    // buffer's 384.
    if (decimals > 64) decimals = 64;
    auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (ec != std::errc()) return std::isnan(value) ? "nan" : "inf";
    return std::string(text, end);
}

}  // namespace formats
