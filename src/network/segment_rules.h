// The segment rows' shared parts: the quantities of a segment's ends, the records of the
// choices the rows make on the flow's state (by section, kept from step to step), the small
// helpers of the momentum row that the row of the segment loop and the rules' files both
// take, and the rules' routines, each in a file of its own (see README.md). Internal to
// network_segment_rows.cpp and the rules' files.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "network/network_segment_rows.h"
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

// Quantities of one end of a segment, from the property lookup at Qe, Ze.
struct end_state {
    cvar_values p;      // properties at the section
    float q = 0.0f;     // flow estimate Qe (zero replaced by 1e-12 or 1e-10)
    float z = 0.0f;     // stage estimate Ze
    float c = 0.0f;     // total conveyance
    float phi = 1.0f;   // channel share of the conveyance
    float a = 0.0f;     // total flow area
    float da = 0.0f;    // total flow top width
    float dc = 0.0f;    // d(c)/dz
    float v = 0.0f;     // mean velocity
    float beta = 1.0f;  // momentum coefficient
    float sf = 0.0f;    // friction slope
    float fr = 0.0f;    // Froude number
    bool is_still = false;  // the flow estimate is zero or within its stand-in's size (1e-10), over a film
    // the tables' change of the section's areas over the step, where the rows' linearised
    // storage is not that change (section_storage_change)
    bool is_linear_storage = true;
    float d_area_ch = 0.0f;  // channel area (ft2)
    float d_area_ob = 0.0f;  // overbank and storage areas (ft2)
};

// Whether the rows of reach `reach` store the tables' change of the areas where a stage
// crosses an elevation (section_storage_change).
inline bool is_table_storage(int32_t reach) {
    return reach > 0 && !mod_cxs::is_xs_tab && !mod_q1d::is_q1d && mod_ccomp::storage_range_a.allocated();
}

// Whether the plan's segment rows take the wetting-front marks (front_marked): no structure,
// interior boundary or storage area rewrites them after the segment rows (their rows keep
// their own books of the points).
inline bool is_front_marks_plan() { return mod_un_data::kib_total < 1 && mod_ibc::nibc < 1 && mod_storage::nsa < 1; }

// How the segment's averaged friction slope, by the method the momentum residual takes,
// moves with each end's conveyance, relative to the arithmetic mean's half share (1 for the
// arithmetic mean): multipliers of the friction terms of the momentum row's stage
// derivatives, which are written for the arithmetic mean.
struct friction_weights {
    float k1 = 1.0f, k2 = 1.0f;
    float q1 = 1.0f, q2 = 1.0f;  // the same for each end's flow
};
friction_weights conveyance_weights(int32_t method, const end_state& e1, const end_state& e2);

// The friction and inertia a segment's momentum row takes (see segment_lean.cpp).
struct upwind_friction {
    float sf = 0.0f;           // friction slope of the segment
    float fr_red = 1.0f;       // inertia reduction of the segment
    bool is_upwinded = false;  // the friction leans to one end
    friction_weights w;        // multipliers of the friction derivatives (1: the centred rows)
};
constexpr double centred_friction_limit = 2.0;
// The measure phi of how strongly friction holds a segment's flow against the inertia left to
// it, c (1 - r Fr^2, or 1 for friction alone): half the segment's length times the stage
// derivative of the two ends' friction slopes, over c (the size of the downstream end's, whose
// flow may run back up the segment: is_backwater_tip_at_start).
inline double friction_measure(const end_state& e1, const end_state& e2, float dxe, double c) {
    const double dsf_dz = static_cast<double>(e1.sf) * e1.dc / e1.c + std::fabs(static_cast<double>(e2.sf)) * e2.dc / e2.c;
    return dxe * dsf_dz / (2.0 * c);
}
// The Froude number above which a section's flow counts as critical where the supercritical
// controls are decided (the flow leaving a control).
constexpr float critical_froude = 0.99f;
// The choices of a segment's rows on the flow's state, made at the step's first iteration and
// held through its iterations, by the segment's upstream section: the share of the mean in
// the friction of a segment that leans (0.5: the centred friction) and the share of the
// inertia terms it keeps (1: in full), with the choice of the step before, from which the
// step's own choice is relaxed (see segment_upwind_friction). Kept from step to step: psi,
// inertia, is_chosen (the step's choice, the next step's last_*), last_psi, last_inertia,
// has_last.
struct lean_of_step {
    double stamp = -1.0e300;  // the step of the choice
    double psi = 0.5;
    float inertia = 1.0f;
    bool is_chosen = false;  // made in the step `stamp` (a segment without friction makes none)
    double last_psi = 0.5;
    float last_inertia = 1.0f;
    bool has_last = false;  // the step before made a choice to relax from
};

