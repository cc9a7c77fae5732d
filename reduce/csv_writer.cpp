// The CSV rows.
#include "reduce/csv_writer.h"

#include <cstdio>

#include "formats/text.h"

namespace reduce {

namespace {

std::string Number(const char* format, double value) {
    char text[48];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

std::string CsvHeader() {
    return "ut_end,jd_mid,mode,object,catalog,filter,count,integration_s,scale,rate,comment,file,line,position\n";
}

std::string CsvField(std::string_view text) {
    bool quote = !text.empty() && (text.front() == ' ' || text.back() == ' ');
    for (char c : text)
        if (c == ',' || c == '"' || c == '\n' || c == '\r') quote = true;
    if (!quote) return std::string(text);
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string CsvRow(const Reading& r) {
    std::string row;
    row.reserve(160);
    row += IsoTime(r.end, r.fastMode);
    row += ',';
    row += Number("%.8f", r.jdMiddle);
    row += r.fastMode ? ",FastMode," : ",SlowMode,";
    row += CsvField(r.object);
    row += ',';
    if (r.catalog != ' ') row += CsvField(std::string_view(&r.catalog, 1));
    row += ',';
    row += CsvField(platform::TrimView(r.filter));
    row += ',';
    row += r.count.Overflowed() ? std::string(">65535") : std::to_string(r.count.value);
    row += ',';
    if (r.integration > 0) row += r.fastMode ? Number("%.3f", r.integration) : Number("%.0f", r.integration);
    row += ',';
    if (r.scale > 0) row += std::to_string(r.scale);
    row += ',';
    if (r.HasRate()) row += Number("%.4f", r.rate);
    row += ',';
    row += CsvField(r.comments);
    row += ',';
    row += CsvField(r.file);
    row += ',';
    row += std::to_string(r.line);
    row += ',';
    row += std::to_string(r.position);
    row += '\n';
    return row;
}

CsvWriter::CsvWriter(OutputFile& out) : out_(out) { out_.Write(CsvHeader()); }

void CsvWriter::OnReading(const Reading& r) {
    if (error_.empty()) out_.Write(CsvRow(r));
}

void CsvWriter::OnRun(const FastRun& run) {
    if (!error_.empty()) return;
    if (!run.date.Known()) {
        error_ = run.file + ":" + std::to_string(run.firstLine) +
                 ": a FastMode run with no UT date before it (no header or record line in the file gives one)";
        return;
    }
    for (std::size_t i = 0; i < run.Points(); ++i) out_.Write(CsvRow(FastRunReading(run, i)));
}

}  // namespace reduce
