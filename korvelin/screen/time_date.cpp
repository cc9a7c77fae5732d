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
    // substr throws when it starts past the end, so a field missing from a short text counts as 0.
    if (from >= text.size()) return 0;
    return static_cast<int>(formats::ReadNumber(text.substr(from, count)));
}

void ShowTimeField(Korvelin& k, int y, const std::string& text) {
    WLOCATE(k, k.State.TimeWindow, 12, y);
    WPRINTHI(k, k.State.TimeWindow, text);
}

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

void BuildMonthLengths(Korvelin& k, int year) {
    // Entry 0 is a filler, so a month number from 1 to 12 is the index.
    k.Time.MonthLengths = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (IsLeapYear(year)) k.Time.MonthLengths[2] = 29;
}

std::string ClockTime(Korvelin& k) { return SecondsText(k.Io.Clock.TimeOfDay()); }

void DrawTimeLabels(Korvelin& k) {
    static constexpr struct { int Y; const char* Text; } Labels[] = {
        {1, "UT Time:"}, {2, "UT Date:"}, {4, "  Local:"}, {5, "   Date:"}};
    for (const auto& label : Labels) {
        WLOCATE(k, k.State.TimeWindow, 2, label.Y);
        WPRINT(k, k.State.TimeWindow, label.Text);
    }
}

// Works out the second clock from the PC clock. HourOffset is added to the PC time, whichever of
// the two that is, and ClockKind then decides which result is UT. MonthLengths must be built
// beforehand, because the day roll reads it.
void UpdateClock(Korvelin& k) {
    // One reading of the clock gives the time and the date of the same
    // instant, so a refresh across midnight cannot pair them wrongly.
    platform::WallTime now = k.Io.Clock.Now();
    std::string c = SecondsText(now.Seconds).substr(0, 8);
    int hours = FieldValue(c, 0, 2);
    int minutes = FieldValue(c, 3, 2);
    int seconds = FieldValue(c, 6, 2);
    int month = FieldValue(now.Date, 0, 2);
    int day = FieldValue(now.Date, 3, 2);
    int year = FieldValue(now.Date, 6, 4);
    bool ut = k.State.ClockKind == "UT";

    int h = k.State.HourOffset + hours;
    int shift = 0;
    if (h > 23) {
        shift = 1;
        h -= 24;
    }
    // At 03:00 with an offset of -7, h is -4 and becomes 20 on the day before. One correction is
    // enough for offsets up to 24 hours either way.
    if (h < 0) {
        shift = -1;
        h += 24;
    }
    std::string other = TwoDigits(h) + ":" + TwoDigits(minutes) + ":" + TwoDigits(seconds);

    if (shift == 1) {
        ++day;
        // The month test keeps the index inside the table when the date text gave no valid month.
        if (month >= 1 && month <= 12 && day > k.Time.MonthLengths[month]) {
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
            // Read after the month has stepped back: 03-01 goes to the last day of February, 28 or
            // 29 as the table was built.
            day = static_cast<int>(k.Time.MonthLengths[month]);
        }
    }
    char rolled[32];
    std::snprintf(rolled, sizeof rolled, "%02d-%02d-%04d", month, day, year);

    std::string pcTime = formats::PadRight(c, 10);
    std::string otherTime = formats::PadRight(other, 10);
    std::string pcDate = formats::PadRight(now.Date, 10);
    std::string otherDate = formats::PadRight(rolled, 10);
    k.Time.UTTime = ut ? pcTime : otherTime;
    k.Time.LocalTime = ut ? otherTime : pcTime;
    k.Time.UTDate = ut ? pcDate : otherDate;
    k.Time.LocalDate = ut ? otherDate : pcDate;

    // With window number 0 nothing is drawn, but the texts above are kept current all the same.
    if (k.State.TimeWindow != 0) {
        ShowTimeField(k, 1, k.Time.UTTime);
        ShowTimeField(k, 2, k.Time.UTDate);
        ShowTimeField(k, 4, k.Time.LocalTime);
        ShowTimeField(k, 5, k.Time.LocalDate);
    }
    CheckClockSync(k);
}

// The sum is not wrapped at midnight: 82800 s with an offset of 7 gives 108000, which lies in the
// next UT day.
double ToUTSeconds(Korvelin& k, double seconds) {
    if (k.State.ClockKind == "UT") return seconds;
    return seconds + static_cast<double>(k.State.HourOffset) * 3600.0;
}

std::string UTDateText(Korvelin& k) { return formats::DateWords(k.Time.UTDate); }

std::string WaitKey(Korvelin& k) {
    for (;;) {
        std::string key = k.Io.Keyboard.ReadKey();
        // Comes before the key test, so the clock texts are current when a key is returned.
        UpdateClock(k);
        if (!key.empty()) return key;
        platform::Step(k.Io, platform::UntilNextSecond(k.Io));
    }
}

}  // namespace korvelin
