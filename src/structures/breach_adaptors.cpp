// Inline-structure breach for one iteration and the copy of the opening.
#include "structures/breach_adaptors.h"

#include <algorithm>
#include <cmath>

#include "input/read_un_values.h"
#include "state/node.h"
#include "state/profile_results.h"
#include "state/result_generations.h"
#include "state/run_options.h"
#include "structures/breach_driver.h"

namespace wep {

float breach_stage_at(const Array1<float>& z, const Array1<float>& dz, float theta, int32_t i) {
    // The index must lie within both arrays, since their bounds are checked separately.
    if (i < z.lbound() || i > z.ubound() || i < dz.lbound() || i > dz.ubound()) return -undefined;
    // Stage at fraction theta of the time step: 10.0 with a change of 0.5 and theta 0.6 gives
    // 10.3.
    return z(i) + theta * dz(i);
}

// Copies the breach state into the structure's opening record and, where one exists, into slot 1
// of its output record. If the breach is neither breaching nor repairing, both keep their earlier
// values.
void copy_opening(const levee_breach_con& b, breach_i& s, int32_t k, bool lateral) {
    if (b.is_breaching) {
        s.coef_pipe_entr = b.coef_pipe_entr;
        s.sta_cl = b.sta_cl;
        s.width = b.width;
        s.elev = b.bottom;
        s.elev_pipe_top = b.pipe_top;
        s.ss_left = b.slope_l;
        s.ss_right = b.slope_r;
        s.is_active = true;
        s.is_piping = b.is_pipe_flow;
        if (lateral) {
            s.width_2 = b.width2;
            s.elev_2 = b.bottom2;
            s.elev_pipe_top_2 = b.pipe_top2;
            s.ss_left_2 = b.slope_l2;
            s.ss_right_2 = b.slope_r2;
            s.is_second = b.is_secondary;
        }
    }
    // Only the width array is measured, so the record's other arrays must have a slot 1 as well.
    const bool has_output = k >= 1 && k <= static_cast<int32_t>(mod_profile::levee_breach_prof_a.size()) &&
                            mod_profile::levee_breach_prof_a(k).width_prof_a.size() >= 1;
    if (b.is_breaching && has_output) {
        levee_breach_prof& o = mod_profile::levee_breach_prof_a(k);
        o.width_prof_a(1) = b.width;
        o.bottom_prof_a(1) = b.bottom;
        o.pipe_top_prof_a(1) = b.pipe_top;
        o.ss_left_prof_a(1) = b.slope_l;
        o.ss_right_prof_a(1) = b.slope_r;
        o.is_active_prof_a(1) = true;
        o.is_pipe_prof_a(1) = b.is_pipe_flow;
    }
    // Comes last so that the repaired bottom overrides the breach bottom when both switches are
    // on.
    if (b.is_repairing) {
        s.elev = b.bottom_repair;
        if (has_output) mod_profile::levee_breach_prof_a(k).bottom_prof_a(1) = b.bottom_repair;
    }
}

void levee_con_i(const step_clock& clock, float time, float dt, const Array1<float>& z, const Array1<float>& dz,
                 const Array1<float>& zsa, const Array1<float>& dzsa, float theta, i_weir_i& iw, int32_t k) {
    if (!iw.is_breach || k < 1 || k > static_cast<int32_t>(mod_un_data::levee_breach_con_a.size())) return;
    // At time zero the breach is left untouched unless the run begins from a restart.
    if (!(time > 0.0f || mod_un_con::is_initial_restart)) return;
    levee_breach_con& b = mod_un_data::levee_breach_con_a(k);
    const bool sa = k <= static_cast<int32_t>(read_un_values::breach_is_tw_store_a.size()) &&
                    read_un_values::breach_is_tw_store_a(k);
    const float hw = sa ? breach_stage_at(zsa, dzsa, theta, b.ref_ics) : breach_stage_at(z, dz, theta, b.ref_ics);
    const float tw = sa ? breach_stage_at(zsa, dzsa, theta, b.ref_ics_tw) : breach_stage_at(z, dz, theta, b.ref_ics_tw);
    // The erosion model reads the structure's results of the previous step.
    breach_water water{hw, tw, 0.0f};
    // An invalid node gives 0, which skips the lookup of previous results and keeps this
    // iteration's stages with zero breach flow.
    const int32_t ns = (b.node >= 1 && b.node <= static_cast<int32_t>(mod_data::node_a.size()))
                           ? mod_data::node_a(b.node).type_pt
                           : 0;
    if (ns >= 1 && ns <= static_cast<int32_t>(mod_qvx_best::i_weir_qvx_prev_a.size())) {
        // A result not yet defined (no opening in that step) counts as no flow, and the
        // stages of this iteration stand in for stages the record does not hold.
        const i_weir_qvx& r = mod_qvx_best::i_weir_qvx_prev_a(ns);
        // Each value is tested by itself, so a record with a valid upstream stage but undefined
        // flow still supplies the stage. NaN fails the comparison and is replaced too.
        auto defined_or = [](float v, float other) { return std::fabs(v) < 1.0e38f ? v : other; };
        water = {defined_or(r.wsel_us, hw), defined_or(r.wsel_ds, tw), defined_or(r.flow_breach, 0.0f)};
    }
    // levee_con gets the higher of the two current stages, while water may carry the previous
    // results. It has to run before copy_opening, which passes on the state held in b.
    levee_con(clock, time, dt, std::max(hw, tw), b, b.node, k, &water);
    // An inline structure passes false, so the second opening's fields are not written.
    copy_opening(b, iw.breach, k, false);
}

}  // namespace wep
