// The crew's threads.
#include "reduce/work_crew.h"

#include <algorithm>
#include <system_error>

namespace reduce {

// A thread that cannot be started ends the loop and the ones before it stay, so Size() may be less
// than asked, even 0; with none, a posted piece is never taken.
WorkCrew::WorkCrew(std::size_t workers) {
    for (std::size_t i = 0; i < workers; ++i) {
        try {
            threads_.emplace_back([this, i] { Run(i); });
        } catch (const std::system_error&) {
            break;
        }
    }
}

WorkCrew::~WorkCrew() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock, so a worker between its test and its sleep cannot miss the wake-up.
        stop_ = true;
    }
    posted_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void WorkCrew::Post(Piece& piece) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        piece.Done = false;
        waiting_.push_back(&piece);
    }
    posted_.notify_one();
}

void WorkCrew::Wait(const Piece& piece) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return piece.Done; });
}

bool WorkCrew::IsDone(const Piece& piece) {
    std::lock_guard<std::mutex> lock(mutex_);
    return piece.Done;
}

void WorkCrew::Run(std::size_t worker) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        posted_.wait(lock, [&] { return stop_ || !waiting_.empty(); });
        // What was posted is done before the crew goes.
        if (waiting_.empty()) return;
        Piece* piece = waiting_.front();
        waiting_.pop_front();
        // The work runs unlocked, so other threads can take pieces and new ones can be posted
        // meanwhile.
        lock.unlock();
        piece->Do(worker);
        lock.lock();
        piece->Done = true;
        // Several callers may wait for different pieces, so all look again.
        done_.notify_all();
    }
}

std::size_t WorkCrew::Spare(std::size_t busy, std::size_t most) {
    std::size_t cores = std::thread::hardware_concurrency();
    // Compared before subtracting, as the counts are unsigned: 8 cores, 3 busy and most 4 give 4;
    // an unknown core count of 0 gives 0.
    return cores > busy ? std::min(cores - busy, most) : 0;
}

}  // namespace reduce
