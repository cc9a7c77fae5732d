#include "marquel/toolkit.h"

#include <algorithm>

#include "platform/step.h"
#include "formats/text.h"

namespace marquel {

namespace {
// A waiting loop idles this long at most between two looks at the keyboard;
// a key wakes it at once.
constexpr double IdleSeconds = 0.5;

// The last column the typed text may reach; the cursor mark takes 79 and 80.
constexpr int LastTextColumn = 78;

constexpr std::uint8_t Horizontal = 205, Vertical = 186;
constexpr std::uint8_t TopLeft = 201, TopRight = 187, BottomLeft = 200, BottomRight = 188;
constexpr std::uint8_t TitleOpen = 181, TitleClose = 198;

bool IsEnter(const std::string& key) { return key == "\r" || key == "\n"; }
bool IsBackspace(const std::string& key) { return key == "\b" || key == "\x7f"; }

// Extended keys (code 0 and a scan code) and control characters are not
// taken into the text: an arrow key pressed by mistake must not put a zero
// byte into an object name that ends up in the list file.
bool IsTextKey(const std::string& key) {
    if (key.size() != 1) return false;
    unsigned char c = static_cast<unsigned char>(key[0]);
    return c >= 0x20 && c != 0x7f;
}

void ShowTyped(Marquel& m, int row, int column, const std::string& text, bool withMark) {
    platform::Screen& s = m.Io.Screen;
    s.Locate(row, column);
    s.Write(text);
    if (withMark) {
        s.SetColour(White + 16, Black);   // blinking mark
        s.Write("_ ");
        s.SetColour(White, Black);
    }
}

std::string ReadLine(Marquel& m, std::string_view prompt, bool firstMark) {
    platform::Screen& s = m.Io.Screen;
    s.SetColour(White, Black);
    s.Write(prompt);
    int row = s.TextRow();
    int column = s.TextColumn();
    std::size_t room = prompt.size() < LastTextColumn ? LastTextColumn - prompt.size() : 0;
    std::string text;
    if (firstMark) ShowTyped(m, row, column, text, true);
    for (;;) {
        std::string key = WaitForKey(m);
        if (IsEnter(key)) break;
        if (IsBackspace(key)) {
            if (!text.empty()) text.pop_back();
        } else if (IsTextKey(key)) {
            if (text.size() < room) text += key;
        }
        ShowTyped(m, row, column, text, true);
    }
    // Blank the mark and go on at the start of the next line (scrolling the
    // text band when the input sat on its last row).
    s.Locate(row, std::min(column + static_cast<int>(text.size()), platform::Screen::Columns + 1));
    s.Write("  ", true);
    return text;
}
}  // namespace

void DrawWindow(Marquel& m, const Window& w, std::string_view title) {
    platform::Screen& s = m.Io.Screen;
    s.SetColour(White, Black);
    std::uint8_t attr = s.CurrentAttr();
    for (int r = w.Top; r <= w.Bottom; ++r) {
        for (int c = w.Left; c <= w.Right; ++c) s.Put(r, c, ' ', attr);
    }
    for (int c = w.Left + 1; c < w.Right; ++c) {
        s.Put(w.Top, c, Horizontal, attr);
        s.Put(w.Bottom, c, Horizontal, attr);
    }
    for (int r = w.Top + 1; r < w.Bottom; ++r) {
        s.Put(r, w.Left, Vertical, attr);
        s.Put(r, w.Right, Vertical, attr);
    }
    s.Put(w.Top, w.Left, TopLeft, attr);
    s.Put(w.Top, w.Right, TopRight, attr);
    s.Put(w.Bottom, w.Left, BottomLeft, attr);
    s.Put(w.Bottom, w.Right, BottomRight, attr);

    double start = (w.Right - w.Left) / 2.0 - (static_cast<double>(title.size()) + 4) / 2.0 + w.Left;
    int c = static_cast<int>(formats::RoundEven(start));
    s.Put(w.Top, c++, TitleOpen, attr);
    s.Put(w.Top, c++, ' ', attr);
    for (char ch : title) s.Put(w.Top, c++, static_cast<std::uint8_t>(ch), attr);
    s.Put(w.Top, c++, ' ', attr);
    s.Put(w.Top, c, TitleClose, attr);
}

void PlaceInWindow(Marquel& m, const Window& w, int rowOffset, int columnOffset) {
    m.Io.Screen.Locate(w.Top + rowOffset, w.Left + columnOffset);
}

void WriteText(Marquel& m, std::string_view text, bool lineEnd) {
    platform::Screen& s = m.Io.Screen;
    std::size_t from = 0;
    for (;;) {
        std::size_t cr = text.find('\r', from);
        if (cr == std::string_view::npos) break;
        s.Write(text.substr(from, cr - from), true);
        from = cr + 1;
    }
    s.Write(text.substr(from), lineEnd);
}

std::string LineInput(Marquel& m, std::string_view prompt) { return ReadLine(m, prompt, true); }

std::string LineInputDefault(Marquel& m, std::string_view prompt, std::string_view fallback) {
    std::string text = ReadLine(m, prompt, false);
    return text.empty() ? std::string(fallback) : text;
}

std::string WaitForKey(Marquel& m) {
    for (;;) {
        std::string key = m.Io.Keyboard.ReadKey();
        if (!key.empty()) return key;
        platform::Step(m.Io, IdleSeconds);
    }
}

void CriticalError(Marquel& m, std::string_view message) {
    platform::Screen& s = m.Io.Screen;
    s.ResetScrollBand();
    s.SetColour(White, Black);
    s.Clear();
    s.Write("Critical error in execution:", true);
    WriteText(m, message, true);
    platform::Step(m.Io);   // the screen is shown before the program ends
    m.Io.End(1);
}

}  // namespace marquel
