// The INDI driver as a client on the network sees it: indiserver on
// localhost with the driver on an exact simulated board, spoken to over
// TCP. Prints the time from setting a 10 ms integration to the count
// arriving (median and largest of 200 readings), the slips of a series of
// 10,000 points of 1 ms, and how long an abort of a 10 s reading takes.
//
//   bench_indi --series N [--busy]
// instead runs N series of 20 x 2 ms in a row, each with its points sent as
// BLOBs to a client that takes them, and prints how many ended Ok, how many
// failed and how many never ended (no answer within 10 s); --busy keeps
// every core busy with a spinning process meanwhile.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr const char* Device = "PMX Photometer";

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Caught in main, which ends the server before it reports.
[[noreturn]] void Fail(const std::string& why) { throw std::runtime_error(why); }

void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// An observing directory with the photometer exact: 1000 pulses a second
// through position 1, no noise, no dark counts.
void MakeSite(const fs::path& site) {
    fs::create_directories(site);
    WriteFile(site / "DPARMS.CFG", "Standard\r\n 0\r\nUT\r\n&H300\r\n 1\r\n 10\r\nManual\r\n");
    WriteFile(site / "FILTERS.CFG",
              "U,1\r\nB,1\r\nV,1\r\nR,1\r\nI,1\r\nClear,1\r\nDark,1\r\nND,1\r\nH-alpha,1\r\nBlank,2\r\n");
    WriteFile(site / "SIMBOARD.CFG", "NOISE = OFF\r\nDARK = 0\r\nRATE1 = 1000\r\n");
}

int FreePort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        Fail("no free port");
    int port = ntohs(a.sin_port);
    close(s);
    return port;
}

class Client {
public:
    // quickAck: the client acknowledges what it reads at once, rather than
    // after the usual delay of up to 40 ms.
    Client(int port, bool quickAck) : quickAck_(quickAck) {
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            int s = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<std::uint16_t>(port));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
                fd_ = s;
            } else {
                close(s);
                usleep(100000);
            }
        }
        if (fd_ < 0) Fail("indiserver does not answer");
        int one = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        Send("<getProperties version=\"1.7\"/>\n");
    }
    ~Client() { close(fd_); }

    void Send(const std::string& text) {
        if (write(fd_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) Fail("cannot write to indiserver");
    }
    void SetNumbers(const char* property, const std::vector<std::pair<const char*, double>>& values) {
        std::string xml = std::string("<newNumberVector device=\"") + Device + "\" name=\"" + property + "\">";
        for (auto& [name, value] : values)
            xml += "<oneNumber name=\"" + std::string(name) + "\">" + std::to_string(value) + "</oneNumber>";
        Send(xml + "</newNumberVector>\n");
    }
    void EnableBlobs() { Send(std::string("<enableBLOB device=\"") + Device + "\">Also</enableBLOB>\n"); }
    void SetSwitch(const char* property, const char* element) {
        Send(std::string("<newSwitchVector device=\"") + Device + "\" name=\"" + property + "\"><oneSwitch name=\"" +
             element + "\">On</oneSwitch></newSwitchVector>\n");
    }

    // The next message that sets this property (with this state, when one is
    // given), whole; what came before it is dropped.
    std::string Await(const std::string& kind, const std::string& property, const std::string& state,
                      double limit) {
        const std::string open = "<" + kind, close = "</" + kind + ">";
        auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limit));
        for (;;) {
            for (std::size_t at; (at = buffer_.find(open)) != std::string::npos;) {
                std::size_t stop = buffer_.find(close, at);
                if (stop == std::string::npos) break;
                std::string message = buffer_.substr(at, stop + close.size() - at);
                buffer_.erase(0, stop + close.size());
                std::string head = message.substr(0, message.find('>'));
                std::replace(head.begin(), head.end(), '\'', '"');
                if (head.find("name=\"" + property + "\"") == std::string::npos) continue;
                if (!state.empty() && head.find("state=\"" + state + "\"") == std::string::npos) continue;
                return message;
            }
            double left = Seconds(end - Clock::now());
            if (left <= 0) Fail("no " + property + " " + state + " within " + std::to_string(limit) + " s");
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
            char chunk[65536];
            ssize_t got = read(fd_, chunk, sizeof chunk);
            if (quickAck_) {   // Linux clears it again now and then
                int one = 1;
                setsockopt(fd_, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
            }
            if (got <= 0) Fail("indiserver closed the connection");
            buffer_.append(chunk, static_cast<std::size_t>(got));
            // Only the tail can hold a message not yet whole.
            if (buffer_.size() > (1u << 22) && buffer_.find(open) == std::string::npos) buffer_.clear();
        }
    }

