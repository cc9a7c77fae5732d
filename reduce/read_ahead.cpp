// The reading thread and the blocks it hands over.
#include "reduce/read_ahead.h"

#include <system_error>

namespace reduce {

namespace {

// A block's text is ended past this; one line adds at most a line's length
// to it, so it never outgrows what it was given at first and the views into
// it stay put.
constexpr std::size_t BlockText = 64 * 1024;
constexpr std::size_t LongestText = 4096 + 1;

void Keep(std::string& text, std::string_view& view) {
    if (view.empty()) {
        view = {};
        return;
    }
    std::size_t at = text.size();
    text.append(view);
    view = std::string_view(text.data() + at, view.size());
}

}  // namespace

ReadAhead::ReadAhead(bool threaded) : threaded_(threaded) {}

ReadAhead::~ReadAhead() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

bool ReadAhead::Open(const std::string& path) {
    if (!reader_.Open(path)) {
        error_ = reader_.Error();
        return false;
    }
    Start();
    return true;
}

void ReadAhead::OpenText(std::string name, std::string text) {
    reader_.OpenText(std::move(name), std::move(text));
    Start();
}

void ReadAhead::Start() {
    for (std::size_t i = 0; i < Blocks; ++i) {
        blocks_.push_back(std::make_unique<Block>());
        blocks_.back()->Text.reserve(BlockText + LongestText);
        free_.push_back(blocks_.back().get());
    }
    if (!threaded_) return;
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        threaded_ = false;
    }
}

// Lines into a block until it is full or the file ends.
void ReadAhead::Fill(Block& block) {
    block.Used = 0;
    block.Text.clear();
    block.Last = false;
    block.Error.clear();
    while (block.Used < BlockLines && block.Text.size() <= BlockText) {
        if (block.Used == block.Entries.size()) block.Entries.emplace_back();
        Entry& e = block.Entries[block.Used];
        e.Refusal.clear();
        DataLine& line = e.Line;
        if (reader_.Next(line)) {
            ++block.Used;
            // The views leave the reader's buffer, which reads on.
            if (line.Kind == LineKind::Record) {
                Keep(block.Text, line.Record.Object);
                Keep(block.Text, line.Record.Filter);
                Keep(block.Text, line.Record.Comments);
                WorkOutReadings(line.Record, days_.Of(line.Record.Date), e.Readings);
            } else {
                line.Record.Object = line.Record.Filter = line.Record.Comments = {};
            }
            Keep(block.Text, line.Telescope);
            Keep(block.Text, line.Observer);
            continue;
        }
        if (reader_.LineRefused()) {
            ++block.Used;
            e.Refusal = reader_.Error();
            reader_.SkipRefused();
            continue;
        }
        block.Last = true;
        block.Error = reader_.Error();
        return;
    }
}

void ReadAhead::Run() {
    for (;;) {
        Block* block = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] { return stop_ || !free_.empty(); });
            if (stop_) return;
            block = free_.front();
            free_.pop_front();
        }
        Fill(*block);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            full_.push_back(block);
        }
        changed_.notify_all();
        if (block->Last) return;
    }
}

const DataLine* ReadAhead::Next() {
    if (!error_.empty()) return nullptr;
    for (;;) {
        if (current_ && next_ < current_->Used) {
            Entry& e = current_->Entries[next_++];
            if (!e.Refusal.empty()) {
                error_ = e.Refusal;
                lineRefused_ = true;
                return nullptr;
            }
            last_ = &e;
            return &e.Line;
        }
        if (current_ && current_->Last) {
            error_ = current_->Error;
            return nullptr;
        }
        if (!threaded_) {
            if (!current_) current_ = free_.front();
            Fill(*current_);
            next_ = 0;
            continue;
        }
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (current_) free_.push_back(current_);
            changed_.notify_all();
            changed_.wait(lock, [&] { return !full_.empty(); });
            current_ = full_.front();
            full_.pop_front();
        }
        next_ = 0;
    }
}

}  // namespace reduce
