// The values of the unsteady sediment step that no module keeps (state/sed_step_values.h)
// and their reset; the step's calls into the sediment core and the suspended-sediment
// solver are sed_step_calls (run/unsteady_sed.h). The clock, increments and output counters of
// the step are those of the sediment control record mod_sed::sed_con: the step's start
// time_beg (and time_step_beg), its length dt and end time_end (h; 3.4e38: no further
// step), the calendar hour_start/hour_end, year_start/... of its start and end, the
// result-record counter qw_step_count of qw_step_interval (counted while is_qw_step), the
// geometry-output counter xsec_step_count of xsec_step_interval (while is_xsec_out), and
// the own computation increments prof_inc_a (mod_sed::num_un_profile of them).
// Units: times in hours, water surfaces in ft, flows in cfs.

#include "run/sediment_step_links.h"

namespace wep::sed_step_links {

void reset() {
    is_unsteady_sed_comp_time = false;
    is_skip_bathy = is_skip_grad = false;
    hydro_ics_sed_a = {};
}

}  // namespace wep::sed_step_links
