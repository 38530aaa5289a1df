// Sediment plan reader: the "Sediment" group of the plan HDF5 file read together with
// the fixed-column sediment records of the run file, in one fixed order.
//
//   read_sed_trans(job, unit)        the frame: file and groups, start date, initial state,
//                                    option records, output requests, grain classes,
//                                    transport function, sorting/mixing/cohesive/fall
//                                    velocity, subsidence scaling, loads, parameter
//                                    sets, profiles, dredging, banks, closing summary
//   read_sed_trans_2d_only(job)      the run-wide options of a plan without 1D sections
//   sed_trans_groups                 the open groups of the plan file used by the steps
//
// Step files: read_sed_trans.cpp (frame, run-file option and output records, start
// date, closing summary), read_sed_trans_options.cpp (grain classes, transport
// function and calibration, sorting, mixing, cohesive, fall velocity),
// read_sed_trans_2d.cpp (2D-only plans), read_sed_loads.cpp (loads and their series),
// read_sed_profiles.cpp (parameter sets, profiles, dredging events, bank options),
// read_sed_dredge.cpp, read_sed_banks.cpp.
//
// Reads the plan file named in file_set::names.hdf_in_filename (or the open result file
// of an unsteady run, mod_hdf::hdf_file_id), the run file on `unit` (39 when the records
// follow the unsteady-flow data), mod_profile::prof_name_a(1), mod_data::node_a.
// Writes mod_sed (sed_con, sed_i_a(1), class tables, switches, roughness ranges),
// mod_time::date_start / ch_time_start (steady runs), mod_hdf_output::is_use_hdf5 /
// is_use_hdf5_sed, job.is_sed / is_sed_transport / w24 and mod_sed::is_no_sed.
// Sizes in ft (grain bounds read in mm), unit weights lb/ft3 and tons/ft3.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "input/hdf_read.h"
#include "state/node.h"

namespace wep {

// The groups of "Sediment" that the steps read (absent optional groups are -1).
struct sed_trans_groups {
    hid_t file = -1;
    HdfId sediment, options, mixing, calibration, coefficents, ratios, bed_change, cohesive, control_volume,
        bed_gradation, xs_parameters, boundary, time_series, plan_data, plan_info;
};

void read_sed_trans(job_c& job, int32_t& unit);
void read_sed_trans_2d_only(job_c& job);

// Steps shared by the plan route and the 2D-only route (read_sed_trans_options.cpp).
void sed_trans_grain_classes(const HdfReader& rd, hid_t sediment, bool with_density);
void sed_trans_transport(const HdfReader& rd, const sed_trans_groups& g, bool is_2d_only);
void sed_trans_sorting(const HdfReader& rd, const sed_trans_groups& g);
void sed_trans_cohesive(const HdfReader& rd, const sed_trans_groups& g);
void sed_trans_fall_velocity(hid_t sediment);

// The plan file's name for messages.
std::string sed_plan_file_name();

namespace mod_sed {
extern bool is_adv_dif_transport;  // advection-dispersion of suspended sediment requested
}

}  // namespace wep
