// The board's registers and the timed waits that pace the stepper and the
// gate.
#include "korvelin/instrument/board_protocol.h"
#include "platform/step.h"

namespace korvelin::board_protocol {

namespace {
// A bus that has a problem of its own (a trace that can no longer be
// written) says so once, at the access that met it.
void TellProblem(Instrument& in) {
    if (in.Board.ProblemTold) return;
    std::string_view problem = in.Io.Ports->Problem();
    if (problem.empty()) return;
    in.Board.ProblemTold = true;
    if (in.Observer) in.Observer->Notice(problem);
}
}  // namespace

// The base is fetched afresh for each access.
void Write(Instrument& in, int offset, std::uint8_t value) {
    if (!in.Io.Ports) return;
    in.Io.Ports->Out(static_cast<std::uint16_t>(in.Board.BasePort + offset), value);
    TellProblem(in);
}

std::uint8_t Read(Instrument& in, int offset) {
    if (!in.Io.Ports) return 0xFF;
    std::uint8_t value = in.Io.Ports->In(static_cast<std::uint16_t>(in.Board.BasePort + offset));
    TellProblem(in);
    return value;
}

namespace {
// The last half millisecond of a wait on a real clock is spun, not slept:
// the wake-up from a sleep can come late, and the settle wait before a gate
// read must not push the next FastMode trigger out of the board's rhythm.
constexpr double SpinSeconds = 0.0005;

void IdleUntil(Instrument& in, double end) {
    const bool real = !in.Io.Clock.IsVirtual();
    for (;;) {
        double left = end - in.Io.Clock.Monotonic();
        if (left <= 0) return;
        double idle = left;
        if (real) idle = left > SpinSeconds ? left - SpinSeconds : 0.0;
        platform::TimedStep(in.Io, idle);
        if (in.Watch) in.Watch();
    }
}
}  // namespace

void WaitPasses(Instrument& in, std::int64_t passes) {
    if (passes <= 0) return;
    IdleUntil(in, in.Io.Clock.Monotonic() + static_cast<double>(passes) * PassSeconds);
}

void WaitSeconds(Instrument& in, double seconds) {
    if (!(seconds > 0)) return;   // a NaN would never end
    IdleUntil(in, in.Io.Clock.Monotonic() + seconds);
}

}  // namespace korvelin::board_protocol
