#include "korvelin/helpfile/help_file.h"

#include <cstdio>

#include "platform/cp437.h"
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

// A line ends at a line feed, a carriage return and line feed, or a
// carriage return alone.
std::vector<std::string> SplitLines(const std::string& source) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < source.size(); ++i) {
        char c = source[i];
        if (c != '\n' && c != '\r') {
            line.push_back(c);
            continue;
        }
        if (c == '\r' && i + 1 < source.size() && source[i + 1] == '\n') ++i;
        lines.push_back(std::move(line));
        line.clear();
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

constexpr int TabWidth = 8;

std::string Hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// The source is UTF-8 text; the help file holds code page 437, one byte a
// character, as the screen shows it. A tab moves to the next of every eighth
// column shown. A character the code page does not hold, or a control
// character, is refused (why), as is a byte that is not UTF-8.
std::string ToCodePage(const std::string& line, std::string& why) {
    std::string out;
    for (std::size_t i = 0; i < line.size();) {
        unsigned char lead = static_cast<unsigned char>(line[i]);
        if (lead == '\t') {
            do out.push_back(' ');
            while (VisibleLength(out) % TabWidth != 0);
            ++i;
            continue;
        }
        if (lead < 0x80) {
            if (lead < 0x20 || lead == 0x7F) {
                why = "a control character (code " + std::to_string(lead) + ") cannot be shown";
                return {};
            }
            out.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        int length = lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
        char32_t code = length == 4 ? lead & 0x07u : length == 3 ? lead & 0x0Fu : lead & 0x1Fu;
        bool valid = length != 0 && i + static_cast<std::size_t>(length) <= line.size();
        for (int k = 1; valid && k < length; ++k) {
            unsigned char next = static_cast<unsigned char>(line[i + static_cast<std::size_t>(k)]);
            valid = (next & 0xC0) == 0x80;
            code = code << 6 | (next & 0x3Fu);
        }
        // Overlong forms, surrogates and code points past Unicode are no UTF-8.
        if (valid) valid = !(length == 3 && code < 0x800) && !(length == 4 && (code < 0x10000 || code > 0x10FFFF)) &&
                           !(code >= 0xD800 && code <= 0xDFFF);
        if (!valid) {
            why = "byte 0x" + Hex(lead, 2) + " is not UTF-8 text";
            return {};
        }
        std::uint8_t shown = platform::UnicodeToCp437(code);
        if (shown < 0x80) {
            why = "\"" + line.substr(i, static_cast<std::size_t>(length)) + "\" (U+" + Hex(static_cast<unsigned>(code), 4) +
                  ") is not in code page 437, which the help shows";
            return {};
        }
        out.push_back(static_cast<char>(shown));
        i += static_cast<std::size_t>(length);
    }
    return out;
}

}  // namespace

HelpCompileResult CompileHelp(const std::string& source) {
    HelpCompileResult result;
    struct Topic {
        std::string Title;
        int FirstPageLine;   // index into pages
    };
    std::vector<Topic> topics;
    std::vector<std::string> pages;
    pages.push_back(PadLine("@T> KORVELIN help:  B back   F forward   T topics   Q quit"));

    int number = 0;
    // Some editors begin a UTF-8 file with a byte-order mark; it is no text.
    const std::string ByteOrderMark = "\xEF\xBB\xBF";
    const bool marked = source.rfind(ByteOrderMark, 0) == 0;
    for (const std::string& typed : SplitLines(marked ? source.substr(ByteOrderMark.size()) : source)) {
        ++number;
        auto refuse = [&](const std::string& why) {
            result.Error = "line " + std::to_string(number) + ": " + why;
            result.Records.clear();
        };
        if (typed.rfind("##", 0) == 0) continue;
        std::string why;
        const std::string line = ToCodePage(typed, why);
        if (!why.empty()) {
            refuse(why);
            return result;
        }
        if (line.size() > static_cast<std::size_t>(HelpTextLength)) {
            refuse("longer than 121 characters");
            return result;
        }
        if (formats::Trim(line) == "@EO") {
            refuse("a line \"@EO\" would end the help here; the end is marked by itself");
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
            std::string title = formats::Trim(line.substr(open + 1, close - open - 1));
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
        result.Error = "no topic: a help source holds at least one line \"TOPIC >Title<\"";
        return result;
    }
    pages.push_back("@EO");

    // Record T is the first page line; topic g's page begins at record
    // T + first, which the viewer reaches as N + T - g, so N = first + g.
    for (std::size_t g = 1; g <= topics.size(); ++g) {
        int jump = topics[g - 1].FirstPageLine + static_cast<int>(g);
        result.Records.push_back(std::to_string(g) + "." + std::to_string(jump) + " >" + topics[g - 1].Title + "<");
    }
    for (std::string& line : pages) result.Records.push_back(std::move(line));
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
