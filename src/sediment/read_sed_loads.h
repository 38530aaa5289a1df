// Sediment boundary conditions of the plan reader: the lateral-structure diversion list,
// the load records of the run file (boundary, lateral, lateral-structure and junction
// loads), their rating tables, the per-load series of the plan file and the load flags of
// the sediment sections.
//
//   read_sed_trans_loads(job, f, g)      the step after the cross-section data: records
//                                        "Section - Lateral Structures" to the last load
//                                        block, the "Bed Change" attributes, the class range
//                                        the loads open
//   read_sed_trans_load_ts(group, load, i)
//                                        the series of one "TS"/"TSGC" load from its group in
//                                        "Sediment Time Series": "Loads" (duration h, load
//                                        tons), "Start Time Type", "Fixed Start Date/Time",
//                                        "Gradation Data" (load, then 20 class amounts)
//   sed_load_keyword(text)               the keyword of a load line's 8-column field
//
// Reads the run file f (fixed columns: I8, A40, 10F8 lists, 22F8 rows), the plan groups of
// g ("Bed Change", "Sediment Time Series"), mod_data::node_a, mod_data::reach,
// mod_data::l_weir_i_a, mod_time::date_start / ch_time_start, mod_un_data::time_steps_total.
// Writes mod_sed::sed_lw_a, num_sed_lw, sed_load_a, sed_con.num_load, class_first,
// class_last, i_class_last_load, sed_junction_a, sed_xs_a (load flags and lateral loads),
// is_can_sed_sta_movable_expand, is_sed_reduce_ob.
// Flows cfs, loads tons/day (series: tons per interval, stored as tons/day), times h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/field_reader.h"
#include "sediment/mod_sed_loads.h"
#include "sediment/read_sed_trans.h"
#include "state/node.h"

namespace wep {

void read_sed_trans_loads(const job_c& job, TextFile& f, const sed_trans_groups& g);
void read_sed_trans_load_ts(hid_t group, sed_load& load, int32_t i);
std::string sed_load_keyword(std::string_view text);

}  // namespace wep
