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
#include "reduce/report_lines.h"
#include "reduce/star_readings.h"
#include "reduce/visit_airmass.h"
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
        if (r.Count.Overflowed()) ++Overflows;
        ++Readings;
    }
    void OnRun(const FastRun& run) override {
        ++Runs;
        Points += run.Points();
    }
    long Readings = 0, Overflows = 0, Runs = 0;
    std::size_t Points = 0;
};

// The FastMode run to draw: the one asked for, or the last.
class RunKeeper : public NightSink {
public:
    explicit RunKeeper(int wanted) : wanted_(wanted) {}
    void OnRun(const FastRun& run) override {
        ++Seen;
        if (wanted_ == 0 || Seen == wanted_) Kept = run;
    }
    int Seen = 0;
    std::optional<FastRun> Kept;

private:
    int wanted_;
};

class FanOut : public NightSink {
public:
    void Add(NightSink* sink) { sinks_.push_back(sink); }
    // The one sink, where there is one, to be handed the night straight.
    NightSink& Only() { return sinks_.size() == 1 ? *sinks_.front() : *this; }
    void OnReading(const Reading& r) override {
        for (NightSink* s : sinks_) s->OnReading(r);
    }
    void OnRun(const FastRun& run) override {
        for (NightSink* s : sinks_) s->OnRun(run);
    }
    void OnHeader(const HeaderSeen& h) override {
        for (NightSink* s : sinks_) s->OnHeader(h);
    }

private:
    std::vector<NightSink*> sinks_;
};

// Hands the visits on to a sink set once the builder is made (the
// reduction needs the builder's names).
class VisitRelay : public VisitSink {
public:
    void OnVisit(const Visit& v) override { To->OnVisit(v); }
    void OnBreak(const VisitBreak& b) override { To->OnBreak(b); }
    VisitSink* To = nullptr;
};

// The visits held whole, for what needs the night more than once (the
// night's coefficients, the table of visits).
class VisitKeeper : public VisitSink {
public:
    void OnVisit(const Visit& v) override { Log.Visits.push_back(v); }
    void OnBreak(const VisitBreak& b) override { Log.Breaks.emplace_back(Log.Visits.size(), b); }
    VisitLog Log;
};

// The reduction's results as they come: the report's lines written (when
// there is a report), what was refused, noted and questioned said on the
// standard error, and the results kept when a picture or a table asks.
class ReportWriter : public ReductionSink {
public:
    ReportWriter(OutputFile* out, ReportSettings settings, char delimiter, bool keep) : keep_(keep) {
        if (out) lines_ = std::make_unique<ReportLines>(*out, std::move(settings), delimiter);
    }
    void OnSequence(const SequenceResult& s) override {
        ++Sequences;
        if (lines_) lines_->Add(s);
        if (s.Comparison->Chart.empty() && s.Variable->Chart.empty()) {
            const astro::Star* key[2] = {s.Variable, s.Comparison};
            if (std::find(chartless_.begin(), chartless_.end(), std::make_pair(key[0], key[1])) == chartless_.end()) {
                chartless_.emplace_back(key[0], key[1]);
                Complain("warning: " + s.Where + ": no CHART for " + s.Comparison->Name + " or " + s.Variable->Name +
                         " in the star list: the report's CHART is na, which AAVSO questions");
            }
        }
        if (keep_) Kept.Sequences.push_back(s);
    }
    void OnRefusal(const std::string& t) override {
        ++Refusals;
        Complain("not reduced: " + t);
    }
    void OnNote(const std::string& t) override { Complain("note: " + t); }
    void OnWarning(const std::string& t) override { Complain("warning: " + t); }

    long Sequences = 0, Refusals = 0;
    Reduction Kept;

