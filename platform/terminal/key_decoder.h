// Decodes the bytes a terminal sends (keys in their xterm, Linux console and
// kitty forms, SGR and X10 mouse reports, replies to our queries) into input
// events. Pure: bytes and the time they arrived in, events out.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Keyboard;
class MouseDriver;
}  // namespace platform

namespace platform::terminal {

// What an input event is, and which of its fields it fills.
enum class InputKind {
    Key,              // Key: a key text as the keyboard takes it
    AltLetter,        // Letter: Alt with a letter from a terminal without a true Alt state
    AltHeld,          // Held: the Alt key itself went down or up (kitty protocol)
    MousePress,       // Button (0 left, 1 right, 2 middle), Column, Row
    MouseRelease,
    MouseMove,
    KittyFlags,       // Flags: the terminal answered the keyboard protocol query
    DeviceAttributes, // the terminal answered the primary device attributes request
};

struct InputEvent {
    InputKind Kind = InputKind::Key;
    std::string Key;
    char Letter = 0;
    bool Held = false;
    int Button = 0, Column = 0, Row = 0;
    int Flags = 0;
    bool operator==(const InputEvent&) const = default;
};

class KeyDecoder {
public:
    // Pause after a lone ESC before it counts as the Escape key.
    static constexpr double EscapePause = 0.025;
    // Pause after which the rest of a broken sequence is dropped.
    static constexpr double SequencePause = 0.25;

    explicit KeyDecoder(bool utf8 = true) : utf8_(utf8) {}

    // A key string of the terminal's own (from terminfo) and the key text it
    // stands for; used for sequences the common forms do not cover.
    void AddKeyString(const std::string& sequence, const std::string& keyText);

    // Takes the bytes that arrived at time now (seconds, any origin; may be
    // empty) and returns every event complete by then. An unfinished
    // sequence waits for more bytes until its pause has passed.
    std::vector<InputEvent> Feed(std::string_view bytes, double now);

    // The time at which Feed would resolve what waits; negative when nothing does.
    double Deadline() const;

private:
    enum class Result { Done, Incomplete };
    Result ParseOne(std::size_t& used, std::vector<InputEvent>& out);
    Result ParseCsi(std::size_t& used, std::vector<InputEvent>& out);
    Result ParseSs3(std::size_t& used, std::vector<InputEvent>& out);
    Result DropOverlong(std::size_t length, std::size_t& used);
    void Resolve(std::vector<InputEvent>& out);   // the pause has passed
    void Character(char32_t code, std::vector<InputEvent>& out) const;
    double PauseFor() const;

    bool utf8_;
    std::string buffer_;
    double since_ = 0;
    bool dropping_ = false;   // the rest of an overlong sequence is still to come
    int lastButton_ = 0;  // X10 reports do not say which button went up
    std::map<std::string, std::string, std::less<>> keyStrings_;
};

// Hands one event to the keyboard and the mouse driver. F9 stands for a bare
// Alt tap, which ordinary terminals cannot send.
void DeliverInput(const InputEvent& event, Keyboard& keyboard, MouseDriver& mouse);

}  // namespace platform::terminal
