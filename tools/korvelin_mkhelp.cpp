// korvelin-mkhelp SOURCE OUTPUT: builds KORVELIN.HLP from its text source.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <string>

#include "korvelin/helpfile/help_file.h"
#include "platform/command_line.h"
#include "platform/file_replace.h"

namespace {

constexpr const char* Usage =
    "Usage: korvelin-mkhelp SOURCE OUTPUT\n"
    "\n"
    "Builds the help file of KORVELIN (KORVELIN.HLP) from its text source. The\n"
    "output is written whole or not at all: an error in the source leaves an\n"
    "existing OUTPUT as it was. SOURCE must be a regular file, and so must\n"
    "OUTPUT when it exists: a link or a device there is left alone. OUTPUT may\n"
    "not be SOURCE itself, under any name.\n"
    "\n"
    "  -h, --help  this text\n"
    "  --version   the program's version\n";

const platform::CommandSpec Command{"korvelin-mkhelp", Usage, {}, 2, 2, "SOURCE OUTPUT"};

// A help source is a short text: these bounds keep a wrong file (a device,
// a file without line ends) from filling the memory before it is refused.
constexpr std::size_t MaxSourceLine = 4096;
constexpr std::size_t MaxSourceBytes = 4 << 20;

struct Source {
    std::string Text;
    std::string Error;   // why the source is refused
    dev_t Device = 0;    // the file read, to know it again under another name
    ino_t Inode = 0;
};

// Reads the source, which must be a regular file. A fifo or a device is
// opened without waiting and refused before anything is read from it.
Source ReadSource(const char* path) {
    Source source;
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        source.Error = std::string("cannot be read (") + std::strerror(errno) + ")";
        return source;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        source.Error = "not a regular file";
        ::close(fd);
        return source;
    }
    source.Device = st.st_dev;
    source.Inode = st.st_ino;
    int line = 1;
    std::size_t lineLength = 0;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            source.Error = std::string("cannot be read (") + std::strerror(errno) + ")";
            break;
        }
        if (n == 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] == '\n') {
                ++line;
                lineLength = 0;
            } else if (++lineLength > MaxSourceLine) {
                source.Error = "line " + std::to_string(line) + ": longer than " + std::to_string(MaxSourceLine) +
                               " bytes; this is not a help source";
                break;
            }
        }
        if (!source.Error.empty()) break;
        if (source.Text.size() + static_cast<std::size_t>(n) > MaxSourceBytes) {
            source.Error = "longer than " + std::to_string(MaxSourceBytes >> 20) + " MiB; this is not a help source";
            break;
        }
        source.Text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!source.Error.empty()) source.Text.clear();
    return source;
}

// Whether the output names the source itself: the same name, a link to it,
// a hard link or a path through a linked directory.
bool IsTheSource(const std::string& outputName, const Source& source) {
    struct stat st {};
    return ::stat(outputName.c_str(), &st) == 0 && st.st_dev == source.Device && st.st_ino == source.Inode;
}

}  // namespace

int main(int argc, char** argv) {
    platform::ParsedCommandLine line;
    if (auto status = platform::ParseCommandLine(Command, argc, argv, line)) return *status;
    const std::string sourceName = line.Operands[0], outputName = line.Operands[1];

    Source source = ReadSource(sourceName.c_str());
    if (!source.Error.empty()) {
        std::cerr << "korvelin-mkhelp: " << sourceName << ": " << source.Error << "\n";
        return 1;
    }
    if (IsTheSource(outputName, source)) {
        std::cerr << "korvelin-mkhelp: " << outputName << ": not written: it is the source " << sourceName
                  << " itself\n";
        return 1;
    }
    korvelin::HelpCompileResult help = korvelin::CompileHelp(source.Text);
    if (!help.Error.empty()) {
        std::cerr << "korvelin-mkhelp: " << sourceName << ": " << help.Error << "\n";
        return 1;
    }
    // Through a temporary file renamed over the old one, so a KORVELIN
    // reading the help file meanwhile sees the old one or the new one whole;
    // and only over a regular file.
    platform::ReplaceResult written = platform::ReplaceFile(outputName, korvelin::HelpFileBytes(help.Records));
    if (!written.Ok()) {
        std::cerr << "korvelin-mkhelp: " << outputName << ": not written (" << platform::ReplaceFailureText(written)
                  << ")\n";
        return 1;
    }
    return 0;
}
