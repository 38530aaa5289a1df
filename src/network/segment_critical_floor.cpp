// The critical floor of a section that is no control: fires where the segment above a
// section keeps less than its full inertia and runs subcritical at its upper end, the flow
// leaves it past critical with more energy than it had at the section above (an energy rise
// along the segment), the bed below the section is no steeper than its critical slope (no
// steep-stretch control starts there) and no subcritical flow can reach the section from below
// (the head below with the segment's friction loss lies under its critical head). The section
// then holds its critical stage for the rest of the step, the momentum row of the segment below
// giving way to it. Looked for within the step's first iterations after the warm-up and held
// once found; a floor of the step before stays one within the steep-stretch control's
// hysteresis band, and is let go over a compound section's critical-flow leap.
#include "network/segment_rules.h"

#include <cmath>

#include "network/iteration_control.h"
#include "network/reach_end_control.h"
#include "state/mod_time.h"

namespace wep {
namespace segment_rules {

// Why: a segment whose inertia is dropped balances its surface fall against its friction
// alone, and nothing in that row keeps the energy from rising along the flow. Where such a
// segment ends at a section whose bed falls away below (the drop to a steeper stretch that is
// still milder than critical at this section), the rows then admit a state in which the
// section runs shallow at Froude numbers of 5-11, its velocity head feet above the energy of
// the section above, the bed slope below carrying the flow on: the iterations of one step
// settled on it from a starting profile at critical depth there (a reach at 500 cfs, 0.29 ft
// deep, 7.6 ft of energy gained), and the next step's first correction moved the section by
// 115 ft. The energy along a segment cannot rise, so the section's stage cannot fall below its
// critical stage while the flow passes it: the floor holds it there wherever the flow would go
// past critical (no head from below reaches it), as a control's condition does, and lets it go
// wherever the water below stands high enough to reach it subcritical.
[[gnu::noinline]] bool critical_floor_decision(const rows_context& cx, section_control& ctl, int32_t i, int32_t n,
                                               bool at_start, float energy_above, const end_state& e1,
                                               const end_state& e2, float bed_fall, float dxe, float sf, float g,
                                               bool is_drawn) {
    const bool was = at_start && ctl.is_floor;
    ctl.is_floor = false;
    // a floor of the step before stays one while the flow still leaves the section down the
    // segment, whatever the flow at the section below: a backwatered reach below fills from
    // its own end, its flow running back up to the brink, while the brink still passes its
    // flow over the drop (a floor let go there drops the section to a film at Froude numbers
    // in the hundreds at a later iteration of the step, when no floor may start)
    if (!(e1.q > 0.0f && (was || e2.q > 0.0f) && bed_fall > 0.0f)) return false;
    // no floor starts during the warm-up: its flows ease the steady starting profile into the
    // run's first inflow, and a film on a brink's low-flow starting profile would be held at
    // its critical stage all through the run
    if (!was && mod_time::is_warmup) return false;
    // a floor starts where the flow reaching the section past critical has gained energy along
    // the segment above, and stays one down to the band's Froude number; a section drawn by a
    // lateral structure below it (is_drawn) needs no gain: fed subcritical from above over a
    // mild bed, its stage cannot lie under its critical stage whatever the draw takes, and its
    // energy falls along the segment above as the draw lowers it
    const float energy = e1.z + 0.5f * e1.v * e1.v / g;
    if (!(was ? e1.fr > held_floor_froude : e1.fr > 1.0f && (is_drawn || energy > energy_above))) return false;
    const float qn = cx.qe(n);
    const critical_stage_result zc = critical_stage(cx.sections(i), i, qn);
    if (!zc.is_found) return false;
    const cvar_values pc = cvar(0.0f, qn, zc.z, i);
    const float kc = pc.cch + pc.cv;
    const float s_crit = kc > 0.0f ? (qn / kc) * (qn / kc) : 0.0f;
    // a bed steeper than critical below is the steep-stretch control's (or, with the bed above
    // steep too, a supercritical stretch's own)
    if (!(bed_fall / dxe <= s_crit)) return false;
    // a floor starts only where the critical depth is more than a dry depth and the stage lies
    // under the critical stage by more than a tenth of it: a film at the stage floor runs at
    // any Froude number its area gives, and its energy with it
    const float depth_c = zc.z - cx.sections(i).z_min;
    if (!was && !(depth_c > head_dry_depth() && zc.z - e1.z > 0.1f * depth_c)) return false;
    // none over a compound section's critical-flow leap (see steep_stretch_decision), and a held
    // floor is let go there: near the leap the critical stage jumps a tenth of a foot for a
    // flow change of a few parts in ten thousand, and the rows held to it cannot settle
    if (critical_condition(cx.sections(i), i, qn, e1.z, zc).stage_weight == 0.0f) return false;
    const float ac = pc.ac + pc.av;
    const float head_v = ac > 0.0f ? 0.5f * (qn / ac) * (qn / ac) / g : 0.0f;
    const float head_c = zc.z + head_v;
    const float head_below = e2.z + 0.5f * e2.v * e2.v / g + dxe * sf;
    ctl.is_floor = head_below < head_c + (was ? held_floor_head_share * head_v : 0.0f);
    return ctl.is_floor;
}

}  // namespace segment_rules
}  // namespace wep
