/*
 * Opens framed text windows over the screen and takes them down again, with the SaveStack as the
 * memory between the two. WINOPEN first pushes the cells that the window and its shadow will
 * cover, then draws box, shadow and title and makes the sound. WINCLOSE pops the newest record and
 * puts its cells back, so windows must be closed in the reverse order of opening. Words[0] holds
 * the index of the last word in use, 0 for an empty stack, and must exist before the first call.
 */
#include "korvelin/tui/window_primitives.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "platform/step.h"

namespace korvelin {

namespace {

using platform::Screen;

// Pause units of the toolkit's sounds.
constexpr int TonePause = 1600;
constexpr int ClickPause = 2048;
constexpr int SweepPause = 2560;
constexpr std::uint8_t ShadowAttribute = 0x08;

// Frame characters in the order top-left, top, top-right, right,
// bottom-right, bottom, bottom-left, left.
using FrameSet = std::array<std::uint8_t, 8>;
// The row index is the frameStyle of WINOPEN, 0 to 5; any other style takes its characters from
// customFrame.
constexpr std::array<FrameSet, 6> FrameSets{{
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20},
    {0xC9, 0xCD, 0xBB, 0xBA, 0xBC, 0xCD, 0xC8, 0xBA},
    {0xDA, 0xC4, 0xBF, 0xB3, 0xD9, 0xC4, 0xC0, 0xB3},
    {0xD5, 0xCD, 0xB8, 0xB3, 0xBE, 0xCD, 0xD4, 0xB3},
    {0xD6, 0xC4, 0xB7, 0xBA, 0xBD, 0xC4, 0xD3, 0xBA},
    {0xDB, 0xDF, 0xDB, 0xDB, 0xDB, 0xDC, 0xDB, 0xDB},
}};

// What one window's drawing needs; the click divisor lives only as long.
struct Drawing {
    Korvelin& K;
    FrameSet Frame{};
    std::uint8_t Attribute = 0;
    bool Growing = false;
    int SoundType = 0;
    // Set to 800 when a growing window starts; each Click lowers it by 100 before using it, so the
    // first click sounds with 700.
    int ClickDivisor = 0;
};

void Click(Drawing& d) {
    // Ordinary windows leave here. A growing one makes both pauses whatever its sound type, so the
    // animation keeps its pace even when silent.
    if (!d.Growing) return;
    d.ClickDivisor -= 100;
    if (d.SoundType == 1) ToneOn(d.K, d.ClickDivisor);
    platform::Pause(d.K.Io, ClickPause);
    ToneRestore(d.K);
    platform::Pause(d.K.Io, ClickPause);
}

// A box with rows and columns from 1.
void DrawBox(Drawing& d, int top, int left, int bottom, int right) {
    Screen& screen = d.K.Io.Screen;
    // For a growing box of 10 rows and 20 columns the pause below is (51 - 10) * 20 = 820 units;
    // from 51 rows on it is zero.
    int height = bottom - top + 1;
    int width = right - left + 1;
    // One cell-write time is a pause unit; only the growing animation is
    // paced, an ordinary window shows at once.
    if (d.Growing) platform::Pause(d.K.Io, std::max(51 - height, 0) * width);
    Click(d);
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) screen.Put(row, column, ' ', d.Attribute);
    }
    Click(d);
    // A box of one row has no room for a frame and stays a plain filled strip, as the first step
    // of the growing animation does.
    if (height < 2) return;
    for (int column = left; column <= right; ++column) {
        screen.Put(top, column, d.Frame[1], d.Attribute);
        screen.Put(bottom, column, d.Frame[5], d.Attribute);
    }
    for (int row = top; row <= bottom; ++row) {
        screen.Put(row, left, d.Frame[7], d.Attribute);
        screen.Put(row, right, d.Frame[3], d.Attribute);
    }
    // The corners come last because the edge loops above have also written into these four cells.
    screen.Put(top, left, d.Frame[0], d.Attribute);
    screen.Put(top, right, d.Frame[2], d.Attribute);
    screen.Put(bottom, right, d.Frame[4], d.Attribute);
    screen.Put(bottom, left, d.Frame[6], d.Attribute);
}

