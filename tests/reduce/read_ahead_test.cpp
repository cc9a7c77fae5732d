// Reading ahead on threads of its own: the same lines, fields and refusals
// in the same order as the plain reader, over blocks and their ends, with
// no parse worker or several, and an early stop that does not wait for the
// rest of the file and leaves no thread behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "reduce/data_file_reader.h"
#include "reduce/read_ahead.h"
#include "reduce_fixture.h"

namespace reduce {
namespace {

using testing::FastHeader;
using testing::Point;
using testing::RawHeader;
using testing::Record;

// What a line gave, the views' text included.
std::string Described(const DataLine& l) {
    std::string d = std::to_string(static_cast<int>(l.Kind)) + " " + std::to_string(l.Number);
    if (l.Kind == LineKind::Record)
        d += " [" + std::string(l.Record.Object) + "][" + std::string(l.Record.Filter) + "][" +
             std::string(l.Record.Comments) + "] " + std::to_string(l.Record.Counts[0].Value) + " " +
             std::to_string(l.Record.Seconds);
    if (l.Kind == LineKind::FastPoint) d += " " + std::to_string(l.Point.Milliseconds);
    return d + " [" + std::string(l.Telescope) + "][" + std::string(l.Observer) + "]";
}

// Every line and refusal to the end, as a reader gives them on.
template <class Next, class Reader>
std::vector<std::string> ReadAll(Reader& reader, Next next) {
    std::vector<std::string> seen;
    for (;;) {
        const DataLine* line = next();
        if (line) {
            seen.push_back(Described(*line));
            continue;
        }
        if (!reader.LineRefused()) break;
        seen.push_back("refused " + reader.Error());
        reader.SkipRefused();
    }
    seen.push_back("end " + reader.Error());
    return seen;
}

class ReadAheadTest : public testing::ReduceTest {
protected:
    // Several blocks of lines: records whose object and comments change,
    // headers appended now and then, FastMode runs and refused lines, some
    // at a block's end.
    std::string Night() {
        std::vector<std::string> lines = RawHeader();
        const char* objects[] = {"ZET CEP", "DEL CEP", "SKY", "EPS CEP"};
        // Twice the lines the read-ahead holds: the reading waits for room.
        static_assert(40000 > 2 * ReadAhead::Blocks * ReadAhead::BlockLines);
        for (int i = 0; i < 40000; ++i) {
            if (i % 1500 == 700) {
                std::vector<std::string> h = RawHeader("JAN 16 2026");
                h[1] = " UT DATE= JAN 16 2026   TELESCOPE= T" + std::to_string(i) + "   OBSERVER= O" + std::to_string(i);
                lines.insert(lines.end(), h.begin(), h.end());
            }
            if (i % 1000 == 1023 - 4 || i % 777 == 5) lines.push_back("not a line of a data file " + std::to_string(i));
            if (i % 2000 == 1999) {
                for (const std::string& l : FastHeader()) lines.push_back(l);
                for (int p = 1; p <= 30; ++p) lines.push_back(Point(p, 3600000LL + p * 1000, std::to_string(p)));
            }
            char time[16];
            std::snprintf(time, sizeof time, "%02d:%02d:%02d", i / 3600 % 24, i / 60 % 60, i % 60);
            lines.push_back(Record("01-15-2026", time, 'C', objects[i % 4], i % 3 ? " V" : " B",
                                   {std::to_string(i % 60000)}, 10, 1, i % 5 ? "" : "NOTE " + std::to_string(i)));
        }
        return WriteLines("NIGHT.RAW", lines);
    }

