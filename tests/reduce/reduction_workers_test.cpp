// The sequences reduced on worker threads come out exactly as reduced one
// after the other: every result to the last bit, every refusal, note and
// warning, in the same order. The nights hold what makes that hard: each
// sequence beginning on the comparison visit the one before ended on, a
// sequence refused before it worked that visit out (so the next one must
// work it out again), stars with no sky of their own (told once a night),
// stars not in the list, breaks, and two filters whose sequences make sets.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "reduce/night_reader.h"
#include "reduce/pep_reduction.h"
#include "reduce/visits.h"
#include "reduce_fixture.h"

namespace reduce {
namespace {

using testing::RawHeader;
using testing::Record;

const char* const StarList =
    "LATITUDE = +49:54:38\n"
    "LONGITUDE = +14:47:01\n"
    "OBSCODE = XYZ\n"
    "EXTINCTION_V = 0.2\nEXTINCTION_B = 0.3\nEPSILON = -0.03\nMU = 1.02\n"
    "STAR = DEL CEP\nRA = 22:29:10.27\nDEC = +58:24:54.7\nV = 3.48\nBV = 0.60\nROLE = VARIABLE\n"
    "STAR = ZET CEP\nRA = 22:10:51.28\nDEC = +58:12:04.5\nV = 3.35\nBV = 1.57\nROLE = COMPARISON\n"
    "STAR = EPS CEP\nRA = 22:15:02.19\nDEC = +57:02:36.9\nV = 4.19\nBV = 0.28\nROLE = CHECK\n";

// Everything the reduction hands on, in order, numbers to the last bit.
class Transcript : public ReductionSink {
public:
    void OnSequence(const SequenceResult& s) override {
        std::string line = "sequence " + s.Where + " group " + std::to_string(s.Group) + Bits(s.Jd) +
                           Bits(s.Magnitude) + Bits(s.Error.value_or(-1)) + Bits(s.Airmass) +
                           Bits(s.CheckMagnitude.value_or(-1));
        for (const ReducedVisit& v : s.Visits)
            line += " |" + Bits(v.Instrumental) + Bits(v.Sky) + Bits(v.Error) + Bits(v.Airmass) + Bits(v.Value);
        Lines.push_back(line);
    }
    void OnRefusal(const std::string& t) override { Lines.push_back("refusal " + t); }
    void OnNote(const std::string& t) override { Lines.push_back("note " + t); }
    void OnWarning(const std::string& t) override { Lines.push_back("warning " + t); }
    std::vector<std::string> Lines;

private:
    static std::string Bits(double x) {
        char text[32];
        std::snprintf(text, sizeof text, " %a", x);
        return text;
    }
};

// One visit: an object through a filter, its rate per second at scale 1.
struct Visit_ {
    char Catalog;
    std::string Object;
    double Rate;
};

// A sequence of the variable with its comparison and check and the sky
// read around them; `sky` sets this one's sky, `comparisonRate` its second
// comparison visit.
std::vector<Visit_> Sequence(double sky, double comparisonRate = 1100) {
    return {{' ', "SKY", sky},           {'C', "ZET CEP", 1100},     {'V', "DEL CEP", 500 + sky},
            {'C', "ZET CEP", comparisonRate}, {'V', "DEL CEP", 600 + sky}, {'C', "ZET CEP", 1100},
            {'C', "EPS CEP", 2100},      {'C', "ZET CEP", 1100},     {' ', "SKY", sky + 7}};
}

class ReductionWorkersTest : public testing::ReduceTest {
protected:
    // Each visit one packed line of three 10 s integrations, `spacing`
    // seconds apart from 21:00, through `filter` (or through B and V in
    // turn, 20 s apart, with `both`).
    std::string Night(const std::vector<Visit_>& visits, bool both = false) {
        std::vector<std::string> lines = RawHeader();
        int t = 21 * 3600;
        for (const Visit_& v : visits) {
            for (const char* filter : {" V", " B"}) {
                if (std::string(filter) == " B" && !both) continue;
                char clock[16];
                std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", t / 3600 % 24, t / 60 % 60, t % 60);
                std::string count = std::to_string(static_cast<long>(v.Rate * 10));
                if (v.Object == "HEADER") {
                    std::vector<std::string> header = RawHeader();
                    lines.insert(lines.end(), header.begin(), header.end());
                    break;
                }
                lines.push_back(Record("01-15-2026", clock, v.Catalog, v.Object, filter, {count, count, count}));
                t += 20;
            }
            t += 40;
        }
        return WriteLines("NIGHT.RAW", lines);
    }

