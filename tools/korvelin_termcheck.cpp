// korvelin-termcheck: shows whether a terminal can carry KORVELIN and
// MARQUEL: the 256 characters of code page 437 in a double-line frame, the
// 16 foreground colours on each of the 8 backgrounds, the time of day, and
// the keys, the Alt bit and the mouse as the programs would see them.
// q quits.

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>

#include "platform/command_line.h"
#include "platform/platform.h"
#include "platform/step.h"
#include "platform/terminal/terminal_console.h"

namespace {

using platform::Platform;
using platform::Screen;

// The high digit is the background and the low digit the foreground, so 0x70 is colour 0 on 7 and
// 0x0E is colour 14 on 0.
constexpr std::uint8_t TitleAttr = 0x70;   // black on grey
constexpr std::uint8_t FrameAttr = 0x0F;   // white on black
constexpr std::uint8_t TextAttr = 0x07;    // grey on black
constexpr std::uint8_t ValueAttr = 0x0E;   // yellow on black

// Puts one cell per byte, with no decoding and no wrapping or clipping here, so callers must pass
// code page 437 text that fits the row from the given column.
void Text(Screen& s, int row, int column, const std::string& text, std::uint8_t attr) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        s.Put(row, column + static_cast<int>(i), static_cast<std::uint8_t>(text[i]), attr);
    }
}

// A field of a fixed width, blank-padded, so a shorter value wipes a longer one.
void Field(Screen& s, int row, int column, int width, const std::string& text, std::uint8_t attr) {
    // Exactly width cells are written: substr cuts what is too long and resize fills what is too
    // short.
    std::string padded = text.substr(0, static_cast<std::size_t>(width));
    padded.resize(static_cast<std::size_t>(width), ' ');
    Text(s, row, column, padded, attr);
}

