// The command line of korvelin-reduce.
#pragma once

#include <string>
#include <vector>

namespace reduce {

struct Options {
    std::vector<std::string> dataFiles;
    std::string csv;             // output files; empty when not asked
    std::string aavso;
    std::string plot;
    std::string stars;           // the star list; empty: REDUCE.CFG, else SKY.CFG
    bool hjd = false;
    bool strict = false;         // a refused line stops the reading, nothing written
    double gapMinutes = 15;      // a gap longer than this ends the sequences
    std::string visits;          // the table of visits
    bool bjd = false;            // BJD_TDB in the report's notes
    bool extinction = false;     // fit and print the night's extinction
    bool useNightExtinction = false;   // and reduce with it
    bool transformation = false; // fit and print the transformation from standard stars
    bool allSky = false;         // all-sky magnitudes of the stars read
    bool hardie = false;         // airmass by Hardie's formula instead of Young's
    int run = 0;                 // FastMode run to draw, from 1; 0: the last
    bool slowMode = false;       // draw the SlowMode readings even when there are runs
    bool magnitudes = false;
    bool differential = false;   // draw v-c and k-c instead of the reduced magnitudes
    bool night = false;
    int width = 1000, height = 600;
    bool help = false, version = false;
};

// Exit statuses.
namespace Exit {
constexpr int Done = 0;
constexpr int Refused = 1;       // an input refused, a sequence not reduced, an output not written
// A wrong option or argument: the status every program of the package
// gives for it (EX_USAGE of sysexits.h).
constexpr int WrongOption = 64;
}  // namespace Exit

// False with the reason in `error` for a wrong option or argument.
bool ParseCommandLine(const std::vector<std::string>& args, Options& options, std::string& error);

extern const char* const UsageText;

}  // namespace reduce
