// The window manager's table: ten slots of framed text windows, and the
// answer buffer of the prompts.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace korvelin {

struct WindowSlot {
    int left = -1;        // -1 marks a free slot
    int top = 0;
    int right = 0;
    int bottom = 0;
    int background = 0;
    int foreground = 7;
    int cursorColumn = 0; // absolute screen column of the next text
    int cursorRow = 0;    // absolute screen row of the next text
};

struct WindowTable {
    std::array<WindowSlot, 11> slot{};   // 1..10
    std::string answerBuffer;
    // Goes up with every WCLEAR, so a waiting question can tell that the
    // screen was rebuilt under it.
    std::uint64_t clears = 0;
    // Goes up with every MESSAGE, so a waiting question can tell that a trap
    // handler spoke over it (F1 with no help file to show).
    std::uint64_t messages = 0;
};

}  // namespace korvelin