// The choices of a segment are made within the step's first iterations (see
// segment_step_choice.cpp).
constexpr int32_t last_choosing_iteration = 3;

// Where a segment lies, for the rules that look along its reach (runs_fast_into_control).
struct segment_at {
    const rows_context& cx;
    int32_t reach, i, n, ics_last;
};

double lean_share(double phi);
void lean_friction(upwind_friction& u, const end_state& e1, const end_state& e2, float sf, double psi, bool downstream);
void new_step_choice(lean_of_step& lean, double step_end);
void make_step_choice(const end_state& e1, const end_state& e2, float dxe, float fr_red, bool may_lean,
                      lean_of_step& lean, const segment_at& at);
float inertia_fade(const end_state& e1, const end_state& e2, float fr_red);
bool runs_fast_into_control(const rows_context& cx, int32_t reach, int32_t i, int32_t n, int32_t ics_last);
upwind_friction supercritical_friction(const end_state& e1, const end_state& e2, float sf, float dxe, float fr_red,
                                       lean_of_step& lean, double step_end);
extern bool last_step_converged;

bool is_backwater_tip_at_start(const end_state& e1, const end_state& e2, float dxe, int32_t iteration, int32_t reach);

// The friction and inertia of a subcritical segment, chosen once a step and held (the hold
// below; the choice in segment_step_choice.cpp), written into u, which holds the centred
// rows' (sf, fr_red, no lean, unit weights) when it is called: the record stays in the
// caller's place, whose fields the rows then read one by one (a record returned and copied
// whole was read back as wider words than it had just been written in, at every segment).
[[gnu::always_inline]] inline
void segment_upwind_friction(upwind_friction& u, const end_state& e1, const end_state& e2, float sf, float dxe,
                             float fr_red, bool may_lean, lean_of_step& lean, double step_end,
                             const segment_at& at) {
    if (lean.stamp != step_end || mod_ccomp::iter_last_time_step == 0) [[unlikely]]
        new_step_choice(lean, step_end);
    if (!lean.is_chosen) [[unlikely]] {
        if (mod_ccomp::iter_last_time_step > last_choosing_iteration) return;
        if (!(e1.sf > 0.0f && e2.sf > 0.0f && e1.q > 0.0f && e2.q > 0.0f && e1.c > 0.0f && e2.c > 0.0f) &&
            !is_backwater_tip_at_start(e1, e2, dxe, mod_ccomp::iter_last_time_step, at.reach))
            return;
        make_step_choice(e1, e2, dxe, fr_red, may_lean, lean, at);
    }
    // A choice made holds for the rest of the step while both ends convey and the flow at
    // the upstream end, the end the friction leans to, runs down: where the flow at the
    // downstream end stands near zero (the stagnation point of a backwater into a tributary,
    // a flow turning on the tide) it changes sign between the iterations, and rows that took
    // the choice only on the iterates' flows running down at both ends would switch their
    // friction and inertia at every crossing. Where the upstream end's flow runs back the
    // lean towards it has no ground, and the segment keeps the rows' own terms.
    if (!(e1.c > 0.0f && e2.c > 0.0f && e1.q > 0.0f)) return;
    u.fr_red = fr_red * lean.inertia;
    if (!may_lean || !(lean.psi < 0.5)) return;
    lean_friction(u, e1, e2, sf, lean.psi, false);
}

