// Start-up of a sediment run: the working state of the sediment model built once from the
// sediment input before the first sediment step.
//
//   sed_data_init       the driver: the steady profile's movable-bed hooks connected to the
//                       sediment model; viscosity and sediment sections of every parameter set;
//                       on the full route (plan-file sediment data) the neighbours, control
//                       volumes and segments, initial bed, station-elevation working copies,
//                       the structure flags, the switch to the working copies
//                       (mod_data::is_use_se_data), the ground lines a continued run takes up
//                       from the restart's run state (restart: the run's, which gets the
//                       restored nodes) and the two-pass load registration
//   sed_data_init5_lw   the per-section lateral-structure diversion map and the columns of
//                       the receiving sections' waiting extra mass
//   sed_register_load   one load entered in a section's lateral-load list (stops the run
//                       when the list of 4 is full)
//   sed_load_full_stop  the stop for a fifth lateral load at a section
//
// Module data read: mod_data::node_a, reach, l_weir_i_a, mod_ibc::node2ics and ics2node,
// mod_un_data::hydro_lat_a with size_un.num_lat, mod_sed_loads' sed_load_a and sed_lw_a.
// Written: everything the steps write (sed_sections.h, sed_control_volumes.h,
// sed_initial_bed.h, sed_working_lines.h), sed_xs structure flags and lateral-load lists,
// the loads' is_us_end / is_hydro_lat / i_hydro_lat, mod_sed::sed_nsec_lw_a,
// sed_lat_extra_a, sed_nsec_lat_extra_a, mod_data::is_use_se_data, sed_con.is_qw_layer.
//
// Field names of these rules in this model (rule name -> field): job_c.num_sed_set -> w24,
// is_sed_hdf -> is_sed_transport; sed_xs.num_load_lat -> num_lat_load, i_load_lat_a ->
// lat_load_a, is_load_lat -> is_lat_load; sed_load.is_junc -> is_junc_div; hydro_lat
// ics_first / ics_last -> ics / ics_ds; l_weir_i.node -> nsec, num_node_lw / node_lw_a ->
// hw.num / hw.node_a; node.is_lat_con -> is_lw_end. The per-section maps are indexed by the
// node's cross-section number; sed_nsec_lw_a rows: 1 first structure, 2 second structure,
// 3 and 4 their class limits. The nodes along a structure and the sections that receive its
// sediment come from sed_lw_flows.h.
#pragma once

#include <cstdint>

#include "hydraulics/hyd_records.h"
#include "sediment/sed_run_state.h"
#include "state/mod_sed.h"
#include "state/node.h"
#include "state/xs_record.h"

namespace wep {

struct l_weir_i;

void sed_data_init(const job_c& job, sed_con_rec& con, sed_run_state::held& restart, xs_i& xs, xs_o& xo);
void sed_data_init5_lw(const job_c& job, const sed_con_rec& con, const Array1<l_weir_i>& l_weir_i_a);

void sed_register_load(int32_t nxs, int32_t load);
[[noreturn]] void sed_load_full_stop(int32_t nxs, int32_t load);

}  // namespace wep
