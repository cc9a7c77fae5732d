// The time options of the Setup menu: what the PC clock keeps and the
// hours between UT and local time, saved in DPARMS.CFG.
#include "korvelin/control/time_options.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "korvelin/control/parameter_file.h"
#include "korvelin/screen/message_line.h"
#include "korvelin/screen/time_date.h"
#include "korvelin/tui/display.h"
#include "platform/text.h"

namespace korvelin {

void SetTimeOptions(Korvelin& k) {
    WNEWLINE(k, k.state.MessageWindow);
    std::string answer = ASKLINE(k, "Is your computer set to Universal or Local time? [U/l]  ");
    std::string offset;
    if (platform::Upper(answer.substr(0, 1)) != "L") {
        k.state.ClockKind = "UT";
        offset = ASKLINE(k, "What is the difference (in hours) between Local time and Universal time?  ");
    } else {
        k.state.ClockKind = "LT";
        offset = ASKLINE(k, "What is the difference (in hours) between Universal time and Local time?  ");
    }
    double hours = std::floor(platform::ReadNumber(offset));
    if (!std::isfinite(hours)) hours = 0;
    // MOD keeps the sign of the dividend: -25 gives -1.
    if (hours > 23 || hours < -23) hours = std::fmod(hours, 24.0);
    k.state.HourOffset = static_cast<int>(hours);
    WriteParameterFile(k);
    k.io.clock.SetKeepsUT(k.state.ClockKind == "UT");
    UpdateClock(k);
}

}  // namespace korvelin

namespace korvelin {

namespace {
// Days since 1 March of year 0 and back, the civil calendar's own count.
long DayNumber(int y, int m, int d) {
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy;
}

void DateOfNumber(long n, int& y, int& m, int& d) {
    const long era = (n >= 0 ? n : n - 146096) / 146097;
    const long doe = n - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}
}  // namespace

std::string DateMoved(const std::string& date, long days) {
    if (date.size() < 10 || days == 0) return date;
    int m = std::atoi(date.substr(0, 2).c_str()), d = std::atoi(date.substr(3, 2).c_str());
    int y = std::atoi(date.substr(6, 4).c_str());
    if (m < 1 || m > 12 || d < 1) return date;
    DateOfNumber(DayNumber(y, m, d) + days, y, m, d);
    char text[16];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", m, d, y);
    return text;
}

UTMoment UTAt(Korvelin& k, double monotonic) {
    constexpr double Day = 86400.0;
    const double before = k.io.clock.Monotonic();
    const platform::WallTime now = k.io.clock.Now();
    const double after = k.io.clock.Monotonic();
    const double seconds = ToUTSeconds(k, now.seconds + (monotonic - (before + after) / 2));
    const double days = std::floor(seconds / Day);
    return {DateMoved(now.date, static_cast<long>(days)), seconds - days * Day};
}

}  // namespace korvelin
