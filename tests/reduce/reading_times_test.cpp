// Each reading's own time: the stamp is the end of the first integration,
// the packed counts follow one pause and one integration apart, FastMode
// points carry their own times and runs keep their dates over midnight.
#include <gtest/gtest.h>

#include "reduce/night_reader.h"
#include "reduce/reading_times.h"
#include "reduce_fixture.h"

namespace reduce {
namespace {

using testing::FastHeader;
using testing::Point;
using testing::RawHeader;
using testing::Record;

struct Collect : NightSink {
    struct Row {
        std::string End;
        double Jd;
        int Position;
        std::string Object;
    };
    void OnReading(const Reading& r) override {
        Rows.push_back({IsoTime(r.End, false), r.JdMiddle, r.Position, std::string(r.Object)});
    }
    void OnRun(const FastRun& run) override { Runs.push_back(run); }
    std::vector<Row> Rows;
    std::vector<FastRun> Runs;
};

TEST(ReadingTimes, PackedCountsFollowOnePauseAndOneIntegrationApart) {
    DataLine line;
    std::string what;
    ASSERT_TRUE(ParseDataLine(Record("01-15-2026", "23:59:30", 'C', "ZET CEP", " V", {"1", "2", "3", "4"}, 10), line,
                              what));
    // JD 2461055.5 is 2026-01-15 0h UT. The first integration ended within
    // the stamped second, taken at its middle; its own middle is 5 s before.
    struct Case {
        int Column;
        const char* End;
        double JdMiddle;
    } cases[] = {
        {0, "2026-01-15T23:59:30.500Z", 2461055.5 + (86370.5 - 5) / 86400.0},
        {1, "2026-01-15T23:59:41.500Z", 2461055.5 + (86381.5 - 5) / 86400.0},
        {2, "2026-01-15T23:59:52.500Z", 2461055.5 + (86392.5 - 5) / 86400.0},
        {3, "2026-01-16T00:00:03.500Z", 2461056.5 + (3.5 - 5) / 86400.0},
    };
    for (const Case& c : cases) {
        UtInstant end = ReadingEnd(line.Record, c.Column);
        EXPECT_EQ(IsoTime(end, true), c.End);
        EXPECT_NEAR(MiddleJulianDate(end, 10), c.JdMiddle, 1e-9) << c.Column;
    }
    EXPECT_EQ(IsoTime({ModifiedJulianDay({2000, 1, 1}), 43'200'123}, true), "2000-01-01T12:00:00.123Z");
    EXPECT_DOUBLE_EQ(JulianDate(ModifiedJulianDay({2000, 1, 1}), 43'200'000), 2451545.0);
}

TEST(ReadingTimes, FastModeIntegrationFromThePointSpacing) {
    EXPECT_DOUBLE_EQ(FastModeIntegration(0, 22, 3), 0.010);   // 10 ms points are 11 ms apart
    EXPECT_DOUBLE_EQ(FastModeIntegration(1000, 1000 + 9999 * 2, 10000), 0.001);
    EXPECT_DOUBLE_EQ(FastModeIntegration(0, 1001 * 4, 5), 1.0);
    EXPECT_EQ(FastModeIntegration(0, 0, 1), 0);
}

class NightTimesTest : public testing::ReduceTest {};

TEST_F(NightTimesTest, EmptyColumnsAreNoReadingsAndEveryReadingHasItsTime) {
    std::vector<std::string> lines = RawHeader();
    lines.push_back(Record("01-15-2026", "21:00:00", 'C', "ZET CEP", " V", {"100", "200"}));
    lines.push_back(Record("01-15-2026", "21:01:00", 'V', "DEL CEP", " V", {"300"}));
    WriteLines("N.RAW", lines);
    Collect c;
    std::string error;
    ASSERT_TRUE(ReadNight({Path("N.RAW")}, c, error)) << error;
    ASSERT_EQ(c.Rows.size(), 3u);
    EXPECT_EQ(c.Rows[0].End, "2026-01-15T21:00:00Z");
    EXPECT_EQ(c.Rows[1].End, "2026-01-15T21:00:11Z");
    EXPECT_EQ(c.Rows[1].Position, 2);
    EXPECT_EQ(c.Rows[2].End, "2026-01-15T21:01:00Z");
    EXPECT_EQ(c.Rows[2].Object, "DEL CEP");
}

TEST_F(NightTimesTest, FastModeRunsTakeTheirDateOverMidnight) {
    std::vector<std::string> lines = FastHeader("01-15-2026");
    // A run from 23:59:59.978 over midnight, then a record the next day and
    // a second run after it with no header.
    for (int i = 0; i < 4; ++i) lines.push_back(Point(i + 1, (86'399'978LL + 11 * i) % 86'400'000, "500"));
    lines.push_back(Record("01-16-2026", "00:10:00", 'C', "ZET CEP", " V", {"100"}));
    lines.push_back(Point(1, 700'000, "7"));
    lines.push_back(Point(2, 700'011, "8"));
    WriteLines("F.RAW", lines);
    Collect c;
    std::string error;
    ASSERT_TRUE(ReadNight({Path("F.RAW")}, c, error)) << error;
    ASSERT_EQ(c.Runs.size(), 2u);
    const FastRun& first = c.Runs[0];
    EXPECT_EQ(first.Number, 1);
    EXPECT_EQ(first.FirstLine, 6);
    EXPECT_EQ(first.Date, (CalendarDate{2026, 1, 15}));
    EXPECT_EQ(first.Ms, (std::vector<std::int64_t>{86'399'978, 86'399'989, 86'400'000, 86'400'011}));
    EXPECT_DOUBLE_EQ(first.Integration, 0.010);
    Reading last = FastRunReading(first, 3);
    EXPECT_EQ(IsoTime(last.End, true), "2026-01-16T00:00:00.011Z");
    EXPECT_EQ(c.Runs[1].Date, (CalendarDate{2026, 1, 16}));
    EXPECT_EQ(c.Runs[1].Number, 2);

    // Points out of their order are refused.
    WriteLines("G.RAW", {Point(1, 1000, "5"), Point(3, 1011, "5")});
    EXPECT_FALSE(ReadNight({Path("G.RAW")}, c, error));
    EXPECT_EQ(error, Path("G.RAW") + ":2: expected FastMode point 2 or 1 (a new run), found point 3");
}

TEST_F(NightTimesTest, ARunAfterMidnightWithoutAHeaderTakesTheNextDay) {
    WriteLines("M.RAW", {Record("01-15-2026", "23:50:00", 'C', "ZET CEP", " V", {"100"}), Point(1, 600'000, "5"),
                         Point(2, 600'011, "5")});
    Collect c;
    std::string error;
    ASSERT_TRUE(ReadNight({Path("M.RAW")}, c, error)) << error;
    ASSERT_EQ(c.Runs.size(), 1u);
    EXPECT_EQ(c.Runs[0].Date, (CalendarDate{2026, 1, 16}));
}

}  // namespace
}  // namespace reduce
