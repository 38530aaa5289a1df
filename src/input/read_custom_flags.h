// Custom-flag section of the unsteady-flow run file: keywords in any order, each
// setting numbered switches of mod_un_custom or named run options.
//
//   read_un_custom(job, f)   reads the section to its end; never stops the run: an
//                            unreadable line ends the section, an unknown keyword is
//                            skipped
//
// Module data written: mod_un_custom (all), job_c::is_s2d, mod_data::gravity and grav_2,
// run options named by keywords.
#pragma once

#include "core/field_reader.h"
#include "state/node.h"

namespace wep {

void read_un_custom(job_c& job, TextFile& f);

}  // namespace wep
