// Save slots of the whole unsteady model state at one instant (module mod_tss), so that a
// step or a run segment can be computed again from the saved instant.
//
//   mod_tss_alloc                per-section, storage-area, clock and totals slot arrays
//   mod_qvx_time_alloc           slot arrays of the best result records
//   mod_tss_gate_alloc, mod_tss_gate_time_tss_alloc, mod_tss_levee_breach_alloc,
//   mod_tss_nav_dam_alloc        slot arrays of the gate, breach and navigation-dam state
//   save_operation_state / restore_operation_state   gate, breach and navigation-dam state
//   save_result_records / restore_result_records     best result records of structures
//   save_slot / restore_slot     the whole saved instant
//   save_prof_output_clocks      output clocks into written slots after an output time
//   save_volume_totals           the volume-accounting totals alone into a written slot
//
// Arrays are (object, slot) with the slot last; slots 1..num_tss. Slot 1: start of the current
// step (time slicing, 1D/2D redo, ungaged-inflow and calibration passes); slot 2: re-operation.
#pragma once

#include <cstdint>
#include <string>

#include "core/array.h"
#include "state/gates_breaches.h"
#include "state/result_generations.h"

namespace wep::mod_tss {

extern int32_t num_tss;    // number of save slots (2; 10 in library mode)
extern bool is_tss_any;    // slots exist

// Per section and storage area, (n, slot).
extern Array2<double> z_d_tss_a;
extern Array2<float> q_tss_a;
extern Array2<double> zsa_d_tss_a;
extern Array2<float> zmax_tss_a, qmax_tss_a, time_at_zmax_tss_a, flow_at_zmax_tss_a, time_at_qmax_tss_a,
    stage_at_qmax_tss_a, zmin_tss_a, qmin_tss_a, time_at_zmin_tss_a, flow_at_zmin_tss_a, time_at_qmin_tss_a,
    stage_at_qmin_tss_a;
extern Array2<double> cumulative_vol_tss_a;
extern Array2<double> q_cum_ics_tss_a, q_lat_cum_ics_tss_a;

// Clock and totals, one element per slot.
extern Array1<double> t_tss_a, hr_tss_a;
extern Array1<int32_t> iday_tss_a, mo_tss_a, iyr_tss_a, nyday_tss_a;
extern Array1<double> d_time_step_beg_tss_a, d_time_step_end_tss_a, d_hour_of_day_end_tss_a;
extern Array1<float> time_step_end_tss_a;
extern Array1<int32_t> hour_of_day_end_tss_a, minute_end_tss_a, second_end_tss_a, julian_end_tss_a,
    year_end_tss_a, month_end_tss_a, day_of_year_end_tss_a, day_of_month_end_tss_a, day_of_week_end_tss_a;
extern Array1<double> qvx_output_time_tss_a, qvx_output_time_old_tss_a;
extern Array1<double> qgw_total_tss_d_a;
extern Array1<double> tqus_tss_d_a, tqds_tss_d_a, tqlat_tss_d_a, tqlost_tss_d_a;
extern Array1<double> d_vol_reach_hydro_lat_tss_a, d_vol_sa_hydro_tss_a;
extern Array1<int32_t> if1b_rec_tss_a, if23b_rec_tss_a, if4b_rec_tss_a;

// Operation state, (object, slot).
extern Array2<gate_con> gate_con_tss_a;
extern Array2<gate_time> gate_time_tss_a;
extern Array2<levee_breach_con> levee_bc_tss_a;  // only the stored prefix is saved
extern Array2<nav_dam_op> nav_dam_con_tss_a;

// Best result records, (object, slot).
extern Array2<ibc_qvx> ibc_qvx_tss_a;
extern Array2<i_weir_qvx> i_weir_qvx_tss_a;
extern Array2<l_weir_qvx> l_weir_qvx_tss_a;
extern Array2<store_qvx> store_qvx_tss_a;
extern Array2<pump_qvx> pump_qvx_tss_a;

void mod_tss_alloc(int ncs, int nsa, int nhy, bool is_q_cum, bool is_dll);
void mod_qvx_time_alloc(int nibc, int n_i_weir, int n_l_weir, int unused, int nsa, int npump);
void mod_tss_gate_alloc(int n);
void mod_tss_gate_time_tss_alloc(int i, int n);
void mod_tss_levee_breach_alloc(int n);
void mod_tss_nav_dam_alloc(int n);

// Copies the gate operation, breach (stored prefix) and navigation-dam records of mod_un_data
// into slot k, or back from it.
void save_operation_state(int k);
void restore_operation_state(int k);
// Copies the best result records of mod_qvx_best into slot k, or back into the best generation.
void save_result_records(int k);
void restore_result_records(int k);

// The whole saved instant: clock, section and storage-area state, extremes, operation state,
// best result records, volume totals, reach volumes, output clocks and, when kept, cumulative
// section flows, into slot k; restore_slot copies them back, sets the 4-byte stages from the
// 8-byte ones, the step time and the end time of the clock.
void save_slot(int k);
void restore_slot(int k);
// After an output time: every written slot whose step end equals the old output clock takes the
// current output clocks, so a restored slot does not repeat that output.
void save_prof_output_clocks();
// The boundary-volume totals of the volume accounting (cvol_act's inflow, outflow, lateral and
// diversion totals, the groundwater total and the lateral-hydrograph volumes) into slot k,
// the rest of the slot unchanged: the accounting that starts after slot k was written (at the
// end of the warm-up, or on a repeated run) starts from its totals there as well when a step
// goes back to the slot.
void save_volume_totals(int k);

}  // namespace wep::mod_tss
