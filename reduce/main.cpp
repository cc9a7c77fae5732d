// korvelin-reduce: a night's data files to CSV, an AAVSO report and pictures.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/astro/sky_file.h"
#include "platform/files.h"
#include "reduce/aavso_report.h"
#include "reduce/command_line.h"
#include "reduce/csv_writer.h"
#include "reduce/fastmode_plot.h"
#include "reduce/night_coefficients.h"
#include "reduce/night_extinction.h"
#include "reduce/night_plot.h"
#include "reduce/night_reader.h"
#include "reduce/output_file.h"
#include "reduce/pep_reduction.h"
#include "reduce/reduction_plots.h"
#include "reduce/star_readings.h"
#include "reduce/visit_table.h"
#include "reduce/visits.h"

namespace {

using namespace reduce;

constexpr const char* Software = "korvelin-reduce " KM_VERSION;

void Complain(const std::string& text) { std::fprintf(stderr, "korvelin-reduce: %s\n", text.c_str()); }

// What the files hold, when no output is asked.
class Summary : public NightSink {
public:
    void OnReading(const Reading& r) override {
        if (r.count.Overflowed()) ++overflows;
        ++readings;
    }
    void OnRun(const FastRun& run) override {
        ++runs;
        points += run.Points();
    }
    long readings = 0, overflows = 0, runs = 0;
    std::size_t points = 0;
};

// The FastMode run to draw: the one asked for, or the last.
class RunKeeper : public NightSink {
public:
    explicit RunKeeper(int wanted) : wanted_(wanted) {}
    void OnRun(const FastRun& run) override {
        ++seen;
        if (wanted_ == 0 || seen == wanted_) kept = run;
    }
    int seen = 0;
    std::optional<FastRun> kept;

private:
    int wanted_;
};

class FanOut : public NightSink {
public:
    void Add(NightSink* sink) { sinks_.push_back(sink); }
    void OnReading(const Reading& r) override {
        for (NightSink* s : sinks_) s->OnReading(r);
    }
    void OnRun(const FastRun& run) override {
        for (NightSink* s : sinks_) s->OnRun(run);
    }

private:
    std::vector<NightSink*> sinks_;
};

// The star list named, or REDUCE.CFG, else SKY.CFG, of the current directory.
bool LoadStars(const std::string& named, platform::astro::SkyFile& stars, std::string& error) {
    if (!named.empty()) {
        std::ifstream in(named, std::ios::binary);
        if (!in) {
            error = named + ": cannot be read";
            return false;
        }
        std::ostringstream text;
        text << in.rdbuf();
        return platform::astro::ParseSkyFile(text.str(), named, stars, error);
    }
    platform::Files files;
    for (const char* name : {"REDUCE.CFG", "SKY.CFG"}) {
        std::optional<platform::astro::SkyFile> found;
        if (!platform::astro::ReadSkyFile(files, name, found, error)) return false;
        if (found) {
            stars = std::move(*found);
            return true;
        }
    }
    error = "no star list: give --stars FILE, or put REDUCE.CFG in this directory";
    return false;
}

int DrawPicture(const Options& o, RunKeeper& runs, const NightCollector& night, const Reduction* reduction,
                const std::vector<BandExtinction>& extinction) {
    PictureStyle style{o.width, o.height, o.night};
    std::string error;
    bool drawn;
    if (runs.seen > 0 && !o.slowMode) {
        if (!runs.kept) {
            Complain("--run " + std::to_string(o.run) + ": the files hold " + std::to_string(runs.seen) +
                     " FastMode runs");
            return Exit::Refused;
        }
        const FastRun& run = *runs.kept;
        std::optional<RunLevel> level = LevelOf(run.counts);
        std::vector<FastEvent> events = level ? FindEvents(run.counts, *level) : std::vector<FastEvent>{};
        for (const std::string& line : DescribeRun(run, level, events)) std::printf("%s\n", line.c_str());
        drawn = DrawFastRun(run, level, events, style, o.plot, error);
    } else if (o.extinction && o.aavso.empty()) {
        drawn = DrawBouguerLines(extinction, style, o.plot, error);
    } else if (reduction && o.differential) {
        drawn = DrawDifferentials(*reduction, style, o.plot, error);
    } else if (reduction) {
        drawn = DrawReduced(*reduction, o.dataFiles, style, o.plot, error);
    } else {
        drawn = DrawNight(night, o.magnitudes, style, o.plot, error);
    }
    if (!drawn) {
        Complain(error);
        return Exit::Refused;
    }
    return Exit::Done;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::string error;
    if (!ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        Complain(error + " (try 'korvelin-reduce --help')");
        return Exit::WrongOption;
    }
    if (options.help) {
        std::fputs(UsageText, stdout);
        return Exit::Done;
    }
    if (options.version) {
        std::puts(Software);
        return Exit::Done;
    }
    if (!options.plot.empty() && !PictureKindOf(options.plot)) {
        Complain("--plot " + options.plot + ": a picture is a .png, .svg or .pdf file (try 'korvelin-reduce --help')");
        return Exit::WrongOption;
    }

    // An output never replaces a data file it reads, whatever name it is given.
    for (const std::string* output : {&options.csv, &options.aavso, &options.plot, &options.visits}) {
        if (output->empty() || *output == "-") continue;
        for (const std::string& input : options.dataFiles) {
            std::error_code ignored;
            if (std::filesystem::equivalent(*output, input, ignored)) {
                Complain(*output + ": is the data file " + input + ", which is only read");
                return Exit::Refused;
            }
        }
    }

    // Everything that reduces the night's visits needs the star list.
    const bool reducing = !options.aavso.empty() || !options.visits.empty() || options.extinction ||
                          options.useNightExtinction || options.transformation || options.allSky;
    platform::astro::SkyFile stars;
    if (reducing && !LoadStars(options.stars, stars, error)) {
        Complain(error);
        return Exit::Refused;
    }

    FanOut sinks;
    Summary summary;
    sinks.Add(&summary);
    OutputFile csvFile;
    std::unique_ptr<CsvWriter> csv;
    if (!options.csv.empty()) {
        if (!csvFile.Open(options.csv, error)) {
            Complain(error);
            return Exit::Refused;
        }
        csv = std::make_unique<CsvWriter>(csvFile);
        sinks.Add(csv.get());
    }
    VisitBuilder visits;
    if (reducing) {
        // About one visit a line at most: a record line is 96 characters.
        std::uintmax_t bytes = 0;
        for (const std::string& f : options.dataFiles) {
            std::error_code ignored;
            std::uintmax_t size = std::filesystem::file_size(f, ignored);
            if (!ignored) bytes += size;
        }
        visits.Reserve(static_cast<std::size_t>(bytes / 96 + 16));
        sinks.Add(&visits);
    }
    RunKeeper runs(options.run);
    NightCollector readings;
    if (!options.plot.empty()) {
        sinks.Add(&runs);
        if (!reducing) sinks.Add(&readings);
    }

    if (!ReadNight(options.dataFiles, sinks, error)) {
        Complain(error);
        return Exit::Refused;
    }

    int status = Exit::Done;
    if (csv) {
        if (!csv->Error().empty()) {
            Complain(csv->Error());
            status = Exit::Refused;
        } else if (!csvFile.Commit(error)) {
            Complain(error);
            status = Exit::Refused;
        }
    }

    std::optional<Reduction> reduction;
    std::vector<BandExtinction> night;
    VisitLog log;   // the reduction's rows point into it
    if (reducing) {
        log = visits.Finish();
        AirmassOf airmass = SiteAirmass(stars.site, options.hardie ? platform::astro::AirmassFormula::Hardie
                                                                   : platform::astro::AirmassFormula::Young);
        // The fits go beside an output that goes to the standard output.
        std::FILE* said =
            options.csv == "-" || options.aavso == "-" || options.visits == "-" ? stderr : stdout;
        const bool rows = !options.visits.empty() || options.extinction || options.useNightExtinction;
        reduction = ReduceNight(log, stars, airmass, rows);
        auto isStandard = [](const platform::astro::Star& s) {
            return s.role == platform::astro::StarRole::Standard;
        };
        StarReadings standards = ReadStars(log, stars, airmass, isStandard);
        for (const std::string& note : standards.notes) Complain("note: standard " + note);
        if (options.extinction || options.useNightExtinction) {
            night = NightExtinction(*reduction, standards.readings);
            std::fputs(DescribeExtinction(night).c_str(), said);
            if (options.useNightExtinction) {
                for (const std::string& note : UseNightExtinction(night, stars)) Complain("note: " + note);
                reduction = ReduceNight(log, stars, airmass, rows);
            }
        }
        if (options.transformation || options.allSky) {
            TransformationFit fit =
                NightTransformation(standards.readings, stars, night);
            if (options.transformation) std::fputs(DescribeTransformation(fit).c_str(), said);
            if (options.allSky) {
                StarReadings programme =
                    ReadStars(log, stars, airmass, [&](const platform::astro::Star& s) { return !isStandard(s); });
                std::fputs(DescribeAllSky(fit, TakenAboveAtmosphere(programme.readings, stars, night)).c_str(),
                           said);
            }
        }
        const bool sequencesAsked = !options.aavso.empty() || !options.visits.empty();
        for (const std::string& note : reduction->notes) Complain("note: " + note);
        for (const std::string& refusal : reduction->refusals) Complain("not reduced: " + refusal);
        if (!reduction->refusals.empty() && sequencesAsked) status = Exit::Refused;
        if (!options.aavso.empty()) {
            std::optional<std::string> report = AavsoReport(
                *reduction, ReportSettings{stars.obscode, Software, options.hjd, options.bjd}, error);
            OutputFile out;
            if (!report || !out.Open(options.aavso, error) || (out.Write(*report), !out.Commit(error))) {
                Complain(error);
                status = Exit::Refused;
            }
        }
        if (!options.visits.empty()) {
            OutputFile out;
            if (!out.Open(options.visits, error) ||
                (out.Write(VisitTable(*reduction, log, standards.readings)), !out.Commit(error))) {
                Complain(error);
                status = Exit::Refused;
            }
        }
    }

    if (!options.plot.empty()) {
        int drawn = DrawPicture(options, runs, readings, reduction ? &*reduction : nullptr, night);
        if (drawn != Exit::Done) status = drawn;
        ReleasePictureLibraries();
    }

    if (options.csv.empty() && options.plot.empty() && !reducing) {
        std::printf("%ld readings (%ld overflowed), %ld FastMode runs of %zu points\n", summary.readings,
                    summary.overflows, summary.runs, summary.points);
    }
    return status;
}
