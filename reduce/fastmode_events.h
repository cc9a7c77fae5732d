// Disappearances and reappearances in a FastMode run. The level is the
// mean count of the first and last tenth of the run (an occultation lies
// between them); a disappearance is at least three points in a row below
// half of that level, and the reappearance the first point back at or above
// half the level. A count that overflowed the counter is above any level.
//
// Each event is timed from what the points show: the light changed within
// the gate the level was crossed in, or the gate beside it. The counts of
// those two gates between the level and the floor (the mean of the points
// wholly within the event) say how much of them was lit, and so where in
// them the light went or came back. The uncertainty is the counts' standard
// error carried through, with the points' own time bound from the run's
// header.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "reduce/night_reader.h"

namespace reduce {

inline constexpr std::size_t PointsBelowForEvent = 3;

struct RunLevel {
    double Level = 0;
    double Threshold = 0;     // half the level
};
// Nothing when the first and last tenth hold no count (all overflowed).
std::optional<RunLevel> LevelOf(const std::vector<Count>& counts);

struct EventTime {
    double Ms = 0;            // UT from midnight of the run's date
    double ErrorMs = 0;       // one standard error, the points' time bound included
    bool Interpolated = false;   // false: the edge of a gate (no spacing, or at the run's edge)
};
struct FastEvent {
    std::size_t Disappear = 0;             // index of the first point below
    std::optional<std::size_t> Reappear;   // index of the first point back; none when the run ends low
    double Floor = 0;                      // mean count of the points wholly within the event
    EventTime Disappeared;
    std::optional<EventTime> Reappeared;
};
std::vector<FastEvent> FindEvents(const std::vector<Count>& counts, const RunLevel& level);
// The same with each event timed within its gates.
std::vector<FastEvent> FindEvents(const FastRun& run, const RunLevel& level);

// The lines korvelin-reduce prints about a run, and the picture repeats:
// what the run is, its level, and each event's times to the millisecond.
std::vector<std::string> DescribeRun(const FastRun& run, const std::optional<RunLevel>& level,
                                     const std::vector<FastEvent>& events);
// "03:12:45.123" of point i (the time of day, after midnight too).
std::string PointTime(const FastRun& run, std::size_t i);
// The same of an event's time.
std::string EventClock(const EventTime& t);

}  // namespace reduce
