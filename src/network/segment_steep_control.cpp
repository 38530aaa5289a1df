// The control at the top of a steep stretch: fires where the bed below a section falls
// faster than the critical slope, the bed above does not, and the flow leaves the section
// supercritical (kind 1), or the head below with the segment's friction loss lies under the
// critical head (kind 2, a jump within the segment below). Decided once a step, with a
// hysteresis band; no control starts, and none is held, where the critical flow's leap lies
// between its stage and its critical stage.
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

// A control stays one at the Froude numbers above held_control_froude, and while the head
// below lies within held_control_head_share of the critical velocity head above the critical
// head (see steep_stretch_control).
constexpr float held_control_froude = 0.9f;      // the Froude numbers under which a control stays one
constexpr float held_control_head_share = 0.3f;  // the share of the critical velocity head a control stays within
// The top of a steep stretch: the bed of the segment below section i (node n) falls faster
// than the friction slope of the flow at the section's critical depth (the critical slope),
// that of the segment above does not (its bed slope prev_bed_slope), and the flow leaves the
// section supercritical (or the section below, subcritical, cannot take the flow subcritical
// back up to it: see below). The section is then a control, where the flow passes critical
// depth: ctl.kind 1 (a supercritical stretch below) or 2 (a jump within the segment below). A
// stretch drowned from below keeps its rows. Whether the section is a control is decided once
// a step, from the step's first iteration, so that the rows do not change between its
// iterations; a section may start a control (may_start) unless it heads its reach or the
// segment ends in a 2D area, and none starts inside a stretch below a control (in_stretch).
// Writes into zc (a fresh record, nothing found, when it is called) the section's critical
// stage at the iteration's flow where it was looked for (a control, or a section being
// decided), else leaves it. bed_fall: the segment's bed fall (ft); dxe its equivalent length
// (ft); sf its friction slope.
[[gnu::noinline]]
void steep_stretch_decision(critical_stage_result& zc, const rows_context& cx, section_control& ctl, int32_t i,
                            int32_t n, bool may_start, bool in_stretch, const end_state& e1, const end_state& e2,
                            float bed_fall, float prev_bed_slope, float dxe, float sf, float g) {
    const double step_end = cx.clock.d_t_end;
    ctl.stamp = step_end;
    // A control stays one within a band about the thresholds that made it one (hysteresis):
    // the step's flow that a control passes at critical depth leaves the control's section
    // and the section below a little under or over critical by turns, and a control decided
    // afresh on them comes and goes from step to step, each step's rows sending the next to
    // the other form.
    const int was = ctl.kind;  // the decision of the step before
    const float fr_below = was == 1 ? held_control_froude : 1.0f;
    ctl.kind = 0;
    // A control starts only at a section whose own flow stands within the band about critical
    // (Froude above held_control_froude): the control holds the section at its critical
    // stage, and one started where the flow runs well under critical (the section below past
    // critical, the fall to it spread over the segment by the rows, whose inertia fades
    // towards critical) drew the section down to its critical stage within one step while
    // the condition it carried reached a section below at Froude 1.03, where the stretch's
    // rows hold it loosely: a steep stretch's top at Froude 0.59 above a section at 1.03
    // threw that section 3.4 ft up at the step's first solve, and the steps broke down.
    if (!(may_start && !in_stretch && e1.q > 0.0f && e2.q > 0.0f &&
          (e2.fr > fr_below || e1.fr > (was != 0 ? held_control_froude : critical_froude)) &&
          (was != 0 || e1.fr > held_control_froude) && bed_fall > 0.0f))
        return;
    const float qn = cx.qe(n);
    zc = critical_stage(cx.sections(i), i, qn);
    if (!zc.is_found) return;
    const cvar_values pc = cvar(0.0f, qn, zc.z, i);
    const float kc = pc.cch + pc.cv;
    const float s_crit = kc > 0.0f ? (qn / kc) * (qn / kc) : 0.0f;
    bool is_control = bed_fall / dxe > s_crit && prev_bed_slope < s_crit;
    // A compound section's critical flow peaks at the bank and dips as the water spreads over
    // the floodplain. At flows a little under that peak the lowest critical stage lies in the
    // channel, whose critical slope may be steeper than the bed; a little over it the critical
    // stage leaps onto the floodplain, whose critical slope is milder. A control therefore
    // starts only where the leap does not lie between its stage now and its critical stage at
    // the flow (critical_condition's flow form): over the leap the critical stage lies on the
    // floodplain, whose milder critical slope passes the test above at a stage the water has
    // not reached, and the control's condition, the peak flow while the stage lies under the
    // leap, throws the flow of the stretch below up to it. The control starts once its stage
    // has risen over the leap (a river whose stretch was so started ran back at -1,250 cfs
    // below it two steps later). A control of the step before whose flow has risen to the
    // leap is let go there for the step, the same test: held, its stage was drawn up the flat
    // of the critical flow from one iteration to the next, the section's cell filling over
    // the floodplain's widths (78 ft in the channel, 1,349 ft a foot higher) took the water of
    // the stretch below (6,500 cfs falling to 1,300 and then running back), and the next step
    // broke down at its fourth iteration.
    if (is_control && critical_condition(cx.sections(i), i, qn, e1.z, zc).stage_weight == 0.0f)
        is_control = false;
    // With the section below subcritical, the section is a control only where no subcritical
    // flow reaches it from below: the head below with the segment's friction loss lies under
    // the section's critical head. The flow then passes critical depth here and jumps within
    // the segment.
    if (is_control && !(e2.fr > fr_below)) {
        const float ac = pc.ac + pc.av;
        const float head_v = ac > 0.0f ? 0.5f * (qn / ac) * (qn / ac) / g : 0.0f;
        const float head_c = zc.z + head_v;
        const float head_below = e2.z + 0.5f * e2.v * e2.v / g + dxe * sf;
        // a control stays one while the head below lies under its critical head and three
        // tenths of its velocity head
        is_control = head_below < head_c + (was != 0 ? held_control_head_share * head_v : 0.0f);
        if (is_control) ctl.kind = 2;
    }
    if (is_control && ctl.kind == 0) ctl.kind = 1;
}

}  // namespace segment_rules

}  // namespace wep
