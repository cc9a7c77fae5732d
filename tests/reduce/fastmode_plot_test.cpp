// A FastMode run with a known step: the event times found to the point,
// and the picture read back pixel by pixel.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstring>

#include "reduce/fastmode_events.h"
#include "reduce/fastmode_plot.h"
#include "reduce_fixture.h"

namespace reduce {
namespace {

using testing::FastHeader;
using testing::Point;

// Milliseconds since midnight: 3 h, 12 min and 40 s make 11,560,000. StepRun adds 11 ms a point to
// it, so its longest run here, 20,000 points or 220 s, stays far from midnight.
constexpr long long Start = 3 * 3'600'000LL + 12 * 60'000 + 40'000;   // 03:12:40.000

// A negative value stands for an overflowed reading, which carries no number of its own; the
// tables below write it as -1.
std::vector<Count> Counts(std::initializer_list<long long> values) {
    std::vector<Count> counts;
    for (long long v : values) counts.push_back(v < 0 ? Count{Count::Kind::Overflow, 0} : Count{Count::Kind::Value, v});
    return counts;
}

// Events are pairs of indices counted from 0: the first point below half the level and the first
// point back above it. In the first case points 2, 3 and 4 are low, giving {2, 5}. A run that ends
// while still low has no second index, hence nullopt.
TEST(FastModeEvents, ThreePointsBelowHalfTheLevelMakeAnEvent) {
    struct Case {
        std::vector<Count> Counts;
        std::vector<std::pair<std::size_t, std::optional<std::size_t>>> Events;
    } cases[] = {
        {Counts({100, 100, 10, 10, 10, 100, 100, 100, 100, 100}), {{2, 5}}},
        {Counts({100, 100, 10, 10, 100, 100, 100, 100, 100, 100}), {}},          // two are not enough
        {Counts({100, 100, 10, 10, 10, 100, 10, 10, 10, 100}), {{2, 5}, {6, 9}}},
        {Counts({100, 100, 100, 100, 100, 100, 100, 10, 10, 10}), {{7, std::nullopt}}},
        // An overflow is above any level; 50 is not below half of 100.
        {Counts({100, -1, 10, 10, 10, -1, 50, 50, 50, 100}), {{2, 5}}},
    };
    for (const Case& c : cases) {
        std::optional<RunLevel> level = LevelOf(c.Counts);
        ASSERT_TRUE(level);
        std::vector<FastEvent> found = FindEvents(c.Counts, *level);
        // The sizes are asserted, not merely expected, because the loop below indexes c.Events by
        // the events found.
        ASSERT_EQ(found.size(), c.Events.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].Disappear, c.Events[i].first);
            EXPECT_EQ(found[i].Reappear, c.Events[i].second);
        }
    }
    // With an overflow at both ends there is no count to take a level from, and the two good
    // readings in the middle do not stand in for it.
    EXPECT_FALSE(LevelOf(Counts({-1, 10, 10, -1})));
}

class FastPlotTest : public testing::ReduceTest {
protected:
    // A run of `points` 10 ms points from 03:12:40.000, 5,000 counts, and
    // 500 from point `from` to point `to` (counted from 1).
    FastRun StepRun(int points, int from, int to) {
        // The header's date is month first: 03-05-2026 comes out as 2026-03-05 in the description.
        std::vector<std::string> lines = FastHeader("03-05-2026");
        // Points follow at 11 ms though the gate is 10 ms, so a mix-up of step and exposure shows
        // in the times. Point 401 is stamped 400 x 11 = 4400 ms after Start.
        for (int i = 1; i <= points; ++i)
            lines.push_back(Point(i, Start + (i - 1) * 11LL, i >= from && i <= to ? "500" : "5000"));
        std::string file = WriteLines("OCC.RAW", lines);
        // Keeps the run that ReadNight hands over, so that the test can use it after the reading
        // is done. A second run would replace the first; the files written here hold one.
        struct Keep : NightSink {
            void OnRun(const FastRun& r) override { Run = r; }
            FastRun Run;
        } keep;
        std::string error;
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning a FastRun cannot do.
        EXPECT_TRUE(ReadNight({file}, keep, error)) << error;
        return keep.Run;
    }
};

