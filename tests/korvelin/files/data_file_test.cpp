// The data file from the File menu: new, appended and replaced files, the
// header and record lines as they reach the disk, and the failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "korvelin/context/observing_state.h"
#include "korvelin/screen/fatal_screen.h"
#include "korvelin/files/data_file.h"
#include "korvelin/files/fastmode_file.h"
#include "korvelin/files/olist_file.h"
#include "platform/testing/scenario.h"
#include "tests/korvelin/files/reading_fixture.h"
#include "tests/korvelin/tui/message_window.h"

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
        EXPECT_TRUE(io.Screen.Contains("File NIGHT1.RAW opened."));
        EXPECT_EQ(FileState(k), 1);
        EXPECT_EQ(HeaderPending(k), 1);
        EXPECT_EQ(FileType(k), 0);
        EXPECT_EQ(s.ReadFile("NIGHT1.RAW"), "");   // the test characters are gone

        k.Time.UTDate = "01-15-2026";   // kept current by the reading engine's clock
        WriteRawHeader(k, "c14", "j. smith", "clear");
        EXPECT_EQ(FileType(k), 2);
        EXPECT_EQ(HeaderPending(k), 0);

        ReadingRecord r = Reading(1234, "first star");
        WriteRawRecord(k, r);
        EXPECT_EQ(r.Comments, Blank20);   // a comment goes on one line only
        r.Counts = {1240, 0, 0, 0};
        WriteRawRecord(k, r);
    });
    EXPECT_EQ(s.Failure, "");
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
        const char* Answer;
        bool Replaced;
    } cases[] = {{"\r", false}, {"a\r", false}, {"A\r", false}, {"x\r", false}, {"r\r", true}, {"Replace\r", true}};
    for (const Case& c : cases) {
        Scenario s;
        // Saved in lower case, typed in upper case: the name shown is the
        // file's own.
        const std::string old = " FILENAME=NIGHT1.RAW              RAW OUTPUT DATA FILE FROM \"PMX3\"\r\n";
        s.WriteFile("night1.raw", old);
        s.script().When("Enter output file name:").Type("Night1\r");
        s.script().When("File night1.raw exists.  [A]ppend / [r]eplace?").Type(c.Answer);
        int status = s.Run([&](platform::Platform& io) {
            Korvelin k(io);
            OpenMessageWindow(k);
            OpenDataFile(k);
            EXPECT_TRUE(io.Screen.Contains("File night1.raw opened."));
            EXPECT_EQ(FileState(k), 1);
            EXPECT_EQ(HeaderPending(k), c.Replaced ? 1 : 0);
            // The write test leaves an existing file byte for byte as it was;
            // a replaced one starts empty.
            EXPECT_EQ(s.ReadFile("night1.raw"), c.Replaced ? "" : old) << c.Answer;
            // The reading engine asks for a header only while one is owed.
            if (HeaderPending(k)) WriteRawHeader(k, "c14", "me", "");
            ReadingRecord r = Reading(77);
            WriteRawRecord(k, r);
        });
        EXPECT_EQ(s.Failure, "") << c.Answer;
        EXPECT_EQ(status, 0);
        auto lines = Lines(s.ReadFile("night1.raw"));
        if (c.Replaced) {
            ASSERT_EQ(lines.size(), 5u) << c.Answer;
            EXPECT_EQ(lines[3], ColumnTitles);
            EXPECT_EQ(lines[4], LineOf(77));
        } else {
            EXPECT_EQ(s.ReadFile("night1.raw"), old + LineOf(77) + "\r\n") << c.Answer;
        }
        // The existing entry was used, not a second file beside it.
        auto entries = std::distance(std::filesystem::directory_iterator(s.Dir()), {});
        EXPECT_EQ(entries, 1);
    }
}

