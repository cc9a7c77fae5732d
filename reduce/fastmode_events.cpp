// Finding the events of a run.
#include "reduce/fastmode_events.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace reduce {

namespace {
bool Below(const Count& c, double threshold) {
    return !c.Overflowed() && static_cast<double>(c.Value) < threshold;
}
}  // namespace

std::optional<RunLevel> LevelOf(const std::vector<Count>& counts) {
    std::size_t n = counts.size();
    if (n == 0) return std::nullopt;
    std::size_t tenth = n / 10 > 0 ? n / 10 : 1;
    double sum = 0;
    std::size_t used = 0;
    auto take = [&](std::size_t i) {
        if (counts[i].Overflowed()) return;
        sum += static_cast<double>(counts[i].Value);
        ++used;
    };
    for (std::size_t i = 0; i < tenth && i < n; ++i) take(i);
    for (std::size_t i = n - tenth; i < n; ++i)
        if (i >= tenth) take(i);
    if (used == 0) return std::nullopt;
    RunLevel level;
    level.Level = sum / static_cast<double>(used);
    level.Threshold = level.Level / 2;
    return level;
}

std::vector<FastEvent> FindEvents(const std::vector<Count>& counts, const RunLevel& level) {
    std::vector<FastEvent> events;
    std::size_t i = 0;
    while (i < counts.size()) {
        if (!Below(counts[i], level.Threshold)) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < counts.size() && Below(counts[end], level.Threshold)) ++end;
        if (end - i >= PointsBelowForEvent) {
            FastEvent e;
            e.Disappear = i;
            if (end < counts.size()) e.Reappear = end;
            events.push_back(e);
        }
        i = end;
    }
    return events;
}

namespace {

// How much of a gate was lit, from its count between the floor and the
// level, and its standard error.
struct Lit {
    double Fraction = 0;
    double Error = 0;
};
Lit LitFraction(const Count& c, double floor, double level) {
    if (c.Overflowed()) return {1, 0};
    const double span = level - floor;
    if (span <= 0) return {static_cast<double>(c.Value) >= level ? 1.0 : 0.0, 0};
    const double value = static_cast<double>(c.Value);
    return {std::clamp((value - floor) / span, 0.0, 1.0), std::sqrt(std::max(value, 1.0)) / span};
}

// The time between one gate's end and the next one's start.
constexpr double GapMs = 1.0;

double BoundMs(const FastRun& run, std::size_t i) { return i < run.BoundMs.size() ? run.BoundMs[i] : 0; }

// The light went between point a (lit) and point b = a + 1 (dark), or came
// back between a (dark) and b (lit). Each point ended at its time and lasted
// the integration.
EventTime TimeBetween(const FastRun& run, std::size_t a, double floor, double level, bool disappearing) {
    const double gate = run.Integration * 1000.0;
    const std::size_t b = a + 1;
    const Lit la = LitFraction(run.Counts[a], floor, level), lb = LitFraction(run.Counts[b], floor, level);
    const double lit = la.Fraction + lb.Fraction;   // in gates, 0 to 2
    EventTime t;
    t.Interpolated = true;
    if (disappearing) {
        // Lit from the start of a for `lit` gates.
        t.Ms = lit >= 1 ? static_cast<double>(run.Ms[b]) - gate + (lit - 1) * gate
                        : static_cast<double>(run.Ms[a]) - gate + lit * gate;
    } else {
        // Lit for `lit` gates up to the end of b.
        t.Ms = lit >= 1 ? static_cast<double>(run.Ms[a]) - (lit - 1) * gate
                        : static_cast<double>(run.Ms[b]) - lit * gate;
    }
    // The light may also have changed in the millisecond between the two
    // gates, which no count sees.
    const double counts = gate * std::hypot(la.Error, lb.Error);
    t.ErrorMs = std::hypot(std::hypot(counts, GapMs / 2), std::max(BoundMs(run, a), BoundMs(run, b)));
    return t;
}

// An event at the run's edge, or in a run whose gates are not known: the
// edge of the first gate that shows it.
EventTime GateEdge(const FastRun& run, std::size_t i, bool start) {
    const double gate = run.Integration * 1000.0;
    EventTime t;
    t.Ms = static_cast<double>(run.Ms[i]) - (start ? gate : 0);
    t.ErrorMs = std::hypot(gate, BoundMs(run, i));
    return t;
}

}  // namespace

