// The night's files: dates carried from line to line, FastMode runs put
// together point by point, and each count made a reading with its time.
#include "reduce/night_reader.h"

#include <filesystem>
#include <optional>

#include "reduce/read_ahead.h"
#include "reduce/record_readings.h"

namespace reduce {

namespace {

constexpr std::int64_t HalfDayMs = DayMs / 2;

// The date the lines stand on. Record lines carry their own; FastMode
// points carry only a time of day, so they take the last date the file gave
// (a header or a record line) and the next day when the time of day has
// gone back by more than half a day since.
struct FileCalendar {
    CalendarDate date;
    std::int64_t lastMs = -1;    // the last time of day seen on `date`; -1 when none

    void Header(const CalendarDate& d) {
        date = d;
        lastMs = -1;
    }
    void Seen(const CalendarDate& d, std::int64_t ms) {
        date = d;
        lastMs = ms;
    }
    // The date of a FastMode point at `ms`, and it becomes the last seen.
    CalendarDate DateFor(std::int64_t ms) {
        if (date.Known() && lastMs >= 0 && ms < lastMs - HalfDayMs) date = DateOfDay(ModifiedJulianDay(date) + 1);
        if (date.Known()) lastMs = ms;
        return date;
    }
};

class RunBuilder {
public:
    bool Open() const { return open_; }
    FastRun& Run() { return run_; }

    void Begin(const std::string& file, int number, long line, const CalendarDate& date,
               const korvelin::FastTiming* timing) {
        run_ = FastRun{};
        timing_ = timing ? std::optional<korvelin::FastTiming>(*timing) : std::nullopt;
        run_.file = file;
        run_.number = number;
        run_.firstLine = line;
        run_.date = date;
        open_ = true;
        dayOffset_ = 0;
        previousMs_ = -1;
    }
    void Add(const FastPointLine& p, long line) {
        // Points are spaced forwards in time: going back by more than half a
        // day is the midnight the run went over.
        if (previousMs_ >= 0 && p.milliseconds < previousMs_ - HalfDayMs) dayOffset_ += DayMs;
        previousMs_ = p.milliseconds;
        run_.ms.push_back(p.milliseconds + dayOffset_);
        run_.counts.push_back(p.count);
        run_.lines.push_back(line);
        if (timing_) run_.boundMs.push_back(timing_->For(p.number) * 1000.0);
    }
    int LastNumber() const { return static_cast<int>(run_.ms.size()); }
    void Finish(NightSink& sink) {
        if (!open_) return;
        open_ = false;
        run_.integration = FastModeIntegration(run_.ms.front(), run_.ms.back(), run_.ms.size());
        sink.OnRun(run_);
    }

private:
    FastRun run_;
    bool open_ = false;
    std::int64_t dayOffset_ = 0;
    std::int64_t previousMs_ = -1;
    std::optional<korvelin::FastTiming> timing_;
};

void HandRecord(const std::string& file, const DataLine& line, const RecordReadings& readings, NightSink& sink) {
    const RecordLine& r = line.record;
    Reading reading;
    reading.file = file;
    reading.line = line.number;
    reading.catalog = r.catalog;
    reading.object = r.object;
    reading.filter = r.filter;
    reading.comments = r.comments;
    reading.integration = r.integration;
    reading.scale = r.scale;
    for (int column = 0; column < readings.count; ++column) {
        std::size_t k = static_cast<std::size_t>(column);
        reading.position = column + 1;
        reading.count = r.counts[k];
        reading.end = readings.end[k];
        reading.jdMiddle = readings.jdMiddle[k];
        reading.rate = readings.rate[k];
        sink.OnReading(reading);
    }
}

}  // namespace


Reading FastRunReading(const FastRun& run, std::size_t i) {
    Reading r;
    r.file = run.file;
    r.line = run.lines[i];
    r.position = static_cast<int>(i + 1);
    r.fastMode = true;
    r.count = run.counts[i];
    r.integration = run.integration;
    std::int32_t day = run.date.Known() ? ModifiedJulianDay(run.date) : 0;
    r.end = Normalised(day, run.ms[i]);
    r.jdMiddle = run.date.Known() ? MiddleJulianDate(r.end, run.integration) : 0;
    return r;
}

bool ReadNight(const std::vector<std::string>& files, NightSink& sink, std::string& error) {
    return ReadNight(files, sink, NightReading{}, error);
}

bool ReadNight(const std::vector<std::string>& files, NightSink& sink, const NightReading& how, std::string& error) {
    for (std::size_t f = 0; f < files.size(); ++f) {
        const std::string& file = files[f];
        bool again = false;
        for (std::size_t earlier = 0; earlier < f && !again; ++earlier) {
            std::error_code ignored;
            again = files[earlier] == file || std::filesystem::equivalent(files[earlier], file, ignored);
            if (again && how.note) how.note(file + ": given twice (as " + files[earlier] + "): read once");
        }
        if (again) continue;
        ReadAhead reader;
        if (!reader.Open(file)) {
            error = reader.Error();
            return false;
        }
        FileCalendar calendar;
        RunBuilder run;
        std::optional<korvelin::FastTiming> timing;
        int runs = 0;
        for (;;) {
            const DataLine* next = reader.Next();
            if (!next) {
                if (!reader.LineRefused() || how.strict) break;
                if (how.badLine) how.badLine(reader.Error());
                reader.SkipRefused();
                continue;
            }
            const DataLine& line = *next;
            if (line.kind == DataLine::Kind::FastPoint) {
                const FastPointLine& p = line.point;
                if (p.number == 1) {
                    run.Finish(sink);
                    run.Begin(file, ++runs, line.number, calendar.DateFor(p.milliseconds),
                              timing ? &*timing : nullptr);
                    timing.reset();
                } else if (!run.Open() || p.number != run.LastNumber() + 1) {
                    error = file + ":" + std::to_string(line.number) + ": expected FastMode point " +
                            (run.Open() ? std::to_string(run.LastNumber() + 1) + " or 1 (a new run)"
                                        : std::string("1 (the first of a run)")) +
                            ", found point " + std::to_string(p.number);
                    return false;
                }
                run.Add(p, line.number);
                if (p.number != 1) calendar.DateFor(p.milliseconds);
                continue;
            }
            run.Finish(sink);
            if (line.kind == DataLine::Kind::Record) {
                calendar.Seen(line.record.date, line.record.seconds * 1000LL);
                HandRecord(file, line, reader.Readings(), sink);
            } else if (line.date.Known()) {
                calendar.Header(line.date);
                if (line.kind == DataLine::Kind::RawHeader)
                    sink.OnHeader(HeaderSeen{file, line.number, line.telescope, line.observer});
            }
            // The timing a FastMode header gives holds for the run after it.
            if (line.kind == DataLine::Kind::FastHeader && line.timingKnown) timing = line.timing;
            if (line.kind == DataLine::Kind::Record) timing.reset();
        }
        if (!reader.Error().empty()) {
            error = reader.Error();
            return false;
        }
        run.Finish(sink);
    }
    return true;
}

}  // namespace reduce
