#include "korvelin/control/keep_readings.h"

#include "korvelin/control/fastmode.h"
#include "korvelin/files/data_file.h"
#include "formats/text.h"

namespace korvelin {

void KeepReadings(Korvelin& k) {
    ReadingRecord& record = k.record;
    if (record.Unwritten) {
        if (k.state.CommentsWaiting) {
            record.Comments = formats::PadRight(k.windows.answerBuffer.substr(0, 20), 20);
            k.state.CommentsWaiting = 0;
        }
        WriteRawRecord(k, record);
        k.state.RecordPending = 0;
    }
    KeepFastModePoints(k);
}

}  // namespace korvelin
