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

namespace reduce {

namespace {

constexpr std::uint32_t None = std::numeric_limits<std::uint32_t>::max();
constexpr std::size_t NoEntry = std::numeric_limits<std::size_t>::max();
const double NaN = std::numeric_limits<double>::quiet_NaN();

enum class Part : std::uint8_t { Sky, Foreign, Ignored, Variable, Comparison, Check, Either };

std::string Fixed(double value, int decimals) { return formats::FixedText(value, decimals); }

void AppendNumber(std::string& text, std::uint32_t n) {
    char digits[16];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
    (void)ec;
    text.append(digits, end);
}

// One refusal ends the sequence's reduction: thrown inside it, caught at
// its end.
struct Refused {
    std::string why;
};
// A variable or check visit with no comparison visit on one side of it
// (at the start or the end of a sequence): that visit alone is left out.
struct Unpaired {
    std::string why;
};

// A visit in a filter's open sequence. A sky entry knows the star it
// belongs to; a star entry its instrumental magnitude once worked out.
struct Entry {
    Visit visit;
    std::uint32_t owner = None;
    bool member = false;         // of this sequence (else read before it, kept for the interpolations)
    double magnitude = NaN;
    double sky = NaN;
    double variance = 0;         // of the magnitude, from the counts
    bool ownSky = true;
};

// The open sequence of one filter.
struct Stream {
    std::vector<Entry> window;
    std::uint32_t variable = None;
    std::vector<std::uint32_t> cStars;   // the comparison-like stars seen, at most two
    bool checkSeen = false;
    std::vector<std::size_t> awaitingStar;   // sky entries that belong to the next star visit
    std::size_t lastStar = NoEntry;          // the last star entry
    std::size_t members = 0;
    double firstJd = 0;                      // of the first member
};

// The neighbours of a sequence's entry: its own star's sky readings, any
// sky reading, and the comparison visits, before and after.
struct Around {
    std::size_t ownSky[2] = {NoEntry, NoEntry}, anySky[2] = {NoEntry, NoEntry}, comparison[2] = {NoEntry, NoEntry};
};

struct PendingSet {
    const astro::Star* variable = nullptr;
    double from = 0, to = 0;
    int group = 0;
    std::vector<SequenceResult> members;
};

}  // namespace

class NightReducer::State {
public:
    State(const VisitNames& names, const astro::SkyFile& stars, AirmassOf airmass, ReductionSink& out,
          ReductionSettings settings)
        : names_(names), stars_(stars), airmass_(std::move(airmass)), out_(out), settings_(settings) {}

    void OnVisit(const Visit& v);
    void OnBreak(const VisitBreak& b);
    void Finish() {
        CloseAll();
        FlushSets(std::numeric_limits<double>::infinity());
    }

private:
    const astro::Star* StarOf(std::uint32_t object);
    Part PartOf(const Visit& v);
    const std::string& Name(std::uint32_t object) const { return names_.objects[object]; }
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
    std::vector<const astro::Star*> starOf_;   // by object; filled as objects appear
    std::vector<bool> looked_, told_;
    std::vector<std::pair<std::uint32_t, std::uint16_t>> toldOwnSky_;   // (object, filter) told once
    std::vector<Stream> streams_;              // by filter
    std::vector<bool> filterTold_;
    struct FilterBand {
        bool looked = false;
        std::optional<astro::Band> band;
    };
    std::vector<FilterBand> bandOf_;           // by filter, once looked up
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
        std::vector<std::vector<ReducedVisit>> visits;
        std::vector<std::vector<TimedValue>> values;
        std::vector<std::string> texts;
        std::vector<std::vector<SequenceResult>> members;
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
        if (!names_.objectIsSky[object]) starOf_[object] = astro::FindStar(stars_, names_.objects[object]);
    }
    return starOf_[object];
}

