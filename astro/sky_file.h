// The sky file read from its text (what it holds: sky_model.h). The
// simulated board reads it as
// SKY.CFG beside SIMBOARD.CFG; the reducer's star file is the same format.
//
// The conventions are those of the other configuration files: "*" starts a
// comment line, every setting is NAME = value with the name in either case,
// and a bad line is refused with the file, the line number and what was
// expected. A STAR = name line opens a star block and an OCCULTATION = name
// line an occultation block; the star's or the event's settings follow it,
// up to the next block. Settings of the site and the bands may stand
// anywhere. site/SKY.CFG explains every setting to the observer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "astro/sky_model.h"
#include "platform/files.h"

namespace astro {

constexpr std::string_view SkyFileName = "SKY.CFG";

// Reads a sky or star file from its text (the name is for the messages).
// False with a one-line error naming the file, the line and what was expected.
bool ParseSkyFile(std::string_view text, std::string_view fileName, SkyFile& sky, std::string& error);

// Reads the named file of the observing directory. True with nothing in sky
// when there is no such file.
bool ReadSkyFile(platform::Files& files, std::string_view fileName, std::optional<SkyFile>& sky, std::string& error);

}  // namespace astro
