// Shared helpers of the text user interface tests: a program context over a
// scenario and readers of screen cells.
#pragma once

#include <string>

#include "korvelin/korvelin.h"
#include "platform/testing/scenario.h"

namespace tui_test {

inline std::string Cells(const platform::Screen& screen, int row, int column, int length) {
    return screen.RowText(row).substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(length));
}

inline int Attr(const platform::Screen& screen, int row, int column) { return screen.Get(row, column).attr; }

inline char Ch(const platform::Screen& screen, int row, int column) {
    return static_cast<char>(screen.Get(row, column).ch);
}

}  // namespace tui_test
