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
    std::string Backend = "sim";   // sim, port or devport
    int BasePort = 0x300;
    std::string Directory;         // the observing directory
    std::string Trace;             // a file of the directory for every port access, or empty
};

// Thrown out of the instrument's waits when the driver's abort is set.
struct Aborted {};

struct Reading {
    std::int32_t Count = 0;        // 0 when not one pulse arrived
    bool Overflow = false;         // the pulse counter ran past 65536
    int IntegrationMs = 0;
    int Scale = 1;
    int Filter = 1;
    UtStamp End;                   // UT of the gate's end
    std::optional<MountPointing> Pointing;   // where the mount followed pointed
};

struct Series {
    std::vector<std::int32_t> Counts;   // point r at index r - 1
    std::vector<bool> Overflow;         // the point's gate ran the pulse counter past 65536
    std::vector<double> Seconds;        // UT seconds of day of the point's gate's end
    // How much earlier than its time each point's gate may have ended (seconds).
    std::vector<double> Bounds;
    int IntegrationMs = 0;
    int Slips = 0;                      // gates that did not follow in the board's rhythm
    int Asked = 0;                      // points asked for; more than counts holds when aborted
    bool Aborted = false;               // broken off: counts holds the points taken before
    UtStamp End;                        // UT when the last gate was seen ended
    std::string FirstDate;              // UT date (MM-DD-YYYY) of the first point
    double PointSeconds(int r) const { return Seconds[static_cast<std::size_t>(r - 1)]; }   // r from 1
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
