// Sequences found among the visits as they come, and reduced step by step
// when they end.
//
// Each sequence closed is a job (sequence_job.h). Without workers it is
// reduced at once, where it closes. With workers it is handed to them, and
// what the reduction would have said from then on (its own messages, the
// later ones, the finished sets) waits in order behind it, so that the
// results and messages come out exactly as if one thread had done it all.
// The one thing a sequence takes from the one before it is the magnitudes
// of the entries carried over (the comparison visit it began on): these
// are worked out beforehand as the sequence before would work them out,
// and checked against what it did once it is done; where they differ (it
// was refused before it got there), the later sequence is reduced again
// with the right ones.
#include "reduce/pep_reduction.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <deque>
#include <limits>
#include <utility>

#include "formats/numbers.h"
#include "reduce/sequence_job.h"
#include "reduce/work_crew.h"

namespace reduce {

namespace {

constexpr std::uint32_t None = NoObject;
using Entry = SequenceEntry;

enum class Part : std::uint8_t { Sky, Foreign, Ignored, Variable, Comparison, Check, Either };

std::string Fixed(double value, int decimals) { return formats::FixedText(value, decimals); }

// The open sequence of one filter.
struct Stream {
    std::vector<Entry> Window;
    std::uint32_t Variable = None;
    std::vector<std::uint32_t> CStars;   // the comparison-like stars seen, at most two
    bool CheckSeen = false;
    std::vector<std::size_t> AwaitingStar;   // sky entries that belong to the next star visit
    std::size_t LastStar = NoEntry;          // the last star entry
    std::size_t Members = 0;
    double FirstJd = 0;                      // of the first member
    // With workers: the sequence it was carried from, and what came with it.
    std::shared_ptr<SequenceJob> From;
    std::vector<CarriedEntry> Carried;
};

struct PendingSet {
    const astro::Star* Variable = nullptr;
    double From = 0, To = 0;
    int Group = 0;
    std::vector<SequenceResult> Members;
};

// Sequences in the workers' hands at most, and their visits: memory stays
// bounded whatever the night's shape.
constexpr std::size_t MostJobsOut = 1024;
constexpr std::size_t MostEntriesOut = 1 << 16;
// The room of a sequence longer than this is let go once it is done:
// kept, it would hold the memory of the night's longest sequences.
constexpr std::size_t LongestKept = 256;
// Jobs, or their visits, a batch holds at most.
constexpr std::size_t BatchJobs = 64;
constexpr std::size_t BatchEntries = 2048;

}  // namespace

class NightReducer::State {
public:
    State(const VisitNames& names, const astro::SkyFile& stars, AirmassOf airmass, ReductionSink& out,
          ReductionSettings settings, ReductionWorkers workers)
        : names_(names), stars_(stars), airmass_(std::move(airmass)), out_(out), settings_(settings) {
        if (workers.Count > 0 && workers.Airmass) {
            crew_ = std::make_unique<WorkCrew>(workers.Count);
            for (std::size_t i = 0; i < crew_->Size(); ++i) {
                workerAirmass_.push_back(workers.Airmass());
                workerRoom_.emplace_back();
            }
            if (crew_->Size() == 0) crew_.reset();
        }
    }
    // The workers end first: what they were given is done.
    ~State() { crew_.reset(); }

    void OnVisit(const Visit& v);
    void OnBreak(const VisitBreak& b);
    void Finish() {
        CloseAll();
        Flush(std::numeric_limits<double>::infinity());
        Drain(true);
    }
    void Settle() { Drain(true); }
    void InOrder(std::function<void()> action);

private:
    // Jobs handed to a worker together: one alone is too little work to
    // wake a thread for.
    struct Batch : WorkCrew::Piece {
        explicit Batch(State& owner) : Owner(owner) {}
        void Do(std::size_t worker) override {
            for (SequenceJob* job : Jobs)
                ReduceSequence(*job, Owner.stars_, Owner.workerAirmass_[worker], Owner.settings_,
                               Owner.workerRoom_[worker]);
        }
        State& Owner;
        std::vector<SequenceJob*> Jobs;   // the steps hold them
        std::size_t Entries = 0;
    };
    // What is to be done, in order, once the jobs before it are.
    struct Step {
        enum class Kind : std::uint8_t { Saying, Job, Flush, Action };
        Kind Kind = Kind::Saying;
        SequenceSaying Saying;
        std::shared_ptr<SequenceJob> Job;
        std::shared_ptr<Batch> In;
        double Before = 0;
        std::function<void()> Action;
    };

