// Output of a culvert node for one profile of the steady results.
//
//   c_output   completes the crossing and group output words left by the culvert
//              computation (upstream water surface for the energy, water surfaces and
//              energies at the culvert ends, inlet and outlet submergence of every group,
//              running maxima), adds the crossing's water volume and writes the culvert
//              record (op_clv)
//
// With more than one section in the node the two bounding sections follow the culvert record
// in the crossing's own block (4 + 5 x groups records on): the downstream section at the
// profile's water surface, 12 records later the upstream section at the crossing's upstream
// water surface, both with the crossing's flow (without flow: header values only).
//
// The crossing volume is the road-weir area over the upstream reach length between the
// decks plus, on each side, the mean of the section, road-weir and barrel flow areas over
// that side's deck length (the outlet side mirrors the inlet side).
// Flags: warning 51 of the caller's flag set (upstream water surface at critical depth).
// Units: ft, ft2, ft3, cfs.
#pragma once

#include "hydraulics/critical_refine.h"
#include "hydraulics/hyd_records.h"
#include "hydraulics/steady_output.h"
#include "state/bridge_culvert_weir.h"
#include "state/node.h"
#include "structures/culvert_end_values.h"

namespace wep {

// Highest values of a culvert node over the profiles (kept by the caller).
struct c_out_maxima {
    float ws_inlet = -undefined;  // highest inlet water surface (ft)
    int32_t profile = 0;          // profile where it occurred
    float eg_inlet = -undefined, ws_outlet = -undefined, eg_outlet = -undefined;  // (ft)
};

// The sections and positions of a culvert node's output.
struct c_out_sections {
    xs_i* us = nullptr;       // upstream bounding section
    xs_i* ds = nullptr;       // downstream bounding section
    const xs_i* road = nullptr;     // road section at the upstream face
    const xs_i* ds_in = nullptr;    // internal section at the downstream face
    xs_o* o_us = nullptr;
    xs_o* o_ds = nullptr;
    float ws_ds_profile = undefined;  // the downstream section's water surface of the profile (ft)
    float len_us_node = undefined;    // reach length of the upstream bounding node (ft)
    int32_t n_sections = 1;           // section count of the node (above 1: sections are recomputed
                                      // and written after the culvert record)
    node nd_us, nd_ds;                // nodes of the bounding sections (for their records)
};

void c_output(bool has_flow, const job_c& jc, const node& nd, const c_out_sections& sec, crit_ctl& cc,
              c_out_words& out, c_out_maxima& mx, op_hdr& op, const op_kind& kind, const op_ctl& ctl, flag_set& flags);

}  // namespace wep
