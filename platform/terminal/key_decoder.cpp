#include "platform/terminal/key_decoder.h"

#include <algorithm>
#include <cstdlib>

#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/screen.h"
#include "platform/cp437.h"

namespace platform::terminal {

namespace {

constexpr char Esc = 0x1B;
constexpr std::size_t LongestSequence = 64;

// The kitty keyboard protocol's key codes, event types and modifier bits
// that the decoder reads.
namespace Kitty {
constexpr int Press = 1, Release = 3;
constexpr int ShiftBit = 1, AltBit = 2, CtrlBit = 4, NumLockBit = 128;
constexpr int CtrlBackspace = 8, Tab = 9, Enter = 13, Escape = 27, Backspace = 127;
// The keypad: 0-9, then . / * - + Enter = and the separator; then its
// cursor block Left Right Up Down PgUp PgDn Home End Ins Del, and Begin.
constexpr int KeypadZero = 57399, KeypadDecimal = 57409, KeypadLeft = 57417, KeypadBegin = 57427;
constexpr int LeftAlt = 57443, RightAlt = 57449;
// The codes of keys without text (modifiers, locks, media keys).
constexpr int PrivateFirst = 57344, PrivateLast = 63743;
// xterm's modifyOtherKeys form, CSI 27 ; modifiers ; code ~.
constexpr int ModifyOtherKeys = 27;
}  // namespace Kitty

// Parameters of a CSI sequence: fields split by ';', sub-fields by ':'.
// A field left out reads as -1.
struct Params {
    std::vector<std::vector<int>> Fields;
    int Get(std::size_t field, std::size_t sub = 0) const {
        if (field >= Fields.size() || sub >= Fields[field].size()) return -1;
        return Fields[field][sub];
    }
};

Params Split(std::string_view text) {
    Params p;
    p.Fields.emplace_back();
    std::string number;
    auto flush = [&] {
        p.Fields.back().push_back(number.empty() ? -1 : std::atoi(number.c_str()));
        number.clear();
    };
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            if (number.size() < 9) number += c;
        } else if (c == ':') {
            flush();
        } else if (c == ';') {
            flush();
            p.Fields.emplace_back();
        }
    }
    flush();
    return p;
}

InputEvent KeyEvent(std::string key) {
    InputEvent e;
    e.Kind = InputKind::Key;
    e.Key = std::move(key);
    return e;
}

InputEvent Extended(int scan) { return KeyEvent(ExtendedKey(scan)); }

// A character typed, as its key text in the code page; none for a
// character the code page does not have.
void CharacterKey(char32_t code, std::vector<InputEvent>& out) {
    if (code == 0x7F) code = 0x08;  // the Backspace key sends DEL on most terminals
    if (code == 0) return;          // Ctrl-Space: no key text of its own
    if (code < 0x80) {
        out.push_back(KeyEvent(std::string(1, static_cast<char>(code))));
        return;
    }
    std::uint8_t ch = UnicodeToCp437(code);
    if (ch != 0) out.push_back(KeyEvent(std::string(1, static_cast<char>(ch))));
}

// The scan codes of CSI number ~ keys.
int TildeScan(int code) {
    switch (code) {
        case 1: case 7: return Scan::Home;
        case 2: return Scan::Ins;
        case 3: return Scan::Del;
        case 4: case 8: return Scan::End;
        case 5: return Scan::PgUp;
        case 6: return Scan::PgDn;
        case 11: return Scan::F1;
        case 12: return Scan::F2;
        case 13: return Scan::F3;
        case 14: return Scan::F4;
        case 15: return Scan::F5;
        case 17: return Scan::F6;
        case 18: return Scan::F7;
        case 19: return Scan::F8;
        case 20: return Scan::F9;
        case 21: return Scan::F10;
        case 23: return Scan::F11;
        case 24: return Scan::F12;
        default: return 0;
    }
}

// The scan codes of the CSI and SS3 letter finals.
int LetterScan(char final) {
    switch (final) {
        case 'A': return Scan::Up;
        case 'B': return Scan::Down;
        case 'C': return Scan::Right;
        case 'D': return Scan::Left;
        case 'H': return Scan::Home;
        case 'F': return Scan::End;
        case 'P': return Scan::F1;
        case 'Q': return Scan::F2;
        case 'R': return Scan::F3;
        case 'S': return Scan::F4;
        default: return 0;
    }
}

