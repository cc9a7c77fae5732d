// Start-up, its fatal screens and the way out through File > Exit.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "korvelin/context/korvelin.h"
#include "korvelin/control/parameter_file.h"
#include "korvelin/control/startup.h"
#include "sim/simulated_board.h"
#include "platform/testing/scenario.h"
#include "formats/text.h"

namespace korvelin {
namespace {

using platform::testing::Scenario;

// Columns count from 1 as on the screen, while substr counts from 0, so At(shot, 20, 15, 3) takes
// offsets 14 to 16. Columns are passed as they appear on screen. A column more than one past the
// row's end makes substr throw, and a length running over the end gives a shorter text.
std::string At(const platform::Screen& screen, int row, int column, int length) {
    return screen.RowText(row).substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(length));
}

// Every line gets its own ending, the last one included, so CrLf({"7"}) gives "7\r\n" and an empty
// string in the list becomes a blank line of its own.
std::string CrLf(std::initializer_list<std::string> lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

TEST(StartUp, BuildsTheScreenAsksTheScaleAndEndsThroughExit) {
    Scenario s;
    s.CopyFromSource("site/DPARMS.CFG");
    s.CopyFromSource("site/FILTERS.CFG");
    // The board runs on the scenario's clock, so the two share one time. Io holds only the board's
    // address, so the board has to stay alive for the whole run.
    sim::SimulatedBoard board(s.Clock);
    s.Io.Ports = &board;
    Korvelin k(s.Io);
    platform::Screen shot;
    // The whole script is laid down before Run starts the program, and each When holds back the
    // steps after it until its text is seen. The screen is copied into shot halfway through
    // because the program clears it on the way out.
    s.script()
        .When("What is the current Scale setting?")
        .Type("10\r")
        .Idle(0.1)
        .Do([&](platform::Platform& io) { shot = io.Screen; })
        .AltLetter('f')
        .When("Exit")
        .Type("x");
    int status = s.Run([&](platform::Platform&) { StartUp(k); });
    EXPECT_EQ(s.Failure, "");
    EXPECT_EQ(status, ExitStatus::Normal);

    // The row is compared as a whole, all 80 columns, so a menu title that moves by one column
    // fails here.
    EXPECT_EQ(shot.RowText(1), "   File  Object  Run  Parms  Filter  Setup                      Help            ");
    for (const char* title : {"Instrument Status", "Time", "Message", "Count Status"})
        EXPECT_TRUE(shot.Contains(title)) << title;
    // The fields are read together with their padding: "1  " would not match if a digit of an
    // earlier, longer value were left behind it.
    EXPECT_EQ(At(shot, 20, 15, 3), "1  ");          // interval
    EXPECT_EQ(At(shot, 21, 15, 3), "1.0");          // integration
    EXPECT_EQ(At(shot, 22, 15, 3), "10 ");          // scale
    EXPECT_EQ(At(shot, 23, 15, 3), "ON ");          // AutoObject
    EXPECT_EQ(At(shot, 24, 15, 3), "ON ");          // AutoSky
    EXPECT_EQ(At(shot, 20, 40, 10), "Default   ");
    EXPECT_EQ(At(shot, 21, 40, 1), "A");
    EXPECT_EQ(At(shot, 22, 40, 12), "U           ");
    EXPECT_EQ(At(shot, 23, 40, 7), "SKY    ");
    EXPECT_EQ(At(shot, 24, 40, 8), "None    ");
    // Seventeen characters end just before the last digit of the seconds, so the check holds from
    // 21:00:00 to 21:00:09, however far the clock has moved by the time of the copy.
    EXPECT_EQ(At(shot, 20, 58, 17), "UT Time:  21:00:0");
    EXPECT_EQ(k.State.CatalogCheck, 1);
    EXPECT_EQ(k.State.FilterNumber, 1);
    // This is the answer typed to the scale question, "10" and Enter, after it has reached the
    // board settings.
    EXPECT_EQ(k.Instrument.Board.ScaleSetting, 10);
    EXPECT_EQ(k.State.FInterval, 10);

    // The program ends on a cleared grey-on-black screen.
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(s.screen().RowText(row), std::string(80, ' '));
    // RowText tells nothing about colour, so blank rows alone would not prove the cleared screen
    // grey on black. One cell in the middle is sampled for that.
    EXPECT_EQ(s.screen().Get(12, 40).Attr, platform::Attribute(7, 0));
    EXPECT_FALSE(s.Io.Keyboard.TrapIsOn(platform::Trap::F1));
}

// No board at the base port: the observer is told before the scale
// question, and the program still runs.
TEST(StartUp, SaysSoBeforeTheScaleQuestionWhenNoBoardAnswers) {
    Scenario s;
    s.CopyFromSource("site/DPARMS.CFG");
    s.CopyFromSource("site/FILTERS.CFG");
    sim::SimBoardConfig missing;
    missing.Present = false;
    sim::SimulatedBoard board(s.Clock, missing);
    s.Io.Ports = &board;
    Korvelin k(s.Io);
    // This turns true only inside the Do step. A run that never shows the board message leaves it
    // false and fails the check below.
    bool beforeTheQuestion = false;
    s.script()
        .When("No response from the photometer interface board.")
        .Do([&](platform::Platform& io) { beforeTheQuestion = !io.Screen.Contains("Scale setting?"); })
        .When("What is the current Scale setting?")
        .Type("1\r")
        .AltLetter('f')
        .When("Exit")
        .Type("x");
    // Without a board the program still takes the scale answer, opens its menu and leaves by the
    // same Exit item, so the status is the normal one.
    EXPECT_EQ(s.Run([&](platform::Platform&) { StartUp(k); }), ExitStatus::Normal);
    EXPECT_EQ(s.Failure, "");
    EXPECT_TRUE(beforeTheQuestion);
    EXPECT_EQ(k.Instrument.Board.ScaleSetting, 1);
}

// The shipped observing directory: the scale mode of DPARMS.CFG and the
// gain source of SIMBOARD.CFG belong together (auto scale drives the gain
// lines and needs the SCALE switch at 100; manual scale reads the switch).
TEST(StartUp, TheShippedScaleModeAndSimulatedBoardAgree) {
    // Nothing is run here and no board is attached: the two configuration files are only parsed
    // and their settings compared.
    Scenario s;
    for (const char* name : {"DPARMS.CFG", "FILTERS.CFG", "SIMBOARD.CFG"}) s.CopyFromSource(std::string("site/") + name);
    sim::SimBoardConfig config;
    std::string error;
    // ASSERT stops the test at once, because after a failed read the comparisons below would say
    // nothing about the shipped file.
    ASSERT_TRUE(sim::ReadSimBoardConfig(s.Files, config, error)) << error;
    Korvelin k(s.Io);
    ReadParameterFile(k);
    using Gain = sim::SimBoardConfig::GainSource;
    // Which branch runs depends on the shipped DPARMS.CFG. The switch position is checked for auto
    // scale alone, as manual scale takes whatever position it reads.
    if (k.Instrument.Board.AutoScale) {
        EXPECT_EQ(config.Gain, Gain::Lines);
        EXPECT_EQ(config.ScaleSwitch, 100);
    } else {
        EXPECT_EQ(config.Gain, Gain::Switch);
    }
}

TEST(DispatchCommand, FilterItemsMoveTheWheelAndUnlistedNumbersDoNothing) {
    Scenario s;
    s.CopyFromSource("site/DPARMS.CFG");
    s.CopyFromSource("site/FILTERS.CFG");
    sim::SimulatedBoard board(s.Clock);
    s.Io.Ports = &board;
    Korvelin k(s.Io);
    s.script().When("What is the current Scale setting?").Type("1\r");
    // Initialise is called in place of StartUp, so commands can be dispatched one at a time
    // without the menu. The expectations stand inside the lambda because they look at the state
    // between two commands.
    int status = s.Run([&](platform::Platform&) {
        Initialise(k);
        DispatchCommand(k, 5, 4);
        EXPECT_EQ(board.WheelPosition(), 4);
        EXPECT_EQ(k.State.FilterNumber, 4);
        EXPECT_EQ(k.State.FilterName, "R           ");
        // The text is kept after the filter move, so the comparison below covers just the unlisted
        // numbers.
        std::string before = s.screen().Text();
        // The pairs name a menu and an item in it. {5, 0} lies in the Filter menu, where a wrongly
        // accepted number could move the wheel, and {1, 4} stands right beside Exit at {1, 5}.
        for (auto [menu, item] : {std::pair{5, 0}, {0, 0}, {1, 4}, {2, 4}, {3, 2}, {6, 6}, {7, 3}, {8, 1}})
            DispatchCommand(k, menu, item);
        EXPECT_EQ(board.WheelPosition(), 4);
        EXPECT_EQ(s.screen().Text(), before);
        EXPECT_EQ(k.State.Running, 1);
        DispatchCommand(k, 1, 5);   // Exit
        EXPECT_EQ(k.State.Running, 0);
    });
    EXPECT_EQ(s.Failure, "");
    EXPECT_EQ(status, 0);
}

// Each case prepares a directory, starts the program without any scripted keys and compares the
// exit status and the top of the final screen.
TEST(StartUp, EndsOnItsFixedScreens) {
    const std::string site = CrLf({"* site", "Standard", " 0", "UT", "&H300"});
    std::string manyComments;
    for (int i = 0; i < 101; ++i) manyComments += "* comment\r\n";
    // Rows must hold at least one entry, since the trace below reads the first. Prepare is for
    // directories that the two file fields cannot describe, and stays empty in the other cases.
    struct Case {
        bool Filters;
        std::string Dparms;   // empty: no DPARMS.CFG
        int Status;
        std::vector<std::string> Rows;   // the screen's first rows
        std::function<void(Scenario&)> Prepare = {};
    } cases[] = {
        // FILTERS.CFG is checked first, even when DPARMS.CFG is missing too.
        {false, "", ExitStatus::MissingFile,
         {"Fatal error: The file FILTERS.CFG is not in the current directory.",
          "If you cannot find your FILTERS.CFG file, see section II.2 of the",
          "control software manual for the format of the file.  From that you",
          "can use any standard text editor to write a new file.", "",
          "You can also find a default FILTERS.CFG file on the install disk",
          "for your control software.  The file may be copied directly from", "the disk.",
          "\"korvelin --init .\" copies the installed templates into this directory."}},
        {true, "", ExitStatus::MissingFile,
         {"Fatal error: The file DPARMS.CFG is not in the current directory.",
          "If you cannot find your DPARMS.CFG file, see section II.1 of the PMX",
          "control software manual for the format of the file.  From that you",
          "can use any standard text editor to write a new file.",
          "\"korvelin --init .\" copies the installed templates into this directory."}},
        {true, site + CrLf({"", "10", "Manual"}), ExitStatus::Fatal,
         {"Fatal error in execution:", "Error in DPARMS.CFG:  Invalid Hardware type:  0 on line 6.", "", ""}},
        {true, site + CrLf({"7"}), ExitStatus::Fatal,
         {"Fatal error in execution:", "Error in DPARMS.CFG:  Invalid Hardware type:  7 on line 6.", "", ""}},
        {true, site + CrLf({" 1", " 10"}), ExitStatus::BadConfiguration,
         {"Fatal error: The file DPARMS.CFG cannot be used.",
          "Line 8: the file ends before item 7,", "the scale mode (Manual or Auto).", "",
          "Correct the file with any standard text editor and start KORVELIN again."}},
        {true, CrLf({"Standard", " 0", "UT", "40000", "1", "10", "Manual"}), ExitStatus::BadConfiguration,
         {"Fatal error: The file DPARMS.CFG cannot be used.",
          "Line 4: a number from -32768 to 32767 was expected for item 4,", "the base I/O port (such as &H300)."}},
        {true, manyComments + CrLf({"Standard"}), ExitStatus::BadConfiguration,
         {"Fatal error: The file DPARMS.CFG cannot be used.",
          "Line 101: more than 100 comment lines stand before item 1,",
          "the display mode (Standard or NightMode)."}},
        // A file that is there but cannot be read, or begins with an
        // editor's byte-order mark, is named for what it is; --init would
        // keep it, so it is not offered.
        {true, "", ExitStatus::BadConfiguration,
         {"Fatal error: The file DPARMS.CFG cannot be used.", "DPARMS.CFG is a directory.", "",
          "Make it a readable text file and start KORVELIN again."},
         [](Scenario& s) { std::filesystem::create_directory(s.Dir() / "DPARMS.CFG"); }},
        {true, "\xEF\xBB\xBF" + site + CrLf({" 1", " 10", "Manual"}), ExitStatus::BadConfiguration,
         {"Fatal error: The file DPARMS.CFG cannot be used.",
          "Line 1: the file begins with a UTF-8 byte-order mark; save it without one.", "", "",
          "Correct the file with any standard text editor and start KORVELIN again."}},
        {false, "", ExitStatus::BadConfiguration,
         {"Fatal error: The file FILTERS.CFG cannot be used.", "FILTERS.CFG is a FIFO.", "",
          "Make it a readable text file and start KORVELIN again."},
         [](Scenario& s) { mkfifo((s.Dir() / "FILTERS.CFG").c_str(), 0666); }},
        {false, "", ExitStatus::BadConfiguration,
         {"Fatal error: The file FILTERS.CFG cannot be used.",
          "Line 1: the file begins with a UTF-8 byte-order mark; save it without one.", "", "",
          "Correct the file with any standard text editor and start KORVELIN again."},
         [](Scenario& s) { s.WriteFile("FILTERS.CFG", "\xEF\xBB\xBFU,1\r\nB,1\r\n"); }},
    };
    // A fresh scenario for each case keeps the files and the screen of one case out of the next.
    for (const Case& c : cases) {
        Scenario s;
        if (c.Filters) s.CopyFromSource("site/FILTERS.CFG");
        if (!c.Dparms.empty()) s.WriteFile("DPARMS.CFG", c.Dparms);
        // Prepare comes after the ordinary files and before the start-up. The cases using it leave
        // the name they create free, as creating a directory or a FIFO fails where a file already
        // stands.
        if (c.Prepare) c.Prepare(s);
        Korvelin k(s.Io);
        int status = s.Run([&](platform::Platform&) { StartUp(k); });
        SCOPED_TRACE(c.Rows[0] + " / " + (c.Rows.size() > 1 ? c.Rows[1] : ""));
        EXPECT_EQ(s.Failure, "");
        EXPECT_EQ(status, c.Status);
        // Screen rows are padded to 80 columns, so they are trimmed before the comparison. Entry 0
        // belongs to row 1, and an empty entry asks for a blank row.
        for (std::size_t i = 0; i < c.Rows.size(); ++i)
            EXPECT_EQ(formats::TrimRight(s.screen().RowText(static_cast<int>(i) + 1)), c.Rows[i]);
        // The row after the last expected one must be blank, so a message with an extra line
        // directly below is caught. With three entries that is row 4; rows further down are not
        // compared.
        EXPECT_EQ(s.screen().RowText(static_cast<int>(c.Rows.size()) + 1), std::string(80, ' '));
        EXPECT_EQ(s.screen().Get(1, 1).Attr, platform::Attribute(7, 0));
        EXPECT_EQ(s.ReadFile("DPARMS.CFG"), c.Dparms);   // nothing written
        // The parameter channel has to be closed on every one of these endings, also when reading
        // stops in the middle of the file.
        EXPECT_FALSE(s.Io.Files.IsOpen(AcquisitionFiles::ParameterChannel));
    }
}

// A DPARMS.CFG the observer may not read is no missing one: the message
// says why it cannot be read (--init would leave it as it is). Root reads
// any file, so the start-up runs in a child that has given root up.
TEST(StartUp, AnUnreadableParameterFileSaysSo) {
    Scenario s;
    s.CopyFromSource("site/FILTERS.CFG");
    s.WriteFile("DPARMS.CFG", CrLf({"Standard", " 0", "UT", "&H300", " 1", " 10", "Manual"}));
    // Mode 0200 leaves the owner write permission only, so the file exists and opening it for
    // reading is refused. Its contents are valid, which leaves the permission as the sole cause of
    // the message.
    chmod((s.Dir() / "DPARMS.CFG").c_str(), 0200);
    auto check = [&] {
        Korvelin k(s.Io);
        int status = s.Run([&](platform::Platform&) { StartUp(k); });
        EXPECT_EQ(status, ExitStatus::BadConfiguration);
        EXPECT_EQ(formats::TrimRight(s.screen().RowText(1)), "Fatal error: The file DPARMS.CFG cannot be used.");
        EXPECT_EQ(formats::TrimRight(s.screen().RowText(2)), "DPARMS.CFG cannot be read (Permission denied).");
    };
    // An ordinary user is already refused by the file mode, so no child process is needed.
    if (geteuid() != 0) {
        check();
        return;
    }
    // The directory and FILTERS.CFG are opened up while still root, since FILTERS.CFG is checked
    // first and must be readable. The group goes before the user, because without root the group
    // could no longer be changed. Failed expectations in the child do not reach the parent, so the
    // exit code carries them: 0 for success, 1 for a failed check, 2 if root could not be given
    // up.
    EXPECT_EXIT(
        {
            chmod(s.Dir().c_str(), 0777);
            chmod((s.Dir() / "FILTERS.CFG").c_str(), 0644);
            if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(2);
            check();
            _exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace korvelin
