// Set-up of the Modified Puls sections of a run and the export of their tables.
//
//   varo_init_modpuls()       completes the section records: reach switch, upstream inline
//                             structure, tailwater node, table numbers, row 1 of each table
//   jobinit_modpuls_write()   writes the tables with their flow areas to "<plan>ModPuls.hdf"
//   modpuls_export_name(hdf)  the export's file name from the plan's HDF5 file name
//
// Reads and writes mod_un_data::modpuls_con, modpuls_reach_a, modpuls_tab_a,
// modpuls_ics_pt_a, reach_un_a; reads node and cross-section records, cvar, the file set.
// Tables hold ft and cfs; the export converts to the plan's units (si_feet, si_cfs, si_area).
#pragma once

#include <string>

namespace wep {

void varo_init_modpuls();
void jobinit_modpuls_write();
std::string modpuls_export_name(const std::string& hdf_filename);

}  // namespace wep
