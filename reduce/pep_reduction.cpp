// Sequences found among the visits and reduced step by step.
#include "reduce/pep_reduction.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <set>

#include "reduce/magnitude_errors.h"

namespace reduce {

namespace {

constexpr std::uint32_t None = std::numeric_limits<std::uint32_t>::max();

enum class Part : std::uint8_t { Sky, Foreign, Variable, Comparison, Check, Either };

std::string Fixed(double value, int decimals) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// A sequence found: the positions of its star visits in its filter's
// time-ordered list, and its stars by object index.
struct Draft {
    std::uint16_t filter = 0;
    std::vector<std::uint32_t> members;
    std::uint32_t variable = None, comparison = None, check = None;
    std::vector<std::uint32_t> cStars;    // the comparison-like stars seen, at most two
};

// One refusal ends the sequence's reduction: thrown inside it, caught at
// its end.
struct Refused {
    std::string why;
};

class NightReduction {
public:
    NightReduction(const VisitLog& log, const astro::SkyFile& stars, const AirmassOf& airmass, bool rows)
        : log_(log), stars_(stars), airmass_(airmass), rows_(rows) {}

    Reduction Run();

private:
    Part PartOf(const Visit& v) const;
    void FindSequences(std::uint16_t filter);
    void CloseDraft(Draft& d);
    void ReduceSequence(const Draft& d);
    std::string Where(const Draft& d) const;
    std::string Lines(const Visit& v) const;
    const std::string& Name(std::uint32_t object) const { return log_.objects[object]; }

    // Searches from position `at` of the filter's list in one direction
    // (-1, +1) for a visit `wanted` accepts, stopping at a visit of a star
    // that is not one of the sequence's.
    template <class Wanted>
    std::optional<std::uint32_t> Nearest(const Draft& d, std::uint32_t at, int direction, Wanted wanted) const;
    bool Allowed(const Draft& d, const Visit& v) const;
    double Magnitude(const Draft& d, std::uint32_t at);
    // The comparison readings it came from, by position, and the share of the one before.
    struct Between {
        std::uint32_t before = 0, after = 0;
        double weightBefore = 1;
    };
    double ComparisonAt(const Draft& d, std::uint32_t at, const char* whose, Between* between = nullptr);
    VisitRow Row(const Draft& d, std::uint32_t at, VisitRow::Part part);
    double Airmass(const astro::Star& star, double jd, const Visit& v);
    void FormSetsAndTransform();

