// Reading the plan HDF5 file at start-up: run parameters and result-file settings,
// boundary and initial conditions, cross-section flow-distribution tables and the
// time-step control.
//
//   read_un_hdf(job, name)           "Plan Data"/"Plan Parameters" and "Plan Information",
//                                    then the readers below in order, the time-step control last.
//                                    Every object goes through the checked readers (HdfReader);
//                                    logicals are "True" or "False". A plan with links of reaches
//                                    to 2D flow areas or "2D Only" true stops: this engine builds
//                                    neither. A "1D Methodology" text of 13 characters selects
//                                    the finite-volume 1D network (both is_q1d switches) with the
//                                    thread count "1D Cores"; "Pardiso Solver" is then not read.
//                                    The links of structures to 2D cells are read (plan_hdf_struc.h). 2D flow areas and their boundary lines
//                                    are read (plan_hdf_q2d.h); the consistency check refuses
//                                    their computation.
//   read_un_hdf_q2d_only(name)       does nothing (called by the file-set opening)
//   read_un_bc(job, file)            initial-condition switch, groundwater conductivity
//                                    series, water temperature, storage-area precipitation
//                                    hydrographs and polygon areas (plan_hdf_bc.cpp)
//   read_un_hdf_q_distr(job, file)   flow-distribution tables (plan_hdf_q_distr.cpp)
//
// Reads the plan file given by mod_hdf::hdf_file_id (normal mode) or opens `name`
// (single-character mode, mod_data::is_vs).
// Writes: mod_data::is_no_1d_xsec, is_q2d_only, is_q1d; mod_q1d::is_q1d; mod_q1d, mod_q2d thread counts;
// mod_un_custom sparse-solver slots (custom_slot::sparse_solver); mod_hdf_output settings; mod_un_con time-step control and
// is_keep_store_wsel_warmup; mod_un_data hydro_a (precipitation), hydro_ground_a
// (conductivity series); storage-area precipitation areas; water temperature;
// mod_hdf_output::hdf_q_dist_a and the station-velocity extremes; mod_hdf::bc_id,
// hdf_htab_id.
// Units: plan values converted on reading (times days -> hours, precipitation depth ->
// ft/h, polygon areas -> ft2).
#pragma once

#include <hdf5.h>

#include <string>

#include "state/node.h"

namespace wep {

void read_un_hdf(job_c& job, const std::string& name);
void read_un_hdf_q2d_only(const std::string& name);
void read_un_bc(const job_c& job, hid_t file_id);
void read_un_hdf_q_distr(const job_c& job, hid_t file_id);

}  // namespace wep
