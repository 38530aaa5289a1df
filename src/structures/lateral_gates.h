// Gate groups of a lateral structure, and the water surfaces and flow spreading that gates,
// culverts and outlets share on 2D sides.
//
//   lw_gate              one gate: the inline gate equations (gate_flow.h) for one opening, with
//                        "LW_DZ" (custom_slot::lateral_weir_dz) choosing differenced weir derivatives, the
//                        0.75..1 ramp of the tailwater derivative of weir flow otherwise, and the
//                        free-flow flag
//   lw_q_gate_wsel       water surfaces at a gate's centreline stations along the stationing
//   lw_gate_end_wsel     water surfaces at the two ends of an opening, kept for its remote ends
//   lw_window_wsel       window-averaged cell water surface of a 2D side under an opening
//   lw_q_q2d_group_wsel  water surfaces of the remote cell groups of an opening, and the cells'
//                        shares of its flow
//   lw_spread            an opening's flow, area and derivative spread over the segments its
//                        window covers on one side
//   lw_q_gate            one gate group: every gate's flow, the group result, the segments
//   lw_q_g               all gate groups of a structure and the total gate flow
//
// Name map to the records: a gate group is a gate_i (state/inline_structure.h) with num_open the
// number of gates, is_overflow the weir-only switch, is_gate_rc / gate_rc_pt its rating curve,
// weir_head_design, weir_height (approach height), weir_class, is_weir_coef_kc / _rb the
// sharp-crest formulas; its stations and links are in lw_gate_group. The links to 2D cells are
// the lw_group / lw_conn records of state/struc_links.h (el_up / el_dn the outlet elevations,
// per opening sta_us/ds, cell_us/ds, frac_us/ds shares, wsel_us/ds cell-group water surfaces,
// wsel_hw/tw the water surfaces at the opening, num_pt_us/ds the station counts).
// Module data read: mod_data::gravity, grav_2, gate_rating_curve_a; mod_un_custom ("LW_DZ").
// Units: ft, cfs; flow from headwater to tailwater positive.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "state/inline_structure.h"
#include "state/struc_links.h"
#include "state/xs_record.h"
#include "structures/lateral_records.h"