private:
    bool quickAck_;
    int fd_ = -1;
    std::string buffer_;
};

double ElementValue(const std::string& message, const std::string& element) {
    std::string m = message;
    std::replace(m.begin(), m.end(), '\'', '"');
    std::size_t at = m.find("name=\"" + element + "\"");
    if (at == std::string::npos) Fail("no " + element + " in the message");
    at = m.find('>', at);
    return std::strtod(m.c_str() + at + 1, nullptr);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::string StateOf(std::string message) {
    std::replace(message.begin(), message.end(), '\'', '"');
    std::size_t at = message.find("state=\"");
    if (at == std::string::npos) return "";
    at += 7;
    return message.substr(at, message.find('"', at) - at);
}

// Series after series, each awaited to its end; a series the driver never
// ends is counted and the next one is not started (the driver is stuck).
void SeriesInARow(Client& client, int series, bool busy) {
    std::vector<pid_t> spinners;
    if (busy) {
        const long cores = sysconf(_SC_NPROCESSORS_ONLN);
        for (long i = 0; i < cores; ++i) {
            pid_t pid = fork();
            if (pid == 0) {
                volatile unsigned long n = 0;
                for (;;) n = n + 1;
            }
            if (pid > 0) spinners.push_back(pid);
        }
    }
    int ok = 0, failed = 0, hung = 0;
    auto start = Clock::now();
    for (int i = 0; i < series; ++i) {
        client.SetNumbers("PMX_SERIES", {{"SERIES_POINTS", 20}, {"SERIES_MS", 2}});
        try {
            std::string end;
            do {
                end = client.Await("setNumberVector", "PMX_SERIES", "", 10);
            } while (StateOf(end) == "Busy");
            (StateOf(end) == "Ok" ? ok : failed)++;
        } catch (const std::exception&) {
            ++hung;
            break;
        }
    }
    for (pid_t pid : spinners) kill(pid, SIGKILL);
    for (pid_t pid : spinners) waitpid(pid, nullptr, 0);
    std::printf("%d series of 20 x 2 ms in a row%s, BLOBs taken by the client: %d ended Ok, %d failed, "
                "%d never ended (%.1f s)\n",
                series, busy ? " with every core busy" : "", ok, failed, hung, Seconds(Clock::now() - start));
    if (hung > 0 || failed > 0) Fail("not every series ended Ok");
}

// The latency of a reading for both kinds of client, a long fast series,
// an abort.
void Figures(Client& client, int port) {
    auto readings = [](Client& c, const char* who) {
        constexpr int Readings = 200;
        std::vector<double> seen;
        for (int i = 0; i < Readings; ++i) {
            auto start = Clock::now();
            c.SetNumbers("PMX_INTEGRATION", {{"INTEGRATION_SECONDS", 0.010}});
            std::string reading = c.Await("setNumberVector", "PMX_READING", "", 10);
            seen.push_back(Seconds(Clock::now() - start));
            if (ElementValue(reading, "COUNT") != 10) Fail("a 10 ms reading did not count 10");
            c.Await("setNumberVector", "PMX_INTEGRATION", "Ok", 10);
        }
        double median = Median(seen) * 1e3, largest = *std::max_element(seen.begin(), seen.end()) * 1e3;
        std::printf("setting a 10 ms integration to the count at %s, %d readings: median %.2f ms "
                    "(%.2f ms over the integration), largest %.2f ms (%.2f ms over)\n",
                    who, Readings, median, median - 10, largest, largest - 10);
    };
    readings(client, "a client that acknowledges at once");
    {
        // A client as most are (indi_getprop, scripts): it acknowledges
        // late. The server writes to its clients without TCP_NODELAY, so
        // anything it sent just before the count, still unacknowledged,
        // would hold the count back until the client's delayed ACK.
        Client plain(port, false);
        plain.Await("defNumberVector", "PMX_READING", "", 10);
        readings(plain, "a client with the usual delayed ACK");
    }

    client.SetNumbers("PMX_SERIES", {{"SERIES_POINTS", 10000}, {"SERIES_MS", 1}});
    client.Await("setNumberVector", "PMX_SERIES", "Busy", 10);
    auto start = Clock::now();
    std::string series = client.Await("setNumberVector", "PMX_SERIES_RESULT", "", 120);
    double took = Seconds(Clock::now() - start);
    std::printf("series of 10000 x 1 ms through the driver: %.0f slips, %.3f s (ideal 20.000 s)\n",
                ElementValue(series, "SLIPS"), took);
    client.Await("setNumberVector", "PMX_SERIES", "", 10);

    client.SetNumbers("PMX_INTEGRATION", {{"INTEGRATION_SECONDS", 10}});
    client.Await("setNumberVector", "PMX_INTEGRATION", "Busy", 10);
    usleep(300000);
    start = Clock::now();
    client.SetSwitch("PMX_ABORT", "ABORT");
    client.Await("setNumberVector", "PMX_INTEGRATION", "Idle", 5);
    std::printf("aborting a 10 s reading: %.1f ms to the reading's end at the client\n",
                Seconds(Clock::now() - start) * 1e3);
}

}  // namespace

