// Culvert groups of a lateral structure.
//
//   lw_clv_slopes  the flow's slopes of a solution of lw_clv from the energies the barrel needs
//   lw_clv     one barrel for upstream and downstream energies: the two-stage flow search of
//              the culvert layer, the derivative from a second energy at 1.1 (or 2) times the
//              flow after a first-stage match (or lw_clv_slopes' on request, those only where
//              these fall short), the redo under outlet control when the inlet-control outlet
//              energy does not reach the tailwater, the "CUV_SUBMERGE" reduction of a small
//              energy difference; also the barrels of inline culvert groups
//   lw_q_clv   all culvert groups of a structure: every barrel at its own headwater and
//              tailwater stations (an unsteady step's slopes from lw_clv_slopes), flow direction with the inverts exchanged, one-way options,
//              2D water surfaces and spreading, remote cell groups, group results
//
// Name map to the culvert records (state/bridge_culvert_weir.h, culvert_records.h): the group
// record is a clvrt_i whose sta_us / sta_ds hold the barrels' headwater / tailwater stations in
// the structure's stationing, inv_us_eff / inv_ds_eff the working inlet and outlet inverts,
// control_mode 2 forces outlet control, depth_fill the filled depth; the barrel's depth_i /
// depth_o, control_used of clvrt_c; the structure's one-way switches are is_clv_no_pos /
// is_clv_no_neg of its record. Module data read: mod_un_custom ("CUV_SUBMERGE"). Units: ft, cfs.
#pragma once

#include <span>

#include "structures/culvert_flow_from_energy.h"
#include "structures/lateral_gates.h"

namespace wep {

struct lw_clv_group {
    clvrt_i g;
    bool is_cell_group = false, is_remote_us = false, is_remote_ds = false;
};

struct lw_clv_opts {
    bool is_unsteady = true;  // the run is unsteady
    float tol = 0.01f;        // energy tolerance of the flow search (the structure's tolerance)
    int ntrial = 20;          // tries of the second stage
    bool is_block_pos = false;  // no flow from headwater to tailwater
    bool is_block_neg = false;  // no flow from tailwater to headwater
};

struct lw_clv_flow {
    float q = 0.0f;        // from the upstream to the downstream arguments (>= 0)
    float dqdz_us = 0.0f;  // by the upstream energy
    float dqdz_ds = 0.0f;  // by the downstream water surface
    clv_eval e;            // the records of the solution (depths, control, end values)
};
// One barrel of group g (its barrel count is not used). An unsteady step's matched flow takes
// secant slopes; with is_energy_slopes the slopes are lw_clv_slopes' instead (the secant ones
// only where those fall short, worked out then).
lw_clv_flow lw_clv(bool is_unsteady, float tol, const clvrt_i& g, float eg_us, float ws_us, float eg_ds, float ws_ds,
                   int ntrial, bool is_energy_slopes = false);

// The flow's slopes by the headwater energy and the tailwater stage for the solution f of
// lw_clv, from the energies the barrel's flow needs: a secant in the flow, widened until the
// energies differ by more than their rounding, and the headwater energy's rise with the
// tailwater at that flow. f's own slopes where the flow is too small for either.
struct lw_clv_slope {
    float dq_up = 0.0f, dq_dn = 0.0f;
};
lw_clv_slope lw_clv_slopes(const lw_clv_flow& f, float eg_us, float ws_us, float eg_ds, float ws_ds);

void lw_q_clv(const lw_layout& l, lw_calc& c, lw_out& lo, const lw_opening_env& env, const lw_clv_opts& opts,
              std::span<const lw_clv_group> groups, float eg_max);

}  // namespace wep
