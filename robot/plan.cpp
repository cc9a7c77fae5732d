/*
 * Reads the text of an observing plan into a Plan and turns each group into the list of visits the
 * robot will make. ParsePlan goes line by line, sending settings to the plan until the first GROUP
 * and to the newest group after it, and checks at the end what only the whole text can show. The
 * visits come in a second step, from a group's role letters and the star list (ResolveRoleVisits)
 * or from the text of an observing list (OListVisits). Failures return false with a message that
 * names the place or the group.
 */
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

// Returns false so that a caller can set the message and give up in one statement.
bool Fail(std::string& error, std::string_view file, int line, std::string_view what) {
    error = std::string(file) + " line " + std::to_string(line) + ": " + std::string(what);
    return false;
}

bool Whole(std::string_view text, int& value) { return formats::ParseWholeNumber(text, value); }

// A setting that is a number within a range: the file's unit times scale
// is the field's (minutes in the file, seconds in the plan).
template <typename Record>
struct Ranged {
    std::string_view Name;
    double Low, High;
    bool Whole;
    double Scale;
    std::string_view Expected;
    std::function<void(Record&, double)> Store;
};

// Nothing when the setting is none of the table's; else whether its value
// was good (what was expected when not).
template <typename Record, std::size_t N>
std::optional<bool> RangedSetting(const Ranged<Record> (&table)[N], const formats::Setting& s, Record& into,
                                  std::string& what) {
    // The limits are checked in the file's unit, before scaling, and both ends are allowed. RETRY
    // 10 passes as 10 within 1 to 600 and is stored as 600 seconds; RETRY 0 is refused with the
    // table's own wording, and the record stays as it was.
    for (const Ranged<Record>& r : table) {
        if (s.Name != r.Name) continue;
        double value = 0;
        int whole = 0;
        bool ok = r.Whole ? Whole(s.Value, whole) : formats::ParseNumber(s.Value, value);
        if (r.Whole) value = whole;
        if (!ok || value < r.Low || value > r.High) {
            what = "expected " + std::string(r.Expected);
            return false;
        }
        r.Store(into, value * r.Scale);
        return true;
    }
    return std::nullopt;
}

// Each row gives the name, the lowest and highest value, whether it must be a whole number, the
// scale, the text for a refusal and the field to fill. RETRY alone is scaled here, from minutes to
// seconds.
const Ranged<Plan> PlanNumbers[] = {
    {"SUN ALTITUDE", -30, 0, false, 1, "the Sun's altitude for the night, 0 to -30 degrees",
     [](Plan& p, double v) { p.SunAltitude = v; }},
    {"SKY OFFSET", 10, 3600, false, 1, "the sky's offset in arcseconds, 10 to 3600",
     [](Plan& p, double v) { p.SkyOffset = v; }},
    {"SLEW ALLOWANCE", 0, 3600, false, 1, "the seconds a slew may take, 0 to 3600",
     [](Plan& p, double v) { p.SlewAllowance = v; }},
    {"RETRY", 1, 600, false, 60, "the minutes a broken-off group waits, 1 to 600",
     [](Plan& p, double v) { p.RetryAfter = v; }},
};

// The rows stored through a cast to int are the ones marked as whole numbers, so the cast loses
// nothing. EVERY is scaled to seconds: 1440 minutes become 86400, a full day.
const Ranged<Group> GroupNumbers[] = {
    {"INTEGRATION", 0.001, 3600, false, 1, "an integration of 0.001 to 3600 seconds",
     [](Group& g, double v) { g.Integration = v; }},
    {"READINGS", 1, 99, true, 1, "1 to 99 readings a filter and visit",
     [](Group& g, double v) { g.Readings = static_cast<int>(v); }},
    {"AIRMASS", 1, 10, false, 1, "an airmass limit of 1 to 10", [](Group& g, double v) { g.Airmass = v; }},
    {"PRIORITY", 1, 99, true, 1, "a priority of 1 (first) to 99",
     [](Group& g, double v) { g.Priority = static_cast<int>(v); }},
    {"REPEAT", 1, 999, true, 1, "how many times a night, 1 to 999",
     [](Group& g, double v) { g.Repeat = static_cast<int>(v); }},
    {"EVERY", 0, 1440, false, 60, "minutes between repeats, 0 to 1440", [](Group& g, double v) { g.Every = v; }},
};

