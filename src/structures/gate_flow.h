// Flow through the gate groups of an inline structure: gate equations and gate rating curves.
//
//   wi_gate           all gate groups of a structure: total flow for a known headwater, or
//                     the headwater for a known total flow shared equally by the open groups
//   wi_gate2          one gate group by the equations: sluice or radial gate, orifice, the
//                     pressure blend between them (S 0.67 to 0.8), weir flow over the sill and
//                     the blend of weir and pressure flow (Du/B 1.0 to 1.25); flow mode and
//                     water-surface (inverse) mode
//   gate_rc_get_flow  flow of one opening from a gate rating-curve table (headwater, opening)
//   gate_rc_get_wsel  headwater of one opening from the table for a flow
//
// Module data read: mod_data::grav_2 (2g), mod_un_custom ("GATE_DZ"),
// mod_time::is_warmup, mod_data::job_c_sav (initial-condition switch). Written: the table
// warning switches of mod_data::gate_rating_curve_a; the group's weir coefficient, and its
// trunnion height and exponent when the height is not given.
// Symbols: Du upstream depth (energy above the invert), Dd downstream depth, S = Dd/Du
// submergence, B opening, R = Du/B, W width of one opening, n open gates of the group;
// elevations ft, flows cfs.
#pragma once

#include <cstdint>

#include "core/fixed_array.h"
#include "core/markers.h"
#include "state/inline_structure.h"
#include "state/reach_records.h"

namespace wep {

// Result entry of one gate group (18 words; the words not named are not written here).
struct gate_entry {
    float q = 0.0f;            // 1  flow of the group, all its openings (cfs)
    float area = 0.0f;         // 2  flow area of one opening (ft2)
    float subm = 0.0f;         // 3  submergence ratio Dd/Du (3.4e38 when 0)
    float opening = 0.0f;      // 4  gate opening (ft)
    float invert = 0.0f;       // 5  invert (ft)
    float head_diff = 0.0f;    // 6  upstream energy - max(downstream water surface, invert) (ft)
    float dq_up = 0.0f;        // 7  dQ/d(headwater)
    float dq_dn = 0.0f;        // 8  dQ/d(tailwater)
    float coef_weir = undefined;  // 9  weir coefficient used (C f), 3.4e38 without weir flow
    float w10 = 0.0f, w11 = 0.0f;
    int32_t num_open = 0;      // 12 number of openings
    bool is_submerged = false; // 13 submerged
    bool is_flowing = false;   // 14 the group was computed
    bool is_dq_dn_valid = false;  // 15 the tailwater derivative may be used
    float w16 = 0.0f, w17 = 0.0f, w18 = 0.0f;
};

// Result of one gate group.
struct gate2_result {
    float hw = 0.0f;          // headwater water surface (input in flow mode, result otherwise)
    float q = 0.0f;           // flow of the group (input in water-surface mode, result otherwise)
    float coef_weir = undefined;  // weir coefficient used, 3.4e38 without weir flow
    float area = 0.0f;        // flow area of one opening
    float head_diff = 0.0f;   // upstream energy - max(downstream water surface, invert)
    float dq_up = 0.0f;       // dQ/d(headwater)
    float dq_dn = 0.0f;       // dQ/d(tailwater)
    bool is_dq_dn_valid = true;
    float subm = undefined;   // submergence ratio (3.4e38 when 0)
    bool is_submerged = false;
};

// is_hw_known: flow for headwater hw (energies eg_up, eg_dn, downstream water surface
// ws_dn); otherwise the headwater for the group flow q.
gate2_result wi_gate2(bool is_hw_known, float hw, float q, float eg_up, float eg_dn, float ws_dn, gate_i& g);

// Gate rating curves: flow of one opening at headwater hw, with dQ/d(headwater) and
// dQ/d(opening).
struct gate_rc_flow {
    float q = 0.0f;
    float dq_dhw = 0.0f;
    float dq_dopen = 0.0f;
};
gate_rc_flow gate_rc_get_flow(float hw, const gate_i& g, gate_rating_curve& rc);
// Headwater of one opening for flow q; is_valid is cleared when it lies below the top of the
// opening and left as it is otherwise.
float gate_rc_get_wsel(float q, const gate_i& g, const gate_rating_curve& rc, bool& is_valid);

// All gate groups of a structure. With is_hw_known the total flow of the open groups for
// headwater hw goes to q_total; otherwise q_total is shared equally by the open groups and
// hw receives the highest of their headwaters (-3.4e38 when no group is open).
struct gate_set_result {
    int32_t num_computed = 0;  // groups computed
    bool is_valid = true;      // no equation group and no headwater below an opening top
};
gate_set_result wi_gate(int32_t num_gate, Fixed1<gate_i, gate_groups_max>& gates, Fixed1<gate_entry, gate_groups_max>& entries, float eg_up,
                        float eg_dn, float ws_dn, bool is_hw_known, float& hw, float& q_total);

}  // namespace wep
