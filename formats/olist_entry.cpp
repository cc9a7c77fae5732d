/*
 * Builds the fixed-column line with PadRight, so the filter letter is the 17th character whatever
 * the object's length.
 */
#include "formats/olist_entry.h"

#include "formats/text.h"

namespace formats {

std::string OListEntryLine(char catalog, std::string_view object, char filter) {
    std::string line = " ";
    line += catalog;
    line += ' ';
    line += PadRight(object, 10);
    line += "   ";
    line += filter;
    return line;
}

}  // namespace formats
