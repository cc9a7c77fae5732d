// The reading thread, the parse workers and the blocks they hand on.
//
// Every block goes through the same hands: taken from `free_` by the
// reading thread, which fills it with the file's next lines and puts it on
// `inOrder_` and `toParse_`; taken from `toParse_` by a worker, which
// parses it and marks it; taken from the front of `inOrder_` by the caller
// once it is marked, and given back to `free_` when the caller has gone
// through it. The caller waits on the front block alone, so the lines come
// in the file's order however the workers finish.
#include "reduce/read_ahead.h"

#include <algorithm>
#include <system_error>

namespace reduce {

namespace {

// Entries the caller asks for before it comes to them.
constexpr std::size_t PrefetchAhead = 8;

// A block is ended once its text is past this: the lines of a block are
// kept whole, so a long line or two may take it beyond.
constexpr std::size_t BlockText = 128 * 1024;

}  // namespace

unsigned ReadAhead::ParseWorkers(unsigned cores) { return cores > 3 ? std::min(cores - 3, 4u) : 0; }

ReadAhead::ReadAhead(bool threaded) : ReadAhead(threaded, ParseWorkers(std::thread::hardware_concurrency())) {}

ReadAhead::ReadAhead(bool threaded, unsigned workers, std::size_t blockLines)
    : threaded_(threaded), wantedWorkers_(workers), blockLines_(std::max<std::size_t>(blockLines, 1)) {}

ReadAhead::~ReadAhead() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    room_.notify_all();
    work_.notify_all();
    if (reader_.joinable()) reader_.join();
    for (std::thread& worker : workers_) worker.join();
}

bool ReadAhead::Open(const std::string& path) {
    if (!lines_.Open(path)) {
        error_ = lines_.Error();
        return false;
    }
    Start();
    return true;
}

void ReadAhead::OpenText(std::string name, std::string text) {
    lines_.OpenText(std::move(name), std::move(text));
    Start();
}

void ReadAhead::Start() {
    name_ = lines_.Name();
    for (std::size_t i = 0; i < Blocks; ++i) {
        blocks_.push_back(std::make_unique<Block>());
        blocks_.back()->Text.reserve(BlockText);
        free_.push_back(blocks_.back().get());
    }
    if (!threaded_) return;
    // As many workers as can be started; none, and the reading thread
    // parses the lines itself.
    try {
        while (workers_.size() < wantedWorkers_) workers_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
    }
    try {
        reader_ = std::thread([this] { Read(); });
    } catch (const std::system_error&) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        work_.notify_all();
        for (std::thread& worker : workers_) worker.join();
        workers_.clear();
        stop_ = false;
        threaded_ = false;
    }
}

// The file's next lines into a block, as they are, until it is full or the
// file ends.
void ReadAhead::Split(Block& block) {
    block.Text.clear();
    block.Raw.clear();
    block.Last = false;
    block.Error.clear();
    block.Parsed = false;
    std::string_view text;
    while (block.Raw.size() < blockLines_ && block.Text.size() <= BlockText) {
        if (!lines_.Next(text)) {
            block.Last = true;
            block.Error = lines_.Error();
            return;
        }
        block.Raw.push_back({block.Text.size(), text.size(), lines_.Number()});
        block.Text.append(text);
    }
}

// A block's lines taken apart, the record lines' readings worked out.
void ReadAhead::Parse(Block& block, DayOfDate& days) const {
    block.Used = 0;
    double first = 0, last = 0;
    for (const RawLine& raw : block.Raw) {
        if (block.Used == block.Entries.size()) block.Entries.emplace_back();
        Entry& e = block.Entries[block.Used];
        e.Refusal.clear();
        DataLine& line = e.Line;
        std::string_view text(block.Text.data() + raw.At, raw.Size);
        switch (TakeDataLine(text, raw.Number, name_, line, e.Refusal)) {
        case LineTaken::Blank: continue;
        case LineTaken::Refused: ++block.Used; continue;
        case LineTaken::Line: break;
        }
        ++block.Used;
        if (line.Kind == LineKind::Record) {
            WorkOutReadings(line.Record, days.Of(line.Record.Date), e.Readings);
            for (int k = 0; k < e.Readings.Count; ++k) {
                double jd = e.Readings.JdMiddle[static_cast<std::size_t>(k)];
                if (first == 0 || jd < first) first = jd;
                if (jd > last) last = jd;
            }
        } else {
            // An entry used before may still hold a record's views into
            // the text this block had then.
            line.Record.Object = line.Record.Filter = line.Record.Comments = {};
        }
    }
    if (timesRead_ && first != 0) timesRead_(first, last);
}

void ReadAhead::Read() {
    bool parse = workers_.empty();
    for (;;) {
        Block* block = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            room_.wait(lock, [&] { return stop_ || !free_.empty(); });
            if (stop_) return;
            block = free_.front();
            free_.pop_front();
        }
        Split(*block);
        if (parse) Parse(*block, days_);
        bool last = block->Last;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            inOrder_.push_back(block);
            if (parse) block->Parsed = true;
            else toParse_.push_back(block);
            if (last) readDone_ = true;
        }
        if (parse) {
            ready_.notify_one();
        } else if (last) {
            work_.notify_all();
        } else {
            work_.notify_one();
        }
        if (last) return;
    }
}

void ReadAhead::Work() {
    DayOfDate days;
    for (;;) {
        Block* block = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            work_.wait(lock, [&] { return stop_ || readDone_ || !toParse_.empty(); });
            if (stop_ || toParse_.empty()) return;
            block = toParse_.front();
            toParse_.pop_front();
        }
        Parse(*block, days);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            block->Parsed = true;
        }
        ready_.notify_one();
    }
}

const DataLine* ReadAhead::Next() {
    if (!error_.empty()) return nullptr;
    for (;;) {
        if (current_ && next_ < current_->Used) {
            // The entries were written on another core: asked for a few
            // lines ahead, they are here by the time they are used.
            if (next_ + PrefetchAhead < current_->Used) {
                const char* ahead = reinterpret_cast<const char*>(&current_->Entries[next_ + PrefetchAhead]);
                for (std::size_t at = 0; at < sizeof(Entry); at += 64) __builtin_prefetch(ahead + at);
            }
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
            Split(*current_);
            Parse(*current_, days_);
            next_ = 0;
            continue;
        }
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (current_) free_.push_back(current_);
            room_.notify_one();
            ready_.wait(lock, [&] { return !inOrder_.empty() && inOrder_.front()->Parsed; });
            current_ = inOrder_.front();
            inOrder_.pop_front();
        }
        next_ = 0;
    }
}

}  // namespace reduce
