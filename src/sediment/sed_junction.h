// Sediment routing through junctions: the load entering a transport segment, and the
// division of the mass collected at a junction among its outgoing reaches, once per step.
//
//   sed_trans_us_load     the load entering a segment's first section: cleared at an
//                         external boundary (its own load, if any, is added by the first
//                         section's bed update), taken from the junction above, otherwise
//                         left as it is. A boundary without a load starts from nothing too:
//                         keeping the record would hand the outflow of the segment swept
//                         before (another river's outlet) to this river's head
//   sed_load_junc         divides the junction's mass when not yet done in this step, then
//                         hands the segment its slot
//   sed_load_junc_solve   the division: flow-weighted (the default and "Q_Wtd"), threshold
//                         by grain class ("J_Thresh"), or gradation-controlled into the
//                         tributary by a load rating curve ("J_GC_Div")
//   sed_junc_flows        the flow fractions of a junction's outgoing reaches
//
// Flow fractions: the network's junction record holds the outgoing reaches (reach_ds,
// num_ds) but no fractions; the fraction of outgoing reach j is the flow of the current
// profile at that reach's first node (md_node) over the sum for all outgoing reaches (the
// steady profile's split). In the unsteady sediment mode (mod_sed::is_unsteady_sed; the
// quasi-unsteady run keeps the profile's split) with two or more outgoing reaches the flows
// at their first computational sections (mod_ccomp::q) replace them when their sum exceeds
// 0.01; the fractions used are kept in sed_junction.flow_frac_a until the next division.
//
// Module data read: mod_data::junction, mod_data::reach (river names, first nodes),
// mod_data::node_a flows, mod_ibc::node2ics, mod_ccomp::q, mod_sed::sed_load_a (the
// "J_GC_Div" rating table). Written: the sed_junction record and the load record passed in.
// Masses in tons by grain class (21: the total), flows cfs, sed_con.dt in h.
#pragma once

#include <cstdint>

#include "core/fixed_array.h"
#include "state/mod_sed.h"
#include "state/mod_sed_loads.h"
#include "state/node.h"

namespace wep {

// Outgoing reaches of a junction and their flows.
struct sed_junc_flow {
    int32_t num_q = 0;             // outgoing reaches (flow nodes), at most 5
    int32_t nr_us = 0;             // first upstream reach
    Fixed1<int32_t, 5> nr_ds_a;    // outgoing reaches
    Fixed1<float, 5> frac_a;       // fraction of the junction flow entering each outgoing reach
    float q_total = 0.0f;          // junction flow (sum over the outgoing reaches, cfs)
};

// The fractions of junction nj (mod_data::junction(nj)); see the file comment. With no flow
// at all the fractions are equal shares.
sed_junc_flow sed_junc_flows(const job_c& job, int32_t nj, sed_junction& sj);

// Sets mass.mass_in_a for segment tran before it is swept; first is the sed_xs of the
// segment's first section.
void sed_trans_us_load(const job_c& job, const sed_con_rec& con, const sed_tran& tran, const sed_xs& first,
                       sed_t_mass_rec& mass);

// Junction nj above segment tran: divides its mass if not yet done this step, then copies
// classes 1..20 of slot tran.i_slot_us into mass.mass_in_a (the total word is not set).
void sed_load_junc(const job_c& job, const sed_con_rec& con, const sed_tran& tran, sed_t_mass_rec& mass,
                   sed_junction& sj, int32_t nj);

// The division of sj.mass_a into sj.slot_a (slot j for outgoing reach j; total words not
// set). No failure path.
void sed_load_junc_solve(const job_c& job, const sed_con_rec& con, sed_junction& sj, int32_t nj);

}  // namespace wep
