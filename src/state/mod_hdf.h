// HDF5 handles of the run (module mod_hdf): the open result file, the groups of the
// result tree, the plan-file groups left open by the plan readers, working identifiers,
// the shape arrays passed to dataspace and hyperslab calls, the status of the last
// HDF5 call, and per output block a table of the identifiers of its groups and datasets.
//
// Routines:
//   mod_hdf_ob_hdf_init(n)                     rebuilds ob_hdf_a for n blocks (all empty)
//   mod_hdf_ob_br_hdf_init(b, n) ...           (re)allocates one family list of block b:
//     store, lat, lat_gate(b, k, n), lat_cuv(b, k, n), i_weir, i_weir_gate(b, k, n),
//     i_weir_cuv(b, k, n), pump, gw, rule_set
//   mod_hdf_reset()                            every scalar back to its start value (tests)
//
// Identifiers are hid_t (64-bit); 0 means "not created / not open" everywhere.
// Sizes are hsize_t. Shapes held here are in the file's row-major order unless a
// field says "program order" (fastest-varying first).
#pragma once

#include <hdf5.h>

#include <array>
#include <cstdint>

#include "core/array.h"
#include "state/mod_hdf_sed.h"

namespace wep {

// One boundary line of a 2D area in one block.
struct q2d_bc_hdf {
    hid_t dset_id = 0;                       // the line's dataset
    hid_t dspace_id = 0;                     // its file dataspace
    hid_t stage_dset_id = 0;                 // the line's stage dataset (dset_id: its flows)
    std::array<hsize_t, 2> dims{0, 0};       // program order: cells of the line, output times
    hid_t mspace_id = 0;                     // memory dataspace of one row
};

// One 2D area of one block.
struct q2d_hdf {
    Array1<q2d_bc_hdf> norm_a, rc_a, flow_a, stage_a;  // boundary lines by kind
    hid_t group_id = 0;                      // the area's group under "2D Flow Areas"
    hid_t summary_group_id = 0;              // its "Summary Output" group
    hid_t vol_attr_obj_id = 0;               // object carrying the volume-accounting attributes
    // time-series datasets: water surface, depth, face shear, net flow, cell rise/fall,
    // node x/y velocity, face water surface, face flow, face velocity, non-face cell flow,
    // time step
    std::array<hid_t, 12> dset_a{};
    std::array<hid_t, 12> dspace_a{};
    hid_t mspace_cell_id = 0, mspace_node_id = 0, mspace_face_id = 0, mspace_sel_id = 0;
    std::array<hsize_t, 2> dims_cell{0, 0}, dims_node{0, 0}, dims_face{0, 0}, dims_sel{0, 0};
    Array1<hid_t> face_op_dset_a;            // one per additional face output variable
    int32_t num_face_op = 0;
};

// One group of gates or culverts of a structure.
struct gate_hdf {
    hid_t group_id = 0;
    hid_t dset_id = 0;
    hid_t dspace_id = 0;
    std::array<hsize_t, 2> dims{0, 0};
    hid_t str_type_id = 0;
};
using cuv_hdf = gate_hdf;

struct br_hdf {
    hid_t group_id = 0;
    hid_t dset_id = 0;
    hid_t dspace_id = 0;
    std::array<hsize_t, 2> dims{0, 0};
};

struct store_hdf {
    hid_t group_id = 0;
    hid_t var_dset_id = 0, var_dspace_id = 0;   // "Storage Area Variables"
    hid_t con_dset_id = 0, con_dspace_id = 0;   // "Connections to Storage Area" (carries "Connections")
    std::array<hsize_t, 2> var_dims{0, 0}, con_dims{0, 0};
    hid_t str_type_id = 0;
};

struct lat_hdf {
    Array1<gate_hdf> gate_hdf_a;             // per gate group
    Array1<cuv_hdf> cuv_hdf_a;               // per culvert group
    hid_t group_id = 0;
    hid_t geo_group_id = 0, hw_tw_cells_group_id = 0, hw_tw_seg_group_id = 0;
    hid_t gate_group_id = 0, cuv_group_id = 0;
    // "Structure Variables", "Weir Variables", "Breaching Variables", "Flow",
    // "Water Surface HW", "Water Surface TW", headwater/tailwater cells, face points, stations
    std::array<hid_t, 12> dset_a{};
    std::array<hid_t, 12> dspace_a{};
    std::array<std::array<hsize_t, 2>, 12> dims_a{};
};

struct i_weir_hdf {
    Array1<gate_hdf> gate_hdf_a;
    Array1<cuv_hdf> cuv_hdf_a;
    hid_t group_id = 0;
    hid_t gate_group_id = 0, cuv_group_id = 0;
    // "Structure Variables", breach datasets
    std::array<hid_t, 4> dset_a{};
    std::array<hid_t, 4> dspace_a{};
    std::array<std::array<hsize_t, 2>, 4> dims_a{};
};

struct pump_hdf {
    hid_t group_id = 0;
    hid_t dset_id = 0;                       // "Structure Variables"
    hid_t dspace_id = 0;
    std::array<hsize_t, 2> dims{0, 0};
};

struct gw_hdf {
    hid_t dset_id = 0;                       // "Structure Variables"
    hid_t dspace_id = 0;
    std::array<hsize_t, 2> dims{0, 0};       // variables, output times
    hid_t name_space_id = 0;                 // dataspace of the variable names
    hid_t group_id = 0;
};

struct rule_set_hdf {
    hid_t group_id = 0;
    hid_t dset_id = 0;                       // "Rule Operations", written at every output
    hid_t dspace_id = 0;
    std::array<hsize_t, 3> dims{0, 0, 0};
    hid_t str_type_id = 0;
};

// Identifiers of one output block (parallel to mod_hdf_output::ob_a).
struct ob_hdf {
    // time datasets: "Time", "Time Step", "Time Date Stamp", "Time Date Stamp (ms)"
    hid_t time_dset_id = 0, time_step_dset_id = 0, stamp_dset_id = 0, stamp_ms_dset_id = 0;
    hid_t time_space_id = 0;                 // 1-D file space used for selections
    hid_t stamp_type_id = 0, stamp_ms_type_id = 0;
    hsize_t time_rows = 0;                   // current extent of the time datasets
    hid_t num_times_attr_id = 0, num_times_space_id = 0;  // "Number of actual Time Steps"
    // steady profiles
    hid_t sn_group_id = 0, sn_xs_var_dset_id = 0, sn_xs_var_space_id = 0;
    std::array<hsize_t, 3> sn_xs_var_dims{0, 0, 0};  // "Cross Section Variables"
    hid_t sn_seg_dset_id = 0, sn_seg_space_id = 0;
    std::array<hsize_t, 2> sn_seg_dims{0, 0};
    // sediment
    hid_t sed_group_id = 0, sed_xs_group_id = 0;
    Array1<hid_t> sed_dset_a;                // one per registered sediment dataset
    ob_sed_hdf sed;                          // the sediment result datasets (state/mod_hdf_sed.h)
    // unsteady cross sections: water surface, flow, velocity total, velocity channel,
    // lateral flow, cumulative flow volume, station velocities
    std::array<hid_t, 8> xs_dset_a{};
    std::array<hid_t, 8> xs_dspace_a{};
    std::array<std::array<hsize_t, 2>, 8> xs_dims_a{};  // program order: columns, output times
    hid_t xs_mspace_id = 0;
    // "Summary Output": maxima/minima of cross sections and storage areas
    std::array<hid_t, 8> max_min_dset_a{};
    // 2D summary lists, one identifier per 2D area of the block
    Array1<hid_t> q2d_max_wsel_a, q2d_min_wsel_a, q2d_max_cell_courant_a, q2d_max_face_shear_a,
        q2d_max_face_vel_a, q2d_min_face_vel_a, q2d_max_face_courant_a;
    // time-series groups
    hid_t un_ts_group_id = 0;                // "Unsteady Time Series"
    hid_t un_xs_group_id = 0;                // its "Cross Sections"
    hid_t sed_ts_group_id = 0;               // "Sediment Time Series"
    hid_t summary_group_id = 0;              // "Summary Output"
    hid_t summary_xs_group_id = 0;           // its "Cross Sections"
    hid_t struct_parent_id = 0;              // parent of the structure results
    hid_t rule_parent_id = 0;                // parent of the rule results
    // family lists
    Array1<br_hdf> br_hdf_a;
    Array1<store_hdf> store_hdf_a;
    Array1<lat_hdf> lat_hdf_a;
    Array1<i_weir_hdf> i_weir_hdf_a;
    Array1<pump_hdf> pump_hdf_a;
    Array1<gw_hdf> gw_hdf_a;
    Array1<hid_t> spec_con9_id_a;
    // family groups
    hid_t lat_group_id = 0;                  // "Lateral Structures"
    hid_t store_group_id = 0;                // "Storage Areas"
    hid_t sa_2d_conn_group_id = 0;           // "SA 2D Area Conn"
    hid_t i_weir_group_id = 0;               // "Inline Structures"
    hid_t pump_group_id = 0;                 // "Pumping Stations"
    hid_t gw_group_id = 0;                   // "Groundwater Interflow"
    hid_t store_wsel_dset_id = 0, store_flow_dset_id = 0;  // storage areas "Water Surface", "Flow"
    std::array<hsize_t, 2> store_dims{0, 0};
    hid_t veg_dset_id = 0;
    Array1<rule_set_hdf> rule_set_hdf_a;
    hid_t rule_group_id = 0;                 // "Rule Sets"
    Array1<q2d_hdf> q2d_hdf_a;               // per 2D area of the block
    int32_t num_times = 0;                   // copy of the block's planned output times
    hid_t group_id = 0;                      // the block's group under "Output Blocks"
};

// Run-level identifiers: "Output Blocks", the header group and the run diagnostics.
struct ob_header_hdf_rec {
    hid_t output_blocks_id = 0;              // "Output Blocks"
    hid_t header_id = 0;                     // header group of the run type
    hid_t comp_block_id = 0;                 // "Computation Block"
    hid_t comp_block_1d_id = 0, comp_block_2d_id = 0;  // its sub-groups
    // "1D Iterations", "1D Iteration Error", "1D Max Courant", "1D Max Courant Cross Section",
    // "Time", "Time Date Stamp (ms)"
    hid_t iter_1d_id = 0, iter_err_1d_id = 0, courant_1d_id = 0, courant_xs_1d_id = 0;
    hid_t time_id = 0, stamp_ms_id = 0;
    hid_t q2d_totals_id = 0;                 // 2D totals
    // "2D Global": "2D Iterations", "2D Iteration Error", "2D Max Courant", "2D Max Courant
    // Face", "2D Max Courant Cell"
    hid_t iter_2d_id = 0, iter_err_2d_id = 0, courant_2d_id = 0, courant_face_2d_id = 0, courant_cell_2d_id = 0;
    // per 2D area: "2D Iterations", "2D Iteration Error", "2D Max Courant", "2D Max Courant
    // Face", "2D Max Courant Cell", and one further list the run-level writer sets to 0
    Array1<hid_t> iter_2d_a, iter_err_2d_a, courant_2d_a, courant_face_2d_a, courant_cell_2d_a, extra_2d_a;
    int32_t iter_rows = 0;                   // rows written to the global diagnostics datasets
    Array1<int32_t> area_iter_rows;          // rows written per 2D area
};

namespace mod_hdf {

extern int32_t hdf_error;            // status of the last HDF5 call; negative: failure
extern hid_t hdf_file_id;            // the result file (the plan HDF5 file in normal mode)
extern hid_t hdf_file_id_debug;      // the file created or opened by the result-file opening
extern bool does_hdf_file_exist;     // the result groups exist; the close acts only then
extern bool is_close_failed;         // a result file's close failed: the library still holds the file,
                                     // and its own shut-down at program exit would fail on it
extern hid_t hdf_output_id;          // "Results"
extern hid_t hdf_unsteady_output_id; // "Results"/"Unsteady"
extern hid_t hdf_unsteady_id;        // "Results"/"Unsteady"/"Output"
extern hid_t hdf_summary_output_id;  // "Summary" of the run type
extern hid_t hdf_steady_id;          // "Results"/"Steady"/"Output"
extern hid_t hdf_sediment_id;        // "Results"/"Sediment"
extern hid_t computation_block_global_id, q2d_global_id, geometry_info_id;
extern hid_t hdf_htab_id;            // plan "Geometry" (left open for the finite-volume 1D set-up)
extern hid_t bc_id;                  // plan "Event Conditions"/"Unsteady"/"Boundary Conditions"
extern hid_t q2d_id;                 // plan "Geometry"/"2D Flow Areas"
// working identifiers of the call in progress
extern hid_t dset_id, dspace_id, mspace_id, mspace_1_id, ntype_id;
extern hid_t aset_id, aspace_id, atype_id;
extern hid_t create_id, link_id, access_id;
// flow-distribution result tables
extern hid_t dset_q_distr_info_id, dset_q_distr_sta_id, dset_q_distr_wsel_id, dset_q_distr_id,
    dset_q_distr_shear_id;
extern int32_t num_q_distr_max;
// shape scratch, file order
extern std::array<hsize_t, 1> data_dims_1_a, max_dims_1_a, offset_1_a, count_1_a;
extern std::array<hsize_t, 2> data_dims_2_a, max_dims_2_a, offset_2_a, count_2_a;
extern std::array<hsize_t, 3> data_dims_3_a, max_dims_3_a, offset_3_a, count_3_a;
// export scratch of the 2D boundary series
extern Array2<float> value_2_a, value_2b_a;
extern int32_t num_value_2_a[2], num_value_2b_a[2];

extern ob_header_hdf_rec ob_header_hdf;
extern Array1<ob_hdf> ob_hdf_a;      // one per output block

void mod_hdf_ob_hdf_init(int32_t n);
void mod_hdf_ob_br_hdf_init(int32_t block, int32_t n);
void mod_hdf_ob_store_hdf_init(int32_t block, int32_t n);
void mod_hdf_ob_lat_hdf_init(int32_t block, int32_t n);
void mod_hdf_ob_lat_gate_hdf_init(int32_t block, int32_t k, int32_t n);
void mod_hdf_ob_lat_cuv_hdf_init(int32_t block, int32_t k, int32_t n);
void mod_hdf_ob_i_weir_hdf_init(int32_t block, int32_t n);
void mod_hdf_ob_i_weir_gate_hdf_init(int32_t block, int32_t k, int32_t n);
void mod_hdf_ob_i_weir_cuv_hdf_init(int32_t block, int32_t k, int32_t n);
void mod_hdf_ob_pump_hdf_init(int32_t block, int32_t n);
void mod_hdf_ob_gw_hdf_init(int32_t block, int32_t n);
void mod_hdf_ob_rule_set_hdf_init(int32_t block, int32_t n);

// Every scalar and table back to its start value (program start and tests). Closes nothing.
void mod_hdf_reset();

}  // namespace mod_hdf
}  // namespace wep
