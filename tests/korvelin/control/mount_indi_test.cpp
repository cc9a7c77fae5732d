// An OList run with the mount on a real indiserver and indi-bin's telescope
// simulator: the mount reaches the star before the first reading, and a
// parked mount's refusal halts the list with what the mount said. Skipped
// where the INDI server or the simulator is not installed.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "indiclient/indi_link.h"
#include "korvelin/mount/indi_mount.h"
#include "tests/korvelin/control/mount_fixture.h"

// libindi's client keeps its devices' properties past its own end; the
// leak check passes over what it allocates and nothing else.
extern "C" const char* __lsan_default_suppressions() { return "leak:libindiclient.so\n"; }

namespace {

using namespace mount_fixture;
using indiclient::PropertyState;

constexpr const char* Device = "Telescope Simulator";

bool Installed(const char* program) {
    std::string test = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(test.c_str()) == 0;
}

int FreePort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    bind(s, reinterpret_cast<sockaddr*>(&a), size);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &size);
    close(s);
    return ntohs(a.sin_port);
}

// The real mount, looked at no oftener than the world's time allows: the
// program's virtual clock would otherwise race ahead while the mount moves.
class Paced : public korvelin::MountLink {
public:
    explicit Paced(korvelin::MountSettings s) : mount_(std::move(s)) {}
    bool StartSlew(double ra, double dec, std::string& why) override { return mount_.StartSlew(ra, dec, why); }
    korvelin::SlewProgress Progress(std::string& why) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return mount_.Progress(why);
    }
    void Abort() override { mount_.Abort(); }

private:
    korvelin::IndiMount mount_;
};

// indiserver with the telescope simulator on a free port, its settings in
// a home of its own; the test's own client beside KORVELIN.
class IndiMountRun : public ::testing::Test, protected Observatory {
protected:
    void SetUp() override {
        if (!Installed("indiserver") || !Installed("indi_simulator_telescope")) GTEST_SKIP() << "no INDI server";
        port_ = FreePort();
        home_ = std::filesystem::temp_directory_path() / ("km-mount-" + std::to_string(getpid()));
        std::filesystem::create_directories(home_);
        server_ = fork();
        if (server_ == 0) {
            setenv("HOME", home_.c_str(), 1);
            std::string port = std::to_string(port_);
            // A local socket of its own too: the default one is shared by
            // every indiserver of the machine.
            std::string local = "/tmp/km-mount-" + port;
            execlp("indiserver", "indiserver", "-p", port.c_str(), "-u", local.c_str(), "indi_simulator_telescope",
                   nullptr);
            _exit(127);
        }
        std::string error;
        int status = 0;
        for (int i = 0; i < 300 && waitpid(server_, &status, WNOHANG) == 0; ++i) {
            client_ = std::make_unique<indiclient::IndiLink>("localhost", port_);
            if (client_->Open(error)) break;
            client_.reset();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_TRUE(client_) << error << " (indiserver status " << status << ")";
        client_->Watch(Device);
        ASSERT_TRUE(client_->WaitUntil([&] { return client_->Property(Device, "CONNECTION").has_value(); }, 20));
        client_->SetSwitch(Device, "CONNECTION", "CONNECT");
        ASSERT_TRUE(client_->WaitUntil([&] { return Coordinates().has_value(); }, 20));
        S.WriteFile("DPARMS.CFG", std::string(Dparms) + MountLines + "MOUNT PORT = " + std::to_string(port_) + "\r\n");
    }
    void TearDown() override {
        if (client_) client_->Close();
        if (server_ > 0) {
            kill(server_, SIGTERM);
            waitpid(server_, nullptr, 0);
        }
        if (!home_.empty()) std::filesystem::remove_all(home_);
    }
    std::optional<indiclient::PropertySnapshot> Coordinates() {
        return client_->Property(Device, "EQUATORIAL_EOD_COORD");
    }
    astro::Equatorial Pointed() {
        auto p = Coordinates();
        return {p->Numbers["RA"], p->Numbers["DEC"]};
    }
    int Start() {
        korvelin::Korvelin k(S.Io);
        korvelin::MountSettings settings;
        settings.Device = Device;
        settings.Port = port_;
        k.Mount = std::make_unique<Paced>(settings);
        return S.Run([&](platform::Platform&) { korvelin::StartUp(k); });
    }

    int port_ = 0;
    pid_t server_ = -1;
    std::filesystem::path home_;
    std::unique_ptr<indiclient::IndiLink> client_;
};

TEST_F(IndiMountRun, TheMountIsOnTheStarBeforeTheFirstReading) {
    S.WriteFile("NIGHT.OLS", OList({"ZET CEP", "ZET CEP"}));
    astro::Equatorial star{};
    double before = 0;
    script().Do([&](platform::Platform&) {
        star = astro::ApparentOfDate(Star("ZET CEP").Position, *korvelin::JulianDateNow(S.Clock));
        before = astro::SeparationArcsec(Pointed(), star);
    });
    StartList();
    script().When("Slewing to ZET CEP.");
    script().Until([&](platform::Platform&) { return Board->GatesEnded() >= 1; }, "the first reading");
    script().Do([&](platform::Platform&) {
        EXPECT_EQ(Coordinates()->State, PropertyState::Ok);
        EXPECT_LT(astro::SeparationArcsec(Pointed(), star), 5);
    });
    script().When("OList Complete.");
    Exit();
    EXPECT_EQ(Start(), 0) << S.Failure;
    EXPECT_GT(before, 3600);   // it came from far off
    EXPECT_EQ(Records(), 2u);
}

TEST_F(IndiMountRun, AParkedMountRefusesAndTheListHaltsWithWhatItSaid) {
    client_->SetSwitch(Device, "TELESCOPE_PARK", "PARK");
    ASSERT_TRUE(client_->WaitUntil(
        [&] {
            auto p = client_->Property(Device, "TELESCOPE_PARK");
            return p && p->State == PropertyState::Ok && p->Switches["PARK"];
        },
        120));
    S.WriteFile("NIGHT.OLS", OList({"DEL CEP", "DEL CEP"}));
    StartList();
    script().When("Slew to DEL CEP: the mount refused the slew (");
    Exit();
    EXPECT_EQ(Start(), 0) << S.Failure;
    EXPECT_EQ(Board->GatesEnded(), 0u);
    EXPECT_EQ(Records(), 0u);
}

}  // namespace
