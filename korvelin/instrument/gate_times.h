// When the gates of a series ended, from when the program triggered each one
// and when it saw each one ended. FastMode and the INDI driver's series time
// their points with these, so a gate that slipped leaves a gap between two
// points and never shifts the times of the others.
#pragma once

#include <vector>

namespace korvelin {

// The latest end of each gate (monotonic seconds, oldest first), from the
// triggers (GateTriggered after each ReadOnce; an empty list when not kept)
// and the sightings, for gates of `integration` seconds following each other
// every `spacing` seconds.
std::vector<double> GateEnds(const std::vector<double>& triggered, const std::vector<double>& seen,
                             double integration, double spacing);

// The earliest each gate can have ended, from the clock read just before
// each trigger (oldest first): the one-shot starts after its trigger, and
// after the end of the gate before it. With GateEnds' latest ends this
// bounds every point's time from both sides of its trigger.
std::vector<double> GateEarliestEnds(const std::vector<double>& triggeredBefore, double integration,
                                     double spacing);

// A point whose window (latest end less earliest) is wider than this was
// held up around its trigger: the timer's own tick and the few microseconds
// of the trigger's port writes stay below it.
inline constexpr double WideTimeBound = 0.0011;

// How many gates did not follow the one before within the board's rhythm,
// from the ends GateEnds gives.
int SlipsBetween(const std::vector<double>& ends, double spacing);

// The same from the sightings alone: seen holds, oldest first, when each gate
// was found ended (monotonic seconds), spacing the time from one gate's end
// to the next.
int CountSlips(const std::vector<double>& seen, double spacing);

// A time of day in 0..86400: a series that runs over midnight gives its
// earlier points the times of the day before.
double DayTime(double seconds);

}  // namespace korvelin
