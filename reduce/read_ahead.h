// A data file's lines read and taken apart on a thread of their own, a few
// blocks of lines ahead of the one that uses them, so that reading the
// night and reducing it go on side by side; a record line's readings are
// worked out there too (record_readings.h). The lines come in the file's
// order, each refused line in its place, exactly as DataFileReader gives
// them; only a few blocks are held at a time, so memory does not grow with
// the file. Where no thread can be started the lines are read as they are
// asked for.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "reduce/data_file_reader.h"
#include "reduce/record_readings.h"

namespace reduce {

class ReadAhead {
public:
    // `threaded` false reads each block when it is needed, on the caller's
    // thread (the same lines, for tests and where threads are scarce).
    explicit ReadAhead(bool threaded = true);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // As DataFileReader's.
    bool Open(const std::string& path);
    void OpenText(std::string name, std::string text);

    // The next line that carries something; it and the views in it hold
    // until the next call. Nothing at the end of the file and at a refused
    // line, as DataFileReader::Next.
    const DataLine* Next();
    // The readings of the record line Next gave last, worked out ahead.
    const RecordReadings& Readings() const { return last_->Readings; }
    const std::string& Error() const { return error_; }
    bool LineRefused() const { return lineRefused_; }
    void SkipRefused() {
        if (!lineRefused_) return;
        lineRefused_ = false;
        error_.clear();
    }

    // Lines a block holds at most, and blocks there are (one being used,
    // the others being read or waiting).
    static constexpr std::size_t BlockLines = 1024;
    static constexpr std::size_t Blocks = 16;

private:
    struct Entry {
        DataLine Line;
        RecordReadings Readings;   // of a record line
        std::string Refusal;       // "FILE:LINE: expected ..." for a refused line
    };
    struct Block {
        std::vector<Entry> Entries;   // the first `used` hold this block's lines
        std::size_t Used = 0;
        std::string Text;             // what the lines' views point into
        bool Last = false;            // the file ends after it
        std::string Error;            // with `last`: why the reading stopped (empty at the file's end)
    };

    void Start();
    void Fill(Block& block);
    void Run();

    DataFileReader reader_;
    DayOfDate days_;               // the reading thread's
    bool threaded_;
    std::vector<std::unique_ptr<Block>> blocks_;
    // Between the threads, under mutex_: blocks read and waiting, blocks
    // free to be read into, and whether the reading is to stop.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Block*> full_, free_;
    bool stop_ = false;
    std::thread thread_;
    // The caller's side.
    Block* current_ = nullptr;
    std::size_t next_ = 0;
    const Entry* last_ = nullptr;
    std::string error_;
    bool lineRefused_ = false;
};

}  // namespace reduce
