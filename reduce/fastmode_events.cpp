// Finding the events of a run.
#include "reduce/fastmode_events.h"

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

std::string PointTime(const FastRun& run, std::size_t i) { return ClockText(run.ms[i] % DayMs); }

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
    for (const FastEvent& e : events) {
        lines.push_back("disappearance " + PointTime(run, e.disappear) + " UT (point " +
                        std::to_string(e.disappear + 1) + ")");
        if (e.reappear)
            lines.push_back("reappearance " + PointTime(run, *e.reappear) + " UT (point " +
                            std::to_string(*e.reappear + 1) + ")");
        else
            lines.push_back("no reappearance before the run ended");
    }
    return lines;
}

}  // namespace reduce
