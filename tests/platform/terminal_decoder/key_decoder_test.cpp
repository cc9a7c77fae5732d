// The key decoder fed with what real terminals send.
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include "platform/keyboard.h"
#include "platform/mouse.h"

namespace platform::terminal {
namespace {

std::string F(int scan) { return ExtendedKey(scan); }

// The key texts of a whole byte string fed at once and then left to settle.
std::vector<std::string> Keys(const std::string& bytes, KeyDecoder decoder = KeyDecoder()) {
    std::vector<std::string> keys;
    auto add = [&](const std::vector<InputEvent>& events) {
        for (const InputEvent& e : events) {
            if (e.Kind == InputKind::Key) keys.push_back(e.Key);
            if (e.Kind == InputKind::AltLetter) keys.push_back(std::string("alt+") + e.Letter);
        }
    };
    add(decoder.Feed(bytes, 10.0));
    add(decoder.Feed({}, 11.0));
    return keys;
}

struct Case {
    const char* Terminal;
    std::string Bytes;
    std::vector<std::string> Keys;
};

TEST(KeyDecoder, KeysAsTerminalsSendThem) {
    const Case cases[] = {
        // Plain keys; Backspace arrives as DEL.
        {"any", "a", {"a"}},
        {"any", "\r", {"\r"}},
        {"any", "\x7f", {"\b"}},
        {"any", "\x03", {"\x03"}},
        // UTF-8 typed characters come back as code page 437.
        {"any", "\xc3\xa9", {"\x82"}},
        {"any", "\xe2\x94\x80", {"\xc4"}},
        // xterm and its kin: SS3 and CSI forms, with and without modifiers.
        {"xterm", "\x1bOP", {F(Scan::F1)}},
        {"xterm", "\x1bOS", {F(Scan::F4)}},
        {"xterm", "\x1b[11~", {F(Scan::F1)}},
        {"xterm", "\x1b[15~", {F(Scan::F5)}},
        {"xterm", "\x1b[17~\x1b[21~", {F(Scan::F6), F(Scan::F10)}},
        {"xterm", "\x1b[23~\x1b[24~", {F(Scan::F11), F(Scan::F12)}},
        {"xterm", "\x1b[1;2P", {F(Scan::F1)}},
        {"xterm", "\x1b[A\x1b[B\x1b[C\x1b[D", {F(Scan::Up), F(Scan::Down), F(Scan::Right), F(Scan::Left)}},
        {"xterm", "\x1bOA", {F(Scan::Up)}},
        {"xterm", "\x1b[1;3A", {F(Scan::Up)}},
        {"xterm", "\x1b[H\x1b[F\x1bOH\x1b[1~\x1b[4~", {F(Scan::Home), F(Scan::End), F(Scan::Home), F(Scan::Home), F(Scan::End)}},
        {"xterm", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {F(Scan::Ins), F(Scan::Del), F(Scan::PgUp), F(Scan::PgDn)}},
        {"xterm", "\x1b[Z", {F(15)}},
        {"xterm", "\x1b[27;3;120~", {"alt+x"}},
        {"xterm", "\x1b[I\x1b[O", {}},  // focus reports
        // Alt with a letter: ESC and the letter together.
        {"xterm", "\x1bx", {"alt+x"}},
        {"xterm", "\x1bX", {"alt+X"}},
        {"xterm", "\x1b" "1", {"1"}},
        // The Linux console: F1-F5 as CSI [ A-E.
        {"linux", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
         {F(Scan::F1), F(Scan::F2), F(Scan::F3), F(Scan::F4), F(Scan::F5)}},
        // The kitty keyboard protocol: every key as CSI u, releases dropped.
        {"kitty", "\x1b[97u", {"a"}},
        {"kitty", "\x1b[97;2u", {"A"}},
        {"kitty", "\x1b[49;2;33u", {"!"}},
        {"kitty", "\x1b[97;1:3u", {}},
        {"kitty", "\x1b[99;5u", {"\x03"}},
        {"kitty", "\x1b[13u\x1b[9u\x1b[127u\x1b[27u", {"\r", "\t", "\b", "\x1b"}},
        {"kitty", "\x1b[120;3u", {"alt+x"}},
        {"kitty", "\x1b[1;1:3A", {}},
        {"kitty", "\x1b[1;1:2A", {F(Scan::Up)}},
        {"kitty", "\x1b[13~", {F(Scan::F3)}},
        {"kitty", "\x1b[57399;129u", {"0"}},
        {"kitty", "\x1b[57399u", {F(Scan::Ins)}},
        {"kitty", "\x1b[57414u", {"\r"}},
        {"kitty", "\x1b[57409u", {F(Scan::Del)}},       // keypad . without Num Lock
        {"kitty", "\x1b[57409;129u", {"."}},
        {"kitty", "\x1b[57417u\x1b[57426u\x1b[57427u", {F(Scan::Left), F(Scan::Del)}},  // its cursor block; Begin none
        {"kitty", "\x1b[57441;2u", {}},  // Shift alone
        // Replies and mouse reports give no keys.
        {"any", "\x1b[?1u\x1b[?62;22c", {}},
        {"any", "\x1b[<0;5;1M\x1b[<0;5;1m", {}},
        // A broken sequence is dropped, the key after it is kept.
        {"any", "\x1b[12\x01", {"\x01"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Keys(c.Bytes), c.Keys) << c.Terminal << " bytes " << testing::PrintToString(c.Bytes);
    }
}

TEST(KeyDecoder, TerminfoKeyStringsComeFirst) {
    KeyDecoder d;
    d.AddKeyString("\x1b[7$", F(Scan::Home));   // rxvt's shifted Home: not a CSI final
    d.AddKeyString("\x1b[11~", F(Scan::F11));  // a terminal of its own mind
    EXPECT_EQ(Keys("\x1b[7$a", d), (std::vector<std::string>{F(Scan::Home), "a"}));
    EXPECT_EQ(Keys("\x1b[11~", d), (std::vector<std::string>{F(Scan::F11)}));
}

TEST(KeyDecoder, EscapeAloneWaitsItsPauseAltKeysDoNot) {
    KeyDecoder d;
    EXPECT_TRUE(d.Feed("\x1b", 1.0).empty());
    EXPECT_DOUBLE_EQ(d.Deadline(), 1.0 + KeyDecoder::EscapePause);
    EXPECT_TRUE(d.Feed({}, 1.01).empty());
    auto events = d.Feed({}, 1.03);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Key, "\x1b");
    EXPECT_LT(d.Deadline(), 0);

    // The letter within the pause: Alt with it.
    EXPECT_TRUE(d.Feed("\x1b", 2.0).empty());
    events = d.Feed("f", 2.01);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Kind, InputKind::AltLetter);
    EXPECT_EQ(events[0].Letter, 'f');

