// A few threads that take work in the order it is posted and say when each
// piece is done, so that the one who posted it can wait for its results in
// that order while the later pieces go on. Each thread has a number (from
// 0), for the room of its own the work may use.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace reduce {

class WorkCrew {
public:
    // One piece of work, done by whichever thread takes it first.
    struct Piece {
        virtual ~Piece() = default;
        virtual void Do(std::size_t worker) = 0;
        bool Done = false;   // under the crew's lock
    };

    // Starts `workers` threads; fewer where not all can be started (Size).
    explicit WorkCrew(std::size_t workers);
    // Waits for the threads to finish what was posted.
    ~WorkCrew();
    WorkCrew(const WorkCrew&) = delete;
    WorkCrew& operator=(const WorkCrew&) = delete;

    std::size_t Size() const { return threads_.size(); }
    // The piece must stay until it is done.
    void Post(Piece& piece);
    // Returns once the piece is done.
    void Wait(const Piece& piece);
    bool IsDone(const Piece& piece);

    // Threads worth starting beside `busy` others on this machine, at most `most`.
    static std::size_t Spare(std::size_t busy, std::size_t most);

private:
    void Run(std::size_t worker);

    std::mutex mutex_;
    std::condition_variable posted_, done_;
    std::deque<Piece*> waiting_;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace reduce