    // The lines a reader takes apart before it parses them: blank ones,
    // the leftovers of appending, LF and CR LF ends, lines too long for a
    // data file (one longer than the reader reads at once), refusals in a
    // row, and a Ctrl-Z with lines after it that are never read.
    std::string Odd() {
        std::string text;
        for (const std::string& l : RawHeader()) text += l + "\r\n";
        for (int i = 0; i < 600; ++i) {
            std::string record = Record("01-15-2026", "21:03:59", 'C', i % 2 ? "ZET CEP" : "SKY", " V",
                                        {std::to_string(i)}, 10, 1, "N" + std::to_string(i));
            switch (i % 11) {
            case 1: text += "\r\n   \n"; break;
            case 2: text += "@\b@\b"; break;
            case 4: text += "bad " + std::to_string(i) + "\nbad again\r\n"; break;
            case 6: text += std::string(i == 6 ? 1200000 : 5000, 'x') + "\r\n"; break;
            case 8: text += "@\b" + std::string(3000, ' ') + "\n"; break;
            }
            text += record + (i % 3 ? "\r\n" : "\n");
        }
        text += "\x1a" + Record("01-15-2026", "22:00:00", 'C', "ZET CEP", " V", {"1"}) + "\r\n";
        return WriteText("ODD.RAW", text);
    }
};

// Every line and refusal the plain reader gives for `file`.
std::vector<std::string> Plainly(const std::string& file) {
    DataFileReader plain;
    EXPECT_TRUE(plain.Open(file));
    DataLine line;
    return ReadAll(plain, [&]() -> const DataLine* { return plain.Next(line) ? &line : nullptr; });
}

TEST_F(ReadAheadTest, GivesTheLinesAndRefusalsOfThePlainReaderInOrder) {
    std::string file = Night();
    DataFileReader plain;
    ASSERT_TRUE(plain.Open(file));
    DataLine line;
    std::vector<std::string> expected = ReadAll(plain, [&]() -> const DataLine* { return plain.Next(line) ? &line : nullptr; });
    // More than the reader reads at once (a megabyte), and many blocks.
    ASSERT_GT(std::filesystem::file_size(file), std::uintmax_t{1} << 21);
    for (bool threaded : {true, false}) {
        ReadAhead ahead(threaded);
        ASSERT_TRUE(ahead.Open(file));
        std::vector<std::string> got = ReadAll(ahead, [&] { return ahead.Next(); });
        for (std::size_t i = 0; i < std::min(got.size(), expected.size()); ++i)
            ASSERT_EQ(got[i], expected[i]) << (threaded ? "threaded" : "in turn");
        EXPECT_EQ(got.size(), expected.size());
    }
}

TEST_F(ReadAheadTest, GivesTheSameLinesWhateverTheWorkersAndBlocks) {
    struct Shape {
        bool Threaded;
        unsigned Workers;
        std::size_t BlockLines;
    } shapes[] = {
        {false, 0, 7}, {true, 0, ReadAhead::BlockLines}, {true, 1, 5}, {true, 4, ReadAhead::BlockLines},
        // Many small blocks: the workers finish them out of turn.
        {true, 4, 1}, {true, 4, 3}, {true, 3, 64},
    };
    for (const std::string& file : {Night(), Odd()}) {
        std::vector<std::string> expected = Plainly(file);
        for (const Shape& shape : shapes) {
            SCOPED_TRACE(file + ": " + std::to_string(shape.Workers) + " workers, blocks of " +
                         std::to_string(shape.BlockLines) + (shape.Threaded ? "" : ", in turn"));
            ReadAhead ahead(shape.Threaded, shape.Workers, shape.BlockLines);
            ASSERT_TRUE(ahead.Open(file));
            EXPECT_EQ(ahead.Workers(), shape.Threaded ? shape.Workers : 0);
            std::vector<std::string> got = ReadAll(ahead, [&] { return ahead.Next(); });
            for (std::size_t i = 0; i < std::min(got.size(), expected.size()); ++i) ASSERT_EQ(got[i], expected[i]);
            EXPECT_EQ(got.size(), expected.size());
        }
    }
    // Three cores are left to the other stages, and at most four work.
    for (auto [cores, workers] : {std::pair{0u, 0u}, {3u, 0u}, {4u, 1u}, {6u, 3u}, {7u, 4u}, {64u, 4u}})
        EXPECT_EQ(ReadAhead::ParseWorkers(cores), workers) << cores << " cores";
}

// Whoever does work ahead of the readings (the airmass frames of their
// hours) is told, block by block, a span that holds every reading's time.
TEST_F(ReadAheadTest, TellsTheSpanOfTheTimesOfEachBlockRead) {
    std::string file = Night();
    for (unsigned workers : {0u, 3u}) {
        std::mutex mutex;
        std::vector<std::pair<double, double>> spans;
        ReadAhead ahead(true, workers, 64);
        ahead.TellTimes([&](double first, double last) {
            std::lock_guard<std::mutex> lock(mutex);
            spans.emplace_back(first, last);
        });
        ASSERT_TRUE(ahead.Open(file));
        std::size_t readings = 0;
        for (;;) {
            const DataLine* line = ahead.Next();
            if (!line) {
                if (!ahead.LineRefused()) break;
                ahead.SkipRefused();
                continue;
            }
            if (line->Kind != LineKind::Record) continue;
            for (int k = 0; k < ahead.Readings().Count; ++k, ++readings) {
                double jd = ahead.Readings().JdMiddle[static_cast<std::size_t>(k)];
                std::lock_guard<std::mutex> lock(mutex);
                ASSERT_TRUE(std::any_of(spans.begin(), spans.end(),
                                        [&](const auto& s) { return s.first <= jd && jd <= s.second; }))
                    << workers << " workers, line " << line->Number;
            }
        }
        EXPECT_EQ(readings, 40000u);
        EXPECT_GE(spans.size(), 40000u / 64);
    }
}

TEST_F(ReadAheadTest, StopsWhenLeftPartWayAndSaysWhyAFileCannotBeRead) {
    std::string file = Night();
    for (int lines : {0, 1, 3000}) {
        ReadAhead ahead;
        ASSERT_TRUE(ahead.Open(file));
        for (int i = 0; i < lines;)
            if (ahead.Next()) ++i;
            else ahead.SkipRefused();
    }
    // With workers, each one may be parsing, waiting for a block or done.
    for (unsigned workers : {1u, 4u})
        for (std::size_t blockLines : {std::size_t{1}, ReadAhead::BlockLines})
            for (int lines : {0, 1, 3000}) {
                ReadAhead ahead(true, workers, blockLines);
                ASSERT_TRUE(ahead.Open(file));
                for (int i = 0; i < lines;)
                    if (ahead.Next()) ++i;
                    else ahead.SkipRefused();
            }
    ReadAhead missing;
    EXPECT_FALSE(missing.Open(Path("NONE.RAW")));
    EXPECT_NE(missing.Error().find("No such file"), std::string::npos) << missing.Error();
}

}  // namespace
}  // namespace reduce
