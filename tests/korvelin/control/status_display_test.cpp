// The status screen: field texts, the count log and the full redraw.
#include <gtest/gtest.h>

#include "korvelin/context/korvelin.h"
#include "korvelin/control/redraw_screen.h"
#include "korvelin/screen/status_display.h"
#include "korvelin/screen/time_date.h"
#include "korvelin/tui/display.h"
#include "korvelin/tui/pulldown.h"
#include "platform/testing/scenario.h"

namespace korvelin {
namespace {

using platform::testing::Scenario;

// The text of a screen row from a column on.
std::string At(Scenario& s, int row, int column, int length) {
    return s.screen().RowText(row).substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(length));
}

// The status screen as start-up builds it, without the board.
struct StatusScreen {
    // S has to be declared before K: members are built in order of declaration, and K is
    // constructed from S.Io.
    Scenario S;
    Korvelin K{S.Io};
    StatusScreen() {
        S.CopyFromSource("site/FILTERS.CFG");
        WCLEAR(K);
        MENUBUILD(K);
        OpenStatusWindows(K);
        DrawStatusLabels(K);
        DrawTimeLabels(K);
    }
};

// Eleven columns hold up to 999,999,999 with its commas; 12,345,678 takes ten and gets one space
// in front. The sign is not shown, so -42 reads as 42.
TEST(FormatCount, GroupsDigitsRightJustifiedInEleven) {
    struct Case {
        std::int32_t Count;
        const char* Text;
    } cases[] = {
        {0, "          0"},         {7, "          7"},         {999, "        999"},
        {1000, "      1,000"},      {65536, "     65,536"},     {100000, "    100,000"},
        {1234567, "  1,234,567"},   {12345678, " 12,345,678"},  {-42, "         42"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatCount(c.Count), c.Text) << c.Count;
}

// Trailing zeros are dropped, but one digit always stays after the point: 1000 gives "1.0", 10
// gives "0.01" and 32767 keeps all three places.
TEST(IntegrationText, SecondsWithAPointAndNoExponent) {
    struct Case {
        int Ms;
        const char* Text;
    } cases[] = {
        {1000, "1.0"}, {500, "0.5"},   {1500, "1.5"},     {25, "0.025"},   {32000, "32.0"},
        {1, "0.001"},  {5, "0.005"},   {9, "0.009"},      {10, "0.01"},    {32767, "32.767"},
    };
    for (const Case& c : cases) EXPECT_EQ(IntegrationText(c.Ms), c.Text) << c.Ms;
}

TEST(StatusFields, StoreAndShowTheirValues) {
    StatusScreen t;
    Korvelin& k = t.K;
    // Labels end in column 12 or 37 of the window.
    EXPECT_EQ(At(t.S, 20, 2, 12), "   Interval:");
    EXPECT_EQ(At(t.S, 22, 2, 12), "      Scale:");
    EXPECT_EQ(At(t.S, 24, 29, 10), "File Type:");

    // Halves are rounded to the even neighbour: 3.5 becomes 4 and 2.5 becomes 2. Rounding halves
    // up would give 3 for the second.
    ShowInterval(k, 3.5f);
    EXPECT_EQ(k.State.ReadingsWanted, 4);
    ShowInterval(k, 2.5f);
    EXPECT_EQ(k.State.ReadingsWanted, 2);
    EXPECT_EQ(At(t.S, 20, 15, 3), "2  ");

    // Zero is replaced by 1000 ms, and ShowIntegration writes that back into the caller's variable
    // as well as into the board settings.
    int ms = 0;
    ShowIntegration(k, ms);
    EXPECT_EQ(ms, 1000);
    EXPECT_EQ(k.Instrument.Board.IntegrationMs, 1000);
    EXPECT_EQ(At(t.S, 21, 15, 9), "1.0      ");
    ms = 5;
    ShowIntegration(k, ms);
    EXPECT_EQ(At(t.S, 21, 15, 5), "0.005");

    // The name is cut to the ten columns of its field before it is stored, so the state and the
    // screen agree.
    ShowObject(k, "HD 123456789 long");
    EXPECT_EQ(k.State.ObjectName, "HD 1234567");
    EXPECT_EQ(At(t.S, 20, 40, 10), "HD 1234567");
    // An empty catalog is stored as one space, which keeps the letter one column wide.
    ShowCatalog(k, "");
    EXPECT_EQ(k.State.CatalogLetter, " ");
    ShowFilter(k, 6);
    EXPECT_EQ(k.State.FilterNumber, 6);
    EXPECT_EQ(k.State.FilterName, "Clear       ");
    EXPECT_EQ(At(t.S, 22, 40, 12), "Clear       ");
    k.Files.FileType = HeaderKind::SlowMode;
    ShowFileType(k);
    EXPECT_EQ(At(t.S, 24, 40, 8), "SlowMode");
}

TEST(CountLog, ElevenLinesNewestOnTop) {
    StatusScreen t;
    Korvelin& k = t.K;
    // The log shortens both values: the date loses its century and becomes 03-05-98, and the time
    // loses its fraction and becomes 21:04:05.
    k.State.ReadingDate = "03-05-1998";
    k.State.ReadingTime = "21:04:05.250";
    k.Record.Catalog = "B";
    k.Record.Object = "SAO 12345 ";
    ShowFilter(k, 3);
    k.Instrument.Board.IntegrationMs = 2500;
    k.Instrument.Board.ScaleSetting = 10;

    ShowReading(k, FormatCount(0));
    EXPECT_EQ(At(t.S, 3, 2, 77), " DATE      TIME      CAT  OBJECT      FILTER        COUNT         INTEG  SCLE");
    EXPECT_EQ(k.Log.Line[1], std::string(" 03-05-98") + "  " + "21:04:05" + "  " + "B" + "    " + "SAO 12345 " +
                                 "  " + "V           " + " " + "          0" + "   " + "   2.5" + "  " + " 10");
    EXPECT_EQ(k.Log.Line[1].size(), 76u);
    // Each reading pushes the older ones down a line. Together with the count of 0 above this
    // makes twelve for eleven lines, so count 11 ends on row 4 and count 1 on row 14.
    for (int i = 1; i <= 11; ++i) ShowReading(k, FormatCount(i));
    // Twelve readings: the first (count 0) has gone, count 1 is the oldest.
    EXPECT_NE(At(t.S, 14, 2, 76).find("          1      2.5"), std::string::npos);
    EXPECT_NE(At(t.S, 4, 2, 76).find("         11      2.5"), std::string::npos);
    for (int i = 1; i <= 11; ++i) EXPECT_EQ(k.Log.Line[i].find("          0 "), std::string::npos);

    // A fast mode line brings its own heading and enters the same log on top, moving count 11 down
    // to row 5. Its time is the one passed in, and its date is not State.ReadingDate, which still
    // holds 03-05-1998.
    ShowFastModeLine(k, "21:04:06.125", 3, "      17");
    EXPECT_EQ(At(t.S, 3, 2, 30), " DATE      TIME           NUMB");
    EXPECT_EQ(At(t.S, 4, 2, 43),
              std::string(" 01-15-26") + "  " + "21:04:06.125" + "  " + " 3     " + "   " + "      17");
    EXPECT_NE(At(t.S, 5, 2, 76).find("         11      2.5"), std::string::npos);
}

TEST(CountLog, NothingBeforeTheFirstHoming) {
    StatusScreen t;
    // Unlike the test above, no filter has been shown and no reading date set. The reading is
    // dropped without a line in the log.
    ShowReading(t.K, FormatCount(5));
    EXPECT_EQ(t.K.Log.Line[1], "");
}

TEST(RedrawScreen, ShowsTheStateAndChangesNoSetting) {
    StatusScreen t;
    Korvelin& k = t.K;
    // The values are put straight into the state, past the Show functions, so the fields checked
    // below can only have come from the redraw.
    k.State.AutoObject = false;
    k.State.AutoSky = false;
    k.State.SkyType = 3;
    k.State.ReadingsWanted = 5;
    k.State.ReadingsTaken = 2;
    k.Instrument.Board.IntegrationMs = 250;
    k.State.ObjectName = "M 13      ";
    k.State.FilterNumber = 2;
    k.State.ReadingDate = "01-15-2026";
    k.State.ReadingTime = "21:00:00.000";
    ShowReading(k, FormatCount(1234));
    RedrawScreen(k);

    // Drawing a field must not work as a command: the switches stay off and the two readings taken
    // are not reset.
    EXPECT_EQ(k.State.AutoObject, 0);
    EXPECT_EQ(k.State.AutoSky, 0);
    EXPECT_EQ(k.State.ReadingsTaken, 2);
    EXPECT_EQ(k.State.SkyType, 3);
    EXPECT_EQ(At(t.S, 23, 15, 3), "OFF");
    EXPECT_EQ(At(t.S, 24, 15, 3), "OFF");
    EXPECT_EQ(At(t.S, 23, 40, 7), "SKYLAST");
    EXPECT_EQ(At(t.S, 20, 15, 3), "5  ");
    EXPECT_EQ(At(t.S, 21, 15, 5), "0.25 ");
    EXPECT_EQ(At(t.S, 20, 40, 10), "M 13      ");
    EXPECT_EQ(At(t.S, 22, 40, 1), "B");
    EXPECT_TRUE(t.S.screen().Contains("Instrument Status"));
    EXPECT_TRUE(t.S.screen().Contains("File  Object  Run"));
    // The log survives the redraw.
    EXPECT_NE(At(t.S, 4, 2, 76).find("      1,234"), std::string::npos);
    EXPECT_EQ(At(t.S, 3, 2, 5), " DATE");
}

TEST(RedrawScreen, NightModeIsRedOnBlack) {
    StatusScreen t;
    Korvelin& k = t.K;
    // Grey on blue before the switch, which shows that the colours below come from the redraw and
    // not from the start.
    EXPECT_EQ(t.S.screen().Get(19, 1).Attr, platform::Attribute(7, 1));
    k.State.NightMode = true;
    RedrawScreen(k);
    // The menu bar on row 1 is left out of this check.
    for (int row = 2; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column) {
            // The attribute byte keeps the background in its high four bits and the foreground in
            // the low four. Red is 4, and bright red is 4 + 8 = 12.
            auto attr = t.S.screen().Get(row, column).Attr;
            EXPECT_EQ(attr >> 4, 0) << row << "," << column;   // black background everywhere
            EXPECT_TRUE((attr & 0x0F) == 4 || (attr & 0x0F) == 12) << row << "," << column;
        }
    // A value is drawn in the bright form, a label in the plain one.
    EXPECT_EQ(t.S.screen().Get(20, 5).Attr, platform::Attribute(4, 0));    // "Interval:"
    EXPECT_EQ(t.S.screen().Get(20, 40).Attr, platform::Attribute(12, 0));  // the object
}

}  // namespace
}  // namespace korvelin
