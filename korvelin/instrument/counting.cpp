// The gate: the integration time in counter 1, the photometer's pulses in
// counter 2, and the two ways of taking a count.
#include <algorithm>

#include "korvelin/instrument/board.h"
#include "korvelin/instrument/board_protocol.h"
#include "korvelin/instrument/delay.h"
#include "platform/step.h"
#include "formats/text.h"

namespace korvelin {

using namespace board_protocol;

namespace {
constexpr std::uint8_t PulsePreset = 0xFF;          // 65535, both bytes
constexpr std::uint8_t OutBit = 0x80, NullCountBit = 0x40;

// The one-shot starts on the first millisecond edge after the trigger, so
// the gate ends up to 1 ms after trigger + integration time. Until shortly
// before that the wait idles in long steps, around it it looks often, so
// the count is read within a fraction of a millisecond of the gate's end
// while a long gate costs next to no processor time.
constexpr double GateStartLag = 0.001;
constexpr double GateStartDue = 1.5 * GateStartLag;   // the start has surely come, whatever the clock's grain
constexpr double FineLead = 0.002;
constexpr double CoarseIdle = 0.05;
constexpr double FineIdle = 50.0e-6;
}  // namespace

int board_protocol::LoadGateTimer(Instrument& in, float seconds) {
    auto v = static_cast<std::int16_t>(formats::RoundEven(static_cast<double>(seconds) * 1000.0));
    Write(in, Counter1, static_cast<std::uint8_t>((v % 256) & 0xFF));
    Write(in, Counter1, static_cast<std::uint8_t>((v / 256) & 0xFF));
    return v;
}

void SetIntegration(Instrument& in, float seconds) {
    in.Board.IntegrationMs = LoadGateTimer(in, seconds);
    if (in.Observer) in.Observer->IntegrationSet(in.Board.IntegrationMs);
}

GateResult board_protocol::RunGate(Instrument& in, double& count) {
    Write(in, Counter2, PulsePreset);
    Write(in, Counter2, PulsePreset);
    in.Board.GateTriggeredBefore = in.Io.Clock.Monotonic();
    Write(in, MotorGate, 4);
    Write(in, MotorGate, 0);
    const double trigger = in.Io.Clock.Monotonic();
    in.Board.GateTriggered = trigger;

    WaitPasses(in, in.Board.StepDelay / 10);

    const double expectedEnd = trigger + std::max(in.Board.IntegrationMs, 0) / 1000.0 + GateStartLag;
    const double fineFrom = expectedEnd - FineLead;
    const double fineUntil = expectedEnd + FineLead;   // a gate this late is not timed to the millisecond
    // OUT is high before the one-shot starts as well as after it ends. The
    // wait above covers the start when the step delay was calibrated on a
    // quiet machine; a calibration slowed by a busy one leaves it short,
    // so a high OUT is the gate's end only once it has been seen low, or
    // when it was asked after the start was due.
    bool started = false;
    for (;;) {
        const double asked = in.Io.Clock.Monotonic();
        Write(in, CounterControl, LatchCounter1Status);
        std::uint8_t status = Read(in, Counter1);
        // A status that does not echo the gate timer's mode comes from no
        // 8254 at all: an empty bus reads 0xFF, which would otherwise pass
        // for a gate that has ended.
        if ((status & 0x3F) != Counter1Mode) return GateResult::NoResponse;
        if (!(status & OutBit)) started = true;
        else if (started || asked - trigger > GateStartDue) break;
        double now = in.Io.Clock.Monotonic();
        if (now - trigger >= GateLimitSeconds) return GateResult::NoResponse;
        // Around the expected end the wait does not sleep at all on a real
        // clock: a wake-up from even a short sleep can come a millisecond
        // late, and FastMode's rhythm needs the count read at once.
        double idle = in.Io.Clock.IsVirtual() ? FineIdle : 0.0;
        if (now < fineFrom) idle = std::min(fineFrom - now, CoarseIdle);
        if (now > fineUntil) idle = CoarseIdle;
        platform::TimedStep(in.Io, idle);
        if (in.Watch) in.Watch();
    }

    Write(in, CounterControl, LatchCounter2Status);
    std::uint8_t status = Read(in, Counter2);
    if (status & NullCountBit) {
        // Not one pulse arrived: the preset never reached the counting element.
        in.Board.RawCount = 0;
        return GateResult::NoPulse;
    }
    int low = Read(in, Counter2);
    int high = Read(in, Counter2);
    in.Board.RawCount = low + high * 256;
    count = 65536 - in.Board.RawCount;
    // Mode 0 raises OUT when the count passes zero and keeps it high: the
    // 65,536th pulse has come, and any beyond it wrapped the counter unseen.
    in.Board.Overflow = (status & OutBit) != 0;
    if (in.Board.Overflow) count = OverflowFloor;
    return GateResult::Counted;
}

double GateEndEstimate(const BoardState& board) {
    return (board.GateTriggeredBefore + board.GateTriggered) / 2 + std::max(board.IntegrationMs, 0) / 1000.0 +
           GateStartLag / 2;
}

bool CountGate(Instrument& in, double& count) {
    in.Board.Overflow = false;
    GateResult result = RunGate(in, count);
    in.Board.NoResponse = result == GateResult::NoResponse;
    if (in.Board.NoResponse && in.Observer) {
        in.Observer->Notice(NoResponseNotice);
    }
    return result == GateResult::Counted;
}

void TakeIntegration(Instrument& in) {
    Delay(in, 1.0f);
    double count = 0;
    if (!CountGate(in, count)) return;
    if (!in.Observer) return;
    in.Observer->Counted(static_cast<std::int32_t>(formats::RoundEven(count)));
    // Told after the reading has gone its way, so the words stay on the
    // message line after the reading's own messages.
    if (in.Board.Overflow) in.Observer->Notice(OverflowNotice);
}

// FastMode's sampling: nothing but the gate.
bool ReadOnce(Instrument& in, double& result) {
    double count = 0;
    if (!CountGate(in, count)) return false;
    result = count;
    return true;
}

}  // namespace korvelin
