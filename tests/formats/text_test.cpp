/*
 * Checks the text helpers: numbers to text and back, rounding, padding and trimming, the
 * fixed-width object list line, and splitting text into lines. The number forms are exact to the
 * character, including the leading blank that stands in the place of a minus sign.
 */
#include "formats/olist_entry.h"
#include "formats/text.h"

#include <gtest/gtest.h>

#include <vector>

namespace formats {
namespace {

TEST(Text, IntegerText) {
    EXPECT_EQ(IntegerText(768), " 768");
    EXPECT_EQ(IntegerText(0), " 0");
    EXPECT_EQ(IntegerText(-5), "-5");
    EXPECT_EQ(IntegerText(-2147483648LL), "-2147483648");
}

// The single-precision form. Fixed below 1E+07; below 1 the exponent form
// wherever it is no longer than the fixed one.
TEST(Text, SingleText) {
    // At most seven significant digits are written, with no zero before the point. For 0.0001 both
    // ".0001" and "1E-04" take five characters, so the exponent form wins the tie; for 0.00012 the
    // fixed form has six against seven and stays. Negative zero loses its sign.
    struct Case { float Value; const char* Text; } cases[] = {
        {0.0f, " 0"},          {-0.0f, " 0"},         {1.0f, " 1"},
        {0.5f, " .5"},         {-0.25f, "-.25"},      {1.5f, " 1.5"},
        {768.0f, " 768"},      {-768.0f, "-768"},     {0.1f, " .1"},
        {1.0f / 3, " .3333333"}, {2.0f / 3, " .6666667"}, {100.0f / 3, " 33.33333"},
        {123.456f, " 123.456"}, {0.05f, " .05"},      {0.001f, " .001"},
        {0.0001f, " 1E-04"},   {0.00012f, " .00012"}, {0.000015f, " 1.5E-05"},
        {1e-7f, " 1E-07"},     {-1e-7f, "-1E-07"},    {1.0f / 300, " .003333333"},
        {1000000.0f, " 1000000"}, {9999999.0f, " 9999999"}, {1234567.0f, " 1234567"},
        {1e7f, " 1E+07"},      {12345678.0f, " 1.234568E+07"}, {-2.5e10f, "-2.5E+10"},
        {3.4e38f, " 3.4E+38"}, {16777216.0f, " 1.677722E+07"}, {2.0f, " 2"},
    };
    for (const Case& c : cases) EXPECT_EQ(SingleText(c.Value), c.Text) << c.Value;
}

// Unlike ParseNumber, this reader never refuses: it takes the longest number at the start and
// gives 0 if there is none. &H marks hexadecimal (3 * 256 = 768), &O or a bare & octal, and D
// works as an exponent letter. An unfinished exponent is dropped, so "1e+" is 1.
TEST(Text, ReadNumber) {
    struct Case { const char* Text; double Value; } cases[] = {
        {"5.5", 5.5},     {"&H300", 768},  {"&h1f", 31},     {"&O17", 15},   {"&17", 15},
        {"  12abc", 12},  {"abc", 0},      {"-", 0},         {"", 0},        {"1e", 1},
        {"1E3", 1000},    {"2.5D-1", 0.25}, {"-.5", -0.5},   {"+7", 7},      {".", 0},
        {"12,34", 12},    {"1.5.5", 1.5},  {"\t 3", 3},      {"1e+", 1},     {"&H", 0},
        {"- 5", 0},       {"0030", 30},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(ReadNumber(c.Text), c.Value) << '"' << c.Text << '"';
}

TEST(Text, RoundEven) {
    struct Case { double Value; long long Rounded; } cases[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {2.4999, 2}, {2.51, 3}, {7, 7},
    };
    for (const Case& c : cases) EXPECT_EQ(RoundEven(c.Value), c.Rounded) << c.Value;

    // The range is judged after rounding: -32768.5 lies below the smallest 16-bit value but rounds
    // into it, while 32767.5 rounds out of it.
    std::int16_t out = 0;
    EXPECT_TRUE(RoundEven16(32767.4, out));
    EXPECT_EQ(out, 32767);
    EXPECT_TRUE(RoundEven16(-32768.5, out));  // halves to even: -32768
    EXPECT_EQ(out, -32768);
    EXPECT_FALSE(RoundEven16(32767.5, out));  // would be 32768
    EXPECT_FALSE(RoundEven16(-40000, out));
}

TEST(Text, FieldsAndTrims) {
    // PadRight gives exactly the width asked for and cuts longer text, but PadLeft lets longer
    // text through whole, so a number never loses digits.
    EXPECT_EQ(PadRight("VEGA", 6), "VEGA  ");
    EXPECT_EQ(PadRight("ANDROMEDA01", 10), "ANDROMEDA0");
    EXPECT_EQ(PadLeft("42", 5), "   42");
    EXPECT_EQ(PadLeft("123456", 3), "123456");
    EXPECT_EQ(Upper("abc-Xyz1"), "ABC-XYZ1");
    EXPECT_EQ(TrimRight("  a b  "), "  a b");
    EXPECT_EQ(Trim("  a b  "), "a b");
    EXPECT_EQ(Trim("   "), "");
}

// The 17 characters are a blank, the type letter, a blank, the name padded or cut to ten, three
// blanks and the band letter.
TEST(Text, OListEntryLine) {
    EXPECT_EQ(OListEntryLine('S', "HD 1234", 'V'), " S HD 1234      V");
    EXPECT_EQ(OListEntryLine('H', "LONGOBJECTNAME", 'B'), " H LONGOBJECT   B");
    EXPECT_EQ(OListEntryLine('C', "X", 'U').size(), 17u);
}

// Lines end in CR LF, LF or CR alone; a last line needs no end, and an
// end at the very end makes no empty line after it.
TEST(Text, NextLineTakesEveryLineEnd) {
    // In "a\r\r\nb" the first CR ends "a" alone, and the following CR LF counts as one end, which
    // gives a single empty line.
    struct Case {
        std::string_view Text;
        std::vector<std::string_view> Lines;
    } cases[] = {
        {"", {}},
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a\r\n", {"a"}},
        {"\n\nx", {"", "", "x"}},
        {"a\r\r\nb", {"a", "", "b"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string_view> lines;
        // NextLine moves this position past each line and its end, so it must start at 0 and be
        // left alone between calls.
        std::size_t at = 0;
        std::string_view line;
        while (NextLine(c.Text, at, line)) lines.push_back(line);
        EXPECT_EQ(lines, c.Lines) << c.Text;
    }
}

}  // namespace
}  // namespace formats
