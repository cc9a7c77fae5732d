// The data file from the File menu: new, appended and replaced files, the
// header and record lines as they reach the disk, and the failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "korvelin/context/observing_state.h"
#include "korvelin/screen/fatal_screen.h"
#include "korvelin/files/data_file.h"
#include "korvelin/files/olist_file.h"
#include "platform/testing/scenario.h"
#include "tests/korvelin/files/reading_fixture.h"
#include "tests/korvelin/message_window.h"

namespace korvelin {
namespace {

using platform::testing::Lines;
using platform::testing::Scenario;

const std::string Blank20(20, ' ');
const char* const ColumnTitles =
    " MO-DY-YEAR    UT    CAT  OBJECT     F  ----------COUNTS---------- INT SCLE COMMENTS";

using korvelin_test::OpenMessageWindow;
using korvelin_test::Reading;

std::string LineOf(std::int32_t count, std::string comment = "") {
    return RawRecordLine(Reading(count, comment));
}

TEST(DataFile, NewFileGetsHeaderThenOneLinePerRecord) {
    Scenario s;
    s.script().When("Enter output file name:").Type("night1\r");
    int status = s.Run([&](platform::Platform& io) {
        Korvelin k(io);
        OpenMessageWindow(k);
        OpenDataFile(k);
        EXPECT_TRUE(io.screen.Contains("File NIGHT1.RAW opened."));
        EXPECT_EQ(FileState(k), 1);
        EXPECT_EQ(HeaderPending(k), 1);
        EXPECT_EQ(FileType(k), 0);
        EXPECT_EQ(s.ReadFile("NIGHT1.RAW"), "");   // the test characters are gone

        k.time.UTDate = "01-15-2026";   // kept current by the reading engine's clock
        WriteRawHeader(k, "c14", "j. smith", "clear");
        EXPECT_EQ(FileType(k), 2);
        EXPECT_EQ(HeaderPending(k), 0);

        ReadingRecord r = Reading(1234, "first star");
        WriteRawRecord(k, r);
        EXPECT_EQ(r.Comments, Blank20);   // a comment goes on one line only
        r.Counts = {1240, 0, 0, 0};
        WriteRawRecord(k, r);
    });
    EXPECT_EQ(s.failure, "");
    EXPECT_EQ(status, 0);
    std::string expected = " FILENAME=NIGHT1.RAW              RAW OUTPUT DATA FILE FROM \"PMX3\"\r\n"
                           " UT DATE= JAN 15 2026   TELESCOPE= C14              OBSERVER= J. SMITH\r\n"
                           " CONDITIONS=CLEAR\r\n" +
                           std::string(ColumnTitles) + "\r\n" + LineOf(1234, "first star") + "\r\n" +
                           LineOf(1240) + "\r\n";
    EXPECT_EQ(s.ReadFile("NIGHT1.RAW"), expected);
}

TEST(DataFile, ExistingFileIsAppendedOrReplaced) {
    struct Case {
        const char* answer;
        bool replaced;
    } cases[] = {{"\r", false}, {"a\r", false}, {"A\r", false}, {"x\r", false}, {"r\r", true}, {"Replace\r", true}};
    for (const Case& c : cases) {
        Scenario s;
        // Saved in lower case; typed and shown in upper case.
        s.WriteFile("night1.raw", "OLD LINE\r\n");
        s.script().When("Enter output file name:").Type("Night1\r");
        s.script().When("File NIGHT1.RAW exists.  [A]ppend / [r]eplace?").Type(c.answer);
        int status = s.Run([&](platform::Platform& io) {
            Korvelin k(io);
            OpenMessageWindow(k);
            OpenDataFile(k);
            EXPECT_TRUE(io.screen.Contains("File NIGHT1.RAW opened."));
            EXPECT_EQ(FileState(k), 1);
            EXPECT_EQ(HeaderPending(k), c.replaced ? 1 : 0);
            // The write test leaves an existing file byte for byte as it was;
            // a replaced one starts empty.
            EXPECT_EQ(s.ReadFile("night1.raw"), c.replaced ? "" : "OLD LINE\r\n") << c.answer;
            // The reading engine asks for a header only while one is owed.
            if (HeaderPending(k)) WriteRawHeader(k, "c14", "me", "");
            ReadingRecord r = Reading(77);
            WriteRawRecord(k, r);
        });
        EXPECT_EQ(s.failure, "") << c.answer;
        EXPECT_EQ(status, 0);
        auto lines = Lines(s.ReadFile("night1.raw"));
        if (c.replaced) {
            ASSERT_EQ(lines.size(), 5u) << c.answer;
            EXPECT_EQ(lines[3], ColumnTitles);
            EXPECT_EQ(lines[4], LineOf(77));
        } else {
            EXPECT_EQ(s.ReadFile("night1.raw"), "OLD LINE\r\n" + LineOf(77) + "\r\n") << c.answer;
        }
        // The existing entry was used, not a second file beside it.
        auto entries = std::distance(std::filesystem::directory_iterator(s.Dir()), {});
        EXPECT_EQ(entries, 1);
    }
}

// A run stopped between creating its file and writing the header leaves
// the file empty; appending to it must still give it its header.
TEST(DataFile, AnEmptyFileAppendedGetsItsHeader) {
    Scenario s;
    s.WriteFile("NIGHT1.RAW", "");
    s.script().When("Enter output file name:").Type("night1\r");
    s.script().When("File NIGHT1.RAW exists.  [A]ppend / [r]eplace?").Type("\r");
    int status = s.Run([&](platform::Platform& io) {
        Korvelin k(io);
        OpenMessageWindow(k);
        OpenDataFile(k);
        EXPECT_EQ(HeaderPending(k), 1);
        if (HeaderPending(k)) WriteRawHeader(k, "c14", "me", "");
        ReadingRecord r = Reading(77);
        WriteRawRecord(k, r);
    });
    EXPECT_EQ(s.failure, "");
    EXPECT_EQ(status, 0);
    auto lines = Lines(s.ReadFile("NIGHT1.RAW"));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].substr(0, 20), " FILENAME=NIGHT1.RAW");
    EXPECT_EQ(lines[3], ColumnTitles);
    EXPECT_EQ(lines[4], LineOf(77));
}