// Replace empties only a data file: a link is never followed to the file
// it names, a fifo is refused at once (open() would wait for a reader for
// good), and a file of some other kind is left as it is. Each says why.
TEST(DataFile, OnlyADataFileOfItsOwnIsOpenedOrReplaced) {
    const std::string dparms = "Standard\r\n0\r\nUT\r\n";
    const std::string oldData = " FILENAME=OLD.RAW              RAW OUTPUT DATA FILE FROM \"PMX3\"\r\n";
    struct Case {
        const char* Typed;
        const char* Refusal;   // empty: opened and replaced
        bool Replace;
    } cases[] = {
        {"link", "File LINK.RAW is a symbolic link: not opened!", false},
        {"pipe", "File PIPE.RAW is a FIFO: not opened!", false},
        {"dparms.cfg", "File DPARMS.CFG is not a data file: not replaced!", true},
        {"old", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed);
        Scenario s;
        s.WriteFile("DPARMS.CFG", dparms);
        s.WriteFile("OLD.RAW", oldData);
        std::filesystem::create_symlink(s.Dir() / "DPARMS.CFG", s.Dir() / "LINK.RAW");
        ASSERT_EQ(mkfifo((s.Dir() / "PIPE.RAW").c_str(), 0666), 0);
        s.script().When("Enter output file name:").Type(std::string(c.Typed) + "\r");
        if (c.Replace) s.script().When("exists.  [A]ppend / [r]eplace?").Type("r\r");
        int status = s.Run([&](platform::Platform& io) {
            Korvelin k(io);
            OpenMessageWindow(k);
            OpenDataFile(k);
            if (*c.Refusal != 0) {
                EXPECT_TRUE(io.Screen.Contains(c.Refusal)) << platform::testing::ScreenDump(io.Screen);
                EXPECT_EQ(FileState(k), 0);
            } else {
                EXPECT_TRUE(io.Screen.Contains("File OLD.RAW opened."));
            }
        });
        EXPECT_EQ(s.Failure, "");
        EXPECT_EQ(status, 0);
        EXPECT_EQ(s.ReadFile("DPARMS.CFG"), dparms);
        EXPECT_EQ(s.ReadFile("OLD.RAW"), *c.Refusal != 0 ? oldData : "");
    }
}

// One rule for every typed name: what stands before the last separator is
// the directory, only the rest gets the extension, and the name shown is
// the file used, relative to the observing directory. A name typed in the
// screen's characters names a UTF-8 file.
TEST(DataFile, TypedNamesWithAPathOrAccents) {
    struct Case {
        std::string Typed, OnDisk, Shown;
    } cases[] = {
        {"probe/night1", "probe/NIGHT1.RAW", "File probe/NIGHT1.RAW opened."},
        {"probe\\verylongname", "probe/VERYLONGNAME.RAW", "File probe/VERYLONGNAME.RAW opened."},
        {"probe/../up", "UP.RAW", "File UP.RAW opened."},
        {"nuit\x82", "NUIT\xC3\xA9.RAW", "File NUIT\x82.RAW opened."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed);
        Scenario s;
        std::filesystem::create_directory(s.Dir() / "probe");
        s.script().When("Enter output file name:").Type(c.Typed + "\r");
        int status = s.Run([&](platform::Platform& io) {
            Korvelin k(io);
            OpenMessageWindow(k);
            OpenDataFile(k);
            EXPECT_TRUE(io.Screen.Contains(c.Shown)) << platform::testing::ScreenDump(io.Screen);
        });
        EXPECT_EQ(s.Failure, "");
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(std::filesystem::is_regular_file(s.Dir() / c.OnDisk));
    }
}

// A fifo in place of the OList journal is passed by at once, never waited
// on, and the list opens from its first entry.
TEST(DataFile, AFifoForTheJournalIsPassedBy) {
    Scenario s;
    s.WriteFile("LIST.OLS", "FILE=LIST.OLS     ;USED AS SCHEDULE FOR OBJECTS\r\nCAT OBJECT     FLT\r\n");
    ASSERT_EQ(mkfifo((s.Dir() / "DATA.RAW.JNL").c_str(), 0666), 0);
    s.script().When("Enter output file name:").Type("data\r");
    s.script().When("Enter OList name:").Type("list\r");
    int status = s.Run([&](platform::Platform& io) {
        Korvelin k(io);
        OpenMessageWindow(k);
        OpenDataFile(k);
        OpenOList(k);
        EXPECT_TRUE(io.Screen.Contains("Journal DATA.RAW.JNL is a FIFO: ignored.")) << platform::testing::ScreenDump(io.Screen);
        EXPECT_TRUE(k.Files.OListOpen);
        EXPECT_EQ(k.Files.OListEntriesRead, 0);
    });
    EXPECT_EQ(s.Failure, "");
    EXPECT_EQ(status, 0);
}

