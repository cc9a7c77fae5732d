/*
 * Plays a queued script of waits, input events and callbacks to a program under test. The builder
 * methods append actions and return the console for chaining. Poll takes actions from the front
 * and feeds the program's keyboard and mouse, while Wait moves the clock forward instead of
 * sleeping. Both share lastProgress_, the time an action was last completed, and a script that
 * gets nowhere ends in a ScriptStuck exception carrying the screen.
 */
#include "platform/testing/scripted_console.h"

#include <cstdio>

#include "platform/keyboard.h"

namespace platform::testing {

std::string ScreenDump(const Screen& screen) {
    std::string dump;
    for (int r = 1; r <= Screen::Rows; ++r) {
        char number[8];
        std::snprintf(number, sizeof number, "%2d|", r);
        dump += number;
        for (char c : screen.RowText(r)) {
            unsigned char u = static_cast<unsigned char>(c);
            // Every cell yields one character, so columns stay aligned: NUL shows as a blank and
            // other bytes outside printable ASCII as '#'.
            dump.push_back(u >= 0x20 && u < 0x7F ? c : (u == 0 ? ' ' : '#'));
        }
        dump += "|\n";
    }
    return dump;
}

ScriptedConsole& ScriptedConsole::Add(Action a) {
    actions_.push_back(std::move(a));
    return *this;
}

ScriptedConsole& ScriptedConsole::When(std::string text) {
    return Add({Action::WaitText, std::move(text)});
}

ScriptedConsole& ScriptedConsole::Type(const std::string& characters) {
    // One action per character, so Type("AB") needs two polls. Key queues its whole text as a
    // single event, which extended keys need.
    for (char c : characters) Add({Action::KeyText, std::string(1, c)});
    return *this;
}

ScriptedConsole& ScriptedConsole::Key(const std::string& keyText) { return Add({Action::KeyText, keyText}); }

ScriptedConsole& ScriptedConsole::F(int n) {
    return Key(ExtendedKey(Scan::F1 + n - 1));
}

ScriptedConsole& ScriptedConsole::AltLetter(char letter) {
    return Add({Action::Alt, std::string(1, letter)});
}

ScriptedConsole& ScriptedConsole::AltTap() { return Add({Action::AltTapKind, ""}); }

ScriptedConsole& ScriptedConsole::Press(int row, int column, int button) {
    Action a{Action::PressKind, ""};
    a.Row = row;
    a.Column = column;
    a.Button = button;
    return Add(a);
}

ScriptedConsole& ScriptedConsole::Release(int row, int column, int button) {
    Action a{Action::ReleaseKind, ""};
    a.Row = row;
    a.Column = column;
    a.Button = button;
    return Add(a);
}

ScriptedConsole& ScriptedConsole::Move(int row, int column) {
    Action a{Action::MoveKind, ""};
    a.Row = row;
    a.Column = column;
    return Add(a);
}

ScriptedConsole& ScriptedConsole::Idle(double seconds) {
    Action a{Action::IdleKind, ""};
    a.Seconds = seconds;
    return Add(a);
}

ScriptedConsole& ScriptedConsole::Until(std::function<bool(Platform&)> condition, std::string described) {
    Action a{Action::WaitCondition, std::move(described)};
    a.Condition = std::move(condition);
    return Add(a);
}

ScriptedConsole& ScriptedConsole::Do(std::function<void(Platform&)> action) {
    Action a{Action::DoKind, ""};
    a.Callback = std::move(action);
    return Add(a);
}

void ScriptedConsole::Stuck(Platform& io, const std::string& why) {
    throw ScriptStuck(why + "\n" + ScreenDump(io.Screen));
}

// Carries out the front of the script as far as it can go now. Waits that are met, finished idles
// and callbacks are consumed in a row; an unmet wait or a running idle returns and is tried again
// at the next poll.
void ScriptedConsole::Poll(Platform& io) {
    double now = io.Clock.Monotonic();
    // A negative value means the script has not started, so the stuck timer counts from the first
    // poll or wait.
    if (lastProgress_ < 0) lastProgress_ = now;
    if (now == lastSeen_) {
        // Wait can only notice a stuck program if it is called. This catches a loop that polls
        // more than SpinLimit times in a row at one clock reading.
        if (++spins_ > SpinLimit) Stuck(io, "the program spins without letting time pass");
    } else {
        spins_ = 0;
        lastSeen_ = now;
    }
    // Waiting text and idles are taken at once; one input event per step.
    while (!actions_.empty()) {
        Action& a = actions_.front();
        if (a.Kind == Action::WaitText) {
            if (!io.Screen.Contains(a.Text)) {
                // Kept for the message in Wait, which names what the script was waiting for.
                waitingFor_ = a.Text;
                return;
            }
            waitingFor_.clear();
            actions_.pop_front();
            lastProgress_ = now;
            continue;
        }
        if (a.Kind == Action::WaitCondition) {
            if (!a.Condition(io)) {
                waitingFor_ = a.Text;
                return;
            }
            waitingFor_.clear();
            actions_.pop_front();
            lastProgress_ = now;
            continue;
        }
        if (a.Kind == Action::IdleKind) {
            // The end is fixed when the idle first reaches the front: Idle(5) first seen at 100
            // runs until 105, however often it is polled. -1 marks that no idle is running.
            if (idleUntil_ < 0) idleUntil_ = now + a.Seconds;
            if (now < idleUntil_) return;
            idleUntil_ = -1;
            actions_.pop_front();
            lastProgress_ = now;
            continue;
        }
        if (a.Kind == Action::DoKind) {
            // Moved out before pop_front, which destroys the action that a refers to. With the
            // entry gone first, the callback can append to the script, and its additions run after
            // what is already queued.
            auto action = std::move(a.Callback);
            actions_.pop_front();
            lastProgress_ = now;
            action(io);
            continue;
        }
        break;
    }
    if (actions_.empty()) return;
    // Taken out of the queue before it is delivered, and just one per poll, so the program can
    // react to each key or mouse event before the next arrives.
    Action a = std::move(actions_.front());
    actions_.pop_front();
    lastProgress_ = now;
    switch (a.Kind) {
        case Action::KeyText: io.Keyboard.Push(a.Text); break;
        case Action::Alt: io.Keyboard.AltLetter(a.Text[0]); break;
        case Action::AltTapKind: io.Keyboard.AltTap(); break;
        case Action::PressKind: io.Mouse.Press(a.Button, a.Column, a.Row); break;
        case Action::ReleaseKind: io.Mouse.Release(a.Button, a.Column, a.Row); break;
        case Action::MoveKind: io.Mouse.Move(a.Column, a.Row); break;
        default: break;
    }
}

void ScriptedConsole::Wait(Platform& io, double seconds) {
    double now = io.Clock.Monotonic();
    if (lastProgress_ < 0) lastProgress_ = now;
    // Cuts the step so the clock does not jump past the end of a running idle: at 103 with the
    // idle ending at 105, a wait of 10 advances by 2.
    if (!actions_.empty() && actions_.front().Kind == Action::IdleKind && idleUntil_ > now) {
        seconds = std::min(seconds, idleUntil_ - now);
    }
    // Measured on the program's clock, not in real time. The limit is checked before the clock
    // advances, so the time of this wait counts at the next call.
    if (now - lastProgress_ > StuckAfter) {
        if (actions_.empty()) {
            Stuck(io, "the script has ended but the program still waits");
        }
        Stuck(io, waitingFor_.empty() ? "the script cannot go on"
                                      : "the screen never showed \"" + waitingFor_ + "\"");
    }
    io.Clock.Advance(seconds);
}

}  // namespace platform::testing
