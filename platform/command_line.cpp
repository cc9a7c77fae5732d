/*
 * Turns argv into options and operands, or into an exit status when the program is to end at once.
 * ParseCommandLine makes one pass from left to right: it answers the standard options, looks the
 * others up in the program's table and stores what it finds. The operand count is checked after
 * that pass, so a wrong option is reported before a wrong number of operands. The first error ends
 * the parse with one message from WrongUsage.
 */
#include "platform/command_line.h"

#include "platform/version.h"

namespace platform {

namespace {

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

const OptionSpec* FindLong(const CommandSpec& command, std::string_view name) {
    for (const OptionSpec& o : command.Options) {
        if (o.Name == name) return &o;
    }
    return nullptr;
}

const OptionSpec* FindShort(const CommandSpec& command, std::string_view name) {
    for (const OptionSpec& o : command.Options) {
        if (!o.ShortName.empty() && o.ShortName == name) return &o;
    }
    return nullptr;
}

std::string ValueName(const OptionSpec& o) { return o.ValueName.empty() ? "a value" : std::string(o.ValueName); }

}  // namespace

bool ParsedCommandLine::Has(std::string_view name) const {
    for (const auto& option : Options) {
        if (option.first == name) return true;
    }
    return false;
}

// Later entries overwrite earlier ones, so a repeated option takes its last value. An option
// without a value gives the same empty string as one not given; Has tells them apart.
std::string ParsedCommandLine::Value(std::string_view name) const {
    std::string value;
    for (const auto& option : Options) {
        if (option.first == name) value = option.second;
    }
    return value;
}

std::string VersionLine(std::string_view program) { return std::string(program) + " " + PackageVersion; }

int WrongUsage(std::string_view program, std::string_view message, std::ostream& err) {
    err << program << ": " << message << " (try '" << program << " --help')\n";
    err.flush();
    return ExitCode::WrongOption;
}

std::optional<int> StandardOption(const CommandSpec& command, std::string_view argument, std::ostream& out) {
    if (argument == "-h" || argument == "--help") {
        out << command.Usage;
    } else if (argument == "--version") {
        out << VersionLine(command.Program) << "\n";
    } else {
        return std::nullopt;
    }
    out.flush();
    return ExitCode::Success;
}

std::optional<int> ParseCommandLine(const CommandSpec& command, int argc, const char* const* argv,
                                    ParsedCommandLine& line, std::ostream& out, std::ostream& err) {
    line = {};
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            // "-" alone is an operand too: the usual name for standard input.
            line.Operands.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Tested before the table and before the operand count, so --help works even where
        // operands are required.
        if (auto status = StandardOption(command, arg, out)) return status;

        std::string_view name = arg, value;
        bool valueAttached = false;
        const OptionSpec* option = nullptr;
        if (arg[1] == '-') {
            // Split at the first "=", so "--plot=a=b" gives the value "a=b".
            if (std::size_t eq = arg.find('='); eq != std::string_view::npos) {
                name = arg.substr(0, eq);
                value = arg.substr(eq + 1);
                valueAttached = true;
            }
            option = FindLong(command, name);
        } else {
            // A short option: "-o", or "-oFILE" with its value attached.
            name = arg.substr(0, 2);
            option = FindShort(command, name);
            if (option != nullptr && arg.size() > 2) {
                value = arg.substr(2);
                valueAttached = true;
            }
        }
        // StandardOption matches whole arguments only, so "--help=x" gets this far; without this
        // case it would be reported as unknown.
        if (option == nullptr && valueAttached && (name == "--help" || name == "--version")) {
            return WrongUsage(command.Program, "option " + std::string(name) + " takes no value", err);
        }
        if (option == nullptr) {
            // A short option was cut to two characters for the lookup; the message shows the whole
            // argument as typed, "-xyz" and not "-x".
            if (arg[1] != '-' && arg.size() > 2) name = arg;
            return WrongUsage(command.Program, "unknown option " + std::string(name), err);
        }
        if (option->Value == OptionValue::None) {
            if (valueAttached) {
                return WrongUsage(command.Program, "option " + std::string(option->Name) + " takes no value", err);
            }
        } else if (!valueAttached) {
            if (i + 1 >= argc) {
                return WrongUsage(command.Program,
                                  "option " + std::string(name) + " needs " + ValueName(*option), err);
            }
            // The next argument is the value whatever it looks like, even "--" or "--help";
            // stepping i past it keeps it from being read again as an option or operand.
            value = argv[++i];
        }
        // Catches both "--board=" and a separate empty argument, so a stored option of this kind
        // has a value that is not empty.
        if (option->Value == OptionValue::Required && value.empty()) {
            return WrongUsage(command.Program, "option " + std::string(name) + " needs " + ValueName(*option), err);
        }
        // Stored under the long name even when the short one was typed, so Has and Value need only
        // the long form.
        line.Options.emplace_back(std::string(option->Name), std::string(value));
    }

    int count = static_cast<int>(line.Operands.size());
    if (count < command.MinOperands) {
        std::string what = command.OperandsName.empty() ? std::string("an argument")
                                                         : std::string(command.OperandsName);
        return WrongUsage(command.Program, count == 0 ? what + " expected" : "too few arguments: " + what + " expected",
                          err);
    }
    if (command.MaxOperands >= 0 && count > command.MaxOperands) {
        // The maximum is also the index of the first operand too many: with 2 allowed and 3 given,
        // Operands[2] is named.
        return WrongUsage(command.Program, "unexpected argument " + Quoted(line.Operands[command.MaxOperands]), err);
    }
    return std::nullopt;
}

}  // namespace platform