// The critical-depth condition of a control at the top of a supercritical stretch, carried
// down the stretch: aq dQ + az dZ = rho on the corrections of the node it has reached. At
// each segment the condition and the segment's continuity and momentum rows (J x = b over the
// columns Q1, Z1, Q2, Z2) are three equations in which node 1 is eliminated, leaving one
// condition on node 2 to carry on; the other two keep the segment's two rows. Either the
// continuity and momentum rows stay and the condition is carried through them, or the
// condition takes the momentum row's place and the momentum row, node 1 eliminated by the
// condition and the continuity row, is carried on: whichever pair holds node 1 the better
// (next to critical flow the momentum row alone loses its hold on node 1). The equations are
// the same either way: the supercritical stretch keeps every row of its own, and the
// condition ends in the place of the one row that the supercritical flow does not need.
struct control_condition {
    bool is_active = false;
    double aq = 0.0, az = 0.0, rho = 0.0;
    double prev_aq = 0.0, prev_az = 0.0, prev_rho = 0.0;  // the condition on the node before
    struct row {
        double c1, c2, c3, c4, b;
    };
    void start(const critical_stage_result& zc, float theta, float z_now) {
        is_active = true;
        aq = -static_cast<double>(theta) * zc.dz_dq;
        az = theta * zc.stage_weight;
        rho = static_cast<double>(zc.z) - z_now;
    }
    enum class carried { failed, through, in_place };
    // in_place: the segment's momentum row is to be replaced by the condition on node 1
    // (prev_aq, prev_az, prev_rho).
    carried carry(const row& cont, const row& mom);
};

std::vector<control_condition>& end_conditions();
control_condition& pending_end_condition(int32_t reach);
bool supercritical_end_takes_condition(const rows_context& cx, int32_t reach);

// Whether a section is a control (0 no, 1 a supercritical stretch below, 2 a jump within the
// segment below), and the step that decided it, by section (sized before the reaches' rows
// are written; a section beyond the store is decided at every iteration).
struct section_control {
    double stamp = -1.0e300;
    int kind = 0;
    lean_of_step lean;  // the friction of the segment below, where it lies in a supercritical stretch
    lean_of_step sub_lean;  // the same where it does not
    double storage_stamp = -1.0e300;  // the step that set the leaning storage's share of the segment below
    float storage_share = 0.0f;
    double end_stamp = -1.0e300;  // the step that decided whether a supercritical stretch ends below
    bool is_end = false;
    // By the first section of a run of segments (see `friction_may_lean`): the step that last
    // measured the run's depths, the steps measured (counted up to 3), the steps in a row up to
    // it whose depths alternated, whether those began in the first step's depths, and whether
    // the run's friction may lean.
    double alternation_stamp = -1.0e300;
    int32_t alternation_measures = 0;
    int32_t alternating_steps = 0;
    bool is_startup_alternation = false;
    bool has_alternated = false;
    // By the first section of a reach: a section of the reach has been a control (kind)
    bool has_control = false;
    // the plan's inertia reduction of the segment below, and the step that set it
    double fr_red_stamp = -1.0e300;
    float fr_red = 1.0f;
    // whether friction governs the segment below where it lies in a supercritical stretch
    // (friction_governs), and the step that decided it
    double governs_stamp = -1.0e300;
    bool governs = false;
    // by a control: whether the supercritical stretch below it runs to the reach's end, and
    // the step that decided it
    double to_end_stamp = -1.0e300;
    bool to_end = false;
    // by a control: the flow form of its critical condition held through a step
    critical_form_hold flow_form;
    // whether the section holds its critical stage as no control does (critical_floor), and
    // the step that decided it
    double floor_stamp = -1.0e300;
    bool is_floor = false;
};
std::vector<section_control>& section_controls();
section_control& control_of(int32_t ics);

float leaning_storage_share(section_control& ctl, const upwind_friction& uf, const end_state& e1, const end_state& e2,
                            float dxe, bool sub, double step_end, int32_t i, int32_t ics_last);
bool friction_may_lean(const rows_context& cx, section_control& run, int32_t ics_first, int32_t ics_last,
                       int32_t node_first);
