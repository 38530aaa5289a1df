// The machine's clocks and the replaceable current clock.
#include "services/clock.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include "core/state_reset.h"

namespace wep {

namespace {
const std::chrono::steady_clock::time_point process_origin = std::chrono::steady_clock::now();
SystemClock system_clock_instance;
Clock* current_clock = &system_clock_instance;
}  // namespace

double SystemClock::wall_seconds() {
    const auto d = std::chrono::steady_clock::now() - process_origin;
    return std::chrono::duration<double>(d).count();
}

LocalTime SystemClock::local_time() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    localtime_r(&ts.tv_sec, &tm);
    LocalTime t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;  // a leap second shows as :59
    t.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
    t.weekday = tm.tm_wday;
    return t;
}

void SystemClock::sleep_seconds(double s) {
    if (!(s > 0.0)) return;
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(s);
    ts.tv_nsec = static_cast<long>((s - static_cast<double>(ts.tv_sec)) * 1e9);
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

Clock& wall_clock() { return *current_clock; }

void set_wall_clock(Clock* c) { current_clock = c ? c : &system_clock_instance; }

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL_HOOKS(process_origin, current_clock, system_clock_instance);
}  // namespace wep
