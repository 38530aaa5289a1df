// Breach section of the unsteady-flow run file: breach data of inline and lateral
// structures.
//
//   read_levee_breach(job, f)   count, then per breach its records; links each breach
//                               to its structure
//
// Module data written: mod_un_data levee_breach_con_a, levee_breach_total; breach fields
// of i_weir_i_a and l_weir_i_a; job_c::num_levee_breach.
#pragma once

#include "core/field_reader.h"
#include "state/node.h"

namespace wep {

void read_levee_breach(job_c& job, TextFile& f);

}  // namespace wep
