// korvelin-reduce: a night's data files to CSV, an AAVSO report and pictures.
#include <cstdio>
#include <string>
#include <vector>

#include "reduce/command_line.h"
#include "reduce/csv_writer.h"
#include "reduce/night_reader.h"
#include "reduce/output_file.h"

namespace {

using namespace reduce;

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

void Complain(const std::string& text) { std::fprintf(stderr, "korvelin-reduce: %s\n", text.c_str()); }

}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::string error;
    if (!ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        Complain(error + " (try --help)");
        return Exit::WrongOption;
    }
    if (options.help) {
        std::fputs(UsageText, stdout);
        return Exit::Done;
    }
    if (options.version) {
        std::puts("korvelin-reduce " KM_VERSION);
        return Exit::Done;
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

    if (!ReadNight(options.dataFiles, sinks, error)) {
        Complain(error);
        return Exit::Refused;
    }
    int status = Exit::Done;
    if (csv) {
        if (!csv->Error().empty()) {
            Complain(csv->Error());
            return Exit::Refused;
        }
        if (!csvFile.Commit(error)) {
            Complain(error);
            status = Exit::Refused;
        }
    }
    if (options.csv.empty() && options.aavso.empty() && options.plot.empty()) {
        std::printf("%ld readings (%ld overflowed), %ld FastMode runs of %zu points\n", summary.readings,
                    summary.overflows, summary.runs, summary.points);
    }
    return status;
}
