// Settings, output clock, output blocks and result buffers of the HDF5 results.
#include "state/mod_hdf_output.h"

#include <algorithm>
#include "core/state_reset.h"

namespace wep::mod_hdf_output {

// Keeps the settings, the output clock hdf_c, the block table ob_a and the value buffers that
// result code shares through namespace variables. The counts in hdf_c drive the storage: they have
// to be set before mod_hdf_ob_init and the buffer functions run, because these read them instead
// of taking sizes as arguments. The lists of a block can be sized only once ob_a exists. A changed
// count has no effect on a buffer until its init function runs again.
bool is_use_hdf5 = false;
int32_t hdf_compression = 1;
float hdf_chunk_size = 1.0f;
int32_t hdf_chunk_time = 1;
int32_t hdf_chunk_space = 1;
bool hdf_is_use_max_chunk_time = false;
bool is_hdf_warmup = false;
bool is_hdf_flush = false;
bool is_hdf_write_every = false;
bool is_hdf_hydro_interval = false;
double hdf_hydro_output = 0.0;
double hdf_detailed_output = 0.0;
int32_t hdf_julian_start = 0;
double hdf_hr_start = 0.0;
bool is_hdf_write_vel_distr_fly = false;
bool is_use_hdf5_sed = false;
bool is_hw_tw_intersection = false;
bool is_un_iter = false;
float hdf_un_wsel_min = 0.0f, hdf_un_wsel_min_prev = 0.0f, hdf_un_flow_min = 0.0f, hdf_un_flow_min_prev = 0.0f;
float hdf_un_wsel_max = 0.0f, hdf_un_wsel_max_prev = 0.0f, hdf_un_flow_max = 0.0f, hdf_un_flow_max_prev = 0.0f;

hdf_c_rec hdf_c;
// The same block number indexes ob_hdf_a in mod_hdf, yet that table is sized from its own
// argument, so both have to be built for the same number of blocks.
Array1<ob> ob_a;

Array2<float> hdf_un_real_a;
Array2<std::string> hdf_un_real_name_a;
Array2<float> hdf_flow_distr_a;
// Variable slot first, cross section second. The per-block buffer below has the variable as its
// second index, so subscripts cannot be carried over from one to the other.
Array2<float> hdf_sn_real_a;
Array2<float> hdf_sn_real_ob_a;
Array2<std::string> hdf_sn_real_name_a;
Array1<float> hdf_sn_real_wsel, hdf_sn_real_q, hdf_sn_real_top_width, hdf_sn_real_flow_area, hdf_sn_real_total_area,
    hdf_sn_real_conveyance;
Array1<float> hdf_sn_encr_sta_l_a, hdf_sn_encr_sta_r_a;
Array2<std::string> hdf_q2d_real_name_a;
Array1<float> hdf_q2d_real_a, hdf_q2d_real_depth_a, hdf_q2d_real_face_vel_a, hdf_q2d_real_node_u_a,
    hdf_q2d_real_node_v_a;

// Each table packs its values into one list. With 3 stations and 2 elevations it has 3 + 2 + 6 =
// 11 values: stations at 1 to 3, elevations at 4 and 5, and the factor of station 1 at elevation 2
// at 3 + 2 + 3 + 1 = 9.
Array1<q_dist_tab> hdf_q_dist_a;
int32_t hdf_q_dist_num_sta_max = 0;
Array2<float> hdf_q_dist_vel_max_a;
Array2<float> hdf_q_dist_vel_min_a;

namespace {
// Turns a negative count into an empty extent, so -1 gives 0 while 12 stays 12.
long count_of(int32_t n) { return std::max<int32_t>(n, 0); }
}  // namespace

// The argument is ignored; the number of blocks comes from hdf_c.num_ob, which must be set
// beforehand. Calling this again discards the settings and lists of the existing blocks.
void mod_hdf_ob_init(int32_t /*n*/) {
    // Releasing a block releases its lists, the nested lists of its 2D entries included.
    ob_a.deallocate();
    ob_a.allocate(count_of(hdf_c.num_ob));
}

// This and the list functions below size storage only. The matching counters in the block, such as
// num_node_norm or num_lat, are not changed and have to be kept in step separately. The block
// number counts from 1 and must lie within ob_a.
void mod_hdf_ob_node_norm_pt_init(int32_t block, int32_t n) { ob_a(block).node_norm_pt_a.allocate(count_of(n)); }
void mod_hdf_ob_store_pt_init(int32_t block, int32_t n) { ob_a(block).store_pt_a.allocate(count_of(n)); }
void mod_hdf_ob_store_con(int32_t block, int32_t n) { ob_a(block).store_con_a.allocate(count_of(n)); }
void mod_hdf_ob_lat_pt_init(int32_t block, int32_t n) { ob_a(block).lat_pt_a.allocate(count_of(n)); }
// Holds the structure entries, while lat_pt_a is a separate list of integers; sizing one does not
// size the other.
void mod_hdf_ob_lat_init(int32_t block, int32_t n) { ob_a(block).lat_a.allocate(count_of(n)); }
void mod_hdf_ob_i_weir_pt_init(int32_t block, int32_t n) { ob_a(block).i_weir_pt_a.allocate(count_of(n)); }
void mod_hdf_ob_i_weir_init(int32_t block, int32_t n) { ob_a(block).i_weir_a.allocate(count_of(n)); }
void mod_hdf_ob_pump_pt_init(int32_t block, int32_t n) { ob_a(block).pump_pt_a.allocate(count_of(n)); }
void mod_hdf_ob_pump_init(int32_t block, int32_t n) { ob_a(block).pump_a.allocate(count_of(n)); }
void mod_hdf_ob_gw_pt_init(int32_t block, int32_t n) { ob_a(block).gw_pt_a.allocate(count_of(n)); }
void mod_hdf_ob_rule_set_init(int32_t block, int32_t n) { ob_a(block).rule_set_a.allocate(count_of(n)); }

void mod_hdf_un_real_init() {
    hdf_un_real_a.deallocate();
    hdf_un_real_name_a.deallocate();
    // One row per node and one column per variable: 200 nodes and 6 variables give 200 x 6 values.
    hdf_un_real_a.allocate(count_of(hdf_c.num_node), count_of(hdf_c.num_un_var));
    hdf_un_real_name_a.allocate(2, count_of(hdf_c.num_un_var));
    // The flow-distribution buffer is shared with the steady set-up, which sizes its second extent
    // by cross sections instead of nodes, so the later of the two calls decides the shape.
    hdf_flow_distr_a.allocate(45, count_of(hdf_c.num_node));
}

void mod_hdf_sn_real_init(bool is_encr) {
    deallocate_all(hdf_sn_real_a, hdf_sn_real_ob_a, hdf_sn_real_name_a);
    // Cross sections of the unsteady network, a different count from num_xs_total, which sizes
    // hdf_sn_real_a just below; an index valid in one buffer need not be valid in the other.
    const long nx = count_of(hdf_c.num_xs);
    hdf_sn_real_a.allocate(count_of(hdf_c.num_sn_var), count_of(hdf_c.num_xs_total));
    hdf_sn_real_ob_a.allocate(count_of(hdf_c.num_node), count_of(hdf_c.num_sn_var));
    // The loop goes over pointers so that the module's own lists are resized; iterating over
    // values would size temporary copies.
    for (Array1<float>* a : {&hdf_sn_real_wsel, &hdf_sn_real_q, &hdf_sn_real_top_width, &hdf_sn_real_flow_area,
                             &hdf_sn_real_total_area, &hdf_sn_real_conveyance})
        a->allocate(nx);
    hdf_sn_real_name_a.allocate(2, count_of(hdf_c.num_sn_var));
    hdf_flow_distr_a.allocate(45, nx);
    // When is_encr is false the two station lists are not touched here, so their extent says
    // nothing about the current steady set-up.
    if (is_encr) {
        hdf_sn_encr_sta_l_a.allocate(nx);
        hdf_sn_encr_sta_r_a.allocate(nx);
    }
}

namespace {
// Shared by the 2D set-up and the full reset, so a new 2D buffer has to be added here to be
// released by both.
void release_q2d_real() {
    hdf_q2d_real_name_a.deallocate();
    for (Array1<float>* a : {&hdf_q2d_real_a, &hdf_q2d_real_depth_a, &hdf_q2d_real_face_vel_a,
                             &hdf_q2d_real_node_u_a, &hdf_q2d_real_node_v_a})
        a->deallocate();
}
}  // namespace

// There is a single set of 2D buffers, not one per area. Cells, faces and face points have
// separate counts, so 100 cells with 220 faces give 100 depths but 220 face velocities.
void mod_hdf_q2d_real_init() {
    release_q2d_real();
    hdf_q2d_real_a.allocate(count_of(hdf_c.num_q2d_cell));
    hdf_q2d_real_depth_a.allocate(count_of(hdf_c.num_q2d_cell));
    hdf_q2d_real_name_a.allocate(2, count_of(hdf_c.num_q2d_var));
    hdf_q2d_real_face_vel_a.allocate(count_of(hdf_c.num_q2d_face));
    hdf_q2d_real_node_u_a.allocate(count_of(hdf_c.num_q2d_node));
    hdf_q2d_real_node_v_a.allocate(count_of(hdf_c.num_q2d_node));
}

// The values assigned here repeat the initial values at the definitions above; when a default
// changes, both places have to change together.
void mod_hdf_output_reset() {
    is_use_hdf5 = false;
    hdf_compression = 1;
    hdf_chunk_size = 1.0f;
    hdf_chunk_time = 1;
    hdf_chunk_space = 1;
    hdf_is_use_max_chunk_time = false;
    is_hdf_warmup = is_hdf_flush = is_hdf_write_every = false;
    is_hdf_hydro_interval = false;
    hdf_hydro_output = hdf_detailed_output = 0.0;
    hdf_julian_start = 0;
    hdf_hr_start = 0.0;
    is_hdf_write_vel_distr_fly = is_use_hdf5_sed = is_hw_tw_intersection = is_un_iter = false;
    hdf_un_wsel_min = hdf_un_wsel_min_prev = hdf_un_flow_min = hdf_un_flow_min_prev = 0.0f;
    hdf_un_wsel_max = hdf_un_wsel_max_prev = hdf_un_flow_max = hdf_un_flow_max_prev = 0.0f;
    // The counts return to 0 as well, so a set-up function called right after a reset yields empty
    // storage until hdf_c is filled again. The two stamps become blank strings of 18 and 22
    // characters.
    hdf_c = hdf_c_rec{};
    // Dropping ob_a also frees the lists nested in its blocks, so references into a block must not
    // outlive this call.
    deallocate_all(ob_a, hdf_un_real_a, hdf_un_real_name_a, hdf_flow_distr_a, hdf_sn_real_a, hdf_sn_real_ob_a,
                   hdf_sn_real_name_a);
    // Includes the encroachment stations, which exist only after a steady set-up with is_encr
    // true.
    for (Array1<float>* a : {&hdf_sn_real_wsel, &hdf_sn_real_q, &hdf_sn_real_top_width, &hdf_sn_real_flow_area,
                             &hdf_sn_real_total_area, &hdf_sn_real_conveyance, &hdf_sn_encr_sta_l_a,
                             &hdf_sn_encr_sta_r_a})
        a->deallocate();
    release_q2d_real();
    hdf_q_dist_a.deallocate();
    hdf_q_dist_num_sta_max = 0;
    hdf_q_dist_vel_max_a.deallocate();
    hdf_q_dist_vel_min_a.deallocate();
}

}  // namespace wep::mod_hdf_output