    const astro::Star* StarOf(std::uint32_t object);
    Part PartOf(const Visit& v);
    const std::string& Name(std::uint32_t object) const { return names_.Objects[object]; }
    std::string Lines(const Visit& v) const;
    std::string Where(const Stream& s, std::uint16_t filter) const;
    bool IsCheck(const Stream& s, std::uint32_t object) const;
    void Close(std::uint16_t filter, bool carry);
    void CloseAll();
    std::shared_ptr<SequenceJob> MakeJob(Stream& s, std::uint16_t filter, std::uint32_t comparison,
                                         std::uint32_t check);
    void Carry(Stream& s, Stream& next, std::uint32_t comparison, std::uint32_t check,
               const std::shared_ptr<SequenceJob>& job);
    void AddResult(SequenceResult r);
    void FlushSets(double before);
    void Transform(PendingSet& set);
    void Finalise(SequenceResult& s);

    // In order: said, handed to the workers, the finished sets flushed.
    void Say(SayingKind kind, std::string text);
    void Post(const std::shared_ptr<SequenceJob>& job);
    void Flush(double before);
    // What is ready, or (`all`) everything; either way until the workers'
    // hands are within bounds.
    void Drain(bool all);
    void HandOver();
    // A job no one needs any more kept for the next, with its room.
    void Release(std::shared_ptr<SequenceJob>& job);
    void Tell(const SequenceSaying& said);
    // A job done: what it carried checked, its messages told, its result added.
    void Absorb(SequenceJob& job);

