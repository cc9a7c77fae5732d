#include "korvelin/helpfile/help_file.h"

#include <sstream>

#include "formats/text.h"

namespace korvelin {

namespace {

// Characters of a page line that show: the markers "@B>" and the "<" that
// ends bright text do not.
int VisibleLength(const std::string& line) {
    int visible = 0;
    bool bright = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (!bright && line.compare(i, 3, "@B>") == 0) {
            bright = true;
            i += 2;
        } else if (bright && line[i] == '<') {
            bright = false;
        } else {
            ++visible;
        }
    }
    return visible;
}

std::string PadLine(const std::string& line) {
    int pad = HelpLineWidth - VisibleLength(line);
    std::string padded = line;
    while (pad-- > 0 && static_cast<int>(padded.size()) < HelpTextLength) padded.push_back(' ');
    return padded;
}

std::vector<std::string> SplitLines(const std::string& source) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(source);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

HelpCompileResult CompileHelp(const std::string& source) {
    HelpCompileResult result;
    struct Topic {
        std::string title;
        int firstPageLine;   // index into pages
    };
    std::vector<Topic> topics;
    std::vector<std::string> pages;
    pages.push_back(PadLine("@T> KORVELIN help:  B back   F forward   T topics   Q quit"));

    int number = 0;
    for (const std::string& line : SplitLines(source)) {
        ++number;
        auto refuse = [&](const std::string& why) {
            result.error = "line " + std::to_string(number) + ": " + why;
            result.records.clear();
        };
        if (line.rfind("##", 0) == 0) continue;
        if (line.size() > static_cast<std::size_t>(HelpTextLength)) {
            refuse("longer than 121 bytes");
            return result;
        }
        if (line.rfind("TOPIC", 0) == 0) {
            std::size_t open = line.find('>');
            std::size_t close = line.find('<');
            if (close == std::string::npos) {
                refuse("a topic line needs its title between \">\" and \"<\"");
                return result;
            }
            if (open == std::string::npos || open > close) open = 4;  // "TOPIC Title<"
            if (static_cast<int>(topics.size()) == HelpMaxTopics) {
                refuse("more than 9 topics");
                return result;
            }
            // Each topic begins a page of its own.
            while (pages.size() % HelpPageLines != 0) pages.push_back(PadLine(""));
            std::string title = platform::Trim(line.substr(open + 1, close - open - 1));
            if (static_cast<int>(title.size()) > HelpMaxTitle) {
                refuse("a topic title may hold at most 26 characters (the topic box is that wide)");
                return result;
            }
            topics.push_back({title, static_cast<int>(pages.size())});
            continue;
        }
        if (line.rfind("@T>", 0) == 0) {
            refuse("a page line may not begin with \"@T>\"");
            return result;
        }
        if (int shown = VisibleLength(line); shown > HelpLineWidth) {
            refuse("a page line shows " + std::to_string(shown) + " characters; the help window shows " +
                   std::to_string(HelpLineWidth));
            return result;
        }
        pages.push_back(PadLine(line));
    }
    if (topics.empty()) {
        result.error = "no topic: a help source holds at least one line \"TOPIC >Title<\"";
        return result;
    }
    pages.push_back("@EO");

    // Record T is the first page line; topic g's page begins at record
    // T + first, which the viewer reaches as N + T - g, so N = first + g.
    for (std::size_t g = 1; g <= topics.size(); ++g) {
        int jump = topics[g - 1].firstPageLine + static_cast<int>(g);
        result.records.push_back(std::to_string(g) + "." + std::to_string(jump) + " >" + topics[g - 1].title + "<");
    }
    for (std::string& line : pages) result.records.push_back(std::move(line));
    return result;
}

std::string HelpFileBytes(const std::vector<std::string>& records) {
    std::string bytes;
    bytes.reserve(records.size() * HelpRecordLength);
    for (const std::string& text : records) {
        std::string record(HelpRecordLength, ' ');
        std::size_t length = std::min<std::size_t>(text.size(), HelpTextLength);
        record[0] = static_cast<char>(length & 0xFF);
        record[1] = static_cast<char>((length >> 8) & 0xFF);
        record.replace(2, length, text.substr(0, length));
        bytes += record;
    }
    return bytes;
}

}  // namespace korvelin