bool friction_governs(const end_state& e2, float dxe);
bool supercritical_to_end(const rows_context& cx, int32_t reach, int32_t n, int32_t node_last);
// The test of the rows' centred storage at point m of a reach whose last point is m_last
// (segment_wetting_front.cpp): the flow reaching m from above and leaving it below over the
// step's estimate, and whether m falls while the point above it rises and more water reaches
// it than leaves it (each beyond round-off).
struct centring_flows {
    bool is_failed = false;
    float q_in = 0.0f, q_out = 0.0f;
};
// (inline: the front tests ask it of points all along the reaches, and the call returned its
// record through memory)
inline centring_flows centring_fails_at(const rows_context& cx, int32_t m, int32_t m_last) {
    constexpr float noise = 16.0f * std::numeric_limits<float>::epsilon();
    centring_flows f;
    if (!(cx.dz(m) < 0.0f && cx.dz(m - 1) > 0.0f) || m > m_last) return f;
    if (!(-cx.dz(m) > noise * std::fabs(cx.z(m)) && cx.dz(m - 1) > noise * std::fabs(cx.z(m - 1)))) return f;
    if (!(cx.q(m - 1) > 0.0f)) return f;
    const float theta = cx.theta;
    const int32_t below = m < m_last ? m + 1 : m;
    f.q_in = cx.q(m - 1) + theta * cx.dq(m - 1);
    f.q_out = cx.q(below) + theta * cx.dq(below);
    f.is_failed = f.q_in - f.q_out > noise * std::fabs(f.q_in);
    return f;
}
bool is_centring_failed(const rows_context& cx, int32_t m, int32_t ics_m, int32_t m_last);
bool is_drained_ahead_of_front(const rows_context& cx, const end_state& head, int32_t m, int32_t ics_m, int32_t m_last);
bool front_marked(const rows_context& cx, const end_state& e1, const end_state& e2, int32_t reach, int32_t i, int32_t n,
                  int32_t node_last, float dxe);

// The momentum row of a segment as written, with its parts in the mean area AA: the row's
// coefficients and right-hand side move with AA as q1 + AA dq1 and so on, and its stage
// columns hold dAA/dz = DA/2 of each end times theta P (P = (Z2 - Z1)/DXE + friction slope).
// Kept for the segment above a section that may be a control at this step (its flow critical
// or faster, or a control by its latest decision: this step's once made, else the step's
// before), whose row is written again with another area where the section is a control.
struct approach_row {
    int32_t segment = -1;  // the segment's upstream section (-1: none)
    int32_t row = 0;
    float qm1 = 0.0f, zm1 = 0.0f, qm2 = 0.0f, zm2 = 0.0f, b = 0.0f;
    float dq1 = 0.0f, dz1 = 0.0f, dq2 = 0.0f, dz2 = 0.0f, db = 0.0f;
    float theta_p = 0.0f, a1 = 0.0f, a2 = 0.0f, da1 = 0.0f, da2 = 0.0f;
};
void write_approach_row(const rows_context& cx, const approach_row& a, float g);

// Whether section i is a control at this step (see segment_steep_control.cpp): decided at the
// step's first iteration that reaches it (steep_stretch_decision), then the decision held.
void steep_stretch_decision(critical_stage_result& zc, const rows_context& cx, section_control& ctl, int32_t i,
                            int32_t n, bool may_start, bool in_stretch, const end_state& e1, const end_state& e2,
                            float bed_fall, float prev_bed_slope, float dxe, float sf, float g);
// Written into zc, a fresh record (no control) when it is called: where the decision holds and
// the section is no control, the record is left as it is (returned and copied whole, it was
// read back as wider words than it had just been written in, at every segment).
[[gnu::always_inline]] inline
void steep_stretch_control(critical_stage_result& zc, const rows_context& cx, section_control& ctl, int32_t i,
                           int32_t n, bool may_start, bool in_stretch, const end_state& e1, const end_state& e2,
                           float bed_fall, float prev_bed_slope, float dxe, float sf, float g) {
    const double step_end = cx.clock.d_t_end;
    if (ctl.stamp == step_end) {
        if (ctl.kind != 0 && !in_stretch && e1.q > 0.0f) zc = critical_stage(cx.sections(i), i, cx.qe(n));
        return;
    }
    steep_stretch_decision(zc, cx, ctl, i, n, may_start, in_stretch, e1, e2, bed_fall, prev_bed_slope, dxe, sf, g);
}