// Mouse buttons as the terminal numbers them (0 left, 1 middle, 2 right)
// to the driver's (0 left, 1 right, 2 middle).
int DriverButton(int terminalButton) {
    switch (terminalButton) {
        case 1: return 2;
        case 2: return 1;
        default: return 0;
    }
}

InputEvent MouseEvent(InputKind kind, int button, int column, int row) {
    InputEvent e;
    e.Kind = kind;
    e.Button = button;
    e.Column = std::clamp(column, 1, Screen::Columns);
    e.Row = std::clamp(row, 1, Screen::Rows);
    return e;
}

bool IsLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool IsFinal(char c) { return c >= 0x40 && c <= 0x7E; }

// Length of a UTF-8 sequence from its first byte; 0 for a byte that cannot start one.
std::size_t Utf8Length(unsigned char b) {
    if (b < 0x80) return 1;
    if ((b & 0xE0) == 0xC0) return 2;
    if ((b & 0xF0) == 0xE0) return 3;
    if ((b & 0xF8) == 0xF0) return 4;
    return 0;
}

}  // namespace

void KeyDecoder::AddKeyString(const std::string& sequence, const std::string& keyText) {
    if (sequence.size() < 2 || sequence[0] != Esc || keyText.empty()) return;
    keyStrings_.emplace(sequence, keyText);
}

void KeyDecoder::Character(char32_t code, std::vector<InputEvent>& out) const { CharacterKey(code, out); }

double KeyDecoder::PauseFor() const {
    // A lone ESC, or ESC and one more byte that may be Alt with it, waits the
    // short pause; a sequence already under way gets longer to finish.
    if (buffer_.size() <= 2) return EscapePause;
    return SequencePause;
}

double KeyDecoder::Deadline() const {
    if (buffer_.empty()) return -1;
    return since_ + PauseFor();
}

std::vector<InputEvent> KeyDecoder::Feed(std::string_view bytes, double now) {
    std::vector<InputEvent> out;
    // Keys typed after a pause are keys, not the rest of a dropped sequence.
    if (buffer_.empty() && now - since_ >= SequencePause) dropping_ = false;
    if (buffer_.empty()) since_ = now;
    buffer_.append(bytes);
    while (!buffer_.empty()) {
        std::size_t used = 0;
        if (ParseOne(used, out) == Result::Incomplete) {
            if (now - since_ < PauseFor()) break;
            Resolve(out);
            continue;
        }
        buffer_.erase(0, used);
        since_ = now;
    }
    return out;
}

void KeyDecoder::Resolve(std::vector<InputEvent>& out) {
    if (buffer_[0] == Esc && buffer_.size() == 1) {
        out.push_back(KeyEvent("\x1b"));
        buffer_.clear();
    } else if (buffer_[0] == Esc && buffer_.size() == 2) {
        // ESC [ or ESC O with nothing after it: Alt with that character.
        char c = buffer_[1];
        if (IsLetter(static_cast<unsigned char>(c))) {
            InputEvent e;
            e.Kind = InputKind::AltLetter;
            e.Letter = c;
            out.push_back(e);
        } else {
            Character(static_cast<unsigned char>(c), out);
        }
        buffer_.clear();
    } else {
        // The rest of a sequence that never finished: not a key.
        buffer_.clear();
    }
}

// A sequence longer than any we know is no key, however the reads cut it:
// it is dropped up to its final byte, also when that comes in a later read.
KeyDecoder::Result KeyDecoder::DropOverlong(std::size_t length, std::size_t& used) {
    if (length < buffer_.size() && IsFinal(buffer_[length])) {
        used = length + 1;
    } else {
        used = length;
        dropping_ = true;
    }
    return Result::Done;
}

