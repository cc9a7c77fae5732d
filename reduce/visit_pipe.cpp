// The two sides of the visits' pipe.
#include "reduce/visit_pipe.h"

#include <system_error>

namespace reduce {

VisitPipe::VisitPipe(const VisitNames& names) : given_(names) {}

VisitPipe::~VisitPipe() { Stop(); }

void VisitPipe::Start(VisitSink& to, Say say, bool threaded) {
    to_ = &to;
    say_ = std::move(say);
    if (!threaded) return;
    relay_ = std::make_unique<BlockRelay<Block>>(Blocks, [](Block& b) { b.Events.reserve(BlockEvents); });
    filling_ = relay_->First();
    try {
        thread_ = std::thread([this] { Run(); });
        threaded_ = true;
    } catch (const std::system_error&) {
        filling_ = nullptr;
    }
}

void VisitPipe::NewNames(bool now) {
    // Most visits bring no new name.
    if (objectsSent_ == given_.Objects.size() && filtersSent_ == given_.Filters.size() &&
        filesSent_ == given_.Files.size())
        return;
    // Each list of names only grows: what is past `sent` is new.
    auto pass = [&](const std::vector<std::string>& from, std::vector<std::string>& to, std::size_t& sent, Kind kind) {
        for (; sent < from.size(); ++sent) {
            bool sky = kind == Kind::Object && given_.ObjectIsSky[sent];
            if (now) {
                to.push_back(from[sent]);
                if (kind == Kind::Object) names_.ObjectIsSky.push_back(sky);
                continue;
            }
            Event& e = Add(kind);
            e.Sky = sky;
            e.Index = filling_->Texts.size();
            filling_->Texts.push_back(from[sent]);
        }
    };
    pass(given_.Objects, names_.Objects, objectsSent_, Kind::Object);
    pass(given_.Filters, names_.Filters, filtersSent_, Kind::Filter);
    pass(given_.Files, names_.Files, filesSent_, Kind::File);
}

VisitPipe::Event& VisitPipe::Add(Kind kind) {
    if (filling_->Events.size() >= BlockEvents) Hand(false);
    filling_->Events.emplace_back();
    filling_->Events.back().Kind = kind;
    return filling_->Events.back();
}

void VisitPipe::OnVisit(const Visit& v) {
    NewNames(!threaded_);
    if (!threaded_) {
        to_->OnVisit(v);
        return;
    }
    Add(Kind::Visit).Visit = v;
}

void VisitPipe::OnBreak(const VisitBreak& b) {
    NewNames(!threaded_);
    if (!threaded_) {
        to_->OnBreak(b);
        return;
    }
    // Added first: handing the block on may come with it.
    Event& e = Add(Kind::Break);
    e.Index = filling_->Breaks.size();
    filling_->Breaks.push_back(b);
}

void VisitPipe::Message(const std::string& text) {
    if (!threaded_) {
        say_(text);
        return;
    }
    Event& e = Add(Kind::Message);
    e.Index = filling_->Texts.size();
    filling_->Texts.push_back(text);
}

// The block being filled to the far side, and (unless it is the last) a
// free one to fill next.
void VisitPipe::Hand(bool last) {
    filling_->Last = last;
    filling_ = relay_->Hand(filling_, last);
}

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

void VisitPipe::Run() {
    relay_->Serve([this](Block& block) {
        Play(block);
        bool last = block.Last;
        block.Clear();
        return last;
    });
}

void VisitPipe::Stop() {
    if (!threaded_) return;
    Hand(true);
    thread_.join();
    threaded_ = false;
}

}  // namespace reduce
