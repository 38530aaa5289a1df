// Supercritical and steep culvert barrels: whether a barrel runs supercritical from its
// inlet, where a hydraulic jump lies, and the water surface that a supercritical jet gives
// the downstream section.
//
//   c_mx_chk    momentum comparison of a subcritical and a supercritical depth
//   c_vena      vena contracta three rises below a submerged inlet
//   c_i_s_ck    full inlet under inlet control (switch to outlet control)
//   c_frdwtr    supercritical profile on the copy and the outlet test (flow type 2 or 3)
//   c_s_d_ck    supercritical outlet against the downstream section
//   c_h_jump    location of a jump in the barrel, station by station from the inlet side
//   c_dpth_i    inlet depth from the upstream energy (supercritical route)
//   c_dp_s_o    water surface of the downstream section below a supercritical outlet
//   c_i_sup     supercritical inlet check of a subcritical profile
//   c_sup       supercritical route of a supercritical profile
//   c_eg        energy of one group for the steady profile by the regime of the profile
//   c_eg_end    keeps the critical depth and the group's flag sets in its records
//
// The downstream section is reached through c_ds_section, so that this layer needs only
// its specific force, energy and critical state at a water surface.
// Flags: crossing warning 68; group notes 25-28, 34, warnings 62, 92; supercritical set
// warnings 63-66, 82.
// Trace: c_eg's entry and exit lines above level 3 (8 blanks, "**** C_EG ****", 10 blanks,
// "CULVERT ENERGY FOR THE PROFILE"; 8 blanks, "**** EXIT C_EG ****"), around those of
// c_eg_in_out in a subcritical profile.
// Units: ft, ft2, ft3, cfs.
#pragma once

#include <functional>

#include "state/bridge_culvert_weir.h"
#include "structures/culvert_records.h"

namespace wep {

// State of the downstream section at a water surface for a flow.
struct c_section_state {
    float ws = undefined;  // water surface (ft)
    float eg = undefined;  // energy (ft)
    float vh = undefined;  // velocity head (ft)
    float sf = undefined;  // specific force per unit weight (ft3)
};

// The downstream cross section as the supercritical code sees it.
struct c_ds_section {
    std::function<c_section_state(float ws, float q)> at;  // properties at ws for q
    std::function<c_section_state(float q)> critical;      // critical state for q
    float el_min = 0.0f;                                   // lowest ground point (ft)
    // Supercritical pass of a mixed-regime profile (both optional):
    // read_sub   the results the subcritical pass stored for the group: fills the depths,
    //            energies and losses of the record and the group flags; false when none
    //            are stored
    // mixed_check  books the section's present state as its supercritical answer and
    //            returns true when that answer controls at the section
    std::function<bool(clvrt_c&, flag_set& group_flags)> read_sub;
    std::function<bool()> mixed_check;
    c_section_state current{};  // the section's state as the profile holds it
};

struct c_mx_result {
    float m_sub = 0.0f, m_sup = 0.0f;  // momenta at the two depths (ft3)
    bool is_sub = false;               // the subcritical depth controls
};
c_mx_result c_mx_chk(float y_sub, float y_sup, const clvrt_i& g, const clvrt_c& c);

void c_vena(const clvrt_i& g, clvrt_c& cp, c_crit& cr, c_flag& flags);
void c_i_s_ck(const clvrt_i& g, clvrt_c& c, clvrt_o& o, c_flag& flags);
// Returns the momentum at the copy's outlet depth.
float c_frdwtr(cuv_c& x, const clvrt_i& g, clvrt_c& c, clvrt_c& cp, const clvrt_o& o, c_crit& cr, c_flag& flags);
void c_s_d_ck(bool is_given, cuv_c& x, const clvrt_i& g, clvrt_c& c, clvrt_c& cp, const clvrt_o& o, c_crit& cr,
              const c_ds_section& ds, c_flag& flags);
void c_h_jump(const cuv_c& x, const clvrt_i& g, clvrt_c& c, const clvrt_c& cp, const clvrt_o& o);
void c_dpth_i(cuv_c& x, const clvrt_i& g, clvrt_c& c, clvrt_c& cp, c_crit& cr, c_flag& flags);
c_section_state c_dp_s_o(cuv_c& x, const clvrt_i& g, const clvrt_c& cp, const c_ds_section& ds, c_flag& flags);
// Returns the headwater depth eg_ic - inlet invert.
float c_i_sup(cuv_c& x, const clvrt_i& g, clvrt_c& c, clvrt_c& cp, clvrt_o& o, c_crit& cr, const c_ds_section& ds,
              c_flag& flags);
void c_sup(cuv_c& x, const clvrt_i& g, clvrt_c& c, clvrt_c& cp, clvrt_o& o, c_crit& cr, c_ds_section& ds,
           c_flag& flags);
void c_eg_end(clvrt_c& c, clvrt_o& o, const c_crit& cr, const c_flag& flags);
// ds null: no supercritical check (the section is not known to the caller).
float c_eg(const job_c& jc, float q_group, cuv_c& x, const clvrt_i& g, clvrt_c& c, clvrt_c& cp, clvrt_o& o, c_ds_section* ds,
           c_flag& flags);

}  // namespace wep
