// Drawing a night's readings and its reduced magnitudes.
#include "reduce/night_plot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "formats/text.h"

namespace reduce {

namespace {

// Stands for a reading without a drawable value. It keeps its slot, so that vectors stay index for
// index with the points, and is skipped when the axis range is taken and when marks are drawn.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// One legend entry's worth of points. X and Y grow together, and X need not be in time order.
struct Series {
    std::string Label;
    reduce::Colour Colour;
    reduce::Marker Marker = Marker::Circle;
    // Read only by DrawNight, to move sky series to the front before drawing.
    bool Sky = false;
    std::vector<double> X, Y;     // hours from the first date's midnight; the value
};

std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
    return text;
}

// Draws points as marks while they are fewer than the columns, else as the
// span of values in each pixel column.
void DrawSeries(Picture& picture, const Frame& f, const Series& s) {
    cairo_t* cr = picture.cr();
    picture.SetColour(s.Colour);
    // One column per unit of frame width: in a frame 900 wide, 900 points are still drawn as marks
    // and 901 become spans.
    auto columns = static_cast<std::size_t>(f.Right - f.Left);
    if (s.X.size() <= columns) {
        for (std::size_t i = 0; i < s.X.size(); ++i)
            if (!std::isnan(s.Y[i])) picture.DrawMarker(s.Marker, f.X(s.X[i]), f.Y(s.Y[i]), 6);
        return;
    }
    std::vector<double> xs = s.X, ys = s.Y;
    std::vector<std::size_t> index(xs.size());
    for (std::size_t i = 0; i < index.size(); ++i) index[i] = i;
    // Files may be given out of time order. The sort goes through an index so that each Y moves
    // with its X, and the copies are filled from the untouched series.
    if (!std::is_sorted(xs.begin(), xs.end())) {
        std::sort(index.begin(), index.end(), [&](std::size_t a, std::size_t b) { return s.X[a] < s.X[b]; });
        for (std::size_t i = 0; i < index.size(); ++i) {
            xs[i] = s.X[index[i]];
            ys[i] = s.Y[index[i]];
        }
    }
    std::vector<ColumnSpan> spans = ColumnSpans(xs, ys, f.X.From0, f.X.From1, columns);
    cairo_set_line_width(cr, 2);
    for (std::size_t c = 0; c < spans.size(); ++c) {
        if (!spans[c].Any) continue;
        double x = f.Left + static_cast<double>(c) + 0.5;
        // The ends are moved by one unit each so that a column whose low and high agree still gets
        // a line two units long instead of none.
        cairo_move_to(cr, x, f.Y(spans[c].Low) + 1);
        cairo_line_to(cr, x, f.Y(spans[c].High) - 1);
    }
    cairo_stroke(cr);
}

// Sets up the frame for the series, draws axes, series and legend.
bool DrawSeriesPicture(const std::vector<std::string>& title, const std::string& yName, bool downward,
                       const std::vector<Series>& series, const std::vector<Picture::LegendEntry>& legend,
                       const PictureStyle& style, const std::string& path, std::string& error) {
    std::optional<PictureKind> kind = PictureKindOf(path);
    if (!kind) {
        error = path + ": a picture is a .png, .svg or .pdf file";
        return false;
    }
    // The limits start inverted, so the first value sets both ends of each axis. If every Y is
    // NaN, or there are no points, x0 stays above x1, which is the test for nothing to draw.
    double x0 = std::numeric_limits<double>::max(), x1 = -x0, y0 = x0, y1 = -x0;
    for (const Series& s : series)
        for (std::size_t i = 0; i < s.X.size(); ++i) {
            if (std::isnan(s.Y[i])) continue;
            x0 = std::min(x0, s.X[i]);
            x1 = std::max(x1, s.X[i]);
            y0 = std::min(y0, s.Y[i]);
            y1 = std::max(y1, s.Y[i]);
        }
    if (x0 > x1) {
        error = "nothing to draw: no reading has a value";
        return false;
    }
    // Opened only once the picture kind and the range have passed, so neither refusal opens the
    // output. Being declared before picture, it is also destroyed after it.
    OutputFile out;
    if (!out.Open(path, error)) return false;
    Picture picture(*kind, style, out);
    Frame f = FrameOf(style.Width, style.Height, static_cast<int>(title.size()));
    // The legend stands right of the readings, not over them.
    f.Right -= std::min(picture.LegendWidth(legend) + 16, (f.Right - f.Left) / 2);
    Ticks xt = ClockTicks(x0, x1, 8);
    // Five per cent of the span goes on either side: values from 20 to 120 ask for an axis from 15
    // to 125. Values from 2 to 102 would start at -3 and start at 0 instead.
    double pad = (y1 - y0) * 0.05;
    // Rates start from nothing: an axis below zero would only show the padding.
    double bottom = y0 >= 0 && y0 - pad < 0 ? 0 : y0 - pad;
    Ticks yt = RoundTicks(bottom, y1 + pad, 8);
    // The scales run over the tick range, not the bare data range, so that marks and axis labels
    // agree. They must be set before DrawSeries, which also cuts its columns from f.X.
    f.X = {xt.Low, xt.High, f.Left, f.Right};
    // Downward puts the low end at the top of the frame, so smaller magnitudes, the brighter ones,
    // stand higher.
    f.Y = downward ? Scale{yt.Low, yt.High, f.Top, f.Bottom} : Scale{yt.Low, yt.High, f.Bottom, f.Top};
    picture.Title(title);
    picture.Axes(f, xt, yt, "UT", yName, ClockLabel);
    // The clip keeps marks near the edge inside the frame. It is undone before the legend, which
    // stands to the right of the frame and would be cut away.
    cairo_save(picture.cr());
    cairo_rectangle(picture.cr(), f.Left, f.Top, f.Right - f.Left, f.Bottom - f.Top);
    cairo_clip(picture.cr());
    for (const Series& s : series) DrawSeries(picture, f, s);
    cairo_restore(picture.cr());
    picture.LegendBeside(f, legend);
    return picture.Finish(error);
}

// Julian days turn over at noon, so midnight falls on a half: 2460000.3 gives 2459999.5, and
// 2460000.7 gives 2460000.5.
double MidnightJd(double jd) { return std::floor(jd - 0.5) + 0.5; }

std::string DateText(double midnightJd) {
    return IsoTime({static_cast<std::int32_t>(std::lround(midnightJd - 2400000.5)), 0}, false).substr(0, 10);
}

}  // namespace

