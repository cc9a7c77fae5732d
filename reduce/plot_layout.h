// The layout of a picture: the data rectangle, axes with round tick values,
// and the thinning of many points to what a pixel column can show.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace reduce {

// Round tick values covering [low, high], at most about `most` of them.
struct Ticks {
    double Low = 0, High = 1;     // the axis range, widened to the ticks
    double Step = 1;
    std::vector<double> Values;
    int Decimals = 0;             // enough to tell the ticks apart
};
Ticks RoundTicks(double low, double high, int most);

// A linear mapping of data values onto pixels.
struct Scale {
    double From0 = 0, From1 = 1;  // data
    double To0 = 0, To1 = 1;      // pixels
    double operator()(double v) const {
        return From1 == From0 ? (To0 + To1) / 2 : To0 + (v - From0) * (To1 - To0) / (From1 - From0);
    }
};

// The data rectangle of a picture of the given size, in pixels.
struct Frame {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
    Scale X, Y;
};
Frame FrameOf(int width, int height, int titleLines);

// The lowest and highest value falling in each pixel column of the data
// rectangle: drawing these instead of every point keeps a run of millions
// of points as fast to draw as one of a thousand, and looks the same.
struct ColumnSpan {
    double Low = 0, High = 0;
    bool Any = false;
    double First = 0, Last = 0;   // the first and last value in the column, for joining columns
};
// xs in data units, ascending; `columns` pixel columns over [x0, x1].
std::vector<ColumnSpan> ColumnSpans(const std::vector<double>& xs, const std::vector<double>& ys, double x0,
                                    double x1, std::size_t columns);

}  // namespace reduce

namespace reduce {

// Ticks on a time axis in hours (past 24 after midnight), at whole minutes
// a clock would show: 1, 2, 5, 10, 15, 20, 30 minutes, 1, 2, 3, 6 hours.
Ticks ClockTicks(double lowHours, double highHours, int most);
// "21:30" of hours from midnight (after the next midnight, "00:30").
std::string ClockLabel(double hours);

}  // namespace reduce
