// The sediment text log: the diagnostic lines the sediment run writes on the unit
// sed_con.log_unit while sed_con.log_level is above 2. The unit is the run's log file
// (unit 9: the project name with "log", opened by the run's file set when the geometry
// file asks for a log file). The sediment start-up sets the level to 0 and the unit to 9,
// and nothing in a run raises the level, so the lines are written only where a caller
// has raised it.
//
//   sed_log_is_on        the level is above 2 and the unit holds an open file
//   sed_log_line         one line to the log (nothing when the log is off)
//   sed_log_no_flow      the echo of the no-flow stops of the sediment hydraulics
//   sed_log_bed_header   the header of a bed update: method, river station and reach
//   sed_log_bed_step     the class table of one exchange step of a bed update
//
// Module data read: mod_data::node_a and the river and reach names (through
// sed_node_names). Masses in tons.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "state/mod_sed.h"

namespace wep {

bool sed_log_is_on(const sed_con_rec& con);
void sed_log_line(const sed_con_rec& con, std::string_view line);

// A blank line, " No flow in channel (channel overfilled with sediment)",
// " at river/station " and the river name, four blanks and the river station of node.
void sed_log_no_flow(const sed_con_rec& con, int32_t node);

// A blank line and " <method> bed update at river station <rs>   reach <reach>".
void sed_log_bed_header(const sed_con_rec& con, std::string_view method, int32_t node);

// One exchange step: its number, then per class first..last the masses of the cover,
// surface and inactive layers after the step, the step's bed change and the outflow so
// far (tons). A null layer array prints 0 for that column.
struct sed_log_step_columns {
    const float* cover = nullptr;     // 20 class masses (index k-1)
    const float* surface = nullptr;
    const float* inactive = nullptr;
    const float* bed_change = nullptr;
    const float* outflow = nullptr;
};
void sed_log_bed_step(const sed_con_rec& con, int32_t step, int32_t first, int32_t last,
                      const sed_log_step_columns& col);

}  // namespace wep
