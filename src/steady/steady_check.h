// Check of the initial conditions after the first time step of an unsteady run.
//
//   check_bckwtr   compares the backwater profile (mod_data::un_bck_log_a: flow,
//                  water surface) with the first time step (mod_ccomp::q, z) section by
//                  section, and at the section after each inline weir, and writes the
//                  discrepancy tables and advice to the text output file
//
// Module data read: mod_data::reach, node_a, i_weir_i_a, un_bck_log_a, si_cfs,
// si_feet; mod_ccomp::q, z; mod_ibc::node2ics; mod_un_con::is_bco_print;
// mod_misc::is_first_check_bckwtr, is_first_iw_check_bckwtr (written). Flows cfs,
// stages ft.
#pragma once

namespace wep {

void check_bckwtr();

}  // namespace wep