// Turns object and filter names into small numbers, so that a point carries two indices instead of
// two strings. A reading without a rate is still kept, with NaN.
void NightCollector::OnReading(const Reading& r) {
    if (r.FastMode) return;
    if (Files.empty() || Files.back() != r.File) Files.emplace_back(r.File);
    auto o = objectIds_.find(r.Object);
    if (o == objectIds_.end()) {
        // The new number is the size of Objects before the name is appended, so it is also the
        // name's index. Objects and ObjectIsSky must grow together for the same reason.
        o = objectIds_.emplace(std::string(r.Object), static_cast<std::uint32_t>(Objects.size())).first;
        Objects.emplace_back(r.Object);
        ObjectIsSky.push_back(IsSkyName(r.Object));
    }
    // Trimmed so that a filter code padded with blanks does not count as a second filter.
    std::string_view code = formats::TrimView(r.Filter);
    auto f = filterIds_.find(code);
    if (f == filterIds_.end()) {
        f = filterIds_.emplace(std::string(code), static_cast<std::uint16_t>(Filters.size())).first;
        Filters.emplace_back(code);
    }
    Points.push_back({r.JdMiddle, r.HasRate() ? r.Rate : NaN, o->second, f->second});
}

std::vector<double> NetRates(const NightCollector& night, std::vector<std::string>& noSky) {
    // Holds one slot per point at the same index, which DrawNight relies on. Slots start as NaN,
    // so a star without sky through its filter needs no further step.
    std::vector<double> net(night.Points.size(), NaN);
    std::vector<std::vector<std::size_t>> skies(night.Filters.size());
    for (std::size_t i = 0; i < night.Points.size(); ++i) {
        const NightCollector::Point& p = night.Points[i];
        if (night.ObjectIsSky[p.Object] && !std::isnan(p.Rate)) skies[p.Filter].push_back(i);
    }
    // The search below needs each filter's sky readings in time order, and the points stand in the
    // order they were read.
    for (auto& list : skies)
        std::stable_sort(list.begin(), list.end(),
                         [&](std::size_t a, std::size_t b) { return night.Points[a].Jd < night.Points[b].Jd; });
    std::vector<bool> told(night.Filters.size(), false);
    for (std::size_t i = 0; i < night.Points.size(); ++i) {
        const NightCollector::Point& p = night.Points[i];
        if (night.ObjectIsSky[p.Object] || std::isnan(p.Rate)) {
            net[i] = p.Rate;
            continue;
        }
        const std::vector<std::size_t>& list = skies[p.Filter];
        if (list.empty()) {
            if (!told[p.Filter]) noSky.push_back(night.Filters[p.Filter]);
            told[p.Filter] = true;
            continue;
        }
        // Finds the first sky reading not earlier than the star. With skies at .10, .20 and .30, a
        // star at .24 takes .20 before and .30 after; one at exactly .20 takes .10 and .20.
        auto after = std::lower_bound(list.begin(), list.end(), p.Jd,
                                      [&](std::size_t s, double jd) { return night.Points[s].Jd < jd; });
        std::optional<TimedValue> b, a;
        if (after != list.begin()) b = TimedValue{night.Points[*(after - 1)].Jd, night.Points[*(after - 1)].Rate};
        if (after != list.end()) a = TimedValue{night.Points[*after].Jd, night.Points[*after].Rate};
        // The list is not empty here, so at least one of b and a is set; before the first sky or
        // after the last, only one is.
        net[i] = NetRate(p.Rate, *Interpolated(b, a, p.Jd));
    }
    return net;
}