Part NightReducer::State::PartOf(const Visit& v) {
    if (names_.objectIsSky[v.object]) return Part::Sky;
    const astro::Star* star = StarOf(v.object);
    if (!star) {
        if (!told_[v.object]) {
            told_[v.object] = true;
            std::string text = Name(v.object) + " (" + names_.files[v.file] + " " + Lines(v) + ")";
            if (v.catalog == 'V')
                out_.OnRefusal(text + ": not in the star list, so its visits are not reduced");
            else if (v.catalog == 'C')
                out_.OnRefusal(text + ": not in the star list, so it is neither comparison nor check: the "
                                      "sequences beside it are reduced without it");
            else
                out_.OnNote(text + ": not in the star list, not reduced");
        }
        // A C star the list lacks is passed over; any other star ends the sequence.
        return v.catalog == 'C' ? Part::Ignored : Part::Foreign;
    }
    switch (star->role) {
    case astro::StarRole::Variable: return Part::Variable;
    case astro::StarRole::Comparison: return Part::Comparison;
    case astro::StarRole::Check: return Part::Check;
    case astro::StarRole::Standard: return Part::Foreign;
    default: break;
    }
    if (v.catalog == 'V') return Part::Variable;
    if (v.catalog == 'C') return Part::Either;
    return Part::Foreign;
}

std::string NightReducer::State::Lines(const Visit& v) const {
    return v.firstLine == v.lastLine ? "line " + std::to_string(v.firstLine)
                                     : "lines " + std::to_string(v.firstLine) + "-" + std::to_string(v.lastLine);
}

std::string NightReducer::State::Where(const Stream& s, std::uint16_t filter, std::string into) const {
    const Visit* first = nullptr;
    const Visit* last = nullptr;
    for (const Entry& e : s.window) {
        if (!e.member) continue;
        if (!first) first = &e.visit;
        last = &e.visit;
    }
    // Said of every sequence: made in one piece.
    const std::string& name = Name(s.variable);
    const std::string& code = names_.filters[filter];
    const std::string& file = names_.files[first->file];
    std::string where = std::move(into);
    where.clear();
    where.reserve(name.size() + code.size() + file.size() + 32);
    where.append(name).append(" in ").append(code).append(", ").append(file).append(" lines ");
    AppendNumber(where, first->firstLine);
    where += '-';
    AppendNumber(where, last->lastLine);
    return where;
}

// Whether a comparison-like star is the sequence's check, as far as the
// roles can be told yet.
bool NightReducer::State::IsCheck(const Stream& s, std::uint32_t object) const {
    const astro::Star* star = starOf_[object];
    if (star->role == astro::StarRole::Check) return true;
    if (star->role == astro::StarRole::Comparison) return false;
    for (std::uint32_t other : s.cStars)
        if (other != object && starOf_[other]->role == astro::StarRole::Comparison) return true;
    // Two unnamed: the first seen is taken for the comparison until the
    // sequence ends, where the two cannot be told apart and are refused.
    return s.cStars.size() == 2 && s.cStars[1] == object && starOf_[s.cStars[0]]->role != astro::StarRole::Check;
}

