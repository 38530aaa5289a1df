// The bed-layer restart file (HDF5): per cross section the gradation and thickness of
// each bed layer, written at the end of a sediment run and read by a later run in
// place of the bed gradations of its input.
//
//   sed_ly_restart_name      the file name from the result file name: up to and including
//                            its last ".", then "rst.HDF" (no "." gives "rst.HDF")
//   sed_ly_group_name        the group of a node: river, reach and station, each trimmed,
//                            joined by one blank
//   hdf_output_sed_ly_mod    the writer with the model's records (the bed-layer output of the
//                            sediment results' writers, sed_results.h)
//   hdf_output_sed_ly        writes the file: group "Sediment Bed Gradations", one group per
//                            cross section with the attribute "Number of Bed Layers" and
//                            datasets "Bed1".. or the sorting method's layers
//   hdf_read_sed_ly_mod      the reader with mod_sed::sed_ly_read_filename (the sediment
//                            input's closing summary: the gradations)
//   hdf_read_sed_ly          reads the file into mod_sed::sed_xs_a; may switch the run to
//                            active-layer sorting and widen the class range; returns the
//                            run state of the group "Sediment Run State" (sed_run_state.h),
//                            whose values it checks with the rest of the file
//   hdf_read_sed_run_state   the run state of the file alone (empty: the file has no group)
//   hdf_read_sed_run_state_mod(job)  the run state of the file the sediment input read (its
//                            closing summary), for the run to take up; empty when the input
//                            read none
//
// Each dataset holds 21 native 32-bit reals: the 20 class fractions of the layer's mass
// (0 when the layer is empty) and its thickness (ft) over the section's bed area with the
// class unit weights (tons/ft3) of the classes in use. The reader stores the fractions in
// the class-mass slots (the start-up turns them into masses) and the thickness.
// Module data: mod_sed::sed_con (sorting switches, class range), sed_xs_a, unit_weight_tons_a;
// mod_data::reach, node_a; file_set::names.hdf_filename.
// Failures: the writer stops with "HDF_ERROR trying to use HDF output file"; the reader
// with its blocks (file not opened, no "Sediment Bed Gradations", any other read error),
// each ending through the failure ending.
#pragma once

#include <string>

#include "sediment/sed_run_state.h"
#include "state/mod_sed.h"

namespace wep {

struct node;
struct job_c;

std::string sed_ly_restart_name(const std::string& result_file);
std::string sed_ly_group_name(const node& nd);
void hdf_output_sed_ly_mod();
void hdf_output_sed_ly(const std::string& result_file, sed_con_rec& con, Array1<sed_xs>& xs_a);
void hdf_read_sed_ly_mod();
sed_run_state::held hdf_read_sed_ly(const std::string& file, sed_con_rec& con);
sed_run_state::held hdf_read_sed_run_state(const std::string& file);
sed_run_state::held hdf_read_sed_run_state_mod(const job_c& job);

}  // namespace wep
