// Sequences found among the visits as they come, and reduced step by step
// when they end.
#include "reduce/pep_reduction.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "reduce/magnitude_errors.h"

#include "formats/numbers.h"
#include "reduce/object_stars.h"

namespace reduce {

namespace {

// Turns a stream of visits into differential and standard magnitudes of variable stars, one open
// sequence per filter. OnVisit files a visit in its filter's Stream and decides where a sequence
// ends; Close settles which star is comparison and which check, then has Reduce work out the
// values. AddResult gathers results of one variable that overlap in time into sets, and FlushSets
// transforms, finalises and hands them on once no open sequence can join them. Visits must come in
// time order, with Finish called last, or what is still open is lost.
constexpr std::uint32_t None = std::numeric_limits<std::uint32_t>::max();
constexpr std::size_t NoEntry = std::numeric_limits<std::size_t>::max();
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Part is what a visit means to the open sequence of its filter. Foreign ends the sequence and
// Ignored leaves it untouched. Either is a C star whose role the star list does not give; Close
// settles it when the sequence ends.
enum class Part : std::uint8_t { Sky, Foreign, Ignored, Variable, Comparison, Check, Either };

std::string Fixed(double value, int decimals) { return formats::FixedText(value, decimals); }

void AppendNumber(std::string& text, std::uint32_t n) {
    // The largest 32-bit number, 4294967295, has ten digits, so sixteen characters hold whatever
    // comes and the error code need not be looked at.
    char digits[16];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
    (void)ec;
    text.append(digits, end);
}

// One refusal ends the sequence's reduction: thrown inside it, caught at
// its end.
struct Refused {
    std::string Why;
};
// A variable or check visit with no comparison visit on one side of it
// (at the start or the end of a sequence): that visit alone is left out.
struct Unpaired {
    std::string Why;
};

// A visit in a filter's open sequence. A sky entry knows the star it
// belongs to; a star entry its instrumental magnitude once worked out.
struct Entry {
    reduce::Visit Visit;
    // An object index, not a place in the window. It stays None for a sky entry until the star it
    // waits for arrives.
    std::uint32_t Owner = None;
    bool Member = false;         // of this sequence (else read before it, kept for the interpolations)
    // NaN marks a magnitude not yet worked out. Sky, Variance and OwnSky mean something only once
    // this is a number, because the same step in Reduce fills all four.
    double Magnitude = NaN;
    double Sky = NaN;
    double Variance = 0;         // of the magnitude, from the counts
    bool OwnSky = true;
};

// The open sequence of one filter.
struct Stream {
    std::vector<Entry> Window;
    std::uint32_t Variable = None;
    std::vector<std::uint32_t> CStars;   // the comparison-like stars seen, at most two
    bool CheckSeen = false;
    // These are places in Window, as LastStar is, so they must be rebuilt whenever entries move to
    // another window.
    std::vector<std::size_t> AwaitingStar;   // sky entries that belong to the next star visit
    std::size_t LastStar = NoEntry;          // the last star entry
    // Counts this sequence's own star entries. Sky entries and those carried over from the
    // sequence before are not counted, so a stream can have a filled window and still be 0 here.
    std::size_t Members = 0;
    double FirstJd = 0;                      // of the first member
};

// The neighbours of a sequence's entry: its own star's sky readings, any
// sky reading, and the comparison visits, before and after.
struct Around {
    // In each pair, 0 is the nearest one before and 1 the nearest one after, as places in the
    // window; NoEntry means there is none on that side.
    std::size_t OwnSky[2] = {NoEntry, NoEntry}, AnySky[2] = {NoEntry, NoEntry}, Comparison[2] = {NoEntry, NoEntry};
};

// Results of one variable in different bands whose times overlap, waiting to be transformed
// together. From and To are the Julian Dates of the earliest and latest variable visits among the
// members and widen as results join.
struct PendingSet {
    const astro::Star* Variable = nullptr;
    double From = 0, To = 0;
    int Group = 0;
    std::vector<SequenceResult> Members;
};

}  // namespace

// Holds everything that lives from one visit to the next. The names, the star list and the sink
// are held by reference and must outlive it. The work buffers are shared by successive reductions,
// so Reduce, Finalise and FlushSets must not be entered again while one of them runs.
class NightReducer::State {
public:
    State(const VisitNames& names, const astro::SkyFile& stars, AirmassOf airmass, ReductionSink& out,
          ReductionSettings settings)
        : names_(names), stars_(stars), airmass_(std::move(airmass)), out_(out), settings_(settings),
          starOf_(names, stars) {}

    void OnVisit(const Visit& v);
    void OnBreak(const VisitBreak& b);
    void Finish() {
        CloseAll();
        FlushSets(std::numeric_limits<double>::infinity());
    }

private:
    Part PartOf(const Visit& v);
    const std::string& Name(std::uint32_t object) const { return names_.Objects[object]; }
    std::string Lines(const Visit& v) const;
    // `into` lends its room.
    std::string Where(const Stream& s, std::uint16_t filter, std::string into = {}) const;
    bool IsCheck(const Stream& s, std::uint32_t object) const;
    void Close(std::uint16_t filter, bool carry);
    void CloseAll();
    void Reduce(Stream& s, std::uint16_t filter, std::uint32_t comparison, std::uint32_t check);
    void AddResult(SequenceResult r);
    void FlushSets(double before);
    void Transform(PendingSet& set);
    void Finalise(SequenceResult& s);
    double Airmass(const astro::Star& star, double jd, const Visit& v);

