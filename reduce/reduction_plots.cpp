/*
 * Turns a night's extinction fits or its reduced sequences into a picture file. Both public
 * functions first translate their input into a list of Drawn, which holds marks, a colour, a
 * marker and perhaps a straight line, and then hand it to Draw, which knows nothing of photometry.
 * Draw finds the ranges, opens the file, makes room for the legend, settles the ticks and only
 * then paints, because the mapping to the page depends on all of these. Failures come back as
 * false with the reason in `error`.
 */
#include "reduce/reduction_plots.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

#include "reduce/fixed_text.h"
#include "reduce/plot_layout.h"
#include "reduce/reading_times.h"

namespace reduce {

namespace {

struct Mark {
    double X, Y, Error;   // error 0: no bar
    // Drawn as a cross in place of the series' own marker.
    bool LeftOut;
};

struct Drawn {
    std::string Label;
    reduce::Colour Colour;
    reduce::Marker Marker;
    std::vector<Mark> Marks;
    // A straight line across the picture: y = a + b x, over [from, to].
    std::optional<double> A, B;
    // Used by a solid line alone; a dashed one runs the whole width of the x axis.
    double From = 0, To = 0;
    bool Dashed = false;
};

// Draws the series into a frame with the x labels given; magnitudes grow
// downward.
bool Draw(const std::vector<std::string>& title, const std::string& xName, const std::string& yName,
          bool clock, const std::vector<Drawn>& series, const PictureStyle& style, const std::string& path,
          std::string& error) {
    // Settled before the file is opened, so a wrong ending creates no file.
    std::optional<PictureKind> kind = PictureKindOf(path);
    if (!kind) {
        error = path + ": a picture is a .png, .svg or .pdf file";
        return false;
    }
    // The ranges start inside out, so the first mark sets both ends, and without marks x0 stays
    // above x1, which is the test below. Only marks and their error bars count here: a series'
    // line does not widen the picture and is clipped where it leaves the frame.
    double x0 = std::numeric_limits<double>::max(), x1 = -x0, y0 = x0, y1 = -x0;
    for (const Drawn& s : series)
        for (const Mark& m : s.Marks) {
            x0 = std::min(x0, m.X);
            x1 = std::max(x1, m.X);
            y0 = std::min(y0, m.Y - m.Error);
            y1 = std::max(y1, m.Y + m.Error);
        }
    if (x0 > x1) {
        error = "nothing to draw";
        return false;
    }
    OutputFile out;
    if (!out.Open(path, error)) return false;
    Picture picture(*kind, style, out);
    std::vector<Picture::LegendEntry> legend;
    for (const Drawn& s : series) {
        if (!s.Marks.empty()) legend.push_back({s.Label, s.Colour, s.Marker});
        if (s.A && s.Dashed) legend.push_back({s.Label + " catalogue", s.Colour, std::nullopt, true});
    }
    Frame f = FrameOf(style.Width, style.Height, static_cast<int>(title.size()));
    // The legend's room comes off the right of the frame before the x scale is set, but never more
    // than half the frame's width, so long labels cannot squeeze the plot away.
    f.Right -= std::min(picture.LegendWidth(legend) + 16, (f.Right - f.Left) / 2);
    // The least padding gives a single mark, whose span is 0, an axis of some width. Airmasses
    // from 1.0 to 2.0 get 0.03 on either side; one lone airmass gets 0.01.
    double padX = std::max((x1 - x0) * 0.03, 0.01), padY = std::max((y1 - y0) * 0.05, 0.005);
    Ticks xt = clock ? ClockTicks(x0 - padX, x1 + padX, 8) : RoundTicks(x0 - padX, x1 + padX, 8);
    Ticks yt = RoundTicks(y0 - padY, y1 + padY, 8);
    f.X = {xt.Low, xt.High, f.Left, f.Right};
    // The low value goes to the top of the frame, which is what makes magnitudes grow downward.
    f.Y = {yt.Low, yt.High, f.Top, f.Bottom};
    picture.Title(title);
    int decimals = xt.Decimals;
    picture.Axes(f, xt, yt, xName, yName,
                 clock ? std::function<std::string(double)>(ClockLabel)
                       : std::function<std::string(double)>([decimals](double v) { return TickText(v, decimals); }));
    cairo_t* cr = picture.cr();
    cairo_save(cr);
    cairo_rectangle(cr, f.Left, f.Top, f.Right - f.Left, f.Bottom - f.Top);
    // Keeps lines, bars and markers inside the frame. The restore after the loop lifts the clip
    // again, without which the legend, lying beside the frame, would not show.
    cairo_clip(cr);
    for (const Drawn& s : series) {
        picture.SetColour(s.Colour);
        cairo_set_line_width(cr, 1.5);
        if (s.A && s.B) {
            double from = s.Dashed ? xt.Low : s.From, to = s.Dashed ? xt.High : s.To;
            if (s.Dashed) {
                double dash[] = {6, 4};
                cairo_set_dash(cr, dash, 2, 0);
            }
            cairo_move_to(cr, f.X(from), f.Y(*s.A + *s.B * from));
            cairo_line_to(cr, f.X(to), f.Y(*s.A + *s.B * to));
            cairo_stroke(cr);
            // Back to a solid stroke, or the error bars of this series and the lines of the next
            // would come out dashed.
            cairo_set_dash(cr, nullptr, 0, 0);
        }
        for (const Mark& m : s.Marks) {
            if (m.Error > 0) {
                cairo_move_to(cr, f.X(m.X), f.Y(m.Y - m.Error));
                cairo_line_to(cr, f.X(m.X), f.Y(m.Y + m.Error));
                cairo_stroke(cr);
            }
            picture.DrawMarker(m.LeftOut ? Marker::Cross : s.Marker, f.X(m.X), f.Y(m.Y), 6);
        }
    }
    cairo_restore(cr);
    picture.LegendBeside(f, legend);
    return picture.Finish(error);
}

}  // namespace

bool DrawBouguerLines(const std::vector<BandExtinction>& bands, const PictureStyle& style, const std::string& path,
                      std::string& error) {
    Palette pal = PaletteFor(style.Night);
    std::vector<Drawn> series;
    std::vector<std::string> title = {"The night's extinction: each reading less its star's own zero (and the k'' "
                                      "term), against airmass"};
    // The filters one above the other, half a magnitude apart.
    double offset = 0;
    // A filter without a fit is passed over before it takes an offset or a colour, so the fitted
    // ones stay evenly spaced: 0, 0.5, 1.0.
    for (const BandExtinction& e : bands) {
        if (!e.Fit.Fitted) continue;
        const ExtinctionFit& fit = e.Fit;
        Drawn d;
        d.Colour = pal.Series[series.size() % pal.Series.size()];
        d.Marker = MarkerFor(static_cast<int>(e.Band));
        d.Label = std::string(1, astro::BandLetter(e.Band)) + (offset != 0 ? " + " + Fixed(offset, 1) : "");
        std::map<std::string, double> zero;
        for (const ExtinctionFit::Zero& z : fit.Zeros) zero[z.Star] = z.Value;
        std::vector<bool> leftOut(e.Points.size(), false);
        // Rejected holds indices into Points, so the points must be walked in their own order
        // below.
        for (std::size_t i : fit.Rejected) leftOut[i] = true;
        for (std::size_t i = 0; i < e.Points.size(); ++i) {
            const ExtinctionPoint& p = e.Points[i];
            auto z = zero.find(p.Star);
            // A star without a fitted zero has nothing to be measured from, so its points are not
            // drawn.
            if (z == zero.end()) continue;
            // What remains should lie along offset + k' times airmass. With magnitude 7.80, zero
            // 7.30, k'' -0.03, colour 1.0 and airmass 2, it is 0.50 + 0.06 = 0.56 before the
            // offset. A point without a colour gets no k'' term.
            double y = p.Magnitude - z->second - fit.SecondOrder * p.Colour.value_or(0) * p.Airmass + offset;
            d.Marks.push_back({p.Airmass, y, 0, leftOut[i]});
        }
        // The line meets airmass 0 at the filter's offset, because the zeros are already taken off
        // the points.
        d.A = offset;
        d.B = fit.FirstOrder;
        d.From = fit.AirmassFrom;
        d.To = fit.AirmassTo;
        title.push_back(std::string(1, astro::BandLetter(e.Band)) + ": k' = " + Fixed(fit.FirstOrder, 4) + " +- " +
                        Fixed(fit.FirstOrderError, 4) +
                        (fit.SecondOrderError ? ", k'' = " + Fixed(fit.SecondOrder, 4) + " +- " +
                                                    Fixed(*fit.SecondOrderError, 4)
                                              : std::string()) +
                        ", rms " + Fixed(fit.Rms, 4) + (fit.Rejected.empty() ? "" : ", crosses left out"));
        series.push_back(std::move(d));
        offset += 0.5;
    }
    if (series.empty()) {
        error = "no filter has a fit of its extinction, so there is nothing to draw";
        return false;
    }
    return Draw(title, "airmass", "magnitude less the star's zero", false, series, style, path, error);
}

bool DrawDifferentials(const Reduction& reduction, const PictureStyle& style, const std::string& path,
                       std::string& error) {
    if (reduction.Sequences.empty()) {
        error = "no sequence could be reduced, so there is nothing to draw";
        return false;
    }
    Palette pal = PaletteFor(style.Night);
    // Julian Dates turn over at noon, hence the half days: 2460000.8 gives 2460000.5, the UT
    // midnight before it, and the sequence is drawn at 7.2 hours. The first sequence sets the
    // midnight for the whole picture.
    double midnight = std::floor(reduction.Sequences.front().Jd - 0.5) + 0.5;
    std::map<std::string, std::size_t> seriesOf;
    std::vector<Drawn> series;
    // The reference holds only until a new label is added, since that may move the vector. The
    // variable's mark is therefore stored before the check's series is asked for.
    auto seriesFor = [&](const std::string& label, astro::Band band) -> Drawn& {
        auto it = seriesOf.find(label);
        if (it == seriesOf.end()) {
            Drawn d;
            d.Label = label;
            d.Colour = pal.Series[series.size() % pal.Series.size()];
            d.Marker = MarkerFor(static_cast<int>(band) + static_cast<int>(series.size()));
            it = seriesOf.emplace(label, series.size()).first;
            series.push_back(std::move(d));
        }
        return series[it->second];
    };
    for (const SequenceResult& s : reduction.Sequences) {
        std::optional<double> standard = astro::CatalogueMagnitude(*s.Comparison, s.Band);
        // Both differences are taken from the comparison's catalogue value, so without it the
        // check is passed over along with the variable.
        if (!standard) continue;
        std::string band(1, astro::BandLetter(s.Band));
        Drawn& v = seriesFor(s.Variable->Name + " - " + s.Comparison->Name + " " + band, s.Band);
        v.Marks.push_back({(s.Jd - midnight) * 24, s.Magnitude - *standard, s.Error.value_or(0), false});
        if (s.Check && s.CheckMagnitude) {
            Drawn& k = seriesFor(s.Check->Name + " - " + s.Comparison->Name + " " + band, s.Band);
            // The check's mark stands at the mean time of its own values, not at the sequence's
            // time.
            double jd = 0;
            for (const TimedValue& t : s.CheckValues) jd += t.Jd / static_cast<double>(s.CheckValues.size());
            // The standard error of the mean: two values 0.01 either side of it give sqrt(0.0002 /
            // 1 / 2) = 0.01. A single value shows no scatter and gets no bar.
            double spread = 0;
            if (s.CheckValues.size() > 1) {
                for (const TimedValue& t : s.CheckValues)
                    spread += (t.Value - *s.CheckMagnitude) * (t.Value - *s.CheckMagnitude);
                spread = std::sqrt(spread / static_cast<double>(s.CheckValues.size() - 1) /
                                   static_cast<double>(s.CheckValues.size()));
            }
            k.Marks.push_back({(jd - midnight) * 24, *s.CheckMagnitude - *standard, spread, false});
            if (s.CheckCatalogue) {
                // A level line, the same for the whole series; a later sequence with the same
                // label sets it again.
                k.A = *s.CheckCatalogue - *standard;
                k.B = 0;
                k.Dashed = true;
            }
        }
    }
    // Taking 2400000.5 off the midnight leaves a whole Modified Julian Day, and the first ten
    // characters of its text are the date.
    std::vector<std::string> title = {
        "Differential magnitudes of each sequence, " +
            IsoTime({static_cast<std::int32_t>(std::lround(midnight - 2400000.5)), 0}, false).substr(0, 10) + " UT",
        "v-c and k-c with their errors; dashed: the check's catalogue difference"};
    return Draw(title, "UT", "magnitude difference", true, series, style, path, error);
}

}  // namespace reduce
