// KORVELIN: the acquisition program the observer runs at the telescope.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "korvelin/context/korvelin.h"
#include "korvelin/control/parameter_file.h"
#include "korvelin/control/startup.h"
#include "sim/board_options.h"
#include "platform/board_lock.h"
#include "platform/clock.h"
#include "platform/command_line.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/program_clock.h"
#include "platform/shared_files.h"
#include "platform/site_templates.h"
#include "platform/terminal/terminal_console.h"

namespace {

// The option names stand both here and in Options, so a change to one needs the same change in the
// other.
constexpr const char* Usage =
    "Usage: korvelin [--board=sim|port|devport] [--board-trace=FILE]\n"
    "       korvelin --init DIR\n"
    "\n"
    "Runs the photometer in the current directory, the observing directory,\n"
    "which holds DPARMS.CFG and FILTERS.CFG; data files are written there too.\n"
    "The help file is read from there, else from the installed one.\n"
    "\n"
    "  --board=sim      a simulated interface board (the default; SIMBOARD.CFG\n"
    "                   in the directory sets it up)\n"
    "  --board=port     the real board through the I/O ports (needs root or\n"
    "                   CAP_SYS_RAWIO; the rights are dropped at once)\n"
    "  --board=devport  the real board through /dev/port\n"
    "  --board-trace=FILE  writes every port access to FILE\n"
    "  --init DIR       makes DIR a ready observing directory from the installed\n"
    "                   templates (files already there are kept)\n"
    "  -h, --help       this text\n"
    "  --version        the program's version\n";

constexpr platform::OptionSpec Options[] = {
    {"--board", platform::OptionValue::Required, "sim, port or devport"},
    {"--board-trace", platform::OptionValue::Required, "a FILE"},
    {"--init", platform::OptionValue::Required, "a DIR"},
};
const platform::CommandSpec Command{"korvelin", Usage, Options};

// korvelin --init DIR: the templates copied, the observer told what was
// written and where the help file comes from.
int InitObservingDirectory(const std::filesystem::path& given, const std::vector<std::filesystem::path>& shared) {
    // The error code keeps absolute() from throwing; main has no handler around this call.
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::absolute(given, ec).lexically_normal();
    if (dir.filename().empty() && dir.has_parent_path()) dir = dir.parent_path();   // "." gives "/dir/"
    platform::TemplateReport report = platform::CopySiteTemplates(dir, shared);
    if (report.Files.empty()) {
        std::fprintf(stderr, "korvelin: %s\n", report.Error.c_str());
        return korvelin::ExitStatus::Fatal;
    }
    // The report is written before completeness is checked, so after a partial copy the observer
    // still sees what was done, and the exit status is Fatal.
    platform::WriteTemplateReport(std::cout, dir, report);
    std::filesystem::path help = platform::FindSharedFile("KORVELIN.HLP", shared);
    if (!help.empty()) std::cout << "The help file is read from " << help.string() << ".\n";
    if (!report.Complete()) {
        std::fprintf(stderr, "korvelin: %s is not ready: not every template could be written\n", dir.c_str());
        return korvelin::ExitStatus::Fatal;
    }
    // When the comparison fails, the error code makes it false and the longer "cd" form is
    // printed.
    bool here = std::filesystem::equivalent(dir, std::filesystem::current_path(ec), ec);
    std::cout << (here ? std::string("To observe: korvelin") : "To observe there: cd " + dir.string() + " && korvelin")
              << "\n";
    return korvelin::ExitStatus::Normal;
}

}  // namespace

// Sets up clock, files, lock, board and console in that order, then hands them to the program. The
// locals are destroyed in reverse, so the order of declaration matters: the board goes before the
// lock that reserves it, and before the clock and files it was made with. Each failed step ends
// the run with its own status and a line on stderr.
int main(int argc, char** argv) {
    platform::ParsedCommandLine line;
    // A status returned here ends the run at once; only without one does line hold options to act
    // on.
    if (auto status = platform::ParseCommandLine(Command, argc, argv, line)) return *status;
    sim::BoardChoice choice;
    // Every option but --init is put back into its "--board=sim" form for the board's own parser.
    // This runs before --init is acted on, so a wrong board is refused there too.
    for (const auto& [name, value] : line.Options) {
        if (name == "--init") continue;
        if (!sim::ParseBoardOption(name + "=" + value, choice)) {
            return platform::WrongUsage(Command.Program, "unknown board \"" + value + "\" (sim, port or devport)");
        }
    }
    std::vector<std::filesystem::path> shared = platform::SharedFileDirectories();
    if (line.Has("--init")) return InitObservingDirectory(line.Value("--init"), shared);

    // The simulated board and the real ones may need different clocks, so the choice of board must
    // be settled before this.
    std::unique_ptr<platform::Clock> clock = platform::ProgramClock(choice.Kind == "sim");
    platform::Files files;
    // The board comes first: taking the port rights must happen before
    // anything else runs, and its base port is item 4 of DPARMS.CFG.
    std::string error;
    const int basePort = korvelin::PeekBasePort(files);
    // One program drives a board at a time: the lock is held until the end.
    std::unique_ptr<platform::BoardLock> lock = platform::BoardLock::Take(choice.Kind, basePort, "", "korvelin", error);
    if (!lock) {
        std::fprintf(stderr, "korvelin: %s\n", error.c_str());
        return korvelin::ExitStatus::BoardInUse;
    }
    std::unique_ptr<platform::PortBus> bus =
        sim::MakeBoard(choice, basePort, *clock, files, error);
    if (!bus) {
        std::fprintf(stderr, "korvelin: %s\n", error.c_str());
        // A simulated board that cannot be made counts as a configuration fault, a real one as a
        // board fault.
        return choice.Kind == "sim" ? korvelin::ExitStatus::BadConfiguration : korvelin::ExitStatus::Board;
    }

    // Opened only after the board is ready, so the messages above go to an ordinary terminal.
    auto console = platform::terminal::TerminalConsole::Open(error);
    if (!console) {
        std::fprintf(stderr, "korvelin: %s\n", error.c_str());
        return platform::ExitCode::NoTerminal;
    }

    // The bus is passed as a plain pointer and stays owned by main, so it must outlive io and the
    // program object built on it.
    platform::Platform io(*console, *clock, files, bus.get());
    auto k = std::make_unique<korvelin::Korvelin>(io);
    k->SharedDirectories = shared;
    int status = korvelin::ExitStatus::Normal;
    std::string crash;
    // The whole session runs inside StartUp. It ends by returning, which leaves the status Normal,
    // or by a ProgramEnd carrying its own status. That handler stands first, so a deliberate end
    // cannot be taken for a crash.
    try {
        korvelin::StartUp(*k);
    } catch (const platform::ProgramEnd& end) {
        status = end.Status;
    } catch (const std::exception& e) {
        // The text is copied because the exception is gone after the handler, and it is printed
        // only once the console has been shut down.
        crash = e.what();
        status = korvelin::ExitStatus::Fatal;
    }
    // Runs after every outcome caught above, so data files are closed before the screen is given
    // up, even after a crash.
    io.Files.CloseAll();
    console->Shutdown(io.Screen, status != 0);
    if (!crash.empty()) std::fprintf(stderr, "korvelin: %s\n", crash.c_str());
    // Said on the screen when it happened; said again where it outlasts the screen.
    if (std::string_view problem = bus->Problem(); !problem.empty()) {
        // The text is a view without a promised terminator, so its length is passed along. A board
        // problem is reported here but does not change the exit status.
        std::fprintf(stderr, "korvelin: %.*s\n", static_cast<int>(problem.size()), problem.data());
    }
    return status;
}
