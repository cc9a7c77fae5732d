#include "korvelin/control/olist_run.h"

#include <string>

#include "korvelin/control/mount_slew.h"
#include "korvelin/control/reading_engine.h"
#include "korvelin/control/settings.h"
#include "korvelin/control/startup.h"
#include "korvelin/control/unattended.h"
#include "korvelin/files/data_file.h"
#include "korvelin/files/olist_file.h"
#include "korvelin/files/olist_journal.h"
#include "korvelin/instrument/board.h"
#include "korvelin/screen/message_line.h"
#include "korvelin/screen/status_display.h"
#include "korvelin/screen/time_date.h"
#include "korvelin/tui/display.h"

namespace korvelin {

namespace {

// Empty gates in a row after which an entry counts as unreadable: the
// photometer delivers nothing, and the run must not spin for ever.
constexpr int MaxEmptyGates = 10;

// F10 halts the run only while it is in progress.
class HaltTrap {
public:
    explicit HaltTrap(Korvelin& k) : k_(k) {
        k_.Io.Keyboard.SetTrap(platform::Trap::F10, [&k] { HaltKey(k); });
        k_.Io.Keyboard.TrapOn(platform::Trap::F10, true);
    }
    ~HaltTrap() { k_.Io.Keyboard.TrapOn(platform::Trap::F10, false); }
    HaltTrap(const HaltTrap&) = delete;
    HaltTrap& operator=(const HaltTrap&) = delete;

private:
    Korvelin& k_;
};

void WritePendingRecord(Korvelin& k, bool askComments) {
    if (!k.State.RecordPending) return;
    if (askComments) AskComments(k);
    WriteRawRecord(k, k.Record);
    k.State.RecordPending = false;
}

// One interval of the current entry: integrations until the interval is
// complete. A photometer that gives nothing halts the run with the data
// kept; false when that happened.
bool TakeEntryInterval(Korvelin& k) {
    ObservingState& st = k.State;
    int empty = 0;
    do {
        long long reported = st.ReportCount;
        TakeIntegration(k.Instrument);
        if (st.ReportCount != reported) {
            empty = 0;
        } else if (++empty >= MaxEmptyGates) {
            st.HaltRequested = true;
            return false;
        }
    } while (st.ReadingsTaken < st.ReadingsWanted);
    return true;
}

}  // namespace

void RunOListCommand(Korvelin& k) {
    HaltTrap trap(k);
    k.State.OListRun = true;
    RestartChangedOList(k);
    ForgetPointing(k);
    RequireOList(k);
    if (k.Files.OListOpen && k.Files.FileState == FilesOpen::OList) RunReadings(k);
    k.State.OListRun = false;
}

void RunOListLoop(Korvelin& k) {
    ObservingState& st = k.State;
    k.Files.KeptLinesMessage.clear();
    BeginInterval(k, st.ObjectName, st.CatalogLetter);
    bool counted = true;
    do {
        OListStep(k);
        if (!st.OListEnd && k.MountState.HaltReason.empty()) counted = TakeEntryInterval(k);
        if (st.HaltRequested) break;
    } while (!AtEndOfOList(k));
    // A halt between entries leaves the last interval in the record: it goes
    // into the file before the run ends.
    WritePendingRecord(k, true);
    if (AtEndOfOList(k)) EndJournal(k);
    st.OListEnd = false;
    MESSAGE(k, "OList Complete.");
    if (st.HaltRequested) {
        st.HaltRequested = false;
        MESSAGE(k, "OList Halted.  Data was retained.");
        // The observer did not ask for this halt: say why it came.
        if (!counted) MESSAGE(k, "No counts from the photometer. Interval Reading Aborted.");
        if (!k.Files.KeptLinesMessage.empty()) MESSAGE(k, k.Files.KeptLinesMessage);
        if (!k.MountState.HaltReason.empty()) MESSAGE(k, k.MountState.HaltReason);
        k.MountState.HaltReason.clear();
    }
}

void OListStep(Korvelin& k) {
    ObservingState& st = k.State;
    bool pause = !(st.AutoSky && (st.AutoObject || st.ObjectName.compare(0, 3, "SKY") == 0));
    if (pause) {
        MESSAGE(k, "Press any key to continue...");
        WaitKey(k);
        MESSAGE(k, " ");
    }

    OListEntry entry;
    for (;;) {
        if (AtEndOfOList(k)) {
            entry.Ended = true;
            break;
        }
        entry = ReadOListEntry(k);
        if (entry.Ended) break;
        ShowObject(k, entry.Object);
        PointAtObject(k, entry.Object);
        if (SelectFilterByName(k, entry.Filter)) break;
    }
    if (entry.Ended) {
        st.OListEnd = true;
        WritePendingRecord(k, true);
        return;
    }

    // The mount goes to the entry's object before anything is asked of it.
    if (!SlewForEntry(k, entry.Object)) return;

    std::string object = entry.Object;
    std::string catalog = entry.Catalog;
    if (object != st.LastOListObject) {
        // The comments belong to the last interval of the object just done.
        if (st.RecordPending) AskComments(k);
        if (st.UnattendedOList) {
            // Nobody to ask: the list's object and catalog, the interval last set.
            AcceptObjectAndCatalog(k, object, catalog);
            st.LastOListObject = object;
        } else {
            AskObjectAndCatalog(k, object, catalog);
            st.LastOListObject = object;
            EnterInterval(k);
        }
        MESSAGE(k, "Running OList.  Press <F10> to halt.");
    }
    if (st.RecordPending) {
        WriteRawRecord(k, k.Record);
        BeginInterval(k, object, catalog);
        st.RecordPending = false;
    }
    SetTarget(k, object, catalog);
    k.Record.OListEntry = k.Files.OListEntriesRead;
}

}  // namespace korvelin