void ShadowStrips(Screen& screen, int rowStrip, int rowFrom, int columnStrip, int columnFrom, int width,
                  int height) {
    // Only the attribute changes, so the text under the shadow stays readable. The vertical strip
    // is two columns wide, the horizontal one a single row.
    for (int i = 0; i < width; ++i) screen.PutAttr(rowStrip, rowFrom + i, ShadowAttribute);
    for (int i = 0; i < height; ++i) {
        screen.PutAttr(columnFrom + i, columnStrip, ShadowAttribute);
        screen.PutAttr(columnFrom + i, columnStrip + 1, ShadowAttribute);
    }
}

// The kinds place the shadow at the top left (2), top right (3), bottom right (4) or bottom left
// (5). Kind 4 on rows 5-10 and columns 10-30 shades row 11 from column 12 to 32 and columns 31-32
// from row 6 to 11. WINOPEN saves exactly this margin, so a change of the offsets must be made in
// both places.
void DrawShadow(Screen& screen, int shadow, int top, int left, int bottom, int right) {
    int width = right - left + 1;
    int height = bottom - top + 1;
    switch (shadow) {
        case 2: ShadowStrips(screen, top - 1, left - 2, left - 2, top - 1, width, height); break;
        case 3: ShadowStrips(screen, top - 1, left + 2, right + 1, top - 1, width, height); break;
        case 4: ShadowStrips(screen, bottom + 1, left + 2, right + 1, top + 1, width, height); break;
        case 5: ShadowStrips(screen, bottom + 1, left - 2, left - 2, top + 1, width, height); break;
        default: break;
    }
}

void DrawTitle(Korvelin& k, std::string_view title, int position, int top, int left, int bottom, int right,
               int frameStyle, const FrameSet& frame, std::uint8_t titleAttribute) {
    Screen& screen = k.Io.Screen;
    bool bottomEdge = position >= 4 && position <= 6;
    int columns = right - left + 1;
    int length = static_cast<int>(title.size());
    int start;
    // The start is an offset from the left edge and counts the two brackets. With 40 columns and a
    // title of 10, centred gives 20 - 6 = 14 and right-aligned 40 - 10 - 4 = 26, which leaves two
    // frame columns after the bracket. A long title is not shortened here, so its fit is up to the
    // caller.
    switch (position) {
        case 2:
        case 5: start = columns / 2 - (length + 2) / 2; break;
        case 3:
        case 6: start = columns - length - 4; break;
        default: start = 2; break;
    }
    std::uint8_t leftBracket, rightBracket;
    switch (frameStyle) {
        case 0: leftBracket = rightBracket = 0x20; break;
        case 1:
        case 3: leftBracket = 0xB5; rightBracket = 0xC6; break;
        case 2:
        case 4: leftBracket = 0xB4; rightBracket = 0xC3; break;
        case 5: leftBracket = rightBracket = bottomEdge ? 0xDC : 0xDF; break;
        default: leftBracket = rightBracket = frame[1]; break;
    }
    int row = bottomEdge ? bottom : top;
    int column = left + start;
    // The brackets take the frame's place but keep its colour.
    screen.Put(row, column, leftBracket, screen.Get(row, column).Attr);
    for (int i = 0; i < length; ++i) {
        screen.Put(row, column + 1 + i, static_cast<std::uint8_t>(title[static_cast<std::size_t>(i)]),
                   titleAttribute);
    }
    int end = column + length + 1;
    screen.Put(row, end, rightBracket, screen.Get(row, end).Attr);
}

std::uint16_t Corner(int row, int column) {
    // Packs a corner into one word, row in the high byte and column in the low byte, both from 0:
    // row 5, column 10 becomes 0x0409. WINCLOSE adds the 1 back.
    return static_cast<std::uint16_t>(((row - 1) & 0xFF) << 8 | ((column - 1) & 0xFF));
}

}  // namespace

void ToneOn(Korvelin& k, int divisor) { k.Io.Speaker.ToneOn(divisor); }

void ToneRestore(Korvelin& k) { k.Io.Speaker.Restore(); }

