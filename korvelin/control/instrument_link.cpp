/*
 * Passes what the instrument reports to the status window, the reading engine and the message line
 * through one observer object; the Korvelin context owns it, and the instrument is handed only its
 * address.
 */
#include "korvelin/control/instrument_link.h"

#include <memory>

#include "korvelin/control/reading_engine.h"
#include "korvelin/screen/message_line.h"
#include "korvelin/screen/status_display.h"

namespace korvelin {

namespace {

class StatusScreenLink : public InstrumentObserver {
public:
    explicit StatusScreenLink(Korvelin& k) : k_(k) {}

    void FilterSet(int position) override { ShowFilter(k_, position); }
    void IntegrationSet(int milliseconds) override { ShowIntegration(k_, milliseconds); }
    void ScaleSet(int scale) override { ShowScale(k_, scale); }
    void Counted(std::int32_t count) override { ReportReading(k_, count); }
    void Notice(std::string_view text) override { MESSAGE(k_, text); }

private:
    Korvelin& k_;
};

}  // namespace

void ConnectInstrument(Korvelin& k) {
    k.InstrumentLink = std::make_unique<StatusScreenLink>(k);
    k.Instrument.Observer = k.InstrumentLink.get();
    // Both the link and this lambda refer to k itself, so k must stay in place for as long as the
    // instrument can call them.
    k.Instrument.Watch = [&k] { PollAbortKey(k); };
}

}  // namespace korvelin
