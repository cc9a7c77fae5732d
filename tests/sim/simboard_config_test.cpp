// SIMBOARD.CFG: the settings it may hold and the errors it gives.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "sim/board_options.h"
#include "sim/simboard_config.h"
#include "platform/testing/scenario.h"

namespace sim {
namespace {

using platform::testing::Scenario;

// The file is written under a lower-case name and the reader is given only the file access object,
// so the name has to be found in either case too. The text mixes the case of names and values and
// pads one line with blanks on both sides.
TEST(SimBoardConfig, EverySettingInEitherCaseWithCommentsAndBlankLines) {
    Scenario s;
    s.WriteFile("simboard.cfg",
                "* the simulated board\r\n"
                "noise = off\r\n"
                "SEED=42\r\n"
                "\r\n"
                "  Rate3 = 1234.5  \r\n"
                "RATE10 = 0\r\n"
                "DARK = 7\r\n"
                "GAIN = lines\r\n"
                "ScaleSwitch = 10\r\n"
                "BOARD = MISSING\r\n");
    SimBoardConfig config;
    std::string error;
    ASSERT_TRUE(ReadSimBoardConfig(s.Files, config, error)) << error;
    EXPECT_FALSE(config.Noise);
    EXPECT_EQ(config.Seed, 42u);
    EXPECT_EQ(config.Rate[3], 1234.5);
    // Zero is the lowest rate accepted, so it must be stored as a value and not taken for a
    // setting that is absent.
    EXPECT_EQ(config.Rate[10], 0);
    EXPECT_EQ(config.Rate[1], SimBoardConfig{}.Rate[1]);   // not given: the default stays
    EXPECT_EQ(config.Dark, 7);
    EXPECT_EQ(config.Gain, SimBoardConfig::GainSource::Lines);
    EXPECT_EQ(config.ScaleSwitch, 10);
    EXPECT_FALSE(config.Present);
}

// A missing file is no failure: the reader returns true and the configuration holds the defaults,
// among them noise on and a board present.
TEST(SimBoardConfig, NoFileMeansTheBuiltInBoard) {
    Scenario s;
    SimBoardConfig config;
    std::string error;
    EXPECT_TRUE(ReadSimBoardConfig(s.Files, config, error));
    EXPECT_TRUE(config.Present);
    EXPECT_TRUE(config.Noise);
}

TEST(SimBoardConfig, TheSampleInTheSiteDirectoryStatesTheBuiltInValues) {
    Scenario s;
    s.CopyFromSource("site/SIMBOARD.CFG");
    SimBoardConfig config;
    // The fields are filled with other values first, so that a setting the sample leaves out is
    // noticed: a rate of -1, which the reader refuses in a file, would still stand and fail the
    // comparison below.
    config.Rate.fill(-1);
    config.Noise = false;
    config.Seed = 99;
    config.Dark = -1;
    config.Gain = SimBoardConfig::GainSource::Lines;
    config.ScaleSwitch = 0;
    config.Present = false;
    std::string error;
    ASSERT_TRUE(ReadSimBoardConfig(s.Files, config, error)) << error;
    SimBoardConfig builtIn;
    // Entry 0 has no setting, since RATE0 is refused, and the fill has overwritten it; so only
    // positions 1 to 10 are compared, not the whole arrays.
    for (int position = 1; position <= 10; ++position) EXPECT_EQ(config.Rate[position], builtIn.Rate[position]);
    EXPECT_EQ(config.Noise, builtIn.Noise);
    EXPECT_EQ(config.Seed, builtIn.Seed);
    EXPECT_EQ(config.Dark, builtIn.Dark);
    EXPECT_EQ(config.Gain, builtIn.Gain);
    EXPECT_EQ(config.ScaleSwitch, builtIn.ScaleSwitch);
    EXPECT_EQ(config.Present, builtIn.Present);
}

TEST(SimBoardConfig, ABadLineNamesTheFileTheLineAndWhatWasExpected) {
    struct Case {
        const char* Line;
        const char* Expected;
    } cases[] = {
        {"NOISE = MAYBE", "NOISE = ON or OFF"},
        {"SEED = -3", "SEED = a whole number"},
        {"SEED = 12x", "SEED = a whole number"},
        {"RATE0 = 5", "RATE1 to RATE10"},
        {"RATE11 = 5", "RATE1 to RATE10"},
        {"RATE4 = -1", "RATE4 = pulses per second"},
        // Rates no photometer gives would overflow the simulated counts.
        {"RATE1 = 1e300", "RATE1 = pulses per second (a number from 0 to 10000000)"},
        {"DARK = 10000001", "DARK = pulses per second"},
        {"DARK =", "DARK = pulses per second"},
        {"GAIN = AUTO", "GAIN = LINES or SWITCH"},
        {"SCALESWITCH = 50", "SCALESWITCH = 1, 10 or 100"},
        {"BOARD = ABSENT", "BOARD = PRESENT or MISSING"},
        {"COLOUR = RED", "one of NOISE, SEED"},
        {"NOISE OFF", "a line NAME = value"},
    };
    for (const Case& c : cases) {
        Scenario s;
        // The comment and the valid setting put the bad line third, so the number in the message
        // also shows that comment lines are counted.
        s.WriteFile("SIMBOARD.CFG", std::string("* comment\r\nNOISE = ON\r\n") + c.Line + "\r\n");
        SimBoardConfig config;
        std::string error;
        EXPECT_FALSE(ReadSimBoardConfig(s.Files, config, error)) << c.Line;
        // rfind from position 0 can match only at the very start, so this is a test for the
        // prefix.
        EXPECT_EQ(error.rfind("SIMBOARD.CFG line 3: expected ", 0), 0u) << error;
        EXPECT_NE(error.find(c.Expected), std::string::npos) << error;
        // The message must also quote the line as it was written, with its own spelling and
        // spacing.
        EXPECT_NE(error.find(c.Line), std::string::npos) << error;
    }
}

// A configuration file of the board that is there but cannot be used says
// what it is, and an editor's byte-order mark is named on its line.
TEST(BoardOptions, AnUnreadableConfigurationSaysWhy) {
    // MakeBoard reads both files. When SKY.CFG is the bad one there is no SIMBOARD.CFG at all,
    // which is allowed, so the error can only come from the sky file.
    for (std::string name : {"SIMBOARD.CFG", "SKY.CFG"}) {
        struct Case {
            const char* What;
            // Puts the unusable thing where the file should be. The functions hold name by
            // reference, so they must be called within the same turn of the outer loop.
            std::function<void(Scenario&)> Prepare;
            std::string Error;
        } cases[] = {
            {"directory", [&](Scenario& s) { std::filesystem::create_directory(s.Dir() / name); },
             name + " is a directory"},
            {"fifo", [&](Scenario& s) { mkfifo((s.Dir() / name).c_str(), 0666); }, name + " is a FIFO"},
            {"mark", [&](Scenario& s) { s.WriteFile(name, "\xEF\xBB\xBF* comment\r\n"); },
             name + " line 1: the file begins with a UTF-8 byte-order mark; save it without one."},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(name + " " + c.What);
            Scenario s;
            c.Prepare(s);
            std::string error;
            // Nothing ever writes to the fifo, so an ordinary blocking open for reading would hang
            // here instead of failing.
            EXPECT_EQ(MakeBoard(BoardChoice{}, 0x300, s.Clock, s.Files, error), nullptr);
            EXPECT_EQ(error, c.Error);
        }
    }
}

TEST(BoardOptions, TheBoardAndTraceOptions) {
    BoardChoice choice;
    EXPECT_EQ(choice.Kind, "sim");
    EXPECT_TRUE(ParseBoardOption("--board=devport", choice));
    EXPECT_EQ(choice.Kind, "devport");
    EXPECT_TRUE(ParseBoardOption("--board-trace=ports.txt", choice));
    EXPECT_EQ(choice.TraceFile, "ports.txt");
    // A refused option must leave the choice as it was: the last check would see isa if the value
    // were stored before it was checked.
    EXPECT_FALSE(ParseBoardOption("--board=isa", choice));
    EXPECT_FALSE(ParseBoardOption("--board-trace=", choice));
    EXPECT_FALSE(ParseBoardOption("--help", choice));
    EXPECT_EQ(choice.Kind, "devport");
}

TEST(BoardOptions, MakeBoardGivesTheSimulatorOrTheConfigurationError) {
    Scenario s;
    std::string error;
    // The directory is still empty, so this is the built-in board; the same call fails below once
    // a bad file is there.
    EXPECT_NE(MakeBoard(BoardChoice{}, 0x300, s.Clock, s.Files, error), nullptr);
    s.WriteFile("SIMBOARD.CFG", "BOARD = GONE\r\n");
    EXPECT_EQ(MakeBoard(BoardChoice{}, 0x300, s.Clock, s.Files, error), nullptr);
    EXPECT_EQ(error.rfind("SIMBOARD.CFG line 1:", 0), 0u) << error;
}

TEST(BoardOptions, TheTraceFileGetsEveryAccess) {
    Scenario s;
    BoardChoice choice;
    choice.TraceFile = (s.Dir() / "trace.txt").string();
    std::string error;
    auto bus = MakeBoard(choice, 0x300, s.Clock, s.Files, error);
    ASSERT_NE(bus, nullptr) << error;
    bus->Out(0x307, 0x72);
    s.Clock.Advance(0.25);
    bus->In(0x302);
    // The file is read while the bus is still alive, so each line must have reached it by now and
    // not wait in a buffer for the destructor. Ports are written as offsets from the base, 0x307
    // as 7, and the quarter second as 250.000 milliseconds.
    EXPECT_EQ(s.ReadFile("trace.txt"), "0.000 out 7 72\n250.000 in 2 01\n");
}

// The trace replaces only an earlier trace: it never follows a link, never
// empties a file of another kind, and never waits on a fifo; each refusal
// names the file and says why.
TEST(BoardOptions, TheTraceReplacesOnlyATrace) {
    // The contents of a file that is no trace. It is tried by its own name and as the target of
    // the link.
    const std::string dparms = "Standard\r\n0\r\nUT\r\n";
    struct Case {
        const char* Name;
        const char* Refusal;   // empty: the trace is written
    } cases[] = {
        {"old.txt", ""},
        {"empty.txt", ""},
        {"new.txt", ""},
        {"DPARMS.CFG", "it exists and is not a board trace (not replaced)"},
        {"link.txt", "it is a symbolic link"},
        {"pipe.txt", "it is a FIFO"},
        {"/dev/null", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Scenario s;
        s.WriteFile("DPARMS.CFG", dparms);
        s.WriteFile("old.txt", "0.000 out 7 72\n250.000 in 2 01\n");
        s.WriteFile("empty.txt", "");
        std::filesystem::create_symlink(s.Dir() / "DPARMS.CFG", s.Dir() / "link.txt");
        ASSERT_EQ(mkfifo((s.Dir() / "pipe.txt").c_str(), 0666), 0);
        BoardChoice choice;
        // A name that starts with a slash is used as it stands; the others are placed in the
        // scenario's directory.
        choice.TraceFile = c.Name[0] == '/' ? std::string(c.Name) : (s.Dir() / c.Name).string();
        std::string error;
        auto bus = MakeBoard(choice, 0x300, s.Clock, s.Files, error);
        // Checked for every row, before the refusal is looked at: opening link.txt for writing in
        // the ordinary way would follow it and empty this file.
        EXPECT_EQ(s.ReadFile("DPARMS.CFG"), dparms);
        if (*c.Refusal != 0) {
            EXPECT_EQ(bus, nullptr);
            EXPECT_EQ(error, "cannot write the board trace " + choice.TraceFile + ": " + c.Refusal);
            continue;
        }
        ASSERT_NE(bus, nullptr) << error;
        bus->Out(0x307, 0x36);
        if (c.Name[0] != '/') {
            // Exactly one line is expected, so the two lines old.txt held before must be gone, not
            // added to. /dev/null is left out because nothing can be read back from it.
            EXPECT_EQ(s.ReadFile(c.Name), "0.000 out 7 36\n");
        }
    }
}

}  // namespace
}  // namespace sim