    // Escape pressed twice: the first at once, the second after its pause.
    events = d.Feed("\x1b\x1b", 3.0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Key, "\x1b");
    EXPECT_EQ(d.Feed({}, 3.1).size(), 1u);
}

TEST(KeyDecoder, SequenceSplitAcrossReadsIsOneKey) {
    KeyDecoder d;
    EXPECT_TRUE(d.Feed("\x1b[", 1.0).empty());
    EXPECT_TRUE(d.Feed("2", 1.01).empty());
    auto events = d.Feed("1~", 1.02);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Key, F(Scan::F10));
    // A UTF-8 character split in two.
    EXPECT_TRUE(d.Feed("\xc3", 2.0).empty());
    events = d.Feed("\xa9", 2.01);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Key, "\x82");
}

// Longer than any sequence we know: never a key, and never keys made of its
// rest, however the reads cut it; what is typed after it still counts.
TEST(KeyDecoder, AnOverlongSequenceIsDroppedWholeHoweverTheReadsCutIt) {
    const std::string overlong = "\x1b[57444;1:" + std::string(80, '8') + "u";
    for (std::size_t cut : {std::size_t{1}, std::size_t{7}, std::size_t{70}, overlong.size()}) {
        KeyDecoder d;
        std::vector<std::string> keys;
        for (std::size_t at = 0; at < overlong.size(); at += cut)
            for (const InputEvent& e : d.Feed(overlong.substr(at, cut), 1.0)) keys.push_back(e.Key);
        for (const InputEvent& e : d.Feed("x", 1.0)) keys.push_back(e.Key);
        EXPECT_EQ(keys, std::vector<std::string>{"x"}) << "reads of " << cut;
    }
    // A sequence broken off for good: after the pause typing is typing again.
    KeyDecoder d;
    EXPECT_TRUE(d.Feed("\x1b[" + std::string(70, '1'), 1.0).empty());
    auto events = d.Feed("a", 2.0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Key, "a");
}

TEST(KeyDecoder, KittyAltPressAndRelease) {
    KeyDecoder d;
    // Left Alt down (event left out), a repeat, then up; right Alt down.
    auto events = d.Feed("\x1b[57443u\x1b[57443;3:2u\x1b[57443;3:3u\x1b[57449;3u", 1.0);
    ASSERT_EQ(events.size(), 4u);
    for (const InputEvent& e : events) EXPECT_EQ(e.Kind, InputKind::AltHeld);
    EXPECT_TRUE(events[0].Held);
    EXPECT_TRUE(events[1].Held);
    EXPECT_FALSE(events[2].Held);
    EXPECT_TRUE(events[3].Held);
}

