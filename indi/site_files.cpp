/*
 * Fills one structure from the two configuration files, the parameters first and the filter names
 * second, each through its own channel number. The first failure ends the work and leaves its
 * sentence in the error text, so the filter table is not read when the parameters fail.
 */
#include "indi/site_files.h"

#include "korvelin/lines/filter_table.h"
#include "korvelin/lines/parameter_items.h"
#include "formats/text.h"

namespace pmx_indi {

namespace {

constexpr int ParameterChannel = 1;
constexpr int FiltersChannel = 2;

bool ReadParameters(platform::Files& files, SiteFiles& site, std::string& error) {
    platform::FileError openError = platform::FileError::None;
    korvelin::ParsedParameters p =
        korvelin::ParseFile(files, ParameterChannel, korvelin::ParameterItems, true, openError);
    if (openError != platform::FileError::None) {
        error = "The file DPARMS.CFG is not in the observing directory.";
        return false;
    }
    // Tested ahead of the general error so that the message gives the type number that was read.
    if (p.BadHardware) {
        error = "Error in DPARMS.CFG:  Invalid Hardware type: " + formats::IntegerText(p.HardwareType);
        return false;
    }
    if (!p.Error.empty()) {
        error = "DPARMS.CFG cannot be used: " + p.Error + (p.Detail.empty() ? "" : " " + p.Detail);
        return false;
    }
    site.BasePort = p.BasePort;
    site.HardwareType = p.HardwareType;
    // The wheel has six or ten positions; anything else is read as ten,
    // as the Filter menu offers all ten then.
    site.FilterPositions = p.FilterPositions == 6 ? 6 : 10;
    site.AutoScale = p.AutoScale;
    return true;
}

// Table entries count from 0 and wheel positions from 1, so entry 0 goes to FilterNames[1] and
// FilterNames[0] stays empty. The array has 11 places, so the table must not hold more than ten
// entries.
bool ReadFilterNames(platform::Files& files, SiteFiles& site, std::string& error) {
    korvelin::FilterTable table = korvelin::ReadFilterTable(files, FiltersChannel);
    if (!table.Opened) {
        error = "The file FILTERS.CFG is not in the observing directory.";
        return false;
    }
    if (!table.Error.empty()) {
        error = "FILTERS.CFG cannot be used: " + table.Error + " " + table.Expected;
        return false;
    }
    // The hot letters are the menu's business.
    for (std::size_t i = 0; i < table.Entries.size(); ++i) site.FilterNames[i + 1] = table.Entries[i].Name;
    return true;
}

}  // namespace

bool ReadSiteFiles(platform::Files& files, SiteFiles& site, std::string& error) {
    // Starting from the defaults keeps values of an earlier call out. After a failure in the
    // filter table the parameters are already filled in, so the result must be looked at before
    // the structure is used.
    site = SiteFiles{};
    return ReadParameters(files, site, error) && ReadFilterNames(files, site, error);
}

}  // namespace pmx_indi
