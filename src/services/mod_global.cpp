// Wall clocks of the run and the console throttle.
#include "services/mod_global.h"

#include <cmath>

#include "core/text.h"
#include "services/clock.h"
#include "core/state_reset.h"

namespace wep::mod_global {

// Turns the wall clock into wrapping 32-bit tick counts and limits how often status lines go out.
// global_iclock_org has to run before global_iclock, because the elapsed seconds are taken against
// the origin it stores. console_check keeps its own pair of readings, independent of the tick
// counts.
int32_t iclock_org = 0;
int32_t iclock = 0;
int32_t iclock_delta = 0;
float tol_console = 0.0f;
double start_console_clock = 0.0;
double console_clock = 0.0;
std::string program_version_name = fit("WepUnsteady 1.0", 64);

int32_t iclock_count() {
    const double t = wall_clock().wall_seconds();
    const double whole = std::floor(t);
    // The wrap keeps the result inside int32_t: the largest count is 214747 * 10000 + 9999 =
    // 2147479999.
    const auto seconds = static_cast<int64_t>(whole) % 214748;
    const auto ticks = static_cast<int64_t>((t - whole) * 10000.0);
    // Rounding in the product can give 10000 ticks, which would spill into the next second.
    return static_cast<int32_t>(seconds * 10000 + (ticks > 9999 ? 9999 : ticks));
}

void global_iclock_org() { iclock_org = iclock_count(); }

void global_iclock() {
    iclock = iclock_count();
    iclock_delta = (iclock - iclock_org) / 10000;
}

bool console_check() {
    if (tol_console <= 0.0f) return false;
    if (start_console_clock != 0.0) {
        console_clock = wall_clock().wall_seconds();
        // The limit itself still skips: with a tolerance of 1 and a start of 100, 101 is skipped
        // and 101.5 passes.
        if (!(console_clock - start_console_clock > tol_console)) return true;
    }
    start_console_clock = wall_clock().wall_seconds();
    return false;
}

void reset_mod_global() {
    iclock_org = 0;
    iclock = 0;
    iclock_delta = 0;
    tol_console = 0.0f;
    start_console_clock = 0.0;
    console_clock = 0.0;
}

}  // namespace wep::mod_global

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(mod_global::iclock_org, mod_global::iclock, mod_global::iclock_delta,
                 mod_global::tol_console, mod_global::start_console_clock, mod_global::console_clock,
                 mod_global::program_version_name);
}  // namespace wep
