// Sediment plan reader: the "Sediment" group of the plan HDF5 file read together with
// the fixed-column sediment records of the run file, in one fixed order.
//
//   read_sed_trans(job, unit)        the frame: file and groups, start date, initial state,
//                                    option records, output requests, grain classes,
//                                    transport function, sorting/mixing/cohesive/fall
//                                    velocity, subsidence scaling, closing summary
//   read_sed_trans_2d_only(job)      the run-wide options of a plan without 1D sections
//   sed_trans_groups                 the open groups of the plan file used by the steps
//
// Step files: read_sed_trans.cpp (frame, run-file option and output records, start
// date, closing summary), read_sed_trans_options.cpp (grain classes, transport
// function and calibration, sorting, mixing, cohesive, fall velocity),
// read_sed_trans_2d.cpp (2D-only plans), read_sed_trans_xs.cpp (cross-section
// parameters: movable-bed limits and ranges, bottom, base and cover gradations, cohesive
// row, subsidence, observed value, pass-through, channel template, bridge copies),
// read_sed_trans_loads.cpp (lateral-structure list, load records and tables, the load
// series of the plan file), read_sed_trans_sets.cpp (parameter sets per reach, flow
// profiles and step count, dredging events and dredged sections, bank options),
// read_sed_trans_bank.cpp (bank sections, soil layers in SI units, root rows).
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

#include "core/field_reader.h"
#include "input/hdf_read.h"
#include "state/mod_sed_loads.h"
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

// The plan file (opened into own unless an unsteady run holds it open) and its groups;
// is_2d_only leaves out the groups of 1D sections and the plan data, with_boundary opens
// the boundary groups when the file has them.
void sed_trans_open(const job_c& job, HdfId& own, sed_trans_groups& g, bool is_2d_only, bool with_boundary);

// Steps shared by the plan route and the 2D-only route (read_sed_trans_options.cpp).
void sed_trans_grain_classes(const HdfReader& rd, hid_t sediment, bool with_density);
void sed_trans_transport(const HdfReader& rd, const sed_trans_groups& g, bool is_2d_only);
void sed_trans_sorting(const HdfReader& rd, const sed_trans_groups& g);
void sed_trans_cohesive(const HdfReader& rd, const sed_trans_groups& g);
void sed_trans_fall_velocity(hid_t sediment);

// Cross-section parameters (read_sed_trans_xs.cpp).
void read_sed_trans_xs(const HdfReader& rd, const job_c& job, const sed_trans_groups& g);

// Boundary conditions and the load series of the plan file (read_sed_trans_loads.cpp).
void read_sed_trans_loads(const HdfReader& rd, const job_c& job, TextFile& f, const sed_trans_groups& g);
void read_sed_trans_load_ts(const HdfReader& rd, hid_t group, sed_load& load);

// Parameter sets, flow profiles, dredging events and the bank options line
// (read_sed_trans_sets.cpp).
struct bank_options {
    bool is_read = false;   // the bank options line was read
    int32_t num = 0;        // bank sections
    int32_t method = 0, gw = 0, points = 0, time_steps = 0;
    float threshold = 0.0f; // fraction, or -9999 without the cohesive switch
    int32_t function = 0, grain = 0, erosion = 0;
};
void read_sed_trans_sets(const job_c& job);
void read_sed_trans_profiles(const job_c& job, TextFile& f);
void read_sed_trans_dredge(TextFile& f, int32_t e, int32_t j, int32_t method);
bank_options read_sed_trans_dredging_banks(const job_c& job, TextFile& f);

// Bank-failure sections, layers and root rows (read_sed_trans_bank.cpp).
void read_sed_trans_sed_bank(TextFile& f, const bank_options& b);

// The plan file's name for messages.
std::string sed_plan_file_name();

}  // namespace wep
