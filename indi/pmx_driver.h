// The INDI device "PMX Photometer": the photometer's board behind INDI
// properties, so that any INDI client (KStars/Ekos, scripts, indi_setprop)
// drives it as KORVELIN does at its keyboard.
//
// Before connecting: the board backend, its base port, the observing
// directory (DPARMS.CFG, FILTERS.CFG, SIMBOARD.CFG and the data files) and
// an optional board trace. Connecting takes the board's lock, calibrates the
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

namespace pmx_indi {

inline constexpr const char* DeviceName = "PMX Photometer";

class PmxPhotometer : public INDI::DefaultDevice, public INDI::FilterInterface {
public:
    PmxPhotometer();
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
    DataFileFields Fields() const;
    bool CheckDataFile(std::string& message);
    BoardOptions Options() const;
    int ScaleChosen() const;
    std::string Backend() const;

    static void BoardReady(int fd, void* self);

    Photometer photometer_;
    MountSnoop mount_;                             // the mount followed, if any
    std::unique_ptr<platform::Files> dataFiles_;   // the observing directory, for the data file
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
