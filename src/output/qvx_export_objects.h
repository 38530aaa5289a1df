// Hydrographs of the export's object kinds other than cross sections: the pieces the
// object writers share and the naming rules they are built from. The writers themselves
// are declared with the export driver (output/qvx_export.h):
//   qvx_write_hydro_store        storage areas, chunked reads (all stages, then all flows)
//   qvx_write_hydro_store_old    storage areas, one read per series (area by area)
//   qvx_write_hydro_spec_con9    storage-area connections: total flow, headwater, tailwater
//   qvx_write_hydro_q2d_bc_hdf   2D boundary-condition lines: total flow and line stage
//   qvx_write_hydro_pump         pump stations, series named from the dataset's "Variables"
//   qvx_write_hydro_gw           groundwater-interflow connections: inflow and stage
//   qvx_write_hydro_i_weir       inline structures: variables, gate/culvert groups, breach
//   qvx_write_hydro_lat          lateral structures: the same families
// (qvx_export_objects.cpp holds the first six, qvx_export_objects_structures.cpp the two
// structure writers.)
//
// Every series goes the same way: the object's column read back from the result file into
// mod_qvx::d1_a (num_written values), put on the regular store times with adaptive steps,
// named A..F (D, E and F from the block), written with num_out values.
//
// Module data read: mod_hdf_output::ob_a (through the block given), mod_hdf::ob_hdf_a (the
// open dataset identifiers of the block), mod_data::node_a, store_a, is_metric and the unit
// labels si_ch_cfs / si_ch_feet_full, mod_q2d::q2d_area_a, mod_un_data::hydro_other_a,
// levee_breach_con_a, hydro_ground_a, mod_qvx_best::gw_qvx_best_a, mod_un_con::is_adapt_time_step.
// Module data written: mod_qvx::d1_a, mod_hdf::value_2_a / value_2b_a and their shapes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "output/qvx_export.h"

namespace wep::qvx_export {

// ---- storage areas
// Largest chunk of the chunked storage-area reader (values: storage areas x rows).
inline constexpr int64_t store_chunk_bound = 25'600'000;
// Storage areas per chunk: all of them, unless num_store x num_written exceeds the bound;
// then bound / num_written, at least 1.
int32_t qvx_store_chunk_columns(int32_t num_store, int32_t num_written, int64_t bound = store_chunk_bound);
// The chunked writer with a chosen chunk bound (qvx_write_hydro_store uses store_chunk_bound).
void qvx_write_hydro_store_chunked(hdf_c_rec& hdf_c, ob& b, int32_t nh, block_clock& clk, int64_t bound);

// ---- pump stations
// Store names of column `col` (1-based) of a station's dataset, from the column's name and
// units texts as its "Variables" attribute holds them (the names of columns 1 to 3 already
// replaced by FLOW-TOTAL, STAGE-HW, STAGE-TW). skip: the column gives no series.
struct pump_series_name {
    bool skip = false;
    std::string b_part;   // station name, or station name, a blank and the column's name
    std::string c_part;
    std::string units;    // 8 characters
};
pump_series_name qvx_pump_series_name(std::string_view station, int32_t col, std::string_view name,
                                      std::string_view units);

// ---- inline and lateral structures
// What a structure variable's stored name becomes: its C part, and what is added to the
// trimmed base B part.
enum class struct_suffix { none, gate_total, culvert_total, outlet_rc, time_series };
struct struct_var_name {
    std::string c_part;
    struct_suffix suffix = struct_suffix::none;
};
// The translation of a "Structure Variables" name (lateral: four more names); any other
// name stays as stored (trailing blanks removed).
struct_var_name qvx_translate_struct_var(std::string_view stored, bool is_lateral);
// The B-part text a suffix adds to the trimmed base B (ts_name: the outlet time-series
// hydrograph's name).
std::string qvx_struct_suffix_text(struct_suffix s, std::string_view ts_name);
// C part of a breach variable: "Breach Flow" and "Breach Velocity" as they are, any other
// name prefixed with "Breach ".
std::string qvx_breach_c_part(std::string_view stored);

// ---- shared by the object writers
// Resamples mod_qvx::d1_a (num_written values at the stored times; the buffer sized by
// qvx_object_buffer before it was filled) with adaptive time steps
// and writes num_out values under /a/b/c/D/E/F/ with the units and type (8 characters each).
// The parts are cut to the lengths their callers hold them in (a_len, b_len, c_len).
void qvx_object_series(ob& b, std::string_view a, std::size_t a_len, std::string_view bpart, std::size_t b_len,
                       std::string_view c, std::size_t c_len, std::string_view units, std::string_view type);
// mod_qvx::d1_a grown to hold max(num_out, num_written) values; returns num_written.
int32_t qvx_object_buffer(const ob& b);
// Rows 0..nrow-1 of columns col .. col+ncol-1 (1-based) of a [rows][columns] dataset, on the
// dataset's own file space, into values (row by row: the columns of a row side by side).
// A failed HDF5 call ends the run naming routine.
void qvx_read_columns(hid_t dset, int32_t nrow, int32_t col, int32_t ncol, float* values, std::string_view routine);
// The name and units texts (32 characters each, blank padded) of a dataset's columns from
// its attribute attr ([columns][2] texts): at least the first n pairs, name then units.
// An attribute with fewer pairs, or a failed HDF5 call, ends the run naming routine.
std::vector<std::string> qvx_read_name_units(hid_t dset, const char* attr, int32_t n, std::string_view routine);

}  // namespace wep::qvx_export