bool DrawNight(const NightCollector& night, bool magnitudes, const PictureStyle& style, const std::string& path,
               std::string& error) {
    if (night.Points.empty()) {
        error = "the files hold no SlowMode readings to draw";
        return false;
    }
    Palette pal = PaletteFor(style.Night);
    std::vector<std::string> noSky;
    std::vector<double> values = NetRates(night, noSky);
    // A rate of 100 becomes -5. Zero, negative and NaN rates all fail the test and become NaN, as
    // they have no logarithm to draw.
    if (magnitudes)
        for (double& v : values) v = v > 0 ? -2.5 * std::log10(v) : NaN;
    // Taken from the first point read, not the earliest: a point of the day before gets negative
    // hours, and one past the next midnight gets more than 24.
    double midnight = MidnightJd(night.Points.front().Jd);

    // One series per object and filter: the object's colour, the filter's mark.
    std::map<std::pair<std::uint32_t, std::uint16_t>, std::size_t> seriesOf;
    std::vector<Series> series;
    // Colours are handed out as stars first appear, -1 meaning none yet. Sky objects use up none,
    // and the palette starts over when the stars outnumber it.
    std::vector<int> colourOf(night.Objects.size(), -1);
    int colours = 0;
    for (std::size_t i = 0; i < night.Points.size(); ++i) {
        const NightCollector::Point& p = night.Points[i];
        auto key = std::make_pair(p.Object, p.Filter);
        auto it = seriesOf.find(key);
        if (it == seriesOf.end()) {
            Series s;
            bool sky = night.ObjectIsSky[p.Object];
            s.Sky = sky;
            if (!sky && colourOf[p.Object] < 0) colourOf[p.Object] = colours++;
            s.Colour = sky ? pal.Sky : pal.Series[static_cast<std::size_t>(colourOf[p.Object]) % pal.Series.size()];
            s.Marker = MarkerFor(p.Filter);
            s.Label = night.Objects[p.Object] + " " + night.Filters[p.Filter];
            // The index is the size before the push, so it names the new series. These indices
            // hold only until the partition below reorders the vector, after which seriesOf must
            // not be used.
            it = seriesOf.emplace(key, series.size()).first;
            series.push_back(std::move(s));
        }
        series[it->second].X.push_back((p.Jd - midnight) * 24);
        series[it->second].Y.push_back(values[i]);
    }
    // Sky first, so the stars are drawn over it.
    std::stable_partition(series.begin(), series.end(), [](const Series& s) { return s.Sky; });
    std::vector<Picture::LegendEntry> legend;
    for (const Series& s : series) legend.push_back({s.Label, s.Colour, s.Marker, false});
    // Only the legend is cut; series past the sixteenth are still drawn. The sky entries come
    // first by now, so they are the last to be dropped.
    if (legend.size() > 16) legend.resize(16);

    std::string files = Joined(night.Files);
    std::vector<std::string> title = {"SlowMode readings of " + files + ", " + DateText(midnight) + " UT"};
    std::string what = magnitudes ? "instrumental magnitude -2.5 log10(net rate)"
                                  : "net rate (counts per second at scale 1, less the sky)";
    if (!noSky.empty()) what += "; no sky reading through " + Joined(noSky) + ", so none drawn there";
    title.push_back(what);
    return DrawSeriesPicture(title, magnitudes ? "instrumental magnitude" : "net counts per second", magnitudes,
                             series, legend, style, path, error);
}

