// Look-back values of the rules: past values of a variable kept one per computed step, and
// their statistics over a window of hours before now.
//
//   lookback_update(clock)    after every step and sub-step: the clock's step end (hours)
//                             and every look-back variable's present value go to position 1
//                             of their newest-first lists; a full list drops its oldest entry
//                             once it spans its window, otherwise grows by 50
//   lookback_get_value(k, e, clock)  statistic of look-back variable k by catalogue entry e: value
//                             at the window start, average, accumulation (time integral),
//                             maximum or minimum over [now - start_hours_ago, now - end_hours_ago];
//                             the part of a window older than the stored history takes the
//                             oldest value
//
// Module data: mod_un_data::lookback_time (times, count, capacity, longest window),
// lookback_var_a (values, counts, capacities, windows, search hints), read through
// r_var_get for the present values (with the step clock handed in). Interpolations are single precision.
#pragma once

#include <cstdint>

#include "state/rules.h"

namespace wep {

struct step_clock;

void lookback_update(const step_clock& clock);
float lookback_get_value(int32_t k, const var_get_misc& e, const step_clock& clock);

}  // namespace wep