// Upper case and zero-padded; digits is a minimum, so Hex(7, 2) gives 07 but Hex(256, 2) would
// give 100.
std::string Hex(int value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

std::string KeyHex(const std::string& key) {
    std::string out;
    for (char c : key) {
        if (!out.empty()) out += ' ';
        // Without the cast a byte from 0x80 up would turn negative where char is signed, and 0xE0
        // would print as FFFFFFE0.
        out += Hex(static_cast<unsigned char>(c), 2);
    }
    return out;
}

// Fractions are dropped and the hours wrap at 24: 3725.9 gives 01:02:05, and 86400 gives 00:00:00.
std::string TimeText(double seconds) {
    int s = static_cast<int>(seconds);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", s / 3600 % 24, s / 60 % 60, s % 60);
    return text;
}

std::string Describe(const platform::terminal::TerminalConsole& console) {
    std::string d = "terminal: " + (console.TermName().empty() ? std::string("(TERM not set)") : console.TermName());
    d += console.Utf8() ? ", UTF-8" : ", ASCII (locale not UTF-8)";
    d += console.Colours() < 8 ? std::string(", monochrome") : ", " + std::to_string(console.Colours()) + " colours";
    if (!console.AlternateScreen()) d += ", no alternate screen";
    if (!console.Mouse()) d += ", no mouse";
    // The Linux console is asked about first, so it is the one named if both tests hold.
    if (console.LinuxConsole()) {
        d += ", Alt held: Linux console";
    } else if (console.KittyKeyboard()) {
        d += ", Alt held: kitty keyboard";
    } else {
        d += ", Alt: with a key only";
    }
    return d;
}

// Drawn once, before the loop in Run, which then rewrites just the value fields; the label columns
// here and the field columns there must be changed together.
void DrawStatic(Screen& s, const platform::terminal::TerminalConsole& console) {
    s.SetColour(7, 0);
    s.Clear();
    Field(s, 1, 1, Screen::Columns, " KORVELIN terminal check", TitleAttr);

    // Code page 437: 8 rows of 32 characters in a double-line frame.
    const int top = 2, left = 5, width = 71;
    // The frame spans rows 2 to 11 and columns 5 to 75, leaving eight rows inside for the
    // characters.
    s.Put(top, left, 0xC9, FrameAttr);
    s.Put(top, left + width - 1, 0xBB, FrameAttr);
    s.Put(top + 9, left, 0xC8, FrameAttr);
    s.Put(top + 9, left + width - 1, 0xBC, FrameAttr);
    for (int c = left + 1; c < left + width - 1; ++c) {
        s.Put(top, c, 0xCD, FrameAttr);
        s.Put(top + 9, c, 0xCD, FrameAttr);
    }
    for (int r = top + 1; r < top + 9; ++r) {
        s.Put(r, left, 0xBA, FrameAttr);
        s.Put(r, left + width - 1, 0xBA, FrameAttr);
    }
    // Comes after the top edge, because it overwrites part of it.
    Text(s, top, left + 2, " Code page 437 ", FrameAttr);
    for (int line = 0; line < 8; ++line) {
        int r = top + 1 + line;
        Text(s, r, left + 2, Hex(line * 32, 2), TextAttr);
        for (int i = 0; i < 32; ++i) {
            s.Put(r, left + 5 + 2 * i, static_cast<std::uint8_t>(line * 32 + i), TextAttr);
        }
    }

    // Colours: foregrounds 0-15 across, backgrounds 0-7 down.
    Text(s, 12, 5, "foreground 0-15 on background 0-7:", TextAttr);
    for (int bg = 0; bg < 8; ++bg) {
        int r = 13 + bg;
        Text(s, r, 5, "bg " + std::to_string(bg), TextAttr);
        for (int fg = 0; fg < 16; ++fg) {
            // Four cells wide to match the step of 4 below: foreground 14 on background 1 reads E1
            // between blanks, and foreground 15 fills columns 70 to 73.
            std::string sample = " " + Hex(fg, 1) + Hex(bg, 1) + " ";
            Text(s, r, 10 + 4 * fg, sample, platform::Attribute(fg, bg));
        }
    }

    // The description varies in length with the terminal, so Field cuts it at the row's end.
    Field(s, 21, 1, Screen::Columns, " " + Describe(console), TextAttr);
    Text(s, 22, 2, "key:", TextAttr);
    Text(s, 23, 2, "alt:", TextAttr);
    Text(s, 24, 2, "mouse:", TextAttr);
    Field(s, 25, 1, Screen::Columns, " q quits    F9 stands for a bare Alt tap    click anywhere to see the mouse",
          TitleAttr);
}

// The loop has no exit of its own: q goes through io.End, and main turns the ProgramEnd it catches
// into the exit status. Each pass draws the current state, idles in Step, then takes the keys that
// have arrived, so a key shows on the next pass.
void Run(Platform& io, const platform::terminal::TerminalConsole& console) {
    Screen& s = io.Screen;
    DrawStatic(s, console);
    std::string lastKey;
    for (;;) {
        // Eight characters of time and a blank fill columns 72 to 80 of the title row, hence the
        // title's colours.
        Field(s, 1, 72, 9, TimeText(io.Clock.TimeOfDay()) + " ", TitleAttr);
        Field(s, 22, 7, 40, lastKey.empty() ? "(press a key)" : KeyHex(lastKey), ValueAttr);
        bool alt = io.Keyboard.ShiftFlags() & platform::AltBit;
        Field(s, 23, 7, 1, alt ? "1" : "0", ValueAttr);
        // Function 3 of the DOS mouse interface: the buttons come back in m[1] as a bit mask, the
        // position in m[2] and m[3].
        auto m = io.Mouse.Call(3);
        Field(s, 24, 9, 40,
              "buttons " + std::to_string(m[1]) + " x " + std::to_string(m[2]) + " y " + std::to_string(m[3]),
              ValueAttr);

        // Idle until the clock's next second; while Alt shows set, step often
        // so a held-back Alt letter and the Alt bit move on promptly.
        double idle = platform::UntilNextSecond(io);
        if (alt) idle = std::min(idle, 0.05);
        platform::Step(io, idle);
        // Empties the queue, an empty string meaning no key is left. If several keys came during
        // one step, the last is the one shown, but a q among them still quits. The match is on
        // lower case; Q is displayed as 51.
        for (std::string key = io.Keyboard.ReadKey(); !key.empty(); key = io.Keyboard.ReadKey()) {
            if (key == "q") io.End(0);
            lastKey = key;
        }
    }
}

constexpr const char* Usage =
    "Usage: korvelin-termcheck\n"
    "\n"
    "Shows the code page 437 characters, the colours, the keys, the Alt bit and\n"
    "the mouse as KORVELIN and MARQUEL see them on this terminal, and what the\n"
    "terminal's description and answers tell. q quits.\n"
    "\n"
    "  -h, --help  this text\n"
    "  --version   the program's version\n";

const platform::CommandSpec Command{"korvelin-termcheck", Usage};

}  // namespace

int main(int argc, char** argv) {
    platform::ParsedCommandLine line;
    // A status here means the run is already over, so it returns before the terminal is opened.
    if (auto status = platform::ParseCommandLine(Command, argc, argv, line)) return *status;

    std::string error;
    auto console = platform::terminal::TerminalConsole::Open(error);
    if (!console) {
        std::fprintf(stderr, "korvelin-termcheck: %s\n", error.c_str());
        return platform::ExitCode::NoTerminal;
    }
    platform::SystemClock clock;
    platform::Files files;
    // Declared after the console, clock and files it is built on, so it is destroyed before them,
    // and outside the try so that both handlers can still use its screen.
    Platform io(*console, clock, files);
    int status = 0;
    try {
        Run(io, *console);
    } catch (const platform::ProgramEnd& end) {
        status = end.Status;
        console->Shutdown(io.Screen, false);
    } catch (const std::exception& e) {
        // The message goes onto the program's screen before Shutdown is called, and the exit
        // status becomes 1.
        io.Screen.ResetDisplay();
        io.Screen.Write("korvelin-termcheck: ", false);
        io.Screen.Write(e.what(), true);
        console->Shutdown(io.Screen, true);
        status = 1;
    }
    return status;
}
