/*
 * Turns the settings text into a SimBoardConfig. The reader opens the file, hands it line by line
 * to ApplySimBoardLine and stops at the first bad line, wrapping what was expected in a message
 * with the file's name and the line's number. The parser writes straight into the caller's config,
 * so lines before a failure stay applied, a name the file leaves out keeps the value passed in,
 * and a repeated name ends with its last value.
 */
#include "sim/simboard_config.h"

#include <charconv>
#include <cmath>

#include "formats/numbers.h"
#include "formats/setting_line.h"
#include "formats/text.h"
#include "platform/file_problem.h"

namespace sim {

namespace {

bool WholeNumber(std::string_view text, std::uint64_t& value) { return formats::ParseWholeNumber(text, value); }

// The range test is negated so that a NaN, which fails both comparisons, is refused too. On
// failure the caller's value stays as it was.
bool Rate(std::string_view text, double& value) {
    double read = 0;
    if (!formats::ParseNumber(text, read) || !(read >= 0 && read <= MostPulsesPerSecond)) return false;
    value = read;
    return true;
}

}  // namespace

// Writes expected only when it returns false; a line that holds no setting counts as success and
// changes nothing.
bool ApplySimBoardLine(std::string_view rawLine, SimBoardConfig& config, std::string& expected) {
    formats::Setting setting;
    switch (formats::SplitSettingLine(rawLine, setting)) {
    case formats::SettingLine::Nothing: return true;
    case formats::SettingLine::NotASetting: expected = formats::SettingLineExpected; return false;
    case formats::SettingLine::Setting: break;
    }
    const std::string& name = setting.Name;
    const std::string& value = setting.Value;
    const std::string& word = setting.Word;

    if (name == "NOISE") {
        if (word != "ON" && word != "OFF") {
            expected = "NOISE = ON or OFF";
            return false;
        }
        config.Noise = word == "ON";
        return true;
    }
    if (name == "SEED") {
        if (!WholeNumber(value, config.Seed)) {
            expected = "SEED = a whole number";
            return false;
        }
        return true;
    }
    // Takes in every name that starts with RATE, so RATE11 or RATES is answered with the RATE
    // message and not the general one at the end. RATE7 leaves "7", which indexes Rate directly; 0
    // is refused because slot 0 of the array belongs to no filter position.
    if (name.rfind("RATE", 0) == 0) {
        std::uint64_t position = 0;
        if (!WholeNumber(std::string_view(name).substr(4), position) || position < 1 || position > 10) {
            expected = "RATE1 to RATE10";
            return false;
        }
        if (!Rate(value, config.Rate[position])) {
            expected = name + " = pulses per second (a number from 0 to 10000000)";
            return false;
        }
        return true;
    }
    if (name == "DARK") {
        if (!Rate(value, config.Dark)) {
            expected = "DARK = pulses per second (a number from 0 to 10000000)";
            return false;
        }
        return true;
    }
    if (name == "GAIN") {
        if (word != "LINES" && word != "SWITCH") {
            expected = "GAIN = LINES or SWITCH";
            return false;
        }
        config.Gain = word == "LINES" ? SimBoardConfig::GainSource::Lines : SimBoardConfig::GainSource::Switch;
        return true;
    }
    if (name == "SCALESWITCH") {
        if (word != "1" && word != "10" && word != "100") {
            expected = "SCALESWITCH = 1, 10 or 100";
            return false;
        }
        // The word is one of three known literals here, so stoi cannot throw.
        config.ScaleSwitch = std::stoi(word);
        return true;
    }
    if (name == "BOARD") {
        if (word != "PRESENT" && word != "MISSING") {
            expected = "BOARD = PRESENT or MISSING";
            return false;
        }
        config.Present = word == "PRESENT";
        return true;
    }
    if (name == "DIAPHRAGM") {
        double radius = 0;
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), radius);
        // Comparing end with the end of the text refuses trailing characters such as "30x".
        // from_chars also accepts "nan", which the negated range test turns away.
        if (value.empty() || ec != std::errc() || end != value.data() + value.size() || !(radius >= 1 && radius <= 600)) {
            expected = "DIAPHRAGM = the diaphragm's radius in arcseconds (1 to 600)";
            return false;
        }
        config.Diaphragm = radius;
        return true;
    }
    expected = "one of NOISE, SEED, RATE1 to RATE10, DARK, GAIN, SCALESWITCH, BOARD, DIAPHRAGM";
    return false;
}

// A missing file is a success that leaves config untouched. Once the file is open, each way out
// has to close the channel.
bool ReadSimBoardConfig(platform::Files& files, SimBoardConfig& config, std::string& error) {
    int channel = files.FreeChannel();
    platform::FileError code = files.Open(channel, SimBoardFileName, platform::FileMode::Input);
    if (code == platform::FileError::NotFound) return true;   // the built-in settings
    if (code != platform::FileError::None) {
        error = std::string(SimBoardFileName) + " " + platform::UnreadableText(files, SimBoardFileName, code);
        return false;
    }
    int number = 0;
    while (!files.AtEnd(channel)) {
        std::string line;
        code = files.ReadLine(channel, line);
        if (code != platform::FileError::None) {
            error = std::string(SimBoardFileName) + ": cannot be read (file error " + std::to_string(platform::FileErrorNumber(code)) + ")";
            files.Close(channel);
            return false;
        }
        ++number;
        // Looked for on the first line only, before parsing: otherwise the mark would stick to the
        // first name and the message would complain of an unknown setting.
        if (number == 1 && platform::StartsWithByteOrderMark(line)) {
            error = std::string(SimBoardFileName) + " line 1: " + std::string(platform::ByteOrderMarkText);
            files.Close(channel);
            return false;
        }
        std::string expected;
        if (!ApplySimBoardLine(line, config, expected)) {
            error = std::string(SimBoardFileName) + " line " + std::to_string(number) + ": expected " + expected +
                    ", found \"" + formats::Trim(line) + "\"";
            files.Close(channel);
            return false;
        }
    }
    files.Close(channel);
    return true;
}

}  // namespace sim
