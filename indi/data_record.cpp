/*
 * Builds the text of one reading or a whole series and appends it to the data file. RecordReading
 * and RecordSeries take the same path: OpenForAppend checks the typed name, notes whether the file
 * is fresh and opens the shared channel, then the lines are built, and WriteAll writes, syncs and
 * closes. The first step that fails leaves its sentence in error and the recorder returns false.
 * SeriesLines, SeriesCsv and the two timing functions work on the series alone and touch no file.
 */
#include "indi/data_record.h"

#include <algorithm>
#include <filesystem>

#include "indi/file_guard.h"
#include "korvelin/lines/data_lines.h"
#include "korvelin/lines/fastmode_lines.h"
#include "korvelin/lines/record_fields.h"
#include "formats/text.h"
#include "formats/time_text.h"
#include "korvelin/instrument/gate_times.h"

namespace pmx_indi {

namespace {

// Both recorders use this one number. WriteAll closes it even after a failed write, so the next
// record can open it again.
constexpr int Channel = 1;

// True means failure, so calls chain with || and stop at the first one that fails. On success
// error is left as it was.
bool Failed(platform::FileError code, const std::string& name, std::string& error) {
    if (code == platform::FileError::None) return false;
    error = "The data file " + name + " cannot be written (error" + formats::IntegerText(platform::FileErrorNumber(code)) + ").";
    return true;
}

// Opens the data file for appending; fresh tells whether it holds nothing yet.
bool OpenForAppend(platform::Files& files, const std::string& typed, const std::string& name, bool& fresh,
                   std::string& error) {
    // Must come before the open: in append mode the lines would land at the end of whatever file
    // already has that name.
    if (auto refused = RefuseDataFileName(files, typed)) {
        error = *refused;
        return false;
    }
    std::error_code ec;
    std::filesystem::path path = files.Resolve(name, true);
    // Asked before the open, which may itself create the file. A size that cannot be read comes
    // back as the largest value, not 0, so that file counts as begun and a reading adds no header
    // to it.
    fresh = !std::filesystem::exists(path, ec) || std::filesystem::file_size(path, ec) == 0;
    return !Failed(files.Open(Channel, name, platform::FileMode::Append), name, error);
}

// One write for the whole text, then flushed and synced: a power cut loses
// no line that was reported written.
bool WriteAll(platform::Files& files, const std::string& name, const std::string& text, std::string& error) {
    // A failed write skips the sync, so error keeps the message of the write.
    bool failed = Failed(files.Write(Channel, text, true), name, error) || Failed(files.Sync(Channel), name, error);
    platform::FileError closed = files.Close(Channel);
    // A failed close is reported only when nothing failed before it, otherwise its message would
    // replace the first cause.
    return !failed && !Failed(closed, name, error);
}

}  // namespace

std::string DataFileName(const std::string& typed) { return korvelin::MakeFileName(typed, "RAW"); }

std::optional<std::string> RefuseDataFileName(const platform::Files& files, const std::string& typed) {
    if (auto refused = RefuseDirectory(typed))
        return "Data files are written in the observing directory: " + *refused + ".";
    const std::string name = DataFileName(typed);
    // The typed name is tested as well as the made one, so a typed kind such as .CFG is refused
    // whatever MakeFileName turns it into.
    if (auto refused = RefuseSiteFile(typed)) return "No data file " + name + ": " + *refused;
    if (auto refused = RefuseTypedName(name)) return "No data file " + name + ": " + *refused;
    // Last, because it looks at the disk: by now the name is known to hold no directory, so it
    // resolves as a plain name.
    if (auto refused = RefuseDataFile(files.Resolve(name, true))) return "No data file " + name + ": " + *refused;
    return std::nullopt;
}

bool RecordReading(platform::Files& files, const DataFileFields& fields, const SiteFiles& site,
                   const Reading& reading, std::string& error) {
    // A blank name, spaces included, is success with nothing written, so callers need not test
    // whether recording is on.
    if (formats::Trim(fields.Name).empty()) return true;
    const std::string name = DataFileName(fields.Name);
    bool fresh = false;
    if (!OpenForAppend(files, fields.Name, name, fresh, error)) return false;

    korvelin::ReadingRecord record;
    record.Date = reading.End.Date;
    record.Time = formats::SecondsText(reading.End.Seconds).substr(0, 8);
    record.Catalog = formats::PadRight(fields.Catalog, 1);
    record.Object = formats::PadRight(fields.Object, 10);
    // The position is held to 1 to 10 before it indexes the names: 0 takes entry 1, and 12 takes
    // entry 10.
    record.Filter = korvelin::FilterCode(site.FilterNames[static_cast<std::size_t>(std::clamp(reading.Filter, 1, 10))]);
    // One counter is read, so the first of the four slots carries the count, and Overflow[0] below
    // belongs to that same slot.
    record.Counts = {reading.Count, 0, 0, 0};
    record.Overflow[0] = reading.Overflow;
    record.IntegrationMs = reading.IntegrationMs;
    record.Scale = reading.Scale;
    record.Comments = formats::PadRight(fields.Comments, 20);

    std::vector<std::string> lines;
    if (fresh) {
        lines = korvelin::RawHeaderLines(name, site.HardwareType, formats::DateWords(reading.End.Date), fields.Telescope,
                                         fields.Observer, fields.Conditions);
    }
    // In a file already begun this is the only line; in a fresh one it follows the header, and
    // both go out in the same write.
    lines.push_back(korvelin::RawRecordLine(record));
    return WriteAll(files, name, korvelin::JoinLines(lines), error);
}

std::string SeriesLines(const Series& series) {
    std::string text;
    korvelin::FastPoint point;
    for (std::size_t i = 0; i < series.Counts.size(); ++i) {
        // Points are numbered from 1 while the vectors start at 0, and PointSeconds takes the
        // number: Counts[0] is point 1.
        point.Number = static_cast<int>(i + 1);
        point.Time = formats::SecondsText(series.PointSeconds(point.Number));
        point.Count = series.Counts[i];
        point.Overflow = series.Overflow[i];
        text += korvelin::FastPointLine(point);
        text += "\r\n";
    }
    return text;
}

std::string SeriesCsv(const Series& series) {
    std::string text = "point,ut,count\r\n";
    for (std::size_t i = 0; i < series.Counts.size(); ++i) {
        int r = static_cast<int>(i + 1);
        // An overflowed point carries the data file's mark, which no reader takes for a count.
        std::string count = series.Overflow[i] ? std::string(korvelin::OverflowMark) : std::to_string(series.Counts[i]);
        text += std::to_string(r) + "," + formats::SecondsText(series.PointSeconds(r)) + "," + count + "\r\n";
    }
    return text;
}

// The comparison is strict, so a bound exactly equal to WideTimeBound is not counted.
int WidePoints(const Series& series) {
    return static_cast<int>(std::count_if(series.Bounds.begin(), series.Bounds.end(),
                                          [](double b) { return b > korvelin::WideTimeBound; }));
}

// Empty when there is nothing to tell. The space goes in only when both sentences are present.
std::string SeriesTimingNotice(const Series& series) {
    std::string text;
    if (series.Slips > 0) text = "The series' timing slipped " + std::to_string(series.Slips) + " times.";
    const std::string held = korvelin::HeldPointsWords(series.Bounds, korvelin::WideTimeBound);
    if (!held.empty()) text += (text.empty() ? "" : " ") + held;
    return text;
}

bool RecordSeries(platform::Files& files, const DataFileFields& fields, const SiteFiles& site, const Series& series,
                  std::string& error) {
    if (formats::Trim(fields.Name).empty()) return true;
    const std::string name = DataFileName(fields.Name);
    bool fresh = false;
    if (!OpenForAppend(files, fields.Name, name, fresh, error)) return false;
    // Every series follows a header of its own, appended or not, dated by
    // its first point and saying what its times are good to.
    std::string text = korvelin::JoinLines(korvelin::FastHeaderLines(
                           name, site.HardwareType, series.FirstDate,
                           korvelin::FastTimingWords(series.Bounds, korvelin::WideTimeBound))) +
                       "\r\n";
    text += SeriesLines(series);
    // With no points, as when a series is aborted in its first gate, SeriesLines adds nothing and
    // this cuts the CR LF after the header instead, so there are at least two characters to
    // remove.
    text.resize(text.size() - 2);   // the writer ends the last line
    return WriteAll(files, name, text, error);
}

}  // namespace pmx_indi
