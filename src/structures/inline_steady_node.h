// Inline-structure nodes of the steady profile.
//
//   i_wi   an inline structure across a reach (node type 5): the three sections around it,
//          the structure record with the upstream section's optional setting, the node
//          (headwater for the profile flow) and its records; the node index moves onto the
//          computed section (one back in a subcritical pass, one on in a supercritical one)
//   i_wi_sed_gate  a sediment run: an open gate group with its sediment check whose bed in
//          front of its gates (in the upstream section clipped to their span) reaches its
//          closing elevation is closed for the rest of the run, in the model state too
//   i_si   an inline structure between two storage areas (types 10 and 11): both stages
//          known, the flow from them, booked into the two storage areas; the node index
//          stays
//   i_sc   a storage-area connection of culverts and a road weir (type 9) whose two sides,
//          storage areas or river cross sections, have known energies: the flow between
//          them by the culvert connection search (sc_flow), kept in the connection's
//          split-flow entry and, in the initial conditions of an unsteady run, as the
//          start values of its interior boundary; the node index stays
//   sc_flow  the search itself on given records: culverts set up by a zero-flow pass, the
//          side of the higher energy as headwater (the sides swapped and the reversed-flow
//          switch set when it is the downstream one), the culvert flow for that energy
//          with the road-weir flow added
//
// Module data read: mod_data::node_a, i_weir_i_a, weir_i_a, store_a (stages of the storage
// areas), mod_un_data::gate_con_a (operated gates); for i_sc cuv_i_a, clvrt_i_a, the road
// section, wsprof (water surfaces of river sides). Written by i_sc: mod_spec::spec_a,
// mod_qvx_best::ibc_qvx_a. Written through the node: the results
// file, mod_data::wsprof, the storage areas' connection slots, the unsteady backwater log
// (the section computed past a structure in a reach).
// Units: elevations ft, flows cfs.
#pragma once

#include <array>
#include <cstdint>

#include "hydraulics/steady_records.h"
#include "state/bridge_culvert_weir.h"
#include "structures/culvert_end_values.h"

namespace wep {

// One side of a culvert connection (ft): energy, water surface, velocity head.
struct sc_side {
    float eg = 0.0f, ws = 0.0f, vh = 0.0f;
};
struct sc_answer {
    float q = 0.0f;           // flow from the headwater side to the other (cfs, >= 0)
    bool is_reverse = false;  // the headwater side is the downstream one
    bool is_no_flow = false;  // both energies at or below the lowest flowing elevation
    c_out_words out;          // output words of the last culvert evaluation
    flag_set flags;           // its flags
};
// ci.el_weir_min is the road crest; road is the road section (its ground the crest line).
sc_answer sc_flow(const job_c& jc, const node& nd, const cuv_i& ci, std::array<clvrt_i, 10>& gi, xs_i& road,
                  const weir_i& w, const sc_side& us, const sc_side& ds);
void i_sc(int32_t ns, const job_c& jc, const node& nd);
// Results-file records of a connection for the current profile: completes the group words
// (head differences, water surfaces and energies at the barrel ends from the two sides or,
// for road-weir control, from critical depth in the road section; the inlet and outlet
// submergence of every barrel group) or, without flow, sets them undefined and clears the
// flags, then writes the culvert records at the node's record offsets. road: the road
// section (null when the connection has none).
void sc_c_op(const job_c& jc, const node& nd, const xs_i* road, const sc_side& us, const sc_side& ds,
             c_out_words& out, flag_set& flags);

struct iw_work;
void i_wi_sed_gate(iw_work& k);
void i_wi(int32_t& ns, const job_c& jc, const node& nd, hyd_pr& known, hyd_pr& calc);
void i_si(int32_t ns, const job_c& jc, const node& nd, hyd_pr& known, hyd_pr& calc);

}  // namespace wep
