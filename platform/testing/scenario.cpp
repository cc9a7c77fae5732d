/*
 * Runs a program against a temporary directory and a scripted console, and turns the way it ended
 * into a status a test can check. A test fills the directory with WriteFile or CopyFromSource,
 * queues input on Console, calls Run, then reads the results with ReadFile and Lines. The
 * directory is removed with the Scenario, so results must be read before that.
 */
#include "platform/testing/scenario.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace platform::testing {

namespace {
std::filesystem::path MakeDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "km-scenario-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    if (!made) throw std::runtime_error("cannot make a scenario directory");
    // mkdtemp fills in the X's in place and returns a pointer into pattern; the returned path
    // copies the text before pattern is destroyed.
    return made;
}
}  // namespace

Scenario::Scenario() : dir_(MakeDirectory()), Files(dir_), Io(Console, Clock, Files) {}

Scenario::~Scenario() {
    Io.Files.CloseAll();
    std::error_code ignored;
    // Read-only fixtures would stop the removal.
    for (auto& entry : std::filesystem::recursive_directory_iterator(dir_, ignored)) {
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    std::filesystem::remove_all(dir_, ignored);
}

void Scenario::WriteFile(const std::string& name, const std::string& contents) {
    std::filesystem::path path = dir_ / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
}

std::string Scenario::ReadFile(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Scenario::Exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }

void Scenario::CopyFromSource(const std::string& relativePath, const std::string& name) {
#ifdef KM_SOURCE_DIR
    std::filesystem::path from = std::filesystem::path(KM_SOURCE_DIR) / relativePath;
#else
    std::filesystem::path from = relativePath;
#endif
    // Without a name the file keeps its own: "site/FILTERS.CFG" lands as "FILTERS.CFG" at the top
    // of the directory.
    std::filesystem::path to = dir_ / (name.empty() ? from.filename().string() : name);
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

int Scenario::Run(const std::function<void(Platform&)>& program) {
    Failure.clear();
    try {
        program(Io);
        return 0;
    } catch (const ProgramEnd& end) {
        return end.Status;
    } catch (const ScriptStuck& stuck) {
        Failure = stuck.what();
        return -1;
    }
}

std::vector<std::string> Lines(const std::string& contents) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < contents.size(); ++i) {
        char c = contents[i];
        // Only the pair CR LF ends a line; a lone CR or LF stays in the text, so a wrong line end
        // shows up in a comparison.
        if (c == '\r' && i + 1 < contents.size() && contents[i + 1] == '\n') {
            lines.push_back(line);
            line.clear();
            ++i;
        } else {
            line.push_back(c);
        }
    }
    // "A\r\nB" gives "A" and "B". A final CR LF adds no empty line, so "A\r\n" gives just "A".
    if (!line.empty()) lines.push_back(line);
    return lines;
}

}  // namespace platform::testing
