// Starting a run from a restart file written by restart_write (output/restart_file.h).
//
//   rdintc(areas)               opens mod_un_con::file_initial_restart (read only), checks the
//                               program version (custom keyword "VERSION" skips this test
//                               only), the restart-format version and the node count, then
//                               restores the 1D state, structure results, gates, begun
//                               breaches, navigation dams, groundwater results, connection
//                               states, lateral/inline structure states and, in a plan with
//                               2D areas, the state of the run's areas with the volumes in flight of
//                               stage-form lateral structures (coupling/q2d_restart.h; a mesh
//                               or segment count that differs stops the run naming the area or
//                               structure), then the blocks after the last section
//                               (output/restart_file.h): the sections' lateral flows, the
//                               lateral structures' 2D cell water surfaces and their gate
//                               and culvert groups' values, the
//                               finite-volume network's region state, the 2D areas' step
//                               results, the solvers' step-to-step states (the sections'
//                               control records, the books of the water the rows owe, the
//                               velocities the first step's choices take; a file without them
//                               continues from the starting values) (a block of a kind the plan does not have is passed
//                               over; a block given twice, one the plan needs that the file
//                               lacks, and any other bytes after the last section are
//                               refused); then starting volumes, no warm-up steps. Every
//                               value read that the plan's own inputs would not take (not
//                               finite, a water surface beyond 1e6 ft) stops the run naming
//                               the file, the section or block, the item and the value
//                               (restart_check_value, output/restart_file.h)
//   rdintc_first_row_values()   the derived values of the state read that the first result row
//                               shows (the sections' velocities), in place of the starting
//                               profile's, which a run from a restart file does not compute,
//                               and the sections' lateral flows read (after the unsteady set-up,
//                               which sizes their lists)
//   restart_blocks_write(areas, fv, w)   the blocks of the layers above the output layer: the
//                               finite-volume network's (coupling/q1d_restart.h; in every
//                               file, the block of no state from a plan without the network),
//                               the 2D areas' step results (coupling/q2d_restart.h) and the
//                               solvers' step-to-step states (output/restart_step_tables.h)
//   read_ibc_qvx(r, is_breach_active)   section B (fingerprint and breach-count tests first)
//   read_con_update_for_ic(r)   section C
//
// Every count read from the file is checked against the room in the model before it is
// used; a count that does not fit stops the run naming the file, the section and the item.
// Every failure ends through the failure path (message lines, red ending, RunStop).
//
// Module data written: c_job_cont (theta, theta_2, n_warmup), mod_ccomp (z, z_d_a, q,
// ch_rmile, hyname), mod_storage (zsa, zsa_d_a, vsa, sfareal, dzsacorl), mod_qvx_best (counts,
// best and current tables), mod_un_data (gate openings, breaches, navigation dams,
// is_vol_act_first), mod_data::l_weir_i_a / i_weir_i_a breach blocks, mod_lw::l_weir_c_a,
// connection_update (msc, mocon, sc resized and filled, ocon resized and reset).
#pragma once

#include <string>

#include "core/binary_stream.h"

namespace wep {

struct q1d_step_state;
struct q2d_run;

// areas: the run's 2D areas (nullptr in a plan without them).
void rdintc(q2d_run* areas);
// Reads the file at path (the body of rdintc once the name is known).
void rdintc_file(const std::string& path, q2d_run* areas);
// The first result row's derived values of the state read (after the unsteady set-up).
void rdintc_first_row_values();
void restart_blocks_write(const q2d_run* areas, const q1d_step_state& fv, BinaryWriter& w);

void read_ibc_qvx(BinaryReader& r);
void read_con_update_for_ic(BinaryReader& r);

}  // namespace wep
