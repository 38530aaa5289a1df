// Reach-end rows of the network matrix. See boundary_rows.h.
#include "network/boundary_rows.h"
#include "network/fallen_pond_head.h"
#include "network/iteration_control.h"
#include "network/segment_rules.h"
#include "network/step_choices.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/markers.h"
#include "core/state_reset.h"
#include "network/network_properties.h"
#include "network/network_rows_context.h"
#include "network/reach_2d_bnd.h"
#include "network/reach_end_control.h"
#include "network/skyline.h"
#include "network/update_unknowns.h"
#include "hydraulics/hydpar.h"
#include "hydraulics/steady_records.h"
#include "hydraulics/steady_step.h"
#include "services/array_tables.h"
#include "services/table_search.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/reach_records.h"
#include "state/result_generations.h"
#include "state/run_options.h"
#include "state/scratch.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "state/unsteady_series.h"
#include "state/xs_record.h"
#include "state/xs_tables.h"
#include "structures/lateral_unsteady.h"

namespace wep {

namespace {

int32_t slot_of(const Array1<int32_t>& a, int32_t nr) { return nr >= 1 && nr <= a.ubound() ? a(nr) : 0; }

// Adds a signed reach-end flow to a storage area's totals: q >= 0 to `into`, else |q| to
// the other total; the slot (when within the record's slots) takes q.
void book_store_flow(int32_t s, float q, bool q_pos_is_inflow, int32_t slot) {
    store_qvx& res = mod_qvx_best::store_qvx_a(s);
    float& pos = q_pos_is_inflow ? res.flow_in : res.flow_out;
    float& neg = q_pos_is_inflow ? res.flow_out : res.flow_in;
    if (q >= 0.0f) pos += q;
    else neg += -q;
    if (slot >= 1 && slot <= res.num_slot && slot <= res.slot_flow.size()) res.slot_flow(slot) = q;
}

// The cross section's own rating curve at the end node n, when the rating-curve list names
// its node: stage at flow qn (flows to stages), with its raise-only switch.
struct xs_rating {
    bool is_on = false;
    bool is_raise_only = false;
    in_rc rc;
};
xs_rating node_rating(xs_i& xs, int32_t n) {
    xs_rating out;
    if (!mod_misc::is_rating_xsec) return out;
    const int32_t ns = mod_ibc::ics2node(n);
    for (int32_t i = 1; i <= mod_misc::num_nsec_rating; ++i)
        if (mod_misc::nsec_rating_pt_a(i) == ns) out.is_on = true;
    if (!out.is_on) return out;
    md_xs_i(ns, xs);
    out.rc = xs.in_rc;
    out.is_raise_only = xs.in_rc.is_not_below;
    if (out.rc.num < 1) out.is_on = false;
    return out;
}
float rating_stage(const xs_rating& r, float q) {
    int pos = 1;
    float z = 0.0f;
    aray_int(r.rc.q.v, r.rc.el.v, r.rc.num, q, pos, z);
    return z;
}

// Rating row: -theta dQ + theta dQr/dz dZ = Qe - Qr, Qr and its slope at the stage Ze of
// the iteration. Taken at the stage of the step's start, the row's right side does not
// follow the stage its matrix entry linearises; with steps of two minutes and more the
// rating reach then stops passing flow and the network's balance breaks down.
void rating_row(const rows_context& cx, int32_t r, int32_t n, const float* zt, const float* qt, int32_t np) {
    float slope = 0.0f;
    const float qr = xint(cx.ze(n), zt, qt, np, slope);
    skyput(-cx.theta, r, r - 1);
    skyput(cx.theta * slope, r, r);
    cx.b(r) = cx.qe(n) - qr;
}

// Standard step across a junction: the known section (node nk) at stage zk and flow qk,
// the unknown section (node nu) starting from stage zu with flow qu over length len; with
// is_ratio the contraction/expansion loss is scaled by the flow ratio (case code 6).
junction_step_result junction_std_step(boundary_work& w, int32_t nk, float zk, float qk, int32_t nu, float zu,
                                       float qu, float len, bool is_ratio, float ratio) {
    step_recs& s = w.junction_step;
    hyd_pr& known = w.junction_known;
    hyd_pr& calc = w.junction_calc;
    load_section(nk, s);
    hydpar(zk, qk, *s.xs, s.xc, *s.o);
    known = s.o->hp;
    load_section(nu, s);
    set_first_trial(s.ss, zu);
    if (is_ratio) {
        s.ss.chg_kind = 6;
        s.ss.wsel_chg = ratio;
    }
    s.nd.q = qu;
    s.nd.len_lob = s.nd.len_ch = s.nd.len_rob = len;
    std_brek(mod_tepo::job_c, s, known, calc);
    junction_step_result r;
    r.is_balanced = s.is_conv;
    r.wsel = s.w.wsel;
    r.err = std::fabs(s.w.err);
    r.tol = s.ss.w3;
    r.head_loss = s.so.hl;
    r.is_crit = s.co.is_crit;
    r.crit_wsel = s.co.wsel;
    r.crit_energy = s.co.eg;
    r.known_energy = known.eg;
    return r;
}

int32_t node_of(int32_t pt) { return mod_ibc::ics2node(pt); }

// The critical stage of the section of reach end n at flow q (points and sections share the
// numbering); nothing found for a point beyond the section tables.
critical_stage_result end_critical_stage(const rows_context& cx, int32_t n, float q,
                                         shallow_width w = shallow_width::table) {
    if (n < cx.sections.lbound() || n > cx.sections.ubound()) return {};
    return critical_stage(cx.sections(n), n, q, w);
}

// The form of a reach end's critical condition in the step (by node n, sized as the ends
// ask): the step it was chosen for and whether it is the flow's.
struct end_condition_form {
    double stamp = -1.0e300;
    bool is_flow = false;
};
// The iterations of a step in which an end's critical condition may still take the flow's form.
constexpr int32_t end_form_iterations = 2;
std::vector<end_condition_form> end_form_store;
WEP_KEEP_INITIAL(end_form_store);
end_condition_form& end_form_of(int32_t n) {
    const std::size_t k = static_cast<std::size_t>(std::max(n, 0));
    if (end_form_store.size() <= k) end_form_store.resize(k + 1);
    return end_form_store[k];
}

// The condition that downstream end n passes critical flow at the iteration's estimate: the
// critical stage of its flow, zc(Qe), or, where the section's lowest critical stage leaps with
// the flow (a compound section whose critical flow falls as the water spreads over a
// floodplain), the flow's condition Q = M(z), M the largest critical flow of the
// stages up to z (critical_condition). zc(Qe) jumps across the leap by feet for a few cfs, and
// a stage row on it sends the iterations from one side of the leap to the other until the
// iteration limit; M is continuous. The flow's form is taken where the leap lies between the
// end's stage and the critical stage of its flow, at the step's start (its stage and flow
// then) or at one of the step's first end_form_iterations iterations (the iterates there, the
// first from the estimate the step starts with, may not yet have reached the leap that the step
// crosses), and then held for the rest of the step (critical_flow_condition); from the
// iteration after those the form no longer changes. Away from the leap both forms hold at the
// same stage and flow, and a row that went back to the stage form when an iterate left the
// leap, or took the flow's form late in the step, would change between the iterations. The
// flow's condition needs the end's flow column (has_flow_column): without that column the row
// keeps the stage of zc(Qe). Its stage weight is 1 where M is flat at the stage too: with weight
// 0 the row fixed the end's flow at the flat's M while the flood's flow rose past it, and the
// end's stage, left to the rows about it, walked from one iteration to the next until the flow
// was thrown off (thousands of cfs, the reach below running back).
critical_stage_result end_critical_condition(const rows_context& cx, int32_t n, bool has_flow_column) {
    const float qe = cx.qe(n);
    const critical_stage_result zc = end_critical_stage(cx, n, qe);
    if (!zc.is_found || !has_flow_column) return zc;
    const cvar_xs& t = cx.sections(n);
    end_condition_form& form = end_form_of(n);
    const double step_end = cx.clock.d_t_end;
    if (is_new_choice(form.stamp, step_end)) {
        const float q0 = cx.q(n);
        const critical_stage_result zc0 = end_critical_stage(cx, n, q0);
        form.is_flow = zc0.is_found && critical_condition(t, n, q0, cx.z(n), zc0).is_flow_form;
    }
    critical_stage_result c = zc;
    if (form.is_flow) {
        c = critical_flow_condition(t, n, qe, cx.ze(n), zc);
    } else if (mod_ccomp::iter_last_time_step < end_form_iterations) {
        c = critical_condition(t, n, qe, cx.ze(n), zc);
        form.is_flow = c.is_flow_form;
    }
    if (c.is_flow_form) c.stage_weight = 1.0f;
    return c;
}

// The downstream end n of a reach (row r) whose flow runs out of it while the stage below
// lies under the end's critical stage: the flow passes critical depth at the end, as over a
// free overfall, and the stage below no longer pulls the end under it. The row
// theta dZ(n) - theta dZc/dQ dQ(n) = Zc(Qe) - Ze(n) holds the end at its critical stage.
// Which of the two rows a step takes is decided from the step's starting values (the stage
// below then, zbelow_start, against the critical stage of the end's starting flow), so that
// the row does not change between the iterations of a step. Returns false (nothing written)
// where the stage below is at or above it: the end's own row then ties it to the stage below.
bool critical_end_row(const rows_context& cx, int32_t r, int32_t n, float zbelow_start) {
    const float q0 = cx.q(n);
    if (!(q0 > 0.0f) || !(cx.qe(n) > 0.0f)) return false;
    const critical_stage_result zc0 = end_critical_stage(cx, n, q0);
    if (!zc0.is_found || !(zbelow_start < zc0.z)) return false;
    // The end's flow column lies in the row only where the table file's profile holds it (the
    // equal-stage row it replaces needs no such position); without it the critical stage
    // follows the flow from one iteration to the next.
    const bool has_flow_column = mod_ccomp::sky_position(r, r - 1) != 0;
    const critical_stage_result zc = end_critical_condition(cx, n, has_flow_column);
    if (!zc.is_found) return false;
    const float th = cx.theta;
    skyput(th * zc.stage_weight, r, r);
    if (has_flow_column) skyput(-th * zc.dz_dq, r, r - 1);
    cx.b(r) = zc.z - cx.ze(n);
    return true;
}

// The normal-depth row of end n (row r) on the friction slope s: the flow is that of the
// section's conveyance at its stage, Q = K(Ze) sqrt(s), linearised in the stage:
// theta dQ - theta sqrt(s) dK/dz dZ = sqrt(s) K - Qe.
void normal_depth_row(const rows_context& cx, int32_t r, int32_t n, float s) {
    const float th = cx.theta;
    const float f = std::copysign(std::sqrt(std::fabs(s)), s);
    const cvar_values cv = cvar(0.0f, cx.qe(n), cx.ze(n), n);  // points and sections share the numbering
    skyput(th, r, r - 1);
    skyput(-th * f * (cv.dcc + cv.dcv), r, r);
    cx.b(r) = f * (cv.cch + cv.cv) - cx.qe(n);
}

// Momentum function of section n at stage z for flow q: q^2 / (g A) plus the hydrostatic
// force over the unit weight, the integral of the flow area over the depth (trapezoidal rule
// over 24 slices, enough to order two stages a hundredth of the depth apart).
float momentum_function(int32_t n, float bed, float z, float q) {
    constexpr int slices = 24;
    const float h = (z - bed) / slices;
    if (!(h > 0.0f)) return 3.4e38f;
    double force = 0.0;
    for (int k = 1; k <= slices; ++k) {
        const float a = csarea(bed + h * static_cast<float>(k), n).area;
        force += (k == slices ? 0.5 : 1.0) * static_cast<double>(a) * h;
    }
    const float a = csarea(z, n).area;
    if (!(a > 0.0f)) return 3.4e38f;
    return static_cast<float>(static_cast<double>(q) * q / (mod_data::gravity * a) + force);
}

// The downstream end n of a steep reach (row r) into a storage area whose stage, zbelow_start
// at the step's start, cannot hold the reach's flow back: the reach's last segment is steep
// (the normal stage of the end's starting flow on the segment's bed slope lies under its
// critical stage), and the area's stage lies under that normal stage or carries less momentum
// in the end's section than the flow at its normal stage does (the hydraulic jump lies in the
// area), or the area's stage lies under the bed of the section above the end (the jump lies in
// the last segment, which the segment's rows cannot hold). The flow then enters the area at its
// normal depth, and the end takes the normal-depth row on the segment's bed slope: tied to the
// area's stage it stood above the reach's supercritical flow, and the section above it was
// drawn down to its bed while the reach's head rose by tens of feet. Decided from the step's starting values, so that the row
// does not change between the iterations of a step. Returns false (nothing written) for a
// mild last segment or a stage that drowns the jump.
// The last segment's bed slope where end n takes the normal-depth row of steep_end_row
// (0 where it does not). below_above: a stage below under the bed of the section above the
// end counts (a storage area's, which takes the flow as the reach brings it; a stage series
// there stands at the end's section, and holds the jump where its momentum does).
float steep_end_slope(const rows_context& cx, int32_t n, float zbelow_start, bool below_above = true) {
    const float q0 = cx.q(n);
    if (!(q0 > 0.0f) || !(cx.qe(n) > 0.0f) || n < 2) return 0.0f;
    const float bed = cx.sections(n).z_min;
    const float len = mod_ccomp::dxequiv(n - 1);
    const float slope = len > 0.0f ? (cx.sections(n - 1).z_min - bed) / len : 0.0f;
    if (!(slope > 0.0f)) return 0.0f;
    const critical_stage_result zc = end_critical_stage(cx, n, q0);
    if (!zc.is_found || !(zc.z > bed)) return 0.0f;
    const float f = std::sqrt(slope);
    auto flow_at = [&](float z) {
        const cvar_values cv = cvar(0.0f, q0, z, n);
        return f * (cv.cch + cv.cv);
    };
    // a mild segment carries the flow at its critical stage at or below normal depth
    if (!(flow_at(zc.z) > q0)) return 0.0f;
    float lo = bed, hi = zc.z;  // the normal stage by bisection: flow_at(lo) < q0 <= flow_at(hi)
    for (int k = 0; k < 30 && hi - lo > 1.0e-4f * (zc.z - bed); ++k) {
        const float mid = 0.5f * (lo + hi);
        (flow_at(mid) < q0 ? lo : hi) = mid;
    }
    const float zn = hi;
    // (an area's stage under the bed of the section above reaches no further up the reach than
    // the last segment, whose rows cannot hold a jump inside it: the reach's flow is taken into
    // the area as the reach carries it)
    const bool is_below_above = below_above && zbelow_start < cx.sections(n - 1).z_min;
    if (!is_below_above && !(zbelow_start < zn) &&
        !(momentum_function(n, bed, zbelow_start, q0) < momentum_function(n, bed, zn, q0)))
        return 0.0f;
    return slope;
}

bool steep_end_row(const rows_context& cx, int32_t r, int32_t n, float zbelow_start, bool below_above = true) {
    const float slope = steep_end_slope(cx, n, zbelow_start, below_above);
    if (!(slope > 0.0f)) return false;
    normal_depth_row(cx, r, n, slope);
    return true;
}

// The upstream end nf of a reach (row r) headed by a storage area whose stage cannot hold the
// head's, decided from the step's starting values (the area's stage then, zabove_start, the
// end's stage and flow then), as at a downstream end:
//  - The area stood below the head's bed and the head was dry (its depth under
//    head_dry_depth, is_dry_store_head): the area holds no water the head can take and the
//    head none to give, so the row Q(nf) = 0 holds it shut, and the first segment's momentum
//    row gives way to the head's stage held at the floor the step's end keeps a section at
//    (store_head_dry_rows). Tied to the area, the head was
//    drawn below its bed, against that floor, in every iteration of every step while the reach
//    drained; held at the floor with its flow free, it took from an empty area what the first
//    segment's continuity asked (water no boundary brought).
//  - The area stood below the head's bed and no water ran out of the reach over the head (the
//    flow then, or the iteration's, not out of it): none of the area's water reaches the
//    reach, and none leaves it; the row Q(nf) = 0 holds the head shut while the reach drains.
//  - The reach's flow ran back out into the area (then and in the iteration) while the area
//    stood under the end's critical stage: the flow leaves the reach over its head as over a
//    free overfall, and the area's stage no longer pulls the end under it. The row
//    theta dZ(nf) - theta dZc/dQ dQ(nf) = Zc(Qe) - Ze(nf) holds the end at the critical stage
//    of its flow (the stage form only: the flow's form over a compound section's leap, as
//    end_critical_condition gives a downstream end, ended a generated pond's run unstable).
// Returns false (nothing written) where the area holds the head's stage.
bool is_dry_store_head(const rows_context& cx, int32_t nf, float zabove_start) {
    const float bed = cx.sections(nf).z_min;
    return zabove_start < bed && cx.z(nf) - bed < head_dry_depth();
}

// The least energy at which the head nf of reach nr passes flow q: the stage of its critical
// depth and the velocity head there (none found: above any stage).
float critical_energy(const rows_context& cx, int32_t nr, int32_t nf, float q) {
    const critical_stage_result zc = end_critical_stage(cx, nf, q);
    if (!zc.is_found) return 1.0e30f;
    const cvar_values p = cvar(0.0f, q, zc.z, mod_cbnd::icsu(nr));
    const float a = p.ac + p.av;
    if (!(a > 0.0f)) return zc.z;
    const float v = q / a;
    return zc.z + 0.5f * v * v / static_cast<float>(mod_data::gravity);
}

// The decision of each reach whose step started with its head's flow running on down the
// reach: whether its head passes the reach's water back into the area as over an overfall.
std::vector<step_choice> overfall_heads;
WEP_KEEP_INITIAL(overfall_heads);

// Whether the head nf of reach nr, whose step started with its flow not running back into
// storage area s (q0 >= 0) and the area at or over the head's bed, is an overfall for the rest
// of the step: the step's first solve, tied to the area's stage, ran the head's flow back into
// the area (the area standing under the head's stage, as a pond started below the reach's
// water does) with the area's stage it gave under the critical stage of that flow. Tied to the
// area, the head was drawn down to it and passed the reach's water back at many times its
// critical flow over the film left (a pond 3.2 ft under a 40 ft reach's head: -682 cfs at 0.57
// ft deep, Froude 7, then -2,059 cfs a section below and steps at the iteration limit). The
// first iteration decides nothing (its flow is the step's start); the decision is taken at the
// second and held to the step's last, so that the row keeps one form from then on; a step
// solved again decides again.
bool is_overfall_from_first_solve(const rows_context& cx, int32_t nr, int32_t nf, int32_t s, float zabove_start) {
    if (nr < 1) return false;
    step_choice& c = step_choice_of(overfall_heads, nr);
    const int32_t iter = mod_ccomp::iter_last_time_step;
    if (is_new_step_choice(c, cx.clock.d_t_end)) {
        c.is_on = false;
        if (iter == 0) return false;
    }
    if (iter == 1) {
        c.is_on = false;
        const float qe = cx.qe(nf);
        if (cx.q(nf) > 0.0f && !(zabove_start < cx.sections(nf).z_min) && qe < 0.0f &&
            zabove_start < critical_energy(cx, nr, nf, cx.q(nf))) {
            const critical_stage_result zc = end_critical_stage(cx, nf, qe);
            c.is_on = zc.is_found && mod_storage::zsa(s) + mod_storage::dzsa(s) < zc.z;
        }
    }
    return c.is_on;
}

}  // namespace

bool is_critical_head_at_start(const rows_context& cx, int32_t nr) {
    if (nr < 1 || !mod_un_data::reach_un_a(nr).is_us_store || reach_us_in_2d(nr)) return false;
    const int32_t nf = mod_cbnd::nodeu(nr), s = mod_cbnd::nucon(1, nr);
    const float q0 = cx.q(nf);
    if (!(q0 < 0.0f)) return false;
    const critical_stage_result zc0 = end_critical_stage(cx, nf, q0);
    return zc0.is_found && mod_storage::zsa(s) < zc0.z;
}

bool is_overfall_head(int32_t nr, double step_end) {
    if (nr < 1 || nr > static_cast<int32_t>(overfall_heads.size())) return false;
    const step_choice& c = overfall_heads[static_cast<std::size_t>(nr - 1)];
    return c.is_on && c.step == step_end;
}

namespace {

bool critical_head_row(const rows_context& cx, int32_t r, int32_t nr, int32_t nf, int32_t s, float zabove_start) {
    const float q0 = cx.q(nf);
    const float th = cx.theta;
    const float bed = cx.sections(nf).z_min;
    const bool is_below_bed = zabove_start < bed;
    // A head the shut row held leaves its flow at the rounding of that row's solve (-5e-9
    // cfs), not water running out: so counted, it chose the overfall's row from step to step as
    // the rounding fell, and the step took the iteration limit to drain a head the row had held.
    constexpr float shut_head_flow = -1e-5f;
    if (is_below_bed && (is_dry_store_head(cx, nf, zabove_start) || !(q0 < shut_head_flow) || !(cx.qe(nf) < shut_head_flow))) {
        skyput(th, r, r);
        cx.b(r) = -cx.qe(nf);
        return true;
    }
    if (is_overfall_from_first_solve(cx, nr, nf, s, zabove_start)) {
        // held through the step: a flow that turns back in a later iterate keeps the row at
        // the critical stage of the least flow running back
        constexpr float least_back_flow = -1e-3f;
        const critical_stage_result zc = end_critical_stage(cx, nf, std::min(cx.qe(nf), least_back_flow));
        if (zc.is_found) {
            skyput(th, r, r + 1);
            skyput(-th * zc.dz_dq, r, r);
            cx.b(r) = zc.z - cx.ze(nf);
            return true;
        }
    }
    if (!(q0 < 0.0f) || !(cx.qe(nf) < 0.0f)) return false;
    const critical_stage_result zc0 = end_critical_stage(cx, nf, q0);
    if (!zc0.is_found || !(zabove_start < zc0.z)) return false;
    const critical_stage_result zc = end_critical_stage(cx, nf, cx.qe(nf));
    if (!zc.is_found) return false;
    skyput(th, r, r + 1);
    skyput(-th * zc.dz_dq, r, r);
    cx.b(r) = zc.z - cx.ze(nf);
    return true;
}

// The upstream end (row r) of reach nr headed by storage area s, where at the step's start
// the water leaving the area at the head met the reach's flow running back up from the second
// section, and the first segment gave what came in at both its ends to a structure in the
// step before: the head takes the area's stage as its energy, the area at rest,
// Zs = Z + Q^2 / (2 g A^2), in place of its stage. Tied by its stage, the head let a jet
// leave the area at no cost of head; the jet ran into the first segment, whose structure
// returned it into the area, and the first segment's momentum row, its flow term cancelled
// by the jet's deceleration, held the head's flow by nothing: the flow round that loop grew
// by the same amount at every iteration (14 to 20 cfs), every step to the iteration limit.
// Decided from the step's start (those flows, the structure's flow of the step before, the
// head's Froude number under 1), so that the row keeps its form through the step's
// iterations. Returns false (nothing written) elsewhere.
bool jet_head_row(const rows_context& cx, int32_t r, int32_t nr, int32_t s) {
    const int32_t nf = mod_cbnd::nodeu(nr), ics = mod_cbnd::icsu(nr);
    if (nf >= mod_cbnd::noded(nr) || !(cx.q(nf) > 0.0f) || !(cx.q(nf + 1) < 0.0f)) return false;
    // the segment gave the water arriving at both its ends away to a structure in the last step
    const Array1<float>& lat = mod_un_data::q_lat_ics_prev_a;
    if (ics < lat.lbound() || ics > lat.ubound() || !(lat(ics) < 0.0f)) return false;
    const float g = mod_data::gravity;
    // the velocity head's share of the head's stage change, v^2 t / (g a), and v / (g a)
    // of its flow change, at flow q and stage z
    struct head_terms {
        float v = 0.0f, fr2 = 0.0f, dq = 0.0f;
    };
    const auto terms = [&](float q, float z) {
        head_terms h;
        const cvar_values p = cvar(0.0f, q, z, ics);
        const float a = p.ac + p.av, t = p.dac + p.dav;
        if (!(a > 0.0f)) return h;  // a dry iterate: the energy is the stage
        h.v = q / a;
        h.fr2 = h.v * h.v * std::max(t, 0.0f) / (g * a);
        h.dq = h.v / (g * a);
        return h;
    };
    // the energy's hold on the stage is gone at critical flow: a head that started at or over
    // it keeps the stage row
    if (!(terms(cx.q(nf), cx.z(nf)).fr2 < 1.0f)) return false;
    const float ze = cx.ze(nf);
    const head_terms h = terms(cx.qe(nf), ze);
    const float v = h.v, fr2 = h.fr2;
    const float th = cx.theta;
    skyput(th * (1.0f - fr2), r, r + 1);
    skyput(th * h.dq, r, r);
    skyput(-th, r, mod_ccomp::irowzsa(s));
    cx.b(r) = mod_storage::zsa(s) + th * mod_storage::dzsa(s) - ze - 0.5f * v * v / g;
    return true;
}

// Whether the pool's reach (first node nf) of a split whose outgoing reaches all start lower
// than m, some taking their water from m, takes the flow over the drop as over a broad weir's
// crest (m's stage at the critical energy of that flow in m's section), decided from the
// step's start: where that stage lies under the critical stage of m's whole flow (zc0), the
// reaches taking their water from m over their own lower sills draw so much that m's end
// stands at its own critical depth, a brink for every reach, the stage under which no water
// reaching the end of a reach can fall; the pool's row then holds m at the critical stage of
// its flow, as where every reach lies below the drop. (The weir's stage alone left m's end
// 0.04-0.19 ft under the critical depth of its flow.) The two stages meet where the forms
// switch. (Where a reach continues at m's level, m's end is no brink for it: the weir form
// stays; held at the critical stage there, the reaches ran back at up to -190 cfs.)
bool is_over_drop_weir(const rows_context& cx, int32_t m, int32_t nf, const critical_stage_result& zc0) {
    const float qk = std::max(cx.q(nf), 1.0e-3f * cx.q(m));
    const critical_stage_result zc = end_critical_stage(cx, m, qk);
    return zc.is_found && !(zc.z + 0.75f * qk * zc.dz_dq < zc0.z);
}

// Whether a reach below a split's drop whose head carried q at the step's start is the pool's
// reach in place of the one found so far, whose head carried q_pool. The pool's
// row keeps the coefficients of an equal-stage row (its head's stage against m's) while it
// drives m's condition: each iteration moves the difference of the two stages by what the
// condition leaves, and m's stage follows through the water the pool's head draws from m. On
// the head that carries the most of m's water it follows nearly one for one; on a head that
// carries little (a reach just under m's bed beside one a drop below it), m's stage hardly
// moves with it, the head's stage and flow circled over the iterations, its flow ran back into
// m, and every step of the warm-up ended at the iteration limit. Taken from the step's
// starting flows, so the row's place does not change between the iterations; the converged
// rows are the same whichever head holds it (m at its condition, the heads below at one stage).
bool is_larger_pool_flow(float q, float q_pool) { return q > q_pool; }

// The upstream row r of a reach (first node nf), one of the reaches a junction splits the
// flow of the reach ending at node m into. The outgoing reaches whose beds start under the
// lowest first stage at the step's start among those whose beds start lower than m's (by
// more than the depth of a dry head, head_dry_depth), and
// whose first stage at the step's start stands under m's critical stage, lie below a drop and
// share the pool below it; the others (at m's level, above the pool, or with their water
// standing at or above m's critical stage: counted in the pool there, they tied every head,
// m's and the pool's too, to m's critical stage, and the pool's reach ran back uphill into m
// for hours) take their water from m. The pool's reach is the reach below the drop that carried
// the most water at the step's start (the first of equal flows; is_larger_pool_flow). Where its first
// stage at the step's start stands under m's critical stage, the flow falls into the pool:
//  - Where every outgoing reach lies below the drop, the reach above passes critical depth
//    into the pool, as over a free overfall: the pool's reach's row drives the difference of
//    m's stage from its critical stage to zero. The critical condition is the one a reach's
//    downstream end takes (end_critical_condition): where m's section's lowest critical stage
//    leaps with the flow (the water spreading over a floodplain), the flow's form Q = M(z),
//    taken within the step's first iterations and held, whose residual in the stage's scale,
//    d (Q - M(Ze)), is continuous. (zc(Qe) itself leapt by 1.4 ft between 5,572 and 5,589
//    cfs, well within what one step's iterates move, and the steps at a flood's peak ended at
//    the iteration limit.)
//  - Where some take their water from m, those keep their equal-stage rows with m (m's stage
//    is the water they share; tied to the pool instead, m's stage, and with it theirs, would be
//    drawn down to the pool's), and the pool's reach takes the flow that leaves m's end over
//    the drop, as over the crest of a broad weir: m's stage stands at the critical energy of
//    that flow Q in m's section, Zc(Q) + Q^2/(2 g Ac^2) = Zc + 3/4 Q dZc/dQ, which changes with
//    the flow by 3/2 dZc/dQ (the flow column of the row is the reach's own, on the diagonal);
//    but not under the critical stage of m's whole flow (is_over_drop_weir).
//  - Every other reach below the drop drives the difference of its first stage from the pool
//    reach's to zero.
//  - A reach whose bed starts lower than m's but not under the pool's stage has its head on a
//    sill above the pool and under m's end. Where its first section, at m's critical stage
//    along its first bed slope, conveys more than m brings, the drop falls past it into the
//    pool: tied to m's stage it stood a drop deep and drew more than m brings, which the
//    pool's reach then returned uphill into m. Its head is shut, Q(nf) = 0, until the pool
//    rises over its bed, and it counts as below the drop for the pool's row. A reach on a
//    sill that conveys less takes its water from m.
// The rows keep the coefficients of the equal-stage rows (theta on the reach's first stage,
// -theta on m's) and change what they drive to zero; the pool's row at m's critical condition
// adds that condition's slope in m's flow, theta dZc/dQ, on m's flow column. Returns false, writing nothing, where the
// pool's reach lies at or above m's critical stage (or no reach starts lower than m), and for a
// reach that takes its water from m: the equal-stage rows then hold.
// By the first node of a split's outgoing reach: whether split_drop found its head below the
// drop at the step `stamp`, and at the step before.
struct split_head_hold {
    double stamp = -1.0e300;
    bool is_below = false;
    bool was_below = false;
    bool is_decided = false;   // is_below holds a decision
    bool was_decided = false;  // was_below holds one (the step before had one)
    bool is_kept = false;      // kept at m's stage off m's brink (split_drop::is_below)
    bool was_kept = false;     // so at the step before
    float entry_share = 0.0f;  // share of m's stage over the pool's in the target of a head entering the pool
    float was_share = 0.0f;    // so at the step before
    float q_upper = 0.0f;      // m's flow at the step's start (cfs)
    float was_q_upper = 0.0f;  // so at the step before
};
std::vector<split_head_hold> split_head_store;
WEP_KEEP_INITIAL(split_head_store);
split_head_hold& split_head_of(int32_t f) {
    if (static_cast<std::size_t>(f) >= split_head_store.size()) split_head_store.resize(static_cast<std::size_t>(f) + 1);
    return split_head_store[static_cast<std::size_t>(f)];
}

// The time over which a head that kept the stage of its split's upper end at the step before
// enters the pool below the drop (split_drop::entry_share), s.
constexpr float pool_entry_seconds = 1800.0f;

// The drop of a split whose one incoming reach ends at node m, as the step's start sets it:
// the lowest first stage among the outgoing reaches whose beds start lower than m's (the pool)
// and m's critical stage of its flow then. is_found is false where the split has no such
// drop to judge (m's flow not downstream at the step's start or now, no critical stage).
struct split_drop {
    const rows_context& cx;
    const junction& jn;
    int32_t m;
    float q0 = 0.0f;
    float z_pool = 3.4e38f;  // lowest first stage of the reaches whose beds start lower than m's
    critical_stage_result zc0{};
    bool is_found = false;
    bool has_level_reach = false;  // an outgoing reach's bed starts no lower than m's