    const VisitNames& names_;
    const astro::SkyFile& stars_;
    AirmassOf airmass_;
    ReductionSink& out_;
    ReductionSettings settings_;
    ObjectStars starOf_;
    // Keeps a star that is missing from the list from being reported again at each of its visits.
    std::vector<bool> told_;                   // by object: said not to be in the list
    std::vector<std::pair<std::uint32_t, std::uint16_t>> toldOwnSky_;   // (object, filter) told once
    std::vector<Stream> streams_;              // by filter
    std::vector<bool> filterTold_;
    struct FilterBand {
        bool Looked = false;
        std::optional<astro::Band> Band;
    };
    // A filter code is turned into a band at its first visit; Looked tells a code that has no band
    // from one not yet tried.
    std::vector<FilterBand> bandOf_;           // by filter, once looked up
    // Sets that a sequence still open may join. FlushSets takes them out.
    std::vector<PendingSet> sets_;
    int groups_ = 0;
    std::string lastObserver_, lastTelescope_;
    bool seenHeader_ = false;
    // Room the reductions reuse, so that a sequence does not allocate it anew.
    std::vector<Entry> spareWindow_;
    std::vector<std::uint32_t> spareCStars_;
    std::vector<std::size_t> spareAwaiting_;
    std::vector<Around> around_;
    std::vector<DifferentialValue> photon_;
    std::vector<double> comparisonVariances_;
    std::vector<std::size_t> comparisonIndex_;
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
    // Takes the last spare container out of a pool, emptied but with its allocated room, or a
    // fresh one when the pool is empty. The clear matters: containers are put back with their old
    // contents or in a moved-from state.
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

// Sorts a visit by its object: sky first, then a star missing from the list, then the role the
// list gives, and last the catalogue letter of the record. A star that is missing is reported at
// its first visit and by its letter, since a lost V star costs a result while a lost C star leaves
// the sequence going.
Part NightReducer::State::PartOf(const Visit& v) {
    if (names_.ObjectIsSky[v.Object]) return Part::Sky;
    const astro::Star* star = starOf_.Of(v.Object);
    if (!star) {
        if (v.Object >= told_.size()) told_.resize(v.Object + 1, false);
        if (!told_[v.Object]) {
            told_[v.Object] = true;
            std::string text = Name(v.Object) + " (" + names_.Files[v.File] + " " + Lines(v) + ")";
            if (v.Catalog == 'V')
                out_.OnRefusal(text + ": not in the star list, so its visits are not reduced");
            else if (v.Catalog == 'C')
                out_.OnRefusal(text + ": not in the star list, so it is neither comparison nor check: the "
                                      "sequences beside it are reduced without it");
            else
                out_.OnNote(text + ": not in the star list, not reduced");
        }
        // A C star the list lacks is passed over; any other star ends the sequence.
        return v.Catalog == 'C' ? Part::Ignored : Part::Foreign;
    }
    // A role in the star list wins over the letter in the data file, so a star recorded as C but
    // listed as VARIABLE is treated as the variable. The letter decides just for stars without a
    // role.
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

// Names a sequence by its variable, filter, file and line range. The stream must hold at least one
// member and have its variable set: the first and last member are used without a test, and Close
// checks both conditions before calling.
std::string NightReducer::State::Where(const Stream& s, std::uint16_t filter, std::string into) const {
    const Visit* first = nullptr;
    const Visit* last = nullptr;
    for (const Entry& e : s.Window) {
        if (!e.Member) continue;
        if (!first) first = &e.Visit;
        last = &e.Visit;
    }
    // Said of every sequence: made in one piece.
    const std::string& name = Name(s.Variable);
    const std::string& code = names_.Filters[filter];
    const std::string& file = names_.Files[first->File];
    std::string where = std::move(into);
    where.clear();
    where.reserve(name.size() + code.size() + file.size() + 32);
    where.append(name).append(" in ").append(code).append(", ").append(file).append(" lines ");
    AppendNumber(where, first->FirstLine);
    where += '-';
    AppendNumber(where, last->LastLine);
    return where;
}

// Whether a comparison-like star is the sequence's check, as far as the
// roles can be told yet.
bool NightReducer::State::IsCheck(const Stream& s, std::uint32_t object) const {
    // The star is in the list, because PartOf turns missing ones into Foreign or Ignored and
    // OnVisit returns before asking here.
    const astro::Star* star = starOf_.Of(object);
    if (star->Role == astro::StarRole::Check) return true;
    if (star->Role == astro::StarRole::Comparison) return false;
    // If the other star is named COMPARISON, this one can be nothing but the check, even with no
    // role of its own.
    for (std::uint32_t other : s.CStars)
        if (other != object && starOf_.Of(other)->Role == astro::StarRole::Comparison) return true;
    // Two unnamed: the first seen is taken for the comparison until the
    // sequence ends, where the two cannot be told apart and are refused.
    return s.CStars.size() == 2 && s.CStars[1] == object && starOf_.Of(s.CStars[0])->Role != astro::StarRole::Check;
}

// Works in a fixed order: find the band, end the old sequence if this visit cannot belong to it,
// note the star's part, and then store the visit. Ending comes before storing so that the visit
// falls into the new sequence.
void NightReducer::State::OnVisit(const Visit& v) {
    // Growing the vector may move its streams, so this is done before a reference to one is taken.
    // Close replaces a stream's contents in place, and the reference stays good across it.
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
            out_.OnNote("filter \"" + names_.Filters[v.Filter] + "\" is not one of U, B, V, R, I: not reduced");
        }
        return;
    }
    Stream& s = streams_[v.Filter];
    Part part = PartOf(v);
    if (part == Part::Ignored) return;
    // A star of no use to the sequence means the observer has moved on, so nothing is carried and
    // the visit itself is not stored.
    if (part == Part::Foreign) {
        Close(v.Filter, false);
        return;
    }
    // A different variable starts afresh. The same variable coming back after the check starts a
    // new sequence that keeps the closing comparison: in C V C V C K C V the last V ends the first
    // sequence, and the C before it serves both. With no variable yet, the comparison visits
    // already stored stay and belong to this one.
    if (part == Part::Variable) {
        if (s.Variable != None && s.Variable != v.Object) Close(v.Filter, false);
        else if (s.CheckSeen) Close(v.Filter, true);
        s.Variable = v.Object;
    } else if (part != Part::Sky && std::find(s.CStars.begin(), s.CStars.end(), v.Object) == s.CStars.end()) {
        // A third comparison-like star, or a second one named for the
        // same part, belongs to another sequence.
        bool clash = s.CStars.size() == 2;
        // Two stars with the same given role cannot share a sequence, for instance a second
        // COMPARISON. A star without a role does not clash here unless two are already held.
        for (std::uint32_t other : s.CStars)
            if (part != Part::Either && starOf_.Of(other)->Role == starOf_.Of(v.Object)->Role) clash = true;
        if (clash) Close(v.Filter, false);
        s.CStars.push_back(v.Object);
    }
    // Tested after the steps above, so a visit without a usable integration still ends the old
    // sequence and makes its star known, but it adds no entry and does not count as a member.
    if (!v.Usable()) {
        out_.OnNote(Name(v.Object) + " in " + names_.Filters[v.Filter] + " at " + names_.Files[v.File] + " " + Lines(v) +
                    ": no integration can be used (" +
                    (v.LeftOutOverflow ? "the counter overflowed" : "no integration time") + "): visit left out");
        return;
    }
    if (v.LeftOutLine)
        out_.OnNote(Name(v.Object) + " in " + names_.Filters[v.Filter] + ": the integration at " + names_.Files[v.File] +
                    " line " + std::to_string(v.LeftOutLine) + " " +
                    (v.LeftOutOverflow ? "overflowed the counter" : "has no integration time") +
                    ": left out of its visit");
    Entry e;
    e.Visit = v;
    // Taken before the entry is pushed, so it is the place the entry will have.
    std::size_t at = s.Window.size();
    if (part == Part::Sky) {
        // A sky reading belongs to the star before it, unless it is named SKYNEXT or no star has
        // come yet; then it waits for the next star visit.
        bool next = std::string_view(Name(v.Object)) == std::string_view("SKYNEXT") || s.LastStar == NoEntry;
        if (next) s.AwaitingStar.push_back(at);
        else e.Owner = s.Window[s.LastStar].Visit.Object;
    } else {
        if (part != Part::Variable && IsCheck(s, v.Object)) s.CheckSeen = true;
        e.Member = true;
        if (s.Members++ == 0) s.FirstJd = v.Jd;
        // Every sky reading that was waiting gets this star as owner, however many there are, and
        // the list is emptied so that a later star cannot claim them.
        for (std::size_t k : s.AwaitingStar) s.Window[k].Owner = v.Object;
        s.AwaitingStar.clear();
        s.LastStar = at;
    }
    s.Window.push_back(e);
}

// A break ends the sequences of every filter. The gap warning is given when at least one of them
// has both a member and a variable, since otherwise no result is cut short. Breaks of other kinds
// carry the observer and telescope, compared with the previous ones from the second such break on.
void NightReducer::State::OnBreak(const VisitBreak& b) {
    bool open = false;
    for (const Stream& s : streams_) open |= s.Members > 0 && s.Variable != None;
    if (b.Kind == VisitBreak::Kind::Gap && open)
        out_.OnWarning(names_.Files[b.File] + " line " + std::to_string(b.Line) + ": a gap of " + Fixed(b.GapMinutes, 0) +
                       " minutes (more than " + Fixed(settings_.GapMinutes, 0) + ") ends the sequences before it");
    if (b.Kind != VisitBreak::Kind::Gap) {
        if (seenHeader_ && (b.Observer != lastObserver_ || b.Telescope != lastTelescope_))
            out_.OnWarning(names_.Files[b.File] + " line " + std::to_string(b.Line) + ": observer \"" + b.Observer +
                           "\", telescope \"" + b.Telescope + "\" after observer \"" + lastObserver_ +
                           "\", telescope \"" + lastTelescope_ +
                           "\": the report gives both under the star list's one OBSCODE");
        seenHeader_ = true;
        lastObserver_ = b.Observer;
        lastTelescope_ = b.Telescope;
    }
    CloseAll();
    FlushSets(std::numeric_limits<double>::infinity());
}

void NightReducer::State::CloseAll() {
    for (std::uint16_t f = 0; f < streams_.size(); ++f) Close(f, false);
}

// Ends a filter's sequence; with `carry`, the next one keeps the
// comparison visit it ended on and what came after it, with each star's
// last sky reading.
void NightReducer::State::Close(std::uint16_t filter, bool carry) {
    // The old stream is reduced first, then what the next one needs is copied out, and last the
    // two are exchanged. A stream without members or without a variable is dropped without a
    // message.
    Stream& s = streams_[filter];
    std::uint32_t comparison = None, check = None;
    bool reduced = false;
    if (s.Members > 0 && s.Variable != None) {
        // Which comparison-like star is which.
        std::uint32_t unnamed[2] = {None, None};
        std::size_t unnamedCount = 0;
        for (std::uint32_t c : s.CStars) {
            astro::StarRole role = starOf_.Of(c)->Role;
            if (role == astro::StarRole::Comparison) comparison = c;
            else if (role == astro::StarRole::Check) check = c;
            else if (unnamedCount < 2) unnamed[unnamedCount++] = c;
        }
        // With two stars and no role for either, the order in which they were seen is no proof, so
        // the sequence is refused. Nothing is carried, as the next sequence would start with parts
        // that are not known.
        if (unnamedCount == 2 && comparison == None && check == None) {
            out_.OnRefusal(Where(s, filter) + ": cannot tell the comparison from the check among " + Name(unnamed[0]) +
                           " and " + Name(unnamed[1]) +
                           " (give one of them ROLE = COMPARISON or ROLE = CHECK in the star list)");
            carry = false;
        } else {
            // The unnamed star takes the part that is free. Beside a named COMPARISON it becomes
            // the check, beside a named CHECK the comparison, and alone it is the comparison.
            for (std::size_t u = 0; u < unnamedCount; ++u) (comparison == None ? comparison : check) = unnamed[u];
            if (comparison == None) {
                out_.OnRefusal(Where(s, filter) + ": no comparison star was taken");
                carry = false;
            } else {
                Reduce(s, filter, comparison, check);
                // Set even when Reduce has refused the sequence, since it reports that itself: the
                // parts are known, so the next sequence can still use the comparison carried over.
                reduced = true;
            }
        }
    }
    Stream next;
    // The stream being built takes over the spare buffers, and the old stream's buffers become the
    // spares further down, so the two pairs alternate without new allocations.
    next.Window = std::move(spareWindow_);
    next.Window.clear();
    next.CStars = std::move(spareCStars_);
    next.CStars.clear();
    next.AwaitingStar = std::move(spareAwaiting_);
    next.AwaitingStar.clear();
    if (carry && reduced) {
        std::size_t from = NoEntry;
        // Counts down from the end to the last comparison visit. From there on the entries can
        // stand before the next sequence's first variable visit.
        for (std::size_t i = s.Window.size(); i-- > 0;)
            if (s.Window[i].Visit.Object == comparison) {
                from = i;
                break;
            }
        if (from != NoEntry) {
            // Each star's last own sky reading before that point.
            for (std::uint32_t star : {s.Variable, comparison, check}) {
                if (star == None) continue;
                // Without these, a star whose sky was last read before the closing comparison
                // would have no sky of its own on the early side in the next sequence.
                for (std::size_t i = from; i-- > 0;)
                    if (s.Window[i].Owner == star) {
                        next.Window.push_back(s.Window[i]);
                        break;
                    }
            }
            // The readings were found star by star, not in time order, and the neighbour search in
            // Reduce relies on order. What is added after this is already ordered and later than
            // these.
            std::sort(next.Window.begin(), next.Window.end(),
                      [](const Entry& a, const Entry& b) { return a.Visit.Jd < b.Visit.Jd; });
            for (std::size_t i = from; i < s.Window.size(); ++i) {
                next.Window.push_back(s.Window[i]);
                // A carried visit was handled by the sequence before. Cleared, it serves the
                // interpolations but is not reduced a second time. The copy keeps a magnitude
                // already worked out, so both sequences use the same value.
                next.Window.back().Member = false;
                // Places in the old window mean nothing in the new one, so the last star is found
                // again here and the waiting sky readings in the loop below.
                if (!names_.ObjectIsSky[s.Window[i].Visit.Object]) next.LastStar = next.Window.size() - 1;
            }
            for (std::size_t i = 0; i < next.Window.size(); ++i)
                if (next.Window[i].Owner == None && names_.ObjectIsSky[next.Window[i].Visit.Object])
                    next.AwaitingStar.push_back(i);
            next.CStars.assign(s.CStars.begin(), s.CStars.end());
        }
    }
    // Must come after the copying above, as it takes the old window away.
    spareWindow_ = std::move(s.Window);
    spareCStars_ = std::move(s.CStars);
    spareAwaiting_ = std::move(s.AwaitingStar);
    s = std::move(next);
    // Sets no open sequence can join any more are done with.
    double horizon = std::numeric_limits<double>::infinity();
    // A set that ended before the first member of every open sequence cannot overlap one of them.
    // With no sequence open the horizon stays infinite and all sets go out. The stream just
    // replaced has no members and does not hold anything back.
    for (const Stream& other : streams_)
        if (other.Members > 0) horizon = std::min(horizon, other.FirstJd);
    FlushSets(horizon);
}

// The visit serves just for the message; star and time decide the airmass. A star below the
// horizon refuses the sequence, or, when it comes up while a check visit is reduced, costs that
// check value.
double NightReducer::State::Airmass(const astro::Star& star, double jd, const Visit& v) {
    std::optional<double> x = airmass_(star, jd);
    if (!x) throw Refused{star.Name + " is below the horizon at " + Lines(v) + " (check the site and its position)"};
    return *x;
}

// Steps 1 to 4 for every star visit of the sequence.
void NightReducer::State::Reduce(Stream& s, std::uint16_t filter, std::uint32_t comparison, std::uint32_t check) {
    std::vector<Entry>& w = s.Window;
    const std::size_t n = w.size();
    SequenceResult r;
    r.Visits = Reuse(spare_.Visits);
    r.Variable = starOf_.Of(s.Variable);
    r.Comparison = starOf_.Of(comparison);
    // There is a band to take, because OnVisit stores no visit whose filter has none.
    r.Band = *BandOfFilter(names_.Filters[filter]);
    r.Where = Where(s, filter, Reuse(spare_.Texts));
    const astro::BandTerms& terms = stars_.Bands[static_cast<std::size_t>(r.Band)];
    r.ExtinctionKnown = terms.Extinction != 0 || terms.Extinction2 != 0;

    // The neighbours of each entry, in two passes.
    std::vector<Around>& around = around_;
    around.assign(n, Around{});
    const std::uint32_t stars[3] = {s.Variable, comparison, check};
    // The first pass runs forward and records what was last seen before an entry; the second runs
    // backward and records what comes after it. In C V C the V gets place 0 from the first pass
    // and place 2 from the second.
    for (int pass = 0; pass < 2; ++pass) {
        std::size_t lastOwn[3] = {NoEntry, NoEntry, NoEntry}, lastSky = NoEntry, lastComparison = NoEntry;
        for (std::size_t k = 0; k < n; ++k) {
            std::size_t i = pass == 0 ? k : n - 1 - k;
            const Entry& e = w[i];
            bool sky = names_.ObjectIsSky[e.Visit.Object];
            if (!sky) {
                for (int j = 0; j < 3; ++j)
                    if (stars[j] == e.Visit.Object) around[i].OwnSky[pass] = lastOwn[j];
                around[i].AnySky[pass] = lastSky;
                around[i].Comparison[pass] = lastComparison;
                // Noted after the entry's own neighbours are written, so that a comparison visit
                // does not become its own neighbour.
                if (e.Visit.Object == comparison) lastComparison = i;
            } else {
                lastSky = i;
                // An absent check is None, and so is the owner of a sky reading that no star has
                // claimed. Without the first test such a reading would count as the check's own
                // sky.
                for (int j = 0; j < 3; ++j)
                    if (stars[j] != None && stars[j] == e.Owner) lastOwn[j] = i;
            }
        }
    }

    // Gives an entry's instrumental magnitude, worked out at the first call and kept in the entry,
    // since a comparison visit is asked for again by its neighbours. Throws Refused when there is
    // no sky or no positive net rate; the entry then stays NaN.
    auto magnitude = [&](std::size_t i) {
        Entry& e = w[i];
        if (!std::isnan(e.Magnitude)) return e.Magnitude;
        const Around& a = around[i];
        bool own = a.OwnSky[0] != NoEntry || a.OwnSky[1] != NoEntry;
        // The star's own sky is preferred even if it was read on one side alone; other stars' sky
        // is used only when there is none of its own.
        const std::size_t* use = own ? a.OwnSky : a.AnySky;
        auto value = [&](std::size_t k) -> std::optional<TimedValue> {
            if (k == NoEntry) return std::nullopt;
            return TimedValue{w[k].Visit.Jd, w[k].Visit.Rate};
        };
        // The sky is taken at the time of the star visit, between the readings before and after
        // it.
        std::optional<double> sky = Interpolated(value(use[0]), value(use[1]), e.Visit.Jd);
        if (!sky) throw Refused{"no sky reading next to " + Name(e.Visit.Object) + " at " + Lines(e.Visit)};
        if (!own) {
            std::pair<std::uint32_t, std::uint16_t> key{e.Visit.Object, filter};
            if (std::find(toldOwnSky_.begin(), toldOwnSky_.end(), key) == toldOwnSky_.end()) {
                toldOwnSky_.push_back(key);
                out_.OnNote(Name(e.Visit.Object) + " in " + names_.Filters[filter] + " at " +
                            names_.Files[e.Visit.File] + " " + Lines(e.Visit) +
                            ": no sky reading of its own; the sky read beside the other stars is used (and so on "
                            "wherever that happens)");
            }
        }
        double net = NetRate(e.Visit.Rate, *sky);
        std::optional<double> m = InstrumentalMagnitude(net);
        if (!m)
            throw Refused{"the net rate of " + Name(e.Visit.Object) + " at " + Lines(e.Visit) +
                          " is not positive (star " + Fixed(e.Visit.Rate, 1) + "/s, sky " + Fixed(*sky, 1) + "/s)"};
        // The sky's photon variance, through the same interpolation.
        const Visit& b = w[use[0] != NoEntry ? use[0] : use[1]].Visit;
        const Visit& f = w[use[1] != NoEntry ? use[1] : use[0]].Visit;
        double share = InterpolationWeight(b.Jd, f.Jd, e.Visit.Jd);
        // Weights are squared because variances are added: with a share of 0.5 and a variance of 4
        // for both readings, the sky's variance is 0.25 x 4 + 0.25 x 4 = 2.
        double skyVariance = share * share * RateVariance(b.Rate, b.Exposure) +
                             (1 - share) * (1 - share) * RateVariance(f.Rate, f.Exposure);
        e.Variance = MagnitudeVariance(net, RateVariance(e.Visit.Rate, e.Visit.Exposure), skyVariance);
        e.Sky = *sky;
        e.OwnSky = own;
        e.Magnitude = *m;
        return *m;
    };
    auto reduced = [&](std::size_t i, VisitRole role) {
        const Entry& e = w[i];
        ReducedVisit rv;
        rv.Role = role;
        rv.Star = starOf_.Of(e.Visit.Object);
        rv.Band = r.Band;
        rv.File = e.Visit.File;
        rv.FirstLine = e.Visit.FirstLine;
        rv.LastLine = e.Visit.LastLine;
        rv.Jd = e.Visit.Jd;
        rv.Rate = e.Visit.Rate;
        // This call fills Sky, Variance and OwnSky in the entry that `e` refers to, so it must
        // come before the lines that read them.
        rv.Instrumental = magnitude(i);
        rv.Sky = e.Sky;
        rv.Error = std::sqrt(e.Variance);
        rv.OwnSky = e.OwnSky;
        // An airmass that came with the visit is used if it is positive; otherwise it is worked
        // out from the star's position and the time.
        rv.Airmass = e.Visit.StarAirmass > 0 ? e.Visit.StarAirmass : Airmass(*rv.Star, rv.Jd, e.Visit);
        return rv;
    };
    // Steps 3 and 4 for a variable or check visit.
    auto differential = [&](std::size_t i, VisitRole role, const char* whose) {
        ReducedVisit rv = reduced(i, role);
        const Around& a = around[i];
        if (a.Comparison[0] == NoEntry || a.Comparison[1] == NoEntry)
            throw Unpaired{std::string("no comparison reading ") + (a.Comparison[0] != NoEntry ? "after" : "before") +
                           " the " + whose + " reading at " + Lines(w[i].Visit)};
        const Visit& b = w[a.Comparison[0]].Visit;
        const Visit& f = w[a.Comparison[1]].Visit;
        rv.Comparison = *Interpolated(TimedValue{b.Jd, magnitude(a.Comparison[0])},
                                      TimedValue{f.Jd, magnitude(a.Comparison[1])}, rv.Jd);
        // Worked out for the time of this visit, not of the comparison visits, to match the
        // interpolated comparison magnitude.
        rv.ComparisonAirmass = Airmass(*r.Comparison, rv.Jd, w[i].Visit);
        rv.Differential = DifferentialMagnitude(rv.Instrumental, rv.Comparison);
        // Only the difference in airmass counts: with an extinction of 0.2 and airmasses of 1.50
        // and 1.40 the term is 0.02, and a differential of 0.350 becomes 0.330 before the
        // second-order term.
        rv.Extinction = terms.Extinction * (rv.Airmass - rv.ComparisonAirmass);
        rv.SecondOrder =
            SecondOrderTerm(terms.Extinction2, rv.Star->Bv, rv.Airmass, r.Comparison->Bv, rv.ComparisonAirmass);
        rv.Value = rv.Differential - rv.Extinction - rv.SecondOrder;
        return rv;
    };

    try {
        double comparisonSum = 0, checkSum = 0;
        int comparisons = 0, checks = 0, variables = 0;
        std::string unpairedWhy;
        std::vector<std::string> leftOut;
        // The photon error of the mean: each value with the comparison
        // readings it leant on, these once each.
        std::vector<DifferentialValue>& photon = photon_;
        std::vector<double>& comparisonVariances = comparisonVariances_;
        std::vector<std::size_t>& comparisonIndex = comparisonIndex_;
        photon.clear();
        comparisonVariances.clear();
        comparisonIndex.assign(n, NoEntry);
        r.Visits.reserve(s.Members);
        photon.reserve(s.Members);
        comparisonVariances.reserve(n);
        // Gives the comparison visit a place in the list of variances, the same one however often
        // it is asked for. Two variable visits that share a comparison thus point to one variance,
        // not to two independent ones. The visit's magnitude must have been worked out before, or
        // the variance would still be 0.
        auto comparisonAt = [&](std::size_t k) {
            if (comparisonIndex[k] == NoEntry) {
                comparisonIndex[k] = comparisonVariances.size();
                comparisonVariances.push_back(w[k].Variance);
            }
            return comparisonIndex[k];
        };
        for (std::size_t i = 0; i < n; ++i) {
            const Entry& e = w[i];
            if (!e.Member) continue;
            std::uint32_t object = e.Visit.Object;
            // A refusal here is not caught inside the loop: a comparison visit that cannot be
            // reduced ends the whole sequence.
            if (object == comparison) {
                r.Visits.push_back(reduced(i, VisitRole::Comparison));
                comparisonSum += r.Visits.back().Instrumental;
                ++comparisons;
            } else if (object == s.Variable) {
                try {
                    r.Visits.push_back(differential(i, VisitRole::Variable, "variable"));
                    ++variables;
                    // The differential above has worked out both neighbours, so their variances
                    // and places are ready to be used.
                    const Around& a = around[i];
                    photon.push_back({r.Visits.back().Value, e.Variance, comparisonAt(a.Comparison[0]),
                                      comparisonAt(a.Comparison[1]),
                                      InterpolationWeight(w[a.Comparison[0]].Visit.Jd, w[a.Comparison[1]].Visit.Jd,
                                                          e.Visit.Jd)});
                } catch (const Unpaired& unpaired) {
                    if (unpairedWhy.empty()) unpairedWhy = unpaired.Why;
                    leftOut.push_back(unpaired.Why);
                }
            } else if (object == check) {
                // The check is the night's own test: a failure there leaves
                // the variable's result standing.
                try {
                    r.Visits.push_back(differential(i, VisitRole::Check, "check"));
                    // Set after the visit has been reduced, so a result names a check star only if
                    // it has at least one check value.
                    r.Check = starOf_.Of(check);
                    checkSum += r.Visits.back().Instrumental;
                    ++checks;
                } catch (const Refused& refused) {
                    out_.OnNote(r.Where + ": no check value: " + refused.Why);
                } catch (const Unpaired& unpaired) {
                    out_.OnNote(r.Where + ": " + unpaired.Why + ": left out");
                }
            }
        }
        // With no variable value left, the first missing pairing becomes the reason for the
        // refusal. If there is none, the variable's visits had no usable integration, which
        // OnVisit has already reported, and the sequence ends silently.
        if (variables == 0) {
            if (!unpairedWhy.empty()) throw Refused{unpairedWhy};
            return;
        }
        // Held back until now, so that a sequence refused for want of pairs is not also reported
        // visit by visit.
        for (const std::string& why : leftOut) out_.OnNote(r.Where + ": " + why + ": left out");
        SequenceError errors = CombineErrors(photon, comparisonVariances);
        r.Error = errors.Quoted;
        r.PhotonError = errors.Photon;
        if (comparisons == 0) throw Refused{"no comparison reading among the sequence's own"};
        r.ComparisonInstrumental = comparisonSum / comparisons;
        if (checks > 0) {
            r.CheckInstrumental = checkSum / checks;
            r.CheckCatalogue = astro::CatalogueMagnitude(*r.Check, r.Band);
        }
        // Tested here because Finalise adds this magnitude without asking again whether it is
        // there.
        if (!astro::CatalogueMagnitude(*r.Comparison, r.Band))
            throw Refused{"the comparison " + r.Comparison->Name + " has no catalogue magnitude in " +
                          std::string(1, astro::BandLetter(r.Band)) + " in the star list"};
        double sum = 0;
        for (const ReducedVisit& v : r.Visits)
            if (v.Role == VisitRole::Variable) sum += v.Jd;
        // The result's time is the plain mean over the variable's visits; comparison and check
        // visits do not shift it.
        r.Jd = sum / variables;
        r.Airmass = Airmass(*r.Variable, r.Jd, w[0].Visit);
        // Counted from the first own star visit, so carried entries do not lengthen it. There are
        // 1440 minutes in a day: 0.05 day is 72 minutes.
        double span = (w.back().Visit.Jd - s.FirstJd) * 1440.0;
        if (span > settings_.GapMinutes)
            out_.OnWarning(r.Where + ": the sequence spans " + Fixed(span, 0) + " minutes, more than the gap setting (" +
                           Fixed(settings_.GapMinutes, 0) + ")");
        if (r.Airmass > settings_.LargestAirmass)
            out_.OnWarning(r.Where + ": airmass " + Fixed(r.Airmass, 2) + ", above " +
                           Fixed(settings_.LargestAirmass, 1));
        AddResult(std::move(r));
    } catch (const Refused& refused) {
        out_.OnRefusal(r.Where + ": " + refused.Why);
    }
}

// Puts a result into a waiting set or opens a new one. It must hold at least one variable visit,
// as Reduce makes sure of.
void NightReducer::State::AddResult(SequenceResult r) {
    double from = 0, to = 0;
    for (const ReducedVisit& v : r.Visits) {
        if (v.Role != VisitRole::Variable) continue;
        // Zero means not set yet, as no visit has a Julian Date of 0. The visits are in time
        // order, so the first and last variable visits give the span.
        if (from == 0) from = v.Jd;
        to = v.Jd;
    }
    for (PendingSet& set : sets_) {
        // Touching ends count as overlap. A set from .10 to .14 takes a result from .12 to .16 and
        // then reaches from .10 to .16; a result starting at .15 would not have joined the first
        // span.
        if (set.Variable != r.Variable || from > set.To || to < set.From) continue;
        bool bandTaken = false;
        for (const SequenceResult& m : set.Members) bandTaken |= m.Band == r.Band;
        // A set holds one result per band, so a second one in the same band looks for another set
        // or opens its own.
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
    // The number goes into the result before it is moved into the set.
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
    // Differences against two different comparison stars have different zero points, so B and V
    // make a colour only when both used the same one.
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
        // Taken from the values before the loops below change them. The B step uses this same
        // untransformed colour, although V has been changed by then.
        double dbv0 = observed ? *meanB - *meanV : 0;
        if (v && epsilon) {
            const astro::Star* comparison = v->Comparison;
            // The observed colour is used when both bands and the colour coefficient are there;
            // failing that, the difference of the catalogue colours stands in.
            double dBV = observed && mu ? TransformedColour(dbv0, *mu) : star->Bv - comparison->Bv;
            for (ReducedVisit& rv : v->Visits) {
                if (rv.Role != role) continue;
                // The shift is stored before it is applied, so a visit's value without the
                // transformation can still be had by subtraction.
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
                // An observed colour mixes B and V into both magnitudes, so the two errors go in
                // together, and both old ones are read before either is replaced.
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
        // A residual needs a catalogue magnitude for the check as well; without one the check
        // magnitude is given alone.
        if (s.CheckCatalogue) s.CheckResidual = *s.CheckMagnitude - *s.CheckCatalogue;
    }
}

// Hands on the sets whose last variable visit is earlier than `before` and keeps the others.
// Infinity lets all of them go. It is called at each Close, so the first test saves the work when
// nothing is ready.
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
    // The old sets, now in the reused buffer, have been moved from; the next flush clears them.
    sets_.swap(kept);
    auto earlier = [](const SequenceResult& a, const SequenceResult& b) { return a.Jd < b.Jd; };
    // Results come out set by set, so they are put in order of time here. Those with equal times
    // keep the order they had.
    if (!std::is_sorted(done.begin(), done.end(), earlier)) std::stable_sort(done.begin(), done.end(), earlier);
    for (SequenceResult& s : done) {
        out_.OnSequence(s);
        // The buffers of the result are taken back as soon as the sink returns, so a sink that
        // wants to keep it must hold its own copy.
        Recycle(s);
    }
    done.clear();
}

void NightReducer::State::Recycle(SequenceResult& s) {
    // As many as a few sets' worth: the rest go.
    constexpr std::size_t Kept = 16;
    if (spare_.Visits.size() < Kept) spare_.Visits.push_back(std::move(s.Visits));
    if (spare_.Texts.size() < Kept) spare_.Texts.push_back(std::move(s.Where));
    // A result gives back two lists of values, and Finalise takes two, so this pool is allowed
    // twice the size and filled in pairs.
    if (spare_.Values.size() < 2 * Kept) {
        spare_.Values.push_back(std::move(s.Values));
        spare_.Values.push_back(std::move(s.CheckValues));
    }
}

// Names, stars and sink are passed on as references and must live as long as the reducer; the
// airmass function is taken over.
NightReducer::NightReducer(const VisitNames& names, const astro::SkyFile& stars, AirmassOf airmass,
                           ReductionSink& out, ReductionSettings settings)
    : state_(std::make_unique<State>(names, stars, std::move(airmass), out, settings)) {}

// Does not finish the night: sequences and sets still open are dropped without being handed on, so
// Finish must be called before.
NightReducer::~NightReducer() = default;

void NightReducer::OnVisit(const Visit& v) { state_->OnVisit(v); }
void NightReducer::OnBreak(const VisitBreak& b) { state_->OnBreak(b); }
void NightReducer::Finish() { state_->Finish(); }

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
    // Runs one step past the last visit so that breaks standing after it are told as well: with
    // two visits, a break numbered 2 comes after the second. A break numbered i comes before visit
    // i. The breaks must be in rising order, as the index into them moves only forward.
    for (std::size_t i = 0; i <= log.Visits.size(); ++i) {
        for (; b < log.Breaks.size() && log.Breaks[b].first == i; ++b) reducer.OnBreak(log.Breaks[b].second);
        if (i < log.Visits.size()) reducer.OnVisit(log.Visits[i]);
    }
    reducer.Finish();
}

std::optional<astro::Band> BandOfFilter(std::string_view code) {
    return astro::BandOfLetter(code);
}

AirmassOf SiteAirmass(const astro::Site& site, astro::AirmassFormula formula,
                      std::shared_ptr<astro::HourFrames> hours) {
    auto frame = std::make_shared<astro::AirmassFrame>(site, formula, std::move(hours));
    // The frame is shared by the returned function and its copies, and lives as long as the last
    // of them.
    return [frame](const astro::Star& star, double jd) { return frame->AirmassAt(star.Position, jd); };
}

}  // namespace reduce