// FastMode holds the data file open between its runs. Deleted then, what
// it took is kept before its descriptor goes, and the next record line
// follows it: nothing is lost, and no file is made without its header.
TEST(DataFile, AHeldFileDeletedBetweenRunsIsKeptBeforeItCloses) {
    Scenario s;
    s.script().When("Enter output file name:").Type("night\r");
    int status = s.Run([&](platform::Platform& io) {
        Korvelin k(io);
        OpenMessageWindow(k);
        OpenDataFile(k);
        WriteFastRecord(k, {1, "21:00:00.100", 10});
        SyncFastFile(k);
        std::filesystem::remove(s.Dir() / "NIGHT.RAW");
        ReadingRecord r = Reading(77);
        WriteRawRecord(k, r);
        EXPECT_TRUE(io.Screen.Contains("File NIGHT.RAW has gone: the reading is kept in NIGHT.RAW.KPT."));
    });
    EXPECT_EQ(s.Failure, "");
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(s.Exists("NIGHT.RAW"));
    std::vector<std::string> lines = Lines(s.ReadFile("NIGHT.RAW.KPT"));
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0].rfind("  FILENAME=NIGHT.RAW", 0), 0u);
    EXPECT_EQ(lines[5].substr(24), "   10");
    EXPECT_EQ(lines[6], LineOf(77));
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
        k.State.CompressionAsked = true;
        OpenOList(k);
        EXPECT_EQ(FileState(k), 2);
        OpenDataFile(k);
        EXPECT_TRUE(io.Screen.Contains("File FIRST.RAW closed."));
        EXPECT_TRUE(io.Screen.Contains("File SECOND.DAT opened."));
        EXPECT_FALSE(k.Files.OListOpen);
        EXPECT_EQ(k.State.CompressionAsked, 0);
        EXPECT_EQ(FileState(k), 1);
    });
    EXPECT_EQ(s.Failure, "");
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
        EXPECT_TRUE(io.Screen.Contains("File NIGHT2.RAW closed."));
        EXPECT_EQ(FileState(k), 0);
        EXPECT_EQ(FileType(k), 0);
        EXPECT_EQ(k.Files.DataFileName, "NIGHT2.RAW");
        OpenOList(k);
        RequireOList(k);
        ASSERT_EQ(FileState(k), 2);
        ReadingRecord r = Reading(5);
        WriteRawRecord(k, r);
    });
    EXPECT_EQ(s.Failure, "");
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
        k.Files.FileState = FilesOpen::OList;   // an OList selected, no data file ever opened
        ReadingRecord r = Reading(5, "note");
        WriteRawRecord(k, r);
        EXPECT_TRUE(io.Screen.Contains(std::string(NotRecordedMessage)));
        EXPECT_EQ(r.Comments, Blank20);
    });
    EXPECT_EQ(s.Failure, "");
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
        s.WriteFile("LOCKED.RAW", " FILENAME=LOCKED.RAW\r\n");
        chmod((s.Dir() / "LOCKED.RAW").c_str(), 0444);
        AsUnprivileged(s, [&] {
            s.script().When("Enter output file name:").Type("locked\r");
            s.script().When("File LOCKED.RAW exists.").Type(answer);
            int status = s.Run([&](platform::Platform& io) {
                Korvelin k(io);
                OpenMessageWindow(k);
                OpenDataFile(k);
                EXPECT_TRUE(io.Screen.Contains("File LOCKED.RAW cannot be written to!"));
                EXPECT_FALSE(io.Screen.Contains("opened."));
                EXPECT_EQ(FileState(k), 0);
            });
            EXPECT_EQ(s.Failure, "");
            EXPECT_EQ(status, 0);
            EXPECT_EQ(s.ReadFile("LOCKED.RAW"), " FILENAME=LOCKED.RAW\r\n");
        });
    }
}

