// The 2D flow areas of one run: the multi-area solver built from the plan's meshes, the
// run state of every area, the links of other objects into the areas, the cell-elevation
// list, and the job-start and volume-accounting steps that work on them. The run driver
// owns the holder (made at job start) and hands it to whatever works on the areas.
//
//   q2d_run                  the holder (one per run, made at job start)
//   q2d_run_state(run, nqd)  the run state of area nqd of run, nullptr when there is none
//                            (no run, or no such area)
//   q2d_run_jobinit_areas()  first 2D step of the job initialisation: builds the holder
//                            (meshes of "Geometry/2D Flow Areas", rating curves of the plan's
//                            boundary conditions, the areas' solver controls, metric
//                            rescale), the placeholder reach of a plan without 1D cross
//                            sections, then jobinit_q2d; makes the result writers and the
//                            pump stations read the areas of this holder (for as long as
//                            it lives)
//   q2d_run_jobinit_lw(run)  lateral structures with a 2D side laid onto the meshes
//                            (q2d_lateral_jobinit), kept in the holder's links
//   q2d_run_jobinit_wsel(run)   the starting water surfaces again, after the lateral structures
//   q2d_run_jobinit_bc(run)  boundary conditions mapped onto the meshes, then the pre-solve
//                            of every area with a progress update before and after it,
//                            and the lateral structures' first water surfaces from the cells;
//                            prepares the ramp-up (done flags, reach values); the trials
//                            of the 1D initial conditions then call q2d_run_icond_trial
//                            of this holder (the run passes it, run/run_wiring.h)
//   q2d_run_icond_trial(run) one trial of the ramp-up of the areas: the 1D values of the
//                            previous steady profile in (stage at a reach's first section
//                            once computed, profile flow at its last node once known), the
//                            trial (q2d_icond), and back out (a reach's downstream stage
//                            from the area; the flow known of a reach given a starting flow)
//   q2d_starting_volume(run) start of the volume accounting: time weighting of the run,
//                            starting volume of every area, its volume totals and the
//                            volumes of its boundary lines set to 0
//   q2d_ending_volume(run)   ending volume of every area
//   q2d_volume_rows(run)     starting and ending volume, inflow and outflow of every area
//                            for the end-of-run tables, external and boundary-line
//                            volumes apart (ft^3); none without a run
//
// Reads mod_q2d (areas, solver controls, names), mod_hdf::q2d_id and bc_id (left open by the
// plan reader), mod_data (metric, storage areas, no-1D switch), mod_un_data::hydro_a; the
// ramp-up reads and writes the steady profile's reach records (mod_steady::reach_a) and
// reads mod_time::d_time_delta_warmup and custom "2D_INIT". Sets the hooks of the result
// writers (hdf_2d_source, hdf_un_hooks::s_u_q2d_solve_shear_dv) and of the pump stations
// (pump_q2d_hooks::cell_stage); each holds the holder weakly and finds no areas once it is
// gone.
// Units: ft, s, ft^3/s; volumes ft^3.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/array.h"
#include "coupling/q2d_links.h"
#include "coupling/q2d_run_settings.h"
#include "coupling/q2d_icond_run.h"
#include "coupling/q2d_setup.h"
#include "coupling/q2d_engine_step.h"
#include "solver/q2d_region.h"

namespace wep {

struct q2d_run {
    solvermultiple2d::SolverMultiple2D multi;  // region k: 2D area k
    Array1<q2d_area_state> states;             // run state of area k
    q2d_links links;                           // reach ends, structures, pumps, storage areas
    q2d_run_settings settings;                 // run switches read by the set-up and the steps
    q2d_wsel_list wsel_list;                   // cell water surfaces of "Q2D_WSEL", read once
    q2d_engine_step eng;                       // the engine's post-step results
    q2d_section_slices slices;                 // sliced cross sections of reach ends
    q2d_icond_section section;                 // reach-end sections of the ramp-up (energy, critical depth)
    q2d_icond_lat_hooks lat;                   // lateral structures in the ramp-up (side water surfaces and flows)
    q2d_icond_state ic;                        // what the ramp-up keeps between the 1D trials
    bool is_solve_beg_called = false;          // the "2D_INIT" start was given (first solve done)

    q2d_run() = default;
    q2d_run(const q2d_run&) = delete;
    q2d_run& operator=(const q2d_run&) = delete;
};

// The volumes of an area for the end-of-run accounting (ft^3): the row of its 2D volume
// table, and the parts the balance of the whole model takes (what crossed the model's
// edge through the area; the 1D exchanges stay inside the model).
struct q2d_volume_total {
    std::string name;       // the storage-area name of the area (16)
    double vol_beg = 0.0;   // starting volume
    double vol_end = 0.0;   // ending volume
    double vol_in = 0.0;    // external inflow + inflow from the 1D network
    double vol_out = 0.0;   // external outflow + outflow to the 1D network
    double ext_in = 0.0;    // external inflow alone (boundary lines, rain, structures out of the model)
    double ext_out = 0.0;   // external outflow alone
    double line_in = 0.0;   // boundary lines with a net inflow: sum of their net volumes
    double line_out = 0.0;  // boundary lines with a net outflow: sum of their net volumes, positive
};

q2d_area_state* q2d_run_state(q2d_run* run, int32_t nqd);
const q2d_area_state* q2d_run_state(const q2d_run* run, int32_t nqd);

std::shared_ptr<q2d_run> q2d_run_jobinit_areas();
void q2d_run_jobinit_lw(q2d_run& run);
void q2d_run_jobinit_wsel(q2d_run& run);
void q2d_run_jobinit_bc(q2d_run& run);
void q2d_run_icond_trial(q2d_run& run);

void q2d_starting_volume(q2d_run& run);
void q2d_ending_volume(q2d_run& run);
std::vector<q2d_volume_total> q2d_volume_rows(const q2d_run* run);

// Builds the regions of the areas from the open "2D Flow Areas" group and the boundary
// conditions group: one region per area of mod_q2d in area order, controls from
// mod_q2d::solver_control_a, geometry rescaled to ft in a metric plan, engines set up.
void q2d_build_regions(solvermultiple2d::SolverMultiple2D& multi, hid_t areas_group, hid_t bc_group);

}  // namespace wep