void NightReducer::State::OnVisit(const Visit& v) {
    if (v.filter >= streams_.size()) {
        streams_.resize(v.filter + 1u);
        filterTold_.resize(v.filter + 1u, false);
    }
    if (v.filter >= bandOf_.size()) bandOf_.resize(v.filter + 1u);
    FilterBand& band = bandOf_[v.filter];
    if (!band.looked) band = {true, BandOfFilter(names_.filters[v.filter])};
    if (!band.band) {
        if (!filterTold_[v.filter]) {
            filterTold_[v.filter] = true;
            out_.OnNote("filter \"" + names_.filters[v.filter] + "\" is not one of U, B, V, R, I: not reduced");
        }
        return;
    }
    Stream& s = streams_[v.filter];
    Part part = PartOf(v);
    if (part == Part::Ignored) return;
    if (part == Part::Foreign) {
        Close(v.filter, false);
        return;
    }
    if (part == Part::Variable) {
        if (s.variable != None && s.variable != v.object) Close(v.filter, false);
        else if (s.checkSeen) Close(v.filter, true);
        s.variable = v.object;
    } else if (part != Part::Sky && std::find(s.cStars.begin(), s.cStars.end(), v.object) == s.cStars.end()) {
        // A third comparison-like star, or a second one named for the
        // same part, belongs to another sequence.
        bool clash = s.cStars.size() == 2;
        for (std::uint32_t other : s.cStars)
            if (part != Part::Either && starOf_[other]->role == starOf_[v.object]->role) clash = true;
        if (clash) Close(v.filter, false);
        s.cStars.push_back(v.object);
    }
    if (!v.Usable()) {
        out_.OnNote(Name(v.object) + " in " + names_.filters[v.filter] + " at " + names_.files[v.file] + " " + Lines(v) +
                    ": no integration can be used (" +
                    (v.leftOutOverflow ? "the counter overflowed" : "no integration time") + "): visit left out");
        return;
    }
    if (v.leftOutLine)
        out_.OnNote(Name(v.object) + " in " + names_.filters[v.filter] + ": the integration at " + names_.files[v.file] +
                    " line " + std::to_string(v.leftOutLine) + " " +
                    (v.leftOutOverflow ? "overflowed the counter" : "has no integration time") +
                    ": left out of its visit");
    Entry e;
    e.visit = v;
    std::size_t at = s.window.size();
    if (part == Part::Sky) {
        bool next = std::string_view(Name(v.object)) == std::string_view("SKYNEXT") || s.lastStar == NoEntry;
        if (next) s.awaitingStar.push_back(at);
        else e.owner = s.window[s.lastStar].visit.object;
    } else {
        if (part != Part::Variable && IsCheck(s, v.object)) s.checkSeen = true;
        e.member = true;
        if (s.members++ == 0) s.firstJd = v.jd;
        for (std::size_t k : s.awaitingStar) s.window[k].owner = v.object;
        s.awaitingStar.clear();
        s.lastStar = at;
    }
    s.window.push_back(e);
}

