// Sediment results in the HDF5 result file: registration of the sediment output block,
// packing of a section's results into the result buffers, the layout of the sediment
// groups and datasets, and the writing of one row per output time.
//
//   sed_results_writers()       the sediment results' writers of the result file
//                               (output/hdf_layout_hooks.h sed_result_writers): the
//                               registration jobinit_hdf_sed, the layout hdf_open_sed, the
//                               writing (the initial state at time 0 of an unsteady sediment
//                               run, then hdf_sed_pack and hdf_sed_write) and the bed-layer
//                               output (sed_bed_restart.h hdf_output_sed_ly_mod); the run
//                               hands the record down with its run-control record at job
//                               start (job_c::sed_results)
//   sed_unsteady_comp_incr(s)   the computation increment of an unsteady sediment run's
//                               results: one hydraulic time step (num_comp_incr 1 in steps)
//   sed_window_start()          the start of the run's simulation window, a start at 2400
//                               as 0000 of the next day
//   sed_start_from_window(s)    the start hour and date of the sediment record from it (the
//                               job initialisation of an unsteady sediment run)
//   sed_results_start(s)        the start date and hour of the results (binary file header,
//                               time line of the sediment block)
//   sed_unsteady_output_clock(s, dt_hr, steps)  the sediment block's interval and rows in
//                               an unsteady sediment run: the plan's output interval
//   jobinit_hdf_sed(job, hdf_c) the sediment block of ob_a: clock, cross-section node
//                               list, switches, sediment counts of hdf_c, buffers, start
//                               of the time line, and the "Sediment SE" copy block
//   sed_exner_hdf_pack(...)     one section's results into row ics of the buffers, in the
//                               plan's output units (after every bed update, and for every
//                               section at the start of the run)
//   sed_results_step_begin(e)   whether the bed updates of the sediment step about to run
//                               pack their results (sed_results_step_packs): always when the
//                               sediment does not step with every time step of the run (e
//                               false), else only when a sediment block writes a row after
//                               this step or the run ends with it; the other steps keep the
//                               buffers' running sums only (sed_exner_hdf_running_sums)
//   sed_exner5_hdf_pack(...)    Thomas-specific packing: nothing
//   hdf_open_sed(ob, b)         "Sediment Time Series" of block b, its "Cross Sections"
//                               (hdf_open_sed_real) and "Cross Section SE" groups
//   hdf_open_sed_real(ob, b)    "Cross Sections" and every result dataset the switches ask
//                               for, with "Base Type", "Grain Class", "Units", "Keywords"
//   hdf_sed_write(hdf_c, ob, b) at a due output time: one row of every result dataset
//                               (hdf_sed_write_real), then the station-elevation lines
//                               (hdf_sed_write_se)
//   hdf_sed_pack(hdf_c, ob)     nothing (the packing follows every bed update)
//
// Reads: mod_sed::sed_con (classes in use, sorting, bank, volume mode, output switches
// out_a, is_se_output, the clock), mod_sed::qw_sed_log_level, mod_sed::unit_weight_tons_a,
// mod_data unit factors and unit words, node names, mod_ibc index maps, mod_data::se_data_a
// (first line of each section). Writes: the buffers of state/mod_hdf_sed.h, ob_a (the
// sediment block), ob_hdf(b).sed and sed_ts_group_id, hdf_c.
//
// Units: the sediment records are US customary (ft, ft2, cfs, tons, lb, deg F); the
// buffers hold the plan's units: x si_feet, si_area, si_cfs, si_tons (or si_cfs / class
// unit weight in volume mode), diameters x 304.8 to mm, temperature in deg C in metric
// plans, shear stress x si_pounds / si_feet^2.
//
// Failures: a failing HDF5 operation sends "HDF_ERROR trying to use HDF output file" and
// "Subroutine " with the routine's name in capitals, then the failure ending (RunStop).
#pragma once

#include <cstdint>

#include "state/mod_sed.h"
#include "sediment/sed_formula_records.h"
#include "output/hdf_layout_hooks.h"
#include "state/mod_hdf_output.h"
#include "state/node.h"

namespace wep {

const sed_result_writers& sed_results_writers();

void sed_unsteady_comp_incr(sed_con_rec& s);
// The start of the sediment results' time line: the sediment start of a quasi-unsteady
// run, the simulation window's start in an unsteady sediment run.
struct sed_start_date {
    int32_t year = 0, month = 0, day = 0;
    float hour = 0.0f;
};
sed_start_date sed_window_start();
void sed_start_from_window(sed_con_rec& s);
sed_start_date sed_results_start(const sed_con_rec& s);
// The output clock of an unsteady sediment run's block over `steps` time steps of dt_hr
// hours: the plan's output interval (timing code 1 or 2: every qw_step_interval computation
// increments; 3 or 4: every time_qw_delta hours, at least one increment) and the rows it
// writes, the one at time 0 included.
struct sed_output_clock {
    double interval = 0.0;  // hours between rows
    int32_t rows = 0;       // rows of the run
};
sed_output_clock sed_unsteady_output_clock(const sed_con_rec& s, double dt_hr, int32_t steps);
void jobinit_hdf_sed(const job_c& job, hdf_c_rec& hdf_c);

// Which of a bed update's layer results the buffers of the open datasets take (all of them
// until a layout is made): the layer diameters and the fall velocity weighted by the passed
// material.
struct sed_layer_results_use {
    bool diameters = true, fall_vel = true;
};
sed_layer_results_use sed_pack_layer_results_use();
// The output clock has decided the rows of the step just computed (the blocks' is_write)
// when the run's sediment step follows it; a run whose sediment steps only at increments of
// its own may write a row at a time step without one, and packs every update.
void sed_results_step_begin(bool is_every_step);
bool sed_results_step_packs();
void sed_exner_hdf_pack(const sed_con_rec& sed_con, const sed_i& set, int32_t ics, const sed_c& c, const sed_o& o,
                        const sed_xs& xs, const sed_sta& sta, const sed_t_mass_rec& t_mass);
// An update that does not pack: the running sums of row ics (the cumulative diversion),
// and the buffers marked as missing a step.
void sed_exner_hdf_running_sums(const sed_con_rec& sed_con, int32_t ics, const sed_xs& xs);
void sed_exner5_hdf_pack(const sed_con_rec& sed_con, int32_t ics, const sed_xs& xs, const sed_sta& sta,
                         const sed_t_mass_rec& t_mass);

void hdf_open_sed(const ob& block, int32_t b);
void hdf_open_sed_real(const ob& block, int32_t b);

void hdf_sed_write(const hdf_c_rec& hdf_c, const ob& block, int32_t b);
void hdf_sed_write_real(const hdf_c_rec& hdf_c, const ob& block, int32_t b);
void hdf_sed_write_se(const hdf_c_rec& hdf_c, const ob& block, int32_t b);
void hdf_sed_pack(const hdf_c_rec& hdf_c, const ob& block);

}  // namespace wep
