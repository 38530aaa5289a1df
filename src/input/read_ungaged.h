// Interior stage/flow points and ungaged inflow areas of the unsteady-flow run file.
//
//   read_zqb(f, job)   point and area counts, the points, then each area with its
//                      lateral shares
//
// Module data written: mod_un_data zqb_a, size_un, total_un, ungaged areas and lateral
// records after the user's.
#pragma once

#include "core/field_reader.h"
#include "state/node.h"

namespace wep {

void read_zqb(TextFile& f, job_c& job);

}  // namespace wep