int main(int argc, char** argv) {
    int series = 0;
    bool busy = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--series" && i + 1 < argc) {
            series = std::atoi(argv[++i]);
        } else if (a == "--busy") {
            busy = true;
        } else {
            std::fprintf(stderr, "usage: bench_indi [--series N [--busy]]\n");
            return 2;
        }
    }
    if (std::system("command -v indiserver >/dev/null 2>&1") != 0) {
        std::puts("bench_indi: no indiserver (Debian package indi-bin), nothing measured");
        return series > 0 ? 77 : 0;   // a test's skip
    }
    const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
    const fs::path driver = bin / "indi_pmx_photometer";
    if (!fs::exists(driver)) Fail("no " + driver.string());
    char pattern[] = "/tmp/bench-indi-XXXXXX";
    if (!mkdtemp(pattern)) Fail("no temporary directory");
    const fs::path dir = pattern;
    MakeSite(dir / "site");
    fs::create_directories(dir / "home");
    const int port = FreePort();

    pid_t server = fork();
    if (server == 0) {
        if (chdir((dir / "site").c_str()) != 0) _exit(127);
        setenv("HOME", (dir / "home").c_str(), 1);
        FILE* log = std::fopen((dir / "server.log").c_str(), "w");
        if (log) dup2(fileno(log), 2);
        std::string p = std::to_string(port), socketPath = (dir / "indiserver").string();
        execlp("indiserver", "indiserver", "-p", p.c_str(), "-u", socketPath.c_str(), driver.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    int result = 0;
    try {
        Client client(port, true);
        client.Await("defSwitchVector", "CONNECTION", "", 10);
        client.SetSwitch("CONNECTION", "CONNECT");
        client.Await("setSwitchVector", "CONNECTION", "Ok", 30);

        if (series > 0) {
            client.EnableBlobs();
            SeriesInARow(client, series, busy);
        } else {
            Figures(client, port);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_indi: %s (server log: %s)\n", e.what(), (dir / "server.log").c_str());
        result = 1;
    }
    kill(server, SIGTERM);
    waitpid(server, &status, 0);
    std::error_code ec;
    if (result == 0) fs::remove_all(dir, ec);
    return result;
}