KeyDecoder::Result KeyDecoder::ParseOne(std::size_t& used, std::vector<InputEvent>& out) {
    unsigned char b = static_cast<unsigned char>(buffer_[0]);
    if (dropping_) {
        // The rest of an overlong sequence: its parameters, then its final byte.
        if (b >= 0x20 && b <= 0x3F) {
            used = 1;
            return Result::Done;
        }
        dropping_ = false;
        if (IsFinal(static_cast<char>(b))) {
            used = 1;
            return Result::Done;
        }
    }
    if (b != Esc) {
        if (b < 0x80 || !utf8_) {
            used = 1;
            Character(b, out);  // without UTF-8 a high byte is taken as Latin-1
            return Result::Done;
        }
        std::size_t n = Utf8Length(b);
        if (n == 0) {
            used = 1;
            return Result::Done;
        }
        if (buffer_.size() < n) return Result::Incomplete;
        char32_t code = b & (0x7F >> n);
        for (std::size_t i = 1; i < n; ++i) {
            unsigned char c = static_cast<unsigned char>(buffer_[i]);
            if ((c & 0xC0) != 0x80) {
                used = i;  // broken sequence: drop what came before this byte
                return Result::Done;
            }
            code = (code << 6) | (c & 0x3F);
        }
        used = n;
        Character(code, out);
        return Result::Done;
    }
    if (buffer_.size() < 2) return Result::Incomplete;
    // The terminal's own key strings come first: some do not end the way
    // the common forms do.
    for (const auto& [sequence, key] : keyStrings_) {
        if (buffer_.compare(0, sequence.size(), sequence) == 0) {
            used = sequence.size();
            out.push_back(KeyEvent(key));
            return Result::Done;
        }
    }
    char second = buffer_[1];
    if (second == '[') return ParseCsi(used, out);
    if (second == 'O') return ParseSs3(used, out);
    if (second == Esc) {
        // ESC ESC: the first is the Escape key (Alt with Escape).
        used = 1;
        out.push_back(KeyEvent("\x1b"));
        return Result::Done;
    }
    // ESC and a character: Alt with that key.
    used = 2;
    unsigned char c = static_cast<unsigned char>(second);
    if (IsLetter(c)) {
        InputEvent e;
        e.Kind = InputKind::AltLetter;
        e.Letter = second;
        out.push_back(e);
        return Result::Done;
    }
    if (c >= 0x80 && utf8_) {
        // Alt with a non-ASCII character: the character alone.
        used = 1;
        return Result::Done;
    }
    Character(c, out);
    return Result::Done;
}

KeyDecoder::Result KeyDecoder::ParseSs3(std::size_t& used, std::vector<InputEvent>& out) {
    // ESC O, optional modifier digits, a final letter.
    std::size_t i = 2;
    while (i < buffer_.size() && ((buffer_[i] >= '0' && buffer_[i] <= '9') || buffer_[i] == ';')) ++i;
    if (i > LongestSequence) return DropOverlong(i, used);
    if (i >= buffer_.size()) return Result::Incomplete;
    char final = buffer_[i];
    used = i + 1;
    if (final < 0x40 || final > 0x7E) {
        used = i;  // not a sequence after all
        return Result::Done;
    }
    if (int scan = LetterScan(final)) {
        out.push_back(Extended(scan));
        return Result::Done;
    }
    // The keypad in application mode.
    if (final == 'M') {
        out.push_back(KeyEvent("\r"));
    } else if (final >= 'j' && final <= 'y') {
        static const char keypad[] = "*+,-./0123456789";
        out.push_back(KeyEvent(std::string(1, keypad[final - 'j'])));
    }
    return Result::Done;
}

