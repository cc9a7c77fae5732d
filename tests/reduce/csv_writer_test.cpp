// The CSV output, column by column, overflow marks included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "reduce/csv_writer.h"
#include "reduce_fixture.h"

namespace reduce {
namespace {

using testing::FastHeader;
using testing::Point;
using testing::RawHeader;
using testing::Record;

// Writes small data files, runs them through ReadNight into a CsvWriter and compares the text of
// out.csv, or the writer's error, with what is expected. The tests hand their files to Csv, which
// can also have the rows made on a thread of their own. The order inside Csv matters: the readings
// go in, Finish ends the rows, the error is looked at, and after that the file is committed and
// read back.
class CsvTest : public testing::ReduceTest {
protected:
    // The CSV of the files, or the error.
    std::string Csv(const std::vector<std::string>& files, std::string* error = nullptr, bool threaded = false) {
        OutputFile out;
        std::string why;
        EXPECT_TRUE(out.Open(Path("out.csv"), why)) << why;
        CsvWriter csv(out, threaded);
        EXPECT_TRUE(ReadNight(files, csv, why)) << why;
        // Finish comes before Error, since a threaded writer may still have rows in the making
        // when ReadNight returns. An undated run shows up in Error here, while ReadNight itself
        // still returns true.
        csv.Finish();
        if (!csv.Error().empty()) {
            if (error) *error = csv.Error();
            return "";
        }
        EXPECT_TRUE(out.Commit(why)) << why;
        return ReadText("out.csv");
    }
};

TEST_F(CsvTest, OneRowPerReadingWithItsOwnTimes) {
    std::vector<std::string> lines = RawHeader();
    lines.push_back(Record("01-15-2026", "21:00:00", 'C', "ZET CEP", " V", {"12000", ">65535"}, 10, 10, "a, \"b\""));
    lines.push_back(Record("01-15-2026", "21:01:00", ' ', "SKY", " V", {"250"}, 10, 1));
    for (const std::string& l : FastHeader()) lines.push_back(l);
    lines.push_back(Point(1, 75'660'000, "500"));
    lines.push_back(Point(2, 75'660'011, ">65535"));
    std::string file = WriteLines("N.RAW", lines);
    std::string f = Path("N.RAW");
    // 12000 over 10 s at scale 10 gives the rate 120; an overflowed count has no number to divide,
    // so its rate stays empty. The second count ends 11 s after the first. jd_mid lies 4.5 s
    // before ut_end for the 10 s integrations and 5 ms before it for the FastMode ones of 0.010 s.
    EXPECT_EQ(Csv({file}),
              "ut_end,jd_mid,mode,object,catalog,filter,count,integration_s,scale,rate,comment,file,line,position\n"
              "2026-01-15T21:00:00Z,2461056.37494792,SlowMode,ZET CEP,C,V,12000,10,10,120.0000,\"a, \"\"b\"\"\"," +
                  f + ",5,1\n"
                  "2026-01-15T21:00:11Z,2461056.37507523,SlowMode,ZET CEP,C,V,>65535,10,10,,\"a, \"\"b\"\"\"," +
                  f + ",5,2\n"
                  "2026-01-15T21:01:00Z,2461056.37564236,SlowMode,SKY,,V,250,10,1,25.0000,," +
                  f + ",6,1\n"
                  "2026-01-15T21:01:00.000Z,2461056.37569439,FastMode,,,,500,0.010,,,," +
                  f + ",12,1\n"
                  "2026-01-15T21:01:00.011Z,2461056.37569451,FastMode,,,,>65535,0.010,,,," +
                  f + ",13,2\n");
}

TEST_F(CsvTest, AnIntegrationOfPartSecondsKeepsItsDecimals) {
    std::vector<std::string> lines = RawHeader();
    lines.push_back(Record("01-15-2026", "21:02:00", ' ', "SKY", " V", {"100"}, ".5", 1));
    lines.push_back(Record("01-15-2026", "21:03:00", ' ', "SKY", " V", {"100"}, "2.25", 1));
    std::string csv = Csv({WriteLines("I.RAW", lines)});
    // 100 / 0.5 s is 200 and 100 / 2.25 s is 44.4444; rounding to whole seconds would spoil both
    // columns.
    EXPECT_NE(csv.find(",SlowMode,SKY,,V,100,0.5,1,200.0000,,"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",SlowMode,SKY,,V,100,2.25,1,44.4444,,"), std::string::npos) << csv;
}

TEST_F(CsvTest, AFastModeRunWithNoDateIsRefused) {
    std::string file = WriteLines("P.RAW", {Point(1, 1000, "5"), Point(2, 1011, "6")});
    std::string error;
    EXPECT_EQ(Csv({file}, &error), "");
    EXPECT_EQ(error, file + ":1: a FastMode run with no UT date before it (no header or record line in the file gives one)");
}

// Made on a thread of their own, the rows are the same, over many blocks,
// long comments and FastMode runs, and a run that cannot be dated stops
// the rows there as before.
TEST_F(CsvTest, RowsMadeOnTheirOwnThreadAreTheSame) {
    std::vector<std::string> lines = RawHeader();
    for (int i = 0; i < 12000; ++i) {
        char time[16];
        std::snprintf(time, sizeof time, "%02d:%02d:%02d", 18 + i / 3600 % 6, i / 60 % 60, i % 60);
        lines.push_back(Record("01-15-2026", time, i % 2 ? 'C' : ' ', i % 2 ? "ZET CEP" : "SKY", " V",
                               {std::to_string(i), std::to_string(i + 1)}, 10, 1,
                               i % 7 ? "" : std::string(static_cast<std::size_t>(i % 20), 'n')));
        // Three FastMode runs, after records 4000, 8000 and 12000, so one file gives 24000 + 9000
        // = 33000 readings.
        if (i % 4000 == 3999) {
            for (const std::string& l : FastHeader()) lines.push_back(l);
            for (int p = 1; p <= 3000; ++p) lines.push_back(Point(p, 80'000'000LL + p * 10, std::to_string(p)));
        }
    }
    std::vector<std::string> files = {WriteLines("N.RAW", lines), WriteLines("M.RAW", lines)};
    std::string alone = Csv(files);
    // The two files give 66000 rows. Should Blocks or BlockReadings grow past that, this check
    // fails instead of letting the comparison below become a short one.
    EXPECT_GT(std::count(alone.begin(), alone.end(), '\n'), 2 * CsvWriter::Blocks * CsvWriter::BlockReadings);
    EXPECT_EQ(Csv(files, nullptr, true), alone);

    std::vector<std::string> undated = {"  FILENAME=F.RAW     FASTMODE OUTPUT FILE FROM \"PMX3\"", "", "", "",
                                        "               UT      COUNTS", Point(1, 1000, "5")};
    // Put last, behind two dated files: their date must not pass on to this one, and the rows
    // already made do not save the output.
    files.push_back(WriteLines("F.RAW", undated));
    std::string error;
    EXPECT_EQ(Csv(files, &error, true), "");
    EXPECT_NE(error.find("F.RAW:6: a FastMode run with no UT date"), std::string::npos) << error;
}

}  // namespace
}  // namespace reduce
