// MARQUEL on a real terminal, in the current (observing) directory.
#include <cstdio>
#include <memory>
#include <string>

#include "marquel/marquel.h"
#include "platform/clock.h"
#include "platform/command_line.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/terminal/terminal_console.h"

namespace {

constexpr const char* Usage =
    "Usage: marquel [--help | --version]\n"
    "\n"
    "Writes an observing list (OList) for KORVELIN, block by block: a filter\n"
    "sequence, whether the block is differential photometry, then the objects.\n"
    "Run it in the observing directory: it reads MARQUEL.CFG there (JOHNSON or\n"
    "STANDARD filter system) and writes the list file under the name you type.\n"
    "\n"
    "  -h, --help  this text\n"
    "  --version   the program's version\n";

const platform::CommandSpec Command{"marquel", Usage};

}  // namespace

int main(int argc, char** argv) {
    platform::ParsedCommandLine line;
    // A returned status means the command line has already settled the run, so main ends with it
    // before the terminal is opened.
    if (auto status = platform::ParseCommandLine(Command, argc, argv, line)) return *status;

    std::string error;
    std::unique_ptr<platform::terminal::TerminalConsole> console = platform::terminal::TerminalConsole::Open(error);
    // The reason goes to stderr on the normal screen, since there is no console to draw on and
    // nothing yet to shut down.
    if (!console) {
        std::fprintf(stderr, "marquel: %s\n", error.c_str());
        return platform::ExitCode::NoTerminal;
    }
    platform::SystemClock clock;
    platform::Files files(std::filesystem::current_path());
    platform::Platform io(*console, clock, files);
    int status = 0;
    try {
        // The normal way out is io.End, which arrives below as a ProgramEnd: status 0 after the
        // sign-off, 1 after CriticalError.
        marquel::Run(io);
    } catch (const platform::ProgramEnd& end) {
        status = end.Status;
    } catch (...) {
        // Files and terminal are given back here, before the rethrow. An exception that leaves
        // main ends in std::terminate, and the destructors of main's locals cannot be relied on to
        // run then.
        io.Files.CloseAll();
        console->Shutdown(io.Screen, true);
        throw;
    }
    // The program's last words stay on the normal screen, as they stayed on
    // the PC's: the sign-off, or the critical-error screen.
    console->Shutdown(io.Screen, true);
    return status;
}
