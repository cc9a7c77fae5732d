/*
 * Runs the robot through whole nights against a scripted clock and observatory, and checks what it
 * did from the readings, the commands and the log. Robot and observatory share one clock that
 * moves only by Wait, so a night passes at once and the same way each time. The fixture plans two
 * groups, and each RunNight builds a new journal and night over the same directory, clock and
 * observatory. A second run in a test therefore meets the journal, the time and the mount as the
 * first left them.
 */
#include "robot/night_run.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "astro/apparent.h"

namespace robot {
namespace {

using astro::Equatorial;
using astro::JulianDateUtc;

// A night's time that moves only when the robot waits or the observatory
// works.
struct ScriptedClock : NightClock {
    double Jd = 0;
    // Far past the Julian Dates of these nights, about 2461300, so no stop is asked unless a test
    // sets an earlier moment.
    double StopAt = 1e9;
    double NowJd() override { return Jd; }
    void Wait(double seconds) override { Jd += seconds / 86400.0; }
    bool StopAsked() override { return Jd >= StopAt; }
};

// The parts of an observatory as a script: what was asked, where the mount
// points, and a weather alert between two moments.
struct ScriptedObservatory : Observatory {
    explicit ScriptedObservatory(ScriptedClock& c) : Clock(c) {}
    ScriptedClock& Clock;
    std::vector<std::string> Done;
    Equatorial Pointing;
    // The night begins closed and parked, and Slew refuses a parked mount, so a run that forgets
    // to unpark gets no reading.
    bool DomeOpen = false, Parked = true;
    // Equal bounds make an empty interval: by default there is no alert.
    double AlertFrom = 0, AlertTo = 0;
    std::string RefuseSlewsTo;            // an apparent place's RA as text, or ""
    std::string Object;
    char Filter = ' ';
    struct Reading {
        double Jd;
        std::string Object;
        char Filter;
        Equatorial Pointing;
        bool DomeOpen;
    };
    // Dome, filter, object and pointing are copied at each reading, since by the end of the run
    // the observatory's own fields hold only the last state.
    std::vector<Reading> Readings;

