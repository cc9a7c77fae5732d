/*
 * Fills an observing directory with site templates and reports the outcome file by file. The first
 * source holding the marker file supplies all the templates; without one, nothing is created. Each
 * template is then checked against the names already in the target and, if absent, written through
 * an exclusive create. One failed copy is recorded and the rest still go on, so the caller has to
 * ask the report whether it is complete.
 */
#include "platform/site_templates.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>
#include <system_error>

#include "platform/shared_files.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Letter case is ignored, so site.cfg qualifies. A file named just .cfg does not, as a leading dot
// starts a name and not an extension.
bool IsTemplate(const fs::path& file) {
    std::string extension = Upper(file.extension().string());
    return extension == ".CFG" || extension == ".OLS";
}

struct CopyResult {
    bool Exists = false;   // the target was there already
    std::string Error;     // empty on success
};

// Creates target with the contents of source; never replaces a file.
CopyResult CopyExclusively(const fs::path& source, const fs::path& target) {
    // The source is read into memory before the target is created, so a source that cannot be
    // opened leaves no empty target behind.
    std::ifstream in(source, std::ios::binary);
    if (!in) return {false, "cannot read " + source.string()};
    std::ostringstream contents;
    contents << in.rdbuf();
    const std::string bytes = contents.str();

    // O_EXCL makes the existence check and the creation one step; a file that appears after the
    // caller's look makes this fail with EEXIST instead of being truncated.
    int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return {errno == EEXIST, std::strerror(errno)};
    std::string error;
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A write may take fewer bytes than asked: with 1000 bytes and 600 taken, the next round
        // starts at offset 600.
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? std::strerror(errno) : "nothing written";
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // Write errors can surface only at fsync or close, so both are checked before success is
    // reported; the earliest error is the one kept.
    if (error.empty() && fsync(fd) != 0) error = std::strerror(errno);
    if (close(fd) != 0 && error.empty()) error = std::strerror(errno);
    // A half-written template would be read as the observer's own file later.
    if (!error.empty()) unlink(target.c_str());
    return {false, error};
}

}  // namespace

bool TemplateReport::Complete() const {
    if (!Error.empty()) return false;
    // Kept files count as complete, since a file of that name is present.
    return std::none_of(Files.begin(), Files.end(),
                        [](const TemplateCopy& f) { return f.Outcome == TemplateCopy::Outcome::Failed; });
}

TemplateReport CopySiteTemplates(const fs::path& directory, const std::vector<fs::path>& sources) {
    TemplateReport report;
    for (const fs::path& source : sources) {
        if (!FindWithoutCase(source, "DPARMS.CFG").empty()) {
            report.Source = source;
            break;
        }
    }
    if (report.Source.empty()) {
        report.Error = "no site templates were found";
        if (!sources.empty()) {
            report.Error += " (looked in";
            // Two sources a and b give "(looked in a, b)".
            for (std::size_t i = 0; i < sources.size(); ++i) report.Error += (i ? ", " : " ") + sources[i].string();
            report.Error += ")";
        }
        return report;
    }

    std::error_code ec;
    if (!fs::is_directory(directory, ec)) {
        fs::create_directories(directory, ec);
        if (ec) {
            report.Error = "cannot make the directory " + directory.string() + ": " + ec.message();
            return report;
        }
    }

    std::vector<fs::path> templates;
    for (fs::directory_iterator it(report.Source, ec), end; !ec && it != end; it.increment(ec)) {
        if (IsTemplate(it->path()) && it->is_regular_file()) templates.push_back(it->path());
    }
    // Directory iteration has no defined order; sorting makes copies and report lines come out the
    // same each time.
    std::sort(templates.begin(), templates.end());
    for (const fs::path& file : templates) {
        TemplateCopy copy;
        copy.Name = file.filename().string();
        // The exclusive create alone would miss an existing dparms.cfg beside DPARMS.CFG where the
        // file system distinguishes case.
        if (!FindWithoutCase(directory, copy.Name).empty()) {
            copy.Outcome = TemplateCopy::Outcome::Kept;
        } else if (CopyResult result = CopyExclusively(file, directory / copy.Name); !result.Error.empty()) {
            // Made by someone else between the look and the copy: it is theirs.
            copy.Outcome = result.Exists ? TemplateCopy::Outcome::Kept : TemplateCopy::Outcome::Failed;
            copy.Error = result.Error;
        }
        report.Files.push_back(copy);
    }
    // The new entries are on the disk with the files.
    int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failure to open or sync the directory does not change the report.
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
    return report;
}

void WriteTemplateReport(std::ostream& out, const fs::path& directory, const TemplateReport& report) {
    // With no files listed, the error is the whole report, and the heading would have nothing to
    // introduce.
    if (report.Source.empty() || (!report.Error.empty() && report.Files.empty())) {
        out << report.Error << "\n";
        return;
    }
    out << "Observing directory " << directory.string() << ", from the templates in " << report.Source.string()
        << ":\n";
    for (const TemplateCopy& f : report.Files) {
        switch (f.Outcome) {
        case TemplateCopy::Outcome::Written: out << "  wrote " << f.Name << "\n"; break;
        case TemplateCopy::Outcome::Kept: out << "  kept  " << f.Name << " (a file of that name is already there)\n"; break;
        case TemplateCopy::Outcome::Failed: out << "  NOT written: " << f.Name << ": " << f.Error << "\n"; break;
        }
    }
}

}  // namespace platform
