// The visits' pipe between the reading and the reducing thread: visits,
// breaks and messages arrive in the order given, over many blocks, with the
// names of each visit known on the far side when it arrives; after Stop
// they go straight on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reduce/visit_pipe.h"

namespace reduce {
namespace {

// What the far side saw, names looked up as each visit came.
struct Recorder : VisitSink {
    explicit Recorder(const VisitNames& n) : Names(n) {}
    static std::string Of(const std::vector<std::string>& list, std::size_t i) {
        return i < list.size() ? list[i] : "?";
    }
    void OnVisit(const Visit& v) override {
        bool sky = v.Object < Names.ObjectIsSky.size() && Names.ObjectIsSky[v.Object];
        Seen.push_back("visit " + Of(Names.Objects, v.Object) + (sky ? " (sky) " : " ") + Of(Names.Filters, v.Filter) +
                       " " + Of(Names.Files, v.File) + " " + std::to_string(v.FirstLine));
    }
    void OnBreak(const VisitBreak& b) override {
        Seen.push_back("break " + std::to_string(static_cast<int>(b.Kind)) + " " + std::to_string(b.Line) + " " +
                       b.Observer);
    }
    const VisitNames& Names;
    std::vector<std::string> Seen;
};

// A night of visits whose names appear as a builder would find them.
template <class Sink, class Say>
void Night(VisitNames& names, Sink& sink, Say say) {
    for (int i = 0; i < 20000; ++i) {
        if (i % 1200 == 0) {
            names.Files.push_back("NIGHT" + std::to_string(i) + ".RAW");
            VisitBreak b;
            b.File = static_cast<std::uint16_t>(names.Files.size() - 1);
            b.Line = i;
            b.Observer = "OBSERVER " + std::to_string(i);
            sink.OnBreak(b);
        }
        if (i % 333 == 7) say("bad line " + std::to_string(i));
        Visit v;
        v.Object = static_cast<std::uint32_t>(i % 7 == 0 ? i % 50 : i % 3);
        while (names.Objects.size() <= v.Object) {
            names.Objects.push_back("STAR " + std::to_string(names.Objects.size()));
            names.ObjectIsSky.push_back(names.Objects.size() % 4 == 0);
        }
        v.Filter = static_cast<std::uint16_t>(i / 900);
        while (names.Filters.size() <= v.Filter) names.Filters.push_back("F" + std::to_string(names.Filters.size()));
        v.File = static_cast<std::uint16_t>(names.Files.size() - 1);
        v.FirstLine = static_cast<std::uint32_t>(i);
        sink.OnVisit(v);
    }
}

TEST(VisitPipe, HandsOnVisitsBreaksAndMessagesInOrderWithTheirNames) {
    VisitNames direct;
    Recorder expected(direct);
    Night(direct, expected, [&](const std::string& text) { expected.Seen.push_back(text); });
    // Twice what the pipe holds: the giving side waits for room.
    ASSERT_GT(expected.Seen.size(), 2 * VisitPipe::Blocks * VisitPipe::BlockEvents);

    for (bool threaded : {true, false}) {
        VisitNames given;
        VisitPipe pipe(given);
        Recorder far(pipe.Names());
        pipe.Start(far, [&](const std::string& text) { far.Seen.push_back(text); }, threaded);
        Night(given, pipe, [&](const std::string& text) { pipe.Message(text); });
        pipe.Stop();
        for (std::size_t i = 0; i < std::min(far.Seen.size(), expected.Seen.size()); ++i)
            ASSERT_EQ(far.Seen[i], expected.Seen[i]) << (threaded ? "threaded, " : "in turn, ") << "event " << i;
        EXPECT_EQ(far.Seen.size(), expected.Seen.size());

        // Stopped, a visit goes straight on, its new name with it.
        given.Objects.push_back("LATE");
        given.ObjectIsSky.push_back(false);
        Visit late;
        late.Object = static_cast<std::uint32_t>(given.Objects.size() - 1);
        pipe.OnVisit(late);
        ASSERT_FALSE(far.Seen.empty());
        EXPECT_EQ(far.Seen.back().rfind("visit LATE ", 0), 0u) << far.Seen.back();
    }
}

}  // namespace
}  // namespace reduce
