// The shipped help and korvelin(1) tell of every command the menu bar
// offers: a command they leave out is one an observer never hears of.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "korvelin/context/menu_table.h"
#include "korvelin/tui/menu_definition.h"

namespace {

// The text as it reads: remarks of the help source left out, roff's "\-"
// as "-", and every run of blanks and line ends one blank, so a name
// broken over two lines is found.
std::string Prose(const std::string& path) {
    std::ifstream in(std::string(KM_SOURCE_DIR) + "/" + path, std::ios::binary);
    std::string line, text;
    while (std::getline(in, line)) {
        if (line.rfind("##", 0) == 0) continue;
        text += line + " ";
    }
    std::string prose;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "\\-") == 0) continue;
        char c = text[i] == '\r' || text[i] == '\t' ? ' ' : text[i];
        if (c == ' ' && !prose.empty() && prose.back() == ' ') continue;
        prose.push_back(c);
    }
    return prose;
}

TEST(HelpText, EveryMenuCommandIsInTheHelpAndTheManual) {
    korvelin::MenuTable table;
    korvelin::LoadMenuDefinition(table);
    const std::string help = Prose("site/KORVELIN.HLP.src"), manual = Prose("docs/man/korvelin.1");
    ASSERT_FALSE(help.empty());
    ASSERT_FALSE(manual.empty());
    int commands = 0;
    for (int m = 1; m <= korvelin::MenuCount; ++m) {
        // The Filter menu's items are the names FILTERS.CFG gives.
        if (static_cast<std::size_t>(m) == korvelin::MenuIndex(korvelin::MenuId::Filter)) continue;
        const korvelin::Menu& menu = table.Menu[static_cast<std::size_t>(m)];
        for (int i = 1; i <= menu.ItemCount; ++i) {
            const std::string& item = menu.Item[static_cast<std::size_t>(i)].Text;
            if (item == "~") continue;
            ++commands;
            EXPECT_NE(help.find(item), std::string::npos) << "the help does not name " << item;
            EXPECT_NE(manual.find(item), std::string::npos) << "korvelin(1) does not name " << item;
        }
    }
    EXPECT_GT(commands, 20);
}

}  // namespace
