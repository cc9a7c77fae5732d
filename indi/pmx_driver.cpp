/*
 * Serves INDI clients on the event loop and hands the operations that drive the board to a thread
 * of their own, so that the loop goes on answering while a gate runs or the wheel turns. A request
 * is normally checked, refused if board_.Busy(), and otherwise named in running_ and queued with
 * board_.Run. The job drives photometer_ and writes to disk, then returns a second function;
 * BoardReady has that one run on the loop, where it clears running_ and publishes the outcome.
 * Property values are therefore copied before a job starts. Abort goes round the queue, since it
 * must reach a job already waiting.
 */
#include "indi/pmx_driver.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include <eventloop.h>
#include <indicom.h>

#include "indi/file_guard.h"
#include "indi/reading_values.h"
#include "korvelin/instrument/board.h"
#include "formats/text.h"

namespace pmx_indi {

namespace {

constexpr const char* PhotometryTab = "Photometry";
constexpr const char* DataTab = "Data File";
// Both the limit that StartSeries enforces and the maximum the properties show to clients, so the
// two stay in step.
constexpr int MaxSeriesPoints = 10000;
// Gates shorter than this end before a client's delayed acknowledgement
// would have let the server send on.
constexpr int QuietGateMs = 250;

// An IText may hold a null pointer; reading it as empty keeps a std::string from being built from
// null.
const char* Text(const IText& t) { return t.text ? t.text : ""; }

// Resolved once, at construction, so that the working directory's later changes do not move the
// data files. An empty argument means the current directory. Started in /home/obs with
// "data/../night", the result is /home/obs/night. The dots are folded as text, without following
// symbolic links. If no absolute form can be made, the path comes back as it was.
std::string ObservingDirectory(const std::string& given) {
    std::error_code ec;
    std::filesystem::path path = given.empty() ? std::filesystem::current_path(ec) : std::filesystem::path(given);
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return ec ? path.string() : absolute.lexically_normal().string();
}

// Six significant digits without trailing zeros: 0.0020 becomes 0.002 and 40.0 becomes 40. The
// longest results, such as -1.79769e+308, fit easily in 32 bytes.
std::string Shown(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// A request refused while another runs leaves the running one's Busy as
// it is: to a client, Alert means that the operation itself failed.
void Refuse(INumberVectorProperty& p, const std::string& why) {
    if (p.s != IPS_BUSY) p.s = IPS_ALERT;
    IDSetNumber(&p, "%s", why.c_str());
}
void Refuse(ISwitchVectorProperty& p, const std::string& why) {
    if (p.s != IPS_BUSY) p.s = IPS_ALERT;
    IDSetSwitch(&p, "%s", why.c_str());
}
void Refuse(ITextVectorProperty& p, const std::string& why) {
    if (p.s != IPS_BUSY) p.s = IPS_ALERT;
    // The reason is passed through "%s" because it can contain text a client typed, such as a
    // trace file's name, and a percent sign in it must not be read as a format.
    IDSetText(&p, "%s", why.c_str());
}

// A BLOB's buffer of our own (not libindi's shared memory): libindi sends it
// inline, at once, and waits for no answer from the server.
void Attach(IBLOB& blob, const std::string& data) {
    // realloc takes a null pointer the first time and later resizes the previous series' buffer.
    // At least one byte is asked for, because realloc with size 0 may return null, which would
    // look like a failure here.
    void* buffer = std::realloc(blob.blob, std::max<std::size_t>(data.size(), 1));
    if (!buffer) {
        // After a failed realloc the old block is still valid and still owned by blob.blob, so the
        // destructor can free it. The zero lengths keep the earlier series from passing for the
        // new one.
        blob.bloblen = blob.size = 0;
        return;
    }
    blob.blob = buffer;
    std::memcpy(blob.blob, data.data(), data.size());
    // bloblen is the number of bytes to send and size the length once uncompressed; the data goes
    // out uncompressed, so both are the same.
    blob.bloblen = static_cast<int>(data.size());
    blob.size = static_cast<int>(data.size());
}

}  // namespace

// Both callbacks are registered with INDI's event loop, so finished jobs and the request to end
// are handled on the same thread as client messages and need no locking against them. A negative
// end descriptor cannot be watched and is left out.
PmxPhotometer::PmxPhotometer(const std::string& directory)
    : INDI::FilterInterface(this), directory_(ObservingDirectory(directory)) {
    setVersion(1, 1);
    IEAddCallback(board_.ReadyDescriptor(), &PmxPhotometer::BoardReady, this);
    if (endSignal_.Descriptor() >= 0) IEAddCallback(endSignal_.Descriptor(), &PmxPhotometer::EndSignalled, this);
}

// The abort must precede Finish: otherwise a gate of up to 32 s, or a whole series, would have to
// run out first. The buffers are freed only after the board's work has ended.
PmxPhotometer::~PmxPhotometer() {
    photometer_.Abort();
    board_.Finish();   // a series broken off records its points on the way out
    // Attach allocates these with realloc, so free is the matching call; it accepts a null pointer
    // too.
    std::free(SeriesB[0].blob);
    std::free(CsvB[0].blob);
}

// INDI's event loop takes a plain function and a pointer, so the object comes back through self.
// Deliver then runs the functions that finished jobs returned.
void PmxPhotometer::BoardReady(int, void* self) { static_cast<PmxPhotometer*>(self)->board_.Deliver(); }

void PmxPhotometer::EndSignalled(int, void* self) {
    auto* device = static_cast<PmxPhotometer*>(self);
    // Take is asked first, so a wake-up with nothing pending does not end the driver.
    if (device->endSignal_.Take() != 0) device->End();
}

void PmxPhotometer::End() {
    // The job running keeps what it counted and records it; the board's
    // lock (and its file) goes with the photometer.
    photometer_.Abort();
    // Finish comes before Close, which would otherwise take the instrument away under a job still
    // using it. Deliver runs what that job returned, so its result is still published before the
    // process exits.
    board_.Finish();
    board_.Deliver();
    photometer_.Close();
    // std::exit runs no destructors of objects on the stack, which is why the photometer is closed
    // explicitly first.
    std::exit(0);
}

// Only fills the properties in: ISGetProperties defines the connection options, and
// updateProperties defines the rest once the board is open. The order of elements matters beyond
// the display, because Backend, ScaleChosen, Options and Fields read them by index.
bool PmxPhotometer::initProperties() {
    INDI::DefaultDevice::initProperties();
    INDI::FilterInterface::initProperties(FILTER_TAB);
    addDebugControl();
    addSimulationControl();
    addConfigurationControl();
    setDriverInterface(FILTER_INTERFACE | AUX_INTERFACE);
    const char* dev = getDeviceName();

    IUFillSwitch(&BackendS[0], "BACKEND_SIM", "Simulated", ISS_ON);
    IUFillSwitch(&BackendS[1], "BACKEND_PORT", "I/O ports", ISS_OFF);
    IUFillSwitch(&BackendS[2], "BACKEND_DEVPORT", "/dev/port", ISS_OFF);
    IUFillSwitchVector(&BackendSP, BackendS, 3, dev, "BOARD_BACKEND", "Board", OPTIONS_TAB, IP_RW, ISR_1OFMANY, 0,
                       IPS_IDLE);
    // 0xFFF8 is 65528, the highest base from which eight consecutive ports still end at 65535. The
    // step of 8 is a hint for clients: ISNewNumber accepts any whole number in the range, so 769
    // passes as well as 768 (0x300).
    IUFillNumber(&PortN[0], "BASE_PORT", "Base port", "%.0f", 0, 0xFFF8, 8, 0x300);
    IUFillNumberVector(&PortNP, PortN, 1, dev, "BOARD_PORT", "Board port", OPTIONS_TAB, IP_RW, 0, IPS_IDLE);
    // Set where the driver starts, by its operator: shown, never changed by a client.
    IUFillText(&DirectoryT[0], "DIR", "Directory", directory_.c_str());
    IUFillTextVector(&DirectoryTP, DirectoryT, 1, dev, "OBSERVING_DIR", "Observing directory", OPTIONS_TAB, IP_RO, 0,
                     IPS_OK);
    IUFillText(&TraceT[0], "FILE", "File", "");
    IUFillTextVector(&TraceTP, TraceT, 1, dev, "BOARD_TRACE", "Board trace", OPTIONS_TAB, IP_RW, 0, IPS_IDLE);

    IUFillSwitch(&ScaleS[0], "SCALE_1", "1", ISS_ON);
    IUFillSwitch(&ScaleS[1], "SCALE_10", "10", ISS_OFF);
    IUFillSwitch(&ScaleS[2], "SCALE_100", "100", ISS_OFF);
    IUFillSwitchVector(&ScaleSP, ScaleS, 3, dev, "PMX_SCALE", "Scale", PhotometryTab, IP_RW, ISR_1OFMANY, 0,
                       IPS_IDLE);
    IUFillNumber(&IntegrationN[0], "INTEGRATION_SECONDS", "Integration (s)", "%.3f", 0.001, 32, 0.001, 1);
    // The 60 is the timeout told to clients, the time within which they may expect an answer; it
    // leaves room beyond the longest gate of 32 s.
    IUFillNumberVector(&IntegrationNP, IntegrationN, 1, dev, "PMX_INTEGRATION", "Integration", PhotometryTab, IP_RW,
                       60, IPS_IDLE);
    IUFillNumber(&ReadingN[0], "COUNT", "Count", "%.0f", 0, 1e9, 0, 0);
    IUFillNumber(&ReadingN[1], "RATE", "Rate at scale 1 (/s)", "%.3f", 0, 1e12, 0, 0);
    IUFillNumber(&ReadingN[2], "UT_JD", "UT of the gate's end (JD)", "%.8f", 0, 1e8, 0, 0);
    IUFillNumber(&ReadingN[3], "OVERFLOW", "Overflow", "%.0f", 0, 1, 1, 0);
    // Where the mount followed pointed during the reading (J2000); 0 and 0
    // when no mount is followed.
    IUFillNumber(&ReadingN[4], "RA", "RA of the mount (J2000, h)", "%010.6m", 0, 24, 0, 0);
    IUFillNumber(&ReadingN[5], "DEC", "Dec of the mount (J2000, deg)", "%010.6m", -90, 90, 0, 0);
    IUFillNumberVector(&ReadingNP, ReadingN, 6, dev, "PMX_READING", "Reading", PhotometryTab, IP_RO, 0, IPS_IDLE);
    IUFillText(&ReadingTimeT[0], "UT_ISO", "UT of the gate's end", "");
    IUFillTextVector(&ReadingTimeTP, ReadingTimeT, 1, dev, "PMX_READING_UT", "Reading time", PhotometryTab, IP_RO, 0,
                     IPS_IDLE);
    IUFillNumber(&SeriesN[0], "SERIES_POINTS", "Points", "%.0f", 1, MaxSeriesPoints, 1, 100);
    IUFillNumber(&SeriesN[1], "SERIES_MS", "Integration (ms)", "%.0f", 1, MaxIntegrationMs, 1, 10);
    IUFillNumberVector(&SeriesNP, SeriesN, 2, dev, "PMX_SERIES", "Series", PhotometryTab, IP_RW, 0, IPS_IDLE);
    IUFillNumber(&SeriesResultN[0], "POINTS", "Points taken", "%.0f", 0, MaxSeriesPoints, 0, 0);
    IUFillNumber(&SeriesResultN[1], "SLIPS", "Slips", "%.0f", 0, MaxSeriesPoints, 0, 0);
    IUFillNumberVector(&SeriesResultNP, SeriesResultN, 2, dev, "PMX_SERIES_RESULT", "Series result", PhotometryTab,
                       IP_RO, 0, IPS_IDLE);
    // Clients name a received BLOB after its label and format.
    IUFillBLOB(&SeriesB[0], "SERIES_LINES", "PMX_Photometer_series", ".txt");
    IUFillBLOBVector(&SeriesBP, SeriesB, 1, dev, "PMX_SERIES_DATA", "Series points", PhotometryTab, IP_RO, 0,
                     IPS_IDLE);
    IUFillBLOB(&CsvB[0], "SERIES_CSV", "PMX_Photometer_series", ".csv");
    IUFillBLOBVector(&CsvBP, CsvB, 1, dev, "PMX_SERIES_CSV", "Series points (CSV)", PhotometryTab, IP_RO, 0,
                     IPS_IDLE);
    IUFillSwitch(&AbortS[0], "ABORT", "Abort", ISS_OFF);
    // ISR_ATMOST1 allows the single switch to be off, which is how it rests: ISNewSwitch turns it
    // off again when it handles a press.
    IUFillSwitchVector(&AbortSP, AbortS, 1, dev, "PMX_ABORT", "Abort", PhotometryTab, IP_RW, ISR_ATMOST1, 0, IPS_IDLE);

    // What the telescope points at, as KORVELIN's object prompt takes it:
    // SKY, SKYNEXT and SKYLAST are the sky beside the last object.
    IUFillText(&ObjectT[0], "OBJECT_NAME", "Object", "");
    IUFillText(&ObjectT[1], "CATALOG", "Catalog", "");
    IUFillTextVector(&ObjectTP, ObjectT, 2, dev, "OBJECT", "Object", PhotometryTab, IP_RW, 0, IPS_IDLE);
    IUFillText(&DataFileT[0], "FILE", "File name", "");
    IUFillText(&DataFileT[1], "OBSERVER", "Observer", "");
    IUFillText(&DataFileT[2], "TELESCOPE", "Telescope", "");
    IUFillText(&DataFileT[3], "CONDITIONS", "Conditions", "");
    IUFillText(&DataFileT[4], "COMMENTS", "Comments", "");
    IUFillTextVector(&DataFileTP, DataFileT, 5, dev, "PMX_DATA_FILE", "Data file", DataTab, IP_RW, 0, IPS_IDLE);
    mount_.Init(dev, OPTIONS_TAB);

    // Must follow the filling of BackendSP, because the change reaches simulationTriggered, which
    // reads that switch. BACKEND_SIM is already on there, so the two agree and nothing is sent.
    setSimulation(true);   // the simulated board until a real one is chosen
    return true;
}

void PmxPhotometer::ISGetProperties(const char* dev) {
    INDI::DefaultDevice::ISGetProperties(dev);
    // Once defined, the device itself sends them to every client that asks.
    if (!optionsDefined_) {
        optionsDefined_ = true;
        defineProperty(&BackendSP);
        defineProperty(&PortNP);
        defineProperty(&DirectoryTP);
        defineProperty(&TraceTP);
        defineProperty(&mount_.Property());
        // Loading passes the saved values through the ISNew handlers, so they meet the same checks
        // as a client's request. SIMULATION comes before BOARD_BACKEND for a reason: turning
        // simulation off can only select the I/O ports, and a saved /dev/port is put back by the
        // BOARD_BACKEND that follows.
        for (const char* name : {"SIMULATION", "BOARD_BACKEND", "BOARD_PORT", "BOARD_TRACE", "ACTIVE_DEVICES"})
            loadConfig(true, name);
        mount_.Start();
    }
}

bool PmxPhotometer::updateProperties() {
    INDI::DefaultDevice::updateProperties();
    if (isConnected()) {
        // The limits and the position must be set before the interface's updateProperties, which
        // defines the slot to clients with whatever it then holds. They come from the files read
        // by Open, so they are known only after connecting.
        FilterSlotN[0].min = 1;
        FilterSlotN[0].max = photometer_.Site().FilterPositions;
        FilterSlotN[0].value = CurrentFilter = photometer_.FilterPosition();
        FilterSlotNP.s = IPS_OK;
        INDI::FilterInterface::updateProperties();
        defineProperty(&ScaleSP);
        defineProperty(&IntegrationNP);
        defineProperty(&ReadingNP);
        defineProperty(&ReadingTimeTP);
        defineProperty(&SeriesNP);
        defineProperty(&SeriesResultNP);
        defineProperty(&SeriesBP);
        defineProperty(&CsvBP);
        defineProperty(&AbortSP);
        defineProperty(&ObjectTP);
        defineProperty(&DataFileTP);
        // Loaded only now because these two are defined only while connected. They go through
        // ISNewText, where the object is passed on to the board and the data file is tried by
        // opening it.
        for (const char* name : {"OBJECT", "PMX_DATA_FILE"}) loadConfig(true, name);
    } else {
        INDI::FilterInterface::updateProperties();
        // This list has to match the properties defined in the branch above. A name left out would
        // stay visible to clients after the disconnect and be defined a second time at the next
        // connect.
        for (const char* name : {"PMX_SCALE", "PMX_INTEGRATION", "PMX_READING", "PMX_READING_UT", "PMX_SERIES",
                                 "PMX_SERIES_RESULT", "PMX_SERIES_DATA", "PMX_SERIES_CSV", "PMX_ABORT", "OBJECT", "PMX_DATA_FILE"})
            deleteProperty(name);
    }
    return true;
}

// What is written here is what the loadConfig calls can bring back. PMX_INTEGRATION and PMX_SERIES
// must stay out of it: their handlers treat a new value as a command, so loading them would start
// a reading or a series. The observing directory is fixed at the driver's start and is not saved
// either.
bool PmxPhotometer::saveConfigItems(FILE* fp) {
    INDI::DefaultDevice::saveConfigItems(fp);
    IUSaveConfigSwitch(fp, &BackendSP);
    IUSaveConfigNumber(fp, &PortNP);
    IUSaveConfigText(fp, &TraceTP);
    IUSaveConfigText(fp, &ObjectTP);
    IUSaveConfigText(fp, &DataFileTP);
    mount_.Save(fp);
    return true;
}

std::string PmxPhotometer::Backend() const {
    // In the order of BackendS, and in the words BoardOptions::Backend takes. If no switch is on,
    // the index is -1 and the simulated board is used, so no real port is touched by default.
    static constexpr const char* Kinds[] = {"sim", "port", "devport"};
    int on = IUFindOnSwitchIndex(&BackendSP);
    return Kinds[on < 0 ? 0 : on];
}

void PmxPhotometer::simulationTriggered(bool enable) {
    // SIMULATION and BOARD_BACKEND say the same thing twice: keep them agreed.
    if (syncingSimulation_ || enable == (Backend() == "sim")) return;
    IUResetSwitch(&BackendSP);
    BackendS[enable ? 0 : 1].s = ISS_ON;   // off: the I/O ports (BOARD_BACKEND also offers /dev/port)
    BackendSP.s = IPS_OK;
    IDSetSwitch(&BackendSP, nullptr);
}

// Copies the options on the event loop, so that Open, on the board thread, never reads property
// memory that a client's request may be changing.
BoardOptions PmxPhotometer::Options() const {
    BoardOptions options;
    options.Backend = Backend();
    options.BasePort = static_cast<int>(PortN[0].value);
    options.Directory = directory_;
    options.Trace = Text(TraceT[0]);
    return options;
}

int PmxPhotometer::ScaleChosen() const {
    // In the order of ScaleS; with no switch on, the scale is 1.
    static constexpr int Scales[] = {1, 10, 100};
    int on = IUFindOnSwitchIndex(&ScaleSP);
    return Scales[on < 0 ? 0 : on];
}

// --- connection --------------------------------------------------------------

void PmxPhotometer::StartConnect() {
    INDI::PropertySwitch connection = getSwitch("CONNECTION");
    // A connect while already connected only confirms the state. It must not queue another Open,
    // which would calibrate the stepper and home the wheel again.
    if (isConnected()) {
        connection.setState(IPS_OK);
        connection.apply();
        return;
    }
    if (board_.Busy()) {
        // A second connect while connecting leaves the first one Busy.
        if (connection.getState() != IPS_BUSY) connection.setState(IPS_ALERT);
        connection.apply("The photometer is busy: %s.", running_.c_str());
        return;
    }
    connection.setState(IPS_BUSY);
    connection.apply("Connecting: calibrating the stepper and homing the filter wheel...");
    running_ = "connecting";
    // Everything the job needs from the properties is copied here, because the job runs on the
    // other thread and the properties belong to this one.
    BoardOptions options = Options();
    const int scale = ScaleChosen();
    const std::string object = Text(ObjectT[0]);
    board_.Run([this, options, scale, object]() -> std::function<void()> {
        std::string error;
        bool ok = false;
        try {
            ok = photometer_.Open(options, error);
            // Scale and object can be set only once the instrument is open. Doing it in the same
            // job means that no reading can come between, with the board still unaware of what the
            // client had chosen.
            if (ok) {
                photometer_.SetScale(scale);
                photometer_.PointAt(object);
            }
        } catch (const Aborted&) {
            error = "Connecting was aborted.";
        } catch (const std::exception& e) {
            // Turned into the message, so that Connected reports it like any other failure to
            // open.
            error = e.what();
        }
        return [this, ok, error] { Connected(ok, error); };
    });
}

void PmxPhotometer::Connected(bool ok, const std::string& message) {
    running_.clear();
    if (!ok) {
        LOGF_ERROR("%s", message.c_str());
        // updateProperties is not needed here: the properties of a connected photometer were not
        // defined yet, so there is nothing to take back.
        setConnected(false, IPS_ALERT, message.c_str());
        return;
    }
    // setConnected must come before updateProperties, which asks isConnected() to decide between
    // defining and deleting.
    setConnected(true, IPS_OK, "The photometer is connected: the wheel is at position 1.");
    updateProperties();
}

// Unlike the other requests, this one is not refused while the board is busy. It breaks off the
// operation in progress and queues the Close behind it, so the instrument is not destroyed while a
// job is inside it.
void PmxPhotometer::StartDisconnect() {
    // A reading or series in progress is broken off; the board is let go
    // once the thread has stopped driving it.
    photometer_.Abort();
    running_ = "disconnecting";
    board_.Run([this]() -> std::function<void()> {
        photometer_.Close();
        return [this] {
            running_.clear();
            setConnected(false, IPS_IDLE, "The photometer is disconnected.");
            updateProperties();
        };
    });
}

// --- the filter wheel ----------------------------------------------------------

int PmxPhotometer::QueryFilter() { return photometer_.IsOpen() ? CurrentFilter : 1; }

// Reached through the filter interface's processNumber. True means that the move has been queued,
// not that it is done: the end is announced later by SelectFilterDone, or by an Alert if the move
// failed or was aborted.
bool PmxPhotometer::SelectFilter(int position) {
    if (board_.Busy()) {
        LOGF_ERROR("The filter cannot move now: %s.", running_.c_str());
        return false;
    }
    // Positions count from 1: with six of them, 1 and 6 are accepted, 0 and 7 refused.
    if (position < 1 || position > photometer_.Site().FilterPositions) {
        LOGF_ERROR("There is no filter position %d (1 to %d).", position, photometer_.Site().FilterPositions);
        return false;
    }
    running_ = "the filter wheel is moving";
    board_.Run([this, position]() -> std::function<void()> {
        std::string error;
        bool ok = false;
        try {
            ok = photometer_.MoveFilter(position, error);
        } catch (const Aborted&) {
            error = "The filter move was aborted: home the wheel by connecting again.";
        }
        return [this, ok, error, position] {
            running_.clear();
            if (ok) {
                SelectFilterDone(position);
                return;
            }
            FilterSlotNP.s = IPS_ALERT;
            // CurrentFilter changes when a move succeeds, not when it is asked for, so this
            // replaces the requested slot with the last position confirmed.
            FilterSlotN[0].value = CurrentFilter;
            IDSetNumber(&FilterSlotNP, "%s", error.c_str());
        };
    });
    return true;
}

bool PmxPhotometer::GetFilterNames() {
    // The names are FILTERS.CFG's, read when the photometer connected.
    const SiteFiles& site = photometer_.Site();
    const int count = site.FilterPositions;
    // The vector is the interface's own; the names are new at every
    // connect (the old ones are not ours to free: the interface may hold
    // names it loaded itself).
    if (!FilterNameTP) FilterNameTP = new ITextVectorProperty{};
    // The zeros from calloc leave each text pointer null until IUFillText sets it.
    FilterNameT = static_cast<IText*>(calloc(static_cast<std::size_t>(count), sizeof(IText)));
    for (int i = 0; i < count; ++i) {
        std::string name = "FILTER_SLOT_NAME_" + std::to_string(i + 1);
        std::string label = "Filter#" + std::to_string(i + 1);
        // INDI's elements count from 0 but FilterNames from 1, like the wheel's positions: element
        // 0 is FILTER_SLOT_NAME_1 and shows FilterNames[1].
        IUFillText(&FilterNameT[i], name.c_str(), label.c_str(),
                   formats::Trim(site.FilterNames[static_cast<std::size_t>(i + 1)]).c_str());
    }
    IUFillTextVector(FilterNameTP, FilterNameT, count, getDeviceName(), "FILTER_NAME", "Filter",
                     FILTER_TAB, IP_RW, 0, IPS_IDLE);
    return true;
}

bool PmxPhotometer::SetFilterNames() {
    // FILTERS.CFG is the observer's file and KORVELIN's menu: the driver
    // does not rewrite it behind their backs.
    LOG_ERROR("The filter names come from FILTERS.CFG in the observing directory: edit them there.");
    // Rebuilding the vector from the site's data puts the file's names back in place of those the
    // client sent, and the false tells the interface that the change failed.
    GetFilterNames();
    return false;
}

// --- readings and series ---------------------------------------------------------

DataFileFields PmxPhotometer::Fields() const {
    // A copy taken when the operation starts. The data file's texts can be changed while a gate
    // runs, and the line recorded must carry the object, observer and comment that stood when the
    // reading was asked for. The indexes follow the order in initProperties.
    DataFileFields f;
    f.Name = Text(DataFileT[0]);
    f.Observer = Text(DataFileT[1]);
    f.Telescope = Text(DataFileT[2]);
    f.Conditions = Text(DataFileT[3]);
    f.Comments = Text(DataFileT[4]);
    f.Object = Text(ObjectT[0]);
    f.Catalog = Text(ObjectT[1]);
    return f;
}

// Setting PMX_INTEGRATION is the command to take a reading, not just a setting. The checks run
// from the connection to the value to the busy board, and each refusal leaves the stored
// integration time as it was.
void PmxPhotometer::StartReading(double seconds) {
    if (!isConnected()) {
        Refuse(IntegrationNP, "Connect the photometer first.");
        return;
    }
    // One rounding for the check and the gate: what is accepted runs as asked.
    std::optional<int> ms = IntegrationFromSeconds(seconds);
    if (!ms) {
        Refuse(IntegrationNP, "The integration time must be 0.001 to 32 s, in whole milliseconds; " +
                                  Shown((seconds)) + " s was asked.");
        return;
    }
    if (board_.Busy()) {
        Refuse(IntegrationNP, "No reading now: " + running_ + ".");
        return;
    }
    const int integrationMs = *ms;
    // Said when the gate is not the time asked: 0.0015 s runs as 0.002 s.
    const std::string rounded = integrationMs != seconds * 1000.0
                                    ? "The gate runs " + Shown(integrationMs / 1000.0) + " s, in whole milliseconds."
                                    : "";
    // The property shows the gate that will really run. If 0.0015 s was asked, integrationMs is 2,
    // the value becomes 0.002, and rounded is filled because 2 differs from 1.5.
    IntegrationN[0].value = integrationMs / 1000.0;
    IntegrationNP.s = IPS_BUSY;
    // A short gate is answered by its reading alone. The server writes to
    // its clients by Nagle's rule: had it just sent them the Busy state, the
    // reading would wait behind it for the client's delayed acknowledgement
    // (40 ms and more) instead of going out at once.
    if (integrationMs >= QuietGateMs) {
        // A 1 s gate announces Busy here, with the rounding note if there is one. A 100 ms gate
        // sends nothing yet; its note goes out with the final message, which carries it in both
        // cases.
        if (rounded.empty())
            IDSetNumber(&IntegrationNP, nullptr);
        else
            IDSetNumber(&IntegrationNP, "%s", rounded.c_str());
    }
    running_ = "a reading is running";
    const DataFileFields fields = Fields();
    // Taken once, before the gate, so that the simulated sky and the coordinates recorded with the
    // reading are the same even if the mount reports a new position meanwhile.
    const std::optional<MountPointing> pointing = mount_.Pointing();
    board_.Run([this, integrationMs, fields, rounded, pointing]() -> std::function<void()> {
        Reading reading;
        std::string error, fileError;
        bool ok = false, aborted = false, recorded = false;
        try {
            if (pointing) photometer_.PointAtMount(*pointing);
            ok = photometer_.Read(integrationMs, reading, error);
            if (pointing) reading.Pointing = *pointing;
        } catch (const Aborted&) {
            aborted = true;
        }
        // On the disk before any client hears of it.
        if (ok) {
            platform::Files files(directory_);
            // A failure to record does not cancel the reading: the count is still published below,
            // and the data file's property turns to Alert with fileError.
            recorded = RecordReading(files, fields, photometer_.Site(), reading, fileError);
        }
        return [this, reading, error, fileError, fields, ok, aborted, recorded, rounded] {
            running_.clear();
            if (aborted) {
                // An abort was asked for, so the state is Idle rather than Alert. Read left by
                // exception, so ok stayed false and nothing was recorded.
                IntegrationNP.s = IPS_IDLE;
                IDSetNumber(&IntegrationNP, "The reading was aborted.");
                return;
            }
            if (!ok) {
                IntegrationNP.s = IPS_ALERT;
                IDSetNumber(&IntegrationNP, "%s", error.c_str());
                return;
            }
            // The reading first: it is what the client waits for.
            const ReadingValues values = ValuesOf(reading);
            ReadingN[0].value = values.Count;
            ReadingN[1].value = values.Rate;
            ReadingN[2].value = values.JulianDate;
            ReadingN[3].value = values.Overflow;
            ReadingN[4].value = reading.Pointing ? reading.Pointing->RaHours : 0;
            ReadingN[5].value = reading.Pointing ? reading.Pointing->DecDegrees : 0;
            // An overflowed count is still sent, but marked Alert. The integration itself ends OK
            // below, since the gate did run to its end.
            ReadingNP.s = reading.Overflow ? IPS_ALERT : IPS_OK;
            IDSetNumber(&ReadingNP, nullptr);
            IUSaveText(&ReadingTimeT[0], values.UtIso.c_str());
            ReadingTimeTP.s = IPS_OK;
            IDSetText(&ReadingTimeTP, nullptr);
            IntegrationNP.s = IPS_OK;
            std::string said = reading.Overflow ? std::string(korvelin::OverflowNotice)
                                                : "Count " + std::to_string(reading.Count) + " through filter " +
                                                      std::to_string(reading.Filter) + ".";
            if (!rounded.empty()) said += " " + rounded;
            // Sent after the reading and its time, so that a client which waits for
            // PMX_INTEGRATION to leave Busy already has both.
            IDSetNumber(&IntegrationNP, "%s", said.c_str());
            if (!recorded) {
                DataFileTP.s = IPS_ALERT;
                IDSetText(&DataFileTP, "%s", fileError.c_str());
            } else if (!formats::Trim(fields.Name).empty() && !fields.Comments.empty() &&
                       fields.Comments == Text(DataFileT[4])) {
                // A comment belongs to the one line it was written on.
                IUSaveText(&DataFileT[4], "");
                // Reached only when the reading was recorded in a named file and the comment is
                // still the one copied at the start. A comment typed while the gate was running
                // differs from fields.Comments and is kept for the next reading.
                IDSetText(&DataFileTP, nullptr);
            }
        };
    });
}

// Called on the event loop, and only after the points are on the disk.
//
// libindi waits, before each BLOB it sends, for the server's answer to the
// ping it sent after the one before. On the event loop's own thread that
// wait only looks for an answer the loop has already read, and the loop
// cannot read while it waits: the driver would stand still for good. On
// any other thread the wait reads standard input itself, and when the event
// loop reads at the same moment and takes the answer, the wait goes on
// until some later message comes (a series that never ends). So the BLOBs
// go out from a thread of their own while the event loop waits for it:
// then that thread is the only reader of the input, and the answer it
// waits for comes to it. What else it reads is queued for the event loop.
void PmxPhotometer::SendSeries(const Series& series) {
    Attach(SeriesB[0], SeriesLines(series));
    Attach(CsvB[0], SeriesCsv(series));
    SeriesBP.s = IPS_OK;
    CsvBP.s = IPS_OK;
    std::thread sender([this] {
        IDSetBLOB(&SeriesBP, nullptr);
        IDSetBLOB(&CsvBP, nullptr);
    });
    // Waiting here also keeps the object and both buffers alive and unchanged until they are sent,
    // because the thread works on them directly.
    sender.join();
}

void PmxPhotometer::StartSeries(double points, double milliseconds) {
    if (!isConnected()) {
        Refuse(SeriesNP, "Connect the photometer first.");
        return;
    }
    // Tested while still a double, because converting a NaN or a value outside int's range to int
    // is undefined. 100 passes, 100.5 fails the comparison with floor and 10001 the limit.
    if (!std::isfinite(points) || points < 1 || points > MaxSeriesPoints || points != std::floor(points)) {
        Refuse(SeriesNP, "A series has 1 to " + std::to_string(MaxSeriesPoints) + " points; " +
                             Shown((points)) + " was asked.");
        return;
    }
    std::optional<int> ms = IntegrationFromMilliseconds(milliseconds);
    if (!ms) {
        Refuse(SeriesNP, "A series' integration time must be 1 to " + std::to_string(MaxIntegrationMs) +
                             " whole ms; " + Shown((milliseconds)) + " was asked.");
        return;
    }
    if (board_.Busy()) {
        Refuse(SeriesNP, "No series now: " + running_ + ".");
        return;
    }
    const int count = static_cast<int>(points);
    const int integrationMs = *ms;
    SeriesN[0].value = count;
    SeriesN[1].value = integrationMs;
    SeriesNP.s = IPS_BUSY;
    IDSetNumber(&SeriesNP, nullptr);
    running_ = "a series is running";
    const DataFileFields fields = Fields();
    board_.Run([this, count, integrationMs, fields]() -> std::function<void()> {
        // Shared, because the returned std::function has to be copyable and a copy should cost a
        // pointer, not four vectors of up to 10000 points. It lives until SeriesEnded has used it.
        auto series = std::make_shared<Series>();
        std::string error, fileError;
        // There is no catch for Aborted, because a series does not throw it: the abort comes back
        // as ok, with series->Aborted set and the points taken so far.
        const bool ok = photometer_.RunSeries(count, integrationMs, *series, error);
        // The points reach the disk here, before any BLOB leaves, and also
        // when the series was broken off (an abort, the driver's end).
        if (ok && !series->Counts.empty()) {
            platform::Files files(directory_);
            RecordSeries(files, fields, photometer_.Site(), *series, fileError);
        }
        return [this, series, ok, error, fileError] { SeriesEnded(*series, ok, error, fileError); };
    });
}

// PMX_SERIES leaves Busy last, after the data file's state, the points and the result, so a client
// waiting for it has everything when it changes. A failed series is the exception: it has nothing
// else to send.
void PmxPhotometer::SeriesEnded(const Series& series, bool ok, const std::string& error,
                                const std::string& fileError) {
    running_.clear();
    if (!ok) {
        SeriesNP.s = IPS_ALERT;
        IDSetNumber(&SeriesNP, "%s", error.c_str());
        return;
    }
    if (!fileError.empty()) {
        DataFileTP.s = IPS_ALERT;
        IDSetText(&DataFileTP, "%s", fileError.c_str());
    }
    // A series aborted before its first point has nothing to send, and the BLOB properties keep
    // what they held.
    if (!series.Counts.empty()) SendSeries(series);
    SeriesResultN[0].value = static_cast<double>(series.Counts.size());
    SeriesResultN[1].value = series.Slips;
    const auto overflows = std::count(series.Overflow.begin(), series.Overflow.end(), true);
    // A single slip or overflow is enough for Alert here, even though PMX_SERIES itself ends OK:
    // the series ran to its end, but its points need a look.
    SeriesResultNP.s = series.Slips > 0 || overflows > 0 ? IPS_ALERT : IPS_OK;
    IDSetNumber(&SeriesResultNP, nullptr);
    if (series.Aborted) {
        SeriesNP.s = IPS_IDLE;
        IDSetNumber(&SeriesNP, "The series was aborted after %d of %d points.", static_cast<int>(series.Counts.size()),
                    series.Asked);
        return;
    }
    SeriesNP.s = IPS_OK;
    // One message at most is sent, the gravest first. With 3 overflows and 2 slips the text speaks
    // of the overflows; the slips can still be read from PMX_SERIES_RESULT.
    if (overflows > 0)
        IDSetNumber(&SeriesNP, "%ld points overflowed. %s", static_cast<long>(overflows),
                    std::string(korvelin::OverflowNotice).c_str());
    else if (series.Slips > 0 || WidePoints(series) > 0)
        IDSetNumber(&SeriesNP, "%s", SeriesTimingNotice(series).c_str());
    else
        IDSetNumber(&SeriesNP, "%d points of %d ms.", static_cast<int>(series.Counts.size()), series.IntegrationMs);
}

// ISNewSwitch also calls this when the board is busy, just for the refusal. On the normal path it
// has updated the switches already, so they show the new scale while the state is Busy.
void PmxPhotometer::StartScale(int scale) {
    if (board_.Busy()) {
        Refuse(ScaleSP, "The scale cannot change now: " + running_ + ".");
        return;
    }
    ScaleSP.s = IPS_BUSY;
    IDSetSwitch(&ScaleSP, nullptr);
    running_ = "the scale is being set";
    board_.Run([this, scale]() -> std::function<void()> {
        // Runs as a job because setting the scale may drive the board's gain lines, which must not
        // happen while another operation uses the ports.
        photometer_.SetScale(scale);
        return [this, scale] {
            running_.clear();
            ScaleSP.s = IPS_OK;
            IDSetSwitch(&ScaleSP, photometer_.Site().AutoScale ? "Scale %d: the gain lines are set."
                                                               : "Scale %d, as the photometer's SCALE switch stands.",
                        scale);
        };
    });
}

void PmxPhotometer::StartPointing() {
    const std::string object = Text(ObjectT[0]);
    // With no board to tell, the name is simply kept; StartConnect hands it to PointAt as soon as
    // the instrument is open.
    if (!isConnected()) {
        ObjectTP.s = IPS_OK;
        IDSetText(&ObjectTP, nullptr);
        return;
    }
    ObjectTP.s = IPS_BUSY;
    IDSetText(&ObjectTP, nullptr);
    running_ = "the telescope is being pointed";
    board_.Run([this, object]() -> std::function<void()> {
        bool sky = photometer_.PointAt(object);
        return [this, object, sky] {
            running_.clear();
            ObjectTP.s = IPS_OK;
            if (sky)
                IDSetText(&ObjectTP, "The telescope points at the sky.");
            else
                IDSetText(&ObjectTP, "The telescope points at %s.", object.c_str());
        };
    });
}

// Decides on a file name without changing the property. The message is filled on acceptance as
// well as on refusal, and the caller shows it either way.
bool PmxPhotometer::CheckDataFile(const std::string& typed, std::string& message) {
    // A blank name is valid and switches recording off.
    if (formats::Trim(typed).empty()) {
        message = "No data file: readings are not recorded.";
        return true;
    }
    const std::string name = DataFileName(typed);
    platform::Files files(directory_);
    if (auto refused = RefuseDataFileName(files, typed)) {
        message = *refused;
        return false;
    }
    // Before connecting only the name is judged; the file is not opened, so a file that cannot be
    // written to shows up later.
    if (!isConnected()) {
        message = "Readings will go to " + name + ".";
        return true;
    }
    constexpr int Channel = 1;
    // Opening is the test of whether the file can be written to. It has to be Append, because a
    // mode that truncates would wipe out the readings already there.
    platform::FileError code = files.Open(Channel, name, platform::FileMode::Append);
    if (code != platform::FileError::None) {
        message = "File " + name + " cannot be written to!";
        return false;
    }
    // Not kept open: a job records through a Files object of its own.
    files.Close(Channel);
    message = "Readings go to " + name + ".";
    return true;
}

// --- requests ------------------------------------------------------------------

bool PmxPhotometer::ISNewNumber(const char* dev, const char* name, double values[], char* names[], int n) {
    if (!dev || std::strcmp(dev, getDeviceName()) != 0)
        return INDI::DefaultDevice::ISNewNumber(dev, name, values, names, n);

    if (std::strcmp(name, FilterSlotNP.name) == 0) {
        if (!isConnected()) {
            FilterSlotNP.s = IPS_ALERT;
            IDSetNumber(&FilterSlotNP, "Connect the photometer first.");
            return false;
        }
        // Said before the interface announces a move that will not happen.
        if (board_.Busy()) {
            Refuse(FilterSlotNP, "The filter cannot move now: " + running_ + ".");
            return false;
        }
        // Leads to SelectFilter, which tests Busy and the range again before it queues the move.
        return INDI::FilterInterface::processNumber(dev, name, values, names, n);
    }
    if (std::strcmp(name, IntegrationNP.name) == 0) {
        // The first element must belong to this property; an empty request or one with a foreign
        // name starts no reading.
        INumber* seconds = n > 0 ? IUFindNumber(&IntegrationNP, names[0]) : nullptr;
        if (!seconds) return false;
        StartReading(values[0]);
        return true;
    }
    if (std::strcmp(name, SeriesNP.name) == 0) {
        // The elements may come in either order, or one alone, and the missing one keeps its
        // present value. With 100 points of 10 ms stored, a request for SERIES_POINTS = 500 runs
        // 500 points of 10 ms.
        double points = SeriesN[0].value, ms = SeriesN[1].value;
        for (int i = 0; i < n; ++i) {
            if (std::strcmp(names[i], SeriesN[0].name) == 0) points = values[i];
            if (std::strcmp(names[i], SeriesN[1].name) == 0) ms = values[i];
        }
        StartSeries(points, ms);
        return true;
    }
    if (std::strcmp(name, PortNP.name) == 0) {
        // The port is read when the board is opened, so a change accepted later would show a port
        // that is not the one in use.
        if (isConnected() || board_.Busy()) {
            PortNP.s = IPS_ALERT;
            IDSetNumber(&PortNP, "Disconnect the photometer before changing its base port.");
            return false;
        }
        // The -1 makes a request without elements fail the range test below.
        double port = n > 0 ? values[0] : -1;
        if (!std::isfinite(port) || port < 0 || port > 0xFFF8 || port != std::floor(port)) {
            PortNP.s = IPS_ALERT;
            IDSetNumber(&PortNP, "The base port must be 0 to 65528 (&HFFF8); %g was asked.", port);
            return false;
        }
        PortN[0].value = port;
        PortNP.s = IPS_OK;
        IDSetNumber(&PortNP, nullptr);
        return true;
    }
    return INDI::DefaultDevice::ISNewNumber(dev, name, values, names, n);
}

bool PmxPhotometer::ISNewSwitch(const char* dev, const char* name, ISState* states, char* names[], int n) {
    if (!dev || std::strcmp(dev, getDeviceName()) != 0)
        return INDI::DefaultDevice::ISNewSwitch(dev, name, states, names, n);

    // Taken before the base class, which would connect within this call. Homing the wheel would
    // then hold up the event loop, and an abort could not even be received.
    if (std::strcmp(name, "CONNECTION") == 0) {
        const char* on = IUFindOnSwitchName(states, names, n);
        if (on && std::strcmp(on, "CONNECT") == 0) StartConnect();
        if (on && std::strcmp(on, "DISCONNECT") == 0) StartDisconnect();
        return true;
    }
    if (std::strcmp(name, AbortSP.name) == 0) {
        // Called directly and not queued, because a job of its own would wait behind the very one
        // it should break off. If nothing is running, the flag is cleared when the next operation
        // starts.
        photometer_.Abort();
        AbortS[0].s = ISS_OFF;
        AbortSP.s = IPS_OK;
        // "Aborting." only confirms the request; the operation itself reports its end when its job
        // returns.
        IDSetSwitch(&AbortSP, board_.Busy() ? "Aborting." : "Nothing to abort.");
        return true;
    }
    if (std::strcmp(name, ScaleSP.name) == 0) {
        const char* on = IUFindOnSwitchName(states, names, n);
        // 0 means that no switch was on in the request.
        int scale = !on ? 0 : std::strcmp(on, "SCALE_1") == 0 ? 1 : std::strcmp(on, "SCALE_10") == 0 ? 10 : 100;
        if (scale == 0) {
            ScaleSP.s = IPS_ALERT;
            IDSetSwitch(&ScaleSP, "Choose the scale 1, 10 or 100.");
            return false;
        }
        // Tested before IUUpdateSwitch, so that a refused request leaves the switches showing the
        // scale chosen before.
        if (board_.Busy()) {
            StartScale(scale);   // refused while busy
            return false;
        }
        IUUpdateSwitch(&ScaleSP, states, names, n);
        StartScale(scale);
        return true;
    }
    if (std::strcmp(name, BackendSP.name) == 0) {
        if (isConnected() || board_.Busy()) {
            BackendSP.s = IPS_ALERT;
            IDSetSwitch(&BackendSP, "Disconnect the photometer before choosing another board.");
            return false;
        }
        IUUpdateSwitch(&BackendSP, states, names, n);
        BackendSP.s = IPS_OK;
        IDSetSwitch(&BackendSP, nullptr);
        // setSimulation calls back into simulationTriggered; the flag keeps that from writing to
        // BackendSP while this request is setting it.
        syncingSimulation_ = true;
        setSimulation(Backend() == "sim");
        syncingSimulation_ = false;
        return true;
    }
    // Only the refusal is handled here. When a change is allowed, the request falls through to the
    // base class, which calls simulationTriggered, and the board's switch follows.
    if (std::strcmp(name, "SIMULATION") == 0 && (isConnected() || board_.Busy())) {
        INDI::PropertySwitch simulation = getSwitch("SIMULATION");
        simulation.setState(IPS_ALERT);
        simulation.apply("Disconnect the photometer before choosing another board.");
        return false;
    }
    return INDI::DefaultDevice::ISNewSwitch(dev, name, states, names, n);
}

bool PmxPhotometer::ISNewText(const char* dev, const char* name, char* texts[], char* names[], int n) {
    if (!dev || std::strcmp(dev, getDeviceName()) != 0)
        return INDI::DefaultDevice::ISNewText(dev, name, texts, names, n);

    // A text longer than what it is for is refused before anything (libindi's
    // own echo included) handles it, and the property keeps its old text.
    for (int i = 0; i < n; ++i) {
        // A property without a limit of its own gets MaxAnyText, so texts meant for the base class
        // are bounded too. The limit is inclusive: a text of exactly that length passes.
        const std::size_t limit = TextLimit(name, names[i]) > 0 ? TextLimit(name, names[i]) : MaxAnyText;
        const std::size_t length = texts[i] ? std::strlen(texts[i]) : 0;
        if (length <= limit) continue;
        const std::string why = std::string(names[i]) + " takes at most " + std::to_string(limit) +
                                " characters; " + std::to_string(length) + " were sent.";
        // Looked up by name, because this check runs before the request is matched to a property.
        // An unknown name has no property to mark, so the reason goes to the log.
        INDI::PropertyText property = getText(name);
        if (property.isValid()) {
            if (property.getState() != IPS_BUSY) property.setState(IPS_ALERT);
            property.apply("%s", why.c_str());
        } else {
            LOGF_ERROR("%s", why.c_str());
        }
        return false;
    }

    // FilterNameTP is null until the names have been built at a connect, so it is tested before
    // its name is read.
    if (FilterNameTP && std::strcmp(name, FilterNameTP->name) == 0)
        return INDI::FilterInterface::processText(dev, name, texts, names, n);
    if (std::strcmp(name, TraceTP.name) == 0) {
        if (isConnected() || board_.Busy()) {
            Refuse(TraceTP, "Disconnect the photometer first.");
            return false;
        }
        const char* trace = n > 0 && texts[0] ? texts[0] : "";
        // An empty name turns the trace off and needs no check. Otherwise the name is judged first
        // as typed and then as the path it resolves to, all before IUUpdateText, so a refusal
        // leaves the former trace in place.
        if (*trace) {
            if (auto refused = RefuseDirectory(trace)) {
                Refuse(TraceTP, "The board trace is a file of the observing directory: " + *refused + ".");
                return false;
            }
            if (auto refused = RefuseSiteFile(trace)) {
                Refuse(TraceTP, "No board trace " + std::string(trace) + ": " + *refused);
                return false;
            }
            platform::Files files(directory_);
            if (auto refused = RefuseTraceFile(files.Resolve(trace, true))) {
                Refuse(TraceTP, "No board trace " + std::string(trace) + ": " + *refused);
                return false;
            }
        }
        IUUpdateText(&TraceTP, texts, names, n);
        TraceTP.s = IPS_OK;
        IDSetText(&TraceTP, nullptr);
        return true;
    }
    if (std::strcmp(name, mount_.Property().name) == 0) {
        mount_.SetMount(texts, names, n);
        return true;
    }
    if (std::strcmp(name, ObjectTP.name) == 0) {
        if (board_.Busy()) {
            Refuse(ObjectTP, "The telescope's object cannot change now: " + running_ + ".");
            return false;
        }
        // Must come before StartPointing, which takes the object from ObjectT and not from the
        // request.
        IUUpdateText(&ObjectTP, texts, names, n);
        StartPointing();
        return true;
    }
    if (std::strcmp(name, DataFileTP.name) == 0) {
        // Checks the name the property would end up with: the one in the request, or the present
        // one when the request carries only, say, COMMENTS. A busy board is no obstacle, since a
        // running job has its own copy of the fields.
        std::string typed = Text(DataFileT[0]);
        for (int i = 0; i < n; ++i)
            if (std::strcmp(names[i], DataFileT[0].name) == 0) typed = texts[i] ? texts[i] : "";
        std::string message;
        if (!CheckDataFile(typed, message)) {
            Refuse(DataFileTP, message);
            return false;
        }
        IUUpdateText(&DataFileTP, texts, names, n);
        DataFileTP.s = IPS_OK;
        IDSetText(&DataFileTP, "%s", message.c_str());
        return true;
    }
    return INDI::DefaultDevice::ISNewText(dev, name, texts, names, n);
}

bool PmxPhotometer::ISSnoopDevice(XMLEle* root) {
    // The mount followed has the first look at a snooped message; only what it does not take goes
    // to the base class.
    if (mount_.Snooped(root)) return true;
    return INDI::DefaultDevice::ISSnoopDevice(root);
}

}  // namespace pmx_indi
