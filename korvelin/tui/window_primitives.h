// The window toolkit under the menu bar: windows saved and drawn straight
// into the screen cells (so a pull-down shows at once and goes without a
// trace), the mouse call, the adapter kind, cell text and the speaker tone.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "korvelin/context/korvelin.h"

namespace korvelin {

// The save stack: word 0 marks the last word of the topmost record (0 when
// empty); each record is the saved cells row by row (character low byte,
// attribute high byte), the top-left and bottom-right corners (row high
// byte, column low byte, both from 0) and the click flag.
struct SaveStack {
    static constexpr std::size_t WordCount = 2001;   // words 0 to 2000
    std::vector<std::uint16_t> Words = std::vector<std::uint16_t>(WordCount, 0);
    bool Empty() const { return Words[0] == 0; }
};

// title empty = no title; a negative titlePosition draws it inverted. The
// corners are the frame's (rows and columns from 1). frameStyle 0-5 picks a
// built-in set; any other value uses customFrame (eight characters: top-left,
// top, top-right, right, bottom-right, bottom, bottom-left, left). shadow 2-5
// draws a shadow (up-left, up-right, down-right, down-left), negative grows
// the window from its centre. soundType 1 clicks, 2 a tone, 3 the bell.
void WINOPEN(Korvelin& k, std::string_view title, int titlePosition, int top, int left, int bottom, int right,
             int attribute, int frameStyle, int shadow, int soundType, SaveStack& stack,
             std::string_view customFrame = {});
void WINCLOSE(Korvelin& k, SaveStack& stack);
// One mouse driver call; with enabled 0 the values stay as they are.
void MOUSE(Korvelin& k, int& function, int& second, int& third, int& fourth, int enabled);
int VIDTYPE(Korvelin& k);
void PRINTAT(Korvelin& k, std::string_view text, int row, int column, int attribute);

// The toolkit's speaker: a tone of 1,193,182 / divisor Hz until restored.
void ToneOn(Korvelin& k, int divisor);
void ToneRestore(Korvelin& k);

}  // namespace korvelin
