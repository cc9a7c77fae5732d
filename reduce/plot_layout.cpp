// Axes and thinning.
#include "reduce/plot_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace reduce {

// Works out plot geometry without drawing: tick values for plain and clock axes, the data
// rectangle, and a per-column summary of many points. Both tick makers take the first listed step
// not finer than the range divided by `most`, then widen the range outward to whole steps. The
// functions share no state.
Ticks RoundTicks(double low, double high, int most) {
    Ticks t;
    if (!(high > low)) {
        double pad = low == 0 ? 1 : std::fabs(low) * 0.05;
        low -= pad;
        high += pad;
    }
    double rough = (high - low) / std::max(1, most);
    double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    double step = magnitude;
    // For 0 to 7 with `most` 5, rough is 1.4 and magnitude 1, so step 2 wins and the ticks run 0,
    // 2, 4, 6, 8.
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        step = m * magnitude;
        if (step >= rough) break;
    }
    t.Step = step;
    t.Low = std::floor(low / step + 1e-9) * step;
    t.High = std::ceil(high / step - 1e-9) * step;
    // Repeated adding drifts, so the slack in the bound keeps the last tick, and a sum that should
    // be zero is set to exactly 0.
    for (double v = t.Low; v <= t.High + step * 1e-6; v += step) t.Values.push_back(std::fabs(v) < step * 1e-9 ? 0 : v);
    t.Decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    if (step < 1 && std::fabs(std::round(step * std::pow(10.0, t.Decimals)) - step * std::pow(10.0, t.Decimals)) > 1e-6)
        ++t.Decimals;   // 0.25 needs two decimals
    return t;
}

Frame FrameOf(int width, int height, int titleLines) {
    Frame f;
    f.Left = 80;
    f.Right = width - 24;
    f.Top = 16 + 18.0 * titleLines;
    f.Bottom = height - 46;
    return f;
}

std::vector<ColumnSpan> ColumnSpans(const std::vector<double>& xs, const std::vector<double>& ys, double x0,
                                    double x1, std::size_t columns) {
    std::vector<ColumnSpan> spans(columns);
    if (columns == 0 || !(x1 > x0)) return spans;
    double perColumn = static_cast<double>(columns) / (x1 - x0);
    for (std::size_t i = 0; i < xs.size(); ++i) {
        double y = ys[i];
        if (std::isnan(y)) continue;
        double c = (xs[i] - x0) * perColumn;
        // A point exactly at x1 gives c equal to `columns`; it passes here and is put into the
        // last column below.
        if (c < 0 || c > static_cast<double>(columns)) continue;
        std::size_t column = std::min(columns - 1, static_cast<std::size_t>(c));
        ColumnSpan& s = spans[column];
        if (!s.Any) {
            s = {y, y, true, y, y};
        } else {
            s.Low = std::min(s.Low, y);
            s.High = std::max(s.High, y);
            s.Last = y;
        }
    }
    return spans;
}

}  // namespace reduce

namespace reduce {

Ticks ClockTicks(double lowHours, double highHours, int most) {
    static constexpr double StepsMinutes[] = {1, 2, 5, 10, 15, 20, 30, 60, 120, 180, 360};
    if (!(highHours > lowHours)) {
        lowHours -= 0.25;
        highHours += 0.25;
    }
    double rough = (highHours - lowHours) * 60 / std::max(1, most);
    // A range too long for the list keeps this six-hour step and may then get more ticks than
    // `most`.
    double step = StepsMinutes[std::size(StepsMinutes) - 1];
    for (double s : StepsMinutes)
        if (s >= rough) {
            step = s;
            break;
        }
    Ticks t;
    t.Step = step / 60;
    t.Low = std::floor(lowHours / t.Step + 1e-9) * t.Step;
    t.High = std::ceil(highHours / t.Step - 1e-9) * t.Step;
    for (double v = t.Low; v <= t.High + t.Step * 1e-6; v += t.Step) t.Values.push_back(v);
    return t;
}

std::string ClockLabel(double hours) {
    long minutes = std::lround(hours * 60);
    // The remainder keeps its sign, hence the added day: -30 becomes 1410, shown as 23:30, and
    // 1470 becomes 30, shown as 00:30.
    minutes = ((minutes % 1440) + 1440) % 1440;
    char text[16];
    std::snprintf(text, sizeof text, "%02ld:%02ld", minutes / 60, minutes % 60);
    return text;
}

}  // namespace reduce
