// UT and local time and date from the PC clock, and the Time window.
#include "korvelin/screen/time_date.h"

#include <cmath>
#include <cstdio>

#include "korvelin/tui/display.h"
#include "platform/step.h"
#include "formats/text.h"

namespace korvelin {

namespace {

std::string TwoDigits(int value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    return buffer;
}

int FieldValue(const std::string& text, std::size_t from, std::size_t count) {
    if (from >= text.size()) return 0;
    return static_cast<int>(formats::ReadNumber(text.substr(from, count)));
}

void ShowTimeField(Korvelin& k, int y, const std::string& text) {
    WLOCATE(k, k.state.TimeWindow, 12, y);
    WPRINTHI(k, k.state.TimeWindow, text);
}

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

void BuildMonthLengths(Korvelin& k, int year) {
    k.time.MonthLengths = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (IsLeapYear(year)) k.time.MonthLengths[2] = 29;
}

std::string ClockTime(Korvelin& k) { return SecondsText(k.io.clock.TimeOfDay()); }

void DrawTimeLabels(Korvelin& k) {
    static constexpr struct { int y; const char* text; } Labels[] = {
        {1, "UT Time:"}, {2, "UT Date:"}, {4, "  Local:"}, {5, "   Date:"}};
    for (const auto& label : Labels) {
        WLOCATE(k, k.state.TimeWindow, 2, label.y);
        WPRINT(k, k.state.TimeWindow, label.text);
    }
}

void UpdateClock(Korvelin& k) {
    // One reading of the clock gives the time and the date of the same
    // instant, so a refresh across midnight cannot pair them wrongly.
    platform::WallTime now = k.io.clock.Now();
    std::string c = SecondsText(now.seconds).substr(0, 8);
    int hours = FieldValue(c, 0, 2);
    int minutes = FieldValue(c, 3, 2);
    int seconds = FieldValue(c, 6, 2);
    int month = FieldValue(now.date, 0, 2);
    int day = FieldValue(now.date, 3, 2);
    int year = FieldValue(now.date, 6, 4);
    bool ut = k.state.ClockKind == "UT";

    int h = k.state.HourOffset + hours;
    int shift = 0;
    if (h > 23) {
        shift = 1;
        h -= 24;
    }
    if (h < 0) {
        shift = -1;
        h += 24;
    }
    std::string other = TwoDigits(h) + ":" + TwoDigits(minutes) + ":" + TwoDigits(seconds);

    if (shift == 1) {
        ++day;
        if (month >= 1 && month <= 12 && day > k.time.MonthLengths[month]) {
            day = 1;
            ++month;
            if (month > 12) {
                month = 1;
                ++year;
            }
        }
    } else if (shift == -1) {
        --day;
        if (day < 1) {
            --month;
            if (month < 1) {
                month = 12;
                --year;
            }
            day = static_cast<int>(k.time.MonthLengths[month]);
        }
    }
    char rolled[32];
    std::snprintf(rolled, sizeof rolled, "%02d-%02d-%04d", month, day, year);

    std::string pcTime = formats::PadRight(c, 10);
    std::string otherTime = formats::PadRight(other, 10);
    std::string pcDate = formats::PadRight(now.date, 10);
    std::string otherDate = formats::PadRight(rolled, 10);
    k.time.UTTime = ut ? pcTime : otherTime;
    k.time.LocalTime = ut ? otherTime : pcTime;
    k.time.UTDate = ut ? pcDate : otherDate;
    k.time.LocalDate = ut ? otherDate : pcDate;

    if (k.state.TimeWindow != 0) {
        ShowTimeField(k, 1, k.time.UTTime);
        ShowTimeField(k, 2, k.time.UTDate);
        ShowTimeField(k, 4, k.time.LocalTime);
        ShowTimeField(k, 5, k.time.LocalDate);
    }
    CheckClockSync(k);
}

double ToUTSeconds(Korvelin& k, double seconds) {
    if (k.state.ClockKind == "UT") return seconds;
    return seconds + static_cast<double>(k.state.HourOffset) * 3600.0;
}

std::string UTDateText(Korvelin& k) { return formats::DateWords(k.time.UTDate); }

std::string WaitKey(Korvelin& k) {
    for (;;) {
        std::string key = k.io.keyboard.ReadKey();
        UpdateClock(k);
        if (!key.empty()) return key;
        platform::Step(k.io, platform::UntilNextSecond(k.io));
    }
}

}  // namespace korvelin
