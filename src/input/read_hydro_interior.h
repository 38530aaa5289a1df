// Interior, groundwater, diversion, lateral, structure and observed series blocks of the
// boundary hydrograph section.
//
//   read_hydro_interior(f, job)   blocks 2 to 5 in file order
//   uniform_lateral_stretch(l, job)  stretch and length of a uniform lateral inflow
//
// Module data written: mod_un_data hydro_kib_a, hydro_ground_a, hydro_old_river,
// hydro_lat_a, hydro_other_a and their counters.
#pragma once

#include "core/field_reader.h"
#include "state/node.h"
#include "state/unsteady_series.h"

namespace wep {

void read_hydro_interior(TextFile& f, job_c& job);

// Downstream section and length of a uniform lateral inflow from l.node to l.node_ds:
// node_ds moves to the last cross-section node before it, ics_ds follows, and the
// length sums the reach lengths of the sections from ics to ics_ds whose next node is
// no bridge, culvert or multiple opening.
void uniform_lateral_stretch(hydro_lat& l, const job_c& job);

}  // namespace wep
