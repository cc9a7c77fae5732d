// UT and local time and date, the time options and the Time window.
#include <gtest/gtest.h>

#include <algorithm>

#include "korvelin/context/korvelin.h"
#include "korvelin/control/parameter_file.h"
#include "korvelin/control/startup.h"
#include "korvelin/control/time_options.h"
#include "korvelin/screen/status_display.h"
#include "korvelin/screen/time_date.h"
#include "korvelin/tui/display.h"
#include "korvelin/tui/pulldown.h"
#include "platform/testing/scenario.h"
#include "formats/text.h"

namespace korvelin {
namespace {

using formats::PadRight;
using platform::testing::Lines;
using platform::testing::Scenario;

// The clock is set to the PC's own date and time, and UpdateClock derives the other pair from it.
// In the first case 03:10 UT less five hours is 1 h 50 min before midnight, so local time reads
// 22:10 and its date steps back a day.
TEST(UpdateClock, RollsTheOtherDateAcrossMidnight) {
    struct Case {
        const char* Kind;
        // Hours added to the PC's clock to get the other time, whichever of the two the PC keeps:
        // UT 03:10 with -5 gives local 22:10, local 21:30:15 with 5 gives UT 02:30:15.
        int Offset;
        int Year, Month, Day;
        double Seconds;
        const char *UtTime, *UtDate, *LocalTime, *LocalDate;
    } cases[] = {
        // PC on UT, five hours west, just after midnight on the day after a leap day.
        {"UT", -5, 1996, 3, 1, 3 * 3600 + 600, "03:10:00", "03-01-1996", "22:10:00", "02-29-1996"},
        // PC on local time, UT runs into the new year.
        {"LT", 5, 1999, 12, 31, 21 * 3600 + 1800 + 15, "02:30:15", "01-01-2000", "21:30:15", "12-31-1999"},
        {"LT", 5, 1999, 11, 30, 20 * 3600, "01:00:00", "12-01-1999", "20:00:00", "11-30-1999"},
        // Back over a year end.
        {"UT", -1, 2000, 1, 1, 1800, "00:30:00", "01-01-2000", "23:30:00", "12-31-1999"},
        {"UT", 0, 2026, 5, 6, 12 * 3600 + 7, "12:00:07", "05-06-2026", "12:00:07", "05-06-2026"},
        // Anything but "UT" is a local-time clock.
        {"LOCAL", 2, 2026, 7, 1, 23 * 3600, "01:00:00", "07-02-2026", "23:00:00", "07-01-2026"},
    };
    for (const Case& c : cases) {
        Scenario s;
        Korvelin k(s.Io);
        s.Clock.Set(c.Year, c.Month, c.Day, c.Seconds);
        // Month lengths depend on the year: stepping back from March 1 1996 lands on 02-29 only
        // with a 29-day February.
        BuildMonthLengths(k, c.Year);
        k.State.ClockKind = c.Kind;
        k.State.HourOffset = c.Offset;
        UpdateClock(k);
        SCOPED_TRACE(std::string(c.Kind) + " " + std::to_string(c.Offset) + " " + c.UtDate);
        // Times are kept padded to ten characters; dates fill ten by themselves.
        EXPECT_EQ(k.Time.UTTime, PadRight(c.UtTime, 10));
        EXPECT_EQ(k.Time.UTDate, c.UtDate);
        EXPECT_EQ(k.Time.LocalTime, PadRight(c.LocalTime, 10));
        EXPECT_EQ(k.Time.LocalDate, c.LocalDate);
    }
}

TEST(TimeTexts, LeapYearsClockTimeAndDates) {
    // Century years are leap years only when 400 divides them, so 1900 and 2100 are not and 2000
    // is.
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(2100));
    EXPECT_TRUE(IsLeapYear(1996));

    Scenario s;
    Korvelin k(s.Io);
    BuildMonthLengths(k, 2100);
    // The table is indexed by month number, so 2 is February, and a second build replaces the
    // first one's value.
    EXPECT_EQ(k.Time.MonthLengths[2], 28);
    BuildMonthLengths(k, 2000);
    EXPECT_EQ(k.Time.MonthLengths[2], 29);

    s.Clock.Set(2026, 1, 15, 45296.25);
    EXPECT_EQ(ClockTime(k), "12:34:56.250");
    // A millisecond clock value is not cut to the one below.
    EXPECT_EQ(SecondsText(45296.123), "12:34:56.123");
    // The last millisecond of a day must not round up into 24:00:00.
    EXPECT_EQ(SecondsText(86399.999), "23:59:59.999");
    // Hours are not wrapped at 24: one day and 3661.5 seconds show as hour 25.
    EXPECT_EQ(SecondsText(86400 + 3661.5), "25:01:01.500");

    k.State.ClockKind = "LT";
    k.State.HourOffset = 12;
    EXPECT_EQ(ToUTSeconds(k, 3600), 46800);
    k.State.HourOffset = -23;
    // The result is not brought back into the day: 01:00 less 23 hours stays negative, at -79200
    // seconds.
    EXPECT_EQ(ToUTSeconds(k, 3600), 3600 - 23 * 3600);
    k.State.ClockKind = "UT";
    // On a UT clock the offset of -23 still set above is ignored, and the fraction is kept.
    EXPECT_EQ(ToUTSeconds(k, 3600.5), 3600.5);

