// The CSV rows.
#include "reduce/csv_writer.h"

#include <charconv>

#include "korvelin/files/data_file.h"
#include "platform/text.h"

namespace reduce {

namespace {

// The row is made with to_chars, not printf: a million rows must be
// written in well under a second.
void Fixed(std::string& row, double value, int decimals) {
    char text[48];
    auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
    row.append(text, end);
}

// Up to three decimals, the trailing zeros dropped: "10", "0.5", "2.25".
void Seconds(std::string& row, double value) {
    char text[48];
    char* end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 3).ptr;
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
    row.append(text, end);
}

void Whole(std::string& row, long long value) {
    char text[24];
    row.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

void Digits(std::string& row, long long value, int width) {
    char text[24];
    char* end = std::to_chars(text, text + sizeof text, value).ptr;
    for (long n = end - text; n < width; ++n) row += '0';
    row.append(text, end);
}

// 2026-01-15T21:00:00Z, with the milliseconds for FastMode.
void Iso(std::string& row, const UtInstant& t, bool milliseconds, CsvDay& day) {
    if (day.mjd != t.mjd) {
        CalendarDate d = DateOfDay(t.mjd);
        std::string text;
        Digits(text, d.year, 4);
        text += '-';
        Digits(text, d.month, 2);
        text += '-';
        Digits(text, d.day, 2);
        text.resize(sizeof day.text, ' ');
        text.copy(day.text, sizeof day.text);
        day.mjd = t.mjd;
    }
    row.append(day.text, sizeof day.text);
    row += 'T';
    Digits(row, t.ms / 3'600'000, 2);
    row += ':';
    Digits(row, t.ms / 60'000 % 60, 2);
    row += ':';
    Digits(row, t.ms / 1000 % 60, 2);
    if (milliseconds) {
        row += '.';
        Digits(row, t.ms % 1000, 3);
    }
    row += 'Z';
}

}  // namespace

std::string CsvHeader() {
    return "ut_end,jd_mid,mode,object,catalog,filter,count,integration_s,scale,rate,comment,file,line,position\n";
}

void AppendCsvField(std::string& row, std::string_view text) {
    bool quote = !text.empty() && (text.front() == ' ' || text.back() == ' ');
    for (char c : text)
        if (c == ',' || c == '"' || c == '\n' || c == '\r') quote = true;
    if (!quote) {
        row.append(text);
        return;
    }
    row += '"';
    for (char c : text) {
        if (c == '"') row += '"';
        row += c;
    }
    row += '"';
}

std::string CsvField(std::string_view text) {
    std::string field;
    AppendCsvField(field, text);
    return field;
}

void AppendCsvRow(std::string& row, const Reading& r, CsvDay& day) {
    Iso(row, r.end, r.fastMode, day);
    row += ',';
    Fixed(row, r.jdMiddle, 8);
    row += r.fastMode ? ",FastMode," : ",SlowMode,";
    AppendCsvField(row, r.object);
    row += ',';
    if (r.catalog != ' ') AppendCsvField(row, std::string_view(&r.catalog, 1));
    row += ',';
    AppendCsvField(row, platform::TrimView(r.filter));
    row += ',';
    if (r.count.Overflowed()) row += korvelin::OverflowMark;
    else Whole(row, r.count.value);
    row += ',';
    if (r.integration > 0) {
        if (r.fastMode) Fixed(row, r.integration, 3);
        else Seconds(row, r.integration);
    }
    row += ',';
    if (r.scale > 0) Whole(row, r.scale);
    row += ',';
    if (r.HasRate()) Fixed(row, r.rate, 4);
    row += ',';
    AppendCsvField(row, r.comments);
    row += ',';
    AppendCsvField(row, r.file);
    row += ',';
    Whole(row, r.line);
    row += ',';
    Whole(row, r.position);
    row += '\n';
}

std::string CsvRow(const Reading& r) {
    std::string row;
    CsvDay day;
    AppendCsvRow(row, r, day);
    return row;
}

CsvWriter::CsvWriter(OutputFile& out) : out_(out) { out_.Write(CsvHeader()); }

void CsvWriter::OnReading(const Reading& r) {
    if (!error_.empty()) return;
    row_.clear();
    AppendCsvRow(row_, r, day_);
    out_.Write(row_);
}

void CsvWriter::OnRun(const FastRun& run) {
    if (!error_.empty()) return;
    if (!run.date.Known()) {
        error_ = run.file + ":" + std::to_string(run.firstLine) +
                 ": a FastMode run with no UT date before it (no header or record line in the file gives one)";
        return;
    }
    for (std::size_t i = 0; i < run.Points(); ++i) {
        row_.clear();
        AppendCsvRow(row_, FastRunReading(run, i), day_);
        out_.Write(row_);
    }
}

}  // namespace reduce
