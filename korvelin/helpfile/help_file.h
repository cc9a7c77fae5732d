// The help file's records: fixed 123-byte records of a 16-bit length (low
// byte first) and up to 121 text bytes. Topic records come first, each
// ">Title<" with its jump number after the first "."; the pages begin with
// the first record whose text starts with "@T>" and end at an "@EO" marker.
#pragma once

#include <string>
#include <vector>

namespace korvelin {

constexpr int HelpRecordLength = 123;
constexpr int HelpTextLength = 121;
constexpr int HelpPageLines = 13;
constexpr int HelpLineWidth = 76;   // visible characters of a page line
constexpr int HelpMaxTopics = 9;    // one key chooses a topic
constexpr int HelpMaxTitle = 26;    // what the topic box holds after " 1. "

struct HelpCompileResult {
    std::vector<std::string> Records;   // the record texts, record 1 first
    std::string Error;                  // "line N: why" when the source is refused
};

// Compiles the help source: "##" lines are remarks, "TOPIC >Title<" starts a
// topic on a fresh page, every other line is one page line ("@B>" ... "<"
// marks bright text) of at most HelpLineWidth characters shown. Lines are
// padded to the page width so a page overwrites the one before it
// completely. A source without a topic is refused.
HelpCompileResult CompileHelp(const std::string& source);

// The file image of the records.
std::string HelpFileBytes(const std::vector<std::string>& records);

}  // namespace korvelin
