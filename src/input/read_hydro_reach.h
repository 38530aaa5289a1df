// Boundary hydrograph section of the unsteady-flow run file: reach-end boundaries.
//
//   read_hydro(f, job)   hydrograph count, then per reach its upstream and downstream
//                        external-end records (stage, flow, stage and flow, normal depth,
//                        rating curve); then the interior blocks (read_hydro_interior.h)
//
// Module data written: mod_un_data size_un, total_un, reach_un_a, hydro_a.
#pragma once

#include "core/field_reader.h"
#include "state/node.h"

namespace wep {

void read_hydro(TextFile& f, job_c& job);

}  // namespace wep
