#include "platform/mouse.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using R = MouseDriver::Result;

TEST(Mouse, DriverFunctions) {
    MouseDriver mouse;
    EXPECT_EQ(mouse.Call(0), (R{-1, 2, 0, 0}));
    EXPECT_FALSE(mouse.PointerVisible());
    mouse.Call(1);
    EXPECT_TRUE(mouse.PointerVisible());
    mouse.Call(1);                          // show does not nest above visible
    mouse.Call(2);
    EXPECT_FALSE(mouse.PointerVisible());
    mouse.Call(2);
    mouse.Call(1);
    EXPECT_FALSE(mouse.PointerVisible());   // two hides need two shows
    mouse.Call(1);
    EXPECT_TRUE(mouse.PointerVisible());
    EXPECT_EQ(mouse.Call(10, 0, 0x7000, 0x0F04), (R{10, 0, 0x7000, 0x0F04}));

    mouse.Press(0, 5, 1);                   // column 5, row 1
    EXPECT_EQ(mouse.Call(3), (R{3, 1, 32, 0}));
    mouse.Move(10, 3);                      // drag
    mouse.Press(1, 10, 3);
    EXPECT_EQ(mouse.Call(3), (R{3, 3, 72, 16}));
    mouse.Release(0, 11, 4);
    EXPECT_EQ(mouse.Call(5, 0), (R{2, 1, 32, 0}));   // one left press, where it was
    EXPECT_EQ(mouse.Call(5, 0), (R{2, 0, 32, 0}));   // cleared by the call
    EXPECT_EQ(mouse.Call(5, 1), (R{2, 1, 72, 16}));
    EXPECT_EQ(mouse.Call(6, 0), (R{2, 1, 80, 24}));
    EXPECT_EQ(mouse.Call(6, 0)[1], 0);
    EXPECT_EQ(mouse.Call(6, 1)[1], 0);
    EXPECT_EQ(mouse.PointerColumn(), 11);
    EXPECT_EQ(mouse.PointerRow(), 4);

    mouse.Move(200, -3);                    // kept on the screen
    EXPECT_EQ(mouse.Call(3), (R{3, 2, 632, 0}));

    mouse.Press(0, 1, 1);
    mouse.Call(0);                          // reset: counts cleared, pointer hidden
    EXPECT_EQ(mouse.Call(5, 0)[1], 0);
    EXPECT_FALSE(mouse.PointerVisible());
}

}  // namespace
}  // namespace platform