// Whether section i, no control, holds its critical stage at this step (see
// segment_critical_floor.cpp): looked for at each of the step's first iterations
// (last_choosing_iteration) until found, then held; a floor of the step before is decided
// again at the step's first iteration within its band. may_hold: the segment above kept less
// than its full inertia (or the segment below gives flow to a lateral structure into a 2D area:
// is_drawn, where the flow need not gain energy into the section) and ran subcritical at its
// upper end, the section heads no segment
// into a 2D area, lies inside no supercritical stretch and is no control, and the plan takes no
// Froude reduction; z_above, v_above: the stage and velocity at the section above. A floor stays one
// down to held_floor_froude and within held_floor_head_share of the critical velocity head (the
// steep-stretch control's band).
constexpr float held_floor_froude = 0.9f;
constexpr float held_floor_head_share = 0.3f;
bool critical_floor_decision(const rows_context& cx, section_control& ctl, int32_t i, int32_t n, bool at_start,
                             float energy_above, const end_state& e1, const end_state& e2,
                             float bed_fall, float dxe, float sf, float g, bool is_drawn);
[[gnu::always_inline]] inline
bool critical_floor(const rows_context& cx, section_control& ctl, int32_t i, int32_t n, bool may_hold,
                    float z_above, float v_above, const end_state& e1, const end_state& e2, float bed_fall,
                    float dxe, float sf, float g, bool is_drawn) {
    const bool at_start = is_new_choice(ctl.floor_stamp, cx.clock.d_t_end);
    if (!at_start && (ctl.is_floor || mod_ccomp::iter_last_time_step > last_choosing_iteration)) return ctl.is_floor;
    // a floor starts past critical and stays one down to its band's Froude number
    if (!(may_hold && e1.fr > (at_start && ctl.is_floor ? held_floor_froude : 1.0f))) [[likely]] {
        ctl.is_floor = false;
        return false;
    }
    return critical_floor_decision(cx, ctl, i, n, at_start, z_above + 0.5f * v_above * v_above / g, e1, e2, bed_fall,
                                   dxe, sf, g, is_drawn);
}

// The scalars of one segment that its momentum row's stage columns are built from.
struct stage_scalars {
    float g, theta;
    float tdxe;   // theta / DXE
    float gaa;    // g times the mean area
    float dzs;    // Z2 - Z1
    float slope;  // friction slope used plus the loss slope
};

// The flow and stage columns of a segment's momentum row with its flow brackets (the friction
// derivative terms of each end's flow).
struct momentum_columns {
    float qm1, zm1, qm2, zm2;
    float brack1, brack2;
};

// The stage columns of the momentum row from the friction derivative terms bz1, bz2 of the
// ends' stages.
[[gnu::always_inline]] inline void stage_terms(const stage_scalars& s, const end_state& e1, const end_state& e2, float bz1,
                                               float bz2, float& zm1, float& zm2) {
    const float g = s.g, theta = s.theta, tdxe = s.tdxe, gaa = s.gaa, dzs = s.dzs, slope = s.slope;
    zm1 = 0.5f * g * dzs * e1.da * tdxe - gaa * tdxe - theta * gaa * bz1 + 0.5f * theta * g * e1.da * slope;
    zm2 = gaa * tdxe + 0.5f * g * dzs * e2.da * tdxe - theta * gaa * bz2 + 0.5f * theta * g * e2.da * slope;
}

// The loss slope's derivative with the flow at end e, svh / Q from the loss slope's term svh of
// that end. The loss slope is made of the ends' velocity heads, V^2 / 2g, whose derivatives with
// an end's flow, 2 V / (2g A), vanish where that flow is zero. The quotient's stand-in flow there
// (1e-10) does not give that: in a contraction the term of the lower end is twice the whole
// slope, the upper end's velocity head in it, and water running up the reach at the upper end
// over a still lower end made the flow column of that end -4e7 (the iterations then ran away).
// A flow no larger than the stand-in is still here too: with the term zero at zero alone, the
// iterations took such an end's flow to +-1e-9 ... 1e-13, the column growing as one over it to
// 1e11 until a step's solve failed.
// An end whose section stood no more than still_film_depth over its invert at the step's start
// is not still here: its film holds almost no water, and the rows' own term, large over the
// stand-in, holds its flow at zero through the step. With the term zero there, the first solve
// drew a few cfs up the reach out of a film a hundredth of a foot deep (a pond seed's section
// at 99.58 ft over a 99.57 ft invert, its flow to -2.9 cfs at 170 times its critical flow); the
// stage stayed at its floor and the segment below kept its row's residual at 680 tolerances to
// the iteration limit.
inline constexpr float still_film_depth = 0.1f;
inline float velocity_head_flow_term(float svh, const end_state& e) { return e.is_still ? 0.0f : svh / e.q; }

