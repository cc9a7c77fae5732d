// The layout of a picture: the data rectangle, axes with round tick values,
// and the thinning of many points to what a pixel column can show.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace reduce {

// Round tick values covering [low, high], at most about `most` of them.
struct Ticks {
    double low = 0, high = 1;     // the axis range, widened to the ticks
    double step = 1;
    std::vector<double> values;
    int decimals = 0;             // enough to tell the ticks apart
};
Ticks RoundTicks(double low, double high, int most);

// A linear mapping of data values onto pixels.
struct Scale {
    double from0 = 0, from1 = 1;  // data
    double to0 = 0, to1 = 1;      // pixels
    double operator()(double v) const {
        return from1 == from0 ? (to0 + to1) / 2 : to0 + (v - from0) * (to1 - to0) / (from1 - from0);
    }
};

// The data rectangle of a picture of the given size, in pixels.
struct Frame {
    double left = 0, top = 0, right = 0, bottom = 0;
    Scale x, y;
};
Frame FrameOf(int width, int height, int titleLines);

// The lowest and highest value falling in each pixel column of the data
// rectangle: drawing these instead of every point keeps a run of millions
// of points as fast to draw as one of a thousand, and looks the same.
struct ColumnSpan {
    double low = 0, high = 0;
    bool any = false;
    double first = 0, last = 0;   // the first and last value in the column, for joining columns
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