std::vector<FastEvent> FindEvents(const FastRun& run, const RunLevel& level) {
    std::vector<FastEvent> events = FindEvents(run.Counts, level);
    const bool timed = run.Integration > 0;
    for (FastEvent& e : events) {
        // The floor: the points wholly within the event, the two at its
        // edges left out when there are others.
        const std::size_t end = e.Reappear ? *e.Reappear : run.Counts.size();
        double sum = 0;
        std::size_t used = 0;
        for (std::size_t i = e.Disappear + 1; i + 1 < end; ++i) {
            sum += static_cast<double>(run.Counts[i].Value);
            ++used;
        }
        if (used == 0) {
            for (std::size_t i = e.Disappear; i < end; ++i) sum += static_cast<double>(run.Counts[i].Value);
            used = end - e.Disappear;
        }
        e.Floor = sum / static_cast<double>(used);
        e.Disappeared = timed && e.Disappear > 0 ? TimeBetween(run, e.Disappear - 1, e.Floor, level.Level, true)
                                                 : GateEdge(run, e.Disappear, true);
        if (e.Reappear)
            e.Reappeared = timed ? TimeBetween(run, *e.Reappear - 1, e.Floor, level.Level, false)
                                 : GateEdge(run, *e.Reappear, true);
    }
    return events;
}

std::string PointTime(const FastRun& run, std::size_t i) { return ClockText(run.Ms[i] % DayMs); }

std::string EventClock(const EventTime& t) {
    const auto ms = static_cast<std::int64_t>(std::llround(t.Ms));
    return ClockText(((ms % DayMs) + DayMs) % DayMs);
}

std::vector<std::string> DescribeRun(const FastRun& run, const std::optional<RunLevel>& level,
                                     const std::vector<FastEvent>& events) {
    std::vector<std::string> lines;
    char text[200];
    std::string date = run.Date.Known() ? IsoTime({ModifiedJulianDay(run.Date), 0}, false).substr(0, 10)
                                        : std::string("date unknown");
    std::snprintf(text, sizeof text, "FastMode run %d of %s (line %ld), %s, from %s UT: %zu points", run.Number,
                  run.File.c_str(), run.FirstLine, date.c_str(), PointTime(run, 0).c_str(), run.Points());
    std::string first = text;
    if (run.Integration > 0) {
        std::snprintf(text, sizeof text, " of %.3f s", run.Integration);
        first += text;
    }
    lines.push_back(first);
    if (!level) {
        lines.push_back("no level: every count of the first and last tenth overflowed");
        return lines;
    }
    std::snprintf(text, sizeof text, "level %.1f counts (first and last tenth), half %.1f", level->Level,
                  level->Threshold);
    lines.push_back(text);
    if (events.empty()) {
        std::snprintf(text, sizeof text, "no disappearance: never %zu points in a row below %.1f",
                      PointsBelowForEvent, level->Threshold);
        lines.push_back(text);
    }
    if (!events.empty()) {
        lines.push_back(run.Integration > 0
                            ? std::string("timed within the gate where the light changed, from its count between "
                                          "level and floor; +- 1 s.e.") +
                                  (run.BoundMs.empty() ? " of the counts" : " with the time bounds")
                            : std::string("timed at the gate's edge (the run's spacing is not known)"));
    }
    auto said = [&](const char* what, const EventTime& t, std::size_t point) {
        std::snprintf(text, sizeof text, "%s %s UT +- %.1f ms (point %zu)", what, EventClock(t).c_str(), t.ErrorMs,
                      point + 1);
        return std::string(text);
    };
    for (const FastEvent& e : events) {
        lines.push_back(said("disappearance", e.Disappeared, e.Disappear));
        if (e.Reappear && e.Reappeared)
            lines.push_back(said("reappearance", *e.Reappeared, *e.Reappear));
        else
            lines.push_back("no reappearance before the run ended");
    }
    return lines;
}

}  // namespace reduce
