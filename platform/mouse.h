// The mouse driver: one call with a function number and three values in,
// four values out, as the programs use it. Positions are pixels of an 8 x 8
// cell grid: column = x / 8 + 1, row = y / 8 + 1.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

// The driver's function numbers (MouseDriver::Call).
enum class MouseFunction { Reset = 0, Show = 1, Hide = 2, Status = 3, Presses = 5, Releases = 6, Shape = 10 };
// The buttons as functions 5 and 6 number them.
enum class MouseButton { Left = 0, Right = 1, Middle = 2 };

class MouseDriver {
public:
    using Result = std::array<int, 4>;
    // 0 reset: {-1 when present else 0, buttons (2), 0, 0}; pointer hidden.
    // 1 show, 2 hide (nesting counter); result {function, b, c, d} unchanged.
    // 3 status: {function, button mask (bit 0 left, bit 1 right), x, y}.
    // 5 press count of button b: {button mask, count, x, y of the last press}; count cleared.
    // 6 release count of button b: {button mask, count, x, y of the last release}; count cleared.
    // 10 pointer shape: stored; result unchanged.
    Result Call(int function, int b = 0, int c = 0, int d = 0);

    // Input side: a button pressed or released, or motion, at a cell (1-based).
    void Press(int button, int column, int row);
    void Release(int button, int column, int row);
    void Move(int column, int row);

    bool PointerVisible() const { return visibility_ > 0; }
    int PointerColumn() const { return x_ / 8 + 1; }
    int PointerRow() const { return y_ / 8 + 1; }
    bool Present = true;
    // Goes up with every button or motion event (see Keyboard::Activity).
    std::uint64_t Events() const { return events_; }
    // Goes up with every press and every release, whatever the counts of
    // functions 5 and 6 say: a wait can see a click without taking it.
    std::uint64_t ButtonEvents() const { return buttonEvents_; }

private:
    int buttons_ = 0;
    int x_ = 0, y_ = 0;
    int visibility_ = 0;      // the pointer shows while above 0
    int presses_[3] = {0, 0, 0};
    int releases_[3] = {0, 0, 0};
    int pressX_[3] = {0, 0, 0}, pressY_[3] = {0, 0, 0};
    int releaseX_[3] = {0, 0, 0}, releaseY_[3] = {0, 0, 0};
    int shape_[3] = {0, 0, 0};
    std::uint64_t events_ = 0;
    std::uint64_t buttonEvents_ = 0;
};

}  // namespace platform
