// korvelin-mkhelp SOURCE OUTPUT: builds KORVELIN.HLP from its text source.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "korvelin/files/help_file.h"

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::cout << "usage: korvelin-mkhelp SOURCE OUTPUT\n"
                     "Builds the help file of KORVELIN from its text source.\n";
        return 0;
    }
    if (argc != 3) {
        std::cerr << "usage: korvelin-mkhelp SOURCE OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << argv[1] << ": cannot be read\n";
        return 1;
    }
    std::ostringstream source;
    source << in.rdbuf();
    korvelin::HelpCompileResult help = korvelin::CompileHelp(source.str());
    if (!help.error.empty()) {
        std::cerr << argv[1] << ": " << help.error << "\n";
        return 1;
    }
    std::string temporary = std::string(argv[2]) + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << korvelin::HelpFileBytes(help.records);
        out.flush();
        if (!out) {
            std::cerr << argv[2] << ": cannot be written\n";
            std::remove(temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), argv[2]) != 0) {
        std::cerr << argv[2] << ": cannot be written\n";
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