namespace wep {

struct l_weir_i;

struct lw_gate_group {
    gate_i g;
    std::array<float, 25> sta_hw{};  // headwater centreline station of each gate
    std::array<float, 25> sta_tw{};  // tailwater centreline station of each gate
    bool is_cell_group = false;      // openings linked to 2D cell groups
    bool is_remote_us = false;       // upstream side is a remote cell group
    bool is_remote_ds = false;       // downstream side is a remote cell group
};

// What the openings of a structure read besides the layout and the computation state.
struct lw_opening_env {
    bool is_gate_open = false;    // some gate group is open in this step
    bool is_remote = false;       // the structure has openings linked to remote cell groups
    bool is_gate_remote = false;  // gate flow computed whatever the water surfaces along the structure
    bool is_clv_remote = false;   // culvert flow likewise
    lw_cells_2d hw_area{};        // cells of the 2D area of the headwater storage area
    lw_cells_2d tw_area{};        // ... of the tailwater storage area
    std::span<lw_group> gate_links;  // per gate group (empty: none)
    std::span<lw_group> clv_links;   // per culvert group
    std::span<lw_group> lrc_links;   // the outlet rating curve
    std::span<lw_group> ts_links;    // the time-series outlet
    // per stationing segment, the lines of a tailwater reach with its bed (empty: no tailwater
    // reach): a gate draws no more water back out of the reach than flows over its bed
    std::span<const lw_seg_lines> tw_lines;
};

struct lw_gate_flow {
    float q = 0.0f;           // flow, from the upstream to the downstream arguments (>= 0)
    float area = 0.0f, dh = 0.0f;
    float dqdz_us = 0.0f, dqdz_ds = 0.0f;
    float coef_out = undefined;
    float sub = 0.0f;         // depth ratio
    bool is_free = true, is_submerged = false;
};
// The water surfaces serve as energies too. g is a working copy (its weir coefficient and
// trunnion values may be rewritten).
lw_gate_flow lw_gate(float ws_us, float ws_ds, gate_i& g);

struct lw_gate_ws {
    float ws_hw = undefined, ws_tw = undefined;
    int ns_hw = 0, ns_tw = 0;  // segments found
};
lw_gate_ws lw_q_gate_wsel(const lw_layout& l, const lw_calc& c, float sta_hw, float sta_tw);

// Mean water surface over the cells of one 2D side under the window of width w around x, as a
// depth above `el_ref` (the invert); el_ref when nothing is wet. A window inside one cell takes
// that cell's water surface as it is.
float lw_window_wsel(std::span<const float> pts, std::span<const float> ws_cell, const lw_flags& bad, float x,
                     float w, float el_ref);

// The water surfaces at the two ends of an opening of gate group g that passed the signed
// flow qs between the side water surfaces ws_hw and ws_tw (is_neg: the flow runs, or would
// run, from the tailwater side): the side the flow comes from
// capped at the top of the opening, the side it goes to raised to at least the critical
// level over the sill and capped the same way.
void lw_gate_end_wsel(const gate_i& g, float qs, bool is_neg, float ws_hw, float ws_tw, float& end_hw, float& end_tw);

// Cell-group water surfaces of opening j (0-based) of group hg for the remote sides.
void lw_q_q2d_group_wsel(lw_group& hg, int j, bool is_rem_us, bool is_rem_ds, const lw_cells_2d& us,
                         const lw_cells_2d& ds, float& ws_us, float& ws_ds);

// Adds frac of q, area and dq to the segments covered by the window of width w around x on
// one side. Headwater: q to q_sta, q_sta_hw and comp, area to area_sta_hw, dq to dqdz_hw_sta.
// Tailwater: -q to q_sta_tw, comp_sign*q to comp, area to area_sta_tw, dq to dqdz_tw_sta.
void lw_spread(const lw_layout& l, lw_calc& c, bool is_hw, float x, float w, float q, float area, float dq,
               std::vector<float>& comp, float comp_sign);

// Water surfaces of an opening j (0-based) of a group whose 2D links are `link` (null: none):
// the remote cell-group sides from the cell groups, the non-remote 2D sides from the window of
// width w around x_hw (x_tw) with el_ref as the reference level; other sides keep their values.
void lw_opening_2d_wsel(const lw_layout& l, const lw_calc& c, const lw_opening_env& env, lw_group* link,
                        bool is_cell_group, bool is_rem_us, bool is_rem_ds, int j, float x_hw, float x_tw, float w,
                        float el_ref, float& ws_hw, float& ws_tw);

// Where one opening's signed flow qs goes: a 2D side (when the opening is wider than 0.1)
// spreads it over the window of width `width` around its station with the side's area; a
// river side takes it at its segment; a remote side adds it to the remote total instead.
// The tailwater component array receives tw_sign * qs.
struct lw_place {
    bool is_remote_us = false, is_remote_ds = false;
    float x_hw = 0.0f, x_tw = 0.0f;  // stations on the two sides
    int ns_hw = 0, ns_tw = 0;        // their segments
    float width = 0.0f;
    float area_hw = 0.0f, area_tw = 0.0f;
};
void lw_place_opening(const lw_layout& l, lw_calc& c, const lw_place& p, float qs, float d_hw, float d_tw,
                      std::vector<float>& comp_hw, std::vector<float>& comp_tw, float tw_sign);

// One gate group ig (0-based); returns its signed flow.
float lw_q_gate(const lw_layout& l, lw_calc& c, lw_out& lo, const lw_opening_env& env,
                std::span<const lw_gate_group> groups, int ig, float eg_max);
void lw_q_g(const lw_layout& l, lw_calc& c, lw_out& lo, const lw_opening_env& env,
            std::span<const lw_gate_group> groups, float eg_max);

// The gate groups of structure rec (at most 20) at their stations along the working stationing
// (the record's stations less adj), and their openings cut out of the crest as a sorted clip
// list (see lw_clip_build; `where` names the structure in its messages).
void lw_gate_groups_of(const l_weir_i& rec, float adj, const std::string& where, std::vector<lw_gate_group>& gates,
                       clip& clips);

// Openings of the gate groups for steady profile np from the per-profile gate tables, each
// group open when gates are opened and it has an opening (or an open top); returns whether a
// group passes flow (opened gates and an opening, or a weir-only group).
bool lw_gate_profile_openings(std::vector<lw_gate_group>& gates, int32_t np);

}  // namespace wep
