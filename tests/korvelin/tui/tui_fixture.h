// Shared helpers of the text user interface tests: readers of screen cells
// and a program context over a scenario with its Message window.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "korvelin/context/korvelin.h"
#include "korvelin/tui/display.h"
#include "platform/testing/scenario.h"
#include "tests/korvelin/tui/message_window.h"

namespace tui_test {

inline std::string Cells(const platform::Screen& screen, int row, int column, int length) {
    return screen.RowText(row).substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(length));
}

inline int Attr(const platform::Screen& screen, int row, int column) { return screen.Get(row, column).Attr; }

inline char Ch(const platform::Screen& screen, int row, int column) {
    return static_cast<char>(screen.Get(row, column).Ch);
}

// A program context over a scenario, and the Message window of the status
// screen.
struct Display : ::testing::Test {
    platform::testing::Scenario S;
    korvelin::Korvelin K{S.Io};
    platform::Screen& Screen = S.Io.Screen;

    void OpenMessageWindow() { korvelin_test::OpenStatusMessageWindow(K); }
};

}  // namespace tui_test
