// The files a client on the network may make the driver write: data files
// and the board trace, both in the observing directory the operator chose.
// Each check gives the reason for a refusal, or nothing when the file may
// be written; none of them changes a file. The reasons are the tail of a
// sentence that names the file ("it is a link, ...").
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pmx_indi {

// A name without a directory ("a name without a directory"), and none of
// the observing directory's own files: the configuration and help files,
// the observing lists. RefuseTypedName is both.
std::optional<std::string> RefuseDirectory(std::string_view typed);
std::optional<std::string> RefuseSiteFile(std::string_view name);
std::optional<std::string> RefuseTypedName(std::string_view typed);

// The data file at path: a new one, an empty one, or a KORVELIN data file
// (its first line names the file); never a link, a directory or a device.
std::optional<std::string> RefuseDataFile(const std::filesystem::path& path);

// The board trace at path: a new file, an empty one, or a trace the driver
// wrote before (it is written anew); never a link or any other file.
std::optional<std::string> RefuseTraceFile(const std::filesystem::path& path);

}  // namespace pmx_indi
