/*
 * Runs jobs one at a time, in the order given, on a thread of its own. Run queues a job; Loop
 * calls it under board_, puts the function it returns into done_ and writes a byte that makes the
 * pipe readable. Deliver then calls those functions on its caller's thread. queue_ guards the
 * lists, flags and count they share.
 */
#include "indi/board_thread.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace pmx_indi {

BoardThread::BoardThread() {
    if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("no pipe for the board thread");
    thread_ = std::thread([this] { Loop(); });
}

BoardThread::~BoardThread() {
    {
        std::lock_guard<std::mutex> lock(queue_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    close(pipe_[0]);
    close(pipe_[1]);
}

void BoardThread::Run(Job job) {
    {
        std::lock_guard<std::mutex> lock(queue_);
        jobs_.push_back(std::move(job));
        ++pending_;
    }
    wake_.notify_all();
}

bool BoardThread::Busy() const {
    std::lock_guard<std::mutex> lock(queue_);
    return pending_ > 0;
}

void BoardThread::Loop() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(queue_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Stopping comes before queued jobs, which are dropped; a job already running is
            // finished first, as the destructor joins.
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            running_ = true;
        }
        std::function<void()> result;
        {
            std::lock_guard<std::mutex> board(board_);
            // The jobs report their own failures; anything that still
            // escapes must not end the driver with the board half driven.
            try {
                result = job();
            } catch (...) {
                result = nullptr;
            }
        }
        {
            std::lock_guard<std::mutex> lock(queue_);
            done_.push_back(std::move(result));
            running_ = false;
        }
        ended_.notify_all();
        const char byte = 1;
        // A full pipe fails with EAGAIN and ends the loop; the lost byte does no harm, since the
        // pipe is readable already.
        while (write(pipe_[1], &byte, 1) < 0 && errno == EINTR) {
        }
    }
}

void BoardThread::Finish() {
    std::unique_lock<std::mutex> lock(queue_);
    // With one job running and three queued, pending_ goes from 4 to 1; that last one counts until
    // Deliver takes its result.
    pending_ -= static_cast<int>(jobs_.size());
    jobs_.clear();
    ended_.wait(lock, [this] { return !running_; });
}

void BoardThread::Deliver() {
    char bytes[64];
    // Emptied before done_ is read, so a result stored later leaves its own byte.
    while (read(pipe_[0], bytes, sizeof bytes) > 0) {
    }
    for (;;) {
        std::function<void()> result;
        {
            std::lock_guard<std::mutex> lock(queue_);
            if (done_.empty()) return;
            result = std::move(done_.front());
            done_.pop_front();
            --pending_;
        }
        // Called with queue_ released, so a result may call Run or Busy.
        if (result) result();
    }
}

}  // namespace pmx_indi
