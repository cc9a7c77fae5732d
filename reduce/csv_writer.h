// One row per reading, for a spreadsheet or a script. The columns:
//   ut_end         ISO 8601 UT of the end of the integration
//   jd_mid         Julian Date (UTC) of the middle of the integration
//   mode           SlowMode or FastMode
//   object, catalog, filter   as recorded (filter: the code without blanks)
//   count          the count, or ">65535" where the counter overflowed
//   integration_s  seconds (of a FastMode run: from its point spacing)
//   scale          1, 10 or 100 (empty for FastMode: the file does not say)
//   rate           counts per second at scale 1 (empty for an overflow and
//                  where the scale is not recorded)
//   comment
//   file, line     where the reading is written
//   position       the count column 1-4 of its line, or the FastMode point number
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "reduce/block_relay.h"
#include "reduce/night_reader.h"
#include "reduce/output_file.h"

namespace reduce {

std::string CsvHeader();
// The "YYYY-MM-DD" of the last day asked, kept: the rows of a night share
// a few days.
struct CsvDay {
    std::int32_t Mjd = INT32_MIN;
    char Text[10] = {};
};
// One row, with its line end, added to `row`.
void AppendCsvRow(std::string& row, const Reading& r, CsvDay& day);
std::string CsvRow(const Reading& r);
// A field quoted when it holds a comma, a quote, a line end or edge blanks.
std::string CsvField(std::string_view text);
void AppendCsvField(std::string& row, std::string_view text);

// The rows of the readings as they come. Threaded, the rows are made and
// written on a thread of their own from copies of the readings, a few
// blocks of them in hand at a time; call Finish before the file is used.
class CsvWriter : public NightSink {
public:
    explicit CsvWriter(OutputFile& out, bool threaded = false);
    ~CsvWriter() override;
    CsvWriter(const CsvWriter&) = delete;
    CsvWriter& operator=(const CsvWriter&) = delete;
    void OnReading(const Reading& r) override;
    void OnRun(const FastRun& run) override;
    // Every row given written.
    void Finish();
    // Why the readings could not all be written (a FastMode run with no date).
    const std::string& Error() const { return error_; }

    static constexpr std::size_t BlockReadings = 2048;
    static constexpr std::size_t Blocks = 8;

private:
    struct Block {
        std::vector<Reading> Readings;   // their views point into Text
        std::string Text;
        bool Last = false;
    };
    void Row(const Reading& r);

    OutputFile& out_;
    std::string error_;
    std::string row_;
    CsvDay day_;
    BlockPipe<Block> pipe_;
};

}  // namespace reduce