namespace {

// The modifiers of a key (kitty's bits: 1 Shift, 2 Alt, 4 Ctrl, 128 Num
// Lock) and its event (1 press, 2 repeat, 3 release), from the field that
// holds them; a field left out is a plain press.
struct KeyModifiers {
    int Bits = 0;
    int Event = Kitty::Press;
    bool Released() const { return Event == Kitty::Release; }
};

KeyModifiers ModifiersIn(const Params& p, std::size_t field) {
    KeyModifiers m;
    int given = p.Get(field, 0);
    m.Bits = given > 0 ? given - 1 : 0;
    int event = p.Get(field, 1);
    if (event > 0) m.Event = event;
    return m;
}

// A key of the keypad: digits with Num Lock (or when the terminal gave the
// text), otherwise the cursor block as the PC keypad has it.
void KeypadKey(int code, const KeyModifiers& m, char32_t keyText, std::vector<InputEvent>& out) {
    bool numLock = (m.Bits & Kitty::NumLockBit) || keyText != 0;
    static const int digitsAsCursor[] = {Scan::Ins,   Scan::End,  Scan::Down, Scan::PgDn, Scan::Left, 0,
                                         Scan::Right, Scan::Home, Scan::Up,   Scan::PgUp, Scan::Del};
    static const char keypadText[] = "0123456789./*-+\r=,";
    static const int cursorBlock[] = {Scan::Left, Scan::Right, Scan::Up,  Scan::Down, Scan::PgUp,
                                      Scan::PgDn, Scan::Home,  Scan::End, Scan::Ins,  Scan::Del};
    int k = code - Kitty::KeypadZero;
    if (code <= Kitty::KeypadDecimal && !numLock) {
        if (digitsAsCursor[k]) out.push_back(Extended(digitsAsCursor[k]));
    } else if (code < Kitty::KeypadLeft) {
        out.push_back(KeyEvent(std::string(1, keypadText[k])));
    } else if (code < Kitty::KeypadBegin) {
        out.push_back(Extended(cursorBlock[code - Kitty::KeypadLeft]));
    }
}

// ESC [ M b column row, each + 32; a release does not say which button.
void X10Mouse(std::string_view report, int& lastButton, std::vector<InputEvent>& out) {
    int b = static_cast<unsigned char>(report[0]) - 32;
    int column = static_cast<unsigned char>(report[1]) - 32;
    int row = static_cast<unsigned char>(report[2]) - 32;
    if (b & 64) return;  // wheel
    if (b & 32) {
        out.push_back(MouseEvent(InputKind::MouseMove, 0, column, row));
    } else if ((b & 3) == 3) {
        out.push_back(MouseEvent(InputKind::MouseRelease, lastButton, column, row));
    } else {
        lastButton = DriverButton(b & 3);
        out.push_back(MouseEvent(InputKind::MousePress, lastButton, column, row));
    }
}

// CSI < b ; column ; row M (press, motion) or m (release).
void SgrMouse(const Params& p, char final, std::vector<InputEvent>& out) {
    int b = p.Get(0), column = p.Get(1), row = p.Get(2);
    if (b < 0 || column < 1 || row < 1 || (b & (64 | 128))) return;  // wheel, extra buttons
    if (b & 32) {
        out.push_back(MouseEvent(InputKind::MouseMove, 0, column, row));
    } else if ((b & 3) != 3) {
        auto kind = final == 'M' ? InputKind::MousePress : InputKind::MouseRelease;
        out.push_back(MouseEvent(kind, DriverButton(b & 3), column, row));
    }
}

// The terminal's answers: CSI ? flags u (the kitty keyboard flags), CSI ? ... c
// (device attributes).
void Report(const Params& p, char final, std::vector<InputEvent>& out) {
    InputEvent e;
    if (final == 'u') {
        e.Kind = InputKind::KittyFlags;
        e.Flags = std::max(p.Get(0), 0);
    } else if (final == 'c') {
        e.Kind = InputKind::DeviceAttributes;
    } else {
        return;
    }
    out.push_back(e);
}

// A key by its code: kitty's CSI code ; modifiers:event ; text u, and
// xterm's modifyOtherKeys, CSI 27 ; modifiers ; code ~.
void CodedKey(const Params& p, char final, std::vector<InputEvent>& out) {
    int code;
    char32_t keyText = 0;
    KeyModifiers m = ModifiersIn(p, 1);
    if (final == 'u') {
        code = p.Get(0, 0);
        keyText = p.Get(2, 0) > 0 ? static_cast<char32_t>(p.Get(2, 0)) : 0;
    } else {
        m.Event = Kitty::Press;
        code = p.Get(2);
    }
    if (code < 0) return;
    if (code == Kitty::LeftAlt || code == Kitty::RightAlt) {
        InputEvent e;
        e.Kind = InputKind::AltHeld;
        e.Held = !m.Released();
        out.push_back(e);
        return;
    }
    if (m.Released()) return;
    bool shift = m.Bits & Kitty::ShiftBit, alt = m.Bits & Kitty::AltBit, ctrl = m.Bits & Kitty::CtrlBit;
    switch (code) {
        case Kitty::Escape: out.push_back(KeyEvent("\x1b")); return;
        case Kitty::Enter: out.push_back(KeyEvent("\r")); return;
        case Kitty::Tab: out.push_back(shift ? Extended(Scan::ShiftTab) : KeyEvent("\t")); return;
        case Kitty::CtrlBackspace: case Kitty::Backspace: out.push_back(KeyEvent("\b")); return;
        default: break;
    }
    if (code >= Kitty::KeypadZero && code <= Kitty::KeypadBegin) {
        KeypadKey(code, m, keyText, out);
        return;
    }
    if (code >= Kitty::PrivateFirst && code <= Kitty::PrivateLast) return;  // modifiers, locks, media keys
    char32_t ch = keyText != 0 ? keyText : static_cast<char32_t>(code);
    if (keyText == 0 && shift && ch >= 'a' && ch <= 'z') ch = ch - 'a' + 'A';
    if (alt && !ctrl && IsLetter(ch)) {
        InputEvent e;
        e.Kind = InputKind::AltLetter;
        e.Letter = static_cast<char>(ch);
        out.push_back(e);
        return;
    }
    if (ctrl && ch >= 0x40 && ch < 0x80) {
        out.push_back(KeyEvent(std::string(1, static_cast<char>(ch & 0x1F))));
        return;
    }
    CharacterKey(ch, out);
}

// The VT and xterm forms: CSI number ; modifiers ~, CSI 1 ; modifiers letter, CSI Z.
void LegacyKey(const Params& p, char final, std::vector<InputEvent>& out) {
    if (final == '~') {
        if (ModifiersIn(p, 1).Released()) return;
        if (int scan = TildeScan(p.Get(0))) out.push_back(Extended(scan));
        return;
    }
    if (final == 'Z') {
        out.push_back(Extended(Scan::ShiftTab));
        return;
    }
    if (int scan = LetterScan(final)) {
        // CSI A, CSI 1 ; 3 A, CSI 1 ; 1 : 3 A. A report with a first field
        // other than 1 ending in R is a cursor position, not F3.
        if (p.Get(0) > 1) return;
        if (ModifiersIn(p, 1).Released()) return;
        out.push_back(Extended(scan));
    }
    // Anything else: focus reports, keypad 5 and the like.
}

}  // namespace