    // The night reduced with `workers` threads (none: one after the other).
    std::vector<std::string> Reduce(const std::string& file, std::size_t workers) {
        astro::SkyFile stars;
        std::string error;
        EXPECT_TRUE(astro::ParseSkyFile(StarList, "REDUCE.CFG", stars, error)) << error;
        VisitBuilder builder;
        EXPECT_TRUE(ReadNight({file}, builder, error)) << error;
        VisitLog log = builder.Finish();
        Transcript out;
        ReductionWorkers crew;
        crew.Count = workers;
        crew.Airmass = [&] { return SiteAirmass(stars.Site); };
        NightReducer reducer(log.Names, stars, SiteAirmass(stars.Site), out, {}, crew);
        std::size_t b = 0;
        for (std::size_t i = 0; i <= log.Visits.size(); ++i) {
            for (; b < log.Breaks.size() && log.Breaks[b].first == i; ++b) reducer.OnBreak(log.Breaks[b].second);
            if (i < log.Visits.size()) reducer.OnVisit(log.Visits[i]);
        }
        reducer.Finish();
        return out.Lines;
    }

    void ExpectSameWithWorkers(const std::string& file, const std::string& what) {
        std::vector<std::string> alone = Reduce(file, 0);
        ASSERT_GT(alone.size(), 3u) << what;
        for (std::size_t workers : {1, 3}) {
            std::vector<std::string> together = Reduce(file, workers);
            ASSERT_EQ(together.size(), alone.size()) << what << " with " << workers << " workers";
            for (std::size_t i = 0; i < alone.size(); ++i)
                ASSERT_EQ(together[i], alone[i]) << what << " with " << workers << " workers, line " << i;
        }
    }
};

TEST_F(ReductionWorkersTest, ManySequencesEachCarryingTheLastComparisonOn) {
    std::vector<Visit_> visits;
    // Enough for many batches; the sky changes from one to the next, so a
    // carried visit's sky depends on which sequence works it out.
    for (int i = 0; i < 700; ++i) {
        std::vector<Visit_> one = Sequence(100 + 10 * (i % 7));
        visits.insert(visits.end(), one.begin(), one.end());
    }
    ExpectSameWithWorkers(Night(visits), "a long night");
}

TEST_F(ReductionWorkersTest, ASequenceRefusedBeforeItsLastComparisonLeavesItToTheNext) {
    std::vector<Visit_> visits;
    for (int i = 0; i < 200; ++i) {
        // Every third sequence has a comparison visit fainter than the sky:
        // it is refused there, before its last comparison visit.
        std::vector<Visit_> one = Sequence(100 + 30 * (i % 3), i % 3 == 1 ? 50 : 1100);
        visits.insert(visits.end(), one.begin(), one.end());
    }
    std::vector<std::string> alone = Reduce(Night(visits), 0);
    bool refused = false;
    for (const std::string& line : alone) refused |= line.find("is not positive") != std::string::npos;
    EXPECT_TRUE(refused);
    ExpectSameWithWorkers(Night(visits), "refused sequences");
}

TEST_F(ReductionWorkersTest, MessagesOfTheNightStayInTheirPlaceAmongTheSequences) {
    std::vector<Visit_> visits;
    for (int i = 0; i < 150; ++i) {
        std::vector<Visit_> one = Sequence(100 + 5 * (i % 4));
        if (i % 10 == 3) one[2].Object = "X CEP";                  // not in the list: a foreign star ends it
        if (i % 10 == 5) one[6].Object = "Y CEP";                  // a C star not in the list
        if (i % 25 == 7) one.push_back({' ', "HEADER", 0});        // a header: a break
        if (i % 10 == 8) one.erase(one.begin() + 5, one.end());    // no check, no sky after
        visits.insert(visits.end(), one.begin(), one.end());
    }
    ExpectSameWithWorkers(Night(visits), "a night of messages");
    // Through B and V in turn: sequences of both filters make sets.
    ExpectSameWithWorkers(Night(visits, true), "two filters");
}

}  // namespace
}  // namespace reduce
