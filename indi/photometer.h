// The photometer as the driver drives it: the board behind its lock, the
// instrument on a console with no screen, and the readings and series the
// INDI properties ask for. Every operation here runs on the board thread
// (board_thread.h) and blocks until the board is done; Abort may be called
// from any thread and breaks off the wait in progress.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "indi/mount_pointing.h"
#include "indi/site_files.h"
#include "indi/ut_stamp.h"
#include "korvelin/instrument/instrument.h"
#include "platform/board_lock.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/headless_console.h"
#include "platform/platform.h"
#include "platform/ports.h"

namespace pmx_indi {

struct BoardOptions {
    std::string backend = "sim";   // sim, port or devport
    int basePort = 0x300;
    std::string directory;         // the observing directory
    std::string trace;             // a file of the directory for every port access, or empty
};

// Thrown out of the instrument's waits when the driver's abort is set.
struct Aborted {};

struct Reading {
    std::int32_t count = 0;        // 0 when not one pulse arrived
    bool overflow = false;         // the pulse counter ran past 65536
    int integrationMs = 0;
    int scale = 1;
    int filter = 1;
    UtStamp end;                   // UT of the gate's end
    std::optional<MountPointing> pointing;   // where the mount followed pointed
};

struct Series {
    std::vector<std::int32_t> counts;   // point r at index r - 1
    std::vector<bool> overflow;         // the point's gate ran the pulse counter past 65536
    std::vector<double> seconds;        // UT seconds of day of the point's gate's end
    // How much earlier than its time each point's gate may have ended (seconds).
    std::vector<double> bounds;
    int integrationMs = 0;
    int slips = 0;                      // gates that did not follow in the board's rhythm
    int asked = 0;                      // points asked for; more than counts holds when aborted
    bool aborted = false;               // broken off: counts holds the points taken before
    UtStamp end;                        // UT when the last gate was seen ended
    std::string firstDate;              // UT date (MM-DD-YYYY) of the first point
    double PointSeconds(int r) const { return seconds[static_cast<std::size_t>(r - 1)]; }   // r from 1
};

class Photometer {
public:
    Photometer();
    ~Photometer();

    // Takes the board's lock, opens the backend, reads the observing
    // directory's files, programs the counters, calibrates the stepper and
    // homes the wheel. False with one line saying why.
    bool Open(const BoardOptions& options, std::string& error);
    void Close();
    bool IsOpen() const { return instrument_ != nullptr; }
    const SiteFiles& Site() const { return site_; }
    int FilterPosition() const;

    // These throw Aborted when the abort was set while they waited; false
    // with a reason when the board does not answer.
    bool MoveFilter(int position, std::string& error);
    void SetScale(int scale);
    // Tells the board what the telescope points at, as KORVELIN's object
    // prompt does; true when the name is the sky (SKY, SKYNEXT, SKYLAST).
    bool PointAt(const std::string& object);
    // The simulated board shows what is in the diaphragm where the mount points.
    void PointAtMount(const MountPointing& pointing);
    bool Read(int integrationMs, Reading& reading, std::string& error);
    // An abort does not throw here: the series ends with the points taken
    // so far, each with its own time, and aborted set.
    bool RunSeries(int points, int integrationMs, Series& series, std::string& error);

    // From any thread: breaks off the wait in progress. Cleared when the
    // next operation starts.
    void Abort() { abort_ = true; }

private:
    UtStamp Now();
    bool OpenLocked(const BoardOptions& options, std::string& error);
    void Begin() { abort_ = false; }
    void EndGate();

    std::atomic<bool> abort_{false};
    platform::SystemClock clock_;
    platform::HeadlessConsole console_;
    std::unique_ptr<platform::Files> files_;
    std::unique_ptr<platform::BoardLock> lock_;
    std::unique_ptr<platform::PortBus> bus_;
    std::unique_ptr<platform::Platform> io_;
    std::unique_ptr<korvelin::Instrument> instrument_;
    SiteFiles site_;
};

}  // namespace pmx_indi
