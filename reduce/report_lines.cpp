// The report lines' thread and the blocks it is handed.
#include "reduce/report_lines.h"

#include <utility>

namespace reduce {

ReportLines::ReportLines(OutputFile& out, ReportSettings settings, char delimiter, bool threaded)
    : out_(out), settings_(std::move(settings)), delimiter_(delimiter) {
    // The pipe then never runs, and Add writes each line itself.
    if (!threaded) return;
    pipe_.Start(
        Blocks, [](Block& b) { b.Sequences.reserve(BlockLines); },
        [this, text = std::string()](Block& block) mutable {
            // The text lives in the lambda, so its room is reused from block to block.
            text.clear();
            for (const SequenceResult& s : block.Sequences) text += AavsoReportLine(s, settings_, delimiter_);
            out_.Write(text);
            block.Sequences.clear();
        });
}

// A partly filled block is still written when the owner never called Finish, so `out` must outlive
// this object.
ReportLines::~ReportLines() { Finish(); }

void ReportLines::Add(const SequenceResult& s) {
    if (!pipe_.Running()) {
        out_.Write(AavsoReportLine(s, settings_, delimiter_));
        return;
    }
    // Without a running pipe this is never reached.
    pipe_.Filling().Sequences.push_back(ReportedPart(s));
    if (pipe_.Filling().Sequences.size() >= BlockLines) pipe_.Hand();
}

void ReportLines::Finish() { pipe_.Finish(); }

}  // namespace reduce