    split_drop(const rows_context& c, int32_t mm, const junction& j) : cx(c), jn(j), m(mm) {
        if (jn.num_ds < 1 || jn.num_us != 1) return;
        q0 = cx.q(m);
        if (!(q0 > 0.0f) || !(cx.qe(m) > 0.0f)) return;
        for (int32_t k = 1; k <= jn.num_ds; ++k) {
            if (invert(first_node(k)) < invert(m)) z_pool = std::min(z_pool, cx.z(first_node(k)));
            else has_level_reach = true;
        }
        zc0 = end_critical_stage(cx, m, q0);
        is_found = zc0.is_found;
    }
    float invert(int32_t f) const { return cx.sections(f).z_min; }
    int32_t first_node(int32_t k) const { return mod_cbnd::nodeu(jn.reach_ds(k)); }
    // The crest stage over the drop of the flow head f carried at the step's start: the
    // critical energy of that flow in m's section, where the pool's row (its weir form) holds m.
    float crest_stage(int32_t f) const {
        const float qk = std::max(cx.q(f), 1.0e-3f * q0);
        const critical_stage_result zc = end_critical_stage(cx, m, qk);
        return zc.is_found ? zc.z + 0.75f * qk * zc.dz_dq : zc0.z;
    }
    bool is_below_under(int32_t f, float limit) const {
        return invert(f) < invert(m) && invert(f) + head_dry_depth() < z_pool && cx.z(f) < limit &&
               !(z_pool < invert(m) && cx.z(f) > invert(m) && cx.z(f) - z_pool > cx.z(m) - cx.z(f));
    }
    // Whether head f, which kept m's stage at the step before, keeps it as water at m's level
    // off m's brink: it stands over m's bed, nearer m's stage than the pool's by more than a
    // dry head's depth, and m's end stands under its critical stage by more than the
    // water-surface tolerance (or the head was kept so at the step before, until it leaves
    // m's level). Where m's end stands at its critical stage, a head at m's stage stands at the
    // brink and the drop's test alone decides (a head tied there just over the stage fell into
    // its pool 1.4 ft below once m's flow fell it under the stage, as it should: kept at m's
    // stage instead, its reach and the pool's ran back at -7,800 cfs). Where m's end stood 1.4 ft
    // under its critical stage, a head that
    // had kept m's stage for 16 hours was counted below the drop, cast into the pool 3.9 ft
    // under m within one step, and its reach ran back into m at -896 cfs.
    bool is_kept_off_brink(int32_t f, const split_head_hold& h) const {
        return h.was_decided && !h.was_below && cx.z(f) > invert(m) &&
               cx.z(f) - z_pool > cx.z(m) - cx.z(f) + head_dry_depth() &&
               (h.was_kept || cx.z(m) < zc0.z - c_iter.tol_ws);
    }
    // (a reach whose first stage at the step's start stands at or above m's critical stage
    // is not below the drop, whatever the pool: its water is m's, at m's stage; nor one the
    // pool stands over by no more than the depth of a dry head: tied to a pool under the floor
    // its head is held at, every iteration drew the head under that floor and the step's end
    // lifted it back, 2.9 % of the water made; nor one standing nearer m's end than the pool:
    // tied to a pool 2.3 ft under it, its head fell the whole difference within the step and
    // ran back into m at -140 cfs, every iteration of the step, which ended at the iteration
    // limit 3.2 % of the water lost; nor one kept at m's level, is_kept_off_brink)
    // Where a reach continues at m's level, the pool's row holds m at the crest stage of the
    // pool's flow (the weir form of split_pool_row), which may stand above m's critical stage:
    // a pool's head that rose past m's critical stage while m stood at the crest tied m to its
    // own stage at once, and m fell the difference within one step (0.46 ft at a 370 cfs
    // branch, the reach at m's level running back). There a head found below the drop at the
    // step before stays below it until it reaches that crest stage, where the two forms'
    // stages meet (as is_drowned finds); a head that was not enters under m's critical stage,
    // as everywhere else. Decided from the step's start.
    bool is_below(int32_t f) const {
        split_head_hold& h = split_head_of(f);
        const double step_end = cx.clock.d_t_end;
        const bool is_step_start = h.stamp != step_end;
        if (is_step_start) {
            h.was_below = h.is_below;
            h.was_decided = h.is_decided;
            h.was_kept = h.is_kept;
            h.was_share = h.entry_share;
            h.was_q_upper = h.q_upper;
            h.q_upper = q0;
            h.stamp = step_end;
        }
        const float limit = h.was_below && has_level_reach ? std::max(zc0.z, crest_stage(f)) : zc0.z;
        h.is_kept = is_kept_off_brink(f, h);
        // a head entering the pool stays below the drop until it has entered (entry_share)
        h.is_below = !h.is_kept && (is_below_under(f, limit) || (h.was_below && h.was_share > 0.0f));
        if (is_step_start) h.entry_share = entry_share(f, h);
        h.is_decided = true;
        return h.is_below;
    }
    // The share of m's stage over the pool's that the row of head f (not the pool's own) adds to
    // the pool's stage it drives the head to, decided at the step's start (h.is_below just
    // decided, h.was_below, h.was_share and h.was_q_upper those of the step before). A head
    // that kept m's stage at the step before, with m's end at its critical stage (both within
    // the water-surface tolerance), is at the threshold of the drop. Found below it after the
    // warm-up, while m's flow rises and where the pool stands under the stage of the head's
    // next section, its target would leap from m's stage to the pool's within one step and
    // turn its first segment's surface around as the flow into the split grows (seed 1730 of
    // the natural rivers: the pool 1.5 ft under a 1,600 cfs head whose first segment fell
    // 1.2 ft; the head's stage fell 0.75 ft in two minutes, and its reach ran back into the
    // pool at -730 cfs). It enters
    // the pool over pool_entry_seconds instead: the share starts at 1 less the step's length
    // over that time and falls by as much at each step, the head held below the drop until it
    // reaches 0 (let go at the step after it entered, such a head stood at m's level again and
    // entered anew at the next step, step after step). It is 0 for every other head, whose
    // rows are the pool's. (Entered so also at a steady base flow, seed 1719's head of 27 cfs
    // just after the warm-up, a step ended at the iteration limit that did not before.)
    float entry_share(int32_t f, const split_head_hold& h) const {
        if (!h.is_below) return 0.0f;
        const float fall = cx.clock.dt_sec / pool_entry_seconds;
        if (h.was_decided && !h.was_below && !mod_time::is_warmup && std::fabs(cx.z(f) - cx.z(m)) < c_iter.tol_ws &&
            std::fabs(cx.z(m) - zc0.z) < c_iter.tol_ws && cx.z(m) - z_pool > cx.z(f) - cx.z(f + 1) && q0 > h.was_q_upper)
            return std::max(0.0f, 1.0f - fall);
        return h.was_share > 0.0f ? std::max(0.0f, h.was_share - fall) : 0.0f;
    }
    // A reach on a sill above the pool is shut where, tied to m's critical stage, it would carry
    // more than m brings (its first section's conveyance there along its first bed slope), and
    // where its head stood dry at the step's start, or carried nothing then while it stood
    // under m's bed: it stays shut until the pool rises over its bed. (Opened from there once
    // m's flow outgrew that conveyance, its head was tied to m's stage a drop above it within
    // one step: 1,776 cfs out of a 110 cfs flow, and m's reach ran back at -207 cfs.)
    bool is_shut(int32_t f) const {
        if (is_below(f) || !(invert(f) < invert(m)) || !(cx.z(f) < zc0.z)) return false;
        const float len = mod_cxs::slgch(f);
        const float slope = len > 0.0f ? (invert(f) - invert(f + 1)) / len : 0.0f;
        if (!(slope > 0.0f)) return false;
        if (cx.z(f) - invert(f) < head_dry_depth()) return true;
        if (!(cx.q(f) > 0.0f) && cx.z(f) < invert(m)) return true;
        const cvar_values cv = cvar_storage_quiet(zc0.z, f);
        return std::sqrt(slope) * (cv.cch + cv.cv) > q0;
    }
    // the first node of the pool's reach (the one below the drop that carried the most water at
    // the step's start; 0 where no reach lies below the drop), and whether
    // every outgoing reach lies below it or is shut, and whether every one starts lower than m
    int32_t pool(bool& is_all_below, bool& is_all_lower) const {
        int32_t p = 0;
        is_all_below = true;
        is_all_lower = true;
        for (int32_t k = 1; k <= jn.num_ds; ++k) {
            const int32_t f = first_node(k);
            if (is_below(f) && (p == 0 || is_larger_pool_flow(cx.q(f), cx.q(p)))) p = f;
            is_all_below = is_all_below && (is_below(f) || is_shut(f));
            is_all_lower = is_all_lower && invert(f) < invert(m);
        }
        return p;
    }
    // Whether the pool's head (first node p) stands, at the step's start, at or above the stage
    // m's end would hold over the drop as over a broad weir's crest for the flow the head
    // carried then (the weir form of split_pool_row): the weir is drowned, the pool is no
    // pool below m but water at m's level, and the equal-stage rows hold. (Held at the crest
    // stage of its share while a reach beside it continued at m's level, m's end stood 1.7 ft
    // under the pool it fed; once the rising pool reached m's critical stage the equal-stage
    // rows lifted m to it within one step, and the pool's reach ran back into m at -4,700 cfs.)
    bool is_drowned(int32_t p, bool is_all_below, bool is_all_lower) const {
        if (is_all_below || (is_all_lower && !is_over_drop_weir(cx, m, p, zc0))) return false;
        const float qk = std::max(cx.q(p), 1.0e-3f * q0);
        const critical_stage_result zc = end_critical_stage(cx, m, qk);
        return zc.is_found && !(cx.z(p) < zc.z + 0.75f * qk * zc.dz_dq);
    }
};

bool split_pool_row(const rows_context& cx, int32_t r, int32_t nf, int32_t m, const junction& jn) {
    if (jn.num_ds < 1 || jn.num_us != 1) return false;
    if (!(cx.q(m) > 0.0f) || !(cx.qe(m) > 0.0f)) return false;
    if (!(cx.sections(nf).z_min < cx.sections(m).z_min)) return false;
    const split_drop sd(cx, m, jn);
    if (!sd.is_found) return false;
    const float q0 = sd.q0;
    const critical_stage_result& zc0 = sd.zc0;
    if (!sd.is_below(nf) && !sd.is_shut(nf)) return false;
    bool is_all_below = true;
    bool is_all_lower = true;  // every outgoing reach's bed starts lower than m's
    const int32_t pool = sd.pool(is_all_below, is_all_lower);  // first node of the pool's reach
    if (pool == 0 || sd.is_drowned(pool, is_all_below, is_all_lower)) return false;
    const float th = cx.theta;
    if (!sd.is_below(nf)) {
        // a head on a sill above the pool, shut
        skyput(1.0f, r, r);
        cx.b(r) = -(cx.q(nf) + cx.dq(nf));
        return true;
    }
    float target = cx.ze(pool);
    // a head entering the pool from m's level (split_drop::entry_share)
    const float share = split_head_of(nf).entry_share;
    if (nf != pool && share > 0.0f) target += share * (cx.ze(m) - cx.ze(pool));
    if (nf == pool && !is_all_below && (!is_all_lower || is_over_drop_weir(cx, m, nf, zc0))) {
        // a flow out of m too small for a table row is taken as a thousandth of m's
        const float qk = std::max(cx.qe(nf), 1.0e-3f * q0);
        const critical_stage_result zc = end_critical_stage(cx, m, qk);
        if (!zc.is_found) return false;
        target = cx.ze(nf) + (cx.ze(m) - (zc.z + 0.75f * qk * zc.dz_dq));
        skyput(th * 1.5f * zc.dz_dq, r, r);
    } else if (nf == pool) {
        // every reach below the drop, or m's end standing at the critical stage of its whole
        // flow
        const critical_stage_result zc = end_critical_condition(cx, m, true);
        if (!zc.is_found) return false;
        target = cx.ze(nf) + (cx.ze(m) - zc.z);
        // The condition's change with m's flow, on m's flow column where the profile holds it:
        // m's critical stage moves with its flow (0.26 ft over 77 cfs at a 500 cfs end), and a
        // row without that slope left each iteration's flow change to the next one's residual,
        // m's end and the pool's head flow circling about the condition (Froude 0.96 to 1.05,
        // 110 to 140 cfs) by more than the tolerance until the iteration limit.
        const int32_t qm_col = cx.irowz(m) - 1;
        if (mod_ccomp::sky_position(r, qm_col) != 0) skyput(th * zc.dz_dq, r, qm_col);
    }
    skyput(th, r, r + 1);
    skyput(-th, r, cx.irowz(m));
    cx.b(r) = target - cx.ze(nf);
    return true;
}

// The split junction whose pool rows (split_pool_row) may write reach nr's upstream row: the
// one its head takes its water from, neither a combining junction nor one split by the energy
// option; 0 for any other head.
int32_t split_pool_junction(int32_t nr) {
    const int32_t j = mod_data::reach(nr).jct_us;
    if (j < 1) return 0;
    if (j <= jct_un::is_combining_a.ubound() && jct_un::is_combining_a(j)) return 0;
    if (mod_un_con::is_junction_standard_step && mod_data::junction(j).is_std_step) return 0;
    return j;
}

// Whether split_pool_row shuts the head of reach nr (first node nf) this iteration: a head on
// a sill above the pool of its split, Q(nf) = 0.
bool is_split_head_shut(const rows_context& cx, int32_t nr, int32_t nf) {
    const int32_t j = split_pool_junction(nr);
    if (j < 1) return false;
    const int32_t m = mod_cbnd::nucon(1, nr);
    if (!(cx.sections(nf).z_min < cx.sections(m).z_min)) return false;
    const split_drop sd(cx, m, mod_data::junction(j));
    if (!sd.is_found || !sd.is_shut(nf)) return false;
    bool is_all_below = true, is_all_lower = true;
    const int32_t pool = sd.pool(is_all_below, is_all_lower);
    return pool != 0 && !sd.is_drowned(pool, is_all_below, is_all_lower);
}

}  // namespace

bool split_holds_end_critical(const rows_context& cx, int32_t j) {
    const junction& jn = mod_data::junction(j);
    if (jn.num_us != 1 || jn.num_ds < 1 || jn.reach_ds(1) < 1) return false;
    if (split_pool_junction(jn.reach_ds(1)) != j) return false;
    const int32_t m = mod_cbnd::nucon(1, jn.reach_ds(1));
    const split_drop sd(cx, m, jn);
    if (!sd.is_found || !(cx.qe(m) > 0.0f)) return false;
    bool is_all_below = true, is_all_lower = true;
    const int32_t pool = sd.pool(is_all_below, is_all_lower);
    if (pool == 0 || sd.is_drowned(pool, is_all_below, is_all_lower)) return false;
    return is_all_below || (is_all_lower && !is_over_drop_weir(cx, m, pool, sd.zc0));
}

bool stage_end_passes_critical(const rows_context& cx, int32_t reach) {
    const reach_un& ru = mod_un_data::reach_un_a(reach);
    if (!ru.is_ds_bnd || ru.is_ds_store || !ru.is_ds_hydro || reach_ds_in_2d(reach)) return false;
    const hydro& h = mod_un_data::hydro_a(ru.hydro_ds);
    if (!h.is_stage_now) return false;
    const int32_t n = mod_cbnd::noded(reach);
    const float q0 = cx.q(n);
    if (!(q0 > 0.0f)) return false;
    const critical_stage_result zc0 = end_critical_stage(cx, n, q0);
    return (zc0.is_found && h.stage < zc0.z) || steep_end_slope(cx, n, h.stage, false) > 0.0f;
}

float junction_fallback(const junction_step_result& sr, float zds, float dzp) {
    const float h = std::min(sr.head_loss, 1.0f);
    if (sr.is_crit && sr.crit_energy > sr.known_energy + h) return sr.crit_wsel;
    float z;
    if (sr.err <= 2.0f * sr.tol) z = sr.wsel;
    else if (sr.err <= 5.0f * sr.tol) z = zds + 0.5f * ((sr.wsel - zds) + dzp);
    else z = zds + 0.95f * dzp;
    if (sr.is_crit) z = std::max(z, sr.crit_wsel);
    return z;
}

int32_t dsbnd_1d_2d(const rows_context& cx, boundary_work& w, int32_t r, int32_t nr) {
    const int32_t n = mod_cbnd::noded(nr);
    const int32_t nsec = mod_ibc::ics2node(n);
    const xs_rating rt = node_rating(w.rating_xs, n);
    const float zr = rt.is_on ? rating_stage(rt, cx.q(n) + cx.dq(n)) : 0.0f;
    const float zb = reach_2d_handover_stage(nr);
    float imposed = zb;
    bool use_rating = false;
    if (rt.is_on) {
        if (!rt.is_raise_only || zb < zr || zb > defined_limit) {
            imposed = zr;
            use_rating = true;
        }
    } else if (zb > defined_limit) {
        // no stage from the area yet (before its first step): the end holds its stage
        imposed = cx.z(n);
    }
    // An area's stage under the end's critical stage does not pull the end below it: the reach
    // passes critical depth into the area, as over a free overfall, and the area takes the flow
    // that depth passes. Drawn down to the area's stage, the end's section stood below its
    // critical depth with several times the velocity of the section above it, and near a dry
    // joint the stage floor made water. The end then holds the critical stage of its flow at
    // the step's start: decided from the step's start (that flow, the area's stage when the
    // step's first solve began) and held through every iteration and redo pass of the step,
    // the flow raised where it rises as reach_2d_critical_flow raises it.
    // A stage that followed the iterate's flow fed on itself at a shallow end (1.4 -> 6 cfs
    // within one step of a 2.5 cfs reach, whose steps then swung between 1 and 4 cfs and ran
    // away at 10-minute steps), and where a compound section's critical stage leaps with the
    // flow it sent the end from one side of the leap to the other, 1.5 ft, at every iteration
    // until the limit. (The held stage leaves a rising flow's end a step behind it; the rows
    // store the tables' change of the areas in plans with 2D areas too, without which a dam
    // break's front into a floodplain lost what its banks' crossings stored.) (A row that
    // follows the critical stage of the iterate's flow through the end's flow column drove a
    // shallow reach's end flow negative within a step: near critical depth the momentum rows'
    // response to the end's stage turns over.) The redo comparison passes over such an end (its
    // stage does not follow the area's), as over a rating curve's.
    // The critical stage here takes the width of the area's rate of change below the table's
    // first point (shallow_width): with the lookup's wedge of a top width a 2.5 cfs reach's end
    // in a 50 ft channel whose first point lay 0.4 ft up stood at 0.4 of its critical depth,
    // at Froude 3.8, and a step's iterations there ran the end's flow from +100 to -93 cfs and
    // the run away (816 % of the water made).
    // The end's stage is its stage at the step's end: held at the critical stage of the step's
    // starting flow it stood a step behind a rising flood, under the critical stage of the
    // flow it passed (a dam break's front into a floodplain: 0.2-0.5 ft under it at 1-minute
    // steps, 1.5-1.8 ft where the critical stage leaps onto the floodplain, the channel's
    // velocity twice that of the section above). On a rising flow the end takes the critical
    // stage of the end-of-step flow of the step's first iterations, then held
    // (reach_2d_critical_flow); a falling flow's end stands at the critical stage of its
    // starting flow, above that of the flow it passes. A flow that did not rise, its end
    // standing within the tolerance of its critical stage at the step's start (nothing for
    // the first solve to draw down), follows as a rising one does, where the first
    // iterations lift that stage past the tolerance.
    const float z_step = reach_2d_step_stage(nr);
    bool is_critical = false;
    if (!use_rating && z_step <= defined_limit && cx.q(n) > 0.0f) {
        const auto stage_of = [&cx, n](float q) -> float {
            const critical_stage_result zc = end_critical_stage(cx, n, q, shallow_width::area_slope);
            return zc.is_found ? zc.z : undefined;
        };
        const float q_crit = reach_2d_critical_flow(nr, cx.q(n), cx.q(n) + cx.dq(n), cx.clock.d_t_end,
                                                    cx.clock.d_dt_hours, cx.z(n), c_iter.tol_ws, stage_of);
        const critical_stage_result zc0 = end_critical_stage(cx, n, q_crit, shallow_width::area_slope);
        if (zc0.is_found && z_step < zc0.z) {
            imposed = zc0.z;
            is_critical = true;
        }
    }
    reach_2d_keep_stage(nr, imposed, use_rating, is_critical);
    if (use_rating) {
        rating_row(cx, r, n, rt.rc.el.v, rt.rc.q.v, rt.rc.num);
    } else {
        skyput(1.0f, r, r);
        cx.b(r) = imposed - (cx.z(n) + cx.dz(n));
    }
    return nsec;
}

void dsbnd(const rows_context& cx, boundary_work& w, int32_t r, int32_t nr) {
    const int32_t n = mod_cbnd::noded(nr);
    const reach_un& ru = mod_un_data::reach_un_a(nr);
    const float th = cx.theta;

    if (ru.is_ds_store || reach_ds_in_2d(nr)) {
        if (reach_ds_in_2d(nr)) {
            dsbnd_1d_2d(cx, w, r, nr);
            return;
        }
        const int32_t s = mod_cbnd::ndcon(1, nr);
        float zd = mod_storage::zsa(s) + th * mod_storage::dzsa(s);
        const xs_rating rt = node_rating(w.rating_xs, n);
        if (rt.is_on) {
            const float zr = rating_stage(rt, cx.q(n) + cx.dq(n));
            zd = rt.is_raise_only ? std::max(zd, zr) : zr;
        }
        if (!steep_end_row(cx, r, n, mod_storage::zsa(s)) && !critical_end_row(cx, r, n, mod_storage::zsa(s))) {
            skyput(th, r, r);
            skyput(-th, r, mod_ccomp::irowzsa(s));
            cx.b(r) = zd - cx.ze(n);
        }
        book_store_flow(s, cx.qe(n), true, slot_of(jct_un::slot_ds_a, nr));
        return;
    }

    if (!ru.is_ds_bnd) {
        const int32_t j = mod_data::reach(nr).jct_ds;
        const junction& jn = mod_data::junction(j);
        const bool is_flow = j >= 1 && j <= jct_un::is_flow_a.ubound() && jct_un::is_flow_a(j) &&
                             (jn.num_us < 1 || jn.reach_us(1) == nr);
        if (is_flow) {
            skyput(th, r, r - 1);
            float rhs = -cx.qe(n);
            for (int32_t k = 1; k <= mod_cbnd::nndcon(nr); ++k) {
                const int32_t m = mod_cbnd::ndcon(k, nr);
                const float sk = mod_cbnd::qsignd(k, nr);
                skyput(sk * th, r, cx.irowz(m) - 1);
                rhs -= sk * cx.qe(m);
            }
            cx.b(r) = rhs;
        } else {
            const int32_t m = mod_cbnd::ndcon(1, nr);
            // the energy-balance option keeps its own row (its fallback gives the critical stage)
            const bool is_energy = mod_un_con::is_junction_standard_step && jn.is_std_step;
            if (!is_energy && critical_end_row(cx, r, n, cx.z(m))) return;
            skyput(th, r, r);
            skyput(-th, r, cx.irowz(m));
            if (is_energy) {
                cx.b(r) = un_j_bckwtr(cx, w, n, m, nr, j) - cx.ze(n);
            } else {
                cx.b(r) = cx.ze(m) - cx.ze(n);
            }
        }
        return;
    }

    if (ru.is_ds_hydro) {
        const hydro& h = mod_un_data::hydro_a(ru.hydro_ds);
        if (h.is_stage_now) {
            // A stage under the end's critical stage does not pull the end below it: the end
            // passes critical depth, as into a sea at low water.
            if (critical_end_row(cx, r, n, h.stage)) return;
            // A stage over the critical stage that cannot hold a steep reach's flow back
            // (under the stage of its jump from normal depth) does not either.
            if (steep_end_row(cx, r, n, h.stage, false)) return;
            // Sea-level rise is not modelled in this engine yet: the stage is used as given.
            skyput(1.0f, r, r);
            cx.b(r) = h.stage - (cx.z(n) + cx.dz(n));
        } else {
            skyput(1.0f, r, r - 1);
            cx.b(r) = h.flow - (cx.q(n) + cx.dq(n));
        }
        return;
    }

    if (ru.is_ds_normal) {
        normal_depth_row(cx, r, n, ru.friction_slope);
        return;
    }

    if (ru.is_ds_rating) {
        rating_row(cx, r, n, ru.rating_stage_a.data(), ru.rating_flow_a.data(), ru.num_rating);
        return;
    }
    // No boundary: nothing is written (job initialisation rejects such a reach).
}

float un_j_bckwtr(const rows_context& cx, boundary_work& w, int32_t n, int32_t m, int32_t nr, int32_t j) {
    const float z = cx.ze(n);
    const junction& jn = mod_data::junction(j);
    const float zds = cx.ze(m);
    const float qus = std::max(cx.qe(n), 0.0f);
    const float qds = std::max(cx.qe(m), 0.0f);
    // Known section: the first node of the junction's first outgoing branch; unknown: the
    // reach's downstream node, over the length of its incoming slot (the last when none matches).
    const int32_t nk = jn.num_ds >= 1 ? mod_data::reach(jn.reach_ds(1)).node_first : node_of(m);
    const int32_t nu = mod_data::reach(nr).node_last;
    int32_t slot = std::max(jn.num_us, 1);
    for (int32_t k = 1; k <= jn.num_us; ++k)
        if (jn.node_us(k) == nu) {
            slot = k;
            break;
        }
    const float len = jn.len_a(std::clamp(slot, 1, 5));
    const float qmax = std::max(qus, qds);
    const float ratio = qmax > 0.0f ? std::clamp(std::min(qus, qds) / qmax, 0.0f, 1.0f) : 0.0f;
    const junction_step_result sr = junction_std_step(w, nk, zds, qds, nu, z, qus, len, true, ratio);
    if (sr.is_balanced) return sr.wsel;
    const float dzp = cx.z(n) - cx.z(m);
    return junction_fallback(sr, zds, dzp);
}

float un_j_bckwtr_split(const rows_context& cx, boundary_work& w, int32_t m, int32_t n, int32_t nr, int32_t j) {
    (void)n;
    (void)nr;
    if (w.split_dz_a.ubound() < j) {
        // One slot per junction of the network, none cached yet.
        const int32_t nj = std::max(static_cast<int32_t>(mod_data::junction.ubound()), std::max(j, 1));
        w.split_time_a.allocate_fill(1, nj, undefined_d);
        w.split_iter_a.allocate_fill(1, nj, -9999);
        w.split_dz_a.allocate(nj);
    }
    if (w.split_time_a(j) == mod_time::d_time_step_end && w.split_iter_a(j) == mod_debug::num_iter)
        return w.split_dz_a(j);
    const junction& jn = mod_data::junction(j);
    // Downstream branch: the outgoing reach with the largest flow (first of equal flows).
    float qbest = -1.0e38f;
    int32_t d = 0;
    float len = 0.0f;
    for (int32_t k = 1; k <= jn.num_ds; ++k) {
        const int32_t rk = jn.reach_ds(k);
        const int32_t dk = mod_cbnd::nodeu(rk);
        if (cx.qe(dk) > qbest) {
            qbest = cx.qe(dk);
            d = dk;
            len = jn.len_a(std::clamp(k, 1, 5));
        }
    }
    float dz = 0.0f;
    if (d >= 1) {
        const float qus = cx.qe(m), qds = cx.qe(d), zds = cx.ze(d);
        float zus = zds;  // a negative flow at either end: equal stages
        if (qus >= 0.0f && qds >= 0.0f) {
            const int32_t nu = jn.num_us >= 1 ? mod_data::reach(jn.reach_us(1)).node_last : node_of(m);
            const junction_step_result sr = junction_std_step(w, node_of(d), zds, qds, nu, cx.ze(m), qus, len, false, 0.0f);
            zus = sr.is_balanced ? sr.wsel : junction_fallback(sr, zds, cx.z(m) - cx.z(d));
        }
        dz = zus - zds;
    }
    w.split_time_a(j) = mod_time::d_time_step_end;
    w.split_iter_a(j) = mod_debug::num_iter;
    w.split_dz_a(j) = dz;
    return dz;
}

void upbnd(const rows_context& cx, boundary_work& w, int32_t r, int32_t nr) {
    const int32_t nf = mod_cbnd::nodeu(nr);
    const reach_un& ru = mod_un_data::reach_un_a(nr);
    const float th = cx.theta;

    if (ru.is_us_store) {
        const int32_t s = mod_cbnd::nucon(1, nr);
        if (reach_us_in_2d(nr)) {
            skyput(1.0f, r, r);
            // an end without a known flow yet holds the flow it has
            const float qbc = reach_2d_upstream_flow(nr);
            cx.b(r) = (qbc > defined_limit ? cx.q(nf) : qbc) - (cx.q(nf) + cx.dq(nf));
            // the area's outflow grows as the end's stage falls below the stage the area held
            // it at: taken in the row, the lag of a flow handed on a step late does not swing
            // the end's small storage; the area settles its outflow to it in the same step
            float k = 0.0f, z_held = 0.0f;
            if (qbc <= defined_limit && reach_2d_upstream_growth(nr, k, z_held)) {
                skyput(k, r, r + 1);
                cx.b(r) -= k * (cx.z(nf) + cx.dz(nf) - z_held);
            }
        } else {
            if (!mod_time::is_ratio_warmup_flow && is_fallen_pond_head(cx, nr, nf, s)) {
                fallen_pond_head_row(cx, r, nf);
                book_store_flow(s, cx.qe(nf), false, slot_of(jct_un::slot_us_a, nr));
                return;
            }
            if (mod_time::is_ratio_warmup_flow || !critical_head_row(cx, r, nr, nf, s, mod_storage::zsa(s))) {
                if (!mod_time::is_ratio_warmup_flow && jet_head_row(cx, r, nr, s)) {
                    book_store_flow(s, cx.qe(nf), false, slot_of(jct_un::slot_us_a, nr));
                    return;
                }
                skyput(th, r, r + 1);
                skyput(-th, r, mod_ccomp::irowzsa(s));
                float rhs = mod_storage::zsa(s) + th * mod_storage::dzsa(s) - cx.ze(nf);
                if (mod_time::is_ratio_warmup_flow) rhs *= 1.0f - mod_time::ratio_warmup_flow;
                cx.b(r) = rhs;
            }
            book_store_flow(s, cx.qe(nf), false, slot_of(jct_un::slot_us_a, nr));
        }
    } else if (ru.is_us_hydro) {
        const hydro& h = mod_un_data::hydro_a(ru.hydro_us);
        if (h.is_stage_now) {
            skyput(1.0f, r, r + 1);
            cx.b(r) = h.stage - (cx.z(nf) + cx.dz(nf));
        } else {
            skyput(1.0f, r, r);
            cx.b(r) = h.flow - (cx.q(nf) + cx.dq(nf));
        }
    } else {
        const int32_t j = mod_data::reach(nr).jct_us;
        const bool is_comb = j >= 1 && j <= jct_un::is_combining_a.ubound() && jct_un::is_combining_a(j);
        if (is_comb) {
            skyput(-th, r, r);
            float sum = 0.0f;
            for (int32_t i = 1; i <= mod_cbnd::nnucon(nr); ++i) {
                const int32_t m = mod_cbnd::nucon(i, nr);
                const float sg = mod_cbnd::qsignu(i, nr);
                skyput(sg * th, r, cx.irowz(m) - 1);
                sum += sg * cx.qe(m);
            }
            cx.b(r) = cx.qe(nf) - sum;
        } else {
            const int32_t m = mod_cbnd::nucon(1, nr);
            // the energy-split option keeps its own row (its fallback gives the critical stage)
            const bool is_energy = j >= 1 && mod_un_con::is_junction_standard_step && mod_data::junction(j).is_std_step;
            if (split_pool_junction(nr) >= 1 && split_pool_row(cx, r, nf, m, mod_data::junction(j))) return;
            skyput(th, r, r + 1);
            skyput(-th, r, cx.irowz(m));
            float delta = 0.0f;
            if (is_energy) delta = un_j_bckwtr_split(cx, w, m, nf, nr, j);
            cx.b(r) = cx.ze(m) - (cx.ze(nf) + delta);
        }
    }
}

namespace {

// Every stored element of row m set to zero, before the row is written anew.
void clear_sky_row(int32_t m) {
    for (int32_t c = m - mod_ccomp::ileft(m); c <= m + mod_ccomp::iright(m); ++c)
        if (skyget(m, c) != 0.0f) skyput(0.0f, m, c);
}

// The sections below the head of reach nr, headed by a storage area, whose flow at the step's
// start ran back up the reach towards the area at more than their tables convey at their stage
// then (a friction slope over one: tens to hundreds of cfs at a few hundredths of a foot), and
// those just below such a section whose flow then, either way, lay as far beyond their
// tables: the momentum row of the segment below each of them becomes its flow held at zero for
// the step. Water a structure from the area put into the reach below ran up through the
// nearly dry sections to the head and back into the area (58-112 cfs round that loop, seeds
// 5 and 25 of the pond generator); the segments' momentum rows, their flow terms dominated by
// the velocity of such a flow through a depth of thousandths of a foot, moved the flows by
// hundredths of a cfs an iteration while their residuals stood at feet of head, every step to
// the iteration limit. With the section's flow held, the segment above drains into its half of
// the section and the segment below into the reach below it, as at a dry front; the section
// wets, or its flow falls within its table, and the row lets go at the next step's start. A
// section of that kind carrying its flow down the reach, with none held above it, keeps its
// rows: there a front from a wet section above runs into it (held, the water from above piled
// up against it in steps that ended at the limit). Decided from the step's start, so that the
// rows keep their form through the step's iterations.
void dry_barrier_rows(const rows_context& cx, int32_t nr) {
    const int32_t nf = mod_cbnd::nodeu(nr), nl = mod_cbnd::noded(nr);
    bool is_above_held = false;
    for (int32_t n = nf + 1; n < nl; ++n) {
        const float q0 = cx.q(n);
        const bool is_candidate = q0 < 0.0f || (q0 > 0.0f && is_above_held);
        is_above_held = is_candidate && is_beyond_its_table(n, cx.z(n), q0);
        if (!is_above_held) continue;
        const int32_t m = cx.irowz(n) + 1;  // the momentum row of the segment below n
        clear_sky_row(m);
        skyput(1.0f, m, cx.irowz(n) - 1);
        cx.b(m) = -(cx.q(n) + cx.dq(n));
    }
}

// Head nf's stage held at the floor the step's end keeps a section at, in place of the first
// segment's momentum row.
void head_floor_row(const rows_context& cx, int32_t nf) {
    const int32_t m = cx.irowz(nf) + 1;  // the first segment's momentum row
    clear_sky_row(m);
    skyput(1.0f, m, cx.irowz(nf));
    cx.b(m) = stage_floor(nf, c_iter.tol_ws) - (cx.z(nf) + cx.dz(nf));
    stage_floor_hold(nf);
}

// The dry head nf of reach nr held at its floor (head_floor_row), and with it each section
// below it down to the first that stood wet at the step's start (its depth then at or over
// head_dry_depth): a run of dry sections under a dry head with nothing entering it holds them
// all at the floor, and the first wet section drains through the last of them as a dry front.
// Left to their momentum rows, the dry sections of a steep stretch below the head passed the
// film the floor keeps on them (2.5 cfs for hours at a hundredth of a foot) and the step's end
// lifted them back: water no boundary brought. Where water enters the head by the step's end
// (q_in > 0) the head alone is held, so that the returning water goes into the first segment:
// held too, the dry sections passed it on to the first wet one within the step, and in the
// next step their momentum rows met that flow over a dry bed (the solver unstable, steps at
// the iteration limit).
void dry_head_floor_rows(const rows_context& cx, int32_t nr, float q_in) {
    const int32_t nf = mod_cbnd::nodeu(nr), nl = mod_cbnd::noded(nr);
    head_floor_row(cx, nf);
    if (q_in > 0.0f) return;
    for (int32_t n = nf + 1; n < nl && cx.z(n) - cx.sections(n).z_min < head_dry_depth(); ++n) head_floor_row(cx, n);
}

}  // namespace

// The least bed slope of a segment above a reach's last that takes the fall row.
constexpr float steep_fall_slope = 0.015f;

// The segments of a reach whose downstream end is a boundary of its own (a normal depth, a
// rating curve, a stage series) that fall to a backed-up section: at the step's start the
// lower section's stage stood under the bed of the upper one, both carried water down the
// reach, and the lower section's conveyance at that stage, at the half share the segment's mean
// conveyance gives it, carries the upper section's flow on the least slope the water surface
// can have (from the upper section's bed down to the lower stage), so that the segment's
// momentum row balances with the upper section dry (the end's whole conveyance as the test
// moved a split of natural sections at 20 cfs from 0.0001 % to 0.13 %). Left to that row, the
// upper section stood at its floor passing the flow at Froude numbers of 20 to 90, the section
// above it was drained under its bed at every iteration to the iteration limit, and the reach
// passed twice the water entering it (4.8 to 49 % of the water made under a steady inflow at
// the last segment; 8-60 % at the foot of a steep stretch further up, inflow-stop seeds 99,
// 109, 128, 136). The upper section then passes its flow at its normal depth on the segment's
// bed slope, Q = K(Z) sqrt(s), linearised as a normal-depth end's row, in place of the
// segment's momentum row; the lower section keeps its rows. Above the last segment only where
// the lower section also stood deeper than the upper one, a pool under a film (a section of a
// steep stretch running at its own shallow depth under a deeper one above it is no pool, and
// there the row held the film on the lower section instead: seed 183's steady flow, 0.18 %),
// and only where the segment falls at more than steep_fall_slope: in the natural rivers'
// reaches, whose segments into such pools fall at 0.008-0.011 with the upper section 1.5-3 ft
// deep and subcritical, the row moved a sixth of the seeds and lost five of 500 (435 to exit 3).
// Not in a reach where a section has been a control (the supercritical stretches' rows hold
// such a segment), nor in reaches a storage area heads, nor over a structure. Decided from the
// step's start, so that the rows keep their form through the step's iterations; written after
// the reaches', structures' and storage areas' rows.
void fall_end_segment_rows(const rows_context& cx) {
    if (mod_q1d::is_q1d || mod_time::is_ratio_warmup_flow) return;
    const float th = cx.theta;
    for (int32_t nr = 1; nr <= mod_cbnd::nrch; ++nr) {
        const reach_un& ru = mod_un_data::reach_un_a(nr);
        if (ru.is_us_store || !ru.is_ds_bnd || ru.is_ds_store || reach_ds_in_2d(nr) || mod_un_data::is_modpuls_routed(nr))
            continue;
        const int32_t nf = mod_cbnd::nodeu(nr), nlast = mod_cbnd::noded(nr) - 1;
        if (nlast < nf || segment_rules::control_of(nf).has_control) continue;
        for (int32_t n = nf; n <= nlast; ++n) {
            const float bed_up = cx.sections(n).z_min, bed_dn = cx.sections(n + 1).z_min, z_dn = cx.z(n + 1);
            const float len = mod_ccomp::dxequiv(n);
            if (!(z_dn < bed_up) || !(bed_up > bed_dn) || !(len > 0.0f) || is_structure_after(n)) continue;
            if (!(cx.q(n) > 0.0f) || !(cx.q(n + 1) > 0.0f)) continue;
            if (n < nlast && !(z_dn - bed_dn > cx.z(n) - bed_up && bed_up - bed_dn > steep_fall_slope * len)) continue;
            const cvar_values dn0 = cvar(0.0f, cx.q(n + 1), z_dn, n + 1);
            if (!(0.5f * std::sqrt((bed_up - z_dn) / len) * (dn0.cch + dn0.cv) > cx.q(n))) continue;
            const float f = std::sqrt((bed_up - bed_dn) / len);
            const cvar_values cv = cvar(0.0f, cx.qe(n), cx.ze(n), n);
            const int32_t m = cx.irowz(n) + 1;  // the segment's momentum row
            clear_sky_row(m);
            skyput(th, m, cx.irowz(n) - 1);
            skyput(-th * f * (cv.dcc + cv.dcv), m, cx.irowz(n));
            cx.b(m) = f * (cv.cch + cv.cv) - cx.qe(n);
        }
    }
}

// Whether section n of a reach, dry at the step's start, is one a lateral structure's tailwater
// takes in, where at the step's start the structure could pass water: its lowest opening under
// its storage area's stage (a structure from a reach counts as open).
static bool is_open_lateral_tailwater_section(int32_t n) {
    for (const lw_un_rec& s : mod_lw_un::rec_a) {
        if (s.tw != lw_un_side::reach) continue;
        bool is_in = false;
        for (const int32_t node : s.su.tw.node)
            is_in = is_in || (node >= mod_tepo::node2ics.lbound() && node <= mod_tepo::node2ics.ubound() &&
                              mod_tepo::node2ics(node) == n);
        if (!is_in) continue;
        if (s.hw != lw_un_side::storage_area) return true;
        const int32_t a = s.in.hw.nst;
        const float lowest = std::min({s.el_outside, s.su.elmin_gate, s.su.elmin_clv});
        if (a < 1 || a > mod_storage::nsa || !(lowest > mod_storage::zsa(a))) return true;
    }
    return false;
}

// The sections inside reach nr, a reach a storage area heads, below its second, that stood dry at
// the step's start (their depth under head_dry_depth) and that the last iteration of the step
// before lifted back to their floor: the segment below such a section takes the section's stage
// held at the floor in place of its momentum row for this step, and the two continuity rows about
// it pass the water that reaches it on down the reach, as a dry front. Left to the momentum rows,
// the solve asked the dry section to stand under its bed at every iteration of the step (0.49 ft
// under a 0.01 ft floor, with 98 cfs running down to it from a weir's entry above), the floor
// lifted it back, and the step ended at the iteration limit with the segments' continuity unmet
// about it: water the floor made (0.24 % and 0.88 % of the volumes two ponds let through). Decided from the step's start and the step before, so that
// the rows keep their form through the step's iterations; a section so held is not lifted in the
// step, so the next step gives it back its momentum row. Not above a structure, nor at a dry pool
// between wet neighbours standing above it (is_dry_pool_at_start): water runs into such a section
// from both sides, and the step's iterations fill it. Nor at the section below the head: the head's
// segment meets the pond's row and the weirs into the head section, and held there the dry section
// passed them water from below that it did not hold (0.86 cfs up a drained reach over a weir into
// its pond, the books 0.024 -> 0.049 % off).
static void pushed_dry_section_rows(const rows_context& cx, int32_t nr) {
    for (int32_t n = mod_cbnd::nodeu(nr) + 2; n < mod_cbnd::noded(nr); ++n)
        if (cx.z(n) - cx.sections(n).z_min < head_dry_depth() && was_pushed_under_floor(n) && !is_structure_after(n) &&
            !is_dry_pool_at_start(n))
            head_floor_row(cx, n);
}

// Below a head held dry and shut this step (is_dry_store_head), the run of sections of reach nr
// from the second down that stood dry at the step's start (their depth under head_dry_depth)
// with the water surface of the section below under their bed: each such section's stage is
// held at its floor in place of the momentum row of the segment below it, for the step, as the
// head's. Nothing enters such a section from above (the head is shut) nor from below (the
// water there stands under its bed), so it stays dry through the step. Left to the segment's
// momentum row, the solve drew it under its floor at iteration after iteration while the reach
// below drained, the floor lifted it back, and the changes that lift measured (and the depth it
// left unsettled) kept the step from converging: every step at the iteration limit once the
// pond had fallen below the head's bed (the section below the head lifted 0.005 ft an iteration
// at a 0.01 ft tolerance, a three-iteration cycle with the section below it). The run stops
// above the reach's last section's segment, at a structure, and at a section a lateral
// structure's tailwater takes in while that structure could pass water. Decided from the
// step's start, so that the rows keep their form through the step's iterations.
static void shut_head_dry_run_rows(const rows_context& cx, int32_t nr) {
    for (int32_t n = mod_cbnd::nodeu(nr) + 1; n + 1 < mod_cbnd::noded(nr); ++n) {
        const float bed = cx.sections(n).z_min;
        if (!(cx.z(n) - bed < head_dry_depth()) || !(cx.z(n + 1) < bed) || is_structure_after(n) ||
            is_open_lateral_tailwater_section(n))
            return;
        head_floor_row(cx, n);
    }
}

// The reach heads held dry this step (is_dry_store_head, from the step's start, as upbnd
// decides it): the first segment's momentum row becomes the head's stage held at the floor
// the step's end keeps a section at (stage_floor: held lower, the step's end lifted it by a
// tenth of the tolerance every step, water no boundary brought). With the head shut (Q = 0) and its stage held, the
// segment's continuity row drains the second section's half of the segment into the reach
// below it, as a dry front; the momentum row had no flow left to carry between a dry head and
// the section below. Written after every row builder, so that nothing adds to the row after.
void store_head_dry_rows(const rows_context& cx) {
    if (mod_q1d::is_q1d || mod_time::is_ratio_warmup_flow) return;  // as upbnd: no such row then
    for (int32_t nr = 1; nr <= mod_cbnd::nrch; ++nr) {
        const reach_un& ru = mod_un_data::reach_un_a(nr);
        if (!ru.is_us_store || reach_us_in_2d(nr) || mod_un_data::is_modpuls_routed(nr)) continue;
        const int32_t nf = mod_cbnd::nodeu(nr);
        if (nf >= mod_cbnd::noded(nr)) continue;
        const int32_t s = mod_cbnd::nucon(1, nr);
        if (is_dry_store_head(cx, nf, mod_storage::zsa(s))) {
            head_floor_row(cx, nf);
            shut_head_dry_run_rows(cx, nr);
        }
        pushed_dry_section_rows(cx, nr);
        dry_barrier_rows(cx, nr);  // rows of other segments, from the step's start alone
    }
}

// The heads of reaches fed by a flow series that stood dry at the step's start (their depth
// under head_dry_depth) with no water entering them then: the first segment's momentum row
// becomes the head's stage held at the floor the step's end keeps a section at, as for a dry
// head below a storage area. The series' row keeps the head's flow, none while the series
// brings nothing, and the first segment's continuity row drains the second section's half of
// the segment into the reach below, as a dry front. Left to its momentum row, the head was
// drawn under the floor at every step while the segment drained, and the step's end lifted it
// back: water no boundary brought, several cfs running on for hours below a dry head. Where
// the series brings water again at the step's end, the first step's water goes into the
// segment's continuity (the second section rises), and the momentum row takes the head from
// the next step on: from a head a hundredth of a foot deep, with the reach below drained,
// the momentum row raised it by a fraction of its depth an iteration, and the step ended at
// the iteration limit with the head a foot under the section below it. Decided from the
// step's start, so that the rows keep their form through the step's iterations; written after
// every row builder. A head that stood wet at the step's start takes the same rows from the
// iteration after one that lifted it from under its invert, to the step's end, where the series
// brings nothing by the step's end: the inflow stopped within the step (or a step or two
// before) and the head drains dry. Left to its momentum row, the solve asked the head to stand
// a foot under its bed at every iteration, the floor lifted it back, and the step ended at the
// iteration limit with its continuity unmet (0.1-0.6 % of the water made in one or two steps,
// inflow seeds 25, 87 and 154); held at the floor, the first segment passes the water the head
// held on down the reach.
void stopped_inflow_head_rows(const rows_context& cx) {
    if (mod_q1d::is_q1d || mod_time::is_ratio_warmup_flow) return;
    for (int32_t nr = 1; nr <= mod_cbnd::nrch; ++nr) {
        const reach_un& ru = mod_un_data::reach_un_a(nr);
        if (!ru.is_us_hydro || mod_un_data::is_modpuls_routed(nr)) continue;
        const int32_t nf = mod_cbnd::nodeu(nr);
        if (mod_un_data::hydro_a(ru.hydro_us).is_stage_now || nf >= mod_cbnd::noded(nr)) continue;
        const float q_in = mod_un_data::hydro_a(ru.hydro_us).flow;
        const bool is_dry_at_start = !(cx.q(nf) > 0.0f) && cx.z(nf) - cx.sections(nf).z_min < head_dry_depth();
        if (!is_dry_at_start && !(!(q_in > 0.0f) && is_lifted_in_step(nf))) continue;
        dry_head_floor_rows(cx, nr, q_in);
    }
    // The heads of a split's outgoing reaches that stand on a sill above the split's pool, shut
    // (split_pool_row), and stood dry at the step's start: the same row. Left to its momentum
    // row, the dry head was drawn under its floor while the segment below drained and the
    // step's end lifted it back, and the section below went on passing about half the reach's
    // first flow for hours (11.5 cfs out of a reach shut at 20 cfs), every step at the iteration
    // limit there.
    for (int32_t nr = 1; nr <= mod_cbnd::nrch; ++nr) {
        const reach_un& ru = mod_un_data::reach_un_a(nr);
        if (ru.is_us_store || ru.is_us_hydro || mod_un_data::is_modpuls_routed(nr)) continue;
        const int32_t nf = mod_cbnd::nodeu(nr);
        if (nf >= mod_cbnd::noded(nr) || !(cx.z(nf) - cx.sections(nf).z_min < head_dry_depth())) continue;
        if (is_split_head_shut(cx, nr, nf)) dry_head_floor_rows(cx, nr, 0.0f);
    }
}

int32_t usb_store_row(int32_t r) {
    if (mod_cbnd::iustyp(r) != mod_cbnd::end_type_storage_area) return 0;
    return mod_ccomp::irowzsa(mod_cbnd::nucon(1, r));
}

void usb457(const rows_context& cx) {
    if (mod_misc::no45_usb457) return;
    // Once the run has broken down no equations are built and none are solved: the rows
    // still hold what the last elimination left in them, which is no equation, and adding
    // them would reach outside the profile of the boundary row.
    if (mod_misc::is_unstable) return;
    mod_misc::no45_usb457 = true;
    for (int32_t r = 1; r <= mod_cbnd::nrch; ++r) {
        const reach_un& ru = mod_un_data::reach_un_a(r);
        // A stage-and-flow series holds the stage until its switch time: it needs the
        // combination as much as a stage series (its stage row has no flow pivot).
        const bool is_stage = ru.is_us_hydro && (ru.is_us_stage || ru.is_us_stage_flow);
        if (!mod_data::reach(r).is_store_us && !is_stage) continue;
        const int32_t c = cx.irowz(mod_cbnd::nodeu(r));
        add_row(c - 1, mod_cbnd::iustyp(r) == mod_cbnd::end_type_storage_area ? usb_store_row(r) : c);
        mod_misc::no45_usb457 = false;
    }
}

}  // namespace wep
