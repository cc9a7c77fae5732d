// The keyboard as the programs see it: key texts without waiting, the
// shift-state flags with Alt as bit 3, the type-ahead buffer and the two
// function-key traps. Key texts: empty (nothing), one character, or a zero
// byte followed by the PC scan code for an extended key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace platform {

// PC scan codes of the extended keys.
namespace Scan {
constexpr int F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65, F8 = 66, F9 = 67, F10 = 68;
constexpr int F11 = 133, F12 = 134;
constexpr int Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79, Down = 80, PgDn = 81;
constexpr int Ins = 82, Del = 83;
constexpr int ShiftTab = 15;
}  // namespace Scan

constexpr int AltBit = 0x08;

std::string ExtendedKey(int scan);        // "\0" + scan
int AltScanCode(char letter);             // Q-P 16-25, A-L 30-38, Z-M 44-50; 0 for other characters

enum class Trap { F1 = 0, F10 = 1 };

class Keyboard {
public:
    // --- the program's side ---
    std::string ReadKey();                // empty when no key waits
    int ShiftFlags() const;               // bit 3 while Alt is held
    void ClearShiftFlags();               // clears Alt; a held-back Alt letter arrives as a plain key
    void EmptyTypeAhead();
    void SetTrap(Trap trap, std::function<void()> handler);
    void TrapOn(Trap trap, bool on);
    bool TrapIsOn(Trap trap) const;
    // The menu engine defers trap handlers while it runs; they run after it returns.
    void DeferTraps(bool deferred) { deferred_ = deferred; }

    // --- the input side (terminal or script) ---
    void Push(const std::string& keyText);  // one decoded key; F1/F10 go to their trap while it is on
    void SetAltHeld(bool held);             // a true Alt state (Linux console, kitty protocol)
    void AltTap();                          // a bare Alt tap (the substitute key)
    // Alt with a letter from a terminal that cannot report Alt alone: Alt is
    // taken as held and the letter is held back; if the program clears the
    // shift flags it arrives as the plain letter, otherwise after a few steps
    // as the Alt-letter key (zero and its scan code) and the Alt bit clears.
    void AltLetter(char letter);
    // A halt asked from outside the keyboard (SIGUSR1, from a dome or
    // weather controller): taken as an F10 press while the F10 trap is on,
    // so its handler runs at the next step; with the trap off it is dropped.
    void RequestHalt();
    bool HoldsLetter() const { return heldLetter_.has_value(); }
    // Goes up with every key that arrives or is read: the step idles only
    // once the program has stopped taking keys.
    std::uint64_t Activity() const { return activity_; }

    // --- the step's side ---
    void Tick();                            // called once per step: ages held-back letters
    // Runs the handler of each pending trapped key, unless traps are
    // deferred. While a handler runs its own key is not trapped.
    void ServeTraps();

private:
    struct TrapSlot {
        std::function<void()> Handler;
        bool On = false;
        bool Pending = false;
        bool Running = false;
    };
    std::deque<std::string> queue_;
    TrapSlot traps_[2];
    bool deferred_ = false;
    bool altHeld_ = false;      // true Alt state from the terminal
    bool altLatched_ = false;   // Alt bit set by a tap or an Alt letter
    int altAge_ = 0;
    std::optional<char> heldLetter_;
    std::size_t heldAhead_ = 0;  // keys typed before the held-back letter, still queued ahead of it
    std::uint64_t activity_ = 0;
    void ReleaseHeldLetter(std::string key);
};

}  // namespace platform
