// indi_pmx_photometer: the INDI driver of the PMX photometers. indiserver
// starts it and speaks INDI's XML with it over its standard input and
// output; its standard error is the server's log.
#include <memory>

#include <indidevapi.h>

#include "indi/pmx_driver.h"

namespace {

// libindidriver reaches the driver only through the free functions below,
// so the one device lives behind them, made at the first call.
pmx_indi::PmxPhotometer& Device() {
    static pmx_indi::PmxPhotometer device;
    return device;
}

}  // namespace

void ISGetProperties(const char* dev) { Device().ISGetProperties(dev); }

void ISNewSwitch(const char* dev, const char* name, ISState* states, char* names[], int n) {
    Device().ISNewSwitch(dev, name, states, names, n);
}

void ISNewText(const char* dev, const char* name, char* texts[], char* names[], int n) {
    Device().ISNewText(dev, name, texts, names, n);
}

void ISNewNumber(const char* dev, const char* name, double values[], char* names[], int n) {
    Device().ISNewNumber(dev, name, values, names, n);
}

void ISNewBLOB(const char* dev, const char* name, int sizes[], int blobsizes[], char* blobs[], char* formats[],
               char* names[], int n) {
    Device().ISNewBLOB(dev, name, sizes, blobsizes, blobs, formats, names, n);
}

void ISSnoopDevice(XMLEle* root) { Device().ISSnoopDevice(root); }
