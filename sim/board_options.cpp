/*
 * Turns command line options into a working port bus. ParseBoardOption is given one argument at a
 * time and collects the results in a BoardChoice; MakeBoard then opens that board and, if a trace
 * file is named, wraps it in TracedBoard, which passes each call through the trace. The caller
 * owns the bus returned, and with it whatever it wraps.
 */
#include "sim/board_options.h"

#include <utility>

#include "astro/sky_file.h"
#include "platform/board/dev_port.h"
#include "platform/board/direct_ports.h"
#include "sim/simboard_config.h"
#include "sim/simulated_board.h"
#include "platform/board/trace_file.h"
#include "platform/board/tracing_bus.h"

namespace sim {

namespace {

// The trace owns the board it watches and its file.
class TracedBoard : public platform::PortBus {
public:
    TracedBoard(std::unique_ptr<platform::PortBus> inner, std::unique_ptr<std::ostream> file, platform::Clock& clock, int basePort,
                std::string name)
        : inner_(std::move(inner)), file_(std::move(file)), trace_(*inner_, clock, *file_, basePort, std::move(name)) {}
    std::uint8_t In(std::uint16_t port) override { return trace_.In(port); }
    void Out(std::uint16_t port, std::uint8_t value) override { trace_.Out(port, value); }
    std::string_view Problem() const override { return trace_.Problem(); }
    void PointAt(std::string_view object, bool sky) override { trace_.PointAt(object, sky); }
    void PointAtPlace(double ra, double dec, bool moving) override { trace_.PointAtPlace(ra, dec, moving); }

private:
    // The order of these members matters: trace_ is built from the board and the file, so both
    // must be in place before it, and it is destroyed before they are.
    std::unique_ptr<platform::PortBus> inner_;
    std::unique_ptr<std::ostream> file_;
    platform::board::TracingBus trace_;
};

}  // namespace

// Both prefixes end in "=", so --board-trace= is not mistaken for --board=. A refused argument
// leaves choice as it was, and of two valid options of the same sort the later one holds.
bool ParseBoardOption(std::string_view arg, BoardChoice& choice) {
    constexpr std::string_view board = "--board=";
    constexpr std::string_view trace = "--board-trace=";
    if (arg.substr(0, board.size()) == board) {
        std::string_view kind = arg.substr(board.size());
        if (kind != "sim" && kind != "port" && kind != "devport") return false;
        choice.Kind = std::string(kind);
        return true;
    }
    if (arg.substr(0, trace.size()) == trace) {
        std::string_view file = arg.substr(trace.size());
        // An empty name is refused because MakeBoard reads an empty TraceFile as no trace.
        if (file.empty()) return false;
        choice.TraceFile = std::string(file);
        return true;
    }
    return false;
}

std::unique_ptr<platform::PortBus> MakeBoard(const BoardChoice& choice, int basePort, platform::Clock& clock, platform::Files& files,
                                   std::string& error) {
    std::unique_ptr<platform::PortBus> bus;
    if (choice.Kind == "sim") {
        sim::SimBoardConfig config;
        if (!sim::ReadSimBoardConfig(files, config, error)) return nullptr;
        std::optional<astro::SkyFile> sky;
        if (!astro::ReadSkyFile(files, astro::SkyFileName, sky, error)) return nullptr;
        bus = std::make_unique<sim::SimulatedBoard>(clock, config, std::move(sky));
    } else if (choice.Kind == "port") {
        bus = platform::board::DirectPorts::Open(basePort, error);
    } else if (choice.Kind == "devport") {
        bus = platform::board::DevPort::Open(basePort, error);
    } else {
        // ParseBoardOption lets only the three kinds through; this catches a BoardChoice filled in
        // some other way.
        error = "unknown board \"" + choice.Kind + "\" (sim, port or devport)";
    }
    // The failures of both Open calls and of an unknown kind end here, with bus still null.
    if (!bus) return nullptr;
    if (choice.TraceFile.empty()) return bus;

    // Opened after root is gone, so the file belongs to the observer.
    auto file = platform::board::OpenTraceFile(choice.TraceFile, error);
    // The board opened above is released with bus on this return.
    if (!file) return nullptr;
    return std::make_unique<TracedBoard>(std::move(bus), std::move(file), clock, basePort, choice.TraceFile);
}

}  // namespace sim
