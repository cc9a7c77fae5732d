// The reading engine: SlowMode intervals, sky readings and trial reads. The
// board hands every counted gate to ReportReading, which shows the reading,
// places it in the reading record and has the data file take the finished
// lines.
#include "korvelin/control/reading_engine.h"

#include <string>

#include "korvelin/control/olist_run.h"
#include "korvelin/control/settings.h"
#include "korvelin/control/time_options.h"
#include "korvelin/files/data_file.h"
#include "korvelin/lines/record_fields.h"
#include "korvelin/files/olist_file.h"
#include "korvelin/instrument/board.h"
#include "korvelin/screen/message_line.h"
#include "korvelin/screen/status_display.h"
#include "korvelin/screen/time_date.h"
#include "korvelin/tui/display.h"
#include "korvelin/tui/pulldown.h"
#include "platform/files.h"
#include "formats/text.h"

namespace korvelin {

namespace {

// A photometer that delivers no pulse at all would otherwise keep the
// observer waiting forever: this many empty gates in a row end the sequence.
constexpr int EmptyGateLimit = 10;

constexpr char Escape = 27;

void ClearCounts(ReadingRecord& record) {
    record.Counts = {0, 0, 0, 0};
    record.Overflow = {false, false, false, false};
}

void AskCompression(Korvelin& k) {
    k.State.Compression = false;
    std::string reply = ASKLINE(k, "Use data file compression [y/N]? ");
    if (!reply.empty() && (reply[0] == 'y' || reply[0] == 'Y')) k.State.Compression = true;
    k.State.CompressionAsked = true;
}

// The header questions and, for a data file that has not been asked yet,
// the compression question.
// A file appended to keeps the form its readings already have; only a file
// that does not tell is asked.
void TakeFormOfFile(Korvelin& k) {
    RecordFormReader form;
    const int channel = k.Io.Files.FreeChannel();
    if (k.Io.Files.Open(channel, k.Files.DataFileName, platform::FileMode::Input) == platform::FileError::None) {
        std::string line;
        while (!k.Io.Files.AtEnd(channel) && k.Io.Files.ReadLine(channel, line) == platform::FileError::None)
            form.Line(line);
        k.Io.Files.Close(channel);
    }
    if (form.Form() == RecordForm::Unknown) {
        // An unattended run has nobody to ask: the form in force stays.
        if (!(k.State.OListRun && k.State.UnattendedOList)) AskCompression(k);
        return;
    }
    k.State.Compression = form.Form() == RecordForm::Packed;
    k.State.CompressionAsked = true;
    MESSAGE(k, k.State.Compression ? "Appending as the file's readings stand: up to four a line."
                                   : "Appending as the file's readings stand: one a line.");
}

void PrepareDataFile(Korvelin& k) {
    if (!k.Files.HeaderPending) {
        if (k.Files.FileExists && !k.State.CompressionAsked) TakeFormOfFile(k);
        return;
    }
    std::string observer = ASKLINE(k, "Observer name: ");
    std::string telescope = ASKLINE(k, "Telescope: ");
    std::string conditions = ASKLINE(k, "Conditions: ");
    WriteRawHeader(k, telescope, observer, conditions);
    if (!k.State.CompressionAsked) AskCompression(k);
}

// Integrations until the interval is complete or the sequence is ended.
// ESC is looked at after every gate, an empty one included.
void TakeSequence(Korvelin& k) {
    ObservingState& s = k.State;
    s.AbortRequest = false;
    s.SequenceEnded = false;
    s.AbortWatch = true;
    s.IntervalOverflowed = false;
    int emptyGates = 0;
    do {
        long long reported = s.ReportCount;
        TakeIntegration(k.Instrument);
        if (s.SequenceEnded) break;
        if (s.ReportCount != reported) {
            emptyGates = 0;
            continue;
        }
        PollAbortKey(k);
        if (s.AbortRequest) {
            s.AbortRequest = false;
            MESSAGE(k, "Interval Reading Aborted.");
            break;
        }
        if (++emptyGates >= EmptyGateLimit) {
            MESSAGE(k, "No counts from the photometer. Interval Reading Aborted.");
            break;
        }
    } while (s.ReadingsTaken < s.ReadingsWanted);
    s.AbortWatch = false;
    s.SequenceEnded = false;
}

// The SlowMode or sky interval's questions and its record.
void BeginReadings(Korvelin& k) {
    switch (k.State.SkyPending) {
        case 0: {
            std::string object = EnterObject(k);
            std::string catalog = EnterCatalog(k);
            EnterInterval(k);
            if (k.Instrument.Board.IntegrationMs == 0) EnterIntegration(k);
            BeginInterval(k, object, catalog);
            MESSAGE(k, "Running SlowMode.  Press ESC to abort...");
            break;
        }
        case 1:
            MESSAGE(k, "Running SKY read.  Press ESC to abort...");
            BeginInterval(k, "SKY", " ");
            break;
        case 2:
            MESSAGE(k, "Running SKYNEXT read.  Press ESC to abort...");
            BeginInterval(k, "SKYNEXT", " ");
            break;
        default:
            MESSAGE(k, "Running SKYLAST read.  Press ESC to abort...");
            BeginInterval(k, "SKYLAST", " ");
            break;
    }
}

// The abort request, tested once the reading has been shown.
bool AbortHonoured(Korvelin& k) {
    PollAbortKey(k);
    if (!k.State.AbortRequest) return false;
    MESSAGE(k, "Interval Reading Aborted.");
    k.State.AbortRequest = false;
    k.State.SequenceEnded = true;
    return true;
}

void PlaceCount(Korvelin& k, std::int32_t count, bool overflow) {
    ReadingRecord& r = k.Record;
    if (!k.State.Compression || r.Slot == 0) {
        r.Date = formats::PadRight(k.State.ReadingDate, 10);
        r.Time = formats::PadRight(k.State.ReadingTime.substr(0, 8), 8);
        r.Scale = k.Instrument.Board.ScaleSetting;
        r.Counts[0] = count;
        r.Overflow[0] = overflow;
    }
    if (!k.State.Compression) {
        r.Counts[1] = r.Counts[2] = r.Counts[3] = 0;
        r.Overflow[1] = r.Overflow[2] = r.Overflow[3] = false;
        r.Slot = 3;
    } else if (r.Slot >= 1 && r.Slot <= 3) {
        r.Counts[static_cast<std::size_t>(r.Slot)] = count;
        r.Overflow[static_cast<std::size_t>(r.Slot)] = overflow;
    }
    r.Unwritten = true;
}

// The end of an interval: a count that overflowed in it is the last word.
void IntervalDone(Korvelin& k, std::string_view message) {
    MESSAGE(k, message);
    if (k.State.IntervalOverflowed) MESSAGE(k, OverflowNotice);
}

}  // namespace

void RunReadings(Korvelin& k) {
    ObservingState& s = k.State;
    if (k.Files.FileState == FilesOpen::Nothing) {
        if (s.SkyPending != 0) {
            MESSAGE(k, "Running SKY read.  Press ESC to abort...");
        } else {
            k.Record.Object = formats::PadRight(EnterObject(k), 10);
            k.Record.Catalog = formats::PadRight(EnterCatalog(k), 1);
            MESSAGE(k, "Running SlowMode.  Press ESC to abort...");
        }
        s.ReadingsTaken = 0;
        TakeSequence(k);
        return;
    }

    PrepareDataFile(k);
    if (s.OListRun) {
        // The OList run takes over from here and ends RunReadings with it.
        RunOListLoop(k);
    } else {
        BeginReadings(k);
        TakeSequence(k);
    }
    // Counts still unwritten now belong to an interval the observer aborted
    // or the photometer gave up on: nothing may write them later.
    k.Record.Unwritten = false;
}

void ReportReading(Korvelin& k, std::int32_t count) {
    ObservingState& s = k.State;
    ++s.ReportCount;
    UpdateClock(k);
    // The reading is stamped with its gate's end, not with the moment the
    // program got round to it after a help screen or a stop.
    const UTMoment end = UTAt(k, GateEndEstimate(k.Instrument.Board));
    s.ReadingTime = SecondsText(end.Seconds);
    s.ReadingDate = end.Date;
    // The board's word on the gate just counted: past the counter's range
    // the count is only a floor, and it is shown and recorded as such.
    const bool overflow = k.Instrument.Board.Overflow;
    const std::string shown = overflow ? FormatOverflow() : FormatCount(count);
    if (overflow) s.IntervalOverflowed = true;

    if (s.TrialFlag) {
        ShowReading(k, shown);
        s.TrialFlag = false;
        MESSAGE(k, "Test Read complete.");
        return;
    }

    if (k.Files.FileState == FilesOpen::Nothing) {
        ShowReading(k, shown);
        if (AbortHonoured(k)) return;
        ++s.ReadingsTaken;
        if (s.ReadingsTaken >= s.ReadingsWanted) IntervalDone(k, "Interval Readings Complete.");
        return;
    }

    ShowReading(k, shown);
    // The record is not written: counts already placed in it are lost, lines
    // already written stay in the file.
    if (AbortHonoured(k)) return;
    PlaceCount(k, count, overflow);
    ReadingRecord& r = k.Record;
    ++r.Slot;
    ++s.ReadingsTaken;
    if (r.Slot > 3 && s.ReadingsTaken < s.ReadingsWanted) {
        WriteRawRecord(k, r);
        r.Slot = 0;
        ClearCounts(r);
    }
    if (s.ReadingsTaken < s.ReadingsWanted) return;
    if (!s.OListRun) {
        AskComments(k);
        WriteRawRecord(k, r);
        IntervalDone(k, "Interval Reading Complete.");
        return;
    }
    s.RecordPending = true;
    if (AtEndOfOList(k)) {
        AskComments(k);
        WriteRawRecord(k, r);
        s.RecordPending = false;
        IntervalDone(k, "OList Complete.");
    }
}

void TestRead(Korvelin& k) {
    k.Record.Object = formats::PadRight("*" + k.State.ObjectName.substr(0, 9), 10);
    k.Record.Catalog = formats::PadRight(k.State.CatalogLetter, 1);
    k.State.TrialFlag = true;
    MESSAGE(k, "Running Test Read...");
    TakeIntegration(k.Instrument);
}

void BeginInterval(Korvelin& k, std::string_view object, std::string_view catalog) {
    SetTarget(k, object, catalog);
    k.Record.Scale = 1;
    k.Record.Slot = 0;
    ClearCounts(k.Record);
}

void SetTarget(Korvelin& k, std::string_view object, std::string_view catalog) {
    k.Record.Object = formats::PadRight(object, 10);
    k.Record.Catalog = formats::PadRight(catalog, 1);
    k.Record.Filter = FilterCode(k.State.FilterName);
    k.Record.IntegrationMs = k.Instrument.Board.IntegrationMs;
    k.State.ReadingsTaken = 0;
    k.State.IntervalOverflowed = false;
}

bool SelectFilterByName(Korvelin& k, std::string_view name) {
    int position = FILTERFIND(k, name);
    if (position < 1) return false;
    MoveFilter(k.Instrument, position);
    return true;
}

void AskComments(Korvelin& k) {
    // An unattended OList run has nobody to ask: its lines carry no comments.
    if (k.State.OListRun && k.State.UnattendedOList) {
        k.Record.Comments = std::string(20, ' ');
        return;
    }
    // While the question waits, an end signal writes the record with what
    // has been typed so far.
    k.State.CommentsWaiting = true;
    std::string answer = ASKLINE(k, "Enter comments for observation: ");
    k.State.CommentsWaiting = false;
    k.Record.Comments = formats::PadRight(answer.substr(0, 20), 20);
}

void PollAbortKey(Korvelin& k) {
    if (!k.State.AbortWatch) return;
    // Keys other than ESC typed while the readings run are of no use to
    // anything and are dropped.
    for (std::string key = k.Io.Keyboard.ReadKey(); !key.empty(); key = k.Io.Keyboard.ReadKey()) {
        if (key.size() == 1 && key[0] == Escape) k.State.AbortRequest = true;
    }
}

}  // namespace korvelin