TEST(KeyDecoder, MouseReports) {
    KeyDecoder d;
    using K = InputKind;
    auto mouse = [](K kind, int button, int column, int row) {
        InputEvent e;
        e.Kind = kind;
        e.Button = button;
        e.Column = column;
        e.Row = row;
        return e;
    };
    // SGR: left press at column 5 row 1, drag, release; right press; wheel ignored.
    EXPECT_EQ(d.Feed("\x1b[<0;5;1M\x1b[<32;7;3M\x1b[<0;7;3m\x1b[<2;10;4M\x1b[<64;1;1M", 1.0),
              (std::vector<InputEvent>{mouse(K::MousePress, 0, 5, 1), mouse(K::MouseMove, 0, 7, 3),
                                       mouse(K::MouseRelease, 0, 7, 3), mouse(K::MousePress, 1, 10, 4)}));
    // Outside the 80 x 25 screen: the nearest cell of it.
    EXPECT_EQ(d.Feed("\x1b[<0;120;40M", 1.0), (std::vector<InputEvent>{mouse(K::MousePress, 0, 80, 25)}));
    // X10 form from terminals without SGR reports: press, then release of that button.
    std::string press = "\x1b[M";
    press += static_cast<char>(32 + 2);
    press += static_cast<char>(32 + 5);
    press += static_cast<char>(32 + 1);
    std::string release = "\x1b[M";
    release += static_cast<char>(32 + 3);
    release += static_cast<char>(32 + 5);
    release += static_cast<char>(32 + 1);
    EXPECT_EQ(d.Feed(press + release, 1.0),
              (std::vector<InputEvent>{mouse(K::MousePress, 1, 5, 1), mouse(K::MouseRelease, 1, 5, 1)}));
}

TEST(KeyDecoder, QueryReplies) {
    KeyDecoder d;
    auto events = d.Feed("\x1b[?27u\x1b[?62;22c", 1.0);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].Kind, InputKind::KittyFlags);
    EXPECT_EQ(events[0].Flags, 27);
    EXPECT_EQ(events[1].Kind, InputKind::DeviceAttributes);
}

// Bytes through the decoder into the keyboard and the mouse driver, as the
// programs then read them.
struct Delivered {
    platform::Keyboard Keyboard;
    MouseDriver Mouse;
    KeyDecoder Decoder;
    void Feed(const std::string& bytes) {
        for (const InputEvent& e : Decoder.Feed(bytes, 1.0)) DeliverInput(e, Keyboard, Mouse);
    }
};

TEST(DeliverInput, KeysAltAndMouseAsTheProgramsSeeThem) {
    Delivered in;
    in.Feed("\x1bOP");
    EXPECT_EQ(in.Keyboard.ReadKey(), F(Scan::F1));

    // Alt+x from an ordinary terminal: the Alt bit first, then, with nobody
    // clearing the shift flags, the Alt-letter key.
    in.Feed("\x1bx");
    EXPECT_TRUE(in.Keyboard.ShiftFlags() & AltBit);
    for (int i = 0; i < 10; ++i) in.Keyboard.Tick();
    EXPECT_EQ(in.Keyboard.ReadKey(), std::string("\0\x2d", 2));
    EXPECT_FALSE(in.Keyboard.ShiftFlags() & AltBit);

    // F9 stands for a bare Alt tap: the Alt bit, no key.
    in.Feed("\x1b[20~");
    EXPECT_TRUE(in.Keyboard.ShiftFlags() & AltBit);
    EXPECT_EQ(in.Keyboard.ReadKey(), "");
    in.Keyboard.ClearShiftFlags();

    // kitty: Alt held and let go.
    in.Feed("\x1b[57443u");
    EXPECT_TRUE(in.Keyboard.ShiftFlags() & AltBit);
    in.Feed("\x1b[57443;3:3u");
    EXPECT_FALSE(in.Keyboard.ShiftFlags() & AltBit);

    // A left press at row 1, column 5: button 1 at 32, 0; then released.
    in.Feed("\x1b[<0;5;1M");
    EXPECT_EQ(in.Mouse.Call(3), (MouseDriver::Result{3, 1, 32, 0}));
    in.Feed("\x1b[<32;9;3M");
    EXPECT_EQ(in.Mouse.Call(3), (MouseDriver::Result{3, 1, 64, 16}));
    in.Feed("\x1b[<0;9;3m");
    EXPECT_EQ(in.Mouse.Call(3), (MouseDriver::Result{3, 0, 64, 16}));
    EXPECT_EQ(in.Mouse.Call(5, 0)[1], 1);
    EXPECT_EQ(in.Mouse.Call(6, 0)[1], 1);
}

}  // namespace
}  // namespace platform::terminal
