// A number with a fixed count of decimals appended to a text, as
// FixedText writes it, without building a string for each: the report
// writes several to every line.
#pragma once

#include <cmath>
#include <string>

#include "formats/numbers.h"

namespace reduce {

// The digits are those of the value correctly rounded, as FixedText
// gives them. The value times the power of ten is rounded in the
// multiplication by at most half a unit in its last place: when that
// cannot move it across a half, its nearest whole number is the answer;
// nearer a half (and for the very large, the very precise and the not
// finite) FixedText decides.
inline void AppendFixed(std::string& out, double value, int decimals) {
    static constexpr double Scale[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    if (decimals >= 0 && decimals <= 8 && std::isfinite(value)) {
        double scaled = std::fabs(value) * Scale[decimals];
        if (scaled < 0x1p52) {
            double whole = std::floor(scaled);
            double part = scaled - whole;
            if (std::fabs(part - 0.5) > scaled * 0x1p-52 + 0x1p-60) {
                unsigned long long n = static_cast<unsigned long long>(whole) + (part > 0.5 ? 1 : 0);
                char digits[24];
                char* end = digits + sizeof digits;
                char* at = end;
                for (int i = 0; i < decimals; ++i, n /= 10) *--at = static_cast<char>('0' + n % 10);
                if (decimals > 0) *--at = '.';
                do *--at = static_cast<char>('0' + n % 10);
                while (n /= 10);
                if (std::signbit(value)) *--at = '-';
                out.append(at, end);
                return;
            }
        }
    }
    out += formats::FixedText(value, decimals);
}

}  // namespace reduce
