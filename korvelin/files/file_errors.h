// FILEOUT: putting file failures into words.
#pragma once

#include <functional>
#include <string_view>

#include "korvelin/context/korvelin.h"

namespace korvelin {

// The message for a listed code, or empty for an unlisted one.
std::string_view FileErrorMessage(platform::FileError code);
// A listed code ends the program on the fatal-error screen. An unlisted one
// shows "File does not exist!" and returns, so the caller tries the step
// again; attempt counts the tries so far, and after the fifth the program
// ends on the fatal-error screen as well.
void ReportFileError(Korvelin& k, platform::FileError code, int attempt);
// Runs one file step (returning a file error code) until it succeeds, each
// failure going to ReportFileError with the number of tries so far.
void RetryFileStep(Korvelin& k, const std::function<platform::FileError()>& step);

}  // namespace korvelin
