#include "formats/time_text.h"

#include <cmath>
#include <cstdio>

#include "formats/text.h"

namespace formats {

std::string SecondsText(double seconds) {
    // Whole milliseconds first: a clock value such as 45296.123 is held as
    // 45296.12299999..., and taking the fractions apart step by step would
    // show it as .122. The nudge is far below a millisecond.
    double totalMs = std::floor(seconds * 1000.0 + 1e-6);
    double h = std::floor(totalMs / 3600000.0);
    totalMs -= h * 3600000.0;
    double m = std::floor(totalMs / 60000.0);
    totalMs -= m * 60000.0;
    double s = std::floor(totalMs / 1000.0);
    double ms = totalMs - s * 1000.0;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%02.0f:%02.0f:%02.0f.%03.0f", h, m, s, ms);
    return buffer;
}

std::string DateWords(const std::string& date) {
    static constexpr const char* Months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                             "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    std::string monthText = date.substr(0, 2);
    std::string name;
    for (int m = 1; m <= 12; ++m) {
        char two[8];
        std::snprintf(two, sizeof two, "%02d", m);
        if (monthText == two) name = Months[m - 1];
    }
    int day = date.size() > 3 ? static_cast<int>(ReadNumber(date.substr(3, 2))) : 0;
    std::string dayText = IntegerText(day);
    if (dayText.size() > 2) dayText = dayText.substr(dayText.size() - 2);
    std::string year = date.size() > 6 ? date.substr(6, 4) : std::string();
    return name + " " + dayText + " " + year;
}

}  // namespace formats
