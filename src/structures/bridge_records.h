// Working records of a bridge computation: the bridge input as the computations name it,
// the computation record that carries the state between the routines of one call, the
// output record, the four sections with their results, and the water-surface table.
//
//   br_in          bridge input (options, coefficients, lengths, tolerances)
//   br_in_from     br_in from the bridge record of the model state
//   br_c           computation record, cleared by the caller before each call
//   br_o           output record (reset by u_br_o)
//   br_secs        sections 1-4 (2 and 3 with their piers), the two openings without piers,
//                  their results, the work result and the critical-depth records
//   ws_sec         water surface per section (1-4) and method (1-7)
//   br_run         the records of one call, passed to every bridge routine
//   br_el_*        elevation summary values of a bridge section
//
// Sections are numbered from upstream: 1 outside upstream, 2 inside at the upstream face,
// 3 inside at the downstream face, 4 outside downstream. Methods: 1 energy with flow over
// the road, 2 Yarnell, 3 contracted opening, 4 pressure with weir flow, 5 energy (standard
// step), 6 momentum, 7 pressure alone. Slot 0 of the per-method flags and critical switches
// holds the critical-depth computations.
// Units: ft, ft2, cfs, s; elevations and energies absolute. undefined (3.4e38) marks a value
// not computed.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/markers.h"
#include "hydraulics/critical_refine.h"
#include "hydraulics/hyd_records.h"
#include "state/bridge_culvert_weir.h"
#include "state/node.h"
#include "state/xs_clip.h"
#include "structures/culvert_road_weir.h"

