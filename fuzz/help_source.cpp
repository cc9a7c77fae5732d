// The help source, through the compiler korvelin-mkhelp runs: a source it
// accepts gives a help file the viewer can page through.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/scratch_directory.h"
#include "korvelin/helpfile/help_file.h"

namespace {

// The characters the viewer shows of a page record, by its own reading of
// the markers: "@B>" starts bright text, "<" ends it.
int Shown(const std::string& text) {
    enum { Normal, Marker, Bright } mode = Normal;
    int shown = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (mode == Normal && c == '@') mode = Marker;
        if (mode == Marker) {
            if (text.compare(i + 1, 2, "B>") == 0) {
                mode = Bright;
                i += 2;
            } else {
                mode = Normal;
                ++shown;
            }
        } else if (mode == Normal || c != '<') {
            ++shown;
        } else {
            mode = Normal;
        }
    }
    return shown;
}

// The viewer ends the help at a record that is "@EO" and nothing else.
bool IsEnd(const std::string& text) { return text.find_last_not_of(' ') == 2 && text.rfind("@EO", 0) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string source(reinterpret_cast<const char*>(data), size);
    korvelin::HelpCompileResult help = korvelin::CompileHelp(source);
    if (!help.Error.empty()) {
        if (!help.Records.empty()) fuzz::Broken("records from a refused source");
        if (help.Error.rfind("line ", 0) != 0 && help.Error.find("topic") == std::string::npos)
            fuzz::Broken("a refusal that says neither the line nor what is missing");
        return 0;
    }
    // Topic records, then the first page record "@T>", the pages and "@EO".
    std::size_t first = 0;
    while (first < help.Records.size() && help.Records[first].rfind("@T>", 0) != 0) {
        const std::string& topic = help.Records[first];
        std::size_t open = topic.find('>'), close = topic.find('<'), dot = topic.find('.');
        if (open == std::string::npos || close == std::string::npos || close < open || dot == std::string::npos)
            fuzz::Broken("a topic record the viewer cannot read");
        ++first;
    }
    if (first == help.Records.size()) fuzz::Broken("no page records");
    if (first > static_cast<std::size_t>(korvelin::HelpMaxTopics)) fuzz::Broken("more topics than one key can choose");
    if (help.Records.back() != "@EO") fuzz::Broken("the pages do not end with the end marker");
    for (const std::string& record : help.Records)
        if (record.size() > static_cast<std::size_t>(korvelin::HelpTextLength)) fuzz::Broken("a record too long");
    for (std::size_t r = first; r + 1 < help.Records.size(); ++r) {
        if (IsEnd(help.Records[r])) fuzz::Broken("the help ends before its last page line");
        if (Shown(help.Records[r]) > korvelin::HelpLineWidth) fuzz::Broken("a page line wider than the help window");
    }
    std::string bytes = korvelin::HelpFileBytes(help.Records);
    if (bytes.size() != help.Records.size() * korvelin::HelpRecordLength) fuzz::Broken("records of the wrong length");
    return 0;
}
