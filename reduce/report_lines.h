// The report's lines made and written on a thread of their own, in the
// order the sequences come, while the reduction goes on: making a line's
// numbers is a good part of what reducing a sequence costs. Only what a
// line needs of each sequence is handed over, a few blocks at a time, so
// memory does not grow with the night. Where no thread can be started the
// lines are written as they come.
#pragma once

#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

#include "reduce/aavso_report.h"
#include "reduce/block_relay.h"
#include "reduce/output_file.h"
#include "reduce/pep_reduction.h"

namespace reduce {

class ReportLines {
public:
    // `out` is written by the lines' thread alone until Finish.
    ReportLines(OutputFile& out, ReportSettings settings, char delimiter, bool threaded = true);
    ~ReportLines();
    ReportLines(const ReportLines&) = delete;
    ReportLines& operator=(const ReportLines&) = delete;

    void Add(const SequenceResult& s);
    // Writes what is still in hand and waits until it is written.
    void Finish();

    static constexpr std::size_t BlockLines = 256;
    static constexpr std::size_t Blocks = 8;

private:
    struct Block {
        std::vector<SequenceResult> Sequences;
        bool Last = false;
    };

    OutputFile& out_;
    ReportSettings settings_;
    char delimiter_;
    BlockPipe<Block> pipe_;
};

}  // namespace reduce
