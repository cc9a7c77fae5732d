// The observation settings commands.
#pragma once

#include <string>
#include <string_view>

#include "korvelin/context/korvelin.h"

namespace korvelin {

std::string EnterObject(Korvelin& k);
std::string EnterCatalog(Korvelin& k);
int CatalogValid(std::string_view catalog);
void ToggleCatalogCheck(Korvelin& k);
void FilterCommand(Korvelin& k);
void EnterInterval(Korvelin& k);
void EnterFInterval(Korvelin& k);
void EnterIntegration(Korvelin& k);
void EnterScale(Korvelin& k);
void SkyCommand(Korvelin& k, int skyType);
void SetSkyType(Korvelin& k, int skyType);
void ToggleAutoObject(Korvelin& k);
void ToggleAutoSky(Korvelin& k);
void AskObjectAndCatalog(Korvelin& k, std::string& object, std::string& catalog);
// Tells the board the object the telescope now points at; SKY, SKYNEXT and
// SKYLAST are the sky beside the star.
void PointAtObject(Korvelin& k, std::string_view object);

}  // namespace korvelin
