// The mount's answers to a slew as they can reach KORVELIN from a busy
// server: a scripted INDI server on a local port plays the mount, so the
// order of its messages is exact. A state the mount sent before it read
// the target (it polls and sends its place all the while) arrives after
// the target went out; it must not be taken for the mount's answer.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <thread>

#include "korvelin/mount/indi_mount.h"

// libindi's leak suppression for this program is in mount_indi_test.cpp.

namespace {

constexpr const char* Device = "Scripted Mount";

// How the scripted mount answers a target: the states it sends, in order,
// each with the place it names (the old place, or the target).
struct Answer {
    const char* State;
    bool AtTarget;
};

// One client, one mount: it defines CONNECTION (connected), ON_COORD_SET
// (TRACK) and EQUATORIAL_EOD_COORD, and answers each target it is sent with
// the states of its script, 30 ms apart.
class ScriptedMount {
public:
    ScriptedMount(std::vector<Answer> answers, const char* firstState, std::string message = "")
        : answers_(std::move(answers)), state_(firstState), message_(std::move(message)) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        bind(listener_, reinterpret_cast<sockaddr*>(&a), size);
        listen(listener_, 1);
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~ScriptedMount() {
        stop_ = true;
        thread_.join();
        close(listener_);
    }
    int Port() const { return port_; }
    int Targets() const { return targets_; }

private:
    void Send(int fd, const std::string& xml) {
        for (std::size_t sent = 0; sent < xml.size();) {
            ssize_t n = write(fd, xml.data() + sent, xml.size() - sent);
            if (n <= 0) return;
            sent += static_cast<std::size_t>(n);
        }
    }
    // The coordinates as their definition or as an update.
    std::string Coordinates(bool define, const char* state, double ra, double dec) {
        char text[512];
        if (define)
            std::snprintf(text, sizeof text,
                          "<defNumberVector device=\"%s\" name=\"EQUATORIAL_EOD_COORD\" state=\"%s\" label=\"Eq\" "
                          "group=\"Main\" perm=\"rw\" timeout=\"60\">"
                          "<defNumber name=\"RA\" format=\"%%10.6m\" min=\"0\" max=\"24\" step=\"0\">%.6f</defNumber>"
                          "<defNumber name=\"DEC\" format=\"%%10.6m\" min=\"-90\" max=\"90\" step=\"0\">%.6f</defNumber>"
                          "</defNumberVector>\n",
                          Device, state, ra, dec);
        else
            std::snprintf(text, sizeof text,
                          "<setNumberVector device=\"%s\" name=\"EQUATORIAL_EOD_COORD\" state=\"%s\" timeout=\"60\">"
                          "<oneNumber name=\"RA\">%.6f</oneNumber><oneNumber name=\"DEC\">%.6f</oneNumber>"
                          "</setNumberVector>\n",
                          Device, state, ra, dec);
        return text;
    }
    void Define(int fd) {
        Send(fd, std::string("<defSwitchVector device=\"") + Device +
                     "\" name=\"CONNECTION\" label=\"Connection\" group=\"Main\" state=\"Ok\" perm=\"rw\" "
                     "rule=\"OneOfMany\" timeout=\"60\"><defSwitch name=\"CONNECT\" label=\"Connect\">On</defSwitch>"
                     "<defSwitch name=\"DISCONNECT\" label=\"Disconnect\">Off</defSwitch></defSwitchVector>\n");
        Send(fd, std::string("<defSwitchVector device=\"") + Device +
                     "\" name=\"ON_COORD_SET\" label=\"On set\" group=\"Main\" state=\"Ok\" perm=\"rw\" "
                     "rule=\"OneOfMany\" timeout=\"60\"><defSwitch name=\"TRACK\" label=\"Track\">On</defSwitch>"
                     "<defSwitch name=\"SLEW\" label=\"Slew\">Off</defSwitch></defSwitchVector>\n");
        Send(fd, Coordinates(true, state_, ra_, dec_));
    }
    void Reply(int fd, double ra, double dec) {
        ++targets_;
        for (const auto& answer : answers_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            if (answer.AtTarget) ra_ = ra, dec_ = dec;
            if (!message_.empty() && std::string(answer.State) == "Idle")
                Send(fd, std::string("<message device=\"") + Device + "\" message=\"" + message_ + "\"/>\n");
            Send(fd, Coordinates(false, answer.State, ra_, dec_));
        }
    }
    void Serve() {
        int fd = -1;
        std::string input;
        while (!stop_) {
            pollfd p{fd < 0 ? listener_ : fd, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            if (fd < 0) {
                fd = accept(listener_, nullptr, nullptr);
                continue;
            }
            char buffer[4096];
            ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            input.append(buffer, static_cast<std::size_t>(n));
            if (input.find("<getProperties") != std::string::npos && !defined_) {
                defined_ = true;
                Define(fd);
            }
            static const std::regex target(
                "<newNumberVector[^>]*EQUATORIAL_EOD_COORD[^>]*>\\s*<oneNumber name=.RA.[^>]*>\\s*([-0-9.e+]+)\\s*"
                "</oneNumber>\\s*<oneNumber name=.DEC.[^>]*>\\s*([-0-9.e+]+)\\s*</oneNumber>\\s*</newNumberVector>");
            std::smatch m;
            while (std::regex_search(input, m, target)) {
                double ra = std::atof(m[1].str().c_str()), dec = std::atof(m[2].str().c_str());
                input = m.suffix();
                Reply(fd, ra, dec);
            }
        }
        if (fd >= 0) close(fd);
    }

    std::vector<Answer> answers_;
    const char* state_;
    std::string message_;
    double ra_ = 1.0, dec_ = 10.0;
    int listener_ = -1, port_ = 0;
    bool defined_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<int> targets_{0};
    std::thread thread_;
};

struct Outcome {
    korvelin::SlewProgress Progress;
    std::string Why;
    double Seconds;
};

Outcome Slew(ScriptedMount& mount) {
    korvelin::MountSettings settings;
    settings.Device = Device;
    settings.Port = mount.Port();
    korvelin::IndiMount link(settings);
    std::string why;
    auto start = std::chrono::steady_clock::now();
    auto seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    if (!link.StartSlew(22.18, 58.2, why)) return {korvelin::SlewProgress::Failed, why, seconds()};
    korvelin::SlewProgress progress = korvelin::SlewProgress::Moving;
    while (progress == korvelin::SlewProgress::Moving && seconds() < 30) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        progress = link.Progress(why);
    }
    return {progress, why, seconds()};
}

TEST(MountAnswers, AnIdleSentBeforeTheTargetWasReadIsNotARefusal) {
    // An idle mount: its last place, sent as it stood, reaches the client
    // after the target went out; then it moves and tracks there.
    ScriptedMount mount({{"Idle", false}, {"Busy", false}, {"Busy", true}, {"Ok", true}}, "Idle");
    Outcome o = Slew(mount);
    EXPECT_EQ(o.Progress, korvelin::SlewProgress::Arrived) << o.Why;
    EXPECT_EQ(mount.Targets(), 1);
}

TEST(MountAnswers, AMountThatStaysIdleRefusedTheSlewWithWhatItSaid) {
    ScriptedMount mount({{"Idle", false}}, "Idle", "Please unpark the mount before issuing any motion commands.");
    Outcome o = Slew(mount);
    EXPECT_EQ(o.Progress, korvelin::SlewProgress::Failed);
    EXPECT_EQ(o.Why.rfind("the mount refused the slew (Please unpark the mount", 0), 0u) << o.Why;
    EXPECT_LT(o.Seconds, 15);
}

TEST(MountAnswers, IdleAfterMovingAndAlertAreRefusalsAtOnce) {
    for (const std::vector<Answer>& answers :
         {std::vector<Answer>{{"Busy", false}, {"Idle", false}}, std::vector<Answer>{{"Alert", false}}}) {
        ScriptedMount mount(answers, "Ok");
        Outcome o = Slew(mount);
        EXPECT_EQ(o.Progress, korvelin::SlewProgress::Failed) << answers.back().State;
        EXPECT_EQ(o.Why.rfind("the mount refused the slew", 0), 0u) << o.Why;
        EXPECT_LT(o.Seconds, 3) << answers.back().State;
    }
}

}  // namespace
