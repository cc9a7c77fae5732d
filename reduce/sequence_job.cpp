// A closed sequence reduced: each star visit's sky and magnitude, the
// variable's and the check's differential values, and their errors.
#include "reduce/sequence_job.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <optional>

#include "formats/numbers.h"
#include "reduce/pep_steps.h"

namespace reduce {

namespace {

std::string Fixed(double value, int decimals) { return formats::FixedText(value, decimals); }

std::string Lines(const Visit& v) {
    return v.FirstLine == v.LastLine ? "line " + std::to_string(v.FirstLine)
                                     : "lines " + std::to_string(v.FirstLine) + "-" + std::to_string(v.LastLine);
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

// A 32-bit number has at most ten digits, so the buffer always suffices and the error code needs
// no look.
void AppendNumber(std::string& text, std::uint32_t n) {
    char digits[16];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
    (void)ec;
    text.append(digits, end);
}

// Unlike ==, this finds a NaN equal to the same NaN, so two entries not yet worked out compare as
// the same; 0.0 and -0.0 differ.
bool SameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

}  // namespace

// Exact to the last bit, with no tolerance: values that differ at all count as different.
bool SequenceEntry::SameWorked(const SequenceEntry& other) const {
    return SameBits(Magnitude, other.Magnitude) && SameBits(Sky, other.Sky) && SameBits(Variance, other.Variance) &&
           OwnSky == other.OwnSky;
}

// An index not listed gets the first name, so the list must hold at least one.
const std::string& SequenceNames::Object(std::uint32_t object) const {
    for (const auto& [index, name] : Objects)
        if (index == object) return name;
    return Objects.front().second;
}

const std::string& SequenceNames::File(std::uint16_t file) const {
    for (const auto& [index, name] : Files)
        if (index == file) return name;
    return Files.front().second;
}

void SequenceJob::Clear() {
    Window.clear();
    Members = 0;
    FirstJd = 0;
    Variable = Comparison = Check = NoObject;
    ComparisonStar = CheckStar = nullptr;
    Filter = 0;
    Names.Objects.clear();
    Names.Files.clear();
    Names.Filter.clear();
    Result = SequenceResult{};
    Reduced = false;
    Said.clear();
    // Lets go of the earlier job, which would otherwise be kept alive by this one.
    From.reset();
    Carried.clear();
}

// Two sweeps, one forward for the entries before and one backward for those after, each carrying
// the last sky and comparison it met, so the cost grows only with the window's length. In a window
// of sky, comparison, sky, variable, sky, comparison (0 to 5), the variable at 3 gets any-sky 2
// and 4 and comparisons 1 and 5. Sky entries keep NoEntry throughout.
void FindNeighbours(const std::vector<SequenceEntry>& w, const std::uint32_t stars[3], std::uint32_t comparison,
                    std::vector<Around>& around) {
    const std::size_t n = w.size();
    around.assign(n, Around{});
    for (int pass = 0; pass < 2; ++pass) {
        std::size_t lastOwn[3] = {NoEntry, NoEntry, NoEntry}, lastSky = NoEntry, lastComparison = NoEntry;
        for (std::size_t k = 0; k < n; ++k) {
            std::size_t i = pass == 0 ? k : n - 1 - k;
            const SequenceEntry& e = w[i];
            if (!e.IsSky) {
                for (int j = 0; j < 3; ++j)
                    if (stars[j] == e.Visit.Object) around[i].OwnSky[pass] = lastOwn[j];
                around[i].AnySky[pass] = lastSky;
                // Noted before lastComparison moves on to this entry, so a comparison visit is not
                // its own neighbour.
                around[i].Comparison[pass] = lastComparison;
                if (e.Visit.Object == comparison) lastComparison = i;
            } else {
                lastSky = i;
                // A check that is NoObject must not match a sky entry without an owner, which
                // holds NoObject too.
                for (int j = 0; j < 3; ++j)
                    if (stars[j] != NoObject && stars[j] == e.Owner) lastOwn[j] = i;
            }
        }
    }
}

// Walks outward from the entry and stops as soon as all it seeks is found, which spares sweeping
// the whole window for one entry. Its answers must agree with FindNeighbours.
Around NeighboursOf(const std::vector<SequenceEntry>& w, const std::uint32_t stars[3], std::uint32_t comparison,
                    std::size_t i) {
    Around a;
    const SequenceEntry& e = w[i];
    bool ofSequence = e.Visit.Object != NoObject &&
                      (stars[0] == e.Visit.Object || stars[1] == e.Visit.Object || stars[2] == e.Visit.Object);
    for (int pass = 0; pass < 2; ++pass) {
        // An entry of a star outside the sequence counts its own sky as already found, so those
        // slots stay NoEntry, just as FindNeighbours leaves them.
        bool own = !ofSequence, any = false, comparisonFound = false;
        for (std::size_t k = i; !(own && any && comparisonFound);) {
            if (pass == 0) {
                // The index is unsigned, so the start is tested before stepping back.
                if (k == 0) break;
                --k;
            } else {
                if (++k >= w.size()) break;
            }
            const SequenceEntry& other = w[k];
            if (other.IsSky) {
                if (!any) a.AnySky[pass] = k, any = true;
                // One sky reading may fill both slots, being the nearest of any kind and the
                // star's own.
                if (!own && other.Owner == e.Visit.Object) a.OwnSky[pass] = k, own = true;
            } else if (!comparisonFound && other.Visit.Object == comparison) {
                a.Comparison[pass] = k;
                comparisonFound = true;
            }
        }
    }
    return a;
}

// Entries carried in from before are not members and are passed over. With no member the first
// entry serves, so the window must not be empty.
const Visit& FirstMember(const std::vector<SequenceEntry>& w) {
    for (const SequenceEntry& e : w)
        if (e.Member) return e.Visit;
    return w.front().Visit;
}

void WriteWhere(std::string& where, const std::vector<SequenceEntry>& w, const std::string& variable,
                const std::string& filter, const std::string& file) {
    // Set by a member alone, so the window must hold one.
    const Visit* last = nullptr;
    for (const SequenceEntry& e : w)
        if (e.Member) last = &e.Visit;
    // Said of every sequence: made in one piece.
    where.clear();
    where.reserve(variable.size() + filter.size() + file.size() + 32);
    where.append(variable).append(" in ").append(filter).append(", ").append(file).append(" lines ");
    AppendNumber(where, FirstMember(w).FirstLine);
    where += '-';
    AppendNumber(where, last->LastLine);
}

// The sky comes from the neighbours in `a`, is taken off the star's rate, and the net rate gives
// the magnitude. When the net rate is not positive, skyFound is already set, so the caller can
// name the sky in its message although the entry is unchanged.
EntryFailure WorkOutEntry(SequenceEntry& e, const std::vector<SequenceEntry>& w, const Around& a, double& skyFound) {
    bool own = a.OwnSky[0] != NoEntry || a.OwnSky[1] != NoEntry;
    // The star's own sky is used if it was read on even one side; own and other sky are never
    // mixed in one interpolation.
    const std::size_t* use = own ? a.OwnSky : a.AnySky;
    auto value = [&](std::size_t k) -> std::optional<TimedValue> {
        if (k == NoEntry) return std::nullopt;
        return TimedValue{w[k].Visit.Jd, w[k].Visit.Rate};
    };
    std::optional<double> sky = Interpolated(value(use[0]), value(use[1]), e.Visit.Jd);
    if (!sky) return EntryFailure::NoSky;
    skyFound = *sky;
    double net = NetRate(e.Visit.Rate, *sky);
    std::optional<double> m = InstrumentalMagnitude(net);
    if (!m) return EntryFailure::NotPositive;
    // The sky's photon variance, through the same interpolation.
    const Visit& b = w[use[0] != NoEntry ? use[0] : use[1]].Visit;
    const Visit& f = w[use[1] != NoEntry ? use[1] : use[0]].Visit;
    double share = InterpolationWeight(b.Jd, f.Jd, e.Visit.Jd);
    // The weights are squared because variances are being combined: at a share of 0.5 with 4 on
    // both sides the result is 0.25 * 4 + 0.25 * 4 = 2.
    double skyVariance =
        share * share * RateVariance(b.Rate, b.Exposure) + (1 - share) * (1 - share) * RateVariance(f.Rate, f.Exposure);
    // The entry is written only from here on, past both failures, so it is never left half worked
    // out.
    e.Variance = MagnitudeVariance(net, RateVariance(e.Visit.Rate, e.Visit.Exposure), skyVariance);
    e.Sky = *sky;
    e.OwnSky = own;
    e.Magnitude = *m;
    return EntryFailure::None;
}

// Walks the window once, reducing its members by role, then averages them into the result. A
// Refused thrown anywhere in that work ends it with a refusal said, except from a check visit,
// where it costs only the check. Nothing but the job and the room is written, and the room must
// not be shared by two reductions at once.
void ReduceSequence(SequenceJob& job, const astro::SkyFile& stars, const AirmassOf& airmass,
                    const ReductionSettings& settings, ReductionRoom& room) {
    std::vector<SequenceEntry>& w = job.Window;
    const std::size_t n = w.size();
    const SequenceNames& names = job.Names;
    SequenceResult& r = job.Result;
    const std::uint32_t comparison = job.Comparison, check = job.Check;
    auto say = [&](SayingKind kind, std::string text) {
        job.Said.emplace_back();
        job.Said.back().Kind = kind;
        job.Said.back().Text = std::move(text);
    };
    const astro::BandTerms& terms = stars.Bands[static_cast<std::size_t>(r.Band)];
    // Both terms at 0 are taken as extinction not known.
    r.ExtinctionKnown = terms.Extinction != 0 || terms.Extinction2 != 0;

    // Made first, because the messages below open with it, the refusals included.
    WriteWhere(r.Where, w, names.Object(job.Variable), names.Filter, names.File(FirstMember(w).File));
    std::vector<Around>& around = room.Neighbours;
    const std::uint32_t sequenceStars[3] = {job.Variable, comparison, check};
    FindNeighbours(w, sequenceStars, comparison, around);

    auto airmassOf = [&](const astro::Star& star, double jd, const Visit& v) {
        std::optional<double> x = airmass(star, jd);
        if (!x) throw Refused{star.Name + " is below the horizon at " + Lines(v) + " (check the site and its position)"};
        return *x;
    };
    auto magnitude = [&](std::size_t i) {
        SequenceEntry& e = w[i];
        // Marked before the early return, so an entry that came with its values already worked out
        // still counts as asked for.
        e.Asked = true;
        if (e.Worked()) return e.Magnitude;
        const Around& a = around[i];
        double sky = 0;
        EntryFailure failure = WorkOutEntry(e, w, a, sky);
        if (failure == EntryFailure::NoSky)
            throw Refused{"no sky reading next to " + names.Object(e.Visit.Object) + " at " + Lines(e.Visit)};
        // Said ahead of the refusal below, so the note stands even if the net rate fails. An entry
        // worked out earlier returns above and does not repeat it.
        if (a.OwnSky[0] == NoEntry && a.OwnSky[1] == NoEntry) {
            SequenceSaying note;
            note.NoOwnSky = true;
            note.Filter = job.Filter;
            note.Visit = e.Visit;
            job.Said.push_back(std::move(note));
        }
        if (failure == EntryFailure::NotPositive)
            throw Refused{"the net rate of " + names.Object(e.Visit.Object) + " at " + Lines(e.Visit) +
                          " is not positive (star " + Fixed(e.Visit.Rate, 1) + "/s, sky " + Fixed(sky, 1) + "/s)"};
        return e.Magnitude;
    };
    auto reduced = [&](std::size_t i, VisitRole role) {
        const SequenceEntry& e = w[i];
        ReducedVisit rv;
        rv.Role = role;
        rv.Star = e.Star;
        rv.Band = r.Band;
        rv.File = e.Visit.File;
        rv.FirstLine = e.Visit.FirstLine;
        rv.LastLine = e.Visit.LastLine;
        rv.Jd = e.Visit.Jd;
        rv.Rate = e.Visit.Rate;
        // Must come before the sky, variance and OwnSky are read: this call fills them into the
        // entry that `e` refers to.
        rv.Instrumental = magnitude(i);
        rv.Sky = e.Sky;
        rv.Error = std::sqrt(e.Variance);
        rv.OwnSky = e.OwnSky;
        // An airmass recorded with the visit is preferred; 0 or less means there is none, and it
        // is worked out from the star and the time.
        rv.Airmass = e.Visit.StarAirmass > 0 ? e.Visit.StarAirmass : airmassOf(*rv.Star, rv.Jd, e.Visit);
        return rv;
    };
    // Steps 3 and 4 for a variable or check visit.
    auto differential = [&](std::size_t i, VisitRole role, const char* whose) {
        ReducedVisit rv = reduced(i, role);
        const Around& a = around[i];
        // A comparison is needed on both sides, as its drift is interpolated and not carried on
        // from one side. That also makes the dereference of Interpolated below sound.
        if (a.Comparison[0] == NoEntry || a.Comparison[1] == NoEntry)
            throw Unpaired{std::string("no comparison reading ") + (a.Comparison[0] != NoEntry ? "after" : "before") +
                           " the " + whose + " reading at " + Lines(w[i].Visit)};
        const Visit& b = w[a.Comparison[0]].Visit;
        const Visit& f = w[a.Comparison[1]].Visit;
        rv.Comparison = *Interpolated(TimedValue{b.Jd, magnitude(a.Comparison[0])},
                                      TimedValue{f.Jd, magnitude(a.Comparison[1])}, rv.Jd);
        // The comparison's airmass is taken at this visit's time, to match its interpolated
        // magnitude.
        rv.ComparisonAirmass = airmassOf(*r.Comparison, rv.Jd, w[i].Visit);
        rv.Differential = DifferentialMagnitude(rv.Instrumental, rv.Comparison);
        // Only the difference in airmass matters: with a term of 0.25 and airmasses 1.30 and 1.26
        // the correction is 0.010.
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
        std::vector<DifferentialValue>& photon = room.Photon;
        std::vector<double>& comparisonVariances = room.ComparisonVariances;
        std::vector<std::size_t>& comparisonIndex = room.ComparisonIndex;
        photon.clear();
        comparisonVariances.clear();
        comparisonIndex.assign(n, NoEntry);
        r.Visits.reserve(job.Members);
        photon.reserve(job.Members);
        comparisonVariances.reserve(n);
        // Gives a comparison visit its place in the variances, the same one however often it is
        // asked. In C V C V C the middle comparison serves both variable visits but is stored
        // once. Its variance is already there, since `differential` asked for its magnitude first.
        auto comparisonAt = [&](std::size_t k) {
            if (comparisonIndex[k] == NoEntry) {
                comparisonIndex[k] = comparisonVariances.size();
                comparisonVariances.push_back(w[k].Variance);
            }
            return comparisonIndex[k];
        };
        for (std::size_t i = 0; i < n; ++i) {
            const SequenceEntry& e = w[i];
            // Entries kept from before the sequence serve only as neighbours; they add nothing to
            // the sums.
            if (!e.Member) continue;
            std::uint32_t object = e.Visit.Object;
            if (object == comparison) {
                // Not caught here, so a comparison that cannot be reduced refuses the whole
                // sequence.
                r.Visits.push_back(reduced(i, VisitRole::Comparison));
                comparisonSum += r.Visits.back().Instrumental;
                ++comparisons;
            } else if (object == job.Variable) {
                try {
                    r.Visits.push_back(differential(i, VisitRole::Variable, "variable"));
                    ++variables;
                    const Around& a = around[i];
                    // Added only after the visit has succeeded, so an unpaired visit leaves no
                    // trace in the errors.
                    photon.push_back({r.Visits.back().Value, e.Variance, comparisonAt(a.Comparison[0]),
                                      comparisonAt(a.Comparison[1]),
                                      InterpolationWeight(w[a.Comparison[0]].Visit.Jd, w[a.Comparison[1]].Visit.Jd,
                                                          e.Visit.Jd)});
                } catch (const Unpaired& unpaired) {
                    // The first reason is kept to explain a refusal, should no variable visit
                    // survive. The notes wait in leftOut until then, so a sequence refused for
                    // that does not list them as well.
                    if (unpairedWhy.empty()) unpairedWhy = unpaired.Why;
                    leftOut.push_back(unpaired.Why);
                }
            } else if (object == check) {
                // The check is the night's own test: a failure there leaves
                // the variable's result standing.
                try {
                    r.Visits.push_back(differential(i, VisitRole::Check, "check"));
                    // Set only once a check visit has come through, so the result names no check
                    // that failed throughout.
                    r.Check = job.CheckStar;
                    checkSum += r.Visits.back().Instrumental;
                    ++checks;
                } catch (const Refused& refused) {
                    say(SayingKind::Note, r.Where + ": no check value: " + refused.Why);
                } catch (const Unpaired& unpaired) {
                    say(SayingKind::Note, r.Where + ": " + unpaired.Why + ": left out");
                }
            }
        }
        // A window without even an unpaired variable visit leaves the job unreduced, with no
        // refusal said.
        if (variables == 0) {
            if (!unpairedWhy.empty()) throw Refused{unpairedWhy};
            return;
        }
        for (const std::string& why : leftOut) say(SayingKind::Note, r.Where + ": " + why + ": left out");
        SequenceError errors = CombineErrors(photon, comparisonVariances);
        r.Error = errors.Quoted;
        r.PhotonError = errors.Photon;
        // Possible although variable visits were reduced, since these may lean on comparisons
        // carried in from before. It also guards the division below.
        if (comparisons == 0) throw Refused{"no comparison reading among the sequence's own"};
        r.ComparisonInstrumental = comparisonSum / comparisons;
        if (checks > 0) {
            r.CheckInstrumental = checkSum / checks;
            r.CheckCatalogue = astro::CatalogueMagnitude(*r.Check, r.Band);
        }
        if (!astro::CatalogueMagnitude(*r.Comparison, r.Band))
            throw Refused{"the comparison " + r.Comparison->Name + " has no catalogue magnitude in " +
                          std::string(1, astro::BandLetter(r.Band)) + " in the star list"};
        // The sequence's time is the mean over the variable visits that were kept: 0.40 and 0.42
        // of a day give 0.41.
        double sum = 0;
        for (const ReducedVisit& v : r.Visits)
            if (v.Role == VisitRole::Variable) sum += v.Jd;
        r.Jd = sum / variables;
        // Taken at that mean time, not averaged over the visits. The first entry only supplies the
        // line numbers for a refusal.
        r.Airmass = airmassOf(*r.Variable, r.Jd, w[0].Visit);
        // Days to minutes: 0.05 of a day is 72 minutes. The span runs to the window's last entry,
        // be it star or sky.
        double span = (w.back().Visit.Jd - job.FirstJd) * 1440.0;
        if (span > settings.GapMinutes)
            say(SayingKind::Warning, r.Where + ": the sequence spans " + Fixed(span, 0) +
                                                   " minutes, more than the gap setting (" +
                                                   Fixed(settings.GapMinutes, 0) + ")");
        if (r.Airmass > settings.LargestAirmass)
            say(SayingKind::Warning,
                r.Where + ": airmass " + Fixed(r.Airmass, 2) + ", above " + Fixed(settings.LargestAirmass, 1));
        // Set last, past every refusal. Until then the result may be partly filled, so it counts
        // only when this is true.
        job.Reduced = true;
    } catch (const Refused& refused) {
        // The visits already added stay in the result, but Reduced is left false.
        say(SayingKind::Refusal, r.Where + ": " + refused.Why);
    }
}

}  // namespace reduce
