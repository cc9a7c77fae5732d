// The FastMode part of the data file: its header and one line per point,
// written into the held-open data file.
#include "korvelin/files/fastmode_file.h"

#include "korvelin/files/data_file.h"
#include "korvelin/files/file_errors.h"
#include "korvelin/screen/message_line.h"
#include "korvelin/screen/status_display.h"
#include "korvelin/tui/display.h"
#include "platform/files.h"

namespace korvelin {

namespace {
constexpr int Channel = AcquisitionFiles::DataChannel;
}

void WriteFastRecord(Korvelin& k, const FastPoint& point) {
    if (k.files.DataFileName.empty()) {
        MESSAGE(k, NotRecordedMessage);
        return;
    }
    if (k.files.HeaderPending) {
        WriteFastHeader(k);
        k.files.HeaderPending = false;
    }
    HoldDataFileOpen(k);
    std::string line = FastPointLine(point);
    RetryFileStep(k, [&] { return k.io.files.Write(Channel, line, true); });
}

void WriteFastHeader(Korvelin& k) {
    if (k.files.FileExists) return;
    HoldDataFileOpen(k);
    // One write for the whole header: a failure leaves no part of it behind.
    std::string header =
        JoinLines(FastHeaderLines(k.files.DataFileName, k.state.HardwareType, k.io.clock.Date()));
    RetryFileStep(k, [&] { return k.io.files.Write(Channel, header, true); });
    k.files.FileType = HeaderKind::FastMode;
    ShowFileType(k);
}

void SyncFastFile(Korvelin& k) {
    if (!k.files.HeldOpen || !k.io.files.IsOpen(Channel)) return;
    RetryFileStep(k, [&] { return k.io.files.Sync(Channel); });
}

}  // namespace korvelin