// "hh:mm" (or "hh:mm:ss") of a UT day.
bool TimeOfDay(std::string_view text, double& seconds) {
    // The seconds stay 0 when there is no second colon: "04:30" gives 4 * 3600 + 30 * 60 = 16200.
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
    // 24:00 is allowed as the end of a day and gives 86400; 24:01 is not.
    if (h < 0 || h > 24 || m < 0 || m > 59 || s < 0 || s > 59 || (h == 24 && (m || s))) return false;
    seconds = h * 3600.0 + m * 60.0 + s;
    return true;
}

// "20:00-04:30": the end may be past 0h UT.
bool Window(std::string_view text, double& start, double& end) {
    // The two times are not compared or put in order: "20:00-04:30" gives 72000 and 16200, and an
    // end smaller than the start is how a window past midnight looks to whoever uses it.
    std::size_t dash = text.find('-');
    if (dash == std::string_view::npos) return false;
    return TimeOfDay(formats::TrimView(text.substr(0, dash)), start) &&
           TimeOfDay(formats::TrimView(text.substr(dash + 1)), end);
}

// Blanks and commas may stand between the letters, and either case will do: "b, v" becomes "BV".
// The order is kept, and it is the order in which the filters are used at each visit. Text without
// a letter is refused.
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

// Accepts the same loose spelling as FilterLetters. The first letter kept is never S, which
// ResolveRoleVisits relies on when it puts a sky beside the star before.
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
    // The address is replaced only when the new text is good; a bad one leaves the old value and
    // sets the message.
    auto device = [&](DeviceAddress& into) {
        auto address = ParseDeviceAddress(s.Value);
        if (!address) what = "expected \"Device name@host:port\"";
        else into = *address;
        return address.has_value();
    };
    // The test asks whether the table knows the setting, not whether its value was good. A known
    // setting with a bad value returns false here, with its own message, and does not fall through
    // to "unknown setting".
    if (auto number = RangedSetting(PlanNumbers, s, plan, what)) return *number;
    if (s.Name == "SKY FILE" || s.Name == "STARS") {
        plan.SkyFile = s.Value;
    } else if (s.Name == "DATA FILE") {
        plan.DataFile = s.Value;
    } else if (s.Name == "OBSERVER") {
        plan.Observer = s.Value;
    } else if (s.Name == "PHOTOMETER") {
        return device(plan.Photometer);
    } else if (s.Name == "MOUNT") {
        return device(plan.Mount);
    } else if (s.Name == "DOME") {
        return device(plan.Dome);
    } else if (s.Name == "WEATHER") {
        return device(plan.Weather);
    } else {
        what = "unknown setting " + s.Name;
        return false;
    }
    return true;
}

bool GroupSetting(const formats::Setting& s, Group& g, std::string& what) {
    if (auto number = RangedSetting(GroupNumbers, s, g, what)) return *number;
    if (s.Name == "VARIABLE") {
        g.Variable = s.Value;
    } else if (s.Name == "COMPARISON") {
        g.Comparison = s.Value;
    } else if (s.Name == "CHECK") {
        g.Check = s.Value;
    } else if (s.Name == "SEQUENCE") {
        if (!SequenceLetters(s.Value, g.Sequence)) {
            what = "expected a sequence of C, V, K and S (a sky beside the star before), such as C S V S C V C K S C S";
            return false;
        }
    } else if (s.Name == "FILTERS") {
        if (!FilterLetters(s.Value, g.Filters)) {
            what = "expected filter letters of U, B, V, R and I";
            return false;
        }
    } else if (s.Name == "WINDOW") {
        if (!Window(s.Value, g.WindowStart, g.WindowEnd)) {
            what = "expected a UT window hh:mm-hh:mm";
            return false;
        }
    } else if (s.Name == "OLIST") {
        g.Olist = s.Value;
    } else {
        what = "unknown setting " + s.Name + " in a group";
        return false;
    }
    return true;
}