// A file we may write but not read still exists: it is offered for
// appending, never taken for a new file and emptied.
TEST(DataFile, UnreadableFileIsStillAnExistingFile) {
    // Appended to; never replaced, for what it holds cannot be seen.
    for (bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replace" : "append");
        Scenario s;
        s.WriteFile("SECRET.RAW", "KEEP ME\r\n");
        chmod((s.Dir() / "SECRET.RAW").c_str(), 0222);
        AsUnprivileged(s, [&] {
            s.script().When("Enter output file name:").Type("secret\r");
            s.script().When("File SECRET.RAW exists.  [A]ppend / [r]eplace?").Type(replace ? "r\r" : "\r");
            int status = s.Run([&](platform::Platform& io) {
                Korvelin k(io);
                OpenMessageWindow(k);
                OpenDataFile(k);
                if (replace) {
                    EXPECT_TRUE(io.Screen.Contains("File SECRET.RAW cannot be read: not replaced!"));
                    EXPECT_EQ(FileState(k), 0);
                    return;
                }
                EXPECT_TRUE(io.Screen.Contains("File SECRET.RAW opened."));
                ReadingRecord r = Reading(9);
                WriteRawRecord(k, r);
            });
            EXPECT_EQ(s.Failure, "");
            EXPECT_EQ(status, 0);
        });
        chmod((s.Dir() / "SECRET.RAW").c_str(), 0644);
        EXPECT_EQ(s.ReadFile("SECRET.RAW"), replace ? "KEEP ME\r\n" : "KEEP ME\r\n" + LineOf(9) + "\r\n");
    }
}

TEST(DataFile, FullDiskEndsOnTheFatalScreen) {
    Scenario s;
    s.script().When("Enter output file name:").Type("full\r");
    int status = s.Run([&](platform::Platform& io) {
        Korvelin k(io);
        OpenMessageWindow(k);
        OpenDataFile(k);
        WriteRawHeader(k, "", "", "");
        io.Files.SetSpaceLeft(0);
        ReadingRecord r = Reading(5);
        WriteRawRecord(k, r);
        ADD_FAILURE() << "the record was taken as written";
    });
    EXPECT_EQ(s.Failure, "");
    EXPECT_EQ(status, ExitStatus::Fatal);
    EXPECT_TRUE(s.screen().Contains("Fatal error in execution:"));
    EXPECT_TRUE(s.screen().Contains("Disk full."));
}

// A disk with 50 bytes left when a record line of 98 is written: the line
// is not left half written, the file ends with the last whole line, and the
// program stops on the fatal screen. The same with no room for the header.
TEST(DataFile, AFullDiskLeavesOnlyWholeLines) {
    struct Case {
        const char* What;
        int RecordsWithRoom;   // records written before the disk fills, -1: the header does not fit
    } cases[] = {{"the second record stops short", 1}, {"the header finds no room", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Scenario s;
        s.script().When("Enter output file name:").Type("night\r");
        int status = s.Run([&](platform::Platform& io) {
            Korvelin k(io);
            OpenMessageWindow(k);
            OpenDataFile(k);
            if (c.RecordsWithRoom < 0) io.Files.SetSpaceLeft(50);
            WriteRawHeader(k, "", "", "");
            ReadingRecord first = Reading(1), second = Reading(2);
            WriteRawRecord(k, first);
            io.Files.SetSpaceLeft(50);
            WriteRawRecord(k, second);
            ADD_FAILURE() << "the record was taken as written";
        });
        EXPECT_EQ(s.Failure, "");
        EXPECT_EQ(status, ExitStatus::Fatal);
        EXPECT_TRUE(s.screen().Contains("Disk full.")) << platform::testing::ScreenDump(s.screen());
        std::string text = s.ReadFile("NIGHT.RAW");
        if (c.RecordsWithRoom < 0) {
            EXPECT_EQ(text, "");
            continue;
        }
        std::vector<std::string> lines = Lines(text);
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_EQ(lines[4], LineOf(1));
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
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
    EXPECT_EQ(s.Failure, "");
    EXPECT_EQ(status, 0);
    auto lines = Lines(s.ReadFile("NIGHT1.RAW"));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].substr(0, 20), " FILENAME=NIGHT1.RAW");
    EXPECT_EQ(lines[3], ColumnTitles);
    EXPECT_EQ(lines[4], LineOf(77));
}

}  // namespace
}  // namespace korvelin
