// Rows of the two interior-boundary kinds that move a flow from one place of the network
// to another without a structure equation: fraction diversions and pump stations.
//
//   old_river_div(cx, ibc)             a diversion takes its fraction of the combined flow
//   pumpdiv(cx, ibc, iteration)        pump station: fetches its record and calls pumpdiv2
//   pumpdiv2(cx, ibc, iteration, p, c)   the station's flow, explicit on the right-hand sides
//   old_river_converge(rec, iteration) share reached by a diversion modelled as a structure
//
// Read through the rows context cx (network/network_rows_context.h): z, dz, q, dq, irowz,
// theta, the step length; written through it: b. Module data read: varo_ibc::ibc_con,
// mod_ccomp (dxequiv, irowzsa), (old_river_converge: q, dq),
// mod_storage (zsa, dzsa), mod_data::store_a, mod_tepo::node2ics, mod_tepo::job_c.
// Written: rows of the network matrix and b, mod_storage's rows through b(irowzsa),
// mod_un_data::q_lat_ics_a, mod_qvx_best::ibc_qvx_a and pump_qvx_a, mod_pump::pump_c_a,
// mod_un_data::did_old_river_converge. Units: flows cfs, stages ft, lengths ft.
#pragma once

#include <cstdint>

namespace wep {

struct pump_i;
struct pump_c;
struct old_river_rec;
struct rows_context;

void old_river_div(const rows_context& cx, int32_t ibc);
void pumpdiv(const rows_context& cx, int32_t ibc, int32_t iteration);
void pumpdiv2(const rows_context& cx, int32_t ibc, int32_t iteration, pump_i& p, pump_c& c);
void old_river_converge(old_river_rec& rec, int32_t iteration);

}  // namespace wep
