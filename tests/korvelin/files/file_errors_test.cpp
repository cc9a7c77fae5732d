// What a failed file step leads to: the fatal screen for a known failure,
// a bounded number of tries for any other.
#include <gtest/gtest.h>

#include "korvelin/screen/fatal_screen.h"
#include "korvelin/files/file_errors.h"
#include "platform/files.h"
#include "platform/testing/scenario.h"
#include "tests/korvelin/tui/message_window.h"

namespace korvelin {
namespace {

using platform::testing::Scenario;

using korvelin_test::OpenMessageWindow;

TEST(FileErrors, KnownCodesHaveTheirMessages) {
    EXPECT_EQ(FileErrorMessage(platform::FileError::DiskFull), "Disk full.");
    EXPECT_EQ(FileErrorMessage(platform::FileError::PastEnd), "Input past end of file");
    EXPECT_EQ(FileErrorMessage(platform::FileError::NotReady), "Drive not ready.");
    EXPECT_EQ(FileErrorMessage(platform::FileError::AccessDenied), "Unable to open non-sharable network file.");
    // A code outside the table gives an empty text. Code 5 of this list is the one FlakyStep below
    // fails with, so the tries it counts are those for an unlisted failure.
    for (int unlisted : {1, 5, 54, 60, 63, 77}) EXPECT_EQ(FileErrorMessage(static_cast<platform::FileError>(unlisted)), "") << unlisted;
}

// A step failing with an unlisted code a given number of times, then working.
struct FlakyStep {
    // How many calls fail before the step starts to work; from then on it keeps working.
    int Failures;
    int Calls = 0;
    // The call is counted before the comparison. With Failures at 4, calls 1 to 4 return code 5
    // and call 5 returns None.
    platform::FileError operator()() { return ++Calls <= Failures ? static_cast<platform::FileError>(5) : platform::FileError::None; }
};

TEST(FileErrors, UnlistedFailureIsTriedAgain) {
    Scenario s;
    FlakyStep step{4};
    int status = s.Run([&](platform::Platform& io) {
        Korvelin k(io);
        OpenMessageWindow(k);
        // The count is read from step after the run, so it goes in by reference: counts made in a
        // copy would leave step.Calls at 0 here.
        RetryFileStep(k, std::ref(step));
        EXPECT_TRUE(io.Screen.Contains("File does not exist!"));
    });
    EXPECT_EQ(s.Failure, "");
    EXPECT_EQ(status, 0);
    // Four failures and the try that works: a success on the fifth try still counts, and the run
    // ends normally.
    EXPECT_EQ(step.Calls, 5);
}

TEST(FileErrors, PersistentFailureEndsAfterFiveTries) {
    Scenario s;
    // Far more failures than the tries allowed, so only the bound can end the loop.
    FlakyStep step{1000};
    int status = s.Run([&](platform::Platform& io) {
        Korvelin k(io);
        OpenMessageWindow(k);
        RetryFileStep(k, std::ref(step));
    });
    EXPECT_EQ(s.Failure, "");
    EXPECT_EQ(status, ExitStatus::Fatal);
    EXPECT_EQ(step.Calls, 5);
    EXPECT_TRUE(s.screen().Contains("Fatal error in execution:"));
    EXPECT_TRUE(s.screen().Contains("File does not exist!"));
}

TEST(FileErrors, KnownFailureEndsAtOnce) {
    Scenario s;
    int calls = 0;
    int status = s.Run([&](platform::Platform& io) {
        Korvelin k(io);
        OpenMessageWindow(k);
        // The comma counts the call first and then yields the code. One call in the end shows that
        // a listed code is not tried again.
        RetryFileStep(k, [&] { return ++calls, platform::FileError::NotReady; });
    });
    EXPECT_EQ(s.Failure, "");
    EXPECT_EQ(status, ExitStatus::Fatal);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(s.screen().Contains("Drive not ready."));
}

}  // namespace
}  // namespace korvelin
