// A number as text with a fixed count of decimals, for what the reducer
// prints and draws.
#pragma once

#include <cstdio>
#include <string>

namespace reduce {

inline std::string Fixed(double value, int decimals) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

}  // namespace reduce
