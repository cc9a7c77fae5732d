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
    double jd = 0;
    double stopAt = 1e9;
    double NowJd() override { return jd; }
    void Wait(double seconds) override { jd += seconds / 86400.0; }
    bool StopAsked() override { return jd >= stopAt; }
};

// The parts of an observatory as a script: what was asked, where the mount
// points, and a weather alert between two moments.
struct ScriptedObservatory : Observatory {
    explicit ScriptedObservatory(ScriptedClock& c) : clock(c) {}
    ScriptedClock& clock;
    std::vector<std::string> done;
    Equatorial pointing;
    bool domeOpen = false, parked = true;
    double alertFrom = 0, alertTo = 0;
    std::string refuseSlewsTo;            // an apparent place's RA as text, or ""
    std::string object;
    char filter = ' ';
    struct Reading {
        double jd;
        std::string object;
        char filter;
        Equatorial pointing;
        bool domeOpen;
    };
    std::vector<Reading> readings;

    bool Slew(const Equatorial& apparent, std::string& why) override {
        if (parked) {
            why = "parked";
            return false;
        }
        if (!refuseSlewsTo.empty()) {
            why = "the slew was aborted";
            return false;
        }
        clock.Wait(30);
        pointing = astro::J2000OfApparent(apparent, clock.jd);
        return true;
    }
    bool Park(std::string&) override { parked = true; done.push_back("park"); return true; }
    bool Unpark(std::string&) override { parked = false; done.push_back("unpark"); return true; }
    bool OpenDome(std::string&) override { domeOpen = true; done.push_back("open"); return true; }
    bool CloseDome(std::string&) override { domeOpen = false; done.push_back("close"); return true; }
    std::optional<std::string> WeatherUnsafe() override {
        if (clock.jd >= alertFrom && clock.jd < alertTo) return std::string("rain");
        return std::nullopt;
    }
    bool SetObject(std::string_view name, std::string&) override { object = name; return true; }
    bool SelectFilter(char letter, std::string&) override { filter = letter; clock.Wait(2); return true; }
    bool TakeReading(double seconds, std::string&) override {
        clock.Wait(seconds + 1);
        readings.push_back({clock.jd, object, filter, pointing, domeOpen});
        return true;
    }
};

astro::Star At(const char* name, double ra, double dec) {
    astro::Star star;
    star.name = name;
    star.position = {ra, dec};
    return star;
}