    // The report's lines all written.
    void Finish() {
        if (lines_) lines_->Finish();
    }

private:
    std::unique_ptr<ReportLines> lines_;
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
    PictureStyle style{o.Width, o.Height, o.Night};
    std::string error;
    bool drawn;
    if (runs.Seen > 0 && !o.SlowMode) {
        if (!runs.Kept) {
            Complain("--run " + std::to_string(o.Run) + ": the files hold " + std::to_string(runs.Seen) +
                     " FastMode runs");
            return Exit::Refused;
        }
        const FastRun& run = *runs.Kept;
        std::optional<RunLevel> level = LevelOf(run.Counts);
        std::vector<FastEvent> events = level ? FindEvents(run, *level) : std::vector<FastEvent>{};
        for (const std::string& line : DescribeRun(run, level, events)) std::printf("%s\n", line.c_str());
        drawn = DrawFastRun(run, level, events, style, o.Plot, error);
    } else if (o.Extinction && o.Aavso.empty()) {
        drawn = DrawBouguerLines(extinction, style, o.Plot, error);
    } else if (reduction && o.Differential) {
        drawn = DrawDifferentials(*reduction, style, o.Plot, error);
    } else if (reduction) {
        drawn = DrawReduced(*reduction, o.DataFiles, style, o.Plot, error);
    } else {
        drawn = DrawNight(night, o.Magnitudes, style, o.Plot, error);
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
    if (options.Help) {
        std::fputs(UsageText, stdout);
        return Exit::Done;
    }
    if (options.Version) {
        std::puts(Software.c_str());
        return Exit::Done;
    }
    if (!options.Plot.empty() && !PictureKindOf(options.Plot)) {
        Complain("--plot " + options.Plot + ": a picture is a .png, .svg or .pdf file (try 'korvelin-reduce --help')");
        return Exit::WrongOption;
    }

    // An output never replaces a data file it reads, whatever name it is given.
    for (const std::string* output : {&options.Csv, &options.Aavso, &options.Plot, &options.Visits}) {
        if (output->empty() || *output == "-") continue;
        for (const std::string& input : options.DataFiles) {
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
        options.Extinction || options.UseNightExtinction || options.Transformation || options.AllSky;
    const bool holdNight = coefficients || !options.Visits.empty();
    const bool reducing = !options.Aavso.empty() || holdNight;
    astro::SkyFile stars;
    if (reducing && !LoadStars(options.Stars, stars, error)) {
        Complain(error);
        return Exit::Refused;
    }

    FanOut sinks;
    // What the files hold is said only when nothing else is asked.
    const bool summarise = options.Csv.empty() && options.Plot.empty() && !reducing;
    Summary summary;
    if (summarise) sinks.Add(&summary);
    OutputFile csvFile;
    std::unique_ptr<CsvWriter> csv;
    if (!options.Csv.empty()) {
        if (!csvFile.Open(options.Csv, error)) {
            Complain(error);
            return Exit::Refused;
        }
        csv = std::make_unique<CsvWriter>(csvFile, true);
        sinks.Add(csv.get());
    }
    // The reduction streams: readings to visits, visits to sequences, each
    // sequence's line to the report as its set is done.
    VisitRelay relay;
    VisitBuilder visits(relay, options.GapMinutes);
    VisitKeeper keeper;
    OutputFile reportFile;
    std::unique_ptr<ReportWriter> report;
    std::unique_ptr<NightReducer> reducer;
    std::unique_ptr<VisitPipe> pipe;
    std::unique_ptr<VisitAirmass> visitAirmass;
    ReportSettings reportSettings{stars.Obscode, Software, options.Hjd, options.Bjd};
    ReductionSettings settings;
    settings.GapMinutes = options.GapMinutes;
    const astro::AirmassFormula formula = options.Hardie ? astro::AirmassFormula::Hardie : astro::AirmassFormula::Young;
    // The reducing thread and the one that builds the visits each work out
    // airmasses; each hour's frame is made once for both.
    auto hours = std::make_shared<astro::HourFrames>(stars.Site);
    AirmassOf airmass = SiteAirmass(stars.Site, formula, hours);
    if (reducing) {
        char delimiter = ',';
        if (!options.Aavso.empty()) {
            std::optional<ReportStart> start = AavsoReportStart(stars, reportSettings, error);
            if (!start || !reportFile.Open(options.Aavso, error)) {
                Complain(error);
                return Exit::Refused;
            }
            if (stars.Obscode == TemplateObscode)
                Complain("warning: OBSCODE = " + stars.Obscode +
                         " is still the example's: put your AAVSO observer code in the star list");
            reportFile.Write(start->Text);
            delimiter = start->Delimiter;
        }
        report = std::make_unique<ReportWriter>(options.Aavso.empty() ? nullptr : &reportFile, reportSettings,
                                                delimiter, !options.Plot.empty() || holdNight);
        if (holdNight) {
            relay.To = &keeper;
        } else {
            // Reduced on a thread of its own while the night is read.
            pipe = std::make_unique<VisitPipe>(visits.Names());
            reducer = std::make_unique<NightReducer>(pipe->Names(), stars, airmass, *report, settings);
            pipe->Start(*reducer, Complain);
            // Each star visit's airmass on this side, with a frame of its own.
            visitAirmass = std::make_unique<VisitAirmass>(visits.Names(), stars, SiteAirmass(stars.Site, formula, hours), *pipe);
            relay.To = visitAirmass.get();
        }
        sinks.Add(&visits);
    }
    RunKeeper runs(options.Run);
    NightCollector night;
    if (!options.Plot.empty()) {
        sinks.Add(&runs);
        if (!reducing) sinks.Add(&night);
    }

    long badLines = 0;
    NightReading how;
    how.Strict = options.Strict;
    // Said in their place among what the reduction says as it goes.
    auto say = [&](const std::string& text) {
        if (pipe) pipe->Message(text);
        else Complain(text);
    };
    how.BadLine = [&](const std::string& text) {
        ++badLines;
        say("bad line: " + text);
    };
    how.Note = [&](const std::string& text) { say("warning: " + text); };
    // The airmass frames of the hours read are made on the reading threads,
    // before the visits ask for them.
    if (reducing) how.TimesAhead = [hours](double firstJd, double lastJd) { hours->Prepare(firstJd, lastJd); };
    bool read = ReadNight(options.DataFiles, sinks.Only(), how, error);
    if (pipe) pipe->Stop();
    if (!read) {
        Complain(error);
        return Exit::Refused;
    }

    int status = Exit::Done;
    if (csv) {
        csv->Finish();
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
            VisitLog& log = keeper.Log;
            log.Names = visits.Names();
            // The fits go beside an output that goes to the standard output.
            std::FILE* said = options.Csv == "-" || options.Aavso == "-" || options.Visits == "-" ? stderr : stdout;
            auto isStandard = [](const astro::Star& s) {
                return s.Role == astro::StarRole::Standard;
            };
            if (coefficients) {
                standards = ReadStars(log, stars, airmass, isStandard);
                for (const std::string& note : standards.Notes) Complain("note: standard " + note);
            }
            if (options.Extinction || options.UseNightExtinction) {
                // The comparisons' readings as the star list's coefficients
                // reduce them; their instrumental magnitudes do not depend
                // on the coefficients.
                extinction = NightExtinction(ReduceNight(log, stars, airmass, settings), standards.Readings, stars);
                std::fputs(DescribeExtinction(extinction).c_str(), said);
                if (options.UseNightExtinction)
                    for (const std::string& note : UseNightExtinction(extinction, stars)) Complain("note: " + note);
            }
            if (options.Transformation || options.AllSky) {
                TransformationFit fit = NightTransformation(standards.Readings, stars, extinction);
                if (options.Transformation) std::fputs(DescribeTransformation(fit).c_str(), said);
                if (options.AllSky) {
                    StarReadings programme = ReadStars(log, stars, airmass, [&](const astro::Star& s) {
                        return !isStandard(s);
                    });
                    std::fputs(DescribeAllSky(fit, TakenAboveAtmosphere(programme.Readings, stars, extinction)).c_str(),
                               said);
                }
            }
            ReduceNight(log, stars, airmass, *report, settings);
        }
        report->Finish();
        const bool sequencesAsked = !options.Aavso.empty() || !options.Visits.empty();
        if (report->Refusals > 0 && sequencesAsked) status = Exit::Refused;
        if (!options.Aavso.empty()) {
            if (report->Sequences == 0) {
                Complain("no sequence could be reduced, so there is no report");
                status = Exit::Refused;
            } else if (!reportFile.Commit(error)) {
                Complain(error);
                status = Exit::Refused;
            }
        }
        if (!options.Visits.empty()) {
            OutputFile out;
            if (!out.Open(options.Visits, error) ||
                (out.Write(VisitTable(report->Kept, keeper.Log, standards.Readings)), !out.Commit(error))) {
                Complain(error);
                status = Exit::Refused;
            }
        }
        reduction = &report->Kept;
    }

    if (!options.Plot.empty()) {
        int drawn = DrawPicture(options, runs, night, reduction, extinction);
        if (drawn != Exit::Done) status = drawn;
        ReleasePictureLibraries();
    }

    if (summarise) {
        std::printf("%ld readings (%ld overflowed), %ld FastMode runs of %zu points\n", summary.Readings,
                    summary.Overflows, summary.Runs, summary.Points);
    }
    return status;
}