namespace wep {

namespace br_method {
inline constexpr int ss_weir = 1, yarnell = 2, contracted = 3, pressure = 4, energy = 5, momentum = 6,
                     press_only = 7;
}
inline constexpr int br_n_methods = 7;

// Bridge input as the bridge computations use it.
struct br_in {
    co_i co{};                        // contracted-opening parameters
    float length_bridge = 0.0f;       // sections 2 to 3 (ft)
    float length_us = 0.0f;           // sections 1 to 2 (ft)
    float length_ds = 0.0f;           // sections 3 to 4 (ft)
    float coef_yarnell = undefined;   // Yarnell pier coefficient K
    float coef_drag = undefined;      // pier drag coefficient of the momentum method
    float coef_orifice = undefined;   // orifice coefficient, both faces submerged
    float coef_sluice = undefined;    // sluice-gate coefficient, downstream face free
    float frac_vh_press = 0.0f;       // share of the velocity head in the pressure-flow test
    float elev_min_press = -undefined;// lowest elevation of pressure flow (ft)
    float elev_min_weir = undefined;  // lowest elevation of weir flow over the road (ft)
    float tol = 0.01f;                // elevation tolerance of the bridge iterations (ft)
    float tol_q = 0.001f;             // ratio tolerance of the bridge iterations
    float loss_extra = undefined;     // extra energy loss across the bridge (ft)
    int32_t node_nr = 0;              // node number of the bridge
    int32_t loss_mode = 0;            // 1: loss_extra applies
    int32_t method_sel = 0;           // 0 highest answer, else a method number
    int32_t n_iter_max = 30;          // trial limit of the bridge iterations
    bool is_piers = false;
    bool is_add_friction = false;     // momentum adds the friction force
    bool is_add_weight = false;       // momentum adds the weight component
    bool is_sf_factor_high = false;   // set-up momentum check scales by 1.01 instead of 0.99
    bool is_sluice_table = false;     // sluice coefficient from the built-in curve
    bool is_skip_m_check = false;     // skip the set-up momentum check
    bool is_low_energy = false;       // low flow by the energy method
    bool is_yarnell = false;          // low flow by Yarnell
    bool is_contracted = false;       // low flow by the contracted-opening method
    bool is_high_energy = false;      // high flow by the energy method
    bool is_momentum = false;         // low flow by momentum
};

// The fields of the bridge record that the geometry reader fills, under the names above; the
// fields the structure set-up supplies (elev_min_weir, loss_extra, loss_mode, n_iter_max and
// the momentum-check switches) keep their defaults.
br_in br_in_from(const br_i& rec);

// Computation record.
struct br_c {
    std::array<ss_i, 4> step_in{};    // standard-step input per section
    flag_set flags;                   // scratch flags of the section computations
    flag_set node_flags;              // the node's flags: warnings and notes of the set-up and methods
    float area_open = undefined;      // smaller full-opening area of sections 2 and 3 (ft2)
    float area_open_us = undefined;   // full-opening area of section 2 (ft2)
    float elev_bed_mean = undefined;  // mean river bed of section 2 (ft)
    float ws_known = undefined;       // known water surface, subcritical (ft)
    std::array<float, 4> ws_m5{undefined, undefined, undefined, undefined};  // energy answer, sections 1-4
    float eg_known = undefined;       // known energy, subcritical (ft)
    float eg_known_sup = undefined;   // known energy, supercritical (ft)
    float ws_start = undefined;       // known water surface, either regime (ft)
    float q_weir = undefined;         // weir part of the flow (cfs)
    float q_bridge = undefined;       // opening part of the flow (cfs)
    float eg_yarnell = undefined;     // upstream energy of the Yarnell answer (ft)
    float q_total = 0.0f;             // flow (cfs)
    float el_max_lc2 = undefined;     // highest low chord of section 2 (ft)
    float sf_open3 = undefined;       // specific force of section 3 flowing full (ft3)
    float sf_yarnell = undefined;     // specific force of the Yarnell answer after pier impact (ft3)
    float loss_extra = undefined;     // extra loss in force (ft)
    std::array<float, 4> mrb{};       // mean river bed per section (ft)
    float wt_ratio_max = 0.0f;        // largest weight-to-specific-force ratio of the balances
    float coef_sluice_used = undefined;
    float q_br_prev_e = undefined, q_weir_prev_e = undefined;  // last split, energy with weir
    float q_br_prev_p = undefined, q_weir_prev_p = undefined;  // last split, pressure with weir
    float eg_ds_m5 = undefined;       // downstream energy of the energy answer (ft)
    float eg_ds_m6 = undefined;       // downstream energy of the momentum answer (ft)
    float eg_ds_m3 = undefined;       // downstream energy of the contracted-opening answer (ft)
    int32_t method = 0;               // method being computed
    std::array<int32_t, 4> nsec{};    // mixed-profile record numbers of sections 1-4 (0: none)
    int32_t isec_ctrl = 3;            // inside section that controls the momentum check
    int32_t isec_weir = 0;            // deck carrying the road weir: 2, 3, else both faces
    bool is_split = false;            // the energy method uses q_bridge inside the bridge
    bool is_m5_done = false;          // energy method computed
    bool is_no_weir_e = false;        // no answer of the energy method with road weir
    bool is_no_weir_p2 = false;       // the pressure-with-weir answer is not valid
    bool is_p7_bad = false;           // the pressure-only answer is not valid
    bool is_sup_ds = false;           // supercritical jet below the sluice gate kept downstream
    bool is_m1_done = false;          // energy method with road weir computed
    bool is_press_check = false;      // pressure flow is to be computed
    bool is_m_compute = false;        // momentum is to be computed
    bool is_low_ok = false;           // the chosen low-flow answer stands
    bool is_co_bad = false;           // contracted-opening method not applicable
    bool is_co_run = false;           // contracted-opening method run
    bool is_skip = false;             // the bridge is not computed
    bool is_neg = false;              // negative flow in unsteady initial conditions
    bool is_flag90 = false;           // warning 90 requested by the set-up
    bool is_mp_crit = false;          // Modified Puls reach: section 1 critical above the upstream WS
    bool is_road_check = true;        // check for a road below the bottom of the opening (set by the caller)
    wsprof mix_ds{};                  // section 4's mixed-profile record as it was at set-up
    int32_t method_chosen = 0;        // answer chosen among the low-flow methods
    float sf_known1 = undefined;      // specific force of section 1 as the known section
    float sf_known4 = undefined;      // specific force of section 4 as the known section
    float sf_lc3 = undefined;         // specific force of section 3 at its top of opening
    bool is_weir_itr = false;         // a road-weir iteration is running
    bool is_press_bad = false;        // pressure energy below the invert of section 1
    bool is_sluice = false;           // known water surface below the top of opening 3
    bool is_m_required = false;       // the momentum answer is required
    bool is_m_bad = false;            // momentum answer not valid
    bool is_y_bad = false;            // Yarnell answer not valid
    bool is_no_weir_p = false;        // no valid pressure-flow answer
    bool is_sup_crit = false;         // supercritical profile held at critical depth
    bool is_m2_run = false;           // Yarnell computed
    std::array<std::array<bool, 7>, 4> is_crit{};  // [section-1][method]: went critical
    bool crit(int sec, int m) const { return is_crit[static_cast<std::size_t>(sec - 1)][static_cast<std::size_t>(m)]; }
    void set_crit(int sec, int m, bool v) { is_crit[static_cast<std::size_t>(sec - 1)][static_cast<std::size_t>(m)] = v; }
};

// Output record (the fields the computations fill).
struct br_o {
    float q_total = 0.0f;
    std::array<float, br_n_methods> q_br_by_method{};  // flow through the opening per method
    std::array<float, br_n_methods> eg_m{};            // upstream energy per method
    std::array<flag_set, 4> flag_f{};                  // merged flags per section
    std::array<std::array<flag_set, 4>, 8> flag_m{};   // flags per method slot (0-7) and section
    std::array<ss_o, 4> ss_m5{};                       // standard steps of the energy method
    float q_weir = 0.0f;                               // weir flow of the last road-weir iteration
    std::array<std::array<float, 4>, br_n_methods> wsel_m{};  // copy of ws_sec (method, section)
    std::array<float, 4> wsel_f{undefined, undefined, undefined, undefined};  // final water surfaces
    std::array<float, 4> eg_f{undefined, undefined, undefined, undefined};    // final energies
    float ws_known = undefined, eg_known = undefined;
    float ws_crit_w = undefined, eg_crit_w = undefined;  // critical values for weir answers
    float elev_min_weir = undefined, elev_min_press = undefined;
    float ws_drop = undefined, eg_loss = undefined;
    float length_ds = 0.0f, length_bridge = 0.0f, length_us = 0.0f;
    float area_open = undefined, area_max = undefined, vel_max = undefined;
    float wsel_low = undefined, eg_low = undefined;
    float coef_sluice_used = undefined;
    flag_set flag_node;                                // the node's flags
    bool is_weir_flow = false;                         // the final answer has weir flow
    bool is_sluice = false;
    bool is_ds_below_crit = false;                     // final downstream WS below critical
    bool is_us_above_crit = false;                     // supercritical: known upstream WS above critical
    std::array<bool, 4> is_sup{};                      // supercritical flow controls the energy answer
    bool is_skip = false;
    bool is_neg = false;
    bool is_m3_done = false;                           // contracted opening computed
    float ws_m7_1 = undefined;                         // section 1 water surface of pressure flow alone
    int32_t method_f = 5;                              // final method
    bool is_m2_done = false;                           // Yarnell computed
    bool is_m6_done = false;                           // momentum computed
    bool is_m5_done = false;                           // energy computed
    bool is_m1_done = false;                           // energy with road weir computed
    bool is_m1_weir = false;                           // ... with weir flow
    bool is_m4_weir = false;                           // pressure flow with weir flow
    bool is_press_bad_m7 = false;                      // pressure alone below the invert of section 1
    bool is_press_bad_f = false;                       // the same for the final pressure answer
    bool is_m7_done = false;                           // pressure computed
    float& eg(int m) { return eg_m[static_cast<std::size_t>(m - 1)]; }
    float& q_br(int m) { return q_br_by_method[static_cast<std::size_t>(m - 1)]; }
};
void u_br_o(br_o& o);

// Water-surface table: section i (1-4), method m (1-7).
struct ws_sec {
    std::array<std::array<float, 4>, br_n_methods> v;
    ws_sec() { clear(); }
    void clear();
    float& operator()(int i, int m) { return v[static_cast<std::size_t>(m - 1)][static_cast<std::size_t>(i - 1)]; }
    float operator()(int i, int m) const { return v[static_cast<std::size_t>(m - 1)][static_cast<std::size_t>(i - 1)]; }
};

// Sections of a bridge with their results. The section records belong to the caller.
struct br_secs {
    std::array<xs_i*, 4> xs{};    // sections 1-4; 2 and 3 with deck and piers
    std::array<xs_i*, 2> open{};  // sections 2 and 3 without piers
    std::array<xs_i*, 2> road{};  // road sections of the upstream and downstream face (high chord as
                                  // ground); nullptr: no perched-road check
    std::array<xs_o*, 5> o{};                // results of sections 1-4, then the work record
    std::array<std::unique_ptr<xs_o>, 5> own;  // the records o points to unless the caller's are used
    std::array<node, 3> nd{};                // nodes of section 1, the bridge (2 and 3), section 4
    Array1<wsprof>* mix = &mod_data::wsprof; // mixed-profile records of the sections (by nsec)
    weir_i weir{};                           // the road weir over the deck
    weir_c wc{};                             // its tailwater and the values the weir keeps
    weir_flow_o weir_o{};                    // its last computation
    std::array<crit_o, 4> co{};              // critical depth per section
    std::array<float, 4> q_crit{undefined, undefined, undefined, undefined};  // flow of co (undefined: none)
    crit_ctl ci;                             // critical-depth control
    br_secs();
    explicit br_secs(const std::array<xs_o*, 5>& results);  // the caller's result records
    xs_i& sec(int i) { return *xs[static_cast<std::size_t>(i - 1)]; }
    xs_i& opening(int i) { return *open[static_cast<std::size_t>(i - 2)]; }  // i = 2 or 3
    xs_o& out(int i) { return *o[static_cast<std::size_t>(i - 1)]; }
    xs_o& work() { return *o[4]; }
    crit_o& crit(int i) { return co[static_cast<std::size_t>(i - 1)]; }
    node& node_of(int i) { return nd[static_cast<std::size_t>(i <= 2 ? i - 1 : i - 2)]; }
    void reset_results();
};

// The records of one call.
struct br_run {
    job_c& jc;
    br_in& bi;
    br_c& bc;
    br_o& bo;
    br_secs& s;
    bool is_sub() const { return jc.is_subcritical; }
};

// Elevation summary values of a section (ft).
float br_el_min_q(const xs_i& xs);   // lowest conveying ground
float br_el_max_lc(const xs_i& xs);  // highest low chord (top of the opening); undefined without a deck
float br_el_min_hc(const xs_i& xs);  // lowest high chord (lowest top of road); undefined without one
float br_el_top(const xs_i& xs);     // highest point of all the section's lines
bool br_has_deck(const xs_i& xs);

// Properties of a section at a water surface for a flow (whole section, method 0) into o.
void br_hydpar(float ws, float q, xs_i& xs, xs_o& o, int method = 0);

// Critical water surface of section i for the flow; computed once per call (the result stays
// in s.crit(i) until reset_results).
float br_crit_ws(br_run& r, int i);

}  // namespace wep