bool DrawReduced(const Reduction& reduction, const std::vector<std::string>& files, const PictureStyle& style,
                 const std::string& path, std::string& error) {
    if (reduction.Sequences.empty()) {
        error = "no sequence could be reduced, so there is nothing to draw";
        return false;
    }
    Palette pal = PaletteFor(style.Night);
    double midnight = MidnightJd(reduction.Sequences.front().Jd);
    std::map<std::pair<std::string, int>, std::size_t> seriesOf;
    std::map<std::string, int> colourOf;
    std::vector<Series> series;
    // Appends values to the series of this star and band, making it at first sight, so several
    // sequences of one star in one band share a series and a legend entry.
    auto add = [&](const astro::Star& star, astro::Band band, const std::vector<TimedValue>& values, bool check) {
        // The suffix keeps a star that is the variable of one sequence and the check of another as
        // two series, each with its own colour.
        auto key = std::make_pair(star.Name + (check ? " (check)" : ""), static_cast<int>(band));
        auto it = seriesOf.find(key);
        if (it == seriesOf.end()) {
            Series s;
            // The emplace leaves an existing entry alone, so a star keeps its colour in a second
            // band and only the mark differs.
            auto c = colourOf.emplace(key.first, static_cast<int>(colourOf.size())).first;
            s.Colour = pal.Series[static_cast<std::size_t>(c->second) % pal.Series.size()];
            s.Marker = MarkerFor(static_cast<int>(band));
            s.Label = key.first + " " + std::string(1, astro::BandLetter(band));
            it = seriesOf.emplace(key, series.size()).first;
            series.push_back(std::move(s));
        }
        for (const TimedValue& t : values) {
            series[it->second].X.push_back((t.Jd - midnight) * 24);
            series[it->second].Y.push_back(t.Value);
        }
    };
    for (const SequenceResult& s : reduction.Sequences) {
        add(*s.Variable, s.Band, s.Values, false);
        // A sequence may have no check star, and one without check values would only add an empty
        // legend entry.
        if (s.Check && !s.CheckValues.empty()) add(*s.Check, s.Band, s.CheckValues, true);
    }
    std::vector<Picture::LegendEntry> legend;
    for (const Series& s : series) legend.push_back({s.Label, s.Colour, s.Marker, false});
    std::vector<std::string> title = {"Reduced magnitudes from " + Joined(files) + ", " + DateText(midnight) + " UT",
                                      "each variable and check reading, on the comparison's standard magnitude"};
    return DrawSeriesPicture(title, "magnitude", true, series, legend, style, path, error);
}

}  // namespace reduce
