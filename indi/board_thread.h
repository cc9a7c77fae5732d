// The board's own thread. INDI's event loop must keep answering clients
// while a gate, a series or the seven seconds of homing run, so everything
// that touches the board runs here, one job at a time, under the one mutex
// that guards the board. What a job found goes back to the event loop as a
// function: the thread writes a byte to a pipe the event loop watches, and
// the event loop runs the finished jobs' results in order.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace pmx_indi {

class BoardThread {
public:
    // Runs on the board thread; gives what the event loop is to do with the result.
    using Job = std::function<std::function<void()>()>;

    BoardThread();
    ~BoardThread();   // waits for the job running; those not started are dropped
    BoardThread(const BoardThread&) = delete;
    BoardThread& operator=(const BoardThread&) = delete;

    // Queues a job behind those already queued.
    void Run(Job job);
    // A job is queued or running, or its result has not been delivered yet.
    bool Busy() const;
    // Drops the jobs not started and waits until the one running has ended
    // (its result is then ready to Deliver).
    void Finish();

    // The descriptor the event loop watches, and what it calls when it is
    // readable: the results of the jobs that have finished.
    int ReadyDescriptor() const { return pipe_[0]; }
    void Deliver();

private:
    void Loop();

    mutable std::mutex queue_;
    std::condition_variable wake_;
    std::condition_variable ended_;   // a job has ended
    std::deque<Job> jobs_;
    std::deque<std::function<void()>> done_;
    int pending_ = 0;         // queued, running or undelivered
    bool stopping_ = false;
    bool running_ = false;
    std::mutex board_;        // held while a job drives the board
    int pipe_[2] = {-1, -1};
    std::thread thread_;
};

}  // namespace pmx_indi
