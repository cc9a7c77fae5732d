// korvelin-mkhelp SOURCE OUTPUT: builds KORVELIN.HLP from its text source.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "korvelin/files/help_file.h"
#include "platform/command_line.h"
#include "platform/files.h"

namespace {

constexpr const char* Usage =
    "Usage: korvelin-mkhelp SOURCE OUTPUT\n"
    "\n"
    "Builds the help file of KORVELIN (KORVELIN.HLP) from its text source. The\n"
    "output is written whole or not at all: an error in the source leaves an\n"
    "existing OUTPUT as it was.\n"
    "\n"
    "  -h, --help  this text\n"
    "  --version   the program's version\n";

const platform::CommandSpec Command{"korvelin-mkhelp", Usage, {}, 2, 2, "SOURCE OUTPUT"};

}  // namespace

int main(int argc, char** argv) {
    platform::ParsedCommandLine line;
    if (auto status = platform::ParseCommandLine(Command, argc, argv, line)) return *status;
    const std::string sourceName = line.operands[0], outputName = line.operands[1];

    std::ifstream in(sourceName, std::ios::binary);
    if (!in) {
        std::cerr << "korvelin-mkhelp: " << sourceName << ": cannot be read\n";
        return 1;
    }
    std::ostringstream source;
    source << in.rdbuf();
    korvelin::HelpCompileResult help = korvelin::CompileHelp(source.str());
    if (!help.error.empty()) {
        std::cerr << "korvelin-mkhelp: " << sourceName << ": " << help.error << "\n";
        return 1;
    }
    // Through a temporary file renamed over the old one, so a KORVELIN
    // reading the help file meanwhile sees the old one or the new one whole.
    platform::Files files;
    if (int code = files.ReplaceWhole(outputName, korvelin::HelpFileBytes(help.records)); code != 0) {
        std::cerr << "korvelin-mkhelp: " << outputName << ": cannot be written (file error " << code << ")\n";
        return 1;
    }
    return 0;
}
