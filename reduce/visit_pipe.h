// Visits handed from the thread that reads the night to a thread that
// reduces them, so that building the visits and reducing them go on side by
// side. The visits, the breaks and the messages of the reading (a bad line,
// a file given twice) reach the far side in the order they were given, so
// what the reduction says comes out among them exactly as if one thread had
// done it all. The far side keeps its own copy of the names the visits'
// indices stand for, brought up to date before each visit. A few blocks of
// them are in hand at a time: memory does not grow with the night.
//
// Once Stop has been called (or where no thread can be started) each visit
// goes straight on, on the caller's thread.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "reduce/block_relay.h"
#include "reduce/visits.h"

namespace reduce {

class VisitPipe : public VisitSink {
public:
    using Say = std::function<void(const std::string&)>;

    // `names` are the builder's, read on the giving side only.
    explicit VisitPipe(const VisitNames& names);
    ~VisitPipe() override;
    VisitPipe(const VisitPipe&) = delete;
    VisitPipe& operator=(const VisitPipe&) = delete;

    // The names as the far side sees them: a sink there is made on them.
    const VisitNames& Names() const { return names_; }
    // Starts the far side: `to` takes the visits and breaks, `say` the
    // messages. Without a thread they go on at once.
    void Start(VisitSink& to, Say say, bool threaded = true);

    void OnVisit(const Visit& v) override;
    void OnBreak(const VisitBreak& b) override;
    // A message, said in its place among the visits.
    void Message(const std::string& text);

    // Hands on what is still in hand and waits for the far side to be done
    // with it; from then on everything goes straight on.
    void Stop();

    static constexpr std::size_t BlockEvents = 512;
    static constexpr std::size_t Blocks = 16;

private:
    enum class Kind : unsigned char { Visit, Break, Message, Object, Filter, File };
    struct Event {
        VisitPipe::Kind Kind = VisitPipe::Kind::Visit;
        bool Sky = false;        // of an Object: it is a sky reading's name
        std::size_t Index = 0;   // into the block's breaks or texts
        reduce::Visit Visit;
    };
    struct Block {
        std::vector<Event> Events;
        std::vector<VisitBreak> Breaks;
        std::vector<std::string> Texts;
        bool Last = false;
        void Clear() {
            Events.clear();
            Breaks.clear();
            Texts.clear();
            Last = false;
        }
    };

    // The names the builder has found since the last visit: into the
    // block, or (`now`) straight into the far side's copy.
    void NewNames(bool now);
    Event& Add(Kind kind);
    void Play(const Block& block);

    const VisitNames& given_;
    VisitNames names_;
    std::size_t objectsSent_ = 0, filtersSent_ = 0, filesSent_ = 0;
    VisitSink* to_ = nullptr;
    Say say_;
    BlockPipe<Block> pipe_;
};

}  // namespace reduce
