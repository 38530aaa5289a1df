// Version lines and model sizes, read before any model table is allocated.
//
//   read_siz(job, is_log)   reads the version line and two size records of the
//                           unsteady-flow run file (unit job.unit_un) interleaved with
//                           the version lines, plan name and five size records of the
//                           geometry/plan run file (unit job.unit_geo); fills
//                           mod_data::size with its adjustments, mod_data::op_name, the
//                           unit system and job_c switches; is_log receives the log-file request
//
// Reads: the open units of the file set (services/unit_table.h), mod_sed::is_unsteady_sed.
// Writes: mod_data::size, op_name, is_metric and the unit factors and labels,
//         job (plan_short, Manning's n table counts, sediment switches, word 29),
//         mod_data::job_c_sav (sediment switches of an unsteady sediment run).
#pragma once

#include "state/node.h"

namespace wep {

void read_siz(job_c& job, bool& is_log);

}  // namespace wep
