// The INDI device "PMX Photometer": the photometer's board behind INDI
// properties, so that any INDI client (KStars/Ekos, scripts, indi_setprop)
// drives it as KORVELIN does at its keyboard.
//
// Before connecting: the board backend, its base port and an optional board
// trace. The observing directory (DPARMS.CFG, FILTERS.CFG, SIMBOARD.CFG and
// the data files) is the operator's, fixed when the driver starts; clients
// only see it. Connecting takes the board's lock, calibrates the
// stepper and homes the wheel. Then: the standard filter-wheel properties,
// the scale, a reading started by setting the integration time, a series of
// back-to-back integrations delivered as BLOBs, an abort, and the data file
// every reading is appended to, and the object the telescope points at.
#pragma once

#include <memory>
#include <string>

#include <defaultdevice.h>
#include <indifilterinterface.h>

#include "indi/board_thread.h"
#include "indi/data_record.h"
#include "indi/mount_snoop.h"
#include "indi/photometer.h"
#include "platform/end_signal.h"

namespace pmx_indi {

inline constexpr const char* DeviceName = "PMX Photometer";

class PmxPhotometer : public INDI::DefaultDevice, public INDI::FilterInterface {
public:
    // directory: the observing directory; empty for the current one.
    explicit PmxPhotometer(const std::string& directory);
    ~PmxPhotometer() override;

    const char* getDefaultName() override { return DeviceName; }
    bool initProperties() override;
    bool updateProperties() override;
    void ISGetProperties(const char* dev) override;
    bool ISNewNumber(const char* dev, const char* name, double values[], char* names[], int n) override;
    bool ISNewSwitch(const char* dev, const char* name, ISState* states, char* names[], int n) override;
    bool ISNewText(const char* dev, const char* name, char* texts[], char* names[], int n) override;
    bool ISSnoopDevice(XMLEle* root) override;

    // The filter wheel.
    int QueryFilter() override;
    bool SelectFilter(int position) override;
    bool GetFilterNames() override;
    bool SetFilterNames() override;

protected:
    bool saveConfigItems(FILE* fp) override;
    void simulationTriggered(bool enable) override;

private:
    // CONNECTION is served here: connecting takes seconds, and the event
    // loop must answer meanwhile.
    void StartConnect();
    void StartDisconnect();
    void Connected(bool ok, const std::string& message);

    void StartReading(double seconds);
    void StartSeries(double points, double milliseconds);
    void StartScale(int scale);
    void StartPointing();
    void SendSeries(const Series& series);
    void SeriesEnded(const Series& series, bool ok, const std::string& error, const std::string& fileError);
    DataFileFields Fields() const;
    // Whether readings may go to the typed name, and the sentence that says so.
    bool CheckDataFile(const std::string& typed, std::string& message);
    // An end signal: what runs is broken off, its readings kept, the board
    // let go; then the driver ends.
    void End();
    BoardOptions Options() const;
    int ScaleChosen() const;
    std::string Backend() const;

    static void BoardReady(int fd, void* self);
    static void EndSignalled(int fd, void* self);

    const std::string directory_;                  // the observing directory
    platform::EndSignal endSignal_;
    Photometer photometer_;
    MountSnoop mount_;                             // the mount followed, if any
    std::string running_;                          // what the board thread is doing, for refusals
    bool syncingSimulation_ = false;
    bool optionsDefined_ = false;

    // Options (before connecting).
    ISwitch BackendS[3];
    ISwitchVectorProperty BackendSP;
    INumber PortN[1];
    INumberVectorProperty PortNP;
    IText DirectoryT[1] = {};
    ITextVectorProperty DirectoryTP;
    IText TraceT[1] = {};
    ITextVectorProperty TraceTP;

    // Photometry (while connected).
    ISwitch ScaleS[3];
    ISwitchVectorProperty ScaleSP;
    INumber IntegrationN[1];
    INumberVectorProperty IntegrationNP;
    INumber ReadingN[6];
    INumberVectorProperty ReadingNP;
    IText ReadingTimeT[1] = {};
    ITextVectorProperty ReadingTimeTP;
    INumber SeriesN[2];
    INumberVectorProperty SeriesNP;
    INumber SeriesResultN[2];
    INumberVectorProperty SeriesResultNP;
    IBLOB SeriesB[1];
    IBLOBVectorProperty SeriesBP;
    IBLOB CsvB[1];
    IBLOBVectorProperty CsvBP;
    ISwitch AbortS[1];
    ISwitchVectorProperty AbortSP;
    IText ObjectT[2] = {};
    ITextVectorProperty ObjectTP;
    IText DataFileT[5] = {};
    ITextVectorProperty DataFileTP;

    // Last: its thread ends, and stops touching photometer_, before anything else goes.
    BoardThread board_;
};

}  // namespace pmx_indi
