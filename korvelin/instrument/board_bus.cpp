// The board's registers and the timed waits that pace the stepper and the
// gate.
#include "korvelin/control/reading_engine.h"
#include "korvelin/instrument/board_protocol.h"
#include "platform/step.h"

namespace korvelin::board_protocol {

// The base is fetched afresh for each access.
void Write(Korvelin& k, int offset, std::uint8_t value) {
    if (k.io.ports) k.io.ports->Out(static_cast<std::uint16_t>(k.state.BasePort + offset), value);
}

std::uint8_t Read(Korvelin& k, int offset) {
    if (!k.io.ports) return 0xFF;
    return k.io.ports->In(static_cast<std::uint16_t>(k.state.BasePort + offset));
}

namespace {
// The last half millisecond of a wait on a real clock is spun, not slept:
// the wake-up from a sleep can come late, and the settle wait before a gate
// read must not push the next FastMode trigger out of the board's rhythm.
constexpr double SpinSeconds = 0.0005;

void IdleUntil(Korvelin& k, double end) {
    const bool real = !k.io.clock.IsVirtual();
    for (;;) {
        double left = end - k.io.clock.Monotonic();
        if (left <= 0) return;
        double idle = left;
        if (real) idle = left > SpinSeconds ? left - SpinSeconds : 0.0;
        platform::Step(k.io, idle);
        PollAbortKey(k);
    }
}
}  // namespace

void WaitPasses(Korvelin& k, std::int64_t passes) {
    if (passes <= 0) return;
    IdleUntil(k, k.io.clock.Monotonic() + static_cast<double>(passes) * PassSeconds);
}

void WaitSeconds(Korvelin& k, double seconds) {
    if (!(seconds > 0)) return;   // a NaN would never end
    IdleUntil(k, k.io.clock.Monotonic() + seconds);
}

}  // namespace korvelin::board_protocol
