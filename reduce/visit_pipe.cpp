// The two sides of the visits' pipe.
#include "reduce/visit_pipe.h"

namespace reduce {

VisitPipe::VisitPipe(const VisitNames& names) : given_(names) {}

// The far side uses names_, to_ and say_ through Play, so it must be done before they are
// destroyed.
VisitPipe::~VisitPipe() { Stop(); }

// Must be called before the first visit, as to_ is null until then. The sink is kept by pointer
// and has to outlive its use here. Both to_ and say_ are set before the thread starts, since Play
// reads them there.
void VisitPipe::Start(VisitSink& to, Say say, bool threaded) {
    to_ = &to;
    say_ = std::move(say);
    if (!threaded) return;
    pipe_.Start(
        Blocks, [](Block& b) { b.Events.reserve(BlockEvents); },
        [this](Block& b) {
            Play(b);
            b.Clear();
        });
}

void VisitPipe::NewNames(bool now) {
    // Most visits bring no new name.
    if (objectsSent_ == given_.Objects.size() && filtersSent_ == given_.Filters.size() &&
        filesSent_ == given_.Files.size())
        return;
    // Each list of names only grows: what is past `sent` is new.
    auto pass = [&](const std::vector<std::string>& from, std::vector<std::string>& to, std::size_t& sent, Kind kind) {
        // The counters serve both ways of passing names, so after Stop only names not yet sent are
        // added. With 3 of 5 sent, those at 3 and 4 follow.
        for (; sent < from.size(); ++sent) {
            bool sky = kind == Kind::Object && given_.ObjectIsSky[sent];
            if (now) {
                to.push_back(from[sent]);
                if (kind == Kind::Object) names_.ObjectIsSky.push_back(sky);
                continue;
            }
            Event& e = Add(kind);
            e.Sky = sky;
            e.Index = pipe_.Filling().Texts.size();
            pipe_.Filling().Texts.push_back(from[sent]);
        }
    };
    pass(given_.Objects, names_.Objects, objectsSent_, Kind::Object);
    pass(given_.Filters, names_.Filters, filtersSent_, Kind::Filter);
    pass(given_.Files, names_.Files, filesSent_, Kind::File);
}

VisitPipe::Event& VisitPipe::Add(Kind kind) {
    // A full block goes before the new event is made, so the event lands in the same block as the
    // text or break its index points to. The reference returned holds only until the next Add.
    if (pipe_.Filling().Events.size() >= BlockEvents) pipe_.Hand();
    pipe_.Filling().Events.emplace_back();
    pipe_.Filling().Events.back().Kind = kind;
    return pipe_.Filling().Events.back();
}

void VisitPipe::OnVisit(const Visit& v) {
    // Names go ahead of the visit, so the sink does not meet an index that names_ lacks.
    NewNames(!pipe_.Running());
    if (!pipe_.Running()) {
        to_->OnVisit(v);
        return;
    }
    Add(Kind::Visit).Visit = v;
}

void VisitPipe::OnBreak(const VisitBreak& b) {
    NewNames(!pipe_.Running());
    if (!pipe_.Running()) {
        to_->OnBreak(b);
        return;
    }
    // Added first: handing the block on may come with it.
    Event& e = Add(Kind::Break);
    e.Index = pipe_.Filling().Breaks.size();
    pipe_.Filling().Breaks.push_back(b);
}

void VisitPipe::Message(const std::string& text) {
    if (!pipe_.Running()) {
        say_(text);
        return;
    }
    Event& e = Add(Kind::Message);
    e.Index = pipe_.Filling().Texts.size();
    pipe_.Filling().Texts.push_back(text);
}

// Names are appended in the order the giving side found them, which keeps an index meaning the
// same name on both sides.
void VisitPipe::Play(const Block& block) {
    for (const Event& e : block.Events) {
        switch (e.Kind) {
        case Kind::Visit: to_->OnVisit(e.Visit); break;
        case Kind::Break: to_->OnBreak(block.Breaks[e.Index]); break;
        case Kind::Message: say_(block.Texts[e.Index]); break;
        case Kind::Object:
            names_.Objects.push_back(block.Texts[e.Index]);
            names_.ObjectIsSky.push_back(e.Sky);
            break;
        case Kind::Filter: names_.Filters.push_back(block.Texts[e.Index]); break;
        case Kind::File: names_.Files.push_back(block.Texts[e.Index]); break;
        }
    }
}

void VisitPipe::Stop() { pipe_.Finish(); }

}  // namespace reduce
