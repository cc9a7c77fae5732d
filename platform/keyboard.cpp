#include "platform/keyboard.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace platform {

namespace {
// Steps a held-back Alt letter waits for the program to clear the shift
// flags before it arrives as the Alt-letter key.
constexpr int AltLetterSteps = 4;
// Steps a bare Alt tap stays set when nothing clears it.
constexpr int AltTapSteps = 8;
}  // namespace

std::string ExtendedKey(int scan) {
    std::string key(2, '\0');
    key[1] = static_cast<char>(scan);
    return key;
}

int AltScanCode(char letter) {
    static const char* rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    static const int starts[] = {16, 30, 44};
    char up = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    for (int r = 0; r < 3; ++r) {
        const char* p = std::strchr(rows[r], up);
        if (up != '\0' && p) return starts[r] + static_cast<int>(p - rows[r]);
    }
    return 0;
}

std::string Keyboard::ReadKey() {
    if (queue_.empty()) return {};
    std::string key = std::move(queue_.front());
    queue_.pop_front();
    if (heldAhead_ > 0) --heldAhead_;
    ++activity_;
    return key;
}

// A held-back letter takes its place among the keys in the order they were
// typed: after those that came before it, before those typed since.
void Keyboard::ReleaseHeldLetter(std::string key) {
    std::size_t at = std::min(heldAhead_, queue_.size());
    queue_.insert(queue_.begin() + static_cast<std::ptrdiff_t>(at), std::move(key));
    heldLetter_.reset();
    heldAhead_ = 0;
    ++activity_;
}

int Keyboard::ShiftFlags() const { return (altHeld_ || altLatched_) ? AltBit : 0; }

void Keyboard::ClearShiftFlags() {
    altLatched_ = false;
    altAge_ = 0;
    if (heldLetter_) ReleaseHeldLetter(std::string(1, *heldLetter_));
}

// The held-back Alt letter is not type-ahead: the menu engine empties the
// buffer on entry and must still see the letter.
void Keyboard::EmptyTypeAhead() {
    queue_.clear();
    heldAhead_ = 0;
}

void Keyboard::SetTrap(Trap trap, std::function<void()> handler) {
    traps_[static_cast<int>(trap)].Handler = std::move(handler);
}

void Keyboard::TrapOn(Trap trap, bool on) {
    TrapSlot& slot = traps_[static_cast<int>(trap)];
    slot.On = on;
    if (!on) slot.Pending = false;
}

bool Keyboard::TrapIsOn(Trap trap) const { return traps_[static_cast<int>(trap)].On; }

void Keyboard::Push(const std::string& keyText) {
    if (keyText.size() == 2 && keyText[0] == '\0') {
        int scan = static_cast<unsigned char>(keyText[1]);
        int index = scan == Scan::F1 ? 0 : scan == Scan::F10 ? 1 : -1;
        if (index >= 0) {
            TrapSlot& slot = traps_[index];
            if (slot.On && !slot.Running && slot.Handler) {
                slot.Pending = true;
                ++activity_;
                return;
            }
        }
    }
    queue_.push_back(keyText);
    ++activity_;
}

void Keyboard::RequestHalt() {
    TrapSlot& slot = traps_[static_cast<int>(Trap::F10)];
    if (!slot.On || slot.Running || !slot.Handler) return;
    slot.Pending = true;
    ++activity_;
}

void Keyboard::SetAltHeld(bool held) {
    if (altHeld_ != held) ++activity_;
    altHeld_ = held;
}

void Keyboard::AltTap() {
    altLatched_ = true;
    altAge_ = 0;
    ++activity_;
}

void Keyboard::AltLetter(char letter) {
    if (heldLetter_) {
        // A second Alt letter before the first was taken: the first is an Alt key.
        int scan = AltScanCode(*heldLetter_);
        ReleaseHeldLetter(scan ? ExtendedKey(scan) : std::string(1, *heldLetter_));
    }
    altLatched_ = true;
    altAge_ = 0;
    heldLetter_ = letter;
    heldAhead_ = queue_.size();
    ++activity_;
}

void Keyboard::Tick() {
    if (!altLatched_) return;
    ++altAge_;
    if (heldLetter_ && altAge_ > AltLetterSteps) {
        int scan = AltScanCode(*heldLetter_);
        ReleaseHeldLetter(scan ? ExtendedKey(scan) : std::string(1, *heldLetter_));
        altLatched_ = false;
        altAge_ = 0;
    } else if (!heldLetter_ && altAge_ > AltTapSteps) {
        altLatched_ = false;
        altAge_ = 0;
    }
}

void Keyboard::ServeTraps() {
    if (deferred_) return;
    for (TrapSlot& slot : traps_) {
        if (!slot.Pending || slot.Running) continue;
        slot.Pending = false;
        if (!slot.On || !slot.Handler) continue;
        slot.Running = true;
        struct Done {
            TrapSlot& S;
            ~Done() { S.Running = false; }
        } done{slot};
        slot.Handler();
    }
}

}  // namespace platform
