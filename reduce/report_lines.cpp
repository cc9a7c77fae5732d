// The report lines' thread and the blocks it is handed.
#include "reduce/report_lines.h"

#include <system_error>
#include <utility>

namespace reduce {

ReportLines::ReportLines(OutputFile& out, ReportSettings settings, char delimiter, bool threaded)
    : out_(out), settings_(std::move(settings)), delimiter_(delimiter) {
    if (!threaded) return;
    relay_ = std::make_unique<BlockRelay<Block>>(Blocks, [](Block& b) { b.Sequences.reserve(BlockLines); });
    filling_ = relay_->First();
    try {
        thread_ = std::thread([this] { Run(); });
        threaded_ = true;
    } catch (const std::system_error&) {
        filling_ = nullptr;
    }
}

ReportLines::~ReportLines() { Finish(); }

void ReportLines::Add(const SequenceResult& s) {
    if (!threaded_) {
        out_.Write(AavsoReportLine(s, settings_, delimiter_));
        return;
    }
    filling_->Sequences.push_back(ReportedPart(s));
    if (filling_->Sequences.size() >= BlockLines) Hand(false);
}

void ReportLines::Hand(bool last) {
    filling_->Last = last;
    filling_ = relay_->Hand(filling_, last);
}

void ReportLines::Run() {
    std::string text;
    relay_->Serve([&](Block& block) {
        text.clear();
        for (const SequenceResult& s : block.Sequences) text += AavsoReportLine(s, settings_, delimiter_);
        out_.Write(text);
        block.Sequences.clear();
        return block.Last;
    });
}

void ReportLines::Finish() {
    if (!threaded_) return;
    Hand(true);
    thread_.join();
    threaded_ = false;
}

}  // namespace reduce
