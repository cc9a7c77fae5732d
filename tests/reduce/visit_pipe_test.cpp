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
    explicit Recorder(const VisitNames& n) : names(n) {}
    static std::string Of(const std::vector<std::string>& list, std::size_t i) {
        return i < list.size() ? list[i] : "?";
    }
    void OnVisit(const Visit& v) override {
        bool sky = v.object < names.objectIsSky.size() && names.objectIsSky[v.object];
        seen.push_back("visit " + Of(names.objects, v.object) + (sky ? " (sky) " : " ") + Of(names.filters, v.filter) +
                       " " + Of(names.files, v.file) + " " + std::to_string(v.firstLine));
    }
    void OnBreak(const VisitBreak& b) override {
        seen.push_back("break " + std::to_string(static_cast<int>(b.kind)) + " " + std::to_string(b.line) + " " +
                       b.observer);
    }
    const VisitNames& names;
    std::vector<std::string> seen;
};

// A night of visits whose names appear as a builder would find them.
template <class Sink, class Say>
void Night(VisitNames& names, Sink& sink, Say say) {
    for (int i = 0; i < 5000; ++i) {
        if (i % 1200 == 0) {
            names.files.push_back("NIGHT" + std::to_string(i) + ".RAW");
            VisitBreak b;
            b.file = static_cast<std::uint16_t>(names.files.size() - 1);
            b.line = i;
            b.observer = "OBSERVER " + std::to_string(i);
            sink.OnBreak(b);
        }
        if (i % 333 == 7) say("bad line " + std::to_string(i));
        Visit v;
        v.object = static_cast<std::uint32_t>(i % 7 == 0 ? i % 50 : i % 3);
        while (names.objects.size() <= v.object) {
            names.objects.push_back("STAR " + std::to_string(names.objects.size()));
            names.objectIsSky.push_back(names.objects.size() % 4 == 0);
        }
        v.filter = static_cast<std::uint16_t>(i / 900);
        while (names.filters.size() <= v.filter) names.filters.push_back("F" + std::to_string(names.filters.size()));
        v.file = static_cast<std::uint16_t>(names.files.size() - 1);
        v.firstLine = static_cast<std::uint32_t>(i);
        sink.OnVisit(v);
    }
}

TEST(VisitPipe, HandsOnVisitsBreaksAndMessagesInOrderWithTheirNames) {
    VisitNames direct;
    Recorder expected(direct);
    Night(direct, expected, [&](const std::string& text) { expected.seen.push_back(text); });
    ASSERT_GT(expected.seen.size(), 4 * VisitPipe::BlockEvents);

    for (bool threaded : {true, false}) {
        VisitNames given;
        VisitPipe pipe(given);
        Recorder far(pipe.Names());
        pipe.Start(far, [&](const std::string& text) { far.seen.push_back(text); }, threaded);
        Night(given, pipe, [&](const std::string& text) { pipe.Message(text); });
        pipe.Stop();
        for (std::size_t i = 0; i < std::min(far.seen.size(), expected.seen.size()); ++i)
            ASSERT_EQ(far.seen[i], expected.seen[i]) << (threaded ? "threaded, " : "in turn, ") << "event " << i;
        EXPECT_EQ(far.seen.size(), expected.seen.size());

        // Stopped, a visit goes straight on, its new name with it.
        given.objects.push_back("LATE");
        given.objectIsSky.push_back(false);
        Visit late;
        late.object = static_cast<std::uint32_t>(given.objects.size() - 1);
        pipe.OnVisit(late);
        ASSERT_FALSE(far.seen.empty());
        EXPECT_EQ(far.seen.back().rfind("visit LATE ", 0), 0u) << far.seen.back();
    }
}

}  // namespace
}  // namespace reduce
