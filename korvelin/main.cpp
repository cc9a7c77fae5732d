// KORVELIN: the acquisition program the observer runs at the telescope.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "korvelin/context/korvelin.h"
#include "korvelin/control/parameter_file.h"
#include "korvelin/control/startup.h"
#include "platform/board/board_options.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/terminal/terminal_console.h"

namespace {

constexpr const char* Usage =
    "Usage: korvelin [--board=sim|port|devport] [--board-trace=FILE]\n"
    "\n"
    "Runs the photometer in the current directory, which holds DPARMS.CFG,\n"
    "FILTERS.CFG and KORVELIN.HLP; data files are written there too.\n"
    "\n"
    "  --board=sim      a simulated interface board (the default; SIMBOARD.CFG\n"
    "                   in the directory sets it up)\n"
    "  --board=port     the real board through the I/O ports (needs root or\n"
    "                   CAP_SYS_RAWIO; the rights are dropped at once)\n"
    "  --board=devport  the real board through /dev/port\n"
    "  --board-trace=FILE  writes every port access to FILE\n"
    "  --help           this text\n"
    "  --version        the program's version\n";

}  // namespace

int main(int argc, char** argv) {
    platform::BoardChoice choice;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help") {
            std::fputs(Usage, stdout);
            return korvelin::ExitStatus::Normal;
        }
        if (arg == "--version") {
            std::puts("korvelin 2.0");
            return korvelin::ExitStatus::Normal;
        }
        if (!platform::ParseBoardOption(arg, choice)) {
            std::fprintf(stderr, "korvelin: unknown option %s (try --help)\n", argv[i]);
            return korvelin::ExitStatus::BadConfiguration;
        }
    }

    platform::SystemClock clock;
    platform::Files files;
    // The board comes first: taking the port rights must happen before
    // anything else runs, and its base port is item 4 of DPARMS.CFG.
    std::string error;
    std::unique_ptr<platform::PortBus> bus =
        platform::MakeBoard(choice, korvelin::PeekBasePort(files), clock, files, error);
    if (!bus) {
        std::fprintf(stderr, "korvelin: %s\n", error.c_str());
        return choice.kind == "sim" ? korvelin::ExitStatus::BadConfiguration : korvelin::ExitStatus::Board;
    }

    auto console = platform::terminal::TerminalConsole::Open(error);
    if (!console) {
        std::fprintf(stderr, "korvelin: %s\n", error.c_str());
        return korvelin::ExitStatus::Fatal;
    }

    platform::Platform io(*console, clock, files, bus.get());
    auto k = std::make_unique<korvelin::Korvelin>(io);
    int status = korvelin::ExitStatus::Normal;
    std::string crash;
    try {
        korvelin::StartUp(*k);
    } catch (const platform::ProgramEnd& end) {
        status = end.status;
    } catch (const std::exception& e) {
        crash = e.what();
        status = korvelin::ExitStatus::Fatal;
    }
    io.files.CloseAll();
    console->Shutdown(io.screen, status != 0);
    if (!crash.empty()) std::fprintf(stderr, "korvelin: %s\n", crash.c_str());
    return status;
}
