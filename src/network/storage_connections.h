// Storage-area connections of the network matrix: flows between two storage areas, a weir
// with gated spillways inside a reach, and direct connections that let a storage area
// follow a reach segment.
//
//   sacon(cx, s1, s2, q, dq1, dq2)    terms of a flow q from storage area s1 to s2 in both rows
//   sa2sarchy(cx, ibc, iter)          connection of two storage areas by a family of rating curves
//   saspway(cx, ibc, iter, time)      connection of two storage areas through a weir and spillways
//   spway(cx, ibc, iter, time)        weir and spillways between nodes i and i+1 of a reach
//   qspway(...)                       flow of a connection's structure by the structure hydraulics
//   sa_direct_con(cx, ibc)            direct connection of a reach segment and a storage area
//   subratio(hw, tw, crest)           submergence ratio (tw - crest)/(hw - crest)
//
// Module data read: varo_ibc::ibc_con and sp (stability factors), mod_storage (zsa, dzsa,
// z0sa), mod_ccomp (irowzsa, dxequiv), mod_data::fam_rc_a,
// mod_data::cuv_i_a, mod_data::gravity, mod_misc::is_unstable,
// mod_un_custom ("WI_USE_WSEL"), mod_qvx_best::ibc_qvx_best_a.
// Through the rows context cx (network/network_rows_context.h): z, q, dz, dq, irowz, theta,
// the step length. Written: the storage-area rows irowzsa and the segment rows of the matrix, b;
// mod_qvx_best::ibc_qvx_a, store_qvx_a (inflow and outflow totals), i_weir_qvx_a;
// mod_misc is_extrapolated_above_rating_curve_a, ..._this_time_step; the connection state.
//
// Units: stages ft, flows cfs, the time step in seconds in the rows. Theta-level storage
// stage Zs = zsa + theta dzsa; a flow from the first storage area to the second is positive.
#pragma once

#include <cstdint>

namespace wep {

struct step_clock;
struct rows_context;

void sacon(const rows_context& cx, int32_t s1, int32_t s2, float q, float dq1, float dq2);
void sa2sarchy(const rows_context& cx, int32_t ibc, int32_t iteration);
void saspway(const rows_context& cx, int32_t ibc, int32_t iteration, float time);
void spway(const rows_context& cx, int32_t ibc, int32_t iteration, float time);

// Result of the structure flow of a connection.
struct qspway_result {
    float gate_opening = 0.0f;
    float q = 0.0f;              // flow, negative in the negative sense
    float q_gate = 0.0f;         // flow through the gates
    float dq_dzh = 0.0f;         // d|Q|/d(headwater), times the stability factor
    float dq_dzt = 0.0f;         // d|Q|/d(tailwater), times the stability factor
    float submergence = 0.0f;    // always 0
    bool is_use_wsel = false;    // the structure asks for a headwater stage
    float wsel_k = 0.0f;         // that stage
    float dwsel_dq = 0.0f;       // its change with the headwater section's flow (ft/cfs)
    bool is_critical = false;    // that stage is the headwater section's critical stage
};
// Headwater side (zh, qh, table index kh) and tailwater side (zt, qt, kt).
qspway_result qspway(bool is_wsel_known, bool is_flow_pos, int32_t iteration, float time, float zh, float qh,
                     int32_t kh, float zt, float qt, int32_t kt, int32_t ibc, const step_clock& clock);

void sa_direct_con(const rows_context& cx, int32_t ibc);
float subratio(float hw, float tw, float crest);

}  // namespace wep
