/*
 * Keeps a local copy of what the watched devices report and sends requests to them. libindi's
 * callbacks store each arrival under the mutex, raise the count of changes and wake the waiters.
 * The caller's thread reads copies through the getters or sleeps in WaitUntil. The setters build a
 * property in local variables, send it and return nothing, so an answer shows only as a later
 * snapshot or message.
 */
#include "indiclient/indi_link.h"

#include <algorithm>

#include <basedevice.h>
#include <indiproperty.h>

#include <cstring>

namespace indiclient {

namespace {

PropertyState StateOf(IPState s) {
    switch (s) {
    case IPS_OK: return PropertyState::Ok;
    case IPS_BUSY: return PropertyState::Busy;
    case IPS_ALERT: return PropertyState::Alert;
    default: return PropertyState::Idle;
    }
}

template <std::size_t N>
void CopyName(char (&into)[N], const std::string& from) {
    // strncpy writes no terminator when the source fills the space, so the last byte is set by
    // hand. Longer names are cut to N - 1 characters.
    std::strncpy(into, from.c_str(), N - 1);
    into[N - 1] = '\0';
}

}  // namespace

IndiLink::IndiLink(std::string host, int port) { setServer(host.c_str(), static_cast<unsigned>(port)); }

// Members are destroyed before the base class, so the connection is closed here, while the mutex
// and maps that the callbacks use still exist.
IndiLink::~IndiLink() { Close(); }

void IndiLink::Close() {
    if (isServerConnected()) disconnectServer();
}

bool IndiLink::Open(std::string& error) {
    if (connectServer()) return true;
    error = std::string("no INDI server at ") + getHost() + ":" + std::to_string(getPort());
    return false;
}

bool IndiLink::Lost() const {
    std::lock_guard lock(mutex_);
    return lost_;
}

void IndiLink::Watch(const std::string& device) { watchDevice(device.c_str()); }

// The snapshot is built before the lock is taken, which keeps the lock short, and it replaces the
// old one whole. An element missing from the new arrival therefore does not linger.
void IndiLink::Copy(INDI::Property property) {
    PropertySnapshot s;
    s.State = StateOf(property.getState());
    switch (property.getType()) {
    case INDI_NUMBER:
        for (const auto& w : *property.getNumber()) s.Numbers[w.getName()] = w.getValue();
        break;
    case INDI_SWITCH:
        for (const auto& w : *property.getSwitch()) s.Switches[w.getName()] = w.getState() == ISS_ON;
        break;
    case INDI_TEXT:
        // A text element may hold a null pointer, from which a std::string must not be built.
        for (const auto& w : *property.getText()) s.Texts[w.getName()] = w.getText() ? w.getText() : "";
        break;
    case INDI_LIGHT:
        for (const auto& w : *property.getLight()) s.Lights[w.getName()] = StateOf(w.getState());
        break;
    // Other types, such as BLOBs, leave only their state and arrival count.
    default:
        break;
    }
    {
        std::lock_guard lock(mutex_);
        auto& slot = properties_[{property.getDeviceName(), property.getName()}];
        // The count is taken from the old snapshot before that is overwritten. A new slot starts
        // at 0, so the first arrival gives 1.
        s.Updates = slot.Updates + 1;
        slot = std::move(s);
        ++changes_;
    }
    // Notified after the lock is released, so a woken waiter does not run straight into it.
    changed_.notify_all();
}

void IndiLink::newProperty(INDI::Property property) { Copy(property); }
void IndiLink::updateProperty(INDI::Property property) { Copy(property); }

void IndiLink::newMessage(INDI::BaseDevice device, int messageId) {
    std::string text = device.messageQueue(messageId);
    {
        std::lock_guard lock(mutex_);
        auto& slot = messages_[device.getDeviceName()];
        slot.first = text;
        slot.second++;
        ++changes_;
    }
    changed_.notify_all();
}

// Nothing here sets the flag back, so after a loss each later wait ends as soon as its test fails.
void IndiLink::serverDisconnected(int) {
    {
        std::lock_guard lock(mutex_);
        lost_ = true;
        ++changes_;
    }
    changed_.notify_all();
}

std::optional<PropertySnapshot> IndiLink::Property(const std::string& device, const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto found = properties_.find({device, name});
    if (found == properties_.end()) return std::nullopt;
    // Returned as a copy, so the caller can read it without the lock while new arrivals replace
    // the slot.
    return found->second;
}

std::pair<std::string, unsigned long> IndiLink::LastMessage(const std::string& device) const {
    std::lock_guard lock(mutex_);
    auto found = messages_.find(device);
    return found == messages_.end() ? std::pair<std::string, unsigned long>{} : found->second;
}

void IndiLink::SetNumbers(const std::string& device, const std::string& name,
                          const std::vector<std::pair<std::string, double>>& values) {
    // Sized once and not grown afterwards, because the vector property points into this storage
    // until it has been sent.
    std::vector<INumber> numbers(values.size());
    INumberVectorProperty vector{};
    CopyName(vector.device, device);
    CopyName(vector.name, name);
    for (std::size_t i = 0; i < values.size(); ++i) {
        numbers[i] = INumber{};
        CopyName(numbers[i].name, values[i].first);
        numbers[i].value = values[i].second;
        numbers[i].nvp = &vector;
    }
    vector.np = numbers.data();
    vector.nnp = static_cast<int>(numbers.size());
    sendNewNumber(INDI::Property(&vector));
}

void IndiLink::SetTexts(const std::string& device, const std::string& name,
                        const std::vector<std::pair<std::string, std::string>>& values) {
    std::vector<IText> texts(values.size());
    std::vector<std::string> held;
    // Each element points into a string held here. Without the reserve, growth could move the
    // strings and leave earlier pointers dangling, above all for short texts stored inside the
    // string object.
    held.reserve(values.size());
    ITextVectorProperty vector{};
    CopyName(vector.device, device);
    CopyName(vector.name, name);
    for (std::size_t i = 0; i < values.size(); ++i) {
        texts[i] = IText{};
        CopyName(texts[i].name, values[i].first);
        held.push_back(values[i].second);
        texts[i].text = held.back().data();
        texts[i].tvp = &vector;
    }
    vector.tp = texts.data();
    vector.ntp = static_cast<int>(texts.size());
    sendNewText(INDI::Property(&vector));
}

void IndiLink::SetSwitch(const std::string& device, const std::string& name, const std::string& element) {
    ISwitch one{};
    ISwitchVectorProperty vector{};
    CopyName(vector.device, device);
    CopyName(vector.name, name);
    CopyName(one.name, element);
    one.s = ISS_ON;
    one.svp = &vector;
    vector.sp = &one;
    vector.nsp = 1;
    vector.r = ISR_1OFMANY;
    sendNewSwitch(INDI::Property(&vector));
}

// The test runs at least once, even with zero seconds, and without the lock held. It can therefore
// call Property or LastMessage, which take the same non-recursive mutex.
bool IndiLink::WaitUntil(const std::function<bool()>& test, double seconds) {
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    while (true) {
        // The count of changes is taken before the test, which reads the
        // snapshot without the lock: a change that comes while it reads is
        // not slept through.
        unsigned long seen = 0;
        {
            std::lock_guard lock(mutex_);
            seen = changes_;
        }
        if (test()) return true;
        std::unique_lock lock(mutex_);
        // Looked at only after the test has failed, so a condition already met still counts when
        // the server is gone.
        if (lost_) return false;
        // Woken by every change, and at least five times a second.
        auto step = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(200));
        // If the count was 7 before the test and is 8 now, the sleep is skipped and the test
        // repeated. A spurious wake-up only costs another test.
        if (changes_ == seen) changed_.wait_until(lock, step);
        if (std::chrono::steady_clock::now() >= deadline) {
            // Released because the last test may lock the mutex itself. That test catches a change
            // that came just before the deadline.
            lock.unlock();
            return test();
        }
    }
}

}  // namespace indiclient
