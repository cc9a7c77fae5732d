// A data file's lines read ahead of the one that uses them, so that reading
// the night and reducing it go on side by side. One thread reads the file
// and splits it into blocks of lines, a few parse workers take the blocks'
// lines apart and work out each record line's readings (record_readings.h),
// and the lines come to the caller in the file's order, each refused line
// in its place, exactly as DataFileReader gives them. Only a few blocks are
// held at a time, so memory does not grow with the file. Where no thread
// can be started the lines are read as they are asked for.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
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
    // Threaded, there are ParseWorkers() workers for this machine.
    explicit ReadAhead(bool threaded = true);
    // `workers` parse workers (0: the reading thread parses the lines
    // itself) and blocks of at most `blockLines` lines of the file.
    ReadAhead(bool threaded, unsigned workers, std::size_t blockLines = BlockLines);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Told, on the thread that parsed them, the first and last middle
    // times (JD) of each block's record readings, as they are read ahead:
    // for work that can be done before the readings reach the caller. Set
    // before Open.
    using TimesRead = std::function<void(double firstJd, double lastJd)>;
    void TellTimes(TimesRead tell) { timesRead_ = std::move(tell); }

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
    // The parse workers that were started.
    std::size_t Workers() const { return workers_.size(); }

    // Lines of the file a block holds at most, and blocks there are (one
    // being used, the others being read, parsed or waiting).
    static constexpr std::size_t BlockLines = 1024;
    static constexpr std::size_t Blocks = 16;

    // Parse workers for a machine of `cores` cores (0 when unknown): three
    // are left to the reading, the visits and the reduction, and more than
    // four workers would wait on the reading.
    static unsigned ParseWorkers(unsigned cores);

private:
    struct Entry {
        DataLine Line;
        RecordReadings Readings;   // of a record line
        std::string Refusal;       // "FILE:LINE: expected ..." for a refused line
    };
    struct RawLine {
        std::size_t At = 0, Size = 0;   // in the block's text
        long Number = 0;
    };
    struct Block {
        std::string Text;             // the block's lines as read; the views point into it
        std::vector<RawLine> Raw;
        std::vector<Entry> Entries;   // the first `Used` hold the lines that carry something
        std::size_t Used = 0;
        bool Last = false;            // the file ends after it
        std::string Error;            // with `Last`: why the reading stopped (empty at the file's end)
        bool Parsed = false;          // under mutex_ once the block is handed over
    };

    void Start();
    void Split(Block& block);
    void Parse(Block& block, DayOfDate& days) const;
    void Read();
    void Work();

    DataFileLines lines_;
    std::string name_;
    TimesRead timesRead_;
    DayOfDate days_;               // the caller's, or the reading thread's without workers
    bool threaded_;
    unsigned wantedWorkers_;
    std::size_t blockLines_;
    std::vector<std::unique_ptr<Block>> blocks_;
    // Between the threads, under mutex_: the blocks in the file's order as
    // they were read, those still to be parsed, those free to be read into,
    // whether the file has been read to its end, and whether to stop.
    std::mutex mutex_;
    std::condition_variable room_, work_, ready_;
    std::deque<Block*> inOrder_, toParse_, free_;
    bool readDone_ = false;
    bool stop_ = false;
    std::thread reader_;
    std::vector<std::thread> workers_;
    // The caller's side.
    Block* current_ = nullptr;
    std::size_t next_ = 0;
    const Entry* last_ = nullptr;
    std::string error_;
    bool lineRefused_ = false;
};

}  // namespace reduce
