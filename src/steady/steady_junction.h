// Junctions in the steady profile (energy method).
//
//   j_init     derived junction fields: section lists, slots, main-stem pair
//   j_node     starting water surface of a reach at a junction
//   j_energy   the energy method
//   j_mult     the known section among several reaches (largest specific force)
//   j_bckwtr   one standard step across the junction
//
// Flags: warnings 14 (flag 44), 15 (flag 45), 56 (flag 86); flag 40 cleared.
// Module data: mod_data::reach, junction, wsprof; mod_steady state.
#pragma once

#include "hydraulics/steady_records.h"
#include "steady/profile_records.h"
#include "steady/steady_work.h"

namespace wep {

void j_init();
void j_node(steady_work& w, int32_t r, int32_t jn, job_c& jc, net_rec& net, step_recs& s, hyd_pr& known,
            hyd_pr& calc, int32_t first_node);
void j_energy(steady_work& w, int32_t r, int32_t jn, job_c& jc, step_recs& s, hyd_pr& known, hyd_pr& calc,
              int32_t node_known, float ws_known, int32_t node_calc, int32_t slot_calc, bool is_several);

struct j_choice {
    int32_t node = 0;
    int32_t slot = 1;
    float ws = 0.0f;
};
j_choice j_mult(int32_t jn, const job_c& jc, step_recs& s, j_choice start);

void j_bckwtr(steady_work& w, int32_t jn, job_c& jc, step_recs& s, hyd_pr& known, hyd_pr& calc, int32_t node_known,
              float ws_known, int32_t node_calc, int32_t slot_known, int32_t slot_calc, bool is_first_guess);

// Length across the junction between upstream slot u and downstream slot d (ft).
float j_length(const junction& jn, int32_t u, int32_t d);

}  // namespace wep
