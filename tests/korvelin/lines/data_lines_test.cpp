// The data file's line layouts, byte for byte, and the typed-name rules.
#include <gtest/gtest.h>

#include "korvelin/lines/data_lines.h"
#include "korvelin/lines/fastmode_lines.h"
#include "korvelin/lines/record_fields.h"

#include <algorithm>
#include <cstring>

namespace korvelin {
namespace {

TEST(MakeFileName, FollowsTheNameRules) {
    struct Case {
        const char* Typed;
        const char* Extension;
        const char* Name;
    } cases[] = {
        {"night 1", "RAW", "NIGHT1.RAW"},
        {"", "RAW", "DEFAULT.RAW"},
        {"   ", "RAW", "DEFAULT.RAW"},
        {"verylongname", "RAW", "VERYLONG.RAW"},
        {"c:\\data\\verylongname", "RAW", "C:\\DATA\\VERYLONGNAME.RAW"},
        {"data\\verylongname", "RAW", "DATA\\VERYLONGNAME.RAW"},
        {"m31.dat", "RAW", "M31.DAT"},
        {"verylongname.d", "RAW", "VERYLONGNAME.D"},
        {".dat", "RAW", "DEFAULT.DAT"},
        {".datx", "RAW", "DEFAULT.DAT"},
        {".a.b", "RAW", ".A.B"},
        {"a b*c?d;e", "RAW", "ABCDE.RAW"},
        {"", "OLS", "DEFAULT.OLS"},
        {"night1", "ols", "NIGHT1.OLS"},
        // A directory never takes the extension, and never cuts the name.
        {"/tmp/probe/night1", "RAW", "/TMP/PROBE/NIGHT1.RAW"},
        {"/dev/null", "RAW", "/DEV/NULL.RAW"},
        {"..\\upone", "RAW", "..\\UPONE.RAW"},
        {"c:night1", "RAW", "C:NIGHT1.RAW"},
        {"sub.d/night", "RAW", "SUB.D/NIGHT.RAW"},
        {"sub/.dat", "RAW", "SUB/DEFAULT.DAT"},
        {"sub/", "RAW", "SUB/DEFAULT.RAW"},
        {"sub/..", "RAW", "SUB/../DEFAULT.RAW"},
    };
    for (const Case& c : cases) EXPECT_EQ(MakeFileName(c.Typed, c.Extension), c.Name) << '"' << c.Typed << '"';
}

TEST(RawHeaderLines, LaysOutTheFourLines) {
    auto lines = RawHeaderLines("night1.raw", 2, "JAN 15 2026", "Mt Hopkins 48-inch east", "j. smith",
                                "clear, some wind");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], " FILENAME=NIGHT1.RAW              RAW OUTPUT DATA FILE FROM \"PMX3A\"");
    EXPECT_EQ(lines[1], " UT DATE= JAN 15 2026   TELESCOPE= MT HOPKINS 48-IN OBSERVER= J. SMITH");
    EXPECT_EQ(lines[2], " CONDITIONS=CLEAR, SOME WIND");
    EXPECT_EQ(lines[3], " MO-DY-YEAR    UT    CAT  OBJECT     F  ----------COUNTS---------- INT SCLE COMMENTS");
    EXPECT_EQ(lines[3].size(), 84u);

    // A short telescope is padded: OBSERVER= stays in its column.
    auto shortScope = RawHeaderLines("X.RAW", 1, "MAR  5 1998", "c14", "me", "");
    EXPECT_EQ(shortScope[1], " UT DATE= MAR  5 1998   TELESCOPE= C14              OBSERVER= ME");
    EXPECT_EQ(shortScope[1].find("OBSERVER="), lines[1].find("OBSERVER="));
    EXPECT_EQ(shortScope[2], " CONDITIONS=");
}

TEST(RawHeaderLines, NamesTheModel) {
    const char* words[] = {"", "PMX3", "PMX3A", "PMX5", "PMX5A", ""};
    for (int type = 0; type <= 5; ++type) {
        EXPECT_EQ(RawHeaderLines("A.RAW", type, "", "", "", "")[0],
                  std::string(" FILENAME=A.RAW              RAW OUTPUT DATA FILE FROM \"") + words[type] + "\"");
    }
}

ReadingRecord Record(std::string catalog, std::string object, std::array<std::int32_t, 4> counts, int ms,
                     int scale, std::string comments) {
    ReadingRecord r;
    r.Date = "01-15-2026";
    r.Time = "21:03:59";
    r.Catalog = catalog;
    r.Object = (object + std::string(10, ' ')).substr(0, 10);
    r.Filter = " B";
    r.Slot = 2;
    r.Counts = counts;
    r.IntegrationMs = ms;
    r.Scale = scale;
    r.Comments = (comments + std::string(20, ' ')).substr(0, 20);
    return r;
}

TEST(RawRecordLine, LaysOutTheColumns) {
    struct Case {
        ReadingRecord Record;
        std::string Line;
    } cases[] = {
        // One count (compression off): the other columns hold 0.
        {Record("a", "m31", {1234, 0, 0, 0}, 1000, 1, ""),
         " 01-15-2026 21:03:59 A    M31        B   1234      0      0      0   1 1                        "},
        // Four counts; a seven-digit count fills its columns to the edge.
        {Record("V", "Var Cyg", {1, 22, 333, 4444444}, 10000, 100, "thin cirrus"),
         " 01-15-2026 21:03:59 V    VAR CYG    B      1     22    3334444444  10 100  thin cirrus         "},
        // A sky reading: blank catalog.
        {Record(" ", "SKY", {7, 0, 0, 0}, 32000, 10, ""),
         " 01-15-2026 21:03:59      SKY        B      7      0      0      0  32 10                       "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RawRecordLine(c.Record), c.Line);
        EXPECT_EQ(RawRecordLine(c.Record).size(), 96u);
    }
}

