// The plan of a robotic night: where the parts are (the photometer, a mount,
// a dome, a weather station, each on its indiserver), the night's limits, and
// the groups to observe. A group is one differential sequence on one
// variable, with its filters and integration, a time window, an airmass limit,
// a priority and how often it is taken; its visits come from its roles
// (SEQUENCE of C, V, K and S for a sky beside the star before) or from an
// observing list.
//
// The file is a settings file like the others of the observing directory:
// "*" starts a comment, every setting is NAME = value with the name in
// either case, and a GROUP = name line opens a group whose settings follow
// it up to the next GROUP line. A bad line is refused with the file, the
// line number and what was expected. docs/korvelin-robot-plan.5 describes
// every setting.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "astro/sky_file.h"

namespace robot {

// An INDI device as "Device name@host:port"; the host and port may be left
// out ("Telescope Simulator", localhost, 7624).
struct DeviceAddress {
    std::string Device;
    std::string Host = "localhost";
    int Port = 7624;
    bool Given() const { return !Device.empty(); }
};
std::optional<DeviceAddress> ParseDeviceAddress(std::string_view text);
std::string DeviceAddressText(const DeviceAddress& address);

// One visit of a group's sequence: a star (or the sky beside it) through
// each of the filters in turn.
struct PlanVisit {
    std::string Object;            // the star's name as the star list writes it
    bool Sky = false;              // the sky beside object
    // What the data file records as the object: the star's name, or the
    // sky reading's kind (SKYLAST beside the star before, SKYNEXT beside
    // the star after, SKY).
    std::string RecordAs;
    std::string Filters;           // filter letters, in order
};

struct Group {
    std::string Name;
    std::string Variable, Comparison, Check;
    std::string Sequence = "CSVSCVCVCKSCS";   // as SequenceLetters keeps it
    std::string Filters = "V";
    double Integration = 10;       // seconds
    int Readings = 3;              // integrations per filter and visit
    // The UT window in seconds of the day; the end may be earlier than the
    // start (the window spans 0h UT). Both 0: the whole night.
    double WindowStart = 0, WindowEnd = 0;
    double Airmass = 2.0;          // most the group may be observed at
    int Priority = 5;              // 1 first
    int Repeat = 1;                // times a night
    double Every = 0;              // seconds from the end of one to the start of the next
    std::string Olist;             // visits from this observing list instead of the roles
    int Line = 0;                  // of its GROUP line, for messages
    std::vector<PlanVisit> Visits; // resolved by ResolveVisits
};

struct Plan {
    std::string SkyFile = std::string(astro::SkyFileName);
    std::string DataFile = "ROBOT.RAW";
    double SunAltitude = -12;      // the night: the Sun below this
    double SkyOffset = 60;         // arcseconds north of the star for its sky
    double SlewAllowance = 60;     // seconds a slew and the centring may take, for planning
    double FilterAllowance = 3;    // seconds a filter change may take, for planning
    double RetryAfter = 900;       // seconds a group broken off by a refusal waits
    DeviceAddress Photometer, Mount, Dome, Weather;
    std::string Observer;          // OBSERVER of the data file's header, when given
    std::vector<Group> Groups;
};

// Reads a plan from its text; the name is for the messages.
bool ParsePlan(std::string_view text, std::string_view fileName, Plan& plan, std::string& error);

// The visits of a group from its roles: every star found in the star list,
// every filter one the photometer can take. An observing list's visits are
// given by ReadOListVisits instead.
bool ResolveRoleVisits(Group& group, const astro::SkyFile& sky, std::string& error);

// The visits of an observing list's entry lines: consecutive entries of one
// object are one visit through their filters; SKY, SKYNEXT and SKYLAST are
// the sky beside the object before (SKYNEXT: after).
bool OListVisits(std::string_view text, std::string_view fileName, std::vector<PlanVisit>& visits,
                 std::string& error);

// The stars a group points at (each once), for its airmass.
std::vector<std::string> GroupStars(const Group& group);

// "hh:mm" of seconds of the day.
std::string ClockText(double secondsOfDay);

}  // namespace robot
