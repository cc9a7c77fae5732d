// Drawing a night's readings and its reduced magnitudes.
#include "reduce/night_plot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "formats/text.h"

namespace reduce {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

struct Series {
    std::string label;
    Colour colour;
    Marker marker = Marker::Circle;
    bool sky = false;
    std::vector<double> x, y;     // hours from the first date's midnight; the value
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
    picture.SetColour(s.colour);
    auto columns = static_cast<std::size_t>(f.right - f.left);
    if (s.x.size() <= columns) {
        for (std::size_t i = 0; i < s.x.size(); ++i)
            if (!std::isnan(s.y[i])) picture.DrawMarker(s.marker, f.x(s.x[i]), f.y(s.y[i]), 6);
        return;
    }
    std::vector<double> xs = s.x, ys = s.y;
    std::vector<std::size_t> index(xs.size());
    for (std::size_t i = 0; i < index.size(); ++i) index[i] = i;
    if (!std::is_sorted(xs.begin(), xs.end())) {
        std::sort(index.begin(), index.end(), [&](std::size_t a, std::size_t b) { return s.x[a] < s.x[b]; });
        for (std::size_t i = 0; i < index.size(); ++i) {
            xs[i] = s.x[index[i]];
            ys[i] = s.y[index[i]];
        }
    }
    std::vector<ColumnSpan> spans = ColumnSpans(xs, ys, f.x.from0, f.x.from1, columns);
    cairo_set_line_width(cr, 2);
    for (std::size_t c = 0; c < spans.size(); ++c) {
        if (!spans[c].any) continue;
        double x = f.left + static_cast<double>(c) + 0.5;
        cairo_move_to(cr, x, f.y(spans[c].low) + 1);
        cairo_line_to(cr, x, f.y(spans[c].high) - 1);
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
    double x0 = std::numeric_limits<double>::max(), x1 = -x0, y0 = x0, y1 = -x0;
    for (const Series& s : series)
        for (std::size_t i = 0; i < s.x.size(); ++i) {
            if (std::isnan(s.y[i])) continue;
            x0 = std::min(x0, s.x[i]);
            x1 = std::max(x1, s.x[i]);
            y0 = std::min(y0, s.y[i]);
            y1 = std::max(y1, s.y[i]);
        }
    if (x0 > x1) {
        error = "nothing to draw: no reading has a value";
        return false;
    }
    OutputFile out;
    if (!out.Open(path, error)) return false;
    Picture picture(*kind, style, out);
    Frame f = FrameOf(style.width, style.height, static_cast<int>(title.size()));
    // The legend stands right of the readings, not over them.
    f.right -= std::min(picture.LegendWidth(legend) + 16, (f.right - f.left) / 2);
    Ticks xt = ClockTicks(x0, x1, 8);
    double pad = (y1 - y0) * 0.05;
    // Rates start from nothing: an axis below zero would only show the padding.
    double bottom = y0 >= 0 && y0 - pad < 0 ? 0 : y0 - pad;
    Ticks yt = RoundTicks(bottom, y1 + pad, 8);
    f.x = {xt.low, xt.high, f.left, f.right};
    f.y = downward ? Scale{yt.low, yt.high, f.top, f.bottom} : Scale{yt.low, yt.high, f.bottom, f.top};
    picture.Title(title);
    picture.Axes(f, xt, yt, "UT", yName, ClockLabel);
    cairo_save(picture.cr());
    cairo_rectangle(picture.cr(), f.left, f.top, f.right - f.left, f.bottom - f.top);
    cairo_clip(picture.cr());
    for (const Series& s : series) DrawSeries(picture, f, s);
    cairo_restore(picture.cr());
    picture.LegendBeside(f, legend);
    return picture.Finish(error);
}

double MidnightJd(double jd) { return std::floor(jd - 0.5) + 0.5; }

std::string DateText(double midnightJd) {
    return IsoTime({static_cast<std::int32_t>(std::lround(midnightJd - 2400000.5)), 0}, false).substr(0, 10);
}

}  // namespace

void NightCollector::OnReading(const Reading& r) {
    if (r.fastMode) return;
    if (files.empty() || files.back() != r.file) files.emplace_back(r.file);
    auto o = objectIds_.find(r.object);
    if (o == objectIds_.end()) {
        o = objectIds_.emplace(std::string(r.object), static_cast<std::uint32_t>(objects.size())).first;
        objects.emplace_back(r.object);
        objectIsSky.push_back(IsSkyName(r.object));
    }
    std::string_view code = formats::TrimView(r.filter);
    auto f = filterIds_.find(code);
    if (f == filterIds_.end()) {
        f = filterIds_.emplace(std::string(code), static_cast<std::uint16_t>(filters.size())).first;
        filters.emplace_back(code);
    }
    points.push_back({r.jdMiddle, r.HasRate() ? r.rate : NaN, o->second, f->second});
}

std::vector<double> NetRates(const NightCollector& night, std::vector<std::string>& noSky) {
    std::vector<double> net(night.points.size(), NaN);
    std::vector<std::vector<std::size_t>> skies(night.filters.size());
    for (std::size_t i = 0; i < night.points.size(); ++i) {
        const NightCollector::Point& p = night.points[i];
        if (night.objectIsSky[p.object] && !std::isnan(p.rate)) skies[p.filter].push_back(i);
    }
    for (auto& list : skies)
        std::stable_sort(list.begin(), list.end(),
                         [&](std::size_t a, std::size_t b) { return night.points[a].jd < night.points[b].jd; });
    std::vector<bool> told(night.filters.size(), false);
    for (std::size_t i = 0; i < night.points.size(); ++i) {
        const NightCollector::Point& p = night.points[i];
        if (night.objectIsSky[p.object] || std::isnan(p.rate)) {
            net[i] = p.rate;
            continue;
        }
        const std::vector<std::size_t>& list = skies[p.filter];
        if (list.empty()) {
            if (!told[p.filter]) noSky.push_back(night.filters[p.filter]);
            told[p.filter] = true;
            continue;
        }
        auto after = std::lower_bound(list.begin(), list.end(), p.jd,
                                      [&](std::size_t s, double jd) { return night.points[s].jd < jd; });
        std::optional<TimedValue> b, a;
        if (after != list.begin()) b = TimedValue{night.points[*(after - 1)].jd, night.points[*(after - 1)].rate};
        if (after != list.end()) a = TimedValue{night.points[*after].jd, night.points[*after].rate};
        net[i] = NetRate(p.rate, *Interpolated(b, a, p.jd));
    }
    return net;
}

bool DrawNight(const NightCollector& night, bool magnitudes, const PictureStyle& style, const std::string& path,
               std::string& error) {
    if (night.points.empty()) {
        error = "the files hold no SlowMode readings to draw";
        return false;
    }
    Palette pal = PaletteFor(style.night);
    std::vector<std::string> noSky;
    std::vector<double> values = NetRates(night, noSky);
    if (magnitudes)
        for (double& v : values) v = v > 0 ? -2.5 * std::log10(v) : NaN;
    double midnight = MidnightJd(night.points.front().jd);

    // One series per object and filter: the object's colour, the filter's mark.
    std::map<std::pair<std::uint32_t, std::uint16_t>, std::size_t> seriesOf;
    std::vector<Series> series;
    std::vector<int> colourOf(night.objects.size(), -1);
    int colours = 0;
    for (std::size_t i = 0; i < night.points.size(); ++i) {
        const NightCollector::Point& p = night.points[i];
        auto key = std::make_pair(p.object, p.filter);
        auto it = seriesOf.find(key);
        if (it == seriesOf.end()) {
            Series s;
            bool sky = night.objectIsSky[p.object];
            s.sky = sky;
            if (!sky && colourOf[p.object] < 0) colourOf[p.object] = colours++;
            s.colour = sky ? pal.sky : pal.series[static_cast<std::size_t>(colourOf[p.object]) % pal.series.size()];
            s.marker = MarkerFor(p.filter);
            s.label = night.objects[p.object] + " " + night.filters[p.filter];
            it = seriesOf.emplace(key, series.size()).first;
            series.push_back(std::move(s));
        }
        series[it->second].x.push_back((p.jd - midnight) * 24);
        series[it->second].y.push_back(values[i]);
    }
    // Sky first, so the stars are drawn over it.
    std::stable_partition(series.begin(), series.end(), [](const Series& s) { return s.sky; });
    std::vector<Picture::LegendEntry> legend;
    for (const Series& s : series) legend.push_back({s.label, s.colour, s.marker, false});
    if (legend.size() > 16) legend.resize(16);

    std::string files = Joined(night.files);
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
    if (reduction.sequences.empty()) {
        error = "no sequence could be reduced, so there is nothing to draw";
        return false;
    }
    Palette pal = PaletteFor(style.night);
    double midnight = MidnightJd(reduction.sequences.front().jd);
    std::map<std::pair<std::string, int>, std::size_t> seriesOf;
    std::map<std::string, int> colourOf;
    std::vector<Series> series;
    auto add = [&](const astro::Star& star, astro::Band band, const std::vector<TimedValue>& values, bool check) {
        auto key = std::make_pair(star.name + (check ? " (check)" : ""), static_cast<int>(band));
        auto it = seriesOf.find(key);
        if (it == seriesOf.end()) {
            Series s;
            auto c = colourOf.emplace(key.first, static_cast<int>(colourOf.size())).first;
            s.colour = pal.series[static_cast<std::size_t>(c->second) % pal.series.size()];
            s.marker = MarkerFor(static_cast<int>(band));
            s.label = key.first + " " + std::string(1, astro::BandLetter(band));
            it = seriesOf.emplace(key, series.size()).first;
            series.push_back(std::move(s));
        }
        for (const TimedValue& t : values) {
            series[it->second].x.push_back((t.jd - midnight) * 24);
            series[it->second].y.push_back(t.value);
        }
    };
    for (const SequenceResult& s : reduction.sequences) {
        add(*s.variable, s.band, s.values, false);
        if (s.check && !s.checkValues.empty()) add(*s.check, s.band, s.checkValues, true);
    }
    std::vector<Picture::LegendEntry> legend;
    for (const Series& s : series) legend.push_back({s.label, s.colour, s.marker, false});
    std::vector<std::string> title = {"Reduced magnitudes from " + Joined(files) + ", " + DateText(midnight) + " UT",
                                      "each variable and check reading, on the comparison's standard magnitude"};
    return DrawSeriesPicture(title, "magnitude", true, series, legend, style, path, error);
}

}  // namespace reduce
