// The driver's readings in KORVELIN's data file: a reading is one raw record
// line, a series the FastMode point lines, each under the header its kind
// of file begins with when the file is new. Written with the data file's
// own line layouts, every line on the disk before the call returns.
#pragma once

#include <optional>
#include <string>

#include "indi/photometer.h"
#include "platform/files.h"

namespace pmx_indi {

struct DataFileFields {
    std::string Name;          // as typed; empty: nothing is recorded
    std::string Observer, Telescope, Conditions;
    std::string Object, Catalog, Comments;
};

// The file name KORVELIN would make of the typed name.
std::string DataFileName(const std::string& typed);

// Why the typed name may not be written as a data file (file_guard.h), in a
// sentence; nothing when it may.
std::optional<std::string> RefuseDataFileName(const platform::Files& files, const std::string& typed);

// False with one line when the file cannot be written or may not be:
// nothing is written then.
bool RecordReading(platform::Files& files, const DataFileFields& fields, const SiteFiles& site,
                   const Reading& reading, std::string& error);
// Points whose time is bounded more widely than the board's rhythm gives
// (the driver was held up around their trigger), and what the observer is
// told of a series whose timing slipped or was held up.
int WidePoints(const Series& series);
std::string SeriesTimingNotice(const Series& series);

bool RecordSeries(platform::Files& files, const DataFileFields& fields, const SiteFiles& site, const Series& series,
                  std::string& error);

// A series as the FastMode file writes its points (CR LF after each line),
// and as CSV: point, UT time, count (the overflow mark for a point whose
// gate overflowed the counter).
std::string SeriesLines(const Series& series);
std::string SeriesCsv(const Series& series);

}  // namespace pmx_indi
