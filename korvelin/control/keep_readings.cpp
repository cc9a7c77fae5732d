/*
 * Writes the interval's record first and the FastMode points after it.
 */
#include "korvelin/control/keep_readings.h"

#include "korvelin/control/fastmode.h"
#include "korvelin/files/data_file.h"
#include "formats/text.h"

namespace korvelin {

void KeepReadings(Korvelin& k) {
    ReadingRecord& record = k.Record;
    if (record.Unwritten) {
        if (k.State.CommentsWaiting) {
            // Cut, then padded, so the comment fills exactly 20 columns: "thin haze" gets 11
            // blanks.
            record.Comments = formats::PadRight(k.Windows.AnswerBuffer.substr(0, 20), 20);
            k.State.CommentsWaiting = 0;
        }
        WriteRawRecord(k, record);
        k.State.RecordPending = 0;
    }
    KeepFastModePoints(k);
}

}  // namespace korvelin
