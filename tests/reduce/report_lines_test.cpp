// The report's lines written on their own thread are the lines of the
// sequences in the order they came, over many blocks, with every field the
// line takes from its sequence; without the thread, the same.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "reduce/aavso_report.h"
#include "reduce/output_file.h"
#include "reduce/report_lines.h"
#include "reduce_fixture.h"

namespace reduce {
namespace {

TEST(ReportLinesTest, WritesTheLinesOfTheSequencesInTheirOrder) {
    astro::Star variable, comparison, check;
    variable.Name = "DEL CEP";
    variable.Chart = "X27419";
    comparison.Name = "ZET CEP";
    check.Name = "EPS CEP";
    std::vector<SequenceResult> sequences;
    // More than the blocks in hand hold, so the reduction waits for room.
    for (int i = 0; i < 3 * static_cast<int>(ReportLines::Blocks * ReportLines::BlockLines) + 17; ++i) {
        SequenceResult s;
        s.Variable = &variable;
        s.Comparison = &comparison;
        s.Band = i % 2 ? astro::Band::V : astro::Band::B;
        s.Group = i / 2 + 1;
        s.Jd = 2461056.5 + i * 0.01;
        s.Magnitude = 3.5 + i % 100 * 0.001;
        if (i % 3) s.Error = 0.004 + i % 7 * 0.001;
        s.Airmass = 1 + i % 50 * 0.01;
        s.Transformed = i % 4 == 0;
        s.ComparisonInstrumental = -7.5 - i % 9 * 0.01;
        if (i % 5) {
            s.Check = &check;
            s.CheckInstrumental = -6.7;
            s.CheckMagnitude = 4.2 + i % 11 * 0.001;
            s.CheckCatalogue = 4.19;
            s.CheckResidual = *s.CheckMagnitude - 4.19;
        }
        s.Where = "not in the line";
        s.Values.push_back({s.Jd, s.Magnitude});
        sequences.push_back(s);
    }
    ReportSettings settings{"XYZ", "korvelin-reduce test", false, false};
    std::string expected;
    for (const SequenceResult& s : sequences) expected += AavsoReportLine(s, settings, ',');

    for (bool threaded : {true, false}) {
        std::string path = ::testing::TempDir() + "report-lines-" + std::to_string(threaded) + ".txt";
        OutputFile out;
        std::string error;
        ASSERT_TRUE(out.Open(path, error)) << error;
        ReportLines lines(out, settings, ',', threaded);
        for (const SequenceResult& s : sequences) lines.Add(s);
        lines.Finish();
        ASSERT_TRUE(out.Commit(error)) << error;
        std::ifstream in(path, std::ios::binary);
        std::string written((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(written, expected) << (threaded ? "threaded" : "in turn");
        std::remove(path.c_str());
    }
}

}  // namespace
}  // namespace reduce
