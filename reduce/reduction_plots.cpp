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
    double x, y, error;   // error 0: no bar
    bool leftOut;
};

struct Drawn {
    std::string label;
    Colour colour;
    Marker marker;
    std::vector<Mark> marks;
    // A straight line across the picture: y = a + b x, over [from, to].
    std::optional<double> a, b;
    double from = 0, to = 0;
    bool dashed = false;
};

// Draws the series into a frame with the x labels given; magnitudes grow
// downward.
bool Draw(const std::vector<std::string>& title, const std::string& xName, const std::string& yName,
          bool clock, const std::vector<Drawn>& series, const PictureStyle& style, const std::string& path,
          std::string& error) {
    std::optional<PictureKind> kind = PictureKindOf(path);
    if (!kind) {
        error = path + ": a picture is a .png, .svg or .pdf file";
        return false;
    }
    double x0 = std::numeric_limits<double>::max(), x1 = -x0, y0 = x0, y1 = -x0;
    for (const Drawn& s : series)
        for (const Mark& m : s.marks) {
            x0 = std::min(x0, m.x);
            x1 = std::max(x1, m.x);
            y0 = std::min(y0, m.y - m.error);
            y1 = std::max(y1, m.y + m.error);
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
        if (!s.marks.empty()) legend.push_back({s.label, s.colour, s.marker});
        if (s.a && s.dashed) legend.push_back({s.label + " catalogue", s.colour, std::nullopt, true});
    }
    Frame f = FrameOf(style.width, style.height, static_cast<int>(title.size()));
    f.right -= std::min(picture.LegendWidth(legend) + 16, (f.right - f.left) / 2);
    double padX = std::max((x1 - x0) * 0.03, 0.01), padY = std::max((y1 - y0) * 0.05, 0.005);
    Ticks xt = clock ? ClockTicks(x0 - padX, x1 + padX, 8) : RoundTicks(x0 - padX, x1 + padX, 8);
    Ticks yt = RoundTicks(y0 - padY, y1 + padY, 8);
    f.x = {xt.low, xt.high, f.left, f.right};
    f.y = {yt.low, yt.high, f.top, f.bottom};
    picture.Title(title);
    int decimals = xt.decimals;
    picture.Axes(f, xt, yt, xName, yName,
                 clock ? std::function<std::string(double)>(ClockLabel)
                       : std::function<std::string(double)>([decimals](double v) { return TickText(v, decimals); }));
    cairo_t* cr = picture.cr();
    cairo_save(cr);
    cairo_rectangle(cr, f.left, f.top, f.right - f.left, f.bottom - f.top);
    cairo_clip(cr);
    for (const Drawn& s : series) {
        picture.SetColour(s.colour);
        cairo_set_line_width(cr, 1.5);
        if (s.a && s.b) {
            double from = s.dashed ? xt.low : s.from, to = s.dashed ? xt.high : s.to;
            if (s.dashed) {
                double dash[] = {6, 4};
                cairo_set_dash(cr, dash, 2, 0);
            }
            cairo_move_to(cr, f.x(from), f.y(*s.a + *s.b * from));
            cairo_line_to(cr, f.x(to), f.y(*s.a + *s.b * to));
            cairo_stroke(cr);
            cairo_set_dash(cr, nullptr, 0, 0);
        }
        for (const Mark& m : s.marks) {
            if (m.error > 0) {
                cairo_move_to(cr, f.x(m.x), f.y(m.y - m.error));
                cairo_line_to(cr, f.x(m.x), f.y(m.y + m.error));
                cairo_stroke(cr);
            }
            picture.DrawMarker(m.leftOut ? Marker::Cross : s.marker, f.x(m.x), f.y(m.y), 6);
        }
    }
    cairo_restore(cr);
    picture.LegendBeside(f, legend);
    return picture.Finish(error);
}

}  // namespace

