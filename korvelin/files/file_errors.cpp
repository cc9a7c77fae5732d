#include "korvelin/files/file_errors.h"

#include "korvelin/screen/fatal_screen.h"
#include "korvelin/screen/message_line.h"
#include "korvelin/tui/display.h"
#include "platform/files.h"
#include "platform/step.h"

namespace korvelin {

namespace {
constexpr std::string_view UnlistedMessage = "File does not exist!";
// A failure that persists is not retried for ever: after this many tries
// the observer gets the fatal-error screen rather than a hung program.
constexpr int MostTries = 5;
// Between tries: long enough to read the message line and for a passing
// condition (a busy drive) to clear.
constexpr double RetryPause = 1.0;
}  // namespace

std::string_view FileErrorMessage(platform::FileError code) {
    using E = platform::FileError;
    switch (code) {
    case E::OutOfData: return "Out of data error in input file.";
    case E::BadFileNameOrNumber: return "Bad file name or number.";
    case E::NotFound: return "File not found.";
    case E::AlreadyOpen: return "File already open.";
    case E::DeviceIO: return "Device I/O error.";
    case E::AlreadyExists: return "File already exists.";
    case E::DiskFull: return "Disk full.";
    case E::PastEnd: return "Input past end of file";
    case E::BadFileName: return "Bad file name";
    case E::TooManyFiles: return "Too many files";
    case E::AccessDenied: return "Unable to open non-sharable network file.";
    case E::NotReady: return "Drive not ready.";
    case E::MediaError: return "Disk-media error";
    case E::PathFileAccess: return "Path/File access error.";
    case E::PathNotFound: return "Path not found.";
    default: return "";
    }
}

void ReportFileError(Korvelin& k, platform::FileError code, int attempt) {
    std::string_view message = FileErrorMessage(code);
    if (!message.empty()) FatalError(k, message);
    if (attempt >= MostTries) FatalError(k, UnlistedMessage);
    MESSAGE(k, UnlistedMessage);
    platform::Wait(k.Io, RetryPause);
}

void RetryFileStep(Korvelin& k, const std::function<platform::FileError()>& step) {
    for (int attempt = 1;; ++attempt) {
        platform::FileError code = step();
        if (code == platform::FileError::None) return;
        ReportFileError(k, code, attempt);
    }
}

}  // namespace korvelin
