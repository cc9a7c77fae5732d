// Small data files for the reducer's tests, written out line by line in
// KORVELIN's columns, in a fresh directory per test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace reduce::testing {

// The INT column as written: whole seconds, or a text such as ".5".
struct Seconds {
    Seconds(int s) : Text(std::to_string(s)) {}
    Seconds(const char* t) : Text(t) {}
    std::string Text;
};

// A record line: date MM-DD-YYYY, time HH:MM:SS, catalog, object, filter
// code, up to four counts (text, so ">65535" can stand), seconds, scale.
inline std::string Record(const std::string& date, const std::string& time, char catalog, const std::string& object,
                          const std::string& filter, std::initializer_list<std::string> counts, Seconds seconds = 10,
                          int scale = 1, const std::string& comments = "") {
    std::string line = " " + date + " " + time + " " + std::string(1, catalog) + "    ";
    line += (object + std::string(10, ' ')).substr(0, 10);
    line += (filter + "  ").substr(0, 2);
    int columns = 0;
    for (const std::string& c : counts) {
        line += c.size() > 7 ? "%" + c : std::string(7 - c.size(), ' ') + c;
        ++columns;
    }
    for (; columns < 4; ++columns) line += "      0";
    const std::string& s = seconds.Text;
    line += s.size() > 4 ? "%" + s + " " : std::string(4 - s.size(), ' ') + s + " ";
    line += (std::to_string(scale) + "    ").substr(0, 4) + " ";
    line += (comments + std::string(20, ' ')).substr(0, 20);
    return line;
}

inline std::vector<std::string> RawHeader(const std::string& utDate = "JAN 15 2026") {
    return {" FILENAME=NIGHT.RAW              RAW OUTPUT DATA FILE FROM \"PMX3\"",
            " UT DATE= " + utDate + "   TELESCOPE= C14              OBSERVER= ME",
            " CONDITIONS=CLEAR",
            " MO-DY-YEAR    UT    CAT  OBJECT     F  ----------COUNTS---------- INT SCLE COMMENTS"};
}

inline std::vector<std::string> FastHeader(const std::string& date = "01-15-2026") {
    return {"  FILENAME=NIGHT.RAW     FASTMODE OUTPUT FILE FROM \"PMX3\"", "FILE WRITTEN ON " + date, "", "",
            "               UT      COUNTS"};
}

// A FastMode point line: number, milliseconds of the UT day, count text.
inline std::string Point(int number, long long ms, const std::string& count) {
    char time[32];
    std::snprintf(time, sizeof time, "%02lld:%02lld:%02lld.%03lld", ms / 3600000 % 24, ms / 60000 % 60,
                  ms / 1000 % 60, ms % 1000);
    std::string n = std::to_string(number);
    std::string c = count.size() > 5 && count[0] != '>' ? "%" + count : count;
    return "   " + std::string(5 - std::min<std::size_t>(5, n.size()), ' ') + n + "  " + time + "  " +
           std::string(5 - std::min<std::size_t>(5, c.size()), ' ') + c;
}

class ReduceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "km-reduce-XXXXXX").string();
        Dir = mkdtemp(pattern.data());
    }
    void TearDown() override { std::filesystem::remove_all(Dir); }

    std::string Path(const std::string& name) const { return (Dir / name).string(); }

    // Writes lines with CR LF ends, as KORVELIN does.
    std::string WriteLines(const std::string& name, const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& l : lines) text += l + "\r\n";
        return WriteText(name, text);
    }
    std::string WriteText(const std::string& name, const std::string& text) {
        std::ofstream(Path(name), std::ios::binary) << text;
        return Path(name);
    }
    std::string ReadText(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path Dir;
};

}  // namespace reduce::testing
