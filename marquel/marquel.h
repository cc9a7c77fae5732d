// MARQUEL, the OList generator: the program state of one run and its entry
// point. The dialogue is one linear run: configuration, banner, list file,
// then blocks of filter sequence and objects until the observer types END.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace marquel {

namespace FilterSystem {
constexpr std::int16_t Unset = 0;   // while MARQUEL.CFG is being read
constexpr std::int16_t Johnson = 1;
constexpr std::int16_t Standard = 2;
}  // namespace FilterSystem

// A block holds at most this many objects.
constexpr int MaxObjects = 100;
// An entry of the list holds an object name in this many characters.
constexpr std::size_t EntryNameWidth = 10;
// Star names of a differential block are kept blank-padded to this width.
constexpr std::size_t StarNameWidth = 12;

struct Marquel {
    explicit Marquel(platform::Platform& machine) : Io(machine) {}

    platform::Platform& Io;

    std::int16_t FilterSystem = FilterSystem::Unset;
    std::string ListFileName;          // the file's name, by the rule of formats/olist_name.h
    // An existing list the observer agreed to replace stays as it was until
    // the new list holds an entry.
    bool ListWritten = false;

    std::string FilterSequence;        // the current block's sequence
    std::string FilterSequence7;       // the same, blank-padded to 7 characters

    bool Differential = false;
    bool CompCat = true;               // comparison and check stars are in COMP.CAT
    std::string VariableStar = std::string(StarNameWidth, ' ');
    std::string ComparisonStar = std::string(StarNameWidth, ' ');
    std::string CheckStar = std::string(StarNameWidth, ' ');

    std::vector<std::string> Objects;  // the current block, in entry order
    std::string Catalogs;              // one letter per object, same order

    // Names of the written blocks by what the list holds of them (the first
    // EntryNameWidth characters): two names the list would not tell apart
    // are refused.
    std::map<std::string, std::string> ListedNames;
    // Lines shown below the next "Next Object:>  " prompt: a name cut or refused.
    std::vector<std::string> Notes;

    // Every entry line of the list so far. A write that fails (a full disk)
    // loses nothing: the observer names another file and all of it goes there.
    std::vector<std::string> Entries;
};

// The whole program: returns nothing, ends through io.End (status 0 after
// the sign-off, 1 on the critical-error screen).
void Run(platform::Platform& io);

// Start-up step 3: the banner window with the maker's lines.
void ShowBanner(Marquel& m);

}  // namespace marquel
