// The command-line conventions every program shares: help and version on
// standard output with status 0, anything wrong in one line on standard
// error with the one wrong-option status, options and operands as given.
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/version.h"

namespace platform {
namespace {

// The third field is the name that messages use for a missing value, as in "option --board needs
// KIND". An entry with a name alone is a flag and refuses a value. --help and --version are not
// listed, yet the parser knows them.
constexpr OptionSpec Options[] = {
    {"--board", OptionValue::Required, "KIND"},
    {"--plot", OptionValue::Required, "FILE", "-p"},
    {"--night"},
};
constexpr const char* Usage = "Usage: prog [--board=KIND] [--plot FILE] [--night] DATAFILE...\n";
// One to two operands are accepted. The last field names the operand when there are too few:
// "DATAFILE expected".
const CommandSpec Command{"prog", Usage, Options, 1, 2, "DATAFILE"};

// One command line and all it must lead to. What doubles as the test's name, so it must be unique
// and made of letters and digits. Options and Operands are compared only when Status is -1.
struct Case {
    const char* What;
    std::vector<const char*> Args;
    int Status;   // -1: the program goes on
    std::string Out, Err;
    std::vector<std::pair<std::string, std::string>> Options = {};
    std::vector<std::string> Operands = {};
};

std::string Wrong(const std::string& message) { return "prog: " + message + " (try 'prog --help')\n"; }

class CommandLine : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLine, AnswersOrHandsOver) {
    const Case& c = GetParam();
    // The program's name goes first, as in main's argv. No null pointer closes the array, so the
    // count passed along is its only bound.
    std::vector<const char*> argv{"prog"};
    argv.insert(argv.end(), c.Args.begin(), c.Args.end());
    std::ostringstream out, err;
    ParsedCommandLine line;
    std::optional<int> status =
        ParseCommandLine(Command, static_cast<int>(argv.size()), argv.data(), line, out, err);
    EXPECT_EQ(status.value_or(-1), c.Status);
    EXPECT_EQ(out.str(), c.Out);
    EXPECT_EQ(err.str(), c.Err);
    if (!status) {
        EXPECT_EQ(line.Options, c.Options);
        EXPECT_EQ(line.Operands, c.Operands);
    }
}

const std::string VersionText = std::string("prog ") + PackageVersion + "\n";

// Arguments are judged from left to right and the first decisive one settles the status, hence 0
// for "--help --bogus" and 64 for "--bogus --help". Help and version are answered even without the
// operand that is otherwise required. Options may stand between operands, and a repeated one is
// kept each time, in order.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    ::testing::Values(
        Case{"Help", {"--help"}, 0, Usage, ""},
        Case{"ShortHelp", {"night.raw", "-h"}, 0, Usage, ""},
        Case{"Version", {"--version"}, 0, VersionText, ""},
        Case{"HelpWinsOverALaterMistake", {"--help", "--bogus"}, 0, Usage, ""},
        Case{"AMistakeBeforeHelpIsReported", {"--bogus", "--help"}, 64, "", Wrong("unknown option --bogus")},
        Case{"UnknownShort", {"-x", "a"}, 64, "", Wrong("unknown option -x")},
        Case{"UnknownShortWithMore", {"-xyz"}, 64, "", Wrong("unknown option -xyz")},
        Case{"ValueAttached", {"--board=port", "a"}, -1, "", "", {{"--board", "port"}}, {"a"}},
        Case{"ValueFollows", {"a", "--board", "port"}, -1, "", "", {{"--board", "port"}}, {"a"}},
        Case{"ValueMissingAtTheEnd", {"a", "--board"}, 64, "", Wrong("option --board needs KIND")},
        Case{"ValueEmpty", {"a", "--board="}, 64, "", Wrong("option --board needs KIND")},
        Case{"FlagWithAValue", {"a", "--night=yes"}, 64, "", Wrong("option --night takes no value")},
        Case{"VersionWithAValue", {"--version=2"}, 64, "", Wrong("option --version takes no value")},
        Case{"ShortWithValue", {"-p", "x.png", "a", "-py.png"}, -1, "", "",
             {{"--plot", "x.png"}, {"--plot", "y.png"}}, {"a"}},
        Case{"InOrderAndFlags", {"--night", "a", "b", "--board=sim"}, -1, "", "",
             {{"--night", ""}, {"--board", "sim"}}, {"a", "b"}},
        Case{"DoubleDashEndsOptions", {"--", "--help"}, -1, "", "", {}, {"--help"}},
        Case{"DashAloneIsAnOperand", {"-"}, -1, "", "", {}, {"-"}},
        Case{"NoOperand", {"--night"}, 64, "", Wrong("DATAFILE expected")},
        Case{"TooManyOperands", {"a", "b", "c"}, 64, "", Wrong("unexpected argument \"c\"")}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.What); });

// The table's cases run under the suite name Cases/CommandLine, so this plain test can use
// CommandLine without a clash.
TEST(CommandLine, LastValueAndStandardOptionAlone) {
    ParsedCommandLine line;
    line.Options = {{"--plot", "a.png"}, {"--night", ""}, {"--plot", "b.png"}};
    EXPECT_TRUE(line.Has("--night"));
    EXPECT_FALSE(line.Has("--board"));
    EXPECT_EQ(line.Value("--plot"), "b.png");
    // An absent option gives the same empty text as a flag that was given, so only Has tells the
    // two apart.
    EXPECT_EQ(line.Value("--board"), "");

    // What a program whose main belongs to a library uses.
    std::ostringstream out;
    EXPECT_EQ(StandardOption(Command, "--version", out), 0);
    EXPECT_EQ(out.str(), VersionText);
    // Only the standard spellings are answered; for anything else the caller gets no status and
    // goes on.
    EXPECT_EQ(StandardOption(Command, "-v", out), std::nullopt);

    std::ostringstream err;
    // A program that finds a bad value by itself reports it in the same form as the parser.
    EXPECT_EQ(WrongUsage("prog", "unknown board \"x\"", err), ExitCode::WrongOption);
    EXPECT_EQ(err.str(), Wrong("unknown board \"x\""));
}

}  // namespace
}  // namespace platform
