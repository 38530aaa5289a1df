// Reach backwater: the profile of one reach, node by node.
//
//   bckwtr     standard steps from the node after the start to the reach end
//   std_zero   the answer at a section with zero flow
//   std_wsch   a section whose water surface or energy is given
//   bckwtr_log the node's row of the unsteady backwater log
//
// Module data: mod_data::un_bck_log_a (written in unsteady runs), mod_data::wsprof
// (the mixed-flow records of the profile), mod_steady::is_node_dry_a.
// Elevations ft, flows cfs.
#pragma once

#include "hydraulics/steady_records.h"

namespace wep {

// ns: the current node (in/out, one step past ns_end on return); step +1 or -1.
void bckwtr(int32_t& ns, int32_t ns_end, int32_t step, job_c& jc, net_rec& net, step_recs& s, hyd_pr& known,
            hyd_pr& calc);

// is_dry_ds: the node on the other side is dry. Returns whether this node is dry.
bool std_zero(const job_c& jc, step_recs& s, hyd_pr& known, hyd_pr& calc, bool is_dry_ds);
void std_wsch(const job_c& jc, step_recs& s, hyd_pr& known, hyd_pr& calc);

// Row of node ns in the backwater log: flow, water surface, critical water surface
// (undefined when not computed), friction slope (Q/K)^2, area, top width, velocity,
// step error, status.
void bckwtr_log(int32_t ns, const xs_o& o, float wsel_crit, float err, float status);

// Progress state of the reach walk (for a new run).
void bckwtr_reset_progress();

}  // namespace wep
