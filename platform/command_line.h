// The command-line conventions every program of the package follows:
//
//   -h, --help     the usage text on standard output; exit status 0
//   --version      "PROGRAM VERSION" on standard output (the version of the
//                  build, from platform/version.h); exit status 0
//   --             ends the options; every later argument is an operand
//   anything wrong (an unknown option, a value missing or not expected, too
//                  few or too many operands, a value the program refuses):
//                  one line "PROGRAM: what is wrong (try 'PROGRAM --help')"
//                  on standard error; exit status ExitCode::WrongOption (64)
//
// Options are long ("--board=port" or "--board port") or short ("-o FILE",
// "-oFILE"); they may stand before, between and after the operands, and are
// taken in order, so --help or --version after a wrong option is not seen.
//
// A program declares its options and hands argv over:
//
//   constexpr platform::OptionSpec Options[] = {
//       {"--board", platform::OptionValue::Required, "KIND"},
//       {"--plot", platform::OptionValue::Required, "FILE", "-p"},
//       {"--night"},
//   };
//   const platform::CommandSpec Command{"korvelin-reduce", Usage, Options, 1, -1, "DATAFILE..."};
//
//   int main(int argc, char** argv) {
//       platform::ParsedCommandLine line;
//       if (auto status = platform::ParseCommandLine(Command, argc, argv, line)) return *status;
//       for (const auto& [name, value] : line.Options) { ... name is the long form ... }
//       if (bad value) return platform::WrongUsage(Command.Program, "unknown board \"" + value + "\"");
//
// A program whose main is a library's (an INDI driver's) calls
// StandardOption for each argument before handing argv to the library.
#pragma once

#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/exit_status.h"

namespace platform {

enum class OptionValue { None, Required };

struct OptionSpec {
    std::string_view Name;                   // the long form, "--board"
    OptionValue Value = OptionValue::None;
    std::string_view ValueName = {};         // "FILE", for the messages
    std::string_view ShortName = {};         // "-o", or empty
};

struct CommandSpec {
    std::string_view Program;                // "korvelin", as messages and --version name it
    std::string_view Usage;                  // the whole --help text, ending in a line end
    std::span<const OptionSpec> Options = {};
    int MinOperands = 0;
    int MaxOperands = 0;                     // -1: any number
    std::string_view OperandsName = {};      // "SOURCE OUTPUT", for the messages
};

struct ParsedCommandLine {
    // The options in the order given, each by its long name with its value
    // (empty for an option without one).
    std::vector<std::pair<std::string, std::string>> Options;
    std::vector<std::string> Operands;

    bool Has(std::string_view name) const;
    // The value of the last one of that name; empty when not given.
    std::string Value(std::string_view name) const;
};

// Reads the arguments after argv[0]. Returns nothing when the program is to
// go on with what it found in line; returns the exit status when it is to
// end at once: 0 after --help or --version, WrongOption after the one-line
// message on err.
std::optional<int> ParseCommandLine(const CommandSpec& command, int argc, const char* const* argv,
                                    ParsedCommandLine& line, std::ostream& out = std::cout,
                                    std::ostream& err = std::cerr);
inline std::optional<int> ParseCommandLine(const CommandSpec& command, int argc, char** argv,
                                           ParsedCommandLine& line, std::ostream& out = std::cout,
                                           std::ostream& err = std::cerr) {
    return ParseCommandLine(command, argc, const_cast<const char* const*>(argv), line, out, err);
}

// -h, --help or --version alone: answers it on out and returns 0; any other
// argument returns nothing.
std::optional<int> StandardOption(const CommandSpec& command, std::string_view argument,
                                  std::ostream& out = std::cout);

// A wrong argument the program found itself: the one line on err; returns
// ExitCode::WrongOption for main to return.
int WrongUsage(std::string_view program, std::string_view message, std::ostream& err = std::cerr);

// "PROGRAM VERSION", as --version prints it.
std::string VersionLine(std::string_view program);

}  // namespace platform
