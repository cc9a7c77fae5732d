// Drawing a FastMode run.
#include "reduce/fastmode_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace reduce {

// Draws the counts against time, with the level lines, event marks and legend over them. An
// unsuitable file name or an empty run is turned away before the output file is opened. Those
// cases, a failed open and a failed finish all return false.
bool DrawFastRun(const FastRun& run, const std::optional<RunLevel>& level, const std::vector<FastEvent>& events,
                 const PictureStyle& style, const std::string& path, std::string& error, Frame* frameOut) {
    std::optional<PictureKind> kind = PictureKindOf(path);
    if (!kind) {
        error = path + ": a picture is a .png, .svg or .pdf file";
        return false;
    }
    // The time origin run.Ms[0] and xs.back() below both need at least one point.
    if (run.Points() == 0) {
        error = "the FastMode run holds no points";
        return false;
    }
    OutputFile out;
    if (!out.Open(path, error)) return false;
    Picture picture(*kind, style, out);
    cairo_t* cr = picture.cr();
    const Palette& pal = picture.palette();

    const std::size_t n = run.Points();
    std::vector<double> xs(n), ys(n);
    double top = 0;
    std::size_t overflows = 0;
    for (std::size_t i = 0; i < n; ++i) {
        xs[i] = static_cast<double>(run.Ms[i] - run.Ms[0]) / 1000.0;
        if (run.Counts[i].Overflowed()) {
            // NaN stands for an overflowed point: it stays out of the vertical scale and is drawn
            // later as a triangle.
            ys[i] = std::nan("");
            ++overflows;
        } else {
            ys[i] = static_cast<double>(run.Counts[i].Value);
            top = std::max(top, ys[i]);
        }
    }
    // Starting from zero keeps zero on the count axis even when every count is high.
    double low = 0;
    for (double y : ys)
        if (!std::isnan(y)) low = std::min(low, y);
    if (level) top = std::max(top, level->Level);

    // Title: the run, where and when; then the events (the level is in the legend).
    std::vector<std::string> description = DescribeRun(run, level, events);
    // With events, the line after the level says how they were timed: it
    // goes below them.
    std::vector<std::string> title = {description.front()};
    const bool timed = level && !events.empty();
    std::string second;
    // The indices rely on the order of DescribeRun: run, level, how the events were timed, then
    // the events from 3 on. Without events, entry 2 says there was no disappearance; without a
    // level, entry 1 says why.
    for (std::size_t i = level ? (timed ? 3 : 2) : 1; i < description.size(); ++i)
        second += (second.empty() ? "" : ", ") + description[i];
    title.push_back(second);
    if (timed) title.push_back(description[2]);
    Frame f = FrameOf(style.Width, style.Height, static_cast<int>(title.size()));
    // A run of one point has no length, so the time axis is given at least a millisecond.
    Ticks xt = RoundTicks(0, std::max(xs.back(), 0.001), 10);
    // The margin keeps the curve off the top edge: a top of 2000 asks for 2101, and a top of 0
    // still asks for 1.
    Ticks yt = RoundTicks(low, top * 1.05 + 1, 8);
    f.X = {xt.Low, xt.High, f.Left, f.Right};
    // Bottom is paired with the low end because cairo's y grows downwards.
    f.Y = {yt.Low, yt.High, f.Bottom, f.Top};
    picture.Title(title);
    picture.Axes(f, xt, yt, "seconds from " + PointTime(run, 0) + " UT", "counts per point",
                 [&](double v) { return TickText(v, xt.Decimals); });

    // Everything up to the matching restore is clipped to the plot area; the legend is drawn after
    // it, unclipped.
    cairo_save(cr);
    cairo_rectangle(cr, f.Left, f.Top, f.Right - f.Left, f.Bottom - f.Top);
    cairo_clip(cr);

    // The level and half of it.
    if (level) {
        cairo_set_line_width(cr, 1.5);
        double dash[] = {8, 5};
        cairo_set_dash(cr, dash, 2, 0);
        picture.SetColour(pal.Level);
        double y = std::round(f.Y(level->Level)) + 0.5;
        cairo_move_to(cr, f.Left, y);
        cairo_line_to(cr, f.Right, y);
        cairo_stroke(cr);
        double dots[] = {2, 4};
        cairo_set_dash(cr, dots, 2, 0);
        picture.SetColour(pal.Threshold);
        y = std::round(f.Y(level->Threshold)) + 0.5;
        cairo_move_to(cr, f.Left, y);
        cairo_line_to(cr, f.Right, y);
        cairo_stroke(cr);
        // Back to a solid line, or the curve would be dotted too.
        cairo_set_dash(cr, nullptr, 0, 0);
    }

    // The curve: every point while they are fewer than the pixel columns,
    // else the lowest and highest count of each column, joined.
    picture.SetColour(pal.Series[0]);
    cairo_set_line_width(cr, 1.2);
    auto columns = static_cast<std::size_t>(f.Right - f.Left);
    if (n <= columns) {
        // An overflow lifts the pen, so the next good point starts a new stretch instead of being
        // joined across the gap.
        bool pen = false;
        for (std::size_t i = 0; i < n; ++i) {
            if (std::isnan(ys[i])) {
                pen = false;
                continue;
            }
            if (pen) cairo_line_to(cr, f.X(xs[i]), f.Y(ys[i]));
            else cairo_move_to(cr, f.X(xs[i]), f.Y(ys[i]));
            pen = true;
        }
        cairo_stroke(cr);
        if (n <= 200)
            for (std::size_t i = 0; i < n; ++i)
                if (!std::isnan(ys[i])) picture.DrawMarker(Marker::Circle, f.X(xs[i]), f.Y(ys[i]), 4);
    } else {
        std::vector<ColumnSpan> spans = ColumnSpans(xs, ys, xt.Low, xt.High, columns);
        bool pen = false;
        for (std::size_t c = 0; c < spans.size(); ++c) {
            const ColumnSpan& s = spans[c];
            if (!s.Any) continue;
            double x = f.Left + static_cast<double>(c) + 0.5;
            // Each column is entered at its first count and left from its last, with a vertical
            // stroke between. With First 10, Low 4, High 12 and Last 9, the line arrives at 10,
            // the stroke covers 4 to 12, and the next join starts from 9.
            if (pen) cairo_line_to(cr, x, f.Y(s.First));
            else cairo_move_to(cr, x, f.Y(s.First));
            cairo_move_to(cr, x, f.Y(s.Low));
            cairo_line_to(cr, x, f.Y(s.High));
            cairo_move_to(cr, x, f.Y(s.Last));
            pen = true;
        }
        cairo_stroke(cr);
    }
    // Overflowed points stand at the top edge: they are above everything.
    if (overflows) {
        picture.SetColour(pal.Event);
        for (std::size_t i = 0; i < n; ++i)
            if (std::isnan(ys[i])) picture.DrawMarker(Marker::Triangle, f.X(xs[i]), f.Top + 5, 7);
    }

    // The events.
    cairo_set_line_width(cr, 1);
    auto mark = [&](const EventTime& t, const std::string& label, bool right) {
        // Event times count from the same midnight as run.Ms, so taking off the first point's time
        // puts the mark on the curve's axis. The half pixel makes a line of width 1 fill one pixel
        // column: 240.3 becomes 240.5, covering 240 to 241.
        double x = std::round(f.X((t.Ms - static_cast<double>(run.Ms[0])) / 1000.0)) + 0.5;
        picture.SetColour(pal.Event);
        cairo_move_to(cr, x, f.Top);
        cairo_line_to(cr, x, f.Bottom);
        cairo_stroke(cr);
        cairo_text_extents_t ext;
        cairo_text_extents(cr, label.c_str(), &ext);
        // Disappearance labels end 4 units left of their line and reappearance labels start 4
        // units right, which leaves the dip between them clear.
        cairo_move_to(cr, right ? x + 4 : x - 4 - ext.x_advance, f.Bottom - 8);
        cairo_show_text(cr, label.c_str());
    };
    for (const FastEvent& e : events) {
        auto label = [](const char* what, const EventTime& t) {
            char text[48];
            std::snprintf(text, sizeof text, "%s %s +- %.1f ms", what, EventClock(t).c_str(), t.ErrorMs);
            return std::string(text);
        };
        mark(e.Disappeared, label("D", e.Disappeared), false);
        if (e.Reappeared) mark(*e.Reappeared, label("R", *e.Reappeared), true);
    }
    cairo_restore(cr);

    std::vector<Picture::LegendEntry> legend = {{"counts", pal.Series[0], std::nullopt, false}};
    if (level) {
        char text[64];
        std::snprintf(text, sizeof text, "level %.0f", level->Level);
        legend.push_back({text, pal.Level, std::nullopt, true});
        std::snprintf(text, sizeof text, "half %.0f", level->Threshold);
        legend.push_back({text, pal.Threshold, std::nullopt, true, true});
    }
    if (overflows) legend.push_back({std::to_string(overflows) + " overflowed", pal.Event, Marker::Triangle, false});
    picture.Legend(f, legend);

    // Handed over before finishing, so the caller has the frame even if that fails.
    if (frameOut) *frameOut = f;
    return picture.Finish(error);
}

}  // namespace reduce