TEST_F(FastPlotTest, TheStepIsFoundToThePointAndPrintedToTheMillisecond) {
    FastRun run = StepRun(1000, 401, 600);
    std::optional<RunLevel> level = LevelOf(run.Counts);
    ASSERT_TRUE(level);
    EXPECT_DOUBLE_EQ(level->Level, 5000);
    std::vector<FastEvent> events = FindEvents(run, *level);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Disappear, 400u);
    EXPECT_EQ(events[0].Reappear, 600u);
    std::vector<std::string> lines = DescribeRun(run, level, events);
    // The stamps are the ends of the gates. Point 401 is stamped 44.400 and began 10 ms earlier,
    // at 44.390; point 600, the last low one, is stamped 599 x 11 = 6589 ms after Start, which is
    // 46.589. The numbers in brackets count from 1, so index 400 is printed as point 401.
    std::vector<std::string> expected = {
        "FastMode run 1 of " + Path("OCC.RAW") + " (line 6), 2026-03-05, from 03:12:40.000 UT: 1000 points of 0.010 s",
        "level 5000.0 counts (first and last tenth), half 2500.0",
        // A clean step: the light went at the start of the first point
        // below and came back at the end of the last.
        "timed within the gate where the light changed, from its count between level and floor; +- 1 s.e. of the "
        "counts",
        "disappearance 03:12:44.390 UT +- 0.5 ms (point 401)",
        "reappearance 03:12:46.589 UT +- 0.5 ms (point 601)",
    };
    EXPECT_EQ(lines, expected);
}

struct Rgb {
    int R, G, B;
};

// The pixels of a PNG read back.
struct Image {
    // Cairo answers a missing or broken file with a surface in an error state, not with null, so
    // Ok() must be asked before the pixels are read.
    explicit Image(const std::string& path) : Surface(cairo_image_surface_create_from_png(path.c_str())) {}
    ~Image() { cairo_surface_destroy(Surface); }
    bool Ok() const { return cairo_surface_status(Surface) == CAIRO_STATUS_SUCCESS; }
    int Width() const { return cairo_image_surface_get_width(Surface); }
    int Height() const { return cairo_image_surface_get_height(Surface); }
    // Rows are a stride apart, which may be more than 4 x width. A pixel is one 32-bit word in the
    // machine's byte order, so it is copied whole and shifted: 0x123456 gives 18, 52, 86. The
    // caller keeps x and y inside the picture.
    Rgb At(int x, int y) const {
        const unsigned char* row = cairo_image_surface_get_data(Surface) + y * cairo_image_surface_get_stride(Surface);
        std::uint32_t p;
        std::memcpy(&p, row + 4 * x, 4);
        return {static_cast<int>(p >> 16 & 255), static_cast<int>(p >> 8 & 255), static_cast<int>(p & 255)};
    }
    cairo_surface_t* Surface;
};

