// A console driven by a script, for the tests: each action waits until the
// screen shows a given text, then the keys and mouse events follow, one per
// step. It runs on a virtual clock: waiting advances the clock. A script that
// waits for text that never comes fails at once (within a bound of virtual
// time) with the 25 rows of the screen.
#pragma once

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/console.h"
#include "platform/platform.h"

namespace platform::testing {

struct ScriptStuck : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The screen as 25 numbered rows, for failure messages.
std::string ScreenDump(const Screen& screen);

class ScriptedConsole : public Console {
public:
    // --- building the script (each returns *this) ---
    // The actions after this wait until some row of the screen holds the text.
    ScriptedConsole& When(std::string text);
    // The actions after this wait until the condition holds (e.g. a file has
    // reached some length); described names it in a failure message.
    ScriptedConsole& Until(std::function<bool(Platform&)> condition, std::string described);
    // Each character one key: "\r" Enter, "\b" Backspace, "\x1b" Escape.
    ScriptedConsole& Type(const std::string& characters);
    // One key text, e.g. ExtendedKey(Scan::F1).
    ScriptedConsole& Key(const std::string& keyText);
    ScriptedConsole& Enter() { return Type("\r"); }
    ScriptedConsole& Escape() { return Key("\x1b"); }
    ScriptedConsole& F(int n);                 // F1 .. F10
    // Alt with a letter, as a terminal that cannot report Alt alone sends it.
    ScriptedConsole& AltLetter(char letter);
    // A bare Alt tap (the substitute key): opens the menu bar.
    ScriptedConsole& AltTap();
    // Mouse: button 0 left, 1 right; rows and columns from 1.
    ScriptedConsole& Press(int row, int column, int button = 0);
    ScriptedConsole& Release(int row, int column, int button = 0);
    ScriptedConsole& Move(int row, int column);
    ScriptedConsole& Click(int row, int column) { return Press(row, column).Release(row, column); }
    // Lets this much virtual time pass before the next action.
    ScriptedConsole& Idle(double seconds);
    // Runs any code at this point of the script (e.g. to change the board).
    ScriptedConsole& Do(std::function<void(Platform&)> action);

    bool Finished() const { return actions_.empty(); }
    // Virtual seconds the program may wait with no action possible before the
    // script counts as stuck (default one hour).
    double StuckAfter = 3600.0;
    // Steps without any advance of the clock before a busy loop counts as stuck.
    long long SpinLimit = 2'000'000;
    // The text the script waits for now (empty when it waits for none).
    std::string lastWaitedFor() const { return waitingFor_; }

    // --- Console ---
    void Poll(Platform& io) override;
    void Present(const Screen&) override {}
    void Wait(Platform& io, double seconds) override;
    void Sound(int hz) override { LastHz = hz; }
    void Bell() override {}
    int LastHz = 0;

private:
    struct Action {
        enum Step { WaitText, WaitCondition, KeyText, Alt, AltTapKind, PressKind, ReleaseKind, MoveKind, IdleKind, DoKind };
        Action(Step k, std::string t) : Kind(k), Text(std::move(t)) {}
        Step Kind;
        std::string Text;
        int Row = 0, Column = 0, Button = 0;
        double Seconds = 0;
        std::function<void(Platform&)> Callback;
        std::function<bool(Platform&)> Condition;
    };
    ScriptedConsole& Add(Action a);
    void Stuck(Platform& io, const std::string& why);

    std::deque<Action> actions_;
    std::string waitingFor_;
    double idleUntil_ = -1;
    double lastProgress_ = -1;   // monotonic time of the last action
    long long spins_ = 0;
    double lastSeen_ = -1;
};

}  // namespace platform::testing
