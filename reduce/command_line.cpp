// Options as "--name value" or "--name=value".
#include "reduce/command_line.h"

#include <cstdlib>

namespace reduce {

// Turns the argument list into an Options in one pass, then checks how the choices fit together.
// Each argument is a data file, an option alone or an option with a value; two small lambdas in
// ParseCommandLine handle the last two kinds, and PositiveInt reads the numbers. The first fault
// ends the parse with false and a reason, and the options may by then be partly filled, so they
// should be used only after true. The defaults and names told in this text are set elsewhere, in
// Options and in the parser, and have to be kept in step by hand.
const char* const UsageText =
    "Usage: korvelin-reduce [OPTION]... DATAFILE...\n"
    "\n"
    "Reads KORVELIN data files (SlowMode records, packed or not, and FastMode\n"
    "runs) and writes what is asked of it; with no output asked, it says what\n"
    "the files hold.\n"
    "\n"
    "  --csv FILE     one row per reading (FILE - for the standard output)\n"
    "  --aavso FILE   the differential photometry reduced to an AAVSO Extended\n"
    "                 Format report (needs the star list)\n"
    "  --plot FILE    a picture: PNG, SVG or PDF by the name's extension. The last\n"
    "                 FastMode run of the files, else the SlowMode readings; with\n"
    "                 --aavso, the reduced magnitudes; with --extinction alone,\n"
    "                 the Bouguer line of each filter\n"
    "  --stars FILE   star list, site and coefficients (default REDUCE.CFG, else\n"
    "                 SKY.CFG, in the current directory)\n"
    "  --hjd          dates of the report as Heliocentric Julian Dates\n"
    "  --gap MINUTES  a gap between readings longer than this ends the sequences\n"
    "                 before it (default 15)\n"
    "  --strict       refuse the whole night at the first bad line (otherwise\n"
    "                 each bad line is told and the rest is reduced)\n"
    "  --bjd          add each date as BJD_TDB to the report's notes\n"
    "  --extinction   fit k' (and k'' where the colours allow) in each filter to\n"
    "                 the comparison and standard readings over the night's\n"
    "                 airmass, and print it with its errors\n"
    "  --use-night-extinction  reduce with the fitted k' (and k'') instead of\n"
    "                 the star list's\n"
    "  --transformation  fit epsilon, mu (and psi) to the standard stars\n"
    "                 (ROLE = STANDARD) and print them as star-list lines\n"
    "  --all-sky      standard magnitudes of every star read, from the night's\n"
    "                 zero points, extinction and transformation\n"
    "  --visits FILE  every visit of the reduced sequences as CSV ('-' for the\n"
    "                 standard output)\n"
    "  --airmass F    airmass by F = young (Young 1994, the default) or hardie\n"
    "                 (Hardie 1962, to 85 degrees from the zenith)\n"
    "  --run N        draw FastMode run N of the files (1 = the first)\n"
    "  --slowmode     draw the SlowMode readings even when there are FastMode runs\n"
    "  --mag          draw instrumental magnitudes instead of net rates\n"
    "  --differential with --aavso, draw v-c and k-c of each sequence with their\n"
    "                 errors instead of the magnitudes\n"
    "  --night        draw red on black, for the telescope\n"
    "  --size WxH     picture size in pixels (default 1000x600)\n"
    "  -h, --help     this text\n"
    "  --version      the program's version\n"
    "\n"
    "Exit status: 0 done; 1 something refused (a bad line, a sequence that\n"
    "cannot be reduced, a star not in the list, an output not written: each\n"
    "said on the standard error, with the rest done); 64 a wrong option.\n";

namespace {

// Takes plain digits only: a sign, a blank or a decimal point refuses the text. `value` is left
// alone when the text is not a number, but is already overwritten when the number is out of range:
// "1441" with a largest of 1440 stores 1441 and returns false.
bool PositiveInt(const std::string& text, int& value, int largest) {
    // Nine digits at most, so the number is at most 999999999 and atoi cannot overflow a 32-bit
    // int.
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    value = std::atoi(text.c_str());
    return value >= 1 && value <= largest;
}

}  // namespace

// Options and data files may be mixed in any order, and the files keep the order given. When an
// option with a value is repeated, the later value replaces the earlier one.
bool ParseCommandLine(const std::vector<std::string>& args, Options& o, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        // A lone "-" and an empty argument count as data files, not as options.
        if (arg.size() < 2 || arg[0] != '-' || arg == "-") {
            o.DataFiles.push_back(arg);
            continue;
        }
        // After "--" the rest are data files, even names that begin with a dash. The inner loop
        // moves the same index, so nothing is read twice.
        if (arg == "--") {
            for (++i; i < args.size(); ++i) o.DataFiles.push_back(args[i]);
            break;
        }
        std::string value;
        bool inlineValue = false;
        // Splits at the first "=", so a value may hold more of them: "--csv=a=b.csv" gives the
        // name "--csv" and the value "a=b.csv". Only long options are split; "-h=1" stays whole
        // and ends as an unknown option.
        if (std::size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
            inlineValue = true;
        }
        // Gives the value after "=" or else the next argument. It advances the loop's own index,
        // so that argument is not parsed again as an option or a file.
        auto takeValue = [&](std::string& into) {
            if (!inlineValue) {
                if (i + 1 >= args.size()) {
                    error = "option " + arg + " needs a value";
                    return false;
                }
                // Taken whatever it looks like: "--csv -" needs this for the standard output, but
                // it also means that "--csv --hjd" names a file "--hjd".
                value = args[++i];
            }
            // Catches "--csv=" and an empty next argument. An empty name must not get through, as
            // it means "not asked" in Options.
            if (value.empty()) {
                error = "option " + arg + " needs a value";
                return false;
            }
            into = value;
            return true;
        };
        // Refuses "--hjd=no" rather than switching the option on against what was written.
        auto flag = [&](bool& into) {
            if (inlineValue) {
                error = "option " + arg + " takes no value";
                return false;
            }
            into = true;
            return true;
        };
        // Holds a value that must be checked or converted before it reaches the options.
        std::string text;
        if (arg == "-h" || arg == "--help") {
            if (!flag(o.Help)) return false;
        } else if (arg == "--version") {
            if (!flag(o.Version)) return false;
        } else if (arg == "--csv") {
            if (!takeValue(o.Csv)) return false;
        } else if (arg == "--aavso") {
            if (!takeValue(o.Aavso)) return false;
        } else if (arg == "--plot") {
            if (!takeValue(o.Plot)) return false;
        } else if (arg == "--stars") {
            if (!takeValue(o.Stars)) return false;
        } else if (arg == "--hjd") {
            if (!flag(o.Hjd)) return false;
        } else if (arg == "--strict") {
            if (!flag(o.Strict)) return false;
        } else if (arg == "--gap") {
            if (!takeValue(text)) return false;
            int minutes = 0;
            // At most one day, 24 * 60 = 1440 minutes; 0 is refused, and so is a fraction such as
            // "7.5".
            if (!PositiveInt(text, minutes, 24 * 60)) {
                error = "--gap needs whole minutes from 1 to 1440, not " + text;
                return false;
            }
            o.GapMinutes = minutes;
        } else if (arg == "--extinction") {
            if (!flag(o.Extinction)) return false;
        } else if (arg == "--use-night-extinction") {
            if (!flag(o.UseNightExtinction)) return false;
        } else if (arg == "--transformation") {
            if (!flag(o.Transformation)) return false;
        } else if (arg == "--all-sky") {
            if (!flag(o.AllSky)) return false;
        } else if (arg == "--bjd") {
            if (!flag(o.Bjd)) return false;
        } else if (arg == "--visits") {
            if (!takeValue(o.Visits)) return false;
        } else if (arg == "--airmass") {
            if (!takeValue(text)) return false;
            if (text != "young" && text != "hardie") {
                error = "--airmass needs young or hardie, not " + text;
                return false;
            }
            // Set both ways, not just to true, so that a later "--airmass young" undoes an earlier
            // "hardie".
            o.Hardie = text == "hardie";
        } else if (arg == "--slowmode") {
            if (!flag(o.SlowMode)) return false;
        } else if (arg == "--differential") {
            if (!flag(o.Differential)) return false;
        } else if (arg == "--mag") {
            if (!flag(o.Magnitudes)) return false;
        } else if (arg == "--night") {
            if (!flag(o.Night)) return false;
        } else if (arg == "--run") {
            if (!takeValue(text)) return false;
            // Runs count from 1. A typed 0 is refused, since 0 in Options stands for the last run
            // when none is asked for.
            if (!PositiveInt(text, o.Run, 1'000'000)) {
                error = "--run needs a run number from 1, not " + text;
                return false;
            }
        } else if (arg == "--size") {
            if (!takeValue(text)) return false;
            // "1000x600" splits at the first x into 1000 and 600. With "1000x600x2" the second
            // part is "600x2", which PositiveInt refuses.
            std::size_t x = text.find('x');
            // The test for a missing x must come first, as the substr calls rely on its position.
            // PositiveInt checks the upper limit of 8000; the lower limits are tested last, once
            // both numbers have been stored.
            if (x == std::string::npos || !PositiveInt(text.substr(0, x), o.Width, 8000) ||
                !PositiveInt(text.substr(x + 1), o.Height, 8000) || o.Width < 200 || o.Height < 150) {
                error = "--size needs WIDTHxHEIGHT in pixels, from 200x150 to 8000x8000, not " + text;
                return false;
            }
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    // Help and version need no data file, so the checks below are passed over. The whole list has
    // been parsed by now, so a wrong option beside --help is still an error.
    if (o.Help || o.Version) return true;
    if (o.DataFiles.empty()) {
        error = "no data file given";
        return false;
    }
    // Each comparison adds 0 or 1. The picture is not counted, because "-" is refused for it
    // further down.
    int toStandardOutput = (o.Csv == "-") + (o.Aavso == "-") + (o.Visits == "-");
    if (toStandardOutput > 1) {
        error = "only one output can go to the standard output";
        return false;
    }
    // Two outputs under one name would leave only the last.
    const std::string* outputs[] = {&o.Csv, &o.Aavso, &o.Plot, &o.Visits};
    // Compares each pair once. Empty names are outputs not asked for, and "-" has been dealt with
    // by the count above.
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            if (!outputs[i]->empty() && *outputs[i] == *outputs[j] && *outputs[i] != "-") {
                error = "two outputs are both named " + *outputs[i];
                return false;
            }
    // The kind of picture is told by the extension of its name, and "-" has none.
    if (o.Plot == "-") {
        error = "a picture needs a file name (.png, .svg or .pdf)";
        return false;
    }
    return true;
}

}  // namespace reduce
