// The gate of the leaning friction: a run of segments may lean only once its depths have
// alternated from section to section (windows of three intervals changing by more than 2.5 %
// of their mean depth, measured once a step from the depths the last step left; an
// alternation first seen in the start-up steps counts after 15 steps in a row, or at once in a
// run that has had no control where a section stands emptied at its floor between deeper
// neighbours while water runs through it).
#include "network/segment_rules.h"


#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/markers.h"
#include "core/state_reset.h"
#include "core/text.h"
#include "network/groundwater_rows.h"
#include "network/iteration_control.h"
#include "network/network_properties.h"
#include "network/network_rows_context.h"
#include "network/reach_2d_bnd.h"
#include "network/reach_end_control.h"
#include "network/skyline.h"
#include "services/mod_writ.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/run_options.h"
#include "state/shared_blocks.h"
#include "state/step_clock.h"
#include "state/topology.h"
#include "state/ungaged_puls.h"
#include "state/unsteady_arrays.h"
#include "state/unsteady_series.h"
#include "state/xs_tables.h"

namespace wep {
namespace segment_rules {

// How far the depths of the run of sections from first to last (at nodes node_first..), as
// the last step left them, alternate from section to section: the largest of the windows of
// three intervals in a row over which the depth rises, falls and rises again (or falls, rises
// and falls) each by more than a share of the mean depth of the window's four sections, of the
// least of the three changes over that mean; 0 where no window does. The centred friction
// lets such a disturbance survive where the depth settles over a short distance against the
// spacing; a smooth profile, however steep its drawdown, does not alternate.
constexpr double alternation_share = 0.025;
// The depth of point n over the invert of its section ics as the last step left it (the
// inverts read side by side, not each from its table's record: the passes below walk whole
// reaches).
inline double depth_left(const rows_context& cx, int32_t ics, int32_t n) {
    return static_cast<double>(cx.z(n)) - mod_data::table_invert(ics);
}
double depths_alternation(const rows_context& cx, int32_t ics_first, int32_t ics_last, int32_t node_first) {
    const auto depth = [&](int32_t ics) { return depth_left(cx, ics, node_first + (ics - ics_first)); };
    double largest = 0.0;
    if (ics_last - ics_first < 3) return largest;
    double y0 = depth(ics_first), y1 = depth(ics_first + 1), y2 = depth(ics_first + 2);
    for (int32_t i = ics_first + 3; i <= ics_last; ++i) {
        const double y3 = depth(i);
        const double a = y1 - y0, b = y2 - y1, d = y3 - y2;
        if (a * b < 0.0 && b * d < 0.0) {
            const double w = std::min({std::fabs(a), std::fabs(b), std::fabs(d)});
            const double mean = 0.25 * (y0 + y1 + y2 + y3);
            if (w > alternation_share * mean) largest = std::max(largest, w / mean);
        }
        y0 = y1;
        y1 = y2;
        y2 = y3;
    }
    return largest;
}

// Whether the friction of the run of sections from first to last (at nodes node_first.., its
// record `run` that of the first section) may lean at the step of the rows' clock: once its
// depths have alternated under the centred rows, measured once a step from the depths the
// last step left. The first steps adjust the starting profile, computed by other equations,
// to the four-point rows, and the depths they leave may alternate while the rows recover (a
// steep stretch whose first step empties sections of it, the next steps filling them again,
// over up to seven steps): an alternation seen first in the depths of the first step (or in
// the starting profile) counts only once it has lasted `startup_alternation_steps` steps in
// a row. Any other alternation counts at once. Once it has counted, the run keeps the leaning
// friction to the run's end: the leaning damps the alternation, and the centred rows back
// would let it grow again. (Switched on in the middle of the first steps' adjustment, the
// leaning can put a jump a section late or leave the steep stretch empty.)
constexpr int32_t startup_alternation_steps = 15;
// Whether an inner section of the run stands at its stage floor (within floor_tolerances
// water-surface tolerances of its invert) between deeper neighbours while its flow runs down:
// the centred rows cannot hold the segment below it (a long segment into a pool from a
// section the starting profile put at critical depth), the first step emptied the section and
// the flow passes it at Froude numbers in the hundreds, a state the rows do not leave.
constexpr double floor_tolerances = 2.0;
static bool has_emptied_section(const rows_context& cx, int32_t ics_first, int32_t ics_last, int32_t node_first) {
    const double floor = floor_tolerances * c_iter.tol_ws;
    for (int32_t i = ics_first + 1; i < ics_last; ++i) {
        const int32_t n = node_first + (i - ics_first);
        const auto depth = [&](int32_t k, int32_t m) { return depth_left(cx, k, m); };
        if (depth(i, n) < floor && cx.q(n) > 0.0f && depth(i - 1, n - 1) > floor && depth(i + 1, n + 1) > floor)
            return true;
    }
    return false;
}
bool friction_may_lean(const rows_context& cx, section_control& run, int32_t ics_first, int32_t ics_last,
                       int32_t node_first) {
    const double step_end = cx.clock.d_t_end;
    if (run.alternation_stamp == step_end || run.has_alternated) return run.has_alternated;
    run.alternation_stamp = step_end;
    if (run.alternation_measures < 3) ++run.alternation_measures;
    if (depths_alternation(cx, ics_first, ics_last, node_first) > 0.0) {
        if (run.alternating_steps == 0) run.is_startup_alternation = run.alternation_measures <= 2;
        ++run.alternating_steps;
        run.has_alternated = !run.is_startup_alternation || run.alternating_steps >= startup_alternation_steps ||
                             (!run.has_control && has_emptied_section(cx, ics_first, ics_last, node_first));
    } else {
        run.alternating_steps = 0;
    }
    return run.has_alternated;
}

}  // namespace segment_rules

}  // namespace wep