// A count whose gate overflowed the counter is marked in its own seven
// columns, the layout otherwise unchanged.
TEST(RawRecordLine, MarksAnOverflowedCount) {
    ReadingRecord r = Record("A", "M31", {1234, 65536, 0, 0}, 1000, 1, "");
    r.Overflow[1] = true;
    EXPECT_EQ(RawRecordLine(r),
              " 01-15-2026 21:03:59 A    M31        B   1234 >65535      0      0   1 1                        ");
}

TEST(RawRecordLine, WidensForACountOfTenMillion) {
    std::string line = RawRecordLine(Record("V", "Var Cyg", {999, 10000000, 5, 0}, 1000, 10, "x"));
    EXPECT_EQ(line, " 01-15-2026 21:03:59 V    VAR CYG    B    999%10000000      5      0   1 10   x                   ");
    EXPECT_EQ(line.size(), 98u);
}

// The INT column gives the integration used, to the millisecond.
TEST(RawRecordLine, IntegrationAsUsed) {
    struct Case {
        int Ms;
        const char* Field;
    } cases[] = {{1000, "   1"}, {10000, "  10"}, {32000, "  32"}, {500, "  .5"}, {1500, " 1.5"},
                 {2400, " 2.4"}, {1, ".001"}, {5, ".005"}, {250, " .25"}, {12250, "%12.25"}, {1001, "%1.001"}};
    for (const Case& c : cases) EXPECT_EQ(IntegrationField(c.Ms), c.Field) << c.Ms;
    // In the line: columns 67-70, or the rest of the line moved right.
    EXPECT_EQ(RawRecordLine(Record("A", "M1", {0, 0, 0, 0}, 500, 1, "")).substr(66, 6), "  .5 1");
    EXPECT_EQ(RawRecordLine(Record("A", "M1", {0, 0, 0, 0}, 12250, 1, "")).substr(66, 8), "%12.25 1");
}

TEST(FastLines, HeaderAndPoints) {
    auto header = FastHeaderLines("NIGHT1.RAW", 3, "01-15-2026");
    std::vector<std::string> expected = {
        "  FILENAME=NIGHT1.RAW     FASTMODE OUTPUT FILE FROM \"PMX5\"",
        "FILE WRITTEN ON 01-15-2026",
        "",
        "",
        "               UT      COUNTS",
    };
    EXPECT_EQ(header, expected);

    EXPECT_EQ(FastPointLine({1, "21:00:00.055", 523}), "       1  21:00:00.055    523");
    EXPECT_EQ(FastPointLine({12345, "23:59:59.945", 99999}), "   12345  23:59:59.945  99999");
    EXPECT_EQ(FastPointLine({7, "21:00:00.055", 0}).size(), 29u);
    // Too wide for five columns: written in full after a "%".
    EXPECT_EQ(FastPointLine({2, "21:00:00.110", 100000}), "       2  21:00:00.110  %100000");
    EXPECT_EQ(FastPointLine({3, "21:00:00.165", 2345678}), "       3  21:00:00.165  %2345678");
    // A point whose gate overflowed the counter carries the mark.
    EXPECT_EQ(FastPointLine({4, "21:00:00.220", 65536, true}), "       4  21:00:00.220  >65535");
}

// What a run's point times are good to, written after the model word and
// read back: the bound of the points not named, rounded up to the tenth of
// a millisecond, and each point held up with its own.
TEST(FastLines, TimingWordsReadBackAsWritten) {
    struct Case {
        std::vector<double> Bounds;   // seconds, points 1, 2, ...
        const char* Words;
    } cases[] = {
        {{0.001, 0.00095, 0.001}, "TIMES AT MOST 1.0 MS LATE"},
        {{0.001, 0.00421, 0.001, 0.00201}, "TIMES AT MOST 1.0 MS LATE, POINTS 2:4.3 4:2.1"},
        {{}, "TIMES AT MOST 0.0 MS LATE"},
    };
    for (const Case& c : cases) {
        const std::string words = FastTimingWords(c.Bounds, 0.0011);
        EXPECT_EQ(words, c.Words);
        const auto header = FastHeaderLines("NIGHT1.RAW", 1, "01-15-2026", words);
        EXPECT_EQ(header[0], "  FILENAME=NIGHT1.RAW     FASTMODE OUTPUT FILE FROM \"PMX3\"  " + words);
        FastTiming timing;
        ASSERT_TRUE(ReadFastTiming(header[0], timing));
        for (std::size_t i = 0; i < c.Bounds.size(); ++i) {
            const double read = timing.For(static_cast<int>(i + 1));
            EXPECT_GE(read, c.Bounds[i] - 1e-12) << i;
            EXPECT_LT(read, std::max(c.Bounds[i], 0.001) + 0.0001) << i;
        }
    }
    // More points held up than the line names: the rest are in the general bound.
    std::vector<double> many(60, 0.003);
    FastTiming timing;
    ASSERT_TRUE(ReadFastTiming(FastTimingWords(many, 0.0011), timing));
    EXPECT_EQ(timing.Wide.size(), 40u);
    EXPECT_DOUBLE_EQ(timing.For(60), 0.003);
    EXPECT_FALSE(ReadFastTiming("  FILENAME=OLD.RAW     FASTMODE OUTPUT FILE FROM \"PMX3\"", timing));
}

TEST(JoinLines, PutsLineEndsBetween) {
    EXPECT_EQ(JoinLines({"a", "", "b"}), "a\r\n\r\nb");
}

}  // namespace
}  // namespace korvelin