    const VisitNames& names_;
    const astro::SkyFile& stars_;
    AirmassOf airmass_;
    ReductionSink& out_;
    ReductionSettings settings_;
    std::vector<const astro::Star*> starOf_;   // by object; filled as objects appear
    std::vector<bool> looked_, told_;
    std::vector<std::pair<std::uint32_t, std::uint16_t>> toldOwnSky_;   // (object, filter) told once
    std::vector<Stream> streams_;              // by filter
    std::vector<bool> filterTold_;
    struct FilterBand {
        bool Looked = false;
        std::optional<astro::Band> Band;
    };
    std::vector<FilterBand> bandOf_;           // by filter, once looked up
    std::vector<PendingSet> sets_;
    int groups_ = 0;
    std::string lastObserver_, lastTelescope_;
    bool seenHeader_ = false;
    // The workers, each with its own airmass and room; none reduces here.
    std::unique_ptr<WorkCrew> crew_;
    std::vector<AirmassOf> workerAirmass_;
    std::vector<ReductionRoom> workerRoom_;
    // A queue: the steps from `stepsDone_` on are still to be done.
    std::vector<Step> steps_;
    std::size_t stepsDone_ = 0;
    bool Waiting() const { return stepsDone_ < steps_.size(); }
    std::shared_ptr<Batch> filling_;           // not yet handed over
    std::size_t jobsOut_ = 0, entriesOut_ = 0;
    // Room the reductions reuse, so that a sequence does not allocate it anew.
    ReductionRoom room_;
    std::vector<Entry> spareWindow_;
    std::vector<std::vector<Entry>> spareWindows_;
    std::vector<std::shared_ptr<SequenceJob>> spareJobs_;
    std::vector<std::uint32_t> spareCStars_;
    std::vector<std::size_t> spareAwaiting_;
    std::vector<double> values_, checks_;
    std::vector<SequenceResult> done_;
    std::vector<PendingSet> kept_;
    // The room of results handed on, for the next ones.
    struct Spare {
        std::vector<std::vector<ReducedVisit>> Visits;
        std::vector<std::vector<TimedValue>> Values;
        std::vector<std::string> Texts;
        std::vector<std::vector<SequenceResult>> Members;
    } spare_;
    template <typename T>
    static T Reuse(std::vector<T>& from) {
        if (from.empty()) return T();
        T room = std::move(from.back());
        from.pop_back();
        room.clear();
        return room;
    }
    void Recycle(SequenceResult& s);
};

const astro::Star* NightReducer::State::StarOf(std::uint32_t object) {
    if (object >= starOf_.size()) {
        starOf_.resize(object + 1, nullptr);
        looked_.resize(object + 1, false);
        told_.resize(object + 1, false);
    }
    if (!looked_[object]) {
        looked_[object] = true;
        if (!names_.ObjectIsSky[object]) starOf_[object] = astro::FindStar(stars_, names_.Objects[object]);
    }
    return starOf_[object];
}

Part NightReducer::State::PartOf(const Visit& v) {
    if (names_.ObjectIsSky[v.Object]) return Part::Sky;
    const astro::Star* star = StarOf(v.Object);
    if (!star) {
        if (!told_[v.Object]) {
            told_[v.Object] = true;
            std::string text = Name(v.Object) + " (" + names_.Files[v.File] + " " + Lines(v) + ")";
            if (v.Catalog == 'V')
                Say(SayingKind::Refusal, text + ": not in the star list, so its visits are not reduced");
            else if (v.Catalog == 'C')
                Say(SayingKind::Refusal,
                    text + ": not in the star list, so it is neither comparison nor check: the "
                           "sequences beside it are reduced without it");
            else
                Say(SayingKind::Note, text + ": not in the star list, not reduced");
        }
        // A C star the list lacks is passed over; any other star ends the sequence.
        return v.Catalog == 'C' ? Part::Ignored : Part::Foreign;
    }
    switch (star->Role) {
    case astro::StarRole::Variable: return Part::Variable;
    case astro::StarRole::Comparison: return Part::Comparison;
    case astro::StarRole::Check: return Part::Check;
    case astro::StarRole::Standard: return Part::Foreign;
    default: break;
    }
    if (v.Catalog == 'V') return Part::Variable;
    if (v.Catalog == 'C') return Part::Either;
    return Part::Foreign;
}

std::string NightReducer::State::Lines(const Visit& v) const {
    return v.FirstLine == v.LastLine ? "line " + std::to_string(v.FirstLine)
                                     : "lines " + std::to_string(v.FirstLine) + "-" + std::to_string(v.LastLine);
}

std::string NightReducer::State::Where(const Stream& s, std::uint16_t filter) const {
    std::string where;
    WriteWhere(where, s.Window, Name(s.Variable), names_.Filters[filter], names_.Files[FirstMember(s.Window).File]);
    return where;
}

// Whether a comparison-like star is the sequence's check, as far as the
// roles can be told yet.
bool NightReducer::State::IsCheck(const Stream& s, std::uint32_t object) const {
    const astro::Star* star = starOf_[object];
    if (star->Role == astro::StarRole::Check) return true;
    if (star->Role == astro::StarRole::Comparison) return false;
    for (std::uint32_t other : s.CStars)
        if (other != object && starOf_[other]->Role == astro::StarRole::Comparison) return true;
    // Two unnamed: the first seen is taken for the comparison until the
    // sequence ends, where the two cannot be told apart and are refused.
    return s.CStars.size() == 2 && s.CStars[1] == object && starOf_[s.CStars[0]]->Role != astro::StarRole::Check;
}

void NightReducer::State::OnVisit(const Visit& v) {
    if (v.Filter >= streams_.size()) {
        streams_.resize(v.Filter + 1u);
        filterTold_.resize(v.Filter + 1u, false);
    }
    if (v.Filter >= bandOf_.size()) bandOf_.resize(v.Filter + 1u);
    FilterBand& band = bandOf_[v.Filter];
    if (!band.Looked) band = {true, BandOfFilter(names_.Filters[v.Filter])};
    if (!band.Band) {
        if (!filterTold_[v.Filter]) {
            filterTold_[v.Filter] = true;
            Say(SayingKind::Note,
                "filter \"" + names_.Filters[v.Filter] + "\" is not one of U, B, V, R, I: not reduced");
        }
        return;
    }
    Stream& s = streams_[v.Filter];
    Part part = PartOf(v);
    if (part == Part::Ignored) return;
    if (part == Part::Foreign) {
        Close(v.Filter, false);
        return;
    }
    if (part == Part::Variable) {
        if (s.Variable != None && s.Variable != v.Object) Close(v.Filter, false);
        else if (s.CheckSeen) Close(v.Filter, true);
        s.Variable = v.Object;
    } else if (part != Part::Sky && std::find(s.CStars.begin(), s.CStars.end(), v.Object) == s.CStars.end()) {
        // A third comparison-like star, or a second one named for the
        // same part, belongs to another sequence.
        bool clash = s.CStars.size() == 2;
        for (std::uint32_t other : s.CStars)
            if (part != Part::Either && starOf_[other]->Role == starOf_[v.Object]->Role) clash = true;
        if (clash) Close(v.Filter, false);
        s.CStars.push_back(v.Object);
    }
    if (!v.Usable()) {
        Say(SayingKind::Note, Name(v.Object) + " in " + names_.Filters[v.Filter] + " at " +
                                            names_.Files[v.File] + " " + Lines(v) + ": no integration can be used (" +
                                            (v.LeftOutOverflow ? "the counter overflowed" : "no integration time") +
                                            "): visit left out");
        return;
    }
    if (v.LeftOutLine)
        Say(SayingKind::Note, Name(v.Object) + " in " + names_.Filters[v.Filter] +
                                            ": the integration at " + names_.Files[v.File] + " line " +
                                            std::to_string(v.LeftOutLine) + " " +
                                            (v.LeftOutOverflow ? "overflowed the counter" : "has no integration time") +
                                            ": left out of its visit");
    Entry e;
    e.Visit = v;
    e.IsSky = part == Part::Sky;
    std::size_t at = s.Window.size();
    if (part == Part::Sky) {
        bool next = std::string_view(Name(v.Object)) == std::string_view("SKYNEXT") || s.LastStar == NoEntry;
        if (next) s.AwaitingStar.push_back(at);
        else e.Owner = s.Window[s.LastStar].Visit.Object;
    } else {
        e.Star = starOf_[v.Object];
        if (part != Part::Variable && IsCheck(s, v.Object)) s.CheckSeen = true;
        e.Member = true;
        if (s.Members++ == 0) s.FirstJd = v.Jd;
        for (std::size_t k : s.AwaitingStar) s.Window[k].Owner = v.Object;
        s.AwaitingStar.clear();
        s.LastStar = at;
    }
    s.Window.push_back(e);
}

void NightReducer::State::OnBreak(const VisitBreak& b) {
    bool open = false;
    for (const Stream& s : streams_) open |= s.Members > 0 && s.Variable != None;
    if (b.Kind == VisitBreak::Kind::Gap && open)
        Say(SayingKind::Warning, names_.Files[b.File] + " line " + std::to_string(b.Line) + ": a gap of " +
                                               Fixed(b.GapMinutes, 0) + " minutes (more than " +
                                               Fixed(settings_.GapMinutes, 0) + ") ends the sequences before it");
    if (b.Kind != VisitBreak::Kind::Gap) {
        if (seenHeader_ && (b.Observer != lastObserver_ || b.Telescope != lastTelescope_))
            Say(SayingKind::Warning, names_.Files[b.File] + " line " + std::to_string(b.Line) +
                                                   ": observer \"" + b.Observer + "\", telescope \"" + b.Telescope +
                                                   "\" after observer \"" + lastObserver_ + "\", telescope \"" +
                                                   lastTelescope_ +
                                                   "\": the report gives both under the star list's one OBSCODE");
        seenHeader_ = true;
        lastObserver_ = b.Observer;
        lastTelescope_ = b.Telescope;
    }
    CloseAll();
    Flush(std::numeric_limits<double>::infinity());
}

void NightReducer::State::CloseAll() {
    for (std::uint16_t f = 0; f < streams_.size(); ++f) Close(f, false);
}

// Ends a filter's sequence; with `carry`, the next one keeps the
// comparison visit it ended on and what came after it, with each star's
// last sky reading.
void NightReducer::State::Close(std::uint16_t filter, bool carry) {
    Stream& s = streams_[filter];
    std::uint32_t comparison = None, check = None;
    std::shared_ptr<SequenceJob> job;
    if (s.Members > 0 && s.Variable != None) {
        // Which comparison-like star is which.
        std::uint32_t unnamed[2] = {None, None};
        std::size_t unnamedCount = 0;
        for (std::uint32_t c : s.CStars) {
            astro::StarRole role = starOf_[c]->Role;
            if (role == astro::StarRole::Comparison) comparison = c;
            else if (role == astro::StarRole::Check) check = c;
            else if (unnamedCount < 2) unnamed[unnamedCount++] = c;
        }
        if (unnamedCount == 2 && comparison == None && check == None) {
            Say(SayingKind::Refusal, Where(s, filter) + ": cannot tell the comparison from the check among " +
                                                   Name(unnamed[0]) + " and " + Name(unnamed[1]) +
                                                   " (give one of them ROLE = COMPARISON or ROLE = CHECK in the star "
                                                   "list)");
            carry = false;
        } else {
            for (std::size_t u = 0; u < unnamedCount; ++u) (comparison == None ? comparison : check) = unnamed[u];
            if (comparison == None) {
                Say(SayingKind::Refusal, Where(s, filter) + ": no comparison star was taken");
                carry = false;
            } else {
                job = MakeJob(s, filter, comparison, check);
            }
        }
    }
    // Without workers the sequence is reduced here, before the next takes
    // what it carries; with them, once the next has taken it.
    if (job && !crew_) {
        job->Window = std::move(s.Window);
        ReduceSequence(*job, stars_, airmass_, settings_, room_);
        Absorb(*job);
        s.Window = std::move(job->Window);
    }
    Stream next;
    if (spareWindow_.capacity() == 0 && !spareWindows_.empty()) spareWindow_ = Reuse(spareWindows_);
    next.Window = std::move(spareWindow_);
    next.Window.clear();
    next.CStars = std::move(spareCStars_);
    next.CStars.clear();
    next.AwaitingStar = std::move(spareAwaiting_);
    next.AwaitingStar.clear();
    if (carry && job) Carry(s, next, comparison, check, crew_ ? job : nullptr);
    if (job && crew_) {
        job->Window = std::move(s.Window);
        Post(job);
    }
    spareWindow_ = std::move(s.Window);
    spareCStars_ = std::move(s.CStars);
    spareAwaiting_ = std::move(s.AwaitingStar);
    s = std::move(next);
    // Sets no open sequence can join any more are done with.
    double horizon = std::numeric_limits<double>::infinity();
    for (const Stream& other : streams_)
        if (other.Members > 0) horizon = std::min(horizon, other.FirstJd);
    Flush(horizon);
}

// A closed sequence as a job, without its window: that stays with the
// stream until the next sequence has taken what it carries.
std::shared_ptr<SequenceJob> NightReducer::State::MakeJob(Stream& s, std::uint16_t filter, std::uint32_t comparison,
                                                          std::uint32_t check) {
    std::shared_ptr<SequenceJob> job;
    if (spareJobs_.empty()) {
        job = std::make_shared<SequenceJob>();
    } else {
        job = std::move(spareJobs_.back());
        spareJobs_.pop_back();
    }
    job->Members = s.Members;
    job->FirstJd = s.FirstJd;
    job->Variable = s.Variable;
    job->Comparison = comparison;
    job->Check = check;
    job->ComparisonStar = starOf_[comparison];
    job->CheckStar = check == None ? nullptr : starOf_[check];
    job->Filter = filter;
    for (std::uint32_t star : {s.Variable, comparison, check})
        if (star != None) job->Names.Objects.emplace_back(star, Name(star));
    for (const Entry& e : s.Window)
        if (job->Names.Files.empty() || job->Names.Files.back().first != e.Visit.File)
            job->Names.Files.emplace_back(e.Visit.File, names_.Files[e.Visit.File]);
    job->Names.Filter = names_.Filters[filter];
    SequenceResult& r = job->Result;
    // Made here, so that it goes back to the room of this thread.
    r.Visits = Reuse(spare_.Visits);
    r.Visits.reserve(s.Members);
    r.Variable = starOf_[s.Variable];
    r.Comparison = starOf_[comparison];
    r.Band = *bandOf_[filter].Band;
    r.Where = Reuse(spare_.Texts);
    job->From = std::move(s.From);
    job->Carried = std::move(s.Carried);
    s.From.reset();
    s.Carried.clear();
    return job;
}

// The entries the next sequence takes from this one. With `job` (the
// workers have it) the magnitudes of its star entries are worked out here,
// as the job will work them out, and checked once it has.
void NightReducer::State::Carry(Stream& s, Stream& next, std::uint32_t comparison, std::uint32_t check,
                                const std::shared_ptr<SequenceJob>& job) {
    std::size_t from = NoEntry;
    for (std::size_t i = s.Window.size(); i-- > 0;)
        if (s.Window[i].Visit.Object == comparison) {
            from = i;
            break;
        }
    if (from == NoEntry) return;
    // Each star's last own sky reading before that point.
    for (std::uint32_t star : {s.Variable, comparison, check}) {
        if (star == None) continue;
        for (std::size_t i = from; i-- > 0;)
            if (s.Window[i].Owner == star) {
                next.Window.push_back(s.Window[i]);
                break;
            }
    }
    std::sort(next.Window.begin(), next.Window.end(),
              [](const Entry& a, const Entry& b) { return a.Visit.Jd < b.Visit.Jd; });
    const std::uint32_t stars[3] = {s.Variable, comparison, check};
    for (std::size_t i = from; i < s.Window.size(); ++i) {
        next.Window.push_back(s.Window[i]);
        Entry& e = next.Window.back();
        e.Member = false;
        e.Asked = false;
        if (e.IsSky) continue;
        next.LastStar = next.Window.size() - 1;
        if (!job) continue;
        if (!e.Worked()) {
            Entry worked = s.Window[i];
            double sky = 0;
            if (WorkOutEntry(worked, s.Window, NeighboursOf(s.Window, stars, comparison, i), sky) ==
                EntryFailure::None)
                e.TakeWorked(worked);
        }
        next.Carried.push_back({next.Window.size() - 1, i, e});
    }
    if (!next.Carried.empty()) next.From = job;
    for (std::size_t i = 0; i < next.Window.size(); ++i)
        if (next.Window[i].Owner == None && next.Window[i].IsSky) next.AwaitingStar.push_back(i);
    next.CStars.assign(s.CStars.begin(), s.CStars.end());
}

void NightReducer::State::Say(SayingKind kind, std::string text) {
    SequenceSaying said;
    said.Kind = kind;
    said.Text = std::move(text);
    if (!Waiting()) {
        Tell(said);
        return;
    }
    Step step;
    step.Saying = std::move(said);
    steps_.push_back(std::move(step));
}

void NightReducer::State::Flush(double before) {
    if (!Waiting()) {
        FlushSets(before);
        return;
    }
    Step step;
    step.Kind = Step::Kind::Flush;
    step.Before = before;
    steps_.push_back(std::move(step));
}

void NightReducer::State::InOrder(std::function<void()> action) {
    if (!Waiting()) {
        action();
        return;
    }
    Step step;
    step.Kind = Step::Kind::Action;
    step.Action = std::move(action);
    steps_.push_back(std::move(step));
}

void NightReducer::State::Post(const std::shared_ptr<SequenceJob>& job) {
    ++jobsOut_;
    entriesOut_ += job->Window.size();
    if (!filling_) filling_ = std::make_shared<Batch>(*this);
    filling_->Jobs.push_back(job.get());
    filling_->Entries += job->Window.size();
    Step step;
    step.Kind = Step::Kind::Job;
    step.Job = job;
    step.In = filling_;
    steps_.push_back(std::move(step));
    if (filling_->Jobs.size() >= BatchJobs || filling_->Entries >= BatchEntries) HandOver();
    Drain(false);
}

void NightReducer::State::HandOver() {
    if (!filling_) return;
    crew_->Post(*filling_);
    filling_.reset();
}

void NightReducer::State::Drain(bool all) {
    while (Waiting()) {
        Step& first = steps_[stepsDone_];
        if (first.Kind == Step::Kind::Job) {
            bool over = jobsOut_ > MostJobsOut || entriesOut_ > MostEntriesOut;
            if (first.In == filling_) {
                if (!all && !over) return;
                HandOver();
            } else if (!all && !over && !crew_->IsDone(*first.In)) {
                return;
            }
            crew_->Wait(*first.In);
        }
        Step step = std::move(first);
        if (++stepsDone_ == steps_.size()) {
            steps_.clear();
            stepsDone_ = 0;
        } else if (stepsDone_ >= 1024 && stepsDone_ * 2 >= steps_.size()) {
            steps_.erase(steps_.begin(), steps_.begin() + static_cast<std::ptrdiff_t>(stepsDone_));
            stepsDone_ = 0;
        }
        switch (step.Kind) {
        case Step::Kind::Saying: Tell(step.Saying); break;
        case Step::Kind::Job:
            --jobsOut_;
            entriesOut_ -= step.Job->Window.size();
            Absorb(*step.Job);
            Release(step.Job);
            break;
        case Step::Kind::Flush: FlushSets(step.Before); break;
        case Step::Kind::Action: step.Action(); break;
        }
    }
}

void NightReducer::State::Release(std::shared_ptr<SequenceJob>& job) {
    if (job && job.use_count() == 1) {
        if (job->Window.capacity() <= LongestKept && spareWindows_.size() < MostJobsOut + BatchJobs)
            spareWindows_.push_back(std::move(job->Window));
        else
            std::vector<Entry>().swap(job->Window);
        job->Clear();
        if (spareJobs_.size() < MostJobsOut + BatchJobs) spareJobs_.push_back(std::move(job));
    }
    job.reset();
}

void NightReducer::State::Tell(const SequenceSaying& said) {
    if (said.NoOwnSky) {
        std::pair<std::uint32_t, std::uint16_t> key{said.Visit.Object, said.Filter};
        if (std::find(toldOwnSky_.begin(), toldOwnSky_.end(), key) != toldOwnSky_.end()) return;
        toldOwnSky_.push_back(key);
        out_.OnNote(Name(said.Visit.Object) + " in " + names_.Filters[said.Filter] + " at " +
                    names_.Files[said.Visit.File] + " " + Lines(said.Visit) +
                    ": no sky reading of its own; the sky read beside the other stars is used (and so on wherever "
                    "that happens)");
        return;
    }
    switch (said.Kind) {
    case SayingKind::Note: out_.OnNote(said.Text); break;
    case SayingKind::Warning: out_.OnWarning(said.Text); break;
    case SayingKind::Refusal: out_.OnRefusal(said.Text); break;
    }
}

void NightReducer::State::Absorb(SequenceJob& job) {
    if (job.From) {
        // What it took from the sequence before against what that one did.
        bool again = false;
        for (const CarriedEntry& c : job.Carried) {
            const Entry& was = job.From->Window[c.There];
            Entry& e = job.Window[c.Here];
            if (e.Asked) again |= !c.Assumed.SameWorked(was);
            else e.TakeWorked(was);
        }
        if (again) {
            for (Entry& e : job.Window) {
                e.ForgetWorked();
                e.Asked = false;
            }
            for (const CarriedEntry& c : job.Carried) job.Window[c.Here].TakeWorked(job.From->Window[c.There]);
            SequenceResult given;
            given.Visits = std::move(job.Result.Visits);
            given.Visits.clear();
            given.Variable = job.Result.Variable;
            given.Comparison = job.Result.Comparison;
            given.Band = job.Result.Band;
            given.Where = std::move(job.Result.Where);
            job.Result = std::move(given);
            job.Said.clear();
            job.Reduced = false;
            ReduceSequence(job, stars_, airmass_, settings_, room_);
        }
        Release(job.From);
    }
    for (const SequenceSaying& said : job.Said) Tell(said);
    if (job.Reduced) AddResult(std::move(job.Result));
}

void NightReducer::State::AddResult(SequenceResult r) {
    double from = 0, to = 0;
    for (const ReducedVisit& v : r.Visits) {
        if (v.Role != VisitRole::Variable) continue;
        if (from == 0) from = v.Jd;
        to = v.Jd;
    }
    for (PendingSet& set : sets_) {
        if (set.Variable != r.Variable || from > set.To || to < set.From) continue;
        bool bandTaken = false;
        for (const SequenceResult& m : set.Members) bandTaken |= m.Band == r.Band;
        if (bandTaken) continue;
        set.From = std::min(set.From, from);
        set.To = std::max(set.To, to);
        r.Group = set.Group;
        set.Members.push_back(std::move(r));
        return;
    }
    PendingSet set;
    set.Members = Reuse(spare_.Members);
    set.Variable = r.Variable;
    set.From = from;
    set.To = to;
    set.Group = r.Group = ++groups_;
    set.Members.push_back(std::move(r));
    sets_.push_back(std::move(set));
}

// Step 5 for a set: the variable and the check through V (and B) to the
// standard system.
void NightReducer::State::Transform(PendingSet& set) {
    SequenceResult* v = nullptr;
    SequenceResult* b = nullptr;
    for (SequenceResult& m : set.Members) {
        if (m.Band == astro::Band::V) v = &m;
        if (m.Band == astro::Band::B) b = &m;
    }
    const std::optional<double>& epsilon = stars_.Epsilon;
    const std::optional<double>& mu = stars_.Mu;
    bool both = v && b && v->Comparison == b->Comparison;
    auto mean = [](const SequenceResult& s, VisitRole role) -> std::optional<double> {
        double sum = 0;
        int n = 0;
        for (const ReducedVisit& rv : s.Visits)
            if (rv.Role == role) sum += rv.Value, ++n;
        if (n == 0) return std::nullopt;
        return sum / n;
    };
    for (VisitRole role : {VisitRole::Variable, VisitRole::Check}) {
        const astro::Star* star = role == VisitRole::Variable ? (v ? v : b)->Variable : nullptr;
        if (role == VisitRole::Check) {
            if (v && v->Check) star = v->Check;
            else if (b && b->Check) star = b->Check;
            if (!star) continue;
        }
        std::optional<double> meanB = both ? mean(*b, role) : std::nullopt;
        std::optional<double> meanV = both ? mean(*v, role) : std::nullopt;
        bool observed = meanB && meanV;
        double dbv0 = observed ? *meanB - *meanV : 0;
        if (v && epsilon) {
            const astro::Star* comparison = v->Comparison;
            double dBV = observed && mu ? TransformedColour(dbv0, *mu) : star->Bv - comparison->Bv;
            for (ReducedVisit& rv : v->Visits) {
                if (rv.Role != role) continue;
                rv.Transformation = TransformedV(rv.Value, *epsilon, dBV) - rv.Value;
                rv.Value += rv.Transformation;
            }
            if (role == VisitRole::Variable) v->Transformed = true;
        }
        if (observed && epsilon && mu) {
            for (ReducedVisit& rv : b->Visits) {
                if (rv.Role != role) continue;
                rv.Transformation = TransformedB(rv.Value, *epsilon, *mu, dbv0) - rv.Value;
                rv.Value += rv.Transformation;
            }
            if (role == VisitRole::Variable) {
                b->Transformed = true;
                auto [errorV, errorB] = TransformedErrors(v->Error.value_or(0), b->Error.value_or(0), *epsilon, *mu);
                v->Error = errorV;
                b->Error = errorB;
            }
        }
    }
}

// Step 6.
void NightReducer::State::Finalise(SequenceResult& s) {
    double standard = *astro::CatalogueMagnitude(*s.Comparison, s.Band);
    std::vector<double>& values = values_;
    std::vector<double>& checks = checks_;
    values.clear();
    checks.clear();
    std::size_t variables = 0, checked = 0;
    for (const ReducedVisit& rv : s.Visits) {
        variables += rv.Role == VisitRole::Variable;
        checked += rv.Role == VisitRole::Check;
    }
    s.Values = Reuse(spare_.Values);
    s.CheckValues = Reuse(spare_.Values);
    s.Values.reserve(variables);
    s.CheckValues.reserve(checked);
    for (const ReducedVisit& rv : s.Visits) {
        if (rv.Role == VisitRole::Variable) {
            values.push_back(rv.Value);
            s.Values.push_back({rv.Jd, rv.Value + standard});
        } else if (rv.Role == VisitRole::Check) {
            checks.push_back(rv.Value);
            s.CheckValues.push_back({rv.Jd, rv.Value + standard});
        }
    }
    Combined c = Combine(values);
    s.Magnitude = c.Mean + standard;
    s.Scatter = c.Scatter;
    if (!checks.empty()) {
        s.CheckMagnitude = Combine(checks).Mean + standard;
        if (s.CheckCatalogue) s.CheckResidual = *s.CheckMagnitude - *s.CheckCatalogue;
    }
}

void NightReducer::State::FlushSets(double before) {
    if (std::none_of(sets_.begin(), sets_.end(), [&](const PendingSet& set) { return set.To < before; })) return;
    std::vector<SequenceResult>& done = done_;
    std::vector<PendingSet>& kept = kept_;
    done.clear();
    kept.clear();
    for (PendingSet& set : sets_) {
        if (set.To >= before) {
            kept.push_back(std::move(set));
            continue;
        }
        Transform(set);
        for (SequenceResult& m : set.Members) {
            Finalise(m);
            done.push_back(std::move(m));
        }
        if (spare_.Members.size() < 16) spare_.Members.push_back(std::move(set.Members));
    }
    sets_.swap(kept);
    auto earlier = [](const SequenceResult& a, const SequenceResult& b) { return a.Jd < b.Jd; };
    if (!std::is_sorted(done.begin(), done.end(), earlier)) std::stable_sort(done.begin(), done.end(), earlier);
    for (SequenceResult& s : done) {
        out_.OnSequence(s);
        Recycle(s);
    }
    done.clear();
}

void NightReducer::State::Recycle(SequenceResult& s) {
    // As many as the workers may have in hand at once, each of a
    // sequence's usual size: the rest go.
    constexpr std::size_t Kept = MostJobsOut + BatchJobs;
    if (spare_.Visits.size() < Kept && s.Visits.capacity() <= LongestKept)
        spare_.Visits.push_back(std::move(s.Visits));
    if (spare_.Texts.size() < Kept) spare_.Texts.push_back(std::move(s.Where));
    if (spare_.Values.size() < 2 * Kept) {
        spare_.Values.push_back(std::move(s.Values));
        spare_.Values.push_back(std::move(s.CheckValues));
    }
}

NightReducer::NightReducer(const VisitNames& names, const astro::SkyFile& stars, AirmassOf airmass,
                           ReductionSink& out, ReductionSettings settings, ReductionWorkers workers)
    : state_(std::make_unique<State>(names, stars, std::move(airmass), out, settings, std::move(workers))) {}

NightReducer::~NightReducer() = default;

void NightReducer::OnVisit(const Visit& v) { state_->OnVisit(v); }
void NightReducer::OnBreak(const VisitBreak& b) { state_->OnBreak(b); }
void NightReducer::Finish() { state_->Finish(); }
void NightReducer::Settle() { state_->Settle(); }
void NightReducer::InOrder(std::function<void()> action) { state_->InOrder(std::move(action)); }

Reduction ReduceNight(const VisitLog& log, const astro::SkyFile& stars, const AirmassOf& airmass,
                      ReductionSettings settings) {
    ReductionCollector collected;
    ReduceNight(log, stars, airmass, collected, settings);
    return std::move(collected.Reduction);
}

void ReduceNight(const VisitLog& log, const astro::SkyFile& stars, const AirmassOf& airmass, ReductionSink& out,
                 ReductionSettings settings) {
    NightReducer reducer(log.Names, stars, airmass, out, settings);
    std::size_t b = 0;
    for (std::size_t i = 0; i <= log.Visits.size(); ++i) {
        for (; b < log.Breaks.size() && log.Breaks[b].first == i; ++b) reducer.OnBreak(log.Breaks[b].second);
        if (i < log.Visits.size()) reducer.OnVisit(log.Visits[i]);
    }
    reducer.Finish();
}

std::optional<astro::Band> BandOfFilter(std::string_view code) {
    return astro::BandOfLetter(code);
}

AirmassOf SiteAirmass(const astro::Site& site, astro::AirmassFormula formula) {
    auto frame = std::make_shared<astro::AirmassFrame>(site, formula);
    return [frame](const astro::Star& star, double jd) { return frame->AirmassAt(star.Position, jd); };
}

}  // namespace reduce
