// FastMode points in the data file: every run after a header of its own
// that dates it, in a new file, after raw lines and in an appended file.
#include <gtest/gtest.h>

#include "korvelin/screen/fatal_screen.h"
#include "korvelin/files/data_file.h"
#include "korvelin/files/fastmode_file.h"
#include "platform/testing/scenario.h"
#include "tests/korvelin/tui/message_window.h"

namespace korvelin {
namespace {

using platform::testing::Lines;
using platform::testing::Scenario;

using korvelin_test::OpenMessageWindow;

// A run as FastMode hands it over: dated by its first point, its header
// still to come.
void FastRun(Korvelin& k, int points, std::int32_t firstCount, const std::string& date = "01-15-2026") {
    k.Fast.RunDate = date;
    k.Fast.RunTiming = "TIMES AT MOST 1.0 MS LATE";
    k.Fast.RunHeaderWritten = false;
    for (int n = 1; n <= points; ++n) {
        WriteFastRecord(k, {n, "21:00:00." + std::to_string(100 + n), firstCount + n});
    }
    SyncFastFile(k);
}

TEST(FastModeFile, EveryRunGetsAHeaderDatedByItsFirstPoint) {
    Scenario s;
    s.script().When("Enter output file name:").Type("fast\r");
    int status = s.Run([&](platform::Platform& io) {
        Korvelin k(io);
        OpenMessageWindow(k);
        k.State.HardwareType = 4;
        OpenDataFile(k);
        FastRun(k, 2, 99998);
        EXPECT_EQ(FileType(k), 1);
        EXPECT_EQ(HeaderPending(k), 0);
        // Synced at the end of the run: on the disk while still held open.
        EXPECT_EQ(Lines(s.ReadFile("FAST.RAW")).size(), 7u);
        FastRun(k, 1, 5, "01-16-2026");
        EXPECT_EQ(FileType(k), 1);
        CloseDataFile(k);
    });
    EXPECT_EQ(s.Failure, "");
    EXPECT_EQ(status, 0);
    const std::string header = "  FILENAME=FAST.RAW     FASTMODE OUTPUT FILE FROM \"PMX5A\"  TIMES AT MOST 1.0 MS LATE\r\n";
    EXPECT_EQ(s.ReadFile("FAST.RAW"), header +
              "FILE WRITTEN ON 01-15-2026\r\n"
              "\r\n"
              "\r\n"
              "               UT      COUNTS\r\n"
              "       1  21:00:00.101  99999\r\n"
              "       2  21:00:00.102  %100000\r\n" + header +
              "FILE WRITTEN ON 01-16-2026\r\n"
              "\r\n"
              "\r\n"
              "               UT      COUNTS\r\n"
              "       1  21:00:00.101      6\r\n");
}

TEST(FastModeFile, FollowsRawLinesWithItsOwnHeader) {
    Scenario s;
    s.script().When("Enter output file name:").Type("mixed\r");
    int status = s.Run([&](platform::Platform& io) {
        Korvelin k(io);
        OpenMessageWindow(k);
        OpenDataFile(k);
        WriteRawHeader(k, "", "", "");
        ReadingRecord r;
        WriteRawRecord(k, r);
        FastRun(k, 1, 41);
        EXPECT_EQ(FileType(k), 2);
        ReadingRecord again;
        WriteRawRecord(k, again);   // closes the held file and appends after the point
    });
    EXPECT_EQ(s.Failure, "");
    EXPECT_EQ(status, 0);
    auto lines = Lines(s.ReadFile("MIXED.RAW"));
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[4], RawRecordLine(ReadingRecord{}));
    EXPECT_EQ(lines[6], "FILE WRITTEN ON 01-15-2026");
    EXPECT_EQ(lines[10], "       1  21:00:00.101     42");
    EXPECT_EQ(lines[11], RawRecordLine(ReadingRecord{}));
}

TEST(FastModeFile, AppendedFileGetsTheRunsHeader) {
    Scenario s;
    s.WriteFile("OLD.RAW", "OLD\r\n");
    s.script().When("Enter output file name:").Type("old\r");
    s.script().When("exists.").Type("\r");
    int status = s.Run([&](platform::Platform& io) {
        Korvelin k(io);
        OpenMessageWindow(k);
        OpenDataFile(k);
        FastRun(k, 1, 0, "03-02-2026");
        EXPECT_EQ(FileType(k), 0);
        CloseDataFile(k);
    });
    EXPECT_EQ(s.Failure, "");
    EXPECT_EQ(status, 0);
    std::vector<std::string> lines = Lines(s.ReadFile("OLD.RAW"));
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "OLD");
    EXPECT_EQ(lines[2], "FILE WRITTEN ON 03-02-2026");
    EXPECT_EQ(lines[6], "       1  21:00:00.101      1");
}

}  // namespace
}  // namespace korvelin
