// Interior, groundwater, diversion, lateral, structure and observed series blocks of the
// boundary hydrograph section.
//
//   read_hydro_interior(f, job)   blocks 2 to 5 in file order
//
// Module data written: mod_un_data hydro_kib_a, hydro_ground_a, hydro_old_river,
// hydro_lat_a, hydro_other_a and their counters.
#pragma once

#include "core/field_reader.h"
#include "state/node.h"

namespace wep {

void read_hydro_interior(TextFile& f, job_c& job);

}  // namespace wep