bool DrawBouguerLines(const std::vector<BandExtinction>& bands, const PictureStyle& style, const std::string& path,
                      std::string& error) {
    Palette pal = PaletteFor(style.night);
    std::vector<Drawn> series;
    std::vector<std::string> title = {"The night's extinction: each reading less its star's own zero (and the k'' "
                                      "term), against airmass"};
    // The filters one above the other, half a magnitude apart.
    double offset = 0;
    for (const BandExtinction& e : bands) {
        if (!e.fit.fitted) continue;
        const ExtinctionFit& fit = e.fit;
        Drawn d;
        d.colour = pal.series[series.size() % pal.series.size()];
        d.marker = MarkerFor(static_cast<int>(e.band));
        d.label = std::string(1, astro::BandLetter(e.band)) + (offset != 0 ? " + " + Fixed(offset, 1) : "");
        std::map<std::string, double> zero;
        for (const ExtinctionFit::Zero& z : fit.zeros) zero[z.star] = z.value;
        std::vector<bool> leftOut(e.points.size(), false);
        for (std::size_t i : fit.rejected) leftOut[i] = true;
        for (std::size_t i = 0; i < e.points.size(); ++i) {
            const ExtinctionPoint& p = e.points[i];
            auto z = zero.find(p.star);
            if (z == zero.end()) continue;
            double y = p.magnitude - z->second - fit.secondOrder * p.colour.value_or(0) * p.airmass + offset;
            d.marks.push_back({p.airmass, y, 0, leftOut[i]});
        }
        d.a = offset;
        d.b = fit.firstOrder;
        d.from = fit.airmassFrom;
        d.to = fit.airmassTo;
        title.push_back(std::string(1, astro::BandLetter(e.band)) + ": k' = " + Fixed(fit.firstOrder, 4) + " +- " +
                        Fixed(fit.firstOrderError, 4) +
                        (fit.secondOrderError ? ", k'' = " + Fixed(fit.secondOrder, 4) + " +- " +
                                                    Fixed(*fit.secondOrderError, 4)
                                              : std::string()) +
                        ", rms " + Fixed(fit.rms, 4) + (fit.rejected.empty() ? "" : ", crosses left out"));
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
    if (reduction.sequences.empty()) {
        error = "no sequence could be reduced, so there is nothing to draw";
        return false;
    }
    Palette pal = PaletteFor(style.night);
    double midnight = std::floor(reduction.sequences.front().jd - 0.5) + 0.5;
    std::map<std::string, std::size_t> seriesOf;
    std::vector<Drawn> series;
    auto seriesFor = [&](const std::string& label, astro::Band band) -> Drawn& {
        auto it = seriesOf.find(label);
        if (it == seriesOf.end()) {
            Drawn d;
            d.label = label;
            d.colour = pal.series[series.size() % pal.series.size()];
            d.marker = MarkerFor(static_cast<int>(band) + static_cast<int>(series.size()));
            it = seriesOf.emplace(label, series.size()).first;
            series.push_back(std::move(d));
        }
        return series[it->second];
    };
    for (const SequenceResult& s : reduction.sequences) {
        std::optional<double> standard = astro::CatalogueMagnitude(*s.comparison, s.band);
        if (!standard) continue;
        std::string band(1, astro::BandLetter(s.band));
        Drawn& v = seriesFor(s.variable->name + " - " + s.comparison->name + " " + band, s.band);
        v.marks.push_back({(s.jd - midnight) * 24, s.magnitude - *standard, s.error.value_or(0), false});
        if (s.check && s.checkMagnitude) {
            Drawn& k = seriesFor(s.check->name + " - " + s.comparison->name + " " + band, s.band);
            double jd = 0;
            for (const TimedValue& t : s.checkValues) jd += t.jd / static_cast<double>(s.checkValues.size());
            double spread = 0;
            if (s.checkValues.size() > 1) {
                for (const TimedValue& t : s.checkValues)
                    spread += (t.value - *s.checkMagnitude) * (t.value - *s.checkMagnitude);
                spread = std::sqrt(spread / static_cast<double>(s.checkValues.size() - 1) /
                                   static_cast<double>(s.checkValues.size()));
            }
            k.marks.push_back({(jd - midnight) * 24, *s.checkMagnitude - *standard, spread, false});
            if (s.checkCatalogue) {
                k.a = *s.checkCatalogue - *standard;
                k.b = 0;
                k.dashed = true;
            }
        }
    }
    std::vector<std::string> title = {
        "Differential magnitudes of each sequence, " +
            IsoTime({static_cast<std::int32_t>(std::lround(midnight - 2400000.5)), 0}, false).substr(0, 10) + " UT",
        "v-c and k-c with their errors; dashed: the check's catalogue difference"};
    return Draw(title, "UT", "magnitude difference", true, series, style, path, error);
}

}  // namespace reduce
