// The wall clock and the local date and time, behind one replaceable interface
// so that tests of timing-dependent behaviour (console throttle, progress pacer,
// dated banners) are deterministic.
//
//   Clock            interface: wall_seconds(), local_time() and sleep_seconds(s)
//   SystemClock      the machine's clocks (steady clock since process start; localtime_r)
//   FakeClock        a clock that tests set and advance by hand
//   wall_clock()     the current clock; set_wall_clock(p) replaces it (nullptr restores the system clock)
//   LocalTime        a local calendar date and clock time, daylight saving applied
#pragma once

#include <cstdint>

namespace wep {

// Local civil date and time, as the local time zone shows it (daylight saving applied).
struct LocalTime {
    int year = 1970;        // four-digit year
    int month = 1;          // 1..12
    int day = 1;            // 1..31
    int hour = 0;           // 0..23
    int minute = 0;         // 0..59
    int second = 0;         // 0..59
    int millisecond = 0;    // 0..999
    int weekday = 4;        // 0 = Sunday .. 6 = Saturday
};

class Clock {
public:
    virtual ~Clock() = default;
    // Wall-clock seconds since an origin fixed for the process (the process start
    // for the system clock); resolution at least 1e-4 s.
    virtual double wall_seconds() = 0;
    // The local date and time now.
    virtual LocalTime local_time() = 0;
    // Waits for s seconds (fractions included); lock polling and retries wait here.
    virtual void sleep_seconds(double s) = 0;
};

class SystemClock final : public Clock {
public:
    double wall_seconds() override;
    LocalTime local_time() override;
    void sleep_seconds(double s) override;
};

// A clock for tests: stands still until it is set, advanced or slept on.
class FakeClock final : public Clock {
public:
    double wall_seconds() override {
        ++readings_;
        return seconds_;
    }
    LocalTime local_time() override { return local_; }
    // A sleep does not wait: the clock moves on by s seconds and the sleep is counted.
    void sleep_seconds(double s) override {
        ++sleeps_;
        seconds_ += s;
    }
    long sleeps() const { return sleeps_; }
    void set_seconds(double s) { seconds_ = s; }
    void advance(double s) { seconds_ += s; }
    void set_local_time(const LocalTime& t) { local_ = t; }
    // Number of wall-clock readings taken so far.
    long readings() const { return readings_; }

private:
    double seconds_ = 0.0;
    LocalTime local_;
    long readings_ = 0;
    long sleeps_ = 0;
};

Clock& wall_clock();
void set_wall_clock(Clock* c);

// Replaces the clock for the lifetime of the object (tests).
class ScopedClock {
public:
    explicit ScopedClock(Clock& c) { set_wall_clock(&c); }
    ~ScopedClock() { set_wall_clock(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

}  // namespace wep
