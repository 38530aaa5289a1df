// Pump stations: which pumps run, how far each has ramped, and the station's flow with its
// derivatives for given inlet, outlet and trigger water surfaces; the station's result
// records. Shared by the unsteady network (one call per Newton iteration) and the steady
// profile.
//
//   pump_q_t(job, it, zin, zout, ztrig, ztw, p, c, o)  station flow (switching, head, flow, limits)
//   pump_q_sub_check(job, ztrig, g, gc)                elevation control of one group
//   pump_q_rule_beg(job, ztrig, p, c, rc)              rule-set control of every group
//   pump_q_flow(h, is_tw, p, c, o)                     flows and derivatives for a head
//   pump_q_flow_rule(h, is_tw, p, c, o, rc)            the same with the rule-set limits
//   pump_curve_flow(g, h, n)                           flow of one pump of a group at a head
//   pump_qvx_pack(job, ibr, pr, p, c, o, ztrig)        result records, storage-area bookings
//   pump_q2d_wsel(p, is_in, is_out, is_trig, el_min)   water surface of the 2D cell of an end
//   pump_q2d_hooks::cell_stage                         the 2D areas' cell look-up, installed by
//                                                      the run's 2D areas (default: none)
// A station with trigger rules takes its flow limits from rule_pump_control (rule_pump.h).
//
// Module data read: mod_time::time_step_beg, time_step_end (hours), mod_data::rule_con_a,
// rule_pump_con_a; written by pump_qvx_pack: mod_qvx_best::store_qvx_a, the station's state.
// Units: flows in the plan's flow unit, stages and heads in its length unit, ramp times in
// hours. 3.4e38 (`undefined`) marks an unset value; a value counts as set below 1e38.
#pragma once

#include <functional>

#include <cstdint>
#include <string>

#include "core/array.h"
#include "state/op_records.h"
#include "state/pump_storage.h"

namespace wep {

struct job_c;
struct rule_con;
struct ibc_qvx;
struct pump_qvx;

// Station flow for inlet stage zin, outlet stage zout and trigger stage ztrig. Returns the
// tailwater stage in ztw; zout becomes 3.4e38 when it was below -1e38. iteration is the Newton
// iteration of the step (0 first; the steady profile passes 0).
void pump_q_t(const job_c& job, int32_t iteration, float zin, float& zout, float ztrig, float& ztw,
              pump_i& p, pump_c& c, pump_o& o);

// Elevation control of one group: on/off decisions with hysteresis and the ramp fractions.
void pump_q_sub_check(const job_c& job, float ztrig, const pump_grp& g, pump_grp_c& gc);

// Rule-set control of every group at the first iteration of a step. May change the start-up
// and shut-down times of the station input.
void pump_q_rule_beg(const job_c& job, float ztrig, pump_i& p, pump_c& c, rule_con& rc);

// Flows and derivatives of every group and of the station for head h (in/out: the head as
// adjusted for the last group). is_tw: the tailwater controls the head.
void pump_q_flow(float& h, bool is_tw, const pump_i& p, pump_c& c, pump_o& o);
void pump_q_flow_rule(float& h, bool is_tw, const pump_i& p, pump_c& c, pump_o& o, const rule_con& rc);

// Flow of one pump of group g at head h on the head-flow curve, extending the last segment
// above the last head; n is the upper point of the segment used (2..points). Below the first
// head the flow is the first point's and n is 1 (the flow has no slope there). The flow is
// not limited here otherwise.
float pump_curve_flow(const pump_grp& g, float h, int& n);

// Result records of a station after its flow is computed: the pump result, the storage-area
// totals and slot flows of the inlet and outlet areas, and the interior-boundary result.
void pump_qvx_pack(const job_c& job, ibc_qvx& ibr, pump_qvx& pr, const pump_i& p, const pump_c& c,
                   const pump_o& o, float ztrig);

// Water surface of the 2D cell that the pump's inlet, outlet or trigger end lies in (the first
// switch that is on decides; with none on, the inlet), rounded to single precision; el_min,
// when given, receives the cell's lowest elevation. A cell the 2D areas do not hold, or a run
// without 2D areas, stops the run naming the station.
float pump_q2d_wsel(const pump_i& p, bool is_in, bool is_out, bool is_trig, float* el_min = nullptr);

namespace pump_q2d_hooks {
// Water surface and lowest elevation of cell `cell` (1-based) of 2D area `nqd`; false when
// the run holds no such area or cell.
extern std::function<bool(int32_t nqd, int32_t cell, double& wsel, double& el_min)> cell_stage;
}  // namespace pump_q2d_hooks

}  // namespace wep
