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
    CalendarDate Date;
    std::int64_t LastMs = -1;    // the last time of day seen on `date`; -1 when none

    void Header(const CalendarDate& d) {
        Date = d;
        LastMs = -1;
    }
    void Seen(const CalendarDate& d, std::int64_t ms) {
        Date = d;
        LastMs = ms;
    }
    // The date of a FastMode point at `ms`, and it becomes the last seen.
    CalendarDate DateFor(std::int64_t ms) {
        if (Date.Known() && LastMs >= 0 && ms < LastMs - HalfDayMs) Date = DateOfDay(ModifiedJulianDay(Date) + 1);
        if (Date.Known()) LastMs = ms;
        return Date;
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
        run_.File = file;
        run_.Number = number;
        run_.FirstLine = line;
        run_.Date = date;
        open_ = true;
        dayOffset_ = 0;
        previousMs_ = -1;
    }
    void Add(const FastPointLine& p, long line) {
        // Points are spaced forwards in time: going back by more than half a
        // day is the midnight the run went over.
        if (previousMs_ >= 0 && p.Milliseconds < previousMs_ - HalfDayMs) dayOffset_ += DayMs;
        previousMs_ = p.Milliseconds;
        run_.Ms.push_back(p.Milliseconds + dayOffset_);
        run_.Counts.push_back(p.Count);
        run_.Lines.push_back(line);
        if (timing_) run_.BoundMs.push_back(timing_->For(p.Number) * 1000.0);
    }
    int LastNumber() const { return static_cast<int>(run_.Ms.size()); }
    void Finish(NightSink& sink) {
        if (!open_) return;
        open_ = false;
        run_.Integration = FastModeIntegration(run_.Ms.front(), run_.Ms.back(), run_.Ms.size());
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
    const RecordLine& r = line.Record;
    Reading reading;
    reading.File = file;
    reading.Line = line.Number;
    reading.Catalog = r.Catalog;
    reading.Object = r.Object;
    reading.Filter = r.Filter;
    reading.Comments = r.Comments;
    reading.Integration = r.Integration;
    reading.Scale = r.Scale;
    for (int column = 0; column < readings.Count; ++column) {
        std::size_t k = static_cast<std::size_t>(column);
        reading.Position = column + 1;
        reading.Count = r.Counts[k];
        reading.End = readings.End[k];
        reading.JdMiddle = readings.JdMiddle[k];
        reading.Rate = readings.Rate[k];
        sink.OnReading(reading);
    }
}

}  // namespace


Reading FastRunReading(const FastRun& run, std::size_t i) {
    Reading r;
    r.File = run.File;
    r.Line = run.Lines[i];
    r.Position = static_cast<int>(i + 1);
    r.FastMode = true;
    r.Count = run.Counts[i];
    r.Integration = run.Integration;
    std::int32_t day = run.Date.Known() ? ModifiedJulianDay(run.Date) : 0;
    r.End = Normalised(day, run.Ms[i]);
    r.JdMiddle = run.Date.Known() ? MiddleJulianDate(r.End, run.Integration) : 0;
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
            if (again && how.Note) how.Note(file + ": given twice (as " + files[earlier] + "): read once");
        }
        if (again) continue;
        ReadAhead reader;
        reader.TellTimes(how.TimesAhead);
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
                if (!reader.LineRefused() || how.Strict) break;
                if (how.BadLine) how.BadLine(reader.Error());
                reader.SkipRefused();
                continue;
            }
            const DataLine& line = *next;
            if (line.Kind == LineKind::FastPoint) {
                const FastPointLine& p = line.Point;
                if (p.Number == 1) {
                    run.Finish(sink);
                    run.Begin(file, ++runs, line.Number, calendar.DateFor(p.Milliseconds),
                              timing ? &*timing : nullptr);
                    timing.reset();
                } else if (!run.Open() || p.Number != run.LastNumber() + 1) {
                    error = file + ":" + std::to_string(line.Number) + ": expected FastMode point " +
                            (run.Open() ? std::to_string(run.LastNumber() + 1) + " or 1 (a new run)"
                                        : std::string("1 (the first of a run)")) +
                            ", found point " + std::to_string(p.Number);
                    return false;
                }
                run.Add(p, line.Number);
                if (p.Number != 1) calendar.DateFor(p.Milliseconds);
                continue;
            }
            run.Finish(sink);
            if (line.Kind == LineKind::Record) {
                calendar.Seen(line.Record.Date, line.Record.Seconds * 1000LL);
                HandRecord(file, line, reader.Readings(), sink);
            } else if (line.Date.Known()) {
                calendar.Header(line.Date);
                if (line.Kind == LineKind::RawHeader)
                    sink.OnHeader(HeaderSeen{file, line.Number, line.Telescope, line.Observer});
            }
            // The timing a FastMode header gives holds for the run after it.
            if (line.Kind == LineKind::FastHeader && line.TimingKnown) timing = line.Timing;
            if (line.Kind == LineKind::Record) timing.reset();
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