    k.Time.UTDate = "03-05-1998";
    // A one-digit day is padded with a space, so the text keeps its width.
    EXPECT_EQ(UTDateText(k), "MAR  5 1998");
    k.Time.UTDate = "12-25-2026";
    EXPECT_EQ(UTDateText(k), "DEC 25 2026");
}

// The typed hours are taken down to a whole number and reduced to less than a day with their sign
// kept: 5.7 gives 5, -5.5 gives -6, 30 gives 6 and -30 gives -6. An empty answer to the first
// question means UT.
TEST(SetTimeOptions, StoresTheOffsetAndSavesIt) {
    struct Case {
        const char* Kind;
        const char* Hours;
        int Offset;
        const char* ClockKind;
    } cases[] = {
        {"u", "30", 6, "UT"}, {"", "-30", -6, "UT"}, {"l", "5.7", 5, "LT"}, {"L", "-5.5", -6, "LT"},
    };
    for (const Case& c : cases) {
        Scenario s;
        s.CopyFromSource("site/DPARMS.CFG");
        s.CopyFromSource("site/FILTERS.CFG");
        Korvelin k(s.Io);
        // The second question names the two times in an order that depends on the first answer, so
        // the script must wait for the matching wording.
        bool local = std::string(c.ClockKind) == "LT";
        s.script()
            .When("Is your computer set to Universal or Local time? [U/l]")
            .Type(std::string(c.Kind) + "\r")
            .When(local ? "between Universal time and Local time?" : "between Local time and Universal time?")
            .Type(std::string(c.Hours) + "\r");
        int status = s.Run([&](platform::Platform&) {
            ReadParameterFile(k);
            WCLEAR(k);
            OpenStatusWindows(k);
            SetTimeOptions(k);
        });
        SCOPED_TRACE(c.Hours);
        EXPECT_EQ(s.Failure, "");
        EXPECT_EQ(status, 0);
        EXPECT_EQ(k.State.HourOffset, c.Offset);
        EXPECT_EQ(k.State.ClockKind, c.ClockKind);
        auto lines = Lines(s.ReadFile("DPARMS.CFG"));
        // The saved file holds the new items where the old ones stood.
        auto at = [&](const std::string& text) { return std::find(lines.begin(), lines.end(), text) != lines.end(); };
        EXPECT_TRUE(at(formats::IntegerText(c.Offset)));
        EXPECT_TRUE(at(c.ClockKind));
        // No case ends at offset 0, so such a line could only be a leftover of the old value.
        EXPECT_FALSE(at(" 0"));
    }
}

// The time window of a running program: the main loop idles until the next
// second and shows it.
TEST(TimeWindow, ShowsTheNewSecondAfterIdling) {
    Scenario s;
    s.CopyFromSource("site/DPARMS.CFG");
    s.CopyFromSource("site/FILTERS.CFG");
    Korvelin k(s.Io);
    // The script has to leave through the menu once the new second shows, since MainLoop runs
    // until Exit clears Running.
    s.script().When("21:00:00").Idle(1.0).When("21:00:01").Do([](platform::Platform& io) {
        io.Keyboard.AltLetter('f');
    }).When("Exit").Type("x");
    int status = s.Run([&](platform::Platform&) {
        ReadParameterFile(k);
        WCLEAR(k);
        MENUBUILD(k);
        OpenStatusWindows(k);
        DrawTimeLabels(k);
        UpdateClock(k);
        k.State.Running = true;
        MainLoop(k);
    });
    EXPECT_EQ(s.Failure, "");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(k.State.Running, 0);
    // The last digit of the seconds is left out, so the check does not depend on how far the clock
    // moved before the exit.
    EXPECT_EQ(s.screen().RowText(20).substr(57, 17), "UT Time:  21:00:0");
}

TEST(TimeWindow, MarksAnUnsynchronisedClockUntilItIsSynchronised) {
    Scenario s;
    s.CopyFromSource("site/FILTERS.CFG");
    Korvelin k(s.Io);
    WCLEAR(k);
    OpenStatusWindows(k);
    s.Clock.SetSynchronised(false);
    CheckClockSync(k, true);
    // The mark covers eight cells from screen column 64; RowText's string counts from 0, the
    // screen from 1.
    auto mark = [&] { return s.screen().RowText(25).substr(63, 8); };
    EXPECT_EQ(mark(), "NOT SYNC");
    EXPECT_EQ(s.screen().Get(25, 64).Attr, platform::Attribute(15, 1));

    // The kernel is asked again once a minute.
    s.Clock.SetSynchronised(true);
    // After 30 seconds the earlier answer still stands, although the clock is now synchronised; 31
    // more make 61, past the minute, and the next UpdateClock asks again.
    s.Clock.Advance(30);
    UpdateClock(k);
    EXPECT_EQ(mark(), "NOT SYNC");
    s.Clock.Advance(31);
    UpdateClock(k);
    // The mark is taken away by putting the double frame line back over all eight cells, in the
    // frame's colour.
    EXPECT_EQ(mark(), std::string(8, '\xCD'));
    EXPECT_EQ(s.screen().Get(25, 64).Attr, platform::Attribute(7, 1));
}

}  // namespace
}  // namespace korvelin
