#include "korvelin/files/help_check.h"

#include <algorithm>

#include "formats/text.h"

namespace korvelin {

namespace {

std::string Number(std::uintmax_t n) { return std::to_string(n); }

}  // namespace

HelpFileLayout ExamineHelpFile(std::string_view head, std::uintmax_t size) {
    HelpFileLayout layout;
    auto damaged = [&layout](const std::string& how) {
        layout.Problem = "is damaged: " + how;
        return layout;
    };
    if (size == 0) {
        layout.Problem = "is empty.";
        return layout;
    }
    // The compiler writes whole records only: anything else was cut short
    // or is not a help file.
    if (size % HelpRecordLength != 0) return damaged("its size is not whole 123-byte records.");
    layout.Records = static_cast<int>(std::min<std::uintmax_t>(size / HelpRecordLength, 1u << 30));

    // The topic records, then the first page record; one key chooses a
    // topic, so the pages begin by record HelpMaxTopics + 1.
    const int looked = std::min(layout.Records, HelpMaxTopics + 1);
    std::string texts[HelpMaxTopics + 2];
    for (int n = 1; n <= looked; ++n) {
        std::size_t at = static_cast<std::size_t>(n - 1) * HelpRecordLength;
        if (at + HelpRecordLength > head.size()) break;
        std::string_view record = head.substr(at, HelpRecordLength);
        std::size_t length = static_cast<unsigned char>(record[0]) |
                             static_cast<std::size_t>(static_cast<unsigned char>(record[1])) << 8;
        if (length > static_cast<std::size_t>(HelpTextLength))
            return damaged("record " + Number(n) + " claims " + Number(length) + " bytes (121 at most).");
        texts[n] = std::string(record.substr(2, length));
        if (texts[n].rfind("@T>", 0) == 0) {
            layout.PagesFrom = n;
            break;
        }
    }
    if (layout.PagesFrom == 0) return damaged("no page record (@T>) in records 1 to " + Number(looked) + ".");

    const int T = layout.PagesFrom;
    for (int g = 1; g < T; ++g) {
        const std::string& topic = texts[g];
        std::size_t open = topic.find('>');
        std::size_t close = topic.find('<');
        if (open == std::string::npos || close == std::string::npos || close < open)
            return damaged("topic record " + Number(g) + " has no >title<.");
        // The viewer goes on with record N + T - g, N the number after the
        // first "."; it must be a page record of this file.
        std::size_t dot = topic.find('.');
        double jump = dot == std::string::npos ? 0 : formats::ReadNumber(topic.substr(dot + 1));
        double first = jump + T - g;
        if (!(first >= T && first <= layout.Records))
            return damaged("topic " + Number(g) + " leads outside the pages.");
    }
    return layout;
}

}  // namespace korvelin