// Two arguments carry a second meaning in their sign: a negative shadow makes the window grow from
// its centre, and a negative titlePosition shows the title in swapped colours. The absolute value
// then selects the kind or the place.
void WINOPEN(Korvelin& k, std::string_view title, int titlePosition, int top, int left, int bottom, int right,
             int attribute, int frameStyle, int shadow, int soundType, SaveStack& stack,
             std::string_view customFrame) {
    Screen& screen = k.Io.Screen;
    int shadowKind = std::abs(shadow);

    // The rectangle the window and its shadow cover, kept on the screen.
    int saveTop = top, saveLeft = left, saveBottom = bottom, saveRight = right;
    switch (shadowKind) {
        case 2: saveTop = top - 1; saveLeft = left - 2; break;
        case 3: saveTop = top - 1; saveRight = right + 2; break;
        case 4: saveBottom = bottom + 1; saveRight = right + 2; break;
        case 5: saveBottom = bottom + 1; saveLeft = left - 2; break;
        default: break;
    }
    // Clipped to the screen, so that only real cells are read here and written back by WINCLOSE.
    saveTop = std::max(saveTop, 1);
    saveLeft = std::max(saveLeft, 1);
    saveBottom = std::min(saveBottom, Screen::Rows);
    saveRight = std::min(saveRight, Screen::Columns);
    // WINCLOSE receives nothing but the stack, so the record itself has to say whether a closing
    // sweep is due.
    std::uint16_t clickFlag = (soundType == 1 && shadow < 0) ? 1 : 0;

    // Push the record. The buffer grows when a record would not fit, so a
    // caller that opens more than it planned for never writes past its end.
    int saveRows = std::max(saveBottom - saveTop + 1, 0);
    int saveColumns = std::max(saveRight - saveLeft + 1, 0);
    // A record is the cells row by row, then top-left corner, bottom-right corner and click flag.
    // On an empty stack a 10 by 20 window without shadow fills words 1-200 with cells, 201 and 202
    // with corners and 203 with the flag; Words[0] becomes 203.
    std::size_t next = static_cast<std::size_t>(stack.Words[0]) + 1;
    std::size_t need = next + static_cast<std::size_t>(saveRows * saveColumns) + 3;
    if (need > stack.Words.size()) stack.Words.resize(need, 0);
    std::size_t w = next;
    for (int row = saveTop; row <= saveBottom; ++row) {
        for (int column = saveLeft; column <= saveRight; ++column) {
            platform::Cell cell = screen.Get(row, column);
            stack.Words[w++] = static_cast<std::uint16_t>(cell.Attr << 8 | cell.Ch);
        }
    }
    stack.Words[w++] = Corner(saveTop, saveLeft);
    stack.Words[w++] = Corner(saveBottom, saveRight);
    stack.Words[w] = clickFlag;
    // w still points at the flag word, which is where WINCLOSE starts reading backwards.
    stack.Words[0] = static_cast<std::uint16_t>(w);

    Drawing d{k};
    if (frameStyle >= 0 && frameStyle <= 5) {
        d.Frame = FrameSets[static_cast<std::size_t>(frameStyle)];
    } else {
        for (std::size_t i = 0; i < 8; ++i) {
            // A customFrame shorter than eight characters is filled up with spaces; its order is
            // that of FrameSet.
            d.Frame[i] = i < customFrame.size() ? static_cast<std::uint8_t>(customFrame[i]) : 0x20;
        }
    }
    d.Attribute = static_cast<std::uint8_t>(attribute);
    d.SoundType = soundType;

    std::uint8_t titleAttribute = d.Attribute;
    if (titlePosition < 0) {
        // Swaps foreground and background. Only three bits of the foreground fit the new
        // background, so 0x1E becomes 1 + 16 * 6 = 0x61.
        titleAttribute = static_cast<std::uint8_t>(attribute / 16 + 16 * (attribute % 8));
        titlePosition = -titlePosition;
    }

    if (shadow < 0) {
        d.Growing = true;
        d.ClickDivisor = 800;
        int rows = bottom - top + 1;
        int columns = right - left + 1;
        // Rows 5-16 and columns 11-70 give the centre 10, 40 and steps of 2 and 10. Boxes are
        // drawn at the centre, at 8-12 by 30-50 and at 6-14 by 20-60; the next top would be 4,
        // past the edge, so the loop ends.
        int centreRow = (top + bottom - 2) / 2 + 1;
        int centreColumn = (left + right - 2) / 2 + 1;
        int rowStep = std::max(rows / 6, 1);
        int columnStep = std::max(columns / 6, 1);
        int bt = centreRow, bl = centreColumn, bb = centreRow, br = centreColumn;
        DrawBox(d, bt, bl, bb, br);
        for (;;) {
            bt -= rowStep;
            if (bt <= top) break;
            bl -= columnStep;
            if (bl <= left) break;
            bb += rowStep;
            if (bb >= bottom) break;
            br += columnStep;
            if (br >= right) break;
            DrawBox(d, bt, bl, bb, br);
        }
    }
    // The loop stops before any edge is reached, so the box at full size is always drawn here. The
    // title must follow it, since the fill would erase it and DrawTitle reads the frame colour
    // from the screen.
    DrawBox(d, top, left, bottom, right);
    DrawShadow(screen, shadowKind, top, left, bottom, right);
    if (!title.empty()) {
        DrawTitle(k, title, titlePosition, top, left, bottom, right, frameStyle, d.Frame, titleAttribute);
    }
    if (soundType == 2) {
        ToneOn(k, 880);
        platform::Pause(k.Io, TonePause);
        ToneRestore(k);
    } else if (soundType == 3) {
        k.Io.Speaker.Bell();
    }
    if (soundType == 1 && d.Growing && d.ClickDivisor != 0) {
        do {
            Click(d);
        } while (d.ClickDivisor >= 0);
    }
}

