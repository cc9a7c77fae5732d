/*
 * Reads the date, the time of day and a monotonic time from the kernel, or works them out by
 * arithmetic for the virtual clock. Both system reads go through Read, which shifts the instant
 * first and then splits it, so date and seconds belong together. The virtual clock keeps a start
 * date, a start second and the seconds elapsed, and Now derives the date from them without
 * changing any of them.
 */
#include "platform/clock.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <sys/timex.h>

namespace platform {

namespace {
std::string DateText(int year, int month, int day) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", month, day, year);
    return text;
}

bool Leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysIn(int year, int month) {
    static const int days[] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && Leap(year) ? 29 : days[month];
}
}  // namespace

WallTime SystemClock::Now() { return Read(keepsUT_); }

WallTime SystemClock::UniversalTime() { return Read(true); }

WallTime SystemClock::Read(bool ut, double ahead) {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    // The fraction goes into the nanoseconds, which then carry at most one second: 1.75 s on top
    // of 10.5 s makes 11 s and 1,250,000,000 ns, stored as 12 s and 250,000,000 ns.
    if (ahead > 0) {
        auto whole = static_cast<time_t>(ahead);
        ts.tv_sec += whole;
        ts.tv_nsec += static_cast<long>((ahead - static_cast<double>(whole)) * 1e9);
        if (ts.tv_nsec >= 1'000'000'000L) {
            ts.tv_nsec -= 1'000'000'000L;
            ++ts.tv_sec;
        }
    }
    std::tm parts{};
    if (ut) {
        gmtime_r(&ts.tv_sec, &parts);
    } else {
        localtime_r(&ts.tv_sec, &parts);
    }
    WallTime now;
    now.Date = DateText(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
    now.Seconds = parts.tm_hour * 3600.0 + parts.tm_min * 60.0 + parts.tm_sec + ts.tv_nsec / 1e9;
    return now;
}

double SystemClock::Monotonic() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

bool SystemClock::Synchronised() {
    constexpr long MaxErrorMicroseconds = 50'000;
    struct timex tx {};
    tx.modes = 0;   // read only
    int state = ntp_adjtime(&tx);
    if (state == -1 || state == TIME_ERROR) return false;
    if (tx.status & STA_UNSYNC) return false;
    return tx.esterror <= MaxErrorMicroseconds;
}

VirtualClock::VirtualClock(int year, int month, int day, double secondsOfDay) {
    Set(year, month, day, secondsOfDay);
}

void VirtualClock::Set(int year, int month, int day, double secondsOfDay) {
    year_ = year;
    month_ = month;
    day_ = day;
    // Elapsed time is not reset, because Monotonic is built on it and must not jump back. With 500
    // s elapsed, setting 100 stores -400, so Now reads 100.
    start_ = secondsOfDay - elapsed_;
}

void VirtualClock::Advance(double seconds) {
    if (seconds > 0) elapsed_ += seconds;
}

WallTime VirtualClock::Now() {
    // Rounded to the microsecond first, so that sums of small advances read
    // as expected and a time a hair before midnight cannot show as 86400.
    double t = std::round((start_ + elapsed_) * 1e6) / 1e6;
    int year = year_, month = month_, day = day_;
    // Roll the date forward over every midnight passed.
    while (t >= 86400.0) {
        t -= 86400.0;
        if (++day > DaysIn(year, month)) {
            day = 1;
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
    }
    // Reached when Set was given a negative time: -10 on 1 March 2023 reads 86390 on 28 February.
    while (t < 0) {
        t += 86400.0;
        if (--day < 1) {
            if (--month < 1) {
                month = 12;
                --year;
            }
            day = DaysIn(year, month);
        }
    }
    WallTime now;
    now.Date = DateText(year, month, day);
    now.Seconds = t;
    return now;
}

}  // namespace platform
