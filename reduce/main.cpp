// korvelin-reduce: a night's data files to CSV, an AAVSO report and pictures.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "astro/sky_file.h"
#include "platform/files.h"
#include "platform/version.h"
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
#include "reduce/visit_pipe.h"
#include "reduce/visit_table.h"
#include "reduce/visits.h"

namespace {

using namespace reduce;

const std::string Software = std::string("korvelin-reduce ") + platform::PackageVersion;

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

// Hands the visits on to a sink set once the builder is made (the
// reduction needs the builder's names).
class VisitRelay : public VisitSink {
public:
    void OnVisit(const Visit& v) override { to->OnVisit(v); }
    void OnBreak(const VisitBreak& b) override { to->OnBreak(b); }
    VisitSink* to = nullptr;
};

// The visits held whole, for what needs the night more than once (the
// night's coefficients, the table of visits).
class VisitKeeper : public VisitSink {
public:
    void OnVisit(const Visit& v) override { log.visits.push_back(v); }
    void OnBreak(const VisitBreak& b) override { log.breaks.emplace_back(log.visits.size(), b); }
    VisitLog log;
};

// The reduction's results as they come: the report's lines written (when
// there is a report), what was refused, noted and questioned said on the
// standard error, and the results kept when a picture or a table asks.
class ReportWriter : public ReductionSink {
public:
    ReportWriter(OutputFile* out, ReportSettings settings, char delimiter, bool keep)
        : out_(out), settings_(std::move(settings)), delimiter_(delimiter), keep_(keep) {}
    void OnSequence(const SequenceResult& s) override {
        ++sequences;
        if (out_) out_->Write(AavsoReportLine(s, settings_, delimiter_));
        if (s.comparison->chart.empty() && s.variable->chart.empty()) {
            const astro::Star* key[2] = {s.variable, s.comparison};
            if (std::find(chartless_.begin(), chartless_.end(), std::make_pair(key[0], key[1])) == chartless_.end()) {
                chartless_.emplace_back(key[0], key[1]);
                Complain("warning: " + s.where + ": no CHART for " + s.comparison->name + " or " + s.variable->name +
                         " in the star list: the report's CHART is na, which AAVSO questions");
            }
        }
        if (keep_) kept.sequences.push_back(s);
    }
    void OnRefusal(const std::string& t) override {
        ++refusals;
        Complain("not reduced: " + t);
    }
    void OnNote(const std::string& t) override { Complain("note: " + t); }
    void OnWarning(const std::string& t) override { Complain("warning: " + t); }

