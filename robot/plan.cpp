#include "robot/plan.h"

#include <cmath>
#include <cstdio>
#include <functional>

#include "formats/numbers.h"
#include "formats/setting_line.h"
#include "formats/text.h"

namespace robot {

namespace {

using astro::FindStar;
using astro::SkyFile;

bool Fail(std::string& error, std::string_view file, int line, std::string_view what) {
    error = std::string(file) + " line " + std::to_string(line) + ": " + std::string(what);
    return false;
}

bool Whole(std::string_view text, int& value) { return formats::ParseWholeNumber(text, value); }

// A setting that is a number within a range: the file's unit times scale
// is the field's (minutes in the file, seconds in the plan).
template <typename Record>
struct Ranged {
    std::string_view name;
    double low, high;
    bool whole;
    double scale;
    std::string_view expected;
    std::function<void(Record&, double)> store;
};

// Nothing when the setting is none of the table's; else whether its value
// was good (what was expected when not).
template <typename Record, std::size_t N>
std::optional<bool> RangedSetting(const Ranged<Record> (&table)[N], const formats::Setting& s, Record& into,
                                  std::string& what) {
    for (const Ranged<Record>& r : table) {
        if (s.name != r.name) continue;
        double value = 0;
        int whole = 0;
        bool ok = r.whole ? Whole(s.value, whole) : formats::ParseNumber(s.value, value);
        if (r.whole) value = whole;
        if (!ok || value < r.low || value > r.high) {
            what = "expected " + std::string(r.expected);
            return false;
        }
        r.store(into, value * r.scale);
        return true;
    }
    return std::nullopt;
}

const Ranged<Plan> PlanNumbers[] = {
    {"SUN ALTITUDE", -30, 0, false, 1, "the Sun's altitude for the night, 0 to -30 degrees",
     [](Plan& p, double v) { p.sunAltitude = v; }},
    {"SKY OFFSET", 10, 3600, false, 1, "the sky's offset in arcseconds, 10 to 3600",
     [](Plan& p, double v) { p.skyOffset = v; }},
    {"SLEW ALLOWANCE", 0, 3600, false, 1, "the seconds a slew may take, 0 to 3600",
     [](Plan& p, double v) { p.slewAllowance = v; }},
    {"RETRY", 1, 600, false, 60, "the minutes a broken-off group waits, 1 to 600",
     [](Plan& p, double v) { p.retryAfter = v; }},
};

const Ranged<Group> GroupNumbers[] = {
    {"INTEGRATION", 0.001, 3600, false, 1, "an integration of 0.001 to 3600 seconds",
     [](Group& g, double v) { g.integration = v; }},
    {"READINGS", 1, 99, true, 1, "1 to 99 readings a filter and visit",
     [](Group& g, double v) { g.readings = static_cast<int>(v); }},
    {"AIRMASS", 1, 10, false, 1, "an airmass limit of 1 to 10", [](Group& g, double v) { g.airmass = v; }},
    {"PRIORITY", 1, 99, true, 1, "a priority of 1 (first) to 99",
     [](Group& g, double v) { g.priority = static_cast<int>(v); }},
    {"REPEAT", 1, 999, true, 1, "how many times a night, 1 to 999",
     [](Group& g, double v) { g.repeat = static_cast<int>(v); }},
    {"EVERY", 0, 1440, false, 60, "minutes between repeats, 0 to 1440", [](Group& g, double v) { g.every = v; }},
};

// "hh:mm" (or "hh:mm:ss") of a UT day.
bool TimeOfDay(std::string_view text, double& seconds) {
    int h = 0, m = 0, s = 0;
    std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return false;
    std::string_view rest = text.substr(colon + 1);
    std::size_t second = rest.find(':');
    if (!Whole(text.substr(0, colon), h)) return false;
    if (second == std::string_view::npos) {
        if (!Whole(rest, m)) return false;
    } else if (!Whole(rest.substr(0, second), m) || !Whole(rest.substr(second + 1), s)) {
        return false;
    }
    if (h < 0 || h > 24 || m < 0 || m > 59 || s < 0 || s > 59 || (h == 24 && (m || s))) return false;
    seconds = h * 3600.0 + m * 60.0 + s;
    return true;
}

// "20:00-04:30": the end may be past 0h UT.
bool Window(std::string_view text, double& start, double& end) {
    std::size_t dash = text.find('-');
    if (dash == std::string_view::npos) return false;
    return TimeOfDay(formats::TrimView(text.substr(0, dash)), start) &&
           TimeOfDay(formats::TrimView(text.substr(dash + 1)), end);
}

bool FilterLetters(std::string_view text, std::string& letters) {
    letters.clear();
    for (char c : text) {
        if (c == ' ' || c == ',') continue;
        char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (std::string_view("UBVRI").find(u) == std::string_view::npos) return false;
        letters += u;
    }
    return !letters.empty();
}

bool SequenceLetters(std::string_view text, std::string& letters) {
    letters.clear();
    for (char c : text) {
        if (c == ' ' || c == ',') continue;
        char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (std::string_view("CVKS").find(u) == std::string_view::npos) return false;
        if (u == 'S' && letters.empty()) return false;     // a sky beside no star
        letters += u;
    }
    return !letters.empty();
}

// A setting of the plan as a whole.
bool PlanSetting(const formats::Setting& s, Plan& plan, std::string& what) {
    auto device = [&](DeviceAddress& into) {
        auto address = ParseDeviceAddress(s.value);
        if (!address) what = "expected \"Device name@host:port\"";
        else into = *address;
        return address.has_value();
    };
    if (auto number = RangedSetting(PlanNumbers, s, plan, what)) return *number;
    if (s.name == "SKY FILE" || s.name == "STARS") {
        plan.skyFile = s.value;
    } else if (s.name == "DATA FILE") {
        plan.dataFile = s.value;
    } else if (s.name == "OBSERVER") {
        plan.observer = s.value;
    } else if (s.name == "PHOTOMETER") {
        return device(plan.photometer);
    } else if (s.name == "MOUNT") {
        return device(plan.mount);
    } else if (s.name == "DOME") {
        return device(plan.dome);
    } else if (s.name == "WEATHER") {
        return device(plan.weather);
    } else {
        what = "unknown setting " + s.name;
        return false;
    }
    return true;
}

bool GroupSetting(const formats::Setting& s, Group& g, std::string& what) {
    if (auto number = RangedSetting(GroupNumbers, s, g, what)) return *number;
    if (s.name == "VARIABLE") {
        g.variable = s.value;
    } else if (s.name == "COMPARISON") {
        g.comparison = s.value;
    } else if (s.name == "CHECK") {
        g.check = s.value;
    } else if (s.name == "SEQUENCE") {
        if (!SequenceLetters(s.value, g.sequence)) {
            what = "expected a sequence of C, V, K and S (a sky beside the star before), such as C S V S C V C K S C S";
            return false;
        }
    } else if (s.name == "FILTERS") {
        if (!FilterLetters(s.value, g.filters)) {
            what = "expected filter letters of U, B, V, R and I";
            return false;
        }
    } else if (s.name == "WINDOW") {
        if (!Window(s.value, g.windowStart, g.windowEnd)) {
            what = "expected a UT window hh:mm-hh:mm";
            return false;
        }
    } else if (s.name == "OLIST") {
        g.olist = s.value;
    } else {
        what = "unknown setting " + s.name + " in a group";
        return false;
    }
    return true;
}

bool IsSkyName(std::string_view name) { return name == "SKY" || name == "SKYNEXT" || name == "SKYLAST"; }

}  // namespace

std::optional<DeviceAddress> ParseDeviceAddress(std::string_view text) {
    DeviceAddress a;
    text = formats::TrimView(text);
    std::size_t at = text.rfind('@');
    a.device = std::string(formats::Trim(text.substr(0, at)));
    if (a.device.empty()) return std::nullopt;
    if (at != std::string_view::npos) {
        std::string_view where = formats::TrimView(text.substr(at + 1));
        std::size_t colon = where.rfind(':');
        a.host = std::string(where.substr(0, colon));
        if (a.host.empty()) return std::nullopt;
        if (colon != std::string_view::npos &&
            (!Whole(where.substr(colon + 1), a.port) || a.port < 1 || a.port > 65535))
            return std::nullopt;
    }
    return a;
}

std::string DeviceAddressText(const DeviceAddress& a) {
    return a.device + "@" + a.host + ":" + std::to_string(a.port);
}

bool ParsePlan(std::string_view text, std::string_view fileName, Plan& plan, std::string& error) {
    int number = 0;
    std::size_t at = 0;
    std::string_view raw;
    while (formats::NextLine(text, at, raw)) {
        ++number;
        formats::Setting s;
        switch (formats::SplitSettingLine(raw, s)) {
        case formats::SettingLine::Nothing: continue;
        case formats::SettingLine::NotASetting:
            return Fail(error, fileName, number, formats::SettingLineExpected);
        case formats::SettingLine::Setting: break;
        }
        std::string what;
        if (s.name == "GROUP") {
            if (s.value.empty()) return Fail(error, fileName, number, "a group needs a name");
            for (const Group& g : plan.groups)
                if (formats::Upper(g.name) == s.word)
                    return Fail(error, fileName, number, "a second group named " + s.value);
            Group g;
            g.name = s.value;
            g.line = number;
            plan.groups.push_back(std::move(g));
            continue;
        }
        bool ok = plan.groups.empty() ? PlanSetting(s, plan, what) : GroupSetting(s, plan.groups.back(), what);
        if (!ok) return Fail(error, fileName, number, what);
    }
    if (plan.groups.empty()) return Fail(error, fileName, number, "no GROUP in the plan");
    if (!plan.photometer.Given()) return Fail(error, fileName, number, "no PHOTOMETER in the plan");
    for (const Group& g : plan.groups) {
        if (!g.olist.empty()) continue;
        if (g.variable.empty() || g.comparison.empty())
            return Fail(error, fileName, g.line, "group " + g.name + " needs a VARIABLE and a COMPARISON, or an OLIST");
        if (g.check.empty() && g.sequence.find('K') != std::string::npos)
            return Fail(error, fileName, g.line, "group " + g.name + "'s sequence has K but the group no CHECK");
    }
    return true;
}

bool ResolveRoleVisits(Group& group, const SkyFile& sky, std::string& error) {
    group.visits.clear();
    std::string last;
    for (char role : group.sequence) {
        if (role == 'S') {
            group.visits.push_back({last, true, "SKYLAST", group.filters});
            continue;
        }
        const std::string& name = role == 'C' ? group.comparison : role == 'V' ? group.variable : group.check;
        if (name.empty()) {
            error = "group " + group.name + "'s sequence has " + std::string(1, role) + " but the group no " +
                    (role == 'C' ? "COMPARISON" : role == 'V' ? "VARIABLE" : "CHECK");
            return false;
        }
        const astro::Star* star = FindStar(sky, name);
        if (!star) {
            error = "group " + group.name + ": " + name + " is not in the star list";
            return false;
        }
        last = star->name;
        group.visits.push_back({last, false, last, group.filters});
    }
    return true;
}

bool OListVisits(std::string_view text, std::string_view fileName, std::vector<PlanVisit>& visits,
                 std::string& error) {
    visits.clear();
    int number = 0;
    std::size_t at = 0;
    bool skyNextPending = false;
    std::string lastObject;
    std::string_view raw;
    while (formats::NextLine(text, at, raw)) {
        ++number;
        // The two title lines, then " c OBJECT     F" entries.
        if (number <= 2 || formats::Trim(raw).empty()) continue;
        if (raw.size() < 17 || raw[0] != ' ' || raw[2] != ' ') {
            error = std::string(fileName) + " line " + std::to_string(number) + ": not an entry of an observing list";
            return false;
        }
        std::string object(formats::Trim(raw.substr(3, 10)));
        char filter = static_cast<char>(std::toupper(static_cast<unsigned char>(raw[16])));
        if (object.empty()) continue;
        bool sky = IsSkyName(object);
        if (sky && object != "SKYNEXT" && lastObject.empty()) {
            error = std::string(fileName) + " line " + std::to_string(number) + ": a sky reading before any star";
            return false;
        }
        std::string target = sky ? lastObject : object;
        if (object == "SKYNEXT") {
            skyNextPending = true;   // beside the star that follows
            target.clear();
        }
        if (!sky) {
            lastObject = object;
            if (skyNextPending) {
                for (PlanVisit& v : visits)
                    if (v.sky && v.object.empty()) v.object = object;
                skyNextPending = false;
            }
        }
        if (!visits.empty() && visits.back().object == target && visits.back().sky == sky &&
            visits.back().recordAs == object &&
            visits.back().filters.find(filter) == std::string::npos)
            visits.back().filters += filter;
        else
            visits.push_back({target, sky, object, std::string(1, filter)});
    }
    if (skyNextPending) {
        error = std::string(fileName) + ": SKYNEXT at the end of the list, beside no star";
        return false;
    }
    if (visits.empty()) {
        error = std::string(fileName) + ": no entries";
        return false;
    }
    return true;
}

std::vector<std::string> GroupStars(const Group& group) {
    std::vector<std::string> stars;
    for (const PlanVisit& v : group.visits) {
        bool seen = false;
        for (const std::string& s : stars) seen |= s == v.object;
        if (!seen && !v.object.empty()) stars.push_back(v.object);
    }
    return stars;
}

std::string ClockText(double secondsOfDay) {
    long s = std::lround(secondsOfDay);
    s = ((s % 86400) + 86400) % 86400;
    char text[8];
    std::snprintf(text, sizeof text, "%02ld:%02ld", s / 3600, s / 60 % 60);
    return text;
}

}  // namespace robot
