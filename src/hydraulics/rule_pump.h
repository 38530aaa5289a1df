// Trigger rules of pump stations: caps and floors of the station flow that hold always,
// while a flow or stage at a node passes a threshold, within a date window, or when both a
// threshold and the window hold; a cap or floor that starts on the wrong side of the station
// flow is reached over its transition time.
//
//   rule_pump_control(k, q)          evaluates trigger-rule set k for station flow q and
//                                    leaves the bounds in q_max / q_min of rule_pump_con(k)
//   rp_control(job, pc, q)           the evaluation over the set's rules
//   rp_get_q_wsel_trig(job, r, q, z) flow and stage at the rule's trigger node
//   rp_check_date_trig(job, r)       the date-window test
// The pump stations (pump_stations.h) call rule_pump_control for a station with trigger rules.
//
// Module data read: mod_data::rule_pump_a, node_a, wsprof, store_a, job_c_sav;
// mod_ccomp::q, dq, z, dz; mod_storage::zsa, dzsa; c_job_cont (theta, date, hour);
// mod_time::time_step_beg / end (hours). Written: the bounds and the rules' transition
// state and activity.
#pragma once

#include <cstdint>

#include "state/node.h"
#include "state/rules.h"

namespace wep {

void rule_pump_control(int32_t k, float q);
void rp_control(const job_c& job, rule_pump_con& pc, float q);
bool rp_get_q_wsel_trig(const job_c& job, const rule_pump& r, float& q, float& z);
bool rp_check_date_trig(const job_c& job, const rule_pump& r);

}  // namespace wep
