// Rules of a data-file record's fields that every program writing or
// reading the records shares: KORVELIN, the INDI driver and the reduction.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvelin {

// The two-character filter code of a record for a filter name: a one-letter
// name right-aligned, the dark slide " d", else the name's first two letters.
std::string FilterCode(std::string_view filterName);

// SKY, SKYNEXT and SKYLAST (in any case, blanks around them aside): the
// names KORVELIN and MARQUEL give sky readings.
bool IsSkyName(std::string_view object);

// A date MM-DD-YYYY moved by whole days (the Gregorian calendar).
std::string DateMoved(const std::string& date, long days);

// What a FastMode run's point times are good to, carried on its header's
// first line after the model word: each point's gate ended no more than
// its bound before the time the point carries. The words give the bound
// that holds for every point not named, then the points held up around
// their trigger with their own:
//   TIMES AT MOST 1.0 MS LATE
//   TIMES AT MOST 1.0 MS LATE, POINTS 17:4.2 318:2.1
// Milliseconds, rounded up to the tenth so that a bound stays a bound.
struct FastTiming {
    double General = 0;                          // seconds
    std::vector<std::pair<int, double>> Wide;    // point number, seconds
    double For(int point) const;
};
// From the bounds of points 1, 2, ... (seconds); a point is named when its
// bound is wider than `wide`, at most the first 40 of them.
std::string FastTimingWords(const std::vector<double>& bounds, double wide);
// The same read back from a header's first line; false when it has none.
bool ReadFastTiming(std::string_view headerLine, FastTiming& out);
// What the observer is told of the points named: "3 points timed only to
// 4.2 ms." (the widest bound); empty when there are none.
std::string HeldPointsWords(const std::vector<double>& bounds, double wide);

// How a data file's record lines hold their readings, from the lines of
// its last SlowMode part (a raw header begins a part).
enum class RecordForm { Unknown, OneALine, Packed };
class RecordFormReader {
public:
    void Line(std::string_view line);
    // Packed once a line holds a reading past its first count column; one a
    // line when record lines came and none did; Unknown without any.
    RecordForm Form() const;

private:
    bool anyRecord_ = false;
    bool packed_ = false;
};

}  // namespace korvelin
