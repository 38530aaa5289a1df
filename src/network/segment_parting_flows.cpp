// The momentum row of a segment of a reach a storage area heads whose ends' flows run apart at
// the step's start: the columns of the residual's own friction mean.
#include "network/segment_rules.h"

#include <cmath>
#include <vector>

#include "core/state_reset.h"
#include "network/iteration_control.h"
#include "network/network_properties.h"
#include "network/network_rows_context.h"
#include "network/step_choices.h"
#include "state/mod_data.h"
#include "state/topology.h"

namespace wep {
namespace segment_rules {

// Where a segment's two ends' flows run apart (the upper end's water running back up the
// reach, into the storage area that heads it, while the lower end's runs on down), the
// arithmetic mean's friction derivative of the upper end's flow, over the shallow water the
// area draws down to, is tens to hundreds of times the derivative of the mean the residual
// takes (of the conveyances: (Q1 + Q2)/(K1 + K2) lies near zero at such a parting). Each
// iteration's correction then moved that flow a few hundredths of what the row asked, the
// row's residual fell by a few hundredths an iteration, and the steps of a pond drawn down to
// its head's bed ran to the iteration limit with every change under its tolerance (a head
// 0.4 ft deep passing 2 cfs back into its pond, the section below 0.7 cfs on down: the flow
// column 1.49 where the residual's mean gives 0.018, 178 of 360 steps at the limit). There the
// head segment's row takes the flow and stage columns of the residual's own mean. Decided once
// a step: the flows' parting by the step's start, and whether the columns keep the row's
// response to each end's stage and flow the right way round (and finite) at the step's first
// iteration, held to its last, so that the row keeps one form through the step's iterations;
// only the derivatives change (the rows' residuals, and so the solution, are the same).
// A parting whose ends a structure from the area feeds or draws (a weir from the pond into the
// section below the head, its water running up to the head and back into the pond, and on down)
// takes the same columns: with the rows' own, the head's flow column stood at 0.55 where the
// residual's mean gives 0.019 (a 40 ft reach 0.2 ft deep at its head, 25 cfs back into the
// pond), the corrections crept by a tenth of the remaining change an iteration, and 15-42 % of
// the steps at a 0.001 ft tolerance ended at the iteration limit.
// The head segment takes the same columns where its head stood at the step's start at the
// critical stage of a flow running back into its area, both its ends running back and wet
// (decided and held as above: with the rows' own, whose stage column of the head turned
// positive at that critical depth, each iteration moved the flows by a tenth of what was left,
// and a pond started under its reach's water ran to the iteration limit for steps on end), and
// where the head is held as an overfall from the step's second iteration (the area standing
// under the critical stage of the flow the first solve ran back): there the flows part, if at
// all, only within the step, and the columns are taken at each iteration where they keep the
// right way round, the rows' own elsewhere (held at the first iterate, their flow column of the
// lower end came out the wrong way round, and held when they came right, late, their stage
// column of a lower end drained to a film in the step stood at 1e13 and the solve broke down).
namespace {

// The least flow, as a share of its section's critical flow at its stage, either end of a
// parting takes these columns at: at nearly still water the residual's mean has next to no
// flow derivative (its flows' sum over the conveyances' lies near zero), and held by the
// inertia terms alone the corrections turned the flows loose (a head 0.02 ft over its bed
// asked 2.7 ft under it and held at its floor: the step at the iteration limit and 0.08 % of
// the run's water made there).
constexpr float parting_least_flow_share = 0.01f;

// Whether node k (section ics) stood wet at the step's start (deeper than the depth a head is
// taken as dry under) with a flow over that share of its critical flow.
bool is_flowing_at_start(const rows_context& cx, int32_t k, int32_t ics) {
    const float z = cx.z(k);
    if (!(z - cx.sections(ics).z_min > head_dry_depth())) return false;
    const float qc = critical_flow_at_stage(z, ics);
    return qc > 0.0f && std::fabs(cx.q(k)) > parting_least_flow_share * qc;
}

}  // namespace

float critical_share_at_start(const rows_context& cx, int32_t k, int32_t ics) {
    const float qc = critical_flow_at_stage(cx.z(k), ics);
    return qc > 0.0f ? std::fabs(cx.q(k)) / qc : -1.0f;
}

bool flows_part_at_start(const rows_context& cx, int32_t n, int32_t ics) {
    return cx.q(n) < 0.0f && cx.q(n + 1) > 0.0f && is_flowing_at_start(cx, n, ics) &&
           is_flowing_at_start(cx, n + 1, ics + 1);
}

bool flows_back_at_start(const rows_context& cx, int32_t n, int32_t ics) {
    return cx.q(n) < 0.0f && cx.q(n + 1) < 0.0f && is_flowing_at_start(cx, n, ics) &&
           is_flowing_at_start(cx, n + 1, ics + 1);
}

namespace {

// The choice of each segment (by its upstream node): whether the row takes the residual's
// mean's columns.
std::vector<step_choice> parting_choices;
WEP_KEEP_INITIAL(parting_choices);

}  // namespace

[[gnu::noinline]] bool parting_flows_columns(double step_end, int32_t n, const stage_scalars& s, const end_state& e1,
                                             const end_state& e2, const matrix_slope_values& sl, float& qm1, float& zm1,
                                             float& qm2, float& zm2, float& brack1, float& brack2, bool is_overfall) {
    if (n < 1) return false;
    step_choice& c = step_choice_of(parting_choices, n);
    const friction_weights fw = conveyance_weights(mod_tepo::sftype, e1, e2);
    const residual_mean_flow f =
        residual_mean_flow_columns(fw, e1, e2, sl.svh1, sl.svh2, s.theta, s.gaa, qm1, qm2, brack1, brack2);
    const float bz1 = friction_stage_term(fw.k1, e1, sl.svh1), bz2 = friction_stage_term(fw.k2, e2, sl.svh2);
    float az1 = 0.0f, az2 = 0.0f;
    stage_terms(s, e1, e2, bz1, bz2, az1, az2);
    const bool is_finite = std::isfinite(f.aq1) && std::isfinite(f.aq2) && std::isfinite(az1) && std::isfinite(az2);
    const bool is_right_way = is_finite && az1 < 0.0f && az2 > 0.0f && f.aq1 > 0.0f && f.aq2 > 0.0f;
    if (is_new_step_choice(c, step_end)) c.is_on = is_right_way;
    if (is_overfall ? !is_right_way : (!c.is_on || !is_finite)) return false;
    qm1 = f.aq1;
    zm1 = az1;
    qm2 = f.aq2;
    zm2 = az2;
    brack1 = f.b1;
    brack2 = f.b2;
    return true;
}

}  // namespace segment_rules
}  // namespace wep
