// One closed sequence as the reduction takes it: the visits of its window
// and all it needs to know of its stars and names, so that it can be
// reduced on any thread, apart from the night's running state. What the
// reduction says of it is kept with it, in order, to be told in its place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "astro/sky_file.h"
#include "reduce/magnitude_errors.h"
#include "reduce/pep_reduction.h"
#include "reduce/visits.h"

namespace reduce {

inline constexpr std::uint32_t NoObject = std::numeric_limits<std::uint32_t>::max();
inline constexpr std::size_t NoEntry = std::numeric_limits<std::size_t>::max();

// A visit in a filter's open sequence. A sky entry knows the star it
// belongs to; a star entry its instrumental magnitude once worked out.
struct SequenceEntry {
    reduce::Visit Visit;
    const astro::Star* Star = nullptr;   // of a star visit
    bool IsSky = false;
    std::uint32_t Owner = NoObject;
    bool Member = false;         // of this sequence (else read before it, kept for the interpolations)
    // Worked out once, the first time a sequence needs it; an entry carried
    // on to the next sequence keeps them.
    double Magnitude = std::numeric_limits<double>::quiet_NaN();
    double Sky = std::numeric_limits<double>::quiet_NaN();
    double Variance = 0;         // of the magnitude, from the counts
    bool OwnSky = true;
    // Whether the sequence asked for its magnitude (see SequenceJob::Carried).
    bool Asked = false;

    bool Worked() const { return Magnitude == Magnitude; }
    // The worked-out part alone, as another entry has it.
    void TakeWorked(const SequenceEntry& from) {
        Magnitude = from.Magnitude;
        Sky = from.Sky;
        Variance = from.Variance;
        OwnSky = from.OwnSky;
    }
    bool SameWorked(const SequenceEntry& other) const;
    void ForgetWorked() { TakeWorked(SequenceEntry{}); }
};

// The neighbours of a sequence's entry: its own star's sky readings, any
// sky reading, and the comparison visits, before and after.
struct Around {
    std::size_t OwnSky[2] = {NoEntry, NoEntry}, AnySky[2] = {NoEntry, NoEntry}, Comparison[2] = {NoEntry, NoEntry};
};

// Each entry's neighbours, for the sequence of these three stars (the
// check may be NoObject).
void FindNeighbours(const std::vector<SequenceEntry>& window, const std::uint32_t stars[3],
                    std::uint32_t comparison, std::vector<Around>& around);
// The same for one star entry alone.
Around NeighboursOf(const std::vector<SequenceEntry>& window, const std::uint32_t stars[3], std::uint32_t comparison,
                    std::size_t i);

// "DEL CEP in V, FILE lines 5-15": a sequence by its variable, its filter
// and the lines from its first member to its last, into `where` (whose
// room it reuses).
void WriteWhere(std::string& where, const std::vector<SequenceEntry>& window, const std::string& variable,
                const std::string& filter, const std::string& file);
// The first member of a window.
const Visit& FirstMember(const std::vector<SequenceEntry>& window);

// Why a star entry's magnitude cannot be worked out.
enum class EntryFailure { None, NoSky, NotPositive };
// Works out a star entry's sky (interpolated between the readings around
// it), instrumental magnitude and variance into it; the entry is left as it
// was when that fails. `sky` is the sky found, where one was.
EntryFailure WorkOutEntry(SequenceEntry& e, const std::vector<SequenceEntry>& window, const Around& a, double& sky);

// What a sequence's reduction says, in order.
enum class SayingKind : std::uint8_t { Note, Warning, Refusal };
struct SequenceSaying {
    SayingKind Kind = SayingKind::Note;
    std::string Text;
    // Or the note, told once a night for a star through a filter, that the
    // star had no sky reading of its own: its text is made when it is told.
    bool NoOwnSky = false;
    std::uint16_t Filter = 0;
    reduce::Visit Visit;
};

// The names a sequence's messages use.
struct SequenceNames {
    std::vector<std::pair<std::uint32_t, std::string>> Objects;
    std::vector<std::pair<std::uint16_t, std::string>> Files;
    std::string Filter;
    const std::string& Object(std::uint32_t object) const;
    const std::string& File(std::uint16_t file) const;
};

// An entry carried in from the sequence before: where it is here and
// there, and the values it was given here.
struct CarriedEntry {
    std::size_t Here = 0, There = 0;
    SequenceEntry Assumed;
};

struct SequenceJob {
    // Given.
    std::vector<SequenceEntry> Window;
    std::size_t Members = 0;
    double FirstJd = 0;
    std::uint32_t Variable = NoObject, Comparison = NoObject, Check = NoObject;
    const astro::Star* ComparisonStar = nullptr;
    const astro::Star* CheckStar = nullptr;
    std::uint16_t Filter = 0;
    SequenceNames Names;
    // Its variable, comparison, band and room for its visits and Where are
    // given; the rest is the result.
    SequenceResult Result;

    // What came of it.
    bool Reduced = false;    // Result is a sequence reduced
    std::vector<SequenceSaying> Said;
    bool Done = false;       // under the workers' lock

    // Where it was handed on before the sequence it was carried from was
    // done: the entries carried in hold the values that sequence was
    // expected to give them, to be checked once it is.
    std::shared_ptr<SequenceJob> From;
    std::vector<CarriedEntry> Carried;

    // Ready to be given again, keeping its room (the window excepted).
    void Clear();
};

// Room a reduction reuses from one sequence to the next: one for each
// thread that reduces.
struct ReductionRoom {
    std::vector<Around> Neighbours;
    std::vector<DifferentialValue> Photon;
    std::vector<double> ComparisonVariances;
    std::vector<std::size_t> ComparisonIndex;
};

// Steps 1 to 4 for every star visit of the sequence: the result (and what
// is said of it) into the job.
void ReduceSequence(SequenceJob& job, const astro::SkyFile& stars, const AirmassOf& airmass,
                    const ReductionSettings& settings, ReductionRoom& room);

}  // namespace reduce
