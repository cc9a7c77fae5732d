// The file steps behind the data file as the channel sees them: every line
// written is synced before its channel closes, and a failure at any write
// step ends as the error table says.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "korvelin/files/data_file.h"
#include "korvelin/files/fastmode_file.h"
#include "korvelin/screen/fatal_screen.h"
#include "platform/files.h"
#include "platform/testing/scenario.h"
#include "tests/korvelin/files/reading_fixture.h"
#include "tests/korvelin/tui/message_window.h"

namespace korvelin {
namespace {

using korvelin_test::OpenMessageWindow;
using korvelin_test::Reading;
using platform::FileStep;
using platform::testing::Lines;
using platform::testing::Scenario;
using E = platform::FileError;

// The probe hears the steps of other channels too; comparing with this number keeps them out of
// the record.
constexpr int Channel = AcquisitionFiles::DataChannel;

// The data channel's steps once armed, as letters (O, W, S, C), and the
// texts written; the first step of the kind asked for fails with its code.
struct DataChannelSteps {
    // While false, steps pass unrecorded and cannot fail, so a test can prepare its file before
    // the part it watches.
    bool Armed = false;
    std::string Steps;
    std::vector<std::string> Written;
    FileStep FailStep = FileStep::Open;
    // None means that no failure is planned, which is why the Open preset in FailStep does no harm
    // to tests that only record.
    platform::FileError FailCode = E::None;

