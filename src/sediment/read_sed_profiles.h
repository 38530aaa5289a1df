// Sediment parameter sets, flow profiles, dredging events and the bank options of the plan
// reader: the steps after the load records.
//
//   read_sed_trans_sets(job, f)    one parameter set per reach (copies of set 1 with the
//                                  reach's node range), the durations, computation
//                                  increments and temperatures of the flow profiles with
//                                  the number of computation increments, the dredging
//                                  events (dates, reintroduction, dredged sections), the
//                                  bank options line and the bank input
//   sed_comp_step_count(dur, inc, n)   the number of computation increments of n profiles,
//                                  each increment first cut to its duration (single
//                                  precision, the integer part taken after each profile)
//
// Records: durations, increments, temperatures (10F8 lists, quasi-unsteady runs); the
// event count (I8); per event a flag line ("       T": no dates), a dates line (start
// ddMMMyyyy in 1-9, hour 11-12, minute 13-14; end 15-23, 25-26, 27-28), a label line, the
// method code and reintroduction switch (2I8), the reintroduction node, percent and third
// value (I8, F8, I8), the section count (I8) and the sections; a label line and the bank
// options (5I8, F8, 5I8). An end of file at the event count, the bank label or the bank
// options ends the records.
// Reads mod_data::reach, node_a, sed_con (start date). Writes sed_i_a, unit_wt_water,
// sed_con.num_prof / prof_dur_a / prof_inc_a / temp_a, num_sed_comp_steps, sed_dredge_a,
// sed_node_dredge_a, the dredging switches, mod_sed_bank. Durations h, temperatures deg F.
#pragma once

#include <cstdint>

#include "core/field_reader.h"
#include "state/node.h"

namespace wep {

void read_sed_trans_sets(job_c& job, TextFile& f);
int32_t sed_comp_step_count(const float* duration, float* increment, int32_t n);

namespace mod_sed {
extern int32_t num_sed_comp_steps;  // computation increments of the run
}

}  // namespace wep