    const VisitLog& log_;
    const astro::SkyFile& stars_;
    const AirmassOf& airmass_;
    bool rows_;
    Reduction result_;
    std::vector<const astro::Star*> starOf_;       // by object
    std::vector<std::vector<std::uint32_t>> order_;  // by filter: visit indices in time order
    std::vector<std::optional<astro::Band>> bandOf_;  // by filter
    std::vector<double> magnitudes_;               // by visit; NaN until worked out
    struct Worked {
        float sky = 0;                             // the sky taken off
        float variance = 0;                        // of the magnitude, from the counts
    };
    std::vector<Worked> worked_;                   // by visit, with its magnitude
    Draft part_;                                   // the part of a draft being reduced
};

Part NightReduction::PartOf(const Visit& v) const {
    if (log_.objectIsSky[v.object]) return Part::Sky;
    const astro::Star* star = starOf_[v.object];
    if (!star) return Part::Foreign;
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

std::string NightReduction::Lines(const Visit& v) const {
    return v.lines == 0 ? "line " + std::to_string(v.firstLine)
                        : "lines " + std::to_string(v.firstLine) + "-" + std::to_string(v.LastLine());
}

std::string NightReduction::Where(const Draft& d) const {
    const std::vector<std::uint32_t>& order = order_[d.filter];
    const Visit& first = log_.visits[order[d.members.front()]];
    const Visit& last = log_.visits[order[d.members.back()]];
    std::string where = Name(d.variable) + " in " + log_.filters[d.filter] + ", " + log_.files[first.file];
    if (first.file != last.file)
        return where + " line " + std::to_string(first.firstLine) + " to " + log_.files[last.file] + " line " +
               std::to_string(last.LastLine());
    return where + " lines " + std::to_string(first.firstLine) + "-" + std::to_string(last.LastLine());
}

void NightReduction::FindSequences(std::uint16_t filter) {
    const std::vector<std::uint32_t>& order = order_[filter];
    Draft d;
    d.filter = filter;
    auto restart = [&] {
        CloseDraft(d);
        d.members.clear();   // kept, with their room, for the next
        d.cStars.clear();
        d.variable = d.comparison = d.check = None;
    };
    for (std::uint32_t at = 0; at < order.size(); ++at) {
        const Visit& v = log_.visits[order[at]];
        Part part = PartOf(v);
        if (part == Part::Sky) continue;
        if (part == Part::Foreign) {
            restart();
            continue;
        }
        if (part == Part::Variable) {
            if (d.variable != None && d.variable != v.object) restart();
            d.variable = v.object;
        } else if (std::find(d.cStars.begin(), d.cStars.end(), v.object) == d.cStars.end()) {
            // A third comparison-like star, or a second one named for the
            // same part, belongs to another sequence.
            bool clash = d.cStars.size() == 2;
            for (std::uint32_t s : d.cStars) {
                const astro::Star* other = starOf_[s];
                if (part != Part::Either && other->role == starOf_[v.object]->role) clash = true;
            }
            if (clash) restart();
            d.cStars.push_back(v.object);
        }
        d.members.push_back(at);
    }
    CloseDraft(d);
}

void NightReduction::CloseDraft(Draft& d) {
    if (d.members.empty() || d.variable == None) return;   // no variable: nothing to report
    // Which comparison-like star is which.
    std::vector<std::uint32_t> unnamed;
    for (std::uint32_t s : d.cStars) {
        astro::StarRole role = starOf_[s]->role;
        if (role == astro::StarRole::Comparison) d.comparison = s;
        else if (role == astro::StarRole::Check) d.check = s;
        else unnamed.push_back(s);
    }
    if (unnamed.size() == 2 && d.comparison == None && d.check == None) {
        result_.refusals.push_back(Where(d) + ": cannot tell the comparison from the check among " +
                                   Name(unnamed[0]) + " and " + Name(unnamed[1]) +
                                   " (give one of them ROLE = COMPARISON or ROLE = CHECK in the star list)");
        return;
    }
    for (std::uint32_t s : unnamed) (d.comparison == None ? d.comparison : d.check) = s;
    if (d.comparison == None) {
        result_.refusals.push_back(Where(d) + ": no comparison star was taken");
        return;
    }
    // A variable visit after the check star's begins the next sequence.
    const std::vector<std::uint32_t>& order = order_[d.filter];
    Draft& part = part_;
    part.filter = d.filter;
    part.variable = d.variable;
    part.comparison = d.comparison;
    part.check = d.check;
    part.members.clear();
    bool checkSeen = false;
    for (std::uint32_t at : d.members) {
        std::uint32_t object = log_.visits[order[at]].object;
        if (object == d.variable && checkSeen) {
            ReduceSequence(part);
            part.members.clear();
            checkSeen = false;
        }
        if (object == d.check) checkSeen = true;
        part.members.push_back(at);
    }
    ReduceSequence(part);
}

bool NightReduction::Allowed(const Draft& d, const Visit& v) const {
    return log_.objectIsSky[v.object] || v.object == d.variable || v.object == d.comparison || v.object == d.check;
}

template <class Wanted>
std::optional<std::uint32_t> NightReduction::Nearest(const Draft& d, std::uint32_t at, int direction,
                                                     Wanted wanted) const {
    const std::vector<std::uint32_t>& order = order_[d.filter];
    for (std::int64_t q = static_cast<std::int64_t>(at) + direction; q >= 0 && q < static_cast<std::int64_t>(order.size());
         q += direction) {
        const Visit& v = log_.visits[order[static_cast<std::size_t>(q)]];
        if (!Allowed(d, v)) return std::nullopt;
        if (wanted(v)) return static_cast<std::uint32_t>(q);
    }
    return std::nullopt;
}

// Steps 1 and 2 for the star visit at a position of the filter's list.
double NightReduction::Magnitude(const Draft& d, std::uint32_t at) {
    std::uint32_t index = order_[d.filter][at];
    if (!std::isnan(magnitudes_[index])) return magnitudes_[index];
    const Visit& v = log_.visits[index];
    auto unusable = [&](const Visit& u, const std::string& what) {
        return Refused{what + " at " + log_.files[u.file] + " line " + std::to_string(u.BadLine()) +
                       (u.overflow ? " overflowed the counter" : " has no integration time")};
    };
    if (v.bad) throw unusable(v, "the count of " + Name(v.object));
    auto isSky = [&](const Visit& u) { return static_cast<bool>(log_.objectIsSky[u.object]); };
    std::optional<std::uint32_t> before = Nearest(d, at, -1, isSky);
    std::optional<std::uint32_t> after = Nearest(d, at, +1, isSky);
    if (!before && !after) throw Refused{"no sky reading next to " + Name(v.object) + " at " + Lines(v)};
    auto skyValue = [&](std::optional<std::uint32_t> q) -> std::optional<TimedValue> {
        if (!q) return std::nullopt;
        const Visit& s = log_.visits[order_[d.filter][*q]];
        if (s.bad) throw unusable(s, "the sky count");
        return TimedValue{s.jd, s.rate};
    };
    double sky = *Interpolated(skyValue(before), skyValue(after), v.jd);
    double skyVariance = 0;
    if (before || after) {
        const Visit& b = log_.visits[order_[d.filter][before ? *before : *after]];
        const Visit& a = log_.visits[order_[d.filter][after ? *after : *before]];
        double w = InterpolationWeight(b.jd, a.jd, v.jd);
        skyVariance = w * w * RateVariance(b.rate, b.exposure) + (1 - w) * (1 - w) * RateVariance(a.rate, a.exposure);
    }
    double net = NetRate(v.rate, sky);
    std::optional<double> m = InstrumentalMagnitude(net);
    if (!m)
        throw Refused{"the net rate of " + Name(v.object) + " at " + Lines(v) + " is not positive (star " +
                      Fixed(v.rate, 1) + "/s, sky " + Fixed(sky, 1) + "/s)"};
    magnitudes_[index] = *m;
    worked_[index] = {static_cast<float>(sky),
                      static_cast<float>(MagnitudeVariance(net, RateVariance(v.rate, v.exposure), skyVariance))};
    return *m;
}

// Step 3's comparison: its instrumental magnitude at the moment of the
// visit at `at`, between the comparison visits around it.
double NightReduction::ComparisonAt(const Draft& d, std::uint32_t at, const char* whose, Between* between) {
    const Visit& v = log_.visits[order_[d.filter][at]];
    auto isComparison = [&](const Visit& u) { return u.object == d.comparison; };
    std::optional<std::uint32_t> before = Nearest(d, at, -1, isComparison);
    std::optional<std::uint32_t> after = Nearest(d, at, +1, isComparison);
    if (!before || !after)
        throw Refused{std::string("no comparison reading ") + (before ? "after" : "before") + " the " + whose +
                      " reading at " + Lines(v)};
    const Visit& b = log_.visits[order_[d.filter][*before]];
    const Visit& a = log_.visits[order_[d.filter][*after]];
    if (between) *between = {*before, *after, InterpolationWeight(b.jd, a.jd, v.jd)};
    return *Interpolated(TimedValue{b.jd, Magnitude(d, *before)}, TimedValue{a.jd, Magnitude(d, *after)}, v.jd);
}

double NightReduction::Airmass(const astro::Star& star, double jd, const Visit& v) {
    std::optional<double> x = airmass_(star, jd);
    if (!x) throw Refused{star.name + " is below the horizon at " + Lines(v) + " (check the site and its position)"};
    return *x;
}

VisitRow NightReduction::Row(const Draft& d, std::uint32_t at, VisitRow::Part part) {
    std::uint32_t index = order_[d.filter][at];
    const Visit& v = log_.visits[index];
    VisitRow row;
    row.part = part;
    row.visit = &v;
    row.jd = v.jd;
    row.rate = v.rate;
    row.instrumental = Magnitude(d, at);
    row.sky = worked_[index].sky;
    row.error = std::sqrt(worked_[index].variance);
    std::optional<double> x = airmass_(*starOf_[v.object], v.jd);
    row.airmass = x ? *x : std::numeric_limits<double>::quiet_NaN();
    return row;
}

void NightReduction::ReduceSequence(const Draft& d) {
    if (d.members.empty()) return;
    const std::vector<std::uint32_t>& order = order_[d.filter];
    SequenceResult r;
    r.variable = starOf_[d.variable];
    r.comparison = starOf_[d.comparison];
    try {
        std::optional<astro::Band> band = bandOf_[d.filter];
        r.band = *band;
        double extinction = stars_.bands[static_cast<std::size_t>(r.band)].extinction;
        r.extinctionKnown = extinction != 0;
        std::size_t variables = 0;
        for (std::uint32_t at : d.members) variables += log_.visits[order[at]].object == d.variable;
        r.values.reserve(variables);
        double comparisonSum = 0, checkSum = 0;
        int comparisons = 0, checks = 0;
        std::vector<double> checkDifferential;
        // The photon error of the mean: each value with the comparison
        // readings it leant on, these by their position.
        std::vector<DifferentialValue> photon;
        std::vector<double> comparisonVariances;
        std::vector<std::uint32_t> comparisonAt;
        // The variables come in time order, so the readings they lean on
        // only move on: a reading asked for again is one of the last two.
        auto comparisonIndex = [&](std::uint32_t q) {
            for (std::size_t back = 1; back <= 2 && back <= comparisonAt.size(); ++back)
                if (comparisonAt[comparisonAt.size() - back] == q) return comparisonAt.size() - back;
            Magnitude(d, q);
            comparisonAt.push_back(q);
            comparisonVariances.push_back(worked_[order[q]].variance);
            return comparisonAt.size() - 1;
        };
        for (std::uint32_t at : d.members) {
            const Visit& v = log_.visits[order[at]];
            if (v.object == d.comparison) {
                comparisonSum += Magnitude(d, at);
                if (rows_) r.rows.push_back(Row(d, at, VisitRow::Part::Comparison));
                ++comparisons;
            } else if (v.object == d.variable) {
                Between between;
                double dm = DifferentialMagnitude(Magnitude(d, at), ComparisonAt(d, at, "variable", &between));
                double dm0 = ExtinctionCorrected(dm, extinction, Airmass(*r.variable, v.jd, v),
                                                 Airmass(*r.comparison, v.jd, v));
                r.values.push_back({v.jd, dm0});
                if (rows_) {
                    VisitRow row = Row(d, at, VisitRow::Part::Variable);
                    row.differential = dm;
                    row.extinctionTerm = dm - dm0;
                    r.rows.push_back(row);
                }
                photon.push_back({dm0, worked_[order[at]].variance, comparisonIndex(between.before),
                                  comparisonIndex(between.after), between.weightBefore});
            } else if (v.object == d.check) {
                r.check = starOf_[d.check];
                // The check is the night's own test: a failure there leaves
                // the variable's result standing.
                try {
                    double dk = DifferentialMagnitude(Magnitude(d, at), ComparisonAt(d, at, "check"));
                    checkSum += Magnitude(d, at);
                    ++checks;
                    checkDifferential.push_back(dk);
                    r.checkValues.push_back({v.jd, dk});
                    if (rows_) {
                        VisitRow row = Row(d, at, VisitRow::Part::Check);
                        row.differential = dk;
                        r.rows.push_back(row);
                    }
                } catch (const Refused& refused) {
                    result_.notes.push_back(Where(d) + ": no check value: " + refused.why);
                }
            }
        }
        if (r.values.empty()) return;
        SequenceError e = CombineErrors(photon, comparisonVariances);
        r.error = e.quoted;
        r.photonError = e.photon;
        if (comparisons == 0) throw Refused{"no comparison reading among the sequence's own"};
        r.comparisonInstrumental = comparisonSum / comparisons;
        if (checks > 0) {
            r.checkInstrumental = checkSum / checks;
            r.checkCatalogue = astro::CatalogueMagnitude(*r.check, r.band);
        }
        std::optional<double> standard = astro::CatalogueMagnitude(*r.comparison, r.band);
        if (!standard)
            throw Refused{"the comparison " + r.comparison->name + " has no catalogue magnitude in " +
                          std::string(1, astro::BandLetter(r.band)) + " in the star list"};
        if (checks > 0) {
            r.checkMagnitude = Combine(checkDifferential).mean + *standard;
            for (TimedValue& k : r.checkValues) k.value += *standard;
        }
        r.jd = 0;
        for (const TimedValue& t : r.values) r.jd += t.jd;
        r.jd /= static_cast<double>(r.values.size());
        r.airmass = Airmass(*r.variable, r.jd, log_.visits[order[d.members.front()]]);
        result_.sequences.push_back(std::move(r));
    } catch (const Refused& refused) {
        result_.refusals.push_back(Where(d) + ": " + refused.why);
    }
}

// Step 5 for each set, then step 6.
void NightReduction::FormSetsAndTransform() {
    std::vector<SequenceResult>& all = result_.sequences;
    struct Set {
        const astro::Star* variable;
        double from, to;
        std::vector<std::size_t> members;
    };
    std::vector<Set> sets;
    std::vector<std::size_t> byStart(all.size());
    for (std::size_t i = 0; i < all.size(); ++i) byStart[i] = i;
    std::stable_sort(byStart.begin(), byStart.end(),
                     [&](std::size_t a, std::size_t b) { return all[a].values.front().jd < all[b].values.front().jd; });
    // Taken by their start, a sequence can only join a set that has not
    // ended before it begins: the others are done with.
    std::vector<std::size_t> open;
    for (std::size_t i : byStart) {
        SequenceResult& s = all[i];
        double from = s.values.front().jd, to = s.values.back().jd;
        open.erase(std::remove_if(open.begin(), open.end(), [&](std::size_t k) { return sets[k].to < from; }),
                   open.end());
        std::optional<std::size_t> joined;
        for (std::size_t k : open) {
            const Set& set = sets[k];
            if (set.variable != s.variable) continue;
            bool bandTaken = false;
            for (std::size_t m : set.members) bandTaken |= all[m].band == s.band;
            if (!bandTaken) joined = k;
        }
        if (!joined) {
            sets.push_back({s.variable, from, to, {}});
            joined = sets.size() - 1;
            open.push_back(*joined);
        }
        Set& set = sets[*joined];
        set.from = std::min(set.from, from);
        set.to = std::max(set.to, to);
        set.members.push_back(i);
        s.group = static_cast<int>(*joined) + 1;
    }

    const std::optional<double>& epsilon = stars_.epsilon;
    const std::optional<double>& mu = stars_.mu;
    auto mean = [](const std::vector<TimedValue>& values) {
        double sum = 0;
        for (const TimedValue& t : values) sum += t.value;
        return sum / static_cast<double>(values.size());
    };
    for (const Set& set : sets) {
        SequenceResult* v = nullptr;
        SequenceResult* b = nullptr;
        for (std::size_t m : set.members) {
            if (all[m].band == astro::Band::V) v = &all[m];
            if (all[m].band == astro::Band::B) b = &all[m];
        }
        bool both = v && b && v->comparison == b->comparison;
        double dbv0 = both ? mean(b->values) - mean(v->values) : 0;
        if (v && epsilon) {
            double dBV = both && mu ? TransformedColour(dbv0, *mu) : v->variable->bv - v->comparison->bv;
            for (std::size_t i = 0; i < v->values.size(); ++i)
                v->values[i].value = TransformedV(v->values[i].value, *epsilon, dBV);
            v->transformed = true;
        }
        if (both && epsilon && mu) {
            for (std::size_t i = 0; i < b->values.size(); ++i)
                b->values[i].value = TransformedB(b->values[i].value, *epsilon, *mu, dbv0);
            b->transformed = true;
            auto [errorV, errorB] = TransformedErrors(*v->error, *b->error, *epsilon, *mu);
            v->error = errorV;
            b->error = errorB;
        }
    }
    for (SequenceResult& s : all) {
        double standard = *astro::CatalogueMagnitude(*s.comparison, s.band);
        std::vector<double> values;
        for (TimedValue& t : s.values) {
            values.push_back(t.value);
            t.value += standard;
        }
        Combined c = Combine(values);
        s.magnitude = c.mean + standard;
        s.scatter = c.scatter;
    }
}

Reduction NightReduction::Run() {
    starOf_.resize(log_.objects.size(), nullptr);
    std::set<std::uint32_t> told;
    for (std::uint32_t o = 0; o < log_.objects.size(); ++o)
        if (!log_.objectIsSky[o]) starOf_[o] = astro::FindStar(stars_, log_.objects[o]);
    for (const Visit& v : log_.visits) {
        if (log_.objectIsSky[v.object] || starOf_[v.object] || !told.insert(v.object).second) continue;
        std::string text = Name(v.object) + " (" + log_.files[v.file] + " " + Lines(v) + ")";
        if (v.catalog == 'V' || v.catalog == 'C')
            result_.refusals.push_back(text + ": not in the star list, so its sequences cannot be reduced");
        else
            result_.notes.push_back(text + ": not in the star list, not reduced");
    }

    order_.resize(log_.filters.size());
    bandOf_.resize(log_.filters.size());
    for (std::uint32_t i = 0; i < log_.visits.size(); ++i) order_[log_.visits[i].filter].push_back(i);
    magnitudes_.assign(log_.visits.size(), std::numeric_limits<double>::quiet_NaN());
    worked_.assign(log_.visits.size(), Worked{});
    for (std::uint16_t f = 0; f < log_.filters.size(); ++f) {
        bandOf_[f] = BandOfFilter(log_.filters[f]);
        if (!bandOf_[f]) {
            result_.notes.push_back("filter \"" + log_.filters[f] + "\" is not one of U, B, V, R, I: not reduced");
            continue;
        }
        std::vector<std::uint32_t>& order = order_[f];
        auto earlier = [&](std::uint32_t a, std::uint32_t b) { return log_.visits[a].jd < log_.visits[b].jd; };
        // One file's visits come in time order already.
        if (!std::is_sorted(order.begin(), order.end(), earlier)) std::stable_sort(order.begin(), order.end(), earlier);
        FindSequences(f);
    }
    FormSetsAndTransform();
    std::stable_sort(result_.sequences.begin(), result_.sequences.end(),
                     [](const SequenceResult& a, const SequenceResult& b) { return a.jd < b.jd; });
    return std::move(result_);
}

}  // namespace

std::optional<astro::Band> BandOfFilter(std::string_view code) {
    static constexpr std::string_view Letters = "UBVRI";
    if (code.size() != 1) return std::nullopt;
    std::size_t at = Letters.find(code[0]);
    if (at == std::string_view::npos) return std::nullopt;
    return static_cast<astro::Band>(at);
}

AirmassOf SiteAirmass(const astro::Site& site, astro::AirmassFormula formula) {
    auto frame = std::make_shared<astro::AirmassFrame>(site, formula);
    return [frame](const astro::Star& star, double jd) { return frame->AirmassAt(star.position, jd); };
}

Reduction ReduceNight(const VisitLog& log, const astro::SkyFile& stars, const AirmassOf& airmass, bool rows) {
    return NightReduction(log, stars, airmass, rows).Run();
}

}  // namespace reduce