bool IsSkyName(std::string_view name) { return name == "SKY" || name == "SKYNEXT" || name == "SKYLAST"; }

}  // namespace

std::optional<DeviceAddress> ParseDeviceAddress(std::string_view text) {
    DeviceAddress a;
    text = formats::TrimView(text);
    // The last @ divides the two parts, so a device name may hold one itself:
    // "Dome@east@pier:7000" is device "Dome@east" on host "pier", port 7000. With no @ the whole
    // text is the device, and host and port keep their defaults.
    std::size_t at = text.rfind('@');
    a.Device = std::string(formats::Trim(text.substr(0, at)));
    if (a.Device.empty()) return std::nullopt;
    if (at != std::string_view::npos) {
        std::string_view where = formats::TrimView(text.substr(at + 1));
        // Without a colon the whole remainder is the host and the default port stays. "Dome@" is
        // refused for its empty host.
        std::size_t colon = where.rfind(':');
        a.Host = std::string(where.substr(0, colon));
        if (a.Host.empty()) return std::nullopt;
        if (colon != std::string_view::npos &&
            (!Whole(where.substr(colon + 1), a.Port) || a.Port < 1 || a.Port > 65535))
            return std::nullopt;
    }
    return a;
}

// Writes the form ParseDeviceAddress reads, with host and port spelled out even where they came
// from the defaults.
std::string DeviceAddressText(const DeviceAddress& a) {
    return a.Device + "@" + a.Host + ":" + std::to_string(a.Port);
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
        if (s.Name == "GROUP") {
            if (s.Value.empty()) return Fail(error, fileName, number, "a group needs a name");
            for (const Group& g : plan.Groups)
                if (formats::Upper(g.Name) == s.Word)
                    return Fail(error, fileName, number, "a second group named " + s.Value);
            Group g;
            g.Name = s.Value;
            // Kept for the checks after the loop, which can then name the line where the group
            // begins instead of the last line read.
            g.Line = number;
            plan.Groups.push_back(std::move(g));
            continue;
        }
        // The place in the file decides what a setting belongs to. A plan setting such as MOUNT
        // written below the first GROUP is taken for a group's and refused as unknown there.
        bool ok = plan.Groups.empty() ? PlanSetting(s, plan, what) : GroupSetting(s, plan.Groups.back(), what);
        if (!ok) return Fail(error, fileName, number, what);
    }
    if (plan.Groups.empty()) return Fail(error, fileName, number, "no GROUP in the plan");
    if (!plan.Photometer.Given()) return Fail(error, fileName, number, "no PHOTOMETER in the plan");
    // These checks wait for the end of the text because a group's settings may come in any order.
    // A group with an OLIST skips them, as its stars come from the list and not from the roles.
    for (const Group& g : plan.Groups) {
        if (!g.Olist.empty()) continue;
        if (g.Variable.empty() || g.Comparison.empty())
            return Fail(error, fileName, g.Line, "group " + g.Name + " needs a VARIABLE and a COMPARISON, or an OLIST");
        if (g.Check.empty() && g.Sequence.find('K') != std::string::npos)
            return Fail(error, fileName, g.Line, "group " + g.Name + "'s sequence has K but the group no CHECK");
    }
    return true;
}