void NightReducer::State::OnBreak(const VisitBreak& b) {
    bool open = false;
    for (const Stream& s : streams_) open |= s.members > 0 && s.variable != None;
    if (b.kind == VisitBreak::Kind::Gap && open)
        out_.OnWarning(names_.files[b.file] + " line " + std::to_string(b.line) + ": a gap of " + Fixed(b.gapMinutes, 0) +
                       " minutes (more than " + Fixed(settings_.gapMinutes, 0) + ") ends the sequences before it");
    if (b.kind != VisitBreak::Kind::Gap) {
        if (seenHeader_ && (b.observer != lastObserver_ || b.telescope != lastTelescope_))
            out_.OnWarning(names_.files[b.file] + " line " + std::to_string(b.line) + ": observer \"" + b.observer +
                           "\", telescope \"" + b.telescope + "\" after observer \"" + lastObserver_ +
                           "\", telescope \"" + lastTelescope_ +
                           "\": the report gives both under the star list's one OBSCODE");
        seenHeader_ = true;
        lastObserver_ = b.observer;
        lastTelescope_ = b.telescope;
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
    Stream& s = streams_[filter];
    std::uint32_t comparison = None, check = None;
    bool reduced = false;
    if (s.members > 0 && s.variable != None) {
        // Which comparison-like star is which.
        std::uint32_t unnamed[2] = {None, None};
        std::size_t unnamedCount = 0;
        for (std::uint32_t c : s.cStars) {
            astro::StarRole role = starOf_[c]->role;
            if (role == astro::StarRole::Comparison) comparison = c;
            else if (role == astro::StarRole::Check) check = c;
            else if (unnamedCount < 2) unnamed[unnamedCount++] = c;
        }
        if (unnamedCount == 2 && comparison == None && check == None) {
            out_.OnRefusal(Where(s, filter) + ": cannot tell the comparison from the check among " + Name(unnamed[0]) +
                           " and " + Name(unnamed[1]) +
                           " (give one of them ROLE = COMPARISON or ROLE = CHECK in the star list)");
            carry = false;
        } else {
            for (std::size_t u = 0; u < unnamedCount; ++u) (comparison == None ? comparison : check) = unnamed[u];
            if (comparison == None) {
                out_.OnRefusal(Where(s, filter) + ": no comparison star was taken");
                carry = false;
            } else {
                Reduce(s, filter, comparison, check);
                reduced = true;
            }
        }
    }
    Stream next;
    next.window = std::move(spareWindow_);
    next.window.clear();
    next.cStars = std::move(spareCStars_);
    next.cStars.clear();
    next.awaitingStar = std::move(spareAwaiting_);
    next.awaitingStar.clear();
    if (carry && reduced) {
        std::size_t from = NoEntry;
        for (std::size_t i = s.window.size(); i-- > 0;)
            if (s.window[i].visit.object == comparison) {
                from = i;
                break;
            }
        if (from != NoEntry) {
            // Each star's last own sky reading before that point.
            for (std::uint32_t star : {s.variable, comparison, check}) {
                if (star == None) continue;
                for (std::size_t i = from; i-- > 0;)
                    if (s.window[i].owner == star) {
                        next.window.push_back(s.window[i]);
                        break;
                    }
            }
            std::sort(next.window.begin(), next.window.end(),
                      [](const Entry& a, const Entry& b) { return a.visit.jd < b.visit.jd; });
            for (std::size_t i = from; i < s.window.size(); ++i) {
                next.window.push_back(s.window[i]);
                next.window.back().member = false;
                if (!names_.objectIsSky[s.window[i].visit.object]) next.lastStar = next.window.size() - 1;
            }
            for (std::size_t i = 0; i < next.window.size(); ++i)
                if (next.window[i].owner == None && names_.objectIsSky[next.window[i].visit.object])
                    next.awaitingStar.push_back(i);
            next.cStars.assign(s.cStars.begin(), s.cStars.end());
        }
    }
    spareWindow_ = std::move(s.window);
    spareCStars_ = std::move(s.cStars);
    spareAwaiting_ = std::move(s.awaitingStar);
    s = std::move(next);
    // Sets no open sequence can join any more are done with.
    double horizon = std::numeric_limits<double>::infinity();
    for (const Stream& other : streams_)
        if (other.members > 0) horizon = std::min(horizon, other.firstJd);
    FlushSets(horizon);
}

double NightReducer::State::Airmass(const astro::Star& star, double jd, const Visit& v) {
    std::optional<double> x = airmass_(star, jd);
    if (!x) throw Refused{star.name + " is below the horizon at " + Lines(v) + " (check the site and its position)"};
    return *x;
}

// Steps 1 to 4 for every star visit of the sequence.
void NightReducer::State::Reduce(Stream& s, std::uint16_t filter, std::uint32_t comparison, std::uint32_t check) {
    std::vector<Entry>& w = s.window;
    const std::size_t n = w.size();
    SequenceResult r;
    r.visits = Reuse(spare_.visits);
    r.variable = starOf_[s.variable];
    r.comparison = starOf_[comparison];
    r.band = *BandOfFilter(names_.filters[filter]);
    r.where = Where(s, filter, Reuse(spare_.texts));
    const astro::BandTerms& terms = stars_.bands[static_cast<std::size_t>(r.band)];
    r.extinctionKnown = terms.extinction != 0 || terms.extinction2 != 0;

    // The neighbours of each entry, in two passes.
    std::vector<Around>& around = around_;
    around.assign(n, Around{});
    const std::uint32_t stars[3] = {s.variable, comparison, check};
    for (int pass = 0; pass < 2; ++pass) {
        std::size_t lastOwn[3] = {NoEntry, NoEntry, NoEntry}, lastSky = NoEntry, lastComparison = NoEntry;
        for (std::size_t k = 0; k < n; ++k) {
            std::size_t i = pass == 0 ? k : n - 1 - k;
            const Entry& e = w[i];
            bool sky = names_.objectIsSky[e.visit.object];
            if (!sky) {
                for (int j = 0; j < 3; ++j)
                    if (stars[j] == e.visit.object) around[i].ownSky[pass] = lastOwn[j];
                around[i].anySky[pass] = lastSky;
                around[i].comparison[pass] = lastComparison;
                if (e.visit.object == comparison) lastComparison = i;
            } else {
                lastSky = i;
                for (int j = 0; j < 3; ++j)
                    if (stars[j] != None && stars[j] == e.owner) lastOwn[j] = i;
            }
        }
    }

    auto magnitude = [&](std::size_t i) {
        Entry& e = w[i];
        if (!std::isnan(e.magnitude)) return e.magnitude;
        const Around& a = around[i];
        bool own = a.ownSky[0] != NoEntry || a.ownSky[1] != NoEntry;
        const std::size_t* use = own ? a.ownSky : a.anySky;
        auto value = [&](std::size_t k) -> std::optional<TimedValue> {
            if (k == NoEntry) return std::nullopt;
            return TimedValue{w[k].visit.jd, w[k].visit.rate};
        };
        std::optional<double> sky = Interpolated(value(use[0]), value(use[1]), e.visit.jd);
        if (!sky) throw Refused{"no sky reading next to " + Name(e.visit.object) + " at " + Lines(e.visit)};
        if (!own) {
            std::pair<std::uint32_t, std::uint16_t> key{e.visit.object, filter};
            if (std::find(toldOwnSky_.begin(), toldOwnSky_.end(), key) == toldOwnSky_.end()) {
                toldOwnSky_.push_back(key);
                out_.OnNote(Name(e.visit.object) + " in " + names_.filters[filter] + " at " +
                            names_.files[e.visit.file] + " " + Lines(e.visit) +
                            ": no sky reading of its own; the sky read beside the other stars is used (and so on "
                            "wherever that happens)");
            }
        }
        double net = NetRate(e.visit.rate, *sky);
        std::optional<double> m = InstrumentalMagnitude(net);
        if (!m)
            throw Refused{"the net rate of " + Name(e.visit.object) + " at " + Lines(e.visit) +
                          " is not positive (star " + Fixed(e.visit.rate, 1) + "/s, sky " + Fixed(*sky, 1) + "/s)"};
        // The sky's photon variance, through the same interpolation.
        const Visit& b = w[use[0] != NoEntry ? use[0] : use[1]].visit;
        const Visit& f = w[use[1] != NoEntry ? use[1] : use[0]].visit;
        double share = InterpolationWeight(b.jd, f.jd, e.visit.jd);
        double skyVariance = share * share * RateVariance(b.rate, b.exposure) +
                             (1 - share) * (1 - share) * RateVariance(f.rate, f.exposure);
        e.variance = MagnitudeVariance(net, RateVariance(e.visit.rate, e.visit.exposure), skyVariance);
        e.sky = *sky;
        e.ownSky = own;
        e.magnitude = *m;
        return *m;
    };
    auto reduced = [&](std::size_t i, ReducedVisit::Role role) {
        const Entry& e = w[i];
        ReducedVisit rv;
        rv.role = role;
        rv.star = starOf_[e.visit.object];
        rv.band = r.band;
        rv.file = e.visit.file;
        rv.firstLine = e.visit.firstLine;
        rv.lastLine = e.visit.lastLine;
        rv.jd = e.visit.jd;
        rv.rate = e.visit.rate;
        rv.instrumental = magnitude(i);
        rv.sky = e.sky;
        rv.error = std::sqrt(e.variance);
        rv.ownSky = e.ownSky;
        rv.airmass = Airmass(*rv.star, rv.jd, e.visit);
        return rv;
    };
    // Steps 3 and 4 for a variable or check visit.
    auto differential = [&](std::size_t i, ReducedVisit::Role role, const char* whose) {
        ReducedVisit rv = reduced(i, role);
        const Around& a = around[i];
        if (a.comparison[0] == NoEntry || a.comparison[1] == NoEntry)
            throw Unpaired{std::string("no comparison reading ") + (a.comparison[0] != NoEntry ? "after" : "before") +
                           " the " + whose + " reading at " + Lines(w[i].visit)};
        const Visit& b = w[a.comparison[0]].visit;
        const Visit& f = w[a.comparison[1]].visit;
        rv.comparison = *Interpolated(TimedValue{b.jd, magnitude(a.comparison[0])},
                                      TimedValue{f.jd, magnitude(a.comparison[1])}, rv.jd);
        rv.comparisonAirmass = Airmass(*r.comparison, rv.jd, w[i].visit);
        rv.differential = DifferentialMagnitude(rv.instrumental, rv.comparison);
        rv.extinction = terms.extinction * (rv.airmass - rv.comparisonAirmass);
        rv.secondOrder =
            SecondOrderTerm(terms.extinction2, rv.star->bv, rv.airmass, r.comparison->bv, rv.comparisonAirmass);
        rv.value = rv.differential - rv.extinction - rv.secondOrder;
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
        r.visits.reserve(s.members);
        photon.reserve(s.members);
        comparisonVariances.reserve(n);
        auto comparisonAt = [&](std::size_t k) {
            if (comparisonIndex[k] == NoEntry) {
                comparisonIndex[k] = comparisonVariances.size();
                comparisonVariances.push_back(w[k].variance);
            }
            return comparisonIndex[k];
        };
        for (std::size_t i = 0; i < n; ++i) {
            const Entry& e = w[i];
            if (!e.member) continue;
            std::uint32_t object = e.visit.object;
            if (object == comparison) {
                r.visits.push_back(reduced(i, ReducedVisit::Role::Comparison));
                comparisonSum += r.visits.back().instrumental;
                ++comparisons;
            } else if (object == s.variable) {
                try {
                    r.visits.push_back(differential(i, ReducedVisit::Role::Variable, "variable"));
                    ++variables;
                    const Around& a = around[i];
                    photon.push_back({r.visits.back().value, e.variance, comparisonAt(a.comparison[0]),
                                      comparisonAt(a.comparison[1]),
                                      InterpolationWeight(w[a.comparison[0]].visit.jd, w[a.comparison[1]].visit.jd,
                                                          e.visit.jd)});
                } catch (const Unpaired& unpaired) {
                    if (unpairedWhy.empty()) unpairedWhy = unpaired.why;
                    leftOut.push_back(unpaired.why);
                }
            } else if (object == check) {
                // The check is the night's own test: a failure there leaves
                // the variable's result standing.
                try {
                    r.visits.push_back(differential(i, ReducedVisit::Role::Check, "check"));
                    r.check = starOf_[check];
                    checkSum += r.visits.back().instrumental;
                    ++checks;
                } catch (const Refused& refused) {
                    out_.OnNote(r.where + ": no check value: " + refused.why);
                } catch (const Unpaired& unpaired) {
                    out_.OnNote(r.where + ": " + unpaired.why + ": left out");
                }
            }
        }
        if (variables == 0) {
            if (!unpairedWhy.empty()) throw Refused{unpairedWhy};
            return;
        }
        for (const std::string& why : leftOut) out_.OnNote(r.where + ": " + why + ": left out");
        SequenceError errors = CombineErrors(photon, comparisonVariances);
        r.error = errors.quoted;
        r.photonError = errors.photon;
        if (comparisons == 0) throw Refused{"no comparison reading among the sequence's own"};
        r.comparisonInstrumental = comparisonSum / comparisons;
        if (checks > 0) {
            r.checkInstrumental = checkSum / checks;
            r.checkCatalogue = astro::CatalogueMagnitude(*r.check, r.band);
        }
        if (!astro::CatalogueMagnitude(*r.comparison, r.band))
            throw Refused{"the comparison " + r.comparison->name + " has no catalogue magnitude in " +
                          std::string(1, astro::BandLetter(r.band)) + " in the star list"};
        double sum = 0;
        for (const ReducedVisit& v : r.visits)
            if (v.role == ReducedVisit::Role::Variable) sum += v.jd;
        r.jd = sum / variables;
        r.airmass = Airmass(*r.variable, r.jd, w[0].visit);
        double span = (w.back().visit.jd - s.firstJd) * 1440.0;
        if (span > settings_.gapMinutes)
            out_.OnWarning(r.where + ": the sequence spans " + Fixed(span, 0) + " minutes, more than the gap setting (" +
                           Fixed(settings_.gapMinutes, 0) + ")");
        if (r.airmass > settings_.largestAirmass)
            out_.OnWarning(r.where + ": airmass " + Fixed(r.airmass, 2) + ", above " +
                           Fixed(settings_.largestAirmass, 1));
        AddResult(std::move(r));
    } catch (const Refused& refused) {
        out_.OnRefusal(r.where + ": " + refused.why);
    }
}

void NightReducer::State::AddResult(SequenceResult r) {
    double from = 0, to = 0;
    for (const ReducedVisit& v : r.visits) {
        if (v.role != ReducedVisit::Role::Variable) continue;
        if (from == 0) from = v.jd;
        to = v.jd;
    }
    for (PendingSet& set : sets_) {
        if (set.variable != r.variable || from > set.to || to < set.from) continue;
        bool bandTaken = false;
        for (const SequenceResult& m : set.members) bandTaken |= m.band == r.band;
        if (bandTaken) continue;
        set.from = std::min(set.from, from);
        set.to = std::max(set.to, to);
        r.group = set.group;
        set.members.push_back(std::move(r));
        return;
    }
    PendingSet set;
    set.members = Reuse(spare_.members);
    set.variable = r.variable;
    set.from = from;
    set.to = to;
    set.group = r.group = ++groups_;
    set.members.push_back(std::move(r));
    sets_.push_back(std::move(set));
}

// Step 5 for a set: the variable and the check through V (and B) to the
// standard system.
void NightReducer::State::Transform(PendingSet& set) {
    SequenceResult* v = nullptr;
    SequenceResult* b = nullptr;
    for (SequenceResult& m : set.members) {
        if (m.band == astro::Band::V) v = &m;
        if (m.band == astro::Band::B) b = &m;
    }
    const std::optional<double>& epsilon = stars_.epsilon;
    const std::optional<double>& mu = stars_.mu;
    bool both = v && b && v->comparison == b->comparison;
    auto mean = [](const SequenceResult& s, ReducedVisit::Role role) -> std::optional<double> {
        double sum = 0;
        int n = 0;
        for (const ReducedVisit& rv : s.visits)
            if (rv.role == role) sum += rv.value, ++n;
        if (n == 0) return std::nullopt;
        return sum / n;
    };
    for (ReducedVisit::Role role : {ReducedVisit::Role::Variable, ReducedVisit::Role::Check}) {
        const astro::Star* star = role == ReducedVisit::Role::Variable ? (v ? v : b)->variable : nullptr;
        if (role == ReducedVisit::Role::Check) {
            if (v && v->check) star = v->check;
            else if (b && b->check) star = b->check;
            if (!star) continue;
        }
        std::optional<double> meanB = both ? mean(*b, role) : std::nullopt;
        std::optional<double> meanV = both ? mean(*v, role) : std::nullopt;
        bool observed = meanB && meanV;
        double dbv0 = observed ? *meanB - *meanV : 0;
        if (v && epsilon) {
            const astro::Star* comparison = v->comparison;
            double dBV = observed && mu ? TransformedColour(dbv0, *mu) : star->bv - comparison->bv;
            for (ReducedVisit& rv : v->visits) {
                if (rv.role != role) continue;
                rv.transformation = TransformedV(rv.value, *epsilon, dBV) - rv.value;
                rv.value += rv.transformation;
            }
            if (role == ReducedVisit::Role::Variable) v->transformed = true;
        }
        if (observed && epsilon && mu) {
            for (ReducedVisit& rv : b->visits) {
                if (rv.role != role) continue;
                rv.transformation = TransformedB(rv.value, *epsilon, *mu, dbv0) - rv.value;
                rv.value += rv.transformation;
            }
            if (role == ReducedVisit::Role::Variable) {
                b->transformed = true;
                auto [errorV, errorB] = TransformedErrors(v->error.value_or(0), b->error.value_or(0), *epsilon, *mu);
                v->error = errorV;
                b->error = errorB;
            }
        }
    }
}

// Step 6.
void NightReducer::State::Finalise(SequenceResult& s) {
    double standard = *astro::CatalogueMagnitude(*s.comparison, s.band);
    std::vector<double>& values = values_;
    std::vector<double>& checks = checks_;
    values.clear();
    checks.clear();
    std::size_t variables = 0, checked = 0;
    for (const ReducedVisit& rv : s.visits) {
        variables += rv.role == ReducedVisit::Role::Variable;
        checked += rv.role == ReducedVisit::Role::Check;
    }
    s.values = Reuse(spare_.values);
    s.checkValues = Reuse(spare_.values);
    s.values.reserve(variables);
    s.checkValues.reserve(checked);
    for (const ReducedVisit& rv : s.visits) {
        if (rv.role == ReducedVisit::Role::Variable) {
            values.push_back(rv.value);
            s.values.push_back({rv.jd, rv.value + standard});
        } else if (rv.role == ReducedVisit::Role::Check) {
            checks.push_back(rv.value);
            s.checkValues.push_back({rv.jd, rv.value + standard});
        }
    }
    Combined c = Combine(values);
    s.magnitude = c.mean + standard;
    s.scatter = c.scatter;
    if (!checks.empty()) {
        s.checkMagnitude = Combine(checks).mean + standard;
        if (s.checkCatalogue) s.checkResidual = *s.checkMagnitude - *s.checkCatalogue;
    }
}

void NightReducer::State::FlushSets(double before) {
    if (std::none_of(sets_.begin(), sets_.end(), [&](const PendingSet& set) { return set.to < before; })) return;
    std::vector<SequenceResult>& done = done_;
    std::vector<PendingSet>& kept = kept_;
    done.clear();
    kept.clear();
    for (PendingSet& set : sets_) {
        if (set.to >= before) {
            kept.push_back(std::move(set));
            continue;
        }
        Transform(set);
        for (SequenceResult& m : set.members) {
            Finalise(m);
            done.push_back(std::move(m));
        }
        if (spare_.members.size() < 16) spare_.members.push_back(std::move(set.members));
    }
    sets_.swap(kept);
    auto earlier = [](const SequenceResult& a, const SequenceResult& b) { return a.jd < b.jd; };
    if (!std::is_sorted(done.begin(), done.end(), earlier)) std::stable_sort(done.begin(), done.end(), earlier);
    for (SequenceResult& s : done) {
        out_.OnSequence(s);
        Recycle(s);
    }
    done.clear();
}

void NightReducer::State::Recycle(SequenceResult& s) {
    // As many as a few sets' worth: the rest go.
    constexpr std::size_t Kept = 16;
    if (spare_.visits.size() < Kept) spare_.visits.push_back(std::move(s.visits));
    if (spare_.texts.size() < Kept) spare_.texts.push_back(std::move(s.where));
    if (spare_.values.size() < 2 * Kept) {
        spare_.values.push_back(std::move(s.values));
        spare_.values.push_back(std::move(s.checkValues));
    }
}

NightReducer::NightReducer(const VisitNames& names, const astro::SkyFile& stars, AirmassOf airmass,
                           ReductionSink& out, ReductionSettings settings)
    : state_(std::make_unique<State>(names, stars, std::move(airmass), out, settings)) {}

NightReducer::~NightReducer() = default;

void NightReducer::OnVisit(const Visit& v) { state_->OnVisit(v); }
void NightReducer::OnBreak(const VisitBreak& b) { state_->OnBreak(b); }
void NightReducer::Finish() { state_->Finish(); }

Reduction ReduceNight(const VisitLog& log, const astro::SkyFile& stars, const AirmassOf& airmass,
                      ReductionSettings settings) {
    ReductionCollector collected;
    ReduceNight(log, stars, airmass, collected, settings);
    return std::move(collected.reduction);
}

void ReduceNight(const VisitLog& log, const astro::SkyFile& stars, const AirmassOf& airmass, ReductionSink& out,
                 ReductionSettings settings) {
    NightReducer reducer(log.names, stars, airmass, out, settings);
    std::size_t b = 0;
    for (std::size_t i = 0; i <= log.visits.size(); ++i) {
        for (; b < log.breaks.size() && log.breaks[b].first == i; ++b) reducer.OnBreak(log.breaks[b].second);
        if (i < log.visits.size()) reducer.OnVisit(log.visits[i]);
    }
    reducer.Finish();
}

std::optional<astro::Band> BandOfFilter(std::string_view code) {
    return astro::BandOfLetter(code);
}

AirmassOf SiteAirmass(const astro::Site& site, astro::AirmassFormula formula) {
    auto frame = std::make_shared<astro::AirmassFrame>(site, formula);
    return [frame](const astro::Star& star, double jd) { return frame->AirmassAt(star.position, jd); };
}

}  // namespace reduce
