// The window manager's table: ten slots of framed text windows, and the
// answer buffer of the prompts.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace korvelin {

struct WindowSlot {
    int Left = -1;        // -1 marks a free slot
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Background = 0;
    int Foreground = 7;
    int CursorColumn = 0; // absolute screen column of the next text
    int CursorRow = 0;    // absolute screen row of the next text
};

struct WindowTable {
    std::array<WindowSlot, 11> Slot{};   // 1..10
    std::string AnswerBuffer;
    // Goes up with every WCLEAR, so a waiting question can tell that the
    // screen was rebuilt under it.
    std::uint64_t Clears = 0;
    // Goes up with every MESSAGE, so a waiting question can tell that a trap
    // handler spoke over it (F1 with no help file to show).
    std::uint64_t Messages = 0;
};

}  // namespace korvelin