// With comparison A and variable B, the sequence C S V gives three visits: A, the sky beside A
// recorded as SKYLAST, and B. Each visit gets all the group's filters. The old visits are dropped
// first, so a failure leaves only those made before the bad letter.
bool ResolveRoleVisits(Group& group, const SkyFile& sky, std::string& error) {
    group.Visits.clear();
    std::string last;
    for (char role : group.Sequence) {
        if (role == 'S') {
            group.Visits.push_back({last, true, "SKYLAST", group.Filters});
            continue;
        }
        const std::string& name = role == 'C' ? group.Comparison : role == 'V' ? group.Variable : group.Check;
        if (name.empty()) {
            error = "group " + group.Name + "'s sequence has " + std::string(1, role) + " but the group no " +
                    (role == 'C' ? "COMPARISON" : role == 'V' ? "VARIABLE" : "CHECK");
            return false;
        }
        const astro::Star* star = FindStar(sky, name);
        if (!star) {
            error = "group " + group.Name + ": " + name + " is not in the star list";
            return false;
        }
        // The star list's own spelling of the name is used from here on, both for pointing and for
        // the data file.
        last = star->Name;
        group.Visits.push_back({last, false, last, group.Filters});
    }
    return true;
}

// Joins neighbouring entries into visits. SKYNEXT in V, STAR1 in V, STAR1 in B and SKY in B become
// three visits: the sky beside STAR1 in V, STAR1 in V and B, and the sky beside STAR1 in B. Each
// keeps the name from the list for the data file.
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
        // The entry is read by position: the object in the ten characters from index 3 and the
        // filter at index 16, so a shorter line cannot be read. An entry with a blank object is
        // passed over.
        if (raw.size() < 17 || raw[0] != ' ' || raw[2] != ' ') {
            error = std::string(fileName) + " line " + std::to_string(number) + ": not an entry of an observing list";
            return false;
        }
        std::string object(formats::Trim(raw.substr(3, 10)));
        char filter = static_cast<char>(std::toupper(static_cast<unsigned char>(raw[16])));
        if (object.empty()) continue;
        bool sky = IsSkyName(object);
        // SKY and SKYLAST need a star before them to lie beside; SKYNEXT is let through because
        // its star is still to come.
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
                // The star has arrived, so it goes into the waiting SKYNEXT visits, of which there
                // may be several. They are known by their empty Object.
                for (PlanVisit& v : visits)
                    if (v.Sky && v.Object.empty()) v.Object = object;
                skyNextPending = false;
            }
        }
        // An entry joins the visit before it only if its filter is not there yet, which spares a
        // second slew to the same place. A repeated filter starts a new visit, so V, B, V on one
        // star gives "VB" and then "V" and no reading asked for is lost.
        if (!visits.empty() && visits.back().Object == target && visits.back().Sky == sky &&
            visits.back().RecordAs == object &&
            visits.back().Filters.find(filter) == std::string::npos)
            visits.back().Filters += filter;
        else
            visits.push_back({target, sky, object, std::string(1, filter)});
    }
    // Without this the last visit would keep an empty Object, with no star to point at.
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

// Gives each star once, in the order of the first visit. Sky visits carry the name of their star,
// so A, sky beside A, B, A gives A and B.
std::vector<std::string> GroupStars(const Group& group) {
    std::vector<std::string> stars;
    for (const PlanVisit& v : group.Visits) {
        bool seen = false;
        for (const std::string& s : stars) seen |= s == v.Object;
        if (!seen && !v.Object.empty()) stars.push_back(v.Object);
    }
    return stars;
}

std::string ClockText(double secondsOfDay) {
    long s = std::lround(secondsOfDay);
    // The remainder of a negative number is negative in C++, hence the added day and the second
    // remainder: -600 becomes 85800 and prints as 23:50, and 90000 becomes 3600 and prints as
    // 01:00. It also keeps the text within the buffer.
    s = ((s % 86400) + 86400) % 86400;
    char text[8];
    // The time was rounded to a whole second, but the seconds are then cut off: 3599 prints as
    // 00:59, 3599.6 as 01:00.
    std::snprintf(text, sizeof text, "%02ld:%02ld", s / 3600, s / 60 % 60);
    return text;
}

}  // namespace robot