namespace wep::mod_hdf_output {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(ob_a, hdf_sn_real_a, hdf_sn_real_ob_a, hdf_sn_real_name_a, hdf_c, hdf_sn_real_q, hdf_sn_real_wsel,
                 hdf_sn_real_flow_area, hdf_sn_real_top_width, hdf_sn_real_conveyance, hdf_sn_real_total_area,
                 hdf_flow_distr_a, hdf_sn_encr_sta_l_a, hdf_sn_encr_sta_r_a, hdf_un_real_a, hdf_un_real_name_a,
                 is_use_hdf5, hdf_compression, hdf_chunk_size, hdf_chunk_time, hdf_chunk_space,
                 hdf_is_use_max_chunk_time, is_hdf_write_every, is_hdf_flush, is_hdf_warmup, is_hdf_hydro_interval,
                 hdf_detailed_output, hdf_hydro_output, hdf_julian_start, hdf_hr_start, is_un_iter,
                 is_hw_tw_intersection, is_use_hdf5_sed, is_hdf_write_vel_distr_fly, hdf_un_flow_min_prev,
                 hdf_un_flow_min, hdf_un_wsel_min_prev, hdf_un_wsel_min, hdf_un_flow_max_prev, hdf_un_flow_max,
                 hdf_un_wsel_max_prev, hdf_un_wsel_max, hdf_q_dist_a, hdf_q_dist_vel_max_a, hdf_q_dist_num_sta_max,
                 hdf_q_dist_vel_min_a, hdf_q2d_real_name_a, hdf_q2d_real_a, hdf_q2d_real_depth_a,
                 hdf_q2d_real_face_vel_a, hdf_q2d_real_node_u_a, hdf_q2d_real_node_v_a);
}  // namespace wep::mod_hdf_output