    bool Slew(const Equatorial& apparent, std::string& why) override {
        if (Parked) {
            why = "parked";
            return false;
        }
        // Any text here refuses every slew, whatever the place asked. The refusal returns before
        // the clock moves, so after it time passes only if the robot itself waits.
        if (!RefuseSlewsTo.empty()) {
            why = "the slew was aborted";
            return false;
        }
        Clock.Wait(30);
        // The robot asks for an apparent place; it is turned back to J2000 at the moment of
        // arrival so that the tests can compare it with the star list's positions.
        Pointing = astro::J2000OfApparent(apparent, Clock.Jd);
        return true;
    }
    bool Park(std::string&) override { Parked = true; Done.push_back("park"); return true; }
    bool Unpark(std::string&) override { Parked = false; Done.push_back("unpark"); return true; }
    bool OpenDome(std::string&) override { DomeOpen = true; Done.push_back("open"); return true; }
    bool CloseDome(std::string&) override { DomeOpen = false; Done.push_back("close"); return true; }
    std::optional<std::string> WeatherUnsafe() override {
        // The alert holds from AlertFrom up to, but not including, AlertTo.
        if (Clock.Jd >= AlertFrom && Clock.Jd < AlertTo) return std::string("rain");
        return std::nullopt;
    }
    bool SetObject(std::string_view name, std::string&) override { Object = name; return true; }
    bool SelectFilter(char letter, std::string&) override { Filter = letter; Clock.Wait(2); return true; }
    bool TakeReading(double seconds, std::string&) override {
        Clock.Wait(seconds + 1);
        // Stamped after the wait, so Jd is the end of the reading, one second after the
        // integration itself.
        Readings.push_back({Clock.Jd, Object, Filter, Pointing, DomeOpen});
        return true;
    }
};

astro::Star At(const char* name, double ra, double dec) {
    astro::Star star;
    star.Name = name;
    // Right ascension in hours, declination in degrees: 22.486 is 22h 29m.
    star.Position = {ra, dec};
    return star;
}

struct Night : ::testing::Test {
    // Named after the running test, so that one test's journal is not resumed by another.
    std::filesystem::path Dir = std::filesystem::temp_directory_path() /
                                ("robot_night_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    astro::SkyFile Sky;
    robot::Plan Plan;
    ScriptedClock Clock;
    ScriptedObservatory Obs{Clock};
    std::vector<std::string> LogLines;

    void SetUp() override {
        std::filesystem::remove_all(Dir);
        std::filesystem::create_directories(Dir);
        Sky.Site = {49.91, 14.78, 400};
        Sky.Stars = {At("DEL CEP", 22.486, 58.415), At("EPS CEP", 22.251, 57.044), At("ZET CEP", 22.181, 58.201),
                     At("ETA AQL", 19.874, 1.005), At("THE AQL", 20.188, -0.821)};
        Group cep;
        cep.Name = "DEL CEP";
        cep.Variable = "DEL CEP";
        cep.Comparison = "EPS CEP";
        cep.Check = "ZET CEP";
        cep.Sequence = "CSVSCVCKSCS";
        cep.Filters = "BV";
        cep.Repeat = 3;
        // In seconds: an hour between one taking of the group and the next.
        cep.Every = 3600;
        cep.Priority = 2;
        Group aql;
        aql.Name = "ETA AQL";
        aql.Variable = "ETA AQL";
        aql.Comparison = "THE AQL";
        aql.Sequence = "CSVSCS";
        aql.Priority = 1;
        // From latitude 49.91 THE AQL culminates 39.3 degrees up, at an airmass of about 1.58, so
        // 1.8 leaves this group a limited time around the meridian.
        aql.Airmass = 1.8;
        Plan.Groups = {cep, aql};
        std::string error;
        // Done on the plan's own copies, as filling in the visits of cep and aql after the
        // assignment would not reach the plan.
        for (Group& g : Plan.Groups) ASSERT_TRUE(ResolveRoleVisits(g, Sky, error)) << error;
        Clock.Jd = *JulianDateUtc(2026, 9, 15, 16 * 3600.0);   // before dusk
    }
    void TearDown() override { std::filesystem::remove_all(Dir); }

    NightSummary RunNight() {
        platform::Files files(Dir);
        RobotJournal journal(files, "ROBOT.JNL");
        NightRun night(Plan, Sky, Obs, Clock, journal, [this](const std::string& line) { LogLines.push_back(line); });
        return night.Run();
    }
    bool Logged(const std::string& part) const {
        for (const std::string& line : LogLines)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
    std::string Log() const {
        std::string all;
        for (const std::string& line : LogLines) all += line + "\n";
        return all;
    }
};

TEST_F(Night, FromDuskToDawnEveryReadingInsideItsLimitsAndOnItsStar) {
    NightSummary s = RunNight();
    EXPECT_EQ(s.End, NightEnd::Done) << Log();
    // Three takings of DEL CEP and one of ETA AQL.
    EXPECT_EQ(s.GroupsTaken, 4) << Log();
    ASSERT_FALSE(Obs.Readings.empty());
    for (const auto& r : Obs.Readings) {
        EXPECT_TRUE(r.DomeOpen);
        EXPECT_LT(astro::SunAltitude(Sky.Site, r.Jd), Plan.SunAltitude);
        bool isSky = r.Object.rfind("SKY", 0) == 0;
        // A star's reading points at it; a sky reading a minute of arc north
        // of the star before it.
        const astro::Star* nearest = nullptr;
        double best = 1e9;
        // The nearest star tells which one the mount was on. The closest pair in the list is about
        // 1.3 degrees apart, so a sky offset of a minute of arc cannot change the answer.
        for (const auto& star : Sky.Stars) {
            double d = astro::SeparationArcsec(star.Position, r.Pointing);
            if (d < best) best = d, nearest = &star;
        }
        if (isSky) {
            EXPECT_NEAR(best, Plan.SkyOffset, 0.01);
        } else {
            EXPECT_LT(best, 0.01);
            EXPECT_EQ(nearest->Name, r.Object);
            const Group& g = r.Object == "ETA AQL" || r.Object == "THE AQL" ? Plan.Groups[1] : Plan.Groups[0];
            // Taken at the reading's end, so a star that drifts past the limit during the
            // integration fails too.
            EXPECT_LE(*astro::AirmassAt(Sky.Site, nearest->Position, r.Jd), g.Airmass);
        }
    }
    EXPECT_EQ(Obs.Done.front(), "unpark");
    EXPECT_EQ(Obs.Done.back(), "park");
    EXPECT_TRUE(Logged("chosen ETA AQL: priority 1")) << Log();
    EXPECT_TRUE(Logged("every group taken: dome closed, mount parked")) << Log();
    // With more to take than the night holds, dawn ends it.
    Plan.Groups[0].Repeat = 50;
    LogLines.clear();
    Clock.Jd = *JulianDateUtc(2026, 9, 15, 16 * 3600.0);
    // With the journal left in place the run would count the groups already taken and not start a
    // fresh night.
    std::filesystem::remove(Dir / "ROBOT.JNL");
    EXPECT_EQ(RunNight().End, NightEnd::Dawn) << Log();
    EXPECT_TRUE(Logged("dawn (the Sun at")) << Log();
}

TEST_F(Night, AWeatherAlertClosesTheDomeBreaksTheGroupAndTheNightGoesOn) {
    Obs.AlertFrom = *JulianDateUtc(2026, 9, 15, 19.9 * 3600);
    Obs.AlertTo = *JulianDateUtc(2026, 9, 15, 21.0 * 3600);
    NightSummary s = RunNight();
    EXPECT_EQ(s.End, NightEnd::Done);
    EXPECT_GE(s.GroupsBroken, 1) << Log();
    EXPECT_TRUE(Logged("weather: rain; group")) << Log();
    EXPECT_TRUE(Logged("dome closed, mount parked")) << Log();
    // As a reading carries the time of its end, one begun before the alert and finished within it
    // fails here as well.
    for (const auto& r : Obs.Readings) EXPECT_FALSE(r.Jd > Obs.AlertFrom && r.Jd < Obs.AlertTo);
    bool after = false;
    // Without a reading after the alert, a robot that gave up for the night would pass the loop
    // above.
    for (const auto& r : Obs.Readings) after |= r.Jd > Obs.AlertTo;
    EXPECT_TRUE(after) << Log();
}

TEST_F(Night, ARefusedSlewBreaksTheGroupWithItsReasonAndTakesNoReading) {
    Obs.RefuseSlewsTo = "any";
    NightSummary s = RunNight();
    EXPECT_EQ(s.GroupsTaken, 0);
    EXPECT_TRUE(Obs.Readings.empty());
    // ETA AQL's group has priority 1 and its sequence starts with C, so the first slew of the
    // night goes to its comparison, THE AQL.
    EXPECT_TRUE(Logged("broken off: no slew to THE AQL: the slew was aborted")) << Log();
    EXPECT_TRUE(Logged("again not before")) << Log();
}

TEST_F(Night, AStoppedRobotMakesSafeAndItsJournalResumesTheNight) {
    Clock.StopAt = *JulianDateUtc(2026, 9, 15, 19.5 * 3600);
    NightSummary first = RunNight();
    EXPECT_EQ(first.End, NightEnd::Stopped);
    EXPECT_EQ(Obs.Done.back(), "park");
    EXPECT_FALSE(Obs.DomeOpen);
    int takenBefore = first.GroupsTaken;
    ASSERT_GT(takenBefore, 0) << Log();
    // The clock already stands at or past the old StopAt, so the second run would be stopped at
    // once.
    Clock.StopAt = 1e9;
    LogLines.clear();
    NightSummary second = RunNight();
    EXPECT_TRUE(Logged("resumed from ROBOT.JNL: " + std::to_string(takenBefore) + " groups taken tonight")) << Log();
    // The two runs together make the plan's four: nothing taken before the stop is taken again,
    // and nothing is lost.
    EXPECT_EQ(takenBefore + second.GroupsTaken, 4) << Log();
}

}  // namespace
}  // namespace robot