KeyDecoder::Result KeyDecoder::ParseCsi(std::size_t& used, std::vector<InputEvent>& out) {
    const std::string& s = buffer_;
    if (s.size() < 3) return Result::Incomplete;
    if (s[2] == '[') {
        // The Linux console's F1-F5: ESC [ [ A .. E.
        if (s.size() < 4) return Result::Incomplete;
        used = 4;
        if (s[3] >= 'A' && s[3] <= 'E') out.push_back(Extended(Scan::F1 + (s[3] - 'A')));
        return Result::Done;
    }
    if (s[2] == 'M') {
        // X10 mouse report: ESC [ M, then button, column and row, each + 32.
        if (s.size() < 6) return Result::Incomplete;
        used = 6;
        X10Mouse(std::string_view(s).substr(3, 3), lastButton_, out);
        return Result::Done;
    }
    std::size_t i = 2;
    while (i < s.size() && s[i] >= 0x30 && s[i] <= 0x3F) ++i;
    std::size_t paramEnd = i;
    while (i < s.size() && s[i] >= 0x20 && s[i] <= 0x2F) ++i;
    if (i > LongestSequence) return DropOverlong(i, used);
    if (i >= s.size()) return Result::Incomplete;
    char final = s[i];
    if (final < 0x40 || final > 0x7E) {
        used = i;  // broken off by a byte that cannot be in a sequence
        return Result::Done;
    }
    used = i + 1;
    std::string_view text = std::string_view(s).substr(2, paramEnd - 2);
    char prefix = 0;
    if (!text.empty() && (text[0] == '<' || text[0] == '=' || text[0] == '>' || text[0] == '?')) {
        prefix = text[0];
        text.remove_prefix(1);
    }
    if (paramEnd != i) return Result::Done;  // intermediates: nothing we know
    Params p = Split(text);

    if (prefix == '<' && (final == 'M' || final == 'm')) {
        SgrMouse(p, final, out);
    } else if (prefix == '?') {
        Report(p, final, out);
    } else if (prefix != 0) {
        // nothing we know
    } else if (final == 'u' || (final == '~' && p.Get(0) == Kitty::ModifyOtherKeys)) {
        CodedKey(p, final, out);
    } else {
        LegacyKey(p, final, out);
    }
    return Result::Done;
}

void DeliverInput(const InputEvent& event, Keyboard& keyboard, MouseDriver& mouse) {
    switch (event.Kind) {
        case InputKind::Key:
            if (event.Key == ExtendedKey(Scan::F9)) {
                keyboard.AltTap();
            } else {
                keyboard.Push(event.Key);
            }
            break;
        case InputKind::AltLetter: keyboard.AltLetter(event.Letter); break;
        case InputKind::AltHeld: keyboard.SetAltHeld(event.Held); break;
        case InputKind::MousePress: mouse.Press(event.Button, event.Column, event.Row); break;
        case InputKind::MouseRelease: mouse.Release(event.Button, event.Column, event.Row); break;
        case InputKind::MouseMove: mouse.Move(event.Column, event.Row); break;
        case InputKind::KittyFlags:
        case InputKind::DeviceAttributes: break;
    }
}

}  // namespace platform::terminal
