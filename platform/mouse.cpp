/*
 * Turns button and motion events into state that numbered calls read back. Press and Release
 * record a count and a place per button, and Call hands these over and clears the count, so a
 * second query without a new event gives 0.
 */
#include "platform/mouse.h"

#include <algorithm>

namespace platform {

MouseDriver::Result MouseDriver::Call(int function, int b, int c, int d) {
    switch (function) {
        case 0:
            visibility_ = 0;
            for (int i = 0; i < 3; ++i) presses_[i] = releases_[i] = 0;
            return {Present ? -1 : 0, Present ? 2 : 0, 0, 0};
        case 1:
            // Shows do not pile up above 1, but hides do: after a reset, two hides give -2 and
            // three shows are needed.
            if (visibility_ < 1) ++visibility_;
            return {function, b, c, d};
        case 2:
            --visibility_;
            return {function, b, c, d};
        case 3:
            return {function, buttons_, x_, y_};
        case 5: {
            // A button number outside 0 to 2 is answered as button 0.
            int i = (b >= 0 && b < 3) ? b : 0;
            Result r{buttons_, presses_[i], pressX_[i], pressY_[i]};
            presses_[i] = 0;
            return r;
        }
        case 6: {
            int i = (b >= 0 && b < 3) ? b : 0;
            Result r{buttons_, releases_[i], releaseX_[i], releaseY_[i]};
            releases_[i] = 0;
            return r;
        }
        case 10:
            shape_[0] = b;
            shape_[1] = c;
            shape_[2] = d;
            return {function, b, c, d};
        default:
            return {function, b, c, d};
    }
}

void MouseDriver::Press(int button, int column, int row) {
    // Moving first makes the place stored below the clamped one.
    Move(column, row);
    if (button < 0 || button > 2) return;
    buttons_ |= 1 << button;
    ++buttonEvents_;
    ++presses_[button];
    pressX_[button] = x_;
    pressY_[button] = y_;
}

void MouseDriver::Release(int button, int column, int row) {
    Move(column, row);
    if (button < 0 || button > 2) return;
    buttons_ &= ~(1 << button);
    ++buttonEvents_;
    ++releases_[button];
    releaseX_[button] = x_;
    releaseY_[button] = y_;
}

void MouseDriver::Move(int column, int row) {
    // The driver keeps the pointer on the 80 x 25 screen.
    x_ = (std::clamp(column, 1, 80) - 1) * 8;
    // Row 25 gives 192, and row 0 counts as row 1.
    y_ = (std::clamp(row, 1, 25) - 1) * 8;
    ++events_;
}

}  // namespace platform
