// Finding the events of a run.
#include "reduce/fastmode_events.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace reduce {

namespace {
bool Below(const Count& c, double threshold) {
    return !c.Overflowed() && static_cast<double>(c.value) < threshold;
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
        sum += static_cast<double>(counts[i].value);
        ++used;
    };
    for (std::size_t i = 0; i < tenth && i < n; ++i) take(i);
    for (std::size_t i = n - tenth; i < n; ++i)
        if (i >= tenth) take(i);
    if (used == 0) return std::nullopt;
    RunLevel level;
    level.level = sum / static_cast<double>(used);
    level.threshold = level.level / 2;
    return level;
}

std::vector<FastEvent> FindEvents(const std::vector<Count>& counts, const RunLevel& level) {
    std::vector<FastEvent> events;
    std::size_t i = 0;
    while (i < counts.size()) {
        if (!Below(counts[i], level.threshold)) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < counts.size() && Below(counts[end], level.threshold)) ++end;
        if (end - i >= PointsBelowForEvent) {
            FastEvent e;
            e.disappear = i;
            if (end < counts.size()) e.reappear = end;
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
    double fraction = 0;
    double error = 0;
};
Lit LitFraction(const Count& c, double floor, double level) {
    if (c.Overflowed()) return {1, 0};
    const double span = level - floor;
    if (span <= 0) return {static_cast<double>(c.value) >= level ? 1.0 : 0.0, 0};
    const double value = static_cast<double>(c.value);
    return {std::clamp((value - floor) / span, 0.0, 1.0), std::sqrt(std::max(value, 1.0)) / span};
}

// The time between one gate's end and the next one's start.
constexpr double GapMs = 1.0;

double BoundMs(const FastRun& run, std::size_t i) { return i < run.boundMs.size() ? run.boundMs[i] : 0; }

// The light went between point a (lit) and point b = a + 1 (dark), or came
// back between a (dark) and b (lit). Each point ended at its time and lasted
// the integration.
EventTime TimeBetween(const FastRun& run, std::size_t a, double floor, double level, bool disappearing) {
    const double gate = run.integration * 1000.0;
    const std::size_t b = a + 1;
    const Lit la = LitFraction(run.counts[a], floor, level), lb = LitFraction(run.counts[b], floor, level);
    const double lit = la.fraction + lb.fraction;   // in gates, 0 to 2
    EventTime t;
    t.interpolated = true;
    if (disappearing) {
        // Lit from the start of a for `lit` gates.
        t.ms = lit >= 1 ? static_cast<double>(run.ms[b]) - gate + (lit - 1) * gate
                        : static_cast<double>(run.ms[a]) - gate + lit * gate;
    } else {
        // Lit for `lit` gates up to the end of b.
        t.ms = lit >= 1 ? static_cast<double>(run.ms[a]) - (lit - 1) * gate
                        : static_cast<double>(run.ms[b]) - lit * gate;
    }
    // The light may also have changed in the millisecond between the two
    // gates, which no count sees.
    const double counts = gate * std::hypot(la.error, lb.error);
    t.errorMs = std::hypot(std::hypot(counts, GapMs / 2), std::max(BoundMs(run, a), BoundMs(run, b)));
    return t;
}

// An event at the run's edge, or in a run whose gates are not known: the
// edge of the first gate that shows it.
EventTime GateEdge(const FastRun& run, std::size_t i, bool start) {
    const double gate = run.integration * 1000.0;
    EventTime t;
    t.ms = static_cast<double>(run.ms[i]) - (start ? gate : 0);
    t.errorMs = std::hypot(gate, BoundMs(run, i));
    return t;
}

}  // namespace

std::vector<FastEvent> FindEvents(const FastRun& run, const RunLevel& level) {
    std::vector<FastEvent> events = FindEvents(run.counts, level);
    const bool timed = run.integration > 0;
    for (FastEvent& e : events) {
        // The floor: the points wholly within the event, the two at its
        // edges left out when there are others.
        const std::size_t end = e.reappear ? *e.reappear : run.counts.size();
        double sum = 0;
        std::size_t used = 0;
        for (std::size_t i = e.disappear + 1; i + 1 < end; ++i) {
            sum += static_cast<double>(run.counts[i].value);
            ++used;
        }
        if (used == 0) {
            for (std::size_t i = e.disappear; i < end; ++i) sum += static_cast<double>(run.counts[i].value);
            used = end - e.disappear;
        }
        e.floor = sum / static_cast<double>(used);
        e.disappeared = timed && e.disappear > 0 ? TimeBetween(run, e.disappear - 1, e.floor, level.level, true)
                                                 : GateEdge(run, e.disappear, true);
        if (e.reappear)
            e.reappeared = timed ? TimeBetween(run, *e.reappear - 1, e.floor, level.level, false)
                                 : GateEdge(run, *e.reappear, true);
    }
    return events;
}

std::string PointTime(const FastRun& run, std::size_t i) { return ClockText(run.ms[i] % DayMs); }

std::string EventClock(const EventTime& t) {
    const auto ms = static_cast<std::int64_t>(std::llround(t.ms));
    return ClockText(((ms % DayMs) + DayMs) % DayMs);
}

std::vector<std::string> DescribeRun(const FastRun& run, const std::optional<RunLevel>& level,
                                     const std::vector<FastEvent>& events) {
    std::vector<std::string> lines;
    char text[200];
    std::string date = run.date.Known() ? IsoTime({ModifiedJulianDay(run.date), 0}, false).substr(0, 10)
                                        : std::string("date unknown");
    std::snprintf(text, sizeof text, "FastMode run %d of %s (line %ld), %s, from %s UT: %zu points", run.number,
                  run.file.c_str(), run.firstLine, date.c_str(), PointTime(run, 0).c_str(), run.Points());
    std::string first = text;
    if (run.integration > 0) {
        std::snprintf(text, sizeof text, " of %.3f s", run.integration);
        first += text;
    }
    lines.push_back(first);
    if (!level) {
        lines.push_back("no level: every count of the first and last tenth overflowed");
        return lines;
    }
    std::snprintf(text, sizeof text, "level %.1f counts (first and last tenth), half %.1f", level->level,
                  level->threshold);
    lines.push_back(text);
    if (events.empty()) {
        std::snprintf(text, sizeof text, "no disappearance: never %zu points in a row below %.1f",
                      PointsBelowForEvent, level->threshold);
        lines.push_back(text);
    }
    if (!events.empty()) {
        lines.push_back(run.integration > 0
                            ? std::string("timed within the gate where the light changed, from its count between "
                                          "level and floor; +- 1 s.e.") +
                                  (run.boundMs.empty() ? " of the counts" : " with the time bounds")
                            : std::string("timed at the gate's edge (the run's spacing is not known)"));
    }
    auto said = [&](const char* what, const EventTime& t, std::size_t point) {
        std::snprintf(text, sizeof text, "%s %s UT +- %.1f ms (point %zu)", what, EventClock(t).c_str(), t.errorMs,
                      point + 1);
        return std::string(text);
    };
    for (const FastEvent& e : events) {
        lines.push_back(said("disappearance", e.disappeared, e.disappear));
        if (e.reappear && e.reappeared)
            lines.push_back(said("reappearance", *e.reappeared, *e.reappear));
        else
            lines.push_back("no reappearance before the run ended");
    }
    return lines;
}

}  // namespace reduce
