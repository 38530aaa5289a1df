// Reach backwater: the profile of one reach, node by node.
//
//   bckwtr     standard steps from the node after the start to the reach end, the
//              structure nodes on the way, the unsteady backwater log of each node
//
// Module data: mod_data::un_bck_log_a (written in unsteady runs), mod_data::wsprof
// (the mixed-flow records of the profile), mod_q1d::is_node_dry_a.
// Elevations ft, flows cfs.
#pragma once

#include "hydraulics/steady_records.h"
#include "steady/steady_work.h"
#include "steady/profile_records.h"

namespace wep {

// ns: the current node (in/out, one step past ns_end on return); step +1 or -1.
void bckwtr(steady_work& w, int32_t& ns, int32_t ns_end, int32_t step, job_c& jc, net_rec& net, step_recs& s,
            hyd_pr& known, hyd_pr& calc);

// Progress state of the reach walk (for a new run).
void bckwtr_reset_progress();

}  // namespace wep