TEST_F(FastPlotTest, TheCurveLiesBelowTheLevelLineBetweenTheTwoTimesAndOnItElsewhere) {
    // Fewer points than pixel columns (drawn point to point) and many more
    // (drawn as the span of each column).
    for (int points : {300, 20000}) {
        // The low points are the middle fifth, 121 to 180 of 300, clear of the first and last
        // tenth that set the level.
        int from = points * 2 / 5 + 1, to = points * 3 / 5;
        FastRun run = StepRun(points, from, to);
        std::optional<RunLevel> level = LevelOf(run.Counts);
        std::vector<FastEvent> events = FindEvents(run, *level);
        ASSERT_EQ(events.size(), 1u);
        std::string png = Path("run.png"), error;
        Frame frame;
        ASSERT_TRUE(DrawFastRun(run, level, events, {800, 500, false}, png, error, &frame)) << error;

        Image image(png);
        ASSERT_TRUE(image.Ok());
        EXPECT_EQ(image.Width(), 800);
        EXPECT_EQ(image.Height(), 500);
        // The curve's blue, also where its edge is mixed with the white.
        auto isCurve = [](Rgb p) { return p.B > p.R + 60 && p.B > p.G + 40; };
        auto isLevel = [](Rgb p) { return p.R > 200 && p.G > 100 && p.G < 180 && p.B < 60; };
        // The level line: the row with the most of its colour.
        int levelY = -1, most = 0;
        for (int y = 0; y < image.Height(); ++y) {
            int n = 0;
            for (int x = static_cast<int>(frame.Left); x < static_cast<int>(frame.Right); ++x) n += isLevel(image.At(x, y));
            // Strictly more, so of equal rows the topmost stays. With no such pixel levelY would
            // remain -1, which the assertion on most catches.
            if (n > most) most = n, levelY = y;
        }
        ASSERT_GT(most, 40);
        EXPECT_NEAR(levelY, frame.Y(5000), 1.5);

        // Point `from` has index from - 1, and index `to` is the first point back at the level.
        // For 300 points that is 1.32 s and 1.98 s after the first.
        double down = frame.X((run.Ms[static_cast<std::size_t>(from - 1)] - run.Ms[0]) / 1000.0);
        double up = frame.X((run.Ms[static_cast<std::size_t>(to)] - run.Ms[0]) / 1000.0);
        double last = frame.X((run.Ms.back() - run.Ms[0]) / 1000.0);
        int between = 0, elsewhere = 0;
        for (int x = static_cast<int>(frame.Left) + 3; x < static_cast<int>(last) - 3; ++x) {
            if (std::fabs(x - down) < 4 || std::fabs(x - up) < 4) continue;   // the drop itself
            bool inside = x > down && x < up;
            for (int y = static_cast<int>(frame.Top); y < static_cast<int>(frame.Bottom); ++y) {
                if (!isCurve(image.At(x, y))) continue;
                if (inside) {
                    // Rows count downwards, so fewer counts mean a larger y.
                    EXPECT_GT(y, levelY + 20) << points << " points, column " << x;
                    ++between;
                } else {
                    EXPECT_LE(y, levelY + 2) << points << " points, column " << x;
                    ++elsewhere;
                }
            }
        }
        // Without these totals a picture with no curve in it would pass the loop above.
        EXPECT_GT(between, 50);
        EXPECT_GT(elsewhere, 100);
    }
}

TEST_F(FastPlotTest, NightPicturesAreRedOnBlackAndTheExtensionChoosesTheFormat) {
    FastRun run = StepRun(500, 201, 300);
    std::optional<RunLevel> level = LevelOf(run.Counts);
    std::vector<FastEvent> events = FindEvents(run, *level);
    std::string error;
    ASSERT_TRUE(DrawFastRun(run, level, events, {600, 400, true}, Path("night.png"), error)) << error;
    Image image(Path("night.png"));
    ASSERT_TRUE(image.Ok());
    Rgb corner = image.At(2, 2);
    EXPECT_EQ(corner.R + corner.G + corner.B, 0);
    int red = 0;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            Rgb p = image.At(x, y);
            // White or grey fails this: 255 against 255 / 2 + 8 = 135. The 8 leaves room for
            // nearly black pixels.
            ASSERT_LE(p.G, p.R / 2 + 8) << x << "," << y;   // nothing but shades of red
            ASSERT_LE(p.B, p.R / 2 + 8) << x << "," << y;
            red += p.R > 100;
        }
    EXPECT_GT(red, 1000);

    // The extension is in capitals on purpose: its case must not matter. The first bytes then show
    // that the format itself changed, not just the name.
    ASSERT_TRUE(DrawFastRun(run, level, events, {600, 400, false}, Path("run.SVG"), error)) << error;
    EXPECT_EQ(ReadText("run.SVG").substr(0, 5), "<?xml");
    ASSERT_TRUE(DrawFastRun(run, level, events, {600, 400, false}, Path("run.pdf"), error)) << error;
    EXPECT_EQ(ReadText("run.pdf").substr(0, 5), "%PDF-");
    EXPECT_FALSE(DrawFastRun(run, level, events, {600, 400, false}, Path("run.gif"), error));
    EXPECT_EQ(error, Path("run.gif") + ": a picture is a .png, .svg or .pdf file");
}

// Font caches are released once all the pictures are drawn.
struct PictureLibraries : ::testing::Environment {
    void TearDown() override { ReleasePictureLibraries(); }
};
// The variable is there to make the call during static initialisation, before the tests run.
// GoogleTest takes ownership of the environment and deletes it.
const auto* const Registered = ::testing::AddGlobalTestEnvironment(new PictureLibraries);

}  // namespace
}  // namespace reduce