struct Night : ::testing::Test {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("robot_night_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    astro::SkyFile sky;
    Plan plan;
    ScriptedClock clock;
    ScriptedObservatory obs{clock};
    std::vector<std::string> log;

    void SetUp() override {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        sky.site = {49.91, 14.78, 400};
        sky.stars = {At("DEL CEP", 22.486, 58.415), At("EPS CEP", 22.251, 57.044), At("ZET CEP", 22.181, 58.201),
                     At("ETA AQL", 19.874, 1.005), At("THE AQL", 20.188, -0.821)};
        Group cep;
        cep.name = "DEL CEP";
        cep.variable = "DEL CEP";
        cep.comparison = "EPS CEP";
        cep.check = "ZET CEP";
        cep.sequence = "CSVSCVCKSCS";
        cep.filters = "BV";
        cep.repeat = 3;
        cep.every = 3600;
        cep.priority = 2;
        Group aql;
        aql.name = "ETA AQL";
        aql.variable = "ETA AQL";
        aql.comparison = "THE AQL";
        aql.sequence = "CSVSCS";
        aql.priority = 1;
        aql.airmass = 1.8;
        plan.groups = {cep, aql};
        std::string error;
        for (Group& g : plan.groups) ASSERT_TRUE(ResolveRoleVisits(g, sky, error)) << error;
        clock.jd = *JulianDateUtc(2026, 9, 15, 16 * 3600.0);   // before dusk
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    NightSummary RunNight() {
        platform::Files files(dir);
        RobotJournal journal(files, "ROBOT.JNL");
        NightRun night(plan, sky, obs, clock, journal, [this](const std::string& line) { log.push_back(line); });
        return night.Run();
    }
    bool Logged(const std::string& part) const {
        for (const std::string& line : log)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
    std::string Log() const {
        std::string all;
        for (const std::string& line : log) all += line + "\n";
        return all;
    }
};

TEST_F(Night, FromDuskToDawnEveryReadingInsideItsLimitsAndOnItsStar) {
    NightSummary s = RunNight();
    EXPECT_EQ(s.end, NightEnd::Done) << Log();
    EXPECT_EQ(s.groupsTaken, 4) << Log();
    ASSERT_FALSE(obs.readings.empty());
    for (const auto& r : obs.readings) {
        EXPECT_TRUE(r.domeOpen);
        EXPECT_LT(astro::SunAltitude(sky.site, r.jd), plan.sunAltitude);
        bool isSky = r.object.rfind("SKY", 0) == 0;
        // A star's reading points at it; a sky reading a minute of arc north
        // of the star before it.
        const astro::Star* nearest = nullptr;
        double best = 1e9;
        for (const auto& star : sky.stars) {
            double d = astro::SeparationArcsec(star.position, r.pointing);
            if (d < best) best = d, nearest = &star;
        }
        if (isSky) {
            EXPECT_NEAR(best, plan.skyOffset, 0.01);
        } else {
            EXPECT_LT(best, 0.01);
            EXPECT_EQ(nearest->name, r.object);
            const Group& g = r.object == "ETA AQL" || r.object == "THE AQL" ? plan.groups[1] : plan.groups[0];
            EXPECT_LE(*astro::AirmassAt(sky.site, nearest->position, r.jd), g.airmass);
        }
    }
    EXPECT_EQ(obs.done.front(), "unpark");
    EXPECT_EQ(obs.done.back(), "park");
    EXPECT_TRUE(Logged("chosen ETA AQL: priority 1")) << Log();
    EXPECT_TRUE(Logged("every group taken: dome closed, mount parked")) << Log();
    // With more to take than the night holds, dawn ends it.
    plan.groups[0].repeat = 50;
    log.clear();
    clock.jd = *JulianDateUtc(2026, 9, 15, 16 * 3600.0);
    std::filesystem::remove(dir / "ROBOT.JNL");
    EXPECT_EQ(RunNight().end, NightEnd::Dawn) << Log();
    EXPECT_TRUE(Logged("dawn (the Sun at")) << Log();
}

TEST_F(Night, AWeatherAlertClosesTheDomeBreaksTheGroupAndTheNightGoesOn) {
    obs.alertFrom = *JulianDateUtc(2026, 9, 15, 19.9 * 3600);
    obs.alertTo = *JulianDateUtc(2026, 9, 15, 21.0 * 3600);
    NightSummary s = RunNight();
    EXPECT_EQ(s.end, NightEnd::Done);
    EXPECT_GE(s.groupsBroken, 1) << Log();
    EXPECT_TRUE(Logged("weather: rain; group")) << Log();
    EXPECT_TRUE(Logged("dome closed, mount parked")) << Log();
    for (const auto& r : obs.readings) EXPECT_FALSE(r.jd > obs.alertFrom && r.jd < obs.alertTo);
    bool after = false;
    for (const auto& r : obs.readings) after |= r.jd > obs.alertTo;
    EXPECT_TRUE(after) << Log();
}

TEST_F(Night, ARefusedSlewBreaksTheGroupWithItsReasonAndTakesNoReading) {
    obs.refuseSlewsTo = "any";
    NightSummary s = RunNight();
    EXPECT_EQ(s.groupsTaken, 0);
    EXPECT_TRUE(obs.readings.empty());
    EXPECT_TRUE(Logged("broken off: no slew to THE AQL: the slew was aborted")) << Log();
    EXPECT_TRUE(Logged("again not before")) << Log();
}

TEST_F(Night, AStoppedRobotMakesSafeAndItsJournalResumesTheNight) {
    clock.stopAt = *JulianDateUtc(2026, 9, 15, 19.5 * 3600);
    NightSummary first = RunNight();
    EXPECT_EQ(first.end, NightEnd::Stopped);
    EXPECT_EQ(obs.done.back(), "park");
    EXPECT_FALSE(obs.domeOpen);
    int takenBefore = first.groupsTaken;
    ASSERT_GT(takenBefore, 0) << Log();
    clock.stopAt = 1e9;
    log.clear();
    NightSummary second = RunNight();
    EXPECT_TRUE(Logged("resumed from ROBOT.JNL: " + std::to_string(takenBefore) + " groups taken tonight")) << Log();
    EXPECT_EQ(takenBefore + second.groupsTaken, 4) << Log();
}

}  // namespace
}  // namespace robot
