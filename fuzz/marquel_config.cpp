// MARQUEL.CFG: the reader decides as a plain reading of the file says (the
// first line that is no "*" comment, J or S in either case), or stops on
// the critical-error screen.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/scratch_directory.h"
#include "marquel/configuration.h"
#include "marquel/marquel.h"
#include "platform/testing/scenario.h"

namespace {

// The deciding line as the file's text gives it: lines end at CR, LF or
// CR LF, and the first Ctrl-Z ends the file. False when there is none.
bool DecidingLine(std::string text, std::string& line) {
    text = text.substr(0, text.find('\x1a'));
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find_first_of("\r\n", at);
        std::string candidate = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (end == std::string::npos) {
            at = text.size();
        } else {
            at = end + 1;
            if (text[end] == '\r' && at < text.size() && text[at] == '\n') ++at;
        }
        if (!candidate.empty() && candidate[0] == '*') continue;
        line = candidate;
        return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    platform::testing::Scenario s;
    s.WriteFile("MARQUEL.CFG", text);
    marquel::Marquel m(s.Io);
    int status = s.Run([&](platform::Platform&) { marquel::ReadConfiguration(m); });

    std::string line;
    std::int16_t expected = marquel::FilterSystem::Unset;
    if (DecidingLine(text, line) && !line.empty()) {
        char first = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
        if (first == 'J') expected = marquel::FilterSystem::Johnson;
        if (first == 'S') expected = marquel::FilterSystem::Standard;
    }
    if (m.FilterSystem != expected) fuzz::Broken("the filter system is not the one the file chooses");
    if (expected == marquel::FilterSystem::Unset) {
        if (status != 1) fuzz::Broken("a file without a deciding line did not stop the program");
        if (!s.screen().Contains("Critical error in execution:")) fuzz::Broken("no critical-error screen");
    } else if (status != 0) {
        fuzz::Broken("a good file stopped the program");
    }
    return 0;
}
