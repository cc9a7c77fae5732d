/*
 * Checks the number readers and the fixed-decimal writer. Both readers report success as their
 * result and write the value through a reference, which they touch only when the whole text was
 * taken.
 */
#include "formats/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace formats {
namespace {

// Every reader of a number field takes the same texts and refuses the same.
TEST(Numbers, AFieldIsANumberWholeOrNotAtAll) {
    // One leading sign is allowed, and text left over refuses the field: "0x10" does not pass as
    // 0. A value too large for a double, such as 1e400, is refused instead of becoming infinity.
    struct Case {
        const char* Text;
        bool Taken;
        double Value;
    } cases[] = {
        {"1.5", true, 1.5},   {"+1.5", true, 1.5},  {"-1.5", true, -1.5}, {"1e3", true, 1000},
        {".25", true, 0.25},  {"-0", true, 0},      {"", false, 0},       {"+", false, 0},
        {"++1", false, 0},    {"+-1", false, 0},    {"--1", false, 0},    {" 1", false, 0},
        {"1 ", false, 0},     {"1.5x", false, 0},   {"inf", false, 0},    {"nan", false, 0},
        {"1e400", false, 0},  {"0x10", false, 0},
    };
    for (const Case& c : cases) {
        // No accepted case has the value 99, so finding it afterwards shows that nothing was
        // written.
        double value = 99;
        EXPECT_EQ(ParseNumber(c.Text, value), c.Taken) << '"' << c.Text << '"';
        EXPECT_EQ(value, c.Taken ? c.Value : 99) << '"' << c.Text << "\": a refused field leaves the value";
    }
}

TEST(Numbers, AWholeNumberHasNoPlusAndFitsItsType) {
    int value = 7;
    EXPECT_TRUE(ParseWholeNumber("-12", value));
    EXPECT_EQ(value, -12);
    for (const char* refused : {"", "+3", "3a", " 3", "1.0", "99999999999"}) {
        value = 7;
        EXPECT_FALSE(ParseWholeNumber(refused, value)) << '"' << refused << '"';
        EXPECT_EQ(value, 7);
    }
    // With base 16, "00ff" is 15 * 16 + 15 = 255. A minus sign is refused for an unsigned type and
    // does not wrap round.
    std::uint64_t wide = 0;
    EXPECT_TRUE(ParseWholeNumber("00ff", wide, 16));
    EXPECT_EQ(wide, 255u);
    EXPECT_FALSE(ParseWholeNumber("-1", wide));
}

// 2.5 and 0.125 are exact in binary, so they are true ties and go to the even digit. A tiny
// negative value keeps its sign as "-0.000".
TEST(Numbers, FixedTextIsWhatPrintfWrites) {
    struct Case {
        double Value;
        int Decimals;
        const char* Text;
    } cases[] = {
        {-0.5, 2, "-0.50"}, {12.3456, 3, "12.346"}, {2.5, 0, "2"}, {0.125, 2, "0.12"}, {-1e-9, 3, "-0.000"},
        {std::numeric_limits<double>::infinity(), 3, "inf"}, {std::nan(""), 1, "nan"},
    };
    for (const Case& c : cases) {
        char expected[64];
        // The buffer suffices for this table only; the largest double needs 309 digits, a point
        // and two decimals.
        std::snprintf(expected, sizeof expected, "%.*f", c.Decimals, c.Value);
        EXPECT_EQ(FixedText(c.Value, c.Decimals), c.Text) << c.Value;
        EXPECT_EQ(FixedText(c.Value, c.Decimals), expected) << c.Value;
    }
    // The largest value has all its digits.
    EXPECT_EQ(FixedText(std::numeric_limits<double>::max(), 2).size(), 309u + 3u);
}

}  // namespace
}  // namespace formats