    void Watch(platform::Files& files) {
        // The probe keeps the address of this object, so the object has to stay where it is while
        // the scenario runs.
        files.SetProbe([this](FileStep step, int channel, std::string_view text) {
            if (!Armed || channel != Channel) return E::None;
            // The letter is picked by the numeric value of the step, so the order here must follow
            // the enumerators of FileStep.
            static constexpr char Letters[] = {'O', 'W', 'S', 'C'};
            Steps += Letters[static_cast<int>(step)];
            // The text arrives as a view; it is copied so that it can still be compared after the
            // run.
            if (step == FileStep::Write) Written.emplace_back(text);
            // The step is recorded before this check, so a failed try shows up in Steps as well as
            // the one that follows it.
            if (step != FailStep || FailCode == E::None) return E::None;
            // Hands out the code once and leaves None behind: the same step works when it is tried
            // again.
            return std::exchange(FailCode, E::None);
        });
    }
};

// Opens NIGHT.RAW from the File menu, as new.
void OpenNight(Korvelin& k) {
    // OpenDataFile asks for the output file name, so a caller must have scripted that answer
    // before the run starts.
    OpenMessageWindow(k);
    OpenDataFile(k);
    k.Time.UTDate = "01-15-2026";
}

TEST(FileSteps, EveryRawLineIsSyncedBeforeItsChannelCloses) {
    Scenario s;
    DataChannelSteps watch;
    watch.Watch(s.Files);
    s.script().When("Enter output file name:").Type("night\r");
    int status = s.Run([&](platform::Platform& io) {
        Korvelin k(io);
        OpenNight(k);
        // Armed only after the file is open, so the opening done by the File menu is not in Steps
        // and the record starts with the header's W.
        watch.Armed = true;
        WriteRawHeader(k, "c14", "me", "clear");
        ReadingRecord first = Reading(100), second = Reading(200);
        WriteRawRecord(k, first);
        WriteRawRecord(k, second);
        CloseDataFile(k);
    });
    EXPECT_EQ(s.Failure, "");
    EXPECT_EQ(status, 0);
    // The header was written into the channel the File menu left open.
    EXPECT_EQ(watch.Steps, "WSC" "OWSC" "OWSC");
    // The header goes out as one write although it fills several lines, so the two records are
    // texts 1 and 2.
    ASSERT_EQ(watch.Written.size(), 3u);
    // The expected line is made from a fresh reading, which relies on the fixture giving equal
    // readings for equal arguments.
    EXPECT_EQ(watch.Written[1], RawRecordLine(Reading(100)));
    EXPECT_EQ(watch.Written[2], RawRecordLine(Reading(200)));
}

TEST(FileSteps, FastModePointsAreSyncedAtTheEndOfTheirRun) {
    Scenario s;
    DataChannelSteps watch;
    watch.Watch(s.Files);
    s.script().When("Enter output file name:").Type("night\r");
    int status = s.Run([&](platform::Platform& io) {
        Korvelin k(io);
        OpenNight(k);
        watch.Armed = true;
        // Nothing marks the run header as unwritten between the runs, so only the first run has a
        // fourth W, for the header. The second writes just its three points.
        for (int run = 0; run < 2; ++run) {
            for (int n = 1; n <= 3; ++n) WriteFastRecord(k, {n, "21:00:00.100", 10 * n});
            // The sync leaves the channel open: no C or O stands between the runs, and the single
            // C comes from CloseDataFile.
            SyncFastFile(k);
        }
        CloseDataFile(k);
    });
    EXPECT_EQ(s.Failure, "");
    EXPECT_EQ(status, 0);
    // The header and three points, synced; three more, synced; the close.
    EXPECT_EQ(watch.Steps, "WWWWS" "WWWS" "C");
}

// What is being done when the failure comes. FastPoint and FastRun carry out the same calls and
// differ only in the step that fails, a write or the sync at the end.
enum class Operation { Header, Record, FastPoint, FastRun, CloseFile };

TEST(FileSteps, AFailureAtEachWriteStepEndsWithItsMessage) {
    struct Case {
        const char* What;
        // The type is qualified because the member has the same name and would otherwise hide it
        // within the struct.
        korvelin::Operation Operation;
        FileStep Step;
        platform::FileError Code;
        const char* Message;
    } cases[] = {
        {"header written", Operation::Header, FileStep::Write, E::DiskFull, "Disk full."},
        {"header synced", Operation::Header, FileStep::Sync, E::MediaError, "Disk-media error"},
        {"header's channel closed", Operation::Header, FileStep::Close, E::NotReady, "Drive not ready."},
        {"record's channel opened", Operation::Record, FileStep::Open, E::AccessDenied,
         "Unable to open non-sharable network file."},
        {"record line written", Operation::Record, FileStep::Write, E::DiskFull, "Disk full."},
        {"record line synced", Operation::Record, FileStep::Sync, E::DeviceIO, "Device I/O error."},
        {"record's channel closed", Operation::Record, FileStep::Close, E::NotReady, "Drive not ready."},
        {"FastMode point written", Operation::FastPoint, FileStep::Write, E::DiskFull, "Disk full."},
        {"FastMode run synced", Operation::FastRun, FileStep::Sync, E::DeviceIO, "Device I/O error."},
        {"data file closed", Operation::CloseFile, FileStep::Close, E::NotReady, "Drive not ready."},
    };
    for (const Case& c : cases) {
        Scenario s;
        DataChannelSteps watch;
        watch.Watch(s.Files);
        s.script().When("Enter output file name:").Type("night\r");
        int status = s.Run([&](platform::Platform& io) {
            Korvelin k(io);
            OpenNight(k);
            // Every other operation starts from a file with its header already in it. The header
            // is written unarmed, so its own steps cannot use up the planned failure.
            if (c.Operation != Operation::Header) WriteRawHeader(k, "c14", "me", "clear");
            bool fast = c.Operation == Operation::FastPoint || c.Operation == Operation::FastRun ||
                        c.Operation == Operation::CloseFile;
            // A raw record closes its channel itself, while a FastMode run leaves it open. A run
            // is therefore written and synced here, still unarmed, to give CloseDataFile a channel
            // whose close can fail.
            if (c.Operation == Operation::CloseFile) {
                WriteFastRecord(k, {1, "21:00:00.100", 10});
                SyncFastFile(k);
            }
            watch.FailStep = c.Step;
            watch.FailCode = c.Code;
            // The failure is set up before the watch is armed, so the first matching step of the
            // operation below is the one that fails.
            watch.Armed = true;
            if (c.Operation == Operation::Header) WriteRawHeader(k, "c14", "me", "clear");
            ReadingRecord r = Reading(100);
            if (c.Operation == Operation::Record) WriteRawRecord(k, r);
            // CloseFile also sets fast but has written its point above; a second one here would
            // add armed steps ahead of the close.
            if (fast && c.Operation != Operation::CloseFile) {
                WriteFastRecord(k, {1, "21:00:00.100", 10});
                SyncFastFile(k);
            }
            if (c.Operation == Operation::CloseFile) CloseDataFile(k);
            // Reached only if the operation returns. A fatal failure leaves the run before this
            // line, with the status checked below.
            ADD_FAILURE() << c.What << ": the failure was taken for success";
        });
        EXPECT_EQ(s.Failure, "") << c.What;
        EXPECT_EQ(status, ExitStatus::Fatal) << c.What;
        // 25 is the length of the expected text. Both rows are cut to the length of what they
        // should hold, so anything further along the row is not compared.
        EXPECT_EQ(s.screen().RowText(1).substr(0, 25), "Fatal error in execution:") << c.What;
        EXPECT_EQ(s.screen().RowText(2).substr(0, std::string(c.Message).size()), c.Message) << c.What;
    }
}

TEST(FileSteps, AnUnlistedFailureIsToldAndTheStepTriedAgain) {
    // Writing one raw record goes through all four steps, O, W, S and C, so the same call can meet
    // each of the failures.
    for (FileStep step : {FileStep::Open, FileStep::Write, FileStep::Sync, FileStep::Close}) {
        Scenario s;
        DataChannelSteps watch;
        watch.Watch(s.Files);
        s.script().When("Enter output file name:").Type("night\r");
        int status = s.Run([&](platform::Platform& io) {
            Korvelin k(io);
            OpenNight(k);
            WriteRawHeader(k, "c14", "me", "clear");
            // Set after the header is written, so the failure falls on the record. It comes once,
            // and the try after it works, which is why the run ends with status 0.
            watch.FailStep = step;
            watch.FailCode = static_cast<platform::FileError>(5);   // a code of no listed meaning
            watch.Armed = true;
            ReadingRecord r = Reading(100);
            WriteRawRecord(k, r);
            EXPECT_TRUE(io.Screen.Contains("File does not exist!"));
        });
        const int index = static_cast<int>(step);
        EXPECT_EQ(s.Failure, "") << index;
        EXPECT_EQ(status, 0) << index;
        // The line is in the file once, and synced before its channel closed.
        std::vector<std::string> lines = Lines(s.ReadFile("NIGHT.RAW"));
        // Four header lines and the record. A retry that wrote the line twice would give six, and
        // one that lost it four.
        ASSERT_EQ(lines.size(), 5u) << index;
        EXPECT_EQ(lines[4], RawRecordLine(Reading(100))) << index;
        // The failed try is recorded too, so after a failed close the record may not end in CC: a
        // sync has to stand directly before the close that works.
        EXPECT_TRUE(watch.Steps.ends_with("SC")) << index << " " << watch.Steps;
    }
}

}  // namespace
}  // namespace korvelin