void WINCLOSE(Korvelin& k, SaveStack& stack) {
    std::size_t last = stack.Words[0];
    // An empty stack, or a top index that cannot belong to a record, leaves both screen and stack
    // as they are.
    if (last == 0 || last < 3 || last >= stack.Words.size()) return;
    std::uint16_t clickFlag = stack.Words[last];
    std::uint16_t bottomRight = stack.Words[last - 1];
    std::uint16_t topLeft = stack.Words[last - 2];
    int top = (topLeft >> 8) + 1, left = (topLeft & 0xFF) + 1;
    int bottom = (bottomRight >> 8) + 1, right = (bottomRight & 0xFF) + 1;
    int rows = std::max(bottom - top + 1, 0);
    int columns = std::max(right - left + 1, 0);
    std::size_t cells = static_cast<std::size_t>(rows * columns);
    // Besides rejecting foreign data, this keeps the unsigned subtraction below from wrapping and
    // guarantees that first is at least 1, clear of the index word.
    if (cells + 2 > last - 1) return;   // not a record this toolkit wrote
    std::size_t first = last - 2 - cells;
    std::size_t w = first;
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) {
            std::uint16_t word = stack.Words[w++];
            k.Io.Screen.Put(row, column, static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(word >> 8));
        }
    }
    // The word before the record is the flag of the window opened earlier, or 0 when none is left.
    // The buffer keeps its size for later windows.
    stack.Words[0] = static_cast<std::uint16_t>(first - 1);
    if (clickFlag == 1) {
        for (int divisor = 100; divisor <= 1000; divisor += 100) {
            ToneOn(k, divisor);
            platform::Pause(k.Io, SweepPause);
        }
        ToneRestore(k);
    }
}

void MOUSE(Korvelin& k, int& function, int& second, int& third, int& fourth, int enabled) {
    // With the mouse switched off the four arguments keep the caller's values; otherwise the
    // driver's results replace them.
    if (enabled == 0) return;
    platform::MouseDriver::Result r = k.Io.Mouse.Call(function, second, third, fourth);
    function = r[0];
    second = r[1];
    third = r[2];
    fourth = r[3];
}

int VIDTYPE(Korvelin& k) { return k.Io.Screen.AdapterKind(); }

void PRINTAT(Korvelin& k, std::string_view text, int row, int column, int attribute) {
    // Cells follow each other in screen order, as in the adapter's memory;
    // cells past the end of the screen are not written.
    int index = (row - 1) * Screen::Columns + column - 1;
    // Text that passes the right edge goes on in the next row: on an 80-column screen, ABC at row
    // 1, column 79 puts C at row 2, column 1. The index also advances over cells that are not
    // written, so a text starting before the first cell shows its remaining part in the right
    // place.
    for (char c : text) {
        if (index >= 0 && index < Screen::Rows * Screen::Columns) {
            k.Io.Screen.Put(index / Screen::Columns + 1, index % Screen::Columns + 1, static_cast<std::uint8_t>(c),
                            static_cast<std::uint8_t>(attribute));
        }
        ++index;
    }
}

}  // namespace korvelin
