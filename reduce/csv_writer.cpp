// The CSV rows.
#include "reduce/csv_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "korvelin/lines/data_lines.h"
#include "formats/text.h"

namespace reduce {

namespace {

// A row is written into a small buffer of its own and added to the text in
// a few pieces, in whole numbers and not with printf: a million rows must
// be written in well under a second.
class RowWriter {
public:
    explicit RowWriter(std::string& text) : text_(text) {}
    ~RowWriter() { Flush(); }
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    void Put(char c) {
        Room(1);
        *at_++ = c;
    }
    void Put(std::string_view s) {
        if (s.size() > 128) {
            Flush();
            text_.append(s);
            return;
        }
        Room(s.size());
        at_ = std::copy(s.begin(), s.end(), at_);
    }
    void Whole(long long value) {
        Room(24);
        at_ = std::to_chars(at_, at_ + 24, value).ptr;
    }
    // At least `width` digits, zeros in front. The fields of a time and a
    // fraction always fit their width, and are written digit by digit.
    void Digits(long long value, int width) {
        static constexpr long long Below[] = {1, 10, 100, 1'000, 10'000, 100'000, 1'000'000, 10'000'000, 100'000'000,
                                              1'000'000'000};
        if (value >= 0 && width >= 1 && width <= 9 && value < Below[width]) {
            Room(static_cast<std::size_t>(width));
            at_ += width;
            char* digit = at_;
            for (int n = 0; n < width; ++n, value /= 10) *--digit = static_cast<char>('0' + value % 10);
            return;
        }
        char digits[24];
        char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        Room(static_cast<std::size_t>(width) + 24);
        for (long n = end - digits; n < width; ++n) *at_++ = '0';
        at_ = std::copy(digits, end, at_);
    }
    // The whole part is split off first (the fraction left is exact), so
    // the rounding of the last decimal is that of the value itself, as
    // printf has it; a value of 10^15 or more is written by to_chars.
    void Fixed(double value, int decimals) {
        static constexpr long long Scale[] = {1, 10, 100, 1'000, 10'000, 100'000, 1'000'000, 10'000'000, 100'000'000};
        double size = std::fabs(value);
        if (!(size < 1e15)) {
            Room(400);
            at_ = std::to_chars(at_, at_ + 400, value, std::chars_format::fixed, decimals).ptr;
            return;
        }
        double whole = std::floor(size);
        auto units = static_cast<long long>(whole);
        long long fraction = std::llround((size - whole) * static_cast<double>(Scale[decimals]));
        if (fraction == Scale[decimals]) ++units, fraction = 0;
        if (std::signbit(value)) Put('-');
        Whole(units);
        if (decimals == 0) return;
        Put('.');
        Digits(fraction, decimals);
    }
    // Up to three decimals, the trailing zeros dropped: "10", "0.5", "2.25".
    void Seconds(double value) {
        // Room for the longest: nothing in Fixed moves the buffer then.
        Room(400);
        char* start = at_;
        Fixed(value, 3);
        while (at_ > start + 1 && at_[-1] == '0') --at_;
        if (at_[-1] == '.') --at_;
    }
    // Quoted when it holds a comma, a quote, a line end or edge blanks.
    void Field(std::string_view text) {
        bool quote = !text.empty() && (text.front() == ' ' || text.back() == ' ');
        for (char c : text)
            if (c == ',' || c == '"' || c == '\n' || c == '\r') quote = true;
        if (!quote) {
            Put(text);
            return;
        }
        Put('"');
        for (char c : text) {
            if (c == '"') Put('"');
            Put(c);
        }
        Put('"');
    }

private:
    void Room(std::size_t n) {
        if (at_ + n > buffer_ + sizeof buffer_) Flush();
    }
    void Flush() {
        text_.append(buffer_, at_);
        at_ = buffer_;
    }

    std::string& text_;
    char buffer_[1024];
    char* at_ = buffer_;
};

// 2026-01-15T21:00:00Z, with the milliseconds for FastMode.
void Iso(RowWriter& row, const UtInstant& t, bool milliseconds, CsvDay& day) {
    if (day.Mjd != t.Mjd) {
        CalendarDate d = DateOfDay(t.Mjd);
        std::string text;
        {
            RowWriter date(text);
            date.Digits(d.Year, 4);
            date.Put('-');
            date.Digits(d.Month, 2);
            date.Put('-');
            date.Digits(d.Day, 2);
        }
        text.resize(sizeof day.Text, ' ');
        text.copy(day.Text, sizeof day.Text);
        day.Mjd = t.Mjd;
    }
    row.Put(std::string_view(day.Text, sizeof day.Text));
    row.Put('T');
    row.Digits(t.Ms / 3'600'000, 2);
    row.Put(':');
    row.Digits(t.Ms / 60'000 % 60, 2);
    row.Put(':');
    row.Digits(t.Ms / 1000 % 60, 2);
    if (milliseconds) {
        row.Put('.');
        row.Digits(t.Ms % 1000, 3);
    }
    row.Put('Z');
}

}  // namespace

std::string CsvHeader() {
    return "ut_end,jd_mid,mode,object,catalog,filter,count,integration_s,scale,rate,comment,file,line,position\n";
}

void AppendCsvField(std::string& row, std::string_view text) {
    RowWriter out(row);
    out.Field(text);
}

std::string CsvField(std::string_view text) {
    std::string field;
    AppendCsvField(field, text);
    return field;
}

void AppendCsvRow(std::string& text, const Reading& r, CsvDay& day) {
    RowWriter row(text);
    Iso(row, r.End, r.FastMode, day);
    row.Put(',');
    row.Fixed(r.JdMiddle, 8);
    row.Put(r.FastMode ? ",FastMode," : ",SlowMode,");
    row.Field(r.Object);
    row.Put(',');
    if (r.Catalog != ' ') row.Field(std::string_view(&r.Catalog, 1));
    row.Put(',');
    row.Field(formats::TrimView(r.Filter));
    row.Put(',');
    if (r.Count.Overflowed()) row.Put(korvelin::OverflowMark);
    else row.Whole(r.Count.Value);
    row.Put(',');
    if (r.Integration > 0) {
        if (r.FastMode) row.Fixed(r.Integration, 3);
        else row.Seconds(r.Integration);
    }
    row.Put(',');
    if (r.Scale > 0) row.Whole(r.Scale);
    row.Put(',');
    if (r.HasRate()) row.Fixed(r.Rate, 4);
    row.Put(',');
    row.Field(r.Comments);
    row.Put(',');
    row.Field(r.File);
    row.Put(',');
    row.Whole(r.Line);
    row.Put(',');
    row.Whole(r.Position);
    row.Put('\n');
}

std::string CsvRow(const Reading& r) {
    std::string row;
    CsvDay day;
    AppendCsvRow(row, r, day);
    return row;
}

namespace {

// A block is handed on once its text is past this, and given room for a
// reading's texts beyond it.
constexpr std::size_t BlockText = 96 * 1024;
constexpr std::size_t LongestReading = 16 * 1024;

std::string_view Kept(std::string& text, std::string_view view) {
    if (view.empty()) return {};
    std::size_t at = text.size();
    text.append(view);
    return std::string_view(text.data() + at, view.size());
}

}  // namespace

CsvWriter::CsvWriter(OutputFile& out, bool threaded) : out_(out) {
    out_.Write(CsvHeader());
    if (!threaded) return;
    pipe_.Start(
        Blocks,
        [](Block& b) {
            b.Readings.reserve(BlockReadings);
            b.Text.reserve(BlockText + LongestReading);
        },
        [this, day = CsvDay(), text = std::string()](Block& block) mutable {
            text.clear();
            for (const Reading& r : block.Readings) AppendCsvRow(text, r, day);
            out_.Write(text);
            block.Readings.clear();
            block.Text.clear();
        });
}

CsvWriter::~CsvWriter() { Finish(); }

void CsvWriter::Row(const Reading& r) {
    if (!pipe_.Running()) {
        row_.clear();
        AppendCsvRow(row_, r, day_);
        out_.Write(row_);
        return;
    }
    // A copy whose texts stay with the block: they go where the block's
    // text has room for them, so the views already there stay put.
    std::size_t needed = r.File.size() + r.Object.size() + r.Filter.size() + r.Comments.size();
    if (pipe_.Filling().Text.size() + needed > pipe_.Filling().Text.capacity()) {
        if (!pipe_.Filling().Readings.empty()) pipe_.Hand();
        if (needed > pipe_.Filling().Text.capacity()) pipe_.Filling().Text.reserve(needed);
    }
    Reading kept = r;
    kept.File = Kept(pipe_.Filling().Text, r.File);
    kept.Object = Kept(pipe_.Filling().Text, r.Object);
    kept.Filter = Kept(pipe_.Filling().Text, r.Filter);
    kept.Comments = Kept(pipe_.Filling().Text, r.Comments);
    pipe_.Filling().Readings.push_back(kept);
    if (pipe_.Filling().Readings.size() >= BlockReadings || pipe_.Filling().Text.size() > BlockText) pipe_.Hand();
}

void CsvWriter::Finish() { pipe_.Finish(); }

void CsvWriter::OnReading(const Reading& r) {
    if (!error_.empty()) return;
    Row(r);
}

void CsvWriter::OnRun(const FastRun& run) {
    if (!error_.empty()) return;
    if (!run.Date.Known()) {
        error_ = run.File + ":" + std::to_string(run.FirstLine) +
                 ": a FastMode run with no UT date before it (no header or record line in the file gives one)";
        return;
    }
    for (std::size_t i = 0; i < run.Points(); ++i) Row(FastRunReading(run, i));
}

}  // namespace reduce
