// Services about gates and structures: the opening of a gate series at a time, whether an
// interior boundary is an inline structure with gates, the stability factors of a structure's
// rows. See gate_helpers.h.

#include "network/gate_helpers.h"

#include <algorithm>

#include "core/markers.h"
#include "state/gates_breaches.h"
#include "state/inline_structure.h"
#include "state/mod_time.h"
#include "state/node.h"
#include "state/shared_blocks.h"
#include "state/topology.h"

namespace wep {

// The series' interval was moved to the current time by the step-end series pass; moving it
// again finds the same interval, so the opening rules are those of the series routine.
float gate_time_intrpt(gate_time& g, float time) { return gate_time_opening(g, time); }

bool gate_op_found(int32_t ibc) {
    const ibc_con_rec& c = varo_ibc::ibc_con(ibc);
    if (c.node_type != node_kind::inline_structure && c.node_type != node_kind::inline_connection) return false;
    const int32_t iw = c.struct_pt;
    if (iw < 1 || iw > mod_data::i_weir_i_a.ubound()) return false;
    return mod_data::i_weir_i_a(iw).num_gate >= 1;
}

stab_factor_values stab_factors(int32_t ibc) {
    const sp_rec& s = varo_ibc::sp(varo_ibc::ibc_con(ibc).table_pt);
    stab_factor_values r;
    r.dwfx = s(1013) > 0.0f ? s(1013) : c_job_cont.wfx_def;
    r.dwfstab = s(1014) > 0.0f ? s(1014) : c_job_cont.wfstab_def;
    r.dsfstab = s(1015) > 0.0f ? s(1015) : c_job_cont.sfstab_def;
    return r;
}

}  // namespace wep
