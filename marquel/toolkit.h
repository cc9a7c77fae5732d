// The generator's small text-screen toolkit: framed windows, placing the
// cursor, line input with its blinking "_ " mark, waiting for a key and the
// critical-error screen. Everything is white on black through the console
// output of io.Screen; the screen keeps what is not redrawn.
#pragma once

#include <string>
#include <string_view>

#include "marquel/marquel.h"

namespace marquel {

struct Window {
    int Left, Top, Right, Bottom;   // columns 1-80, rows 1-25, frame included
};

constexpr Window BannerWindow{10, 5, 70, 20};
constexpr Window FilterSequenceWindow{20, 15, 61, 20};
constexpr Window CurrentSettingsWindow{1, 1, 80, 8};
constexpr Window DifferentialEntryWindow{2, 1, 79, 14};
constexpr Window OrdinaryEntryWindow{2, 3, 79, 14};
constexpr Window BlockStatusWindow{60, 16, 80, 24};

constexpr int White = 7;
constexpr int Black = 0;

// Blanks the rectangle, draws the double-line frame and the title on the top edge.
void DrawWindow(Marquel& m, const Window& w, std::string_view title);
// Moves the cursor to row top + rowOffset, column left + columnOffset.
void PlaceInWindow(Marquel& m, const Window& w, int rowOffset, int columnOffset);
// Writes text at the cursor; a carriage return inside it starts a new line.
void WriteText(Marquel& m, std::string_view text, bool lineEnd = false);
// Reads a line after the prompt (written at the cursor, assumed in column 1).
std::string LineInput(Marquel& m, std::string_view prompt);
// The same without the first cursor mark; an empty answer gives the default.
std::string LineInputDefault(Marquel& m, std::string_view prompt, std::string_view fallback);
// Waits until a key is pressed and hands it back.
std::string WaitForKey(Marquel& m);
// Whole screen, white on black, "Critical error in execution:" and the
// message; every file is closed and the program ends.
[[noreturn]] void CriticalError(Marquel& m, std::string_view message);

}  // namespace marquel