// The friction and velocity-head bracket of a momentum row's flow column at end e, with its
// friction weight w and velocity-head slope term svh, and of its stage column, with the
// conveyance weight k: the derivatives of the mean the rows' residual takes.
inline float friction_flow_term(float w, const end_state& e, float svh) {
    return w * (1.0f / e.q - e.p.dcf / e.p.cf) * e.sf + velocity_head_flow_term(svh, e);
}
inline float friction_stage_term(float k, const end_state& e, float svh) {
    return k * e.dc * e.sf / e.c + svh * e.da / e.a;
}

// A momentum row's two flow columns qm1, qm2, written with the arithmetic mean's friction
// brackets brack1, brack2, moved to the residual's own mean: each end's bracket b (the
// friction_flow_term of its weight fw.q) replaces the one in its column, theta gaa (b - brack).
struct residual_mean_flow {
    float b1, b2;    // the residual mean's brackets
    float aq1, aq2;  // the flow columns with them
};
inline residual_mean_flow residual_mean_flow_columns(const friction_weights& fw, const end_state& e1, const end_state& e2,
                                                     float svh1, float svh2, float theta, float gaa, float qm1,
                                                     float qm2, float brack1, float brack2) {
    residual_mean_flow m;
    m.b1 = friction_flow_term(fw.q1, e1, svh1);
    m.b2 = friction_flow_term(fw.q2, e2, svh2);
    m.aq1 = qm1 + theta * gaa * (m.b1 - brack1);
    m.aq2 = qm2 + theta * gaa * (m.b2 - brack2);
    return m;
}

// Whether the ends' flows of the segment below node n (section ics) of a reach a storage area
// heads run apart at the step's start (the upper one up the reach, the lower one on down),
// both ends wet and flowing; and the momentum row's
// columns of such a segment with the derivatives of the residual's own friction mean, decided at
// the step's first iteration and held (see segment_parting_flows.cpp).
bool flows_part_at_start(const rows_context& cx, int32_t n, int32_t ics);
// The flow at node k (section ics) at the step's start as a share of the section's critical flow
// at its stage then (negative: the section held no water).
float critical_share_at_start(const rows_context& cx, int32_t k, int32_t ics);
bool flows_back_at_start(const rows_context& cx, int32_t n, int32_t ics);
bool parting_flows_columns(double step_end, int32_t n, const stage_scalars& s, const end_state& e1,
                           const end_state& e2, const matrix_slope_values& sl, float& qm1, float& zm1, float& qm2,
                           float& zm2, float& brack1, float& brack2, bool is_overfall);
momentum_columns mean_friction_columns(const stage_scalars& s, const end_state& e1, const end_state& e2,
                                       const matrix_slope_values& sl, momentum_columns m, bool reversed,
                                       bool upwinded, bool end_in_2d, bool checked, bool is_stalled,
                                       bool is_stall_flow);

// A momentum row (row `row`) replaced by a carried condition on the segment's upstream node.
[[gnu::always_inline]] inline void hold_condition(const rows_context& cx, int32_t row, double aq, double az,
                                                  double rho) {
    skympt(row, static_cast<float>(aq), static_cast<float>(az), 0.0f, 0.0f);
    cx.b(row) = static_cast<float>(rho);
}
void carry_condition(const rows_context& cx, control_condition& below, int32_t ics, int32_t top, int32_t mom_row,
                     const control_condition::row& cont, const control_condition::row& mom);
void end_condition(const rows_context& cx, control_condition& below, int32_t reach, int32_t ics, int32_t mom_row);
void stretch_end_condition(const rows_context& cx, control_condition& below, int32_t ics, int32_t top, int32_t r,
                           const control_condition::row& cont);

}  // namespace segment_rules
}  // namespace wep
