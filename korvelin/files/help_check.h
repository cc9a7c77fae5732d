// What the help viewer must know of a help file before it shows a page:
// where the pages begin, and whether the file can be shown at all. A file
// that cannot is named with what is wrong with it, so the observer learns
// more than that there is no help.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "korvelin/helpfile/help_file.h"

namespace korvelin {

// The topic records and the first page record: all a look needs to read.
constexpr std::size_t HelpHeadBytes = (HelpMaxTopics + 1) * HelpRecordLength;

struct HelpFileLayout {
    int Records = 0;       // whole records in the file
    int PagesFrom = 0;     // the first record whose text begins "@T>"
    std::string Problem;   // e.g. "is empty."; empty when the file can be shown
};

// head: the file's first HelpHeadBytes bytes (all of them when it is
// shorter); size: its length in bytes.
HelpFileLayout ExamineHelpFile(std::string_view head, std::uintmax_t size);

}  // namespace korvelin
