// Blocks of an OList: the differential question with its three stars, the
// "Next Object:>  " loop with its commands, the catalog letter of every
// object, and writing each finished block.
#pragma once

#include <string>
#include <string_view>

#include "marquel/marquel.h"

namespace marquel {

inline constexpr std::string_view CatalogLetters = "AFSCVM";

// Asks whether the block is differential and, if so, for COMP.CAT and the stars.
void AskDifferentialBlock(Marquel& m);
// The Current Settings window with the sequence and the three star names.
void ShowCurrentSettings(Marquel& m);
// Blocks until END; every finished block is written, then the list is closed.
void ObjectEntryLoop(Marquel& m);

// In a differential block only V, C, K, N, S and L (by the first letter) are taken.
bool PassesEntryCheck(const Marquel& m, std::string_view typed);
// Adds the object the typed text stands for, with its catalog letter.
void AddObject(Marquel& m, std::string_view typed);
// Asks the catalog letter of the newest object and appends it to m.Catalogs.
void AskCatalog(Marquel& m, const std::string& name);

}  // namespace marquel
