// Interior boundaries of the network matrix: the two rows of the reach segment that spans
// a structure, a connection, a pump, a diversion or a point where a known series is imposed
// are replaced by the boundary's own equations.
//
//   kib_interior_bc(cx)                rows of every known interior series in use
//   insert_kib_ib(cx, h, i)            rows of one known series at the segment starting at i
//   obs_interior_bc(cx, ibc)           rows of an observed-data interior boundary (kind 10)
//   insert_obs_ib(cx, o, i)            rows of an observed stage from an other-series record
//   i_weir_con_pack_qvx(ibc, st, q)    result record of an inline structure fed by observed data
//   intbc(cx, lat, iter, time)         dispatch of every interior boundary to its row routine
//   final_intbc(cx, lat, iter, time)   end-of-run recomputation of connection, pump and lateral flows
//
// Module data read: mod_un_data (hydro_kib_a, kib_total, zqb_a, hydro_other_a, ungaged),
// mod_ibc::nibc, varo_ibc::ibc_con, mod_tepo::node2ics, mod_misc::is_unstable,
// mod_data::node_a, i_weir_i_a, cuv_i_a; through the rows context cx
// (network/network_rows_context.h) z, q, dz, dq, irowz, theta and the step clock.
// Written: rows of the network matrix and b (through cx); mod_qvx_best::ibc_qvx_a, i_weir_qvx_a; the
// lateral structures' rows in the caller's lateral_rows_work (network/network_work.h).
//
// Interior-boundary kinds (ibc_kind): 2 weir and spillways in a reach, 3 lateral structure,
// 5 family of rating curves, 7 pump station, 8 weir and spillways between storage areas,
// 9 storage-area connection (family, or the structure of an inline record), 10 observed data,
// 13 direct storage-area connection, 18 fraction diversion.
// Units: stages ft, flows cfs; time in hours at the step end.
#pragma once

#include <cstdint>

namespace wep {

struct hydro_kib;
struct lateral_rows_work;
struct hydro_other;
struct rows_context;

// Stage and flow returned by the series rows.
struct interior_values {
    float stage = 0.0f;
    float flow = 0.0f;
};

void kib_interior_bc(const rows_context& cx);
interior_values insert_kib_ib(const rows_context& cx, const hydro_kib& h, int32_t i);
interior_values obs_interior_bc(const rows_context& cx, int32_t ibc);
interior_values insert_obs_ib(const rows_context& cx, const hydro_other& o, int32_t i);
void i_weir_con_pack_qvx(int32_t ibc, float stage, float flow);
void intbc(const rows_context& cx, lateral_rows_work& lat, int32_t iteration, float time);
void final_intbc(const rows_context& cx, lateral_rows_work& lat, int32_t iteration, float time);

}  // namespace wep
