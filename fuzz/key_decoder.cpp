// The key and mouse decoder: the bytes a terminal sends, in the pieces a
// read returns them in. Every event must be one the keyboard and the mouse
// driver can take, nothing may wait for ever, and how the bytes were cut
// into reads must not change what they mean.
//
// Input: one byte of options (bit 0: a UTF-8 locale; bits 1-7: how the
// stream is cut into reads), then the bytes from the terminal.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/scratch_directory.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/screen.h"
#include "platform/terminal/key_decoder.h"

namespace {

using platform::terminal::InputEvent;
using platform::terminal::InputKind;
using platform::terminal::KeyDecoder;

void Check(const InputEvent& e) {
    switch (e.Kind) {
    case InputKind::Key:
        if (e.Key.size() == 1) break;
        if (e.Key.size() == 2 && e.Key[0] == '\0' && e.Key[1] != '\0') break;
        fuzz::Broken("a key text that is neither a character nor an extended key");
    case InputKind::AltLetter:
        if (platform::AltScanCode(e.Letter) == 0) fuzz::Broken("an Alt letter that is no letter");
        break;
    case InputKind::MousePress:
    case InputKind::MouseRelease:
    case InputKind::MouseMove:
        if (e.Button < 0 || e.Button > 2) fuzz::Broken("a mouse button the driver does not have");
        if (e.Column < 1 || e.Column > platform::Screen::Columns || e.Row < 1 || e.Row > platform::Screen::Rows)
            fuzz::Broken("a mouse position off the screen");
        break;
    default: break;
    }
}

// A terminfo key string as real terminals give them.
void AddKeyStrings(KeyDecoder& decoder) {
    decoder.AddKeyString("\x1b[11~", std::string("\0;", 2));
    decoder.AddKeyString("\x1bOw", "7");
}

// Decodes the stream cut into reads of the given sizes (cycled), all at one
// moment, then lets the pauses pass.
std::vector<InputEvent> Decode(bool utf8, std::string_view stream, const std::vector<std::size_t>& cuts) {
    KeyDecoder decoder(utf8);
    AddKeyStrings(decoder);
    std::vector<InputEvent> events;
    std::size_t at = 0, cut = 0;
    while (at < stream.size()) {
        std::size_t n = std::min(cuts[cut++ % cuts.size()], stream.size() - at);
        for (InputEvent& e : decoder.Feed(stream.substr(at, n), 1.0)) events.push_back(std::move(e));
        at += n;
    }
    for (InputEvent& e : decoder.Feed({}, 10.0)) events.push_back(std::move(e));
    if (decoder.Deadline() >= 0) fuzz::Broken("bytes still wait after every pause has passed");
    return events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    bool utf8 = data[0] & 1;
    unsigned cutting = data[0] >> 1;
    std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);

    std::vector<InputEvent> whole = Decode(utf8, stream, {stream.size() + 1});
    std::vector<std::size_t> cuts = {1 + cutting % 7, 1 + cutting / 7 % 5, 1};
    if (Decode(utf8, stream, cuts) != whole) fuzz::Broken("cutting the bytes into reads changed the events");

    // As the terminal runs: reads that come with time passing between them,
    // some pauses long enough to end a lone ESC, handed to the keyboard and
    // the mouse driver, which the program then reads.
    KeyDecoder decoder(utf8);
    AddKeyStrings(decoder);
    platform::Keyboard keyboard;
    platform::MouseDriver mouse;
    double now = 0;
    std::size_t at = 0;
    for (unsigned step = 0; at < stream.size(); ++step) {
        std::size_t n = std::min<std::size_t>(1 + (cutting + step) % 9, stream.size() - at);
        for (const InputEvent& e : decoder.Feed(stream.substr(at, n), now)) {
            Check(e);
            platform::terminal::DeliverInput(e, keyboard, mouse);
        }
        at += n;
        now += (cutting + step) % 4 == 0 ? 0.03 : 0.004;
        keyboard.Tick();
        if (step % 3 == 0) keyboard.ClearShiftFlags();
        while (!keyboard.ReadKey().empty()) {
        }
        mouse.Call(3);
        mouse.Call(5, step % 3);
        mouse.Call(6, step % 3);
    }
    for (const InputEvent& e : decoder.Feed({}, now + 1)) {
        Check(e);
        platform::terminal::DeliverInput(e, keyboard, mouse);
    }
    if (decoder.Deadline() >= 0) fuzz::Broken("bytes still wait after every pause has passed");
    return 0;
}