TEST(DataFile, OpeningAnotherFileClosesTheFirstAndTheOList) {
    Scenario s;
    s.WriteFile("LIST.OLS", "FILE=LIST.OLS     ;USED AS SCHEDULE FOR OBJECTS\r\nCAT OBJECT     FLT\r\n");
    s.script().When("Enter output file name:").Type("first\r");
    s.script().When("Enter OList name:").Type("list\r");
    s.script().When("Enter output file name:").Type("second.dat\r");
    int status = s.Run([&](platform::Platform& io) {
        Korvelin k(io);
        OpenMessageWindow(k);
        OpenDataFile(k);
        k.state.CompressionAsked = true;
        OpenOList(k);
        EXPECT_EQ(FileState(k), 2);
        OpenDataFile(k);
        EXPECT_TRUE(io.screen.Contains("File FIRST.RAW closed."));
        EXPECT_TRUE(io.screen.Contains("File SECOND.DAT opened."));
        EXPECT_FALSE(k.files.OListOpen);
        EXPECT_EQ(k.state.CompressionAsked, 0);
        EXPECT_EQ(FileState(k), 1);
    });
    EXPECT_EQ(s.failure, "");
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(s.Exists("SECOND.DAT"));
}

TEST(DataFile, AfterCloseLinesGoToTheLastFileByName) {
    Scenario s;
    s.WriteFile("LIST.OLS", "FILE=LIST.OLS     ;USED AS SCHEDULE FOR OBJECTS\r\nCAT OBJECT     FLT\r\n");
    s.script().When("Enter output file name:").Type("night2\r");
    s.script().When("Enter OList name:").Type("list\r");
    int status = s.Run([&](platform::Platform& io) {
        Korvelin k(io);
        OpenMessageWindow(k);
        OpenDataFile(k);
        WriteRawHeader(k, "", "", "");
        CloseDataFile(k);
        EXPECT_TRUE(io.screen.Contains("File NIGHT2.RAW closed."));
        EXPECT_EQ(FileState(k), 0);
        EXPECT_EQ(FileType(k), 0);
        EXPECT_EQ(k.files.DataFileName, "NIGHT2.RAW");
        OpenOList(k);
        RequireOList(k);
        ASSERT_EQ(FileState(k), 2);
        ReadingRecord r = Reading(5);
        WriteRawRecord(k, r);
    });
    EXPECT_EQ(s.failure, "");
    EXPECT_EQ(status, 0);
    auto lines = Lines(s.ReadFile("NIGHT2.RAW"));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[4], LineOf(5));
}

TEST(DataFile, NoDataFileEverNamedRecordsNothing) {
    Scenario s;
    int status = s.Run([&](platform::Platform& io) {
        Korvelin k(io);
        OpenMessageWindow(k);
        k.files.FileState = FilesOpen::OList;   // an OList selected, no data file ever opened
        ReadingRecord r = Reading(5, "note");
        WriteRawRecord(k, r);
        EXPECT_TRUE(io.screen.Contains(std::string(NotRecordedMessage)));
        EXPECT_EQ(r.Comments, Blank20);
    });
    EXPECT_EQ(s.failure, "");
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(std::filesystem::is_empty(s.Dir()));
}

