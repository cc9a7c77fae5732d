// indi_pmx_photometer: the INDI driver of the PMX photometers. indiserver
// starts it and speaks INDI's XML with it over its standard input and
// output; its standard error is the server's log.
#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <indidevapi.h>

#include "indi/pmx_driver.h"
#include "platform/command_line.h"
#include "platform/end_signal.h"

namespace {

constexpr const char* Usage =
    "Usage: indi_pmx_photometer [-d DIR] [-v]\n"
    "\n"
    "The INDI driver of the PMX photometers. It is not run by hand: the INDI\n"
    "server starts it and serves the device \"PMX Photometer\" to its clients,\n"
    "on TCP port 7624 unless told otherwise:\n"
    "\n"
    "  indiserver indi_pmx_photometer\n"
    "\n"
    "The observing directory (DPARMS.CFG, FILTERS.CFG, SIMBOARD.CFG, the data\n"
    "files) is the directory the driver starts in, or the one given here; no\n"
    "client can change it.\n"
    "\n"
    "  -d, --directory DIR   the observing directory\n"
    "  -v           more of libindi's own messages on standard error\n"
    "  -h, --help   this text\n"
    "  --version    the program's version\n";

constexpr platform::OptionSpec Options[] = {
    {"--verbose", platform::OptionValue::None, {}, "-v"},
    {"--directory", platform::OptionValue::Required, "DIR", "-d"},
};
const platform::CommandSpec Command{"indi_pmx_photometer", Usage, Options, 0, 0};

// libindidriver reaches the driver only through the free functions below,
// so the one device lives behind them. main makes it, with the observing
// directory of the command line, before libindi's loop calls in.
pmx_indi::PmxPhotometer& Device(const std::string& directory = {}) {
    static pmx_indi::PmxPhotometer device(directory);
    return device;
}

}  // namespace

// The command line is the package's; the rest is libindidriver's own main,
// which reads the server's XML and runs the event loop.
int main(int argc, char** argv) {
    // Before any thread: an end signal is heard by the event loop, which
    // keeps what was counted and lets the board go.
    platform::HoldEndSignals();
    platform::ParsedCommandLine line;
    if (auto status = platform::ParseCommandLine(Command, argc, argv, line)) return *status;
    std::string directory;
    for (const auto& [name, value] : line.Options)
        if (name == "--directory") directory = value;
    std::error_code ec;
    if (!directory.empty() && !std::filesystem::is_directory(directory, ec))
        return platform::WrongUsage(Command.Program, "no directory " + directory);
    Device(directory);
    using Main = int (*)(int, char**);
    auto indiMain = reinterpret_cast<Main>(dlsym(RTLD_NEXT, "main"));
    if (!indiMain) {
        std::fprintf(stderr, "indi_pmx_photometer: libindidriver has no main: %s\n", dlerror());
        return 1;
    }
    char verboseFlag[] = "-v";
    std::vector<char*> args{argv[0]};
    if (line.Has("--verbose")) args.push_back(verboseFlag);
    args.push_back(nullptr);
    return indiMain(static_cast<int>(args.size()) - 1, args.data());
}

void ISGetProperties(const char* dev) { Device().ISGetProperties(dev); }

void ISNewSwitch(const char* dev, const char* name, ISState* states, char* names[], int n) {
    Device().ISNewSwitch(dev, name, states, names, n);
}

void ISNewText(const char* dev, const char* name, char* texts[], char* names[], int n) {
    Device().ISNewText(dev, name, texts, names, n);
}

void ISNewNumber(const char* dev, const char* name, double values[], char* names[], int n) {
    Device().ISNewNumber(dev, name, values, names, n);
}

void ISNewBLOB(const char* dev, const char* name, int sizes[], int blobsizes[], char* blobs[], char* formats[],
               char* names[], int n) {
    Device().ISNewBLOB(dev, name, sizes, blobsizes, blobs, formats, names, n);
}

void ISSnoopDevice(XMLEle* root) { Device().ISSnoopDevice(root); }
