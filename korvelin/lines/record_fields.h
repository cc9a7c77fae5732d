// Rules of a data-file record's fields that every program writing or
// reading the records shares: KORVELIN, the INDI driver and the reduction.
#pragma once

#include <string>
#include <string_view>

namespace korvelin {

// The two-character filter code of a record for a filter name: a one-letter
// name right-aligned, the dark slide " d", else the name's first two letters.
std::string FilterCode(std::string_view filterName);

// SKY, SKYNEXT and SKYLAST (in any case, blanks around them aside): the
// names KORVELIN and MARQUEL give sky readings.
bool IsSkyName(std::string_view object);

}  // namespace korvelin