// Root writes to any file; the check runs in a child that has given root up.
template <class F>
void AsUnprivileged(Scenario& s, F check) {
    if (geteuid() != 0) {
        check();
        return;
    }
    EXPECT_EXIT(
        {
            chmod(s.Dir().c_str(), 0777);
            if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(2);
            check();
            _exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(DataFile, ReadOnlyFileCannotBeWrittenTo) {
    for (const char* answer : {"\r", "r\r"}) {
        Scenario s;
        s.WriteFile("LOCKED.RAW", "KEEP ME\r\n");
        chmod((s.Dir() / "LOCKED.RAW").c_str(), 0444);
        AsUnprivileged(s, [&] {
            s.script().When("Enter output file name:").Type("locked\r");
            s.script().When("File LOCKED.RAW exists.").Type(answer);
            int status = s.Run([&](platform::Platform& io) {
                Korvelin k(io);
                OpenMessageWindow(k);
                OpenDataFile(k);
                EXPECT_TRUE(io.screen.Contains("File LOCKED.RAW cannot be written to!"));
                EXPECT_FALSE(io.screen.Contains("opened."));
                EXPECT_EQ(FileState(k), 0);
            });
            EXPECT_EQ(s.failure, "");
            EXPECT_EQ(status, 0);
            EXPECT_EQ(s.ReadFile("LOCKED.RAW"), "KEEP ME\r\n");
        });
    }
}

// A file we may write but not read still exists: it is offered for
// appending, never taken for a new file and emptied.
TEST(DataFile, UnreadableFileIsStillAnExistingFile) {
    Scenario s;
    s.WriteFile("SECRET.RAW", "KEEP ME\r\n");
    chmod((s.Dir() / "SECRET.RAW").c_str(), 0222);
    AsUnprivileged(s, [&] {
        s.script().When("Enter output file name:").Type("secret\r");
        s.script().When("File SECRET.RAW exists.  [A]ppend / [r]eplace?").Type("\r");
        int status = s.Run([&](platform::Platform& io) {
            Korvelin k(io);
            OpenMessageWindow(k);
            OpenDataFile(k);
            EXPECT_TRUE(io.screen.Contains("File SECRET.RAW opened."));
            ReadingRecord r = Reading(9);
            WriteRawRecord(k, r);
        });
        EXPECT_EQ(s.failure, "");
        EXPECT_EQ(status, 0);
    });
    chmod((s.Dir() / "SECRET.RAW").c_str(), 0644);
    EXPECT_EQ(s.ReadFile("SECRET.RAW"), "KEEP ME\r\n" + LineOf(9) + "\r\n");
}

TEST(DataFile, FullDiskEndsOnTheFatalScreen) {
    Scenario s;
    s.script().When("Enter output file name:").Type("full\r");
    int status = s.Run([&](platform::Platform& io) {
        Korvelin k(io);
        OpenMessageWindow(k);
        OpenDataFile(k);
        WriteRawHeader(k, "", "", "");
        std::filesystem::remove(s.Dir() / "FULL.RAW");
        std::filesystem::create_symlink("/dev/full", s.Dir() / "FULL.RAW");
        ReadingRecord r = Reading(5);
        WriteRawRecord(k, r);
        ADD_FAILURE() << "the record was taken as written";
    });
    EXPECT_EQ(s.failure, "");
    EXPECT_EQ(status, ExitStatus::Fatal);
    EXPECT_TRUE(s.screen().Contains("Fatal error in execution:"));
    EXPECT_TRUE(s.screen().Contains("Disk full."));
}

// A disk with 50 bytes left when a record line of 98 is written: the line
// is not left half written, the file ends with the last whole line, and the
// program stops on the fatal screen. The same with no room for the header.
TEST(DataFile, AFullDiskLeavesOnlyWholeLines) {
    struct Case {
        const char* what;
        int recordsWithRoom;   // records written before the disk fills, -1: the header does not fit
    } cases[] = {{"the second record stops short", 1}, {"the header finds no room", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scenario s;
        s.script().When("Enter output file name:").Type("night\r");
        int status = s.Run([&](platform::Platform& io) {
            Korvelin k(io);
            OpenMessageWindow(k);
            OpenDataFile(k);
            if (c.recordsWithRoom < 0) io.files.SetSpaceLeft(50);
            WriteRawHeader(k, "", "", "");
            ReadingRecord first = Reading(1), second = Reading(2);
            WriteRawRecord(k, first);
            io.files.SetSpaceLeft(50);
            WriteRawRecord(k, second);
            ADD_FAILURE() << "the record was taken as written";
        });
        EXPECT_EQ(s.failure, "");
        EXPECT_EQ(status, ExitStatus::Fatal);
        EXPECT_TRUE(s.screen().Contains("Disk full.")) << platform::testing::ScreenDump(s.screen());
        std::string text = s.ReadFile("NIGHT.RAW");
        if (c.recordsWithRoom < 0) {
            EXPECT_EQ(text, "");
            continue;
        }
        std::vector<std::string> lines = Lines(text);
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_EQ(lines[4], LineOf(1));
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    }
}

}  // namespace
}  // namespace korvelin
