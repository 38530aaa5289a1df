// Pump stations in the steady profile: each traversal pass takes the stations' stages from the
// current profile, computes their flows, damps and brackets them between passes, books them
// into the connected storage areas and packs the result records.
//
//   pump(jc, is_last)                          every station of the plan; true when all settled
//   pump_q_all(jc, p, c, o, is_last, finished) one station in one pass
//   pump_q_con(p, c, is_last, trial, finished, is_warn)  damping and bracketing of one station
//
// Module data read: mod_data::wsprof (water surface per profile record), node_a, store_a,
// mod_split::iter (the pass number); written: mod_pump::pump_c_a, is_pump_finished,
// store_a connection flows, mod_qvx_best::pump_qvx_a, ibc_qvx_a, store_qvx_a.
// Units: flows cfs, stages ft.
#pragma once

#include <cstdint>

namespace wep {

struct job_c;
struct pump_i;
struct pump_c;
struct pump_o;

bool pump(job_c& jc, bool is_last);
void pump_q_all(job_c& jc, pump_i& p, pump_c& c, pump_o& o, bool is_last, bool& finished);
// Q = c.q just computed, Qp = c.q_prev of the previous pass. is_warn: the pass is the last and
// the flow has not settled (warning 101 of the station's flag set).
void pump_q_con(const pump_i& p, pump_c& c, bool is_last, int32_t trial, bool& finished, bool& is_warn);

}  // namespace wep
