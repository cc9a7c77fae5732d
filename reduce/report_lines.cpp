// The report lines' thread and the blocks it is handed.
#include "reduce/report_lines.h"

#include <system_error>
#include <utility>

namespace reduce {

ReportLines::ReportLines(OutputFile& out, ReportSettings settings, char delimiter, bool threaded)
    : out_(out), settings_(std::move(settings)), delimiter_(delimiter) {
    if (!threaded) return;
    for (std::size_t i = 0; i < Blocks; ++i) {
        blocks_.push_back(std::make_unique<Block>());
        blocks_.back()->Sequences.reserve(BlockLines);
        free_.push_back(blocks_.back().get());
    }
    filling_ = free_.front();
    free_.pop_front();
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
    std::unique_lock<std::mutex> lock(mutex_);
    full_.push_back(filling_);
    filling_ = nullptr;
    changed_.notify_all();
    if (last) return;
    changed_.wait(lock, [&] { return !free_.empty(); });
    filling_ = free_.front();
    free_.pop_front();
}

void ReportLines::Run() {
    std::string text;
    for (;;) {
        Block* block = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] { return !full_.empty(); });
            block = full_.front();
            full_.pop_front();
        }
        text.clear();
        for (const SequenceResult& s : block->Sequences) text += AavsoReportLine(s, settings_, delimiter_);
        out_.Write(text);
        bool last = block->Last;
        block->Sequences.clear();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            free_.push_back(block);
        }
        changed_.notify_all();
        if (last) return;
    }
}

void ReportLines::Finish() {
    if (!threaded_) return;
    Hand(true);
    thread_.join();
    threaded_ = false;
}

}  // namespace reduce
