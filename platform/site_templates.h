// Making a ready observing directory from the installed site templates
// (korvelin --init DIR): every *.CFG and *.OLS of the shared directory is
// copied into DIR under its own name. A file that is already there, in any
// letter case, is kept as it is: an observer's own DPARMS.CFG is never
// overwritten, and a file someone creates meanwhile is not either (the
// copies are created exclusively).
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace platform {

struct TemplateCopy {
    std::string Name;
    enum class Outcome { Written, Kept, Failed } Outcome = Outcome::Written;
    std::string Error;   // for Failed
};

struct TemplateReport {
    std::filesystem::path Source;   // where the templates came from; empty when none were found
    std::vector<TemplateCopy> Files;
    std::string Error;              // the directory could not be made, or no templates were found
    bool Complete() const;          // every template is in the directory now
};

// The templates are taken from the first of the directories that holds a
// DPARMS.CFG. DIR is made when it does not exist.
TemplateReport CopySiteTemplates(const std::filesystem::path& directory,
                                 const std::vector<std::filesystem::path>& sources);

// The report as the observer reads it, a line a file.
void WriteTemplateReport(std::ostream& out, const std::filesystem::path& directory, const TemplateReport& report);

}  // namespace platform
