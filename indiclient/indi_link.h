// One indiserver as a client sees it: libindi's client keeps the
// connection on its own thread; every property of the devices watched is
// copied, as it arrives, into a snapshot the caller's loop reads, and a
// request is one message with all the elements it sets. Nothing here
// blocks in libindi's callbacks.
#pragma once

#include <condition_variable>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <baseclient.h>

namespace indiclient {

enum class PropertyState { Idle, Ok, Busy, Alert };

struct PropertySnapshot {
    PropertyState State = PropertyState::Idle;
    std::map<std::string, double> Numbers;
    std::map<std::string, bool> Switches;
    std::map<std::string, std::string> Texts;
    std::map<std::string, PropertyState> Lights;
    unsigned long Updates = 0;    // how many times it has arrived
};

class IndiLink : public INDI::BaseClient {
public:
    IndiLink(std::string host, int port);
    ~IndiLink() override;

    bool Open(std::string& error);    // connects to the server
    void Close();                     // leaves it; nothing more arrives
    bool Lost() const;

    void Watch(const std::string& device);

    std::optional<PropertySnapshot> Property(const std::string& device, const std::string& name) const;
    // The device's last message (what a refusal said), and how many came.
    std::pair<std::string, unsigned long> LastMessage(const std::string& device) const;

    void SetNumbers(const std::string& device, const std::string& name,
                    const std::vector<std::pair<std::string, double>>& values);
    void SetTexts(const std::string& device, const std::string& name,
                  const std::vector<std::pair<std::string, std::string>>& values);
    // Turns one element of a switch on (a one-of-many switch: the others off).
    void SetSwitch(const std::string& device, const std::string& name, const std::string& element);

    // Waits until the test holds of the snapshot, the server is lost, or the
    // time (on the steady clock) has passed; true when it holds.
    bool WaitUntil(const std::function<bool()>& test, double seconds);

protected:
    void newProperty(INDI::Property property) override;
    void updateProperty(INDI::Property property) override;
    void newMessage(INDI::BaseDevice device, int messageId) override;
    void serverDisconnected(int exitCode) override;

private:
    void Copy(INDI::Property property);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::pair<std::string, std::string>, PropertySnapshot> properties_;
    std::map<std::string, std::pair<std::string, unsigned long>> messages_;
    bool lost_ = false;
    unsigned long changes_ = 0;   // every property, message and loss counted, under the lock
};

}  // namespace indiclient