    long sequences = 0, refusals = 0;
    Reduction kept;

private:
    OutputFile* out_;
    ReportSettings settings_;
    char delimiter_;
    bool keep_;
    std::vector<std::pair<const astro::Star*, const astro::Star*>> chartless_;
};

// The OBSCODE of the shipped SKY.CFG, which the observer is to replace.
constexpr const char* TemplateObscode = "XXX";

// The star list named, or REDUCE.CFG, else SKY.CFG, of the current directory.
bool LoadStars(const std::string& named, astro::SkyFile& stars, std::string& error) {
    if (!named.empty()) {
        std::ifstream in(named, std::ios::binary);
        if (!in) {
            error = named + ": cannot be read";
            return false;
        }
        std::ostringstream text;
        text << in.rdbuf();
        return astro::ParseSkyFile(text.str(), named, stars, error);
    }
    platform::Files files;
    for (const char* name : {"REDUCE.CFG", "SKY.CFG"}) {
        std::optional<astro::SkyFile> found;
        if (!astro::ReadSkyFile(files, name, found, error)) return false;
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
        std::vector<FastEvent> events = level ? FindEvents(run, *level) : std::vector<FastEvent>{};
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
        std::puts(Software.c_str());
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

    // The night's coefficients and the table of visits hold the night's
    // visits whole; the report alone streams them.
    const bool coefficients =
        options.extinction || options.useNightExtinction || options.transformation || options.allSky;
    const bool holdNight = coefficients || !options.visits.empty();
    const bool reducing = !options.aavso.empty() || holdNight;
    astro::SkyFile stars;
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
    // The reduction streams: readings to visits, visits to sequences, each
    // sequence's line to the report as its set is done.
    VisitRelay relay;
    VisitBuilder visits(relay, options.gapMinutes);
    VisitKeeper keeper;
    OutputFile reportFile;
    std::unique_ptr<ReportWriter> report;
    std::unique_ptr<NightReducer> reducer;
    std::unique_ptr<VisitPipe> pipe;
    ReportSettings reportSettings{stars.obscode, Software, options.hjd, options.bjd};
    ReductionSettings settings;
    settings.gapMinutes = options.gapMinutes;
    AirmassOf airmass = SiteAirmass(stars.site, options.hardie ? astro::AirmassFormula::Hardie
                                                               : astro::AirmassFormula::Young);
    if (reducing) {
        char delimiter = ',';
        if (!options.aavso.empty()) {
            std::optional<ReportStart> start = AavsoReportStart(stars, reportSettings, error);
            if (!start || !reportFile.Open(options.aavso, error)) {
                Complain(error);
                return Exit::Refused;
            }
            if (stars.obscode == TemplateObscode)
                Complain("warning: OBSCODE = " + stars.obscode +
                         " is still the example's: put your AAVSO observer code in the star list");
            reportFile.Write(start->text);
            delimiter = start->delimiter;
        }
        report = std::make_unique<ReportWriter>(options.aavso.empty() ? nullptr : &reportFile, reportSettings,
                                                delimiter, !options.plot.empty() || holdNight);
        if (holdNight) {
            relay.to = &keeper;
        } else {
            // Reduced on a thread of its own while the night is read.
            pipe = std::make_unique<VisitPipe>(visits.Names());
            reducer = std::make_unique<NightReducer>(pipe->Names(), stars, airmass, *report, settings);
            pipe->Start(*reducer, Complain);
            relay.to = pipe.get();
        }
        sinks.Add(&visits);
    }
    RunKeeper runs(options.run);
    NightCollector night;
    if (!options.plot.empty()) {
        sinks.Add(&runs);
        if (!reducing) sinks.Add(&night);
    }

    long badLines = 0;
    NightReading how;
    how.strict = options.strict;
    // Said in their place among what the reduction says as it goes.
    auto say = [&](const std::string& text) {
        if (pipe) pipe->Message(text);
        else Complain(text);
    };
    how.badLine = [&](const std::string& text) {
        ++badLines;
        say("bad line: " + text);
    };
    how.note = [&](const std::string& text) { say("warning: " + text); };
    bool read = ReadNight(options.dataFiles, sinks, how, error);
    if (pipe) pipe->Stop();
    if (!read) {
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

    if (badLines > 0) status = Exit::Refused;
    const Reduction* reduction = nullptr;
    std::vector<BandExtinction> extinction;
    StarReadings standards;
    if (report) {
        visits.Finish();
        if (reducer) {
            reducer->Finish();
        } else {
            VisitLog& log = keeper.log;
            log.names = visits.Names();
            // The fits go beside an output that goes to the standard output.
            std::FILE* said = options.csv == "-" || options.aavso == "-" || options.visits == "-" ? stderr : stdout;
            auto isStandard = [](const astro::Star& s) {
                return s.role == astro::StarRole::Standard;
            };
            if (coefficients) {
                standards = ReadStars(log, stars, airmass, isStandard);
                for (const std::string& note : standards.notes) Complain("note: standard " + note);
            }
            if (options.extinction || options.useNightExtinction) {
                // The comparisons' readings as the star list's coefficients
                // reduce them; their instrumental magnitudes do not depend
                // on the coefficients.
                extinction = NightExtinction(ReduceNight(log, stars, airmass, settings), standards.readings, stars);
                std::fputs(DescribeExtinction(extinction).c_str(), said);
                if (options.useNightExtinction)
                    for (const std::string& note : UseNightExtinction(extinction, stars)) Complain("note: " + note);
            }
            if (options.transformation || options.allSky) {
                TransformationFit fit = NightTransformation(standards.readings, stars, extinction);
                if (options.transformation) std::fputs(DescribeTransformation(fit).c_str(), said);
                if (options.allSky) {
                    StarReadings programme = ReadStars(log, stars, airmass, [&](const astro::Star& s) {
                        return !isStandard(s);
                    });
                    std::fputs(DescribeAllSky(fit, TakenAboveAtmosphere(programme.readings, stars, extinction)).c_str(),
                               said);
                }
            }
            ReduceNight(log, stars, airmass, *report, settings);
        }
        const bool sequencesAsked = !options.aavso.empty() || !options.visits.empty();
        if (report->refusals > 0 && sequencesAsked) status = Exit::Refused;
        if (!options.aavso.empty()) {
            if (report->sequences == 0) {
                Complain("no sequence could be reduced, so there is no report");
                status = Exit::Refused;
            } else if (!reportFile.Commit(error)) {
                Complain(error);
                status = Exit::Refused;
            }
        }
        if (!options.visits.empty()) {
            OutputFile out;
            if (!out.Open(options.visits, error) ||
                (out.Write(VisitTable(report->kept, keeper.log, standards.readings)), !out.Commit(error))) {
                Complain(error);
                status = Exit::Refused;
            }
        }
        reduction = &report->kept;
    }

    if (!options.plot.empty()) {
        int drawn = DrawPicture(options, runs, night, reduction, extinction);
        if (drawn != Exit::Done) status = drawn;
        ReleasePictureLibraries();
    }

    if (options.csv.empty() && options.plot.empty() && !reducing) {
        std::printf("%ld readings (%ld overflowed), %ld FastMode runs of %zu points\n", summary.readings,
                    summary.overflows, summary.runs, summary.points);
    }
    return status;
}
