// Reading the data file's lines: every field from its columns, numbers too
// wide for them, overflow marks, the leftovers of appending, and refusals
// that say where and what.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "korvelin/lines/data_lines.h"
#include "korvelin/lines/fastmode_lines.h"
#include "reduce/data_file_reader.h"
#include "reduce/night_reader.h"
#include "reduce_fixture.h"

namespace reduce {
namespace {

using testing::FastHeader;
using testing::Point;
using testing::RawHeader;
using testing::Record;

// Checks the way from a line's text to a reading at three levels: ParseDataLine sorts one line and
// takes its fields, DataFileReader cuts a file into lines and numbers them, and ReadNight hands
// readings and headers to a sink. A refusal starts as ParseDataLine's text and gains the file and
// line number on its way up. There it either stops the night or goes to BadLine, as the caller
// chose.
TEST(ParseDataLine, TakesTheRecordFieldsFromTheirColumns) {
    struct Case {
        std::string Line;
        std::string Object, Filter, Comments;
        char Catalog;
        int Seconds;
        double Integration;
        int Scale;
        std::vector<std::string> Counts;   // "n" or ">" for an overflow
    } cases[] = {
        {Record("01-15-2026", "21:03:59", 'C', "ZET CEP", " V", {"12000"}, 10, 1, "thin cloud"), "ZET CEP", " V",
         "thin cloud", 'C', 21 * 3600 + 3 * 60 + 59, 10, 1, {"12000", "0", "0", "0"}},
        {Record("01-15-2026", "00:00:00", ' ', "SKYNEXT", "Cl", {"5", "6", "7", "8"}, 1, 100), "SKYNEXT", "Cl", "",
         ' ', 0, 1, 100, {"5", "6", "7", "8"}},
        // An integration too wide for its four columns moves the rest of
        // the line on.
        {Record("12-31-2025", "23:59:59", 'V', "DEL CEP", " d", {"65535", "9"}, "12345.5", 10), "DEL CEP", " d", "",
         'V', 86399, 12345.5, 10, {"65535", "9", "0", "0"}},
        {Record("01-15-2026", "21:03:59", 'V', "DEL CEP", " B", {"100", ">65535", "300"}), "DEL CEP", " B", "", 'V',
         75839, 10, 1, {"100", ">", "300", "0"}},
        // Integrations of a fraction of a second, and one too wide for the
        // four columns.
        {Record("01-15-2026", "21:03:59", 'V', "DEL CEP", " B", {"0", "65535"}, ".5"), "DEL CEP", " B", "", 'V',
         75839, 0.5, 1, {"0", "65535", "0", "0"}},
        {Record("01-15-2026", "21:03:59", 'V', "DEL CEP", " B", {"1"}, "2.4"), "DEL CEP", " B", "", 'V', 75839, 2.4,
         1, {"1", "0", "0", "0"}},
        {Record("01-15-2026", "21:03:59", 'V', "DEL CEP", " B", {"1"}, ".001"), "DEL CEP", " B", "", 'V', 75839,
         0.001, 1, {"1", "0", "0", "0"}},
        {Record("01-15-2026", "21:03:59", 'V', "DEL CEP", " B", {"1"}, "12.25", 10, "x"), "DEL CEP", " B", "x", 'V',
         75839, 12.25, 10, {"1", "0", "0", "0"}},
    };
    for (const Case& c : cases) {
        DataLine line;
        std::string what;
        ASSERT_TRUE(ParseDataLine(c.Line, line, what)) << c.Line << "\n" << what;
        ASSERT_EQ(line.Kind, LineKind::Record);
        const RecordLine& r = line.Record;
        EXPECT_EQ(r.Object, c.Object);
        EXPECT_EQ(r.Filter, c.Filter);
        EXPECT_EQ(r.Comments, c.Comments);
        EXPECT_EQ(r.Catalog, c.Catalog);
        EXPECT_EQ(r.Seconds, c.Seconds);
        EXPECT_DOUBLE_EQ(r.Integration, c.Integration);
        // The milliseconds are the same value, rounded: 12345.5 s gives 12345500 and .001 s gives
        // 1.
        EXPECT_EQ(r.IntegrationMs, std::llround(c.Integration * 1000));
        EXPECT_EQ(r.Scale, c.Scale);
        // A count not given comes out as 0, the same as a real 0, so the number of readings has to
        // come from Readings().
        for (std::size_t i = 0; i < 4; ++i) {
            if (c.Counts[i] == ">") {
                EXPECT_TRUE(r.Counts[i].Overflowed()) << c.Line;
            } else {
                // 65535 is the largest plain count and must not be taken for an overflow; values
                // are compared just for counts without the mark.
                EXPECT_FALSE(r.Counts[i].Overflowed()) << c.Line;
                EXPECT_EQ(r.Counts[i].Value, std::stoll(c.Counts[i])) << c.Line;
            }
        }
    }
}

TEST(ParseDataLine, ReadsWhatKorvelinWrites) {
    // Filled with what needs cleaning up: a small catalog letter, a name in small letters, and
    // padding behind the name and the comment. Letter and name have to come back in capitals, the
    // comment as typed, and both texts without the padding.
    korvelin::ReadingRecord record;
    record.Date = "03-05-2026";
    record.Time = "04:05:06";
    record.Catalog = "k";
    record.Object = "eps cep   ";
    record.Filter = " V";
    record.Counts = {7, 65535, 0, 12};
    record.IntegrationMs = 10000;
    record.Scale = 100;
    record.Comments = "windy               ";
    DataLine line;
    std::string what;
    std::string written = korvelin::RawRecordLine(record);   // the line's fields are views into it
    ASSERT_TRUE(ParseDataLine(written, line, what)) << what;
    EXPECT_EQ(line.Record.Date, (CalendarDate{2026, 3, 5}));
    EXPECT_EQ(line.Record.Catalog, 'K');
    EXPECT_EQ(line.Record.Object, "EPS CEP");
    EXPECT_EQ(line.Record.Counts[1].Value, 65535);
    EXPECT_EQ(line.Record.Readings(), 4) << "a 0 before the last reading is a reading";
    EXPECT_EQ(line.Record.Scale, 100);
    EXPECT_EQ(line.Record.Comments, "windy");

    // The last millisecond of the day, 86400000 - 1, and a count of six digits: one more than
    // columns 25-29 hold, and more than a record's count may be.
    korvelin::FastPoint point{9999, "23:59:59.999", 123456};
    // The written line is a temporary, gone after this statement, so the checks below keep to the
    // kind and the numbers and look at no text field.
    ASSERT_TRUE(ParseDataLine(korvelin::FastPointLine(point), line, what)) << what;
    EXPECT_EQ(line.Kind, LineKind::FastPoint);
    EXPECT_EQ(line.Point.Number, 9999);
    EXPECT_EQ(line.Point.Milliseconds, 86'399'999);
    EXPECT_EQ(line.Point.Count.Value, 123456);

    for (const std::string& header : korvelin::FastHeaderLines("N.RAW", 1, "03-05-2026")) {
        if (header.empty()) continue;
        ASSERT_TRUE(ParseDataLine(header, line, what)) << header << "\n" << what;
        EXPECT_EQ(line.Kind, LineKind::FastHeader);
    }
    for (const std::string& header :
         korvelin::RawHeaderLines("N.RAW", 1, "MAR  5 2026", "C14", "me", "clear")) {
        ASSERT_TRUE(ParseDataLine(header, line, what)) << header << "\n" << what;
        EXPECT_EQ(line.Kind, LineKind::RawHeader);
    }
    // The same DataLine serves for the whole loop, so a date left over from an earlier header line
    // would show here.
    EXPECT_EQ(line.Date, CalendarDate{}) << "only the UT DATE line gives a date";
    // A day below 10 is padded with a blank, and the text behind the date does not disturb it.
    ASSERT_TRUE(ParseDataLine(" UT DATE= MAR  5 2026   TELESCOPE= C14", line, what));
    EXPECT_EQ(line.Date, (CalendarDate{2026, 3, 5}));
}

TEST(ParseDataLine, ReadsAnOverflowedFastModePoint) {
    DataLine line;
    std::string what;
    // 3723004 ms is 01:02:03.004. The mark takes six characters where the count has five columns,
    // and still has to be read whole.
    ASSERT_TRUE(ParseDataLine(Point(12, 3723004, ">65535"), line, what)) << what;
    EXPECT_EQ(line.Point.Milliseconds, 3723004);
    EXPECT_TRUE(line.Point.Count.Overflowed());
}

TEST(ParseDataLine, RefusesALineSayingWhatWasExpected) {
    std::string good = Record("01-15-2026", "21:03:59", 'C', "ZET CEP", " V", {"12000"});
    // Writes over the text at a 0-based place and keeps the line's length, so one field goes wrong
    // and the columns behind it stay put. The messages count columns from 1: with(42, "x") changes
    // column 43, the fifth of count 1 in 39-45, and "  12000" becomes "  12x00".
    auto with = [&](std::size_t at, const std::string& text) { return good.substr(0, at) + text + good.substr(at + text.size()); };
    struct Case {
        std::string Line;
        std::string Expected;
    } cases[] = {
        {with(1, "13-15-2026"), "expected the UT date as MM-DD-YYYY in columns 2-11, found \"13-15-2026\""},
        {with(1, "02-30-2026"), "expected the UT date as MM-DD-YYYY in columns 2-11"},
        {with(12, "21:63:59"), "expected the UT time as HH:MM:SS in columns 13-20"},
        {with(22, "x"), "expected blanks after the catalog letter in columns 23-26"},
        {with(42, "x"), "expected count 1 (a whole number or >65535) in columns 39-45, found \"  12x00\""},
        {with(60, "  1 2 "), "expected count 4"},
        {with(66, "  -1"), "expected the integration in seconds in columns 67-70"},
        {with(66, "%1.2345"), "expected the integration in seconds in columns 67-70"},
        {with(66, "  5."), "expected the integration in seconds in columns 67-70"},
        // Counts the counter cannot have given.
        {with(38, "  70000"), "count 1 in columns 39-45 is 70000: more than the counter holds"},
        {with(45, " -48636"), "count 2 in columns 46-52 is -48636: a count is never negative"},
        {with(38, "%123456789"), "count 1 in columns 39-48 is 123456789: more than the counter holds"},
        {with(71, "5   "), "expected the scale 1, 10 or 100 in columns 72-75, found \"5   \""},
        {good.substr(0, 30), "expected a record line of 96 columns, found one of 30"},
        {good.substr(0, 60), "expected count 4 (a whole number or >65535) in columns 60-66"},
        {"hello there", "expected a record line (\" MM-DD-YYYY HH:MM:SS\" and the counts), a FastMode point line"},
        {Point(1, 1000, "x9"), "expected the count (a whole number or >65535) in columns 25-29 of a FastMode point line"},
        {"   12345  25:00:00.000    500", "expected the UT time as HH:MM:SS.mmm in columns 11-22"},
        {"   12345  01:00:00.000", "expected the count in columns 25-29 of a FastMode point line"},
        {" UT DATE= FOO  5 2026", "expected the UT date as \"MON DD YYYY\" after \" UT DATE= \""},
        {"FILE WRITTEN ON 2026-01-15", "expected the date as MM-DD-YYYY after \"FILE WRITTEN ON \""},
    };
    // The line cut at 30 is refused for its length, the one cut at 60 for the first field it
    // cannot fill, count 4. A % in front marks a number wider than its columns: "%123456789" makes
    // count 1 reach to column 48, and it is refused for its size, not its form.
    for (const Case& c : cases) {
        DataLine line;
        std::string what;
        EXPECT_FALSE(ParseDataLine(c.Line, line, what)) << c.Line;
        EXPECT_NE(what.find(c.Expected), std::string::npos) << c.Line << "\ngave: " << what;
    }
}

class DataFileReaderTest : public testing::ReduceTest {};

TEST_F(DataFileReaderTest, GoesThroughAFileLineByLine) {
    std::vector<std::string> lines = RawHeader();
    lines.push_back(Record("01-15-2026", "21:00:00", 'C', "ZET CEP", " V", {"1", "2", "3"}));
    // Appending left "@" and a backspace in front of the next line.
    lines.push_back("@\b@\b" + Record("01-15-2026", "21:01:00", 'V', "DEL CEP", " V", {"4"}));
    for (const std::string& l : FastHeader()) lines.push_back(l);
    lines.push_back(Point(1, 1000, "500"));
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    // A line with a bare LF end, and what follows a Ctrl-Z is not read.
    text += Point(2, 1011, "501") + "\n\x1a" + "garbage\r\n";
    WriteText("N.RAW", text);

    DataFileReader reader;
    ASSERT_TRUE(reader.Open(Path("N.RAW")));
    std::vector<std::pair<LineKind, long>> seen;
    DataLine line;
    while (reader.Next(line)) seen.emplace_back(line.Kind, line.Number);
    // Next returns false at the end and at a refused line alike; the empty error tells that this
    // was the end.
    EXPECT_EQ(reader.Error(), "");
    using K = LineKind;
    std::vector<std::pair<LineKind, long>> expected = {
        {K::RawHeader, 1},  {K::RawHeader, 2},  {K::RawHeader, 3},  {K::RawHeader, 4}, {K::Record, 5},
        {K::Record, 6},     {K::FastHeader, 7}, {K::FastHeader, 8}, {K::FastHeader, 11}, {K::FastPoint, 12},
        {K::FastPoint, 13}};
    EXPECT_EQ(seen, expected);
}

TEST_F(DataFileReaderTest, ReadsLinesAcrossTheBlocksItReadsTheFileIn) {
    // More than two of the megabyte blocks the file is read in: lines cut by
    // a block's end are put together, and a Ctrl-Z in a later block ends the
    // file there.
    const int lines = 40000;
    std::string text;
    for (int i = 0; i < lines; ++i) {
        char time[16];
        std::snprintf(time, sizeof time, "%02d:%02d:%02d", i / 3600 % 24, i / 60 % 60, i % 60);
        // Time and count both give the line's index back (40000 stays below 86400 and 60000), so a
        // line lost, doubled or joined wrongly at a block's end shows at the first number that is
        // off.
        text += Record("01-15-2026", time, 'V', "DEL CEP", " V", {std::to_string(i % 60000)}) + "\r\n";
    }
    // A good record behind the Ctrl-Z: if it were read, the count at the end would be 40001.
    text += "\x1a" + Record("01-15-2026", "23:59:59", 'V', "DEL CEP", " V", {"1"}) + "\r\n";
    // 2 << 20 is 2097152 bytes; with a shorter text the test could pass without trying what it is
    // for.
    ASSERT_GT(text.size(), std::size_t{2} << 20);
    WriteText("LONG.RAW", text);
    DataFileReader reader;
    ASSERT_TRUE(reader.Open(Path("LONG.RAW")));
    DataLine line;
    int read = 0;
    while (reader.Next(line)) {
        ASSERT_EQ(line.Kind, LineKind::Record);
        ASSERT_EQ(line.Number, read + 1);
        ASSERT_EQ(line.Record.Seconds, read % 86400);
        ASSERT_EQ(line.Record.Counts[0].Value, read % 60000);
        ++read;
    }
    EXPECT_EQ(reader.Error(), "");
    EXPECT_EQ(read, lines);
}

TEST_F(DataFileReaderTest, ReadsALastLineWithoutALineEndAndStopsThere) {
    std::string record = Record("01-15-2026", "21:00:00", 'C', "ZET CEP", " V", {"1", "2", "3"});
    // The last line ends either with the file or with a lone CR, which must not be taken for a
    // part of the record.
    for (const char* end : {"", "\r"}) {
        WriteText("OPEN.RAW", record + "\r\n" + record + end);
        DataFileReader reader;
        ASSERT_TRUE(reader.Open(Path("OPEN.RAW")));
        DataLine line;
        int read = 0;
        while (reader.Next(line)) {
            EXPECT_EQ(line.Record.Counts[2].Value, 3);
            ++read;
        }
        EXPECT_EQ(reader.Error(), "");
        EXPECT_EQ(read, 2);
        // One more call after the end gives the same answer and raises no error.
        EXPECT_FALSE(reader.Next(line));
        EXPECT_EQ(reader.Error(), "");
    }
}

TEST_F(DataFileReaderTest, NamesTheFileAndLineOfARefusedLine) {
    WriteLines("BAD.RAW", {RawHeader()[0], Record("01-15-2026", "21:00:00", 'C', "ZET CEP", " V", {"1"}),
                           "this is not a record"});
    DataFileReader reader;
    ASSERT_TRUE(reader.Open(Path("BAD.RAW")));
    DataLine line;
    int read = 0;
    while (reader.Next(line)) ++read;
    EXPECT_EQ(read, 2);
    EXPECT_EQ(reader.Error().rfind(Path("BAD.RAW") + ":3: expected a record line", 0), 0u) << reader.Error();

    DataFileReader missing;
    EXPECT_FALSE(missing.Open(Path("NONE.RAW")));
    EXPECT_NE(missing.Error().find("No such file"), std::string::npos) << missing.Error();
}


// What the night reader hands on from lines of one reading, packed lines,
// refused lines and a file named twice.
TEST_F(DataFileReaderTest, ReadingsKeepRealZerosAndBadLinesAreSkippedOnlyWhenAsked) {
    std::vector<std::string> lines = RawHeader();
    lines.push_back(Record("01-15-2026", "21:00:00", ' ', "SKY", " V", {"0"}));               // one reading: 0
    lines.push_back(Record("01-15-2026", "21:01:00", ' ', "SKY", " V", {"3", "0", "4"}));     // packed: 3, 0, 4
    lines.push_back(Record("01-15-2026", "21:02:00", 'C', "ZET CEP", " V", {"-48636"}));     // refused
    lines.push_back(Record("01-15-2026", "21:03:00", 'C', "ZET CEP", " V", {"5", "6"}, 0));   // no integration time
    std::string file = WriteLines("N.RAW", lines);
    // Keeps copies of what ReadNight hands over, so the test can look at it after the call.
    // HasRate is asked during the call, while the reading is at hand.
    struct Collect : NightSink {
        void OnReading(const Reading& r) override { Seen.push_back({r.Line, r.Position, r.Count.Value, r.HasRate()}); }
        void OnHeader(const HeaderSeen& h) override { Observers.emplace_back(h.Observer); }
        struct SeenReading {
            long Line;
            int Position;
            long long Count;
            bool Rate;
            bool operator==(const SeenReading&) const = default;
        };
        std::vector<SeenReading> Seen;
        std::vector<std::string> Observers;
    };
    Collect strict;
    std::string error;
    EXPECT_FALSE(ReadNight({file}, strict, error));
    EXPECT_EQ(error, file + ":7: count 1 in columns 39-45 is -48636: a count is never negative");
    EXPECT_EQ(strict.Seen.size(), 4u);

    Collect lenient;
    std::vector<std::string> bad, notes;
    NightReading how;
    // Now the refused line goes to BadLine and the reading goes on behind it.
    how.Strict = false;
    how.BadLine = [&](const std::string& t) { bad.push_back(t); };
    how.Note = [&](const std::string& t) { notes.push_back(t); };
    // The second path is spelled differently but leads to the same file; it must be known as such,
    // or the readings would come twice.
    ASSERT_TRUE(ReadNight({file, Path("./N.RAW")}, lenient, how, error)) << error;
    std::vector<Collect::SeenReading> expected = {{5, 1, 0, true}, {6, 1, 3, true}, {6, 2, 0, true}, {6, 3, 4, true},
                                           {8, 1, 5, false}, {8, 2, 6, false}};
    EXPECT_EQ(lenient.Seen, expected);
    EXPECT_EQ(bad, std::vector<std::string>{file + ":7: count 1 in columns 39-45 is -48636: a count is never negative"});
    EXPECT_EQ(notes, std::vector<std::string>{Path("./N.RAW") + ": given twice (as " + file + "): read once"});
    // The four header lines give one call, and the file named twice adds none.
    EXPECT_EQ(lenient.Observers, std::vector<std::string>{"ME"});
}

}  // namespace
}  // namespace reduce
