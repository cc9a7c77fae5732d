// Blocks handed from one thread to another in the order they were filled,
// and handed back once used, to be filled again: only a few are in hand at
// a time, so memory does not grow with the night. The filling side hands a
// block over and gets the next to fill, waiting while none is free; the
// far side takes the blocks in order, waiting while none is full.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace reduce {

template <typename Block>
class BlockRelay {
public:
    // `blocks` blocks, each made ready by `prepare` once.
    template <typename Prepare>
    BlockRelay(std::size_t blocks, Prepare prepare) {
        for (std::size_t i = 0; i < blocks; ++i) {
            blocks_.push_back(std::make_unique<Block>());
            prepare(*blocks_.back());
            free_.push_back(blocks_.back().get());
        }
    }
    BlockRelay(const BlockRelay&) = delete;
    BlockRelay& operator=(const BlockRelay&) = delete;

    // The filling side: the block to fill first, then each next one as the
    // full one is handed over (none after the last).
    Block* First() { return Next(); }
    Block* Hand(Block* full, bool last) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            full_.push_back(full);
        }
        filled_.notify_one();
        return last ? nullptr : Next();
    }

    // The far side: each full block in turn to `use`, which says whether it
    // was the last, and back to be filled again.
    template <typename Use>
    void Serve(Use use) {
        for (;;) {
            Block* block = Take();
            bool last = use(*block);
            Return(block);
            if (last) return;
        }
    }
    // Or one at a time: the next full block, and back once used.
    Block* Take() {
        std::unique_lock<std::mutex> lock(mutex_);
        filled_.wait(lock, [&] { return !full_.empty(); });
        Block* block = full_.front();
        full_.pop_front();
        return block;
    }
    void Return(Block* used) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            free_.push_back(used);
        }
        freed_.notify_one();
    }

private:
    Block* Next() {
        std::unique_lock<std::mutex> lock(mutex_);
        freed_.wait(lock, [&] { return !free_.empty(); });
        Block* block = free_.front();
        free_.pop_front();
        return block;
    }

    std::vector<std::unique_ptr<Block>> blocks_;
    std::mutex mutex_;
    std::condition_variable filled_, freed_;   // one side waits on each
    std::deque<Block*> full_, free_;
};

// A relay with its far side's thread: blocks filled on this side are used
// there, in order. A block has a `Last` flag, which the pipe sets. Where
// no thread can be started the pipe is not running, and its owner does the
// work itself.
template <typename Block>
class BlockPipe {
public:
    BlockPipe() = default;
    ~BlockPipe() { Finish(); }
    BlockPipe(const BlockPipe&) = delete;
    BlockPipe& operator=(const BlockPipe&) = delete;

    // `blocks` blocks, each made ready by `prepare`; `use` is given each
    // full one in turn on the far side (and empties it).
    template <typename Prepare, typename Use>
    void Start(std::size_t blocks, Prepare prepare, Use use) {
        relay_ = std::make_unique<BlockRelay<Block>>(blocks, prepare);
        filling_ = relay_->First();
        try {
            thread_ = std::thread([this, use]() mutable {
                relay_->Serve([&](Block& block) {
                    bool last = block.Last;
                    use(block);
                    return last;
                });
            });
            running_ = true;
        } catch (const std::system_error&) {
            filling_ = nullptr;
        }
    }
    bool Running() const { return running_; }
    Block& Filling() { return *filling_; }
    // The block being filled to the far side, and a free one to fill next.
    void Hand() {
        filling_->Last = false;
        filling_ = relay_->Hand(filling_, false);
    }
    // What is in hand to the far side; returns once it is used.
    void Finish() {
        if (!running_) return;
        filling_->Last = true;
        relay_->Hand(filling_, true);
        filling_ = nullptr;
        thread_.join();
        running_ = false;
    }

private:
    std::unique_ptr<BlockRelay<Block>> relay_;
    Block* filling_ = nullptr;
    std::thread thread_;
    bool running_ = false;
};

}  // namespace reduce
