// Starting water surface of a reach.
//
//   net_strt   chooses the start end: a junction (j_node) or an external or storage end
//   extbound   the start section at an external or storage-area end
//   strwse     the starting water surface by boundary type (1 known water surface,
//              2 critical depth, 3 normal depth by slope-conveyance, 4 rating curve)
//   slpcon     normal depth by slope-conveyance
//
// Flags: error 1, warning 1 (flag 31), 2 (flag 32), 28 (flag 58), 36 (flag 66).
// Module data read: mod_data::reach, store_a, ext_rating_curve_a, mod_misc rating
// sections. Elevations ft, flows cfs.
#pragma once

#include "hydraulics/steady_records.h"
#include "steady/steady_work.h"
#include "steady/profile_records.h"

namespace wep {

struct reach_walk {
    int32_t first = 0;  // first node in the direction of computation
    int32_t last = 0;   // last node
    int32_t step = 0;   // +1 downstream, -1 upstream
};

reach_walk net_strt(steady_work& w, int32_t r, job_c& jc, net_rec& net, step_recs& s, hyd_pr& known, hyd_pr& calc);
void extbound(job_c& jc, bc_block& bc, int32_t ns, bool is_q2d, step_recs& s, hyd_pr& known, hyd_pr& calc);
void strwse(const job_c& jc, int32_t npr, const bc_block& bc, step_recs& s);
// ws: first trial on entry, result on return. Returns the properties in s.o.
void slpcon(const job_c& jc, bool is_sub, float q, float& ws, float slope, step_recs& s);

}  // namespace wep
