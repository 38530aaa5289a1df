// HDF5 handles of the run and the per-block identifier tables.
#include "state/mod_hdf.h"

#include <algorithm>
#include "core/state_reset.h"

namespace wep::mod_hdf {

// Holds the identifiers and scratch shapes that result code shares through namespace variables,
// and sizes the per-block identifier table ob_hdf_a. Storage is built from the outside in: first
// the blocks, then a family list of a block, then the gate or culvert lists nested in a structure
// record. Rebuilding an outer level discards what was nested below it. Nothing here opens or
// closes an HDF5 object; the code only stores numbers and allocates lists.
int32_t hdf_error = 0;
// HDF5 reports a failed open or create with a negative identifier, so the 0 used here for not open
// stays distinct from a failure.
hid_t hdf_file_id = 0;
hid_t hdf_file_id_debug = 0;
bool does_hdf_file_exist = false;
bool is_close_failed = false;
hid_t hdf_output_id = 0;
hid_t hdf_unsteady_output_id = 0;
hid_t hdf_unsteady_id = 0;
hid_t hdf_summary_output_id = 0;
hid_t hdf_steady_id = 0;
hid_t hdf_sediment_id = 0;
hid_t computation_block_global_id = 0, q2d_global_id = 0, geometry_info_id = 0;
hid_t hdf_htab_id = 0;
hid_t bc_id = 0;
hid_t q2d_id = 0;
// One shared set of working identifiers: a routine that stores a new value here overwrites the
// previous one, so an identifier needed later must be copied or closed first.
hid_t dset_id = 0, dspace_id = 0, mspace_id = 0, mspace_1_id = 0, ntype_id = 0;
hid_t aset_id = 0, aspace_id = 0, atype_id = 0;
hid_t create_id = 0, link_id = 0, access_id = 0;
hid_t dset_q_distr_info_id = 0, dset_q_distr_sta_id = 0, dset_q_distr_wsel_id = 0, dset_q_distr_id = 0,
      dset_q_distr_shear_id = 0;
int32_t num_q_distr_max = 0;
// HDF5 shape arguments are plain pointers read for as many elements as the dataspace has
// dimensions, hence a separate set for each rank from 1 to 3.
std::array<hsize_t, 1> data_dims_1_a{}, max_dims_1_a{}, offset_1_a{}, count_1_a{};
std::array<hsize_t, 2> data_dims_2_a{}, max_dims_2_a{}, offset_2_a{}, count_2_a{};
std::array<hsize_t, 3> data_dims_3_a{}, max_dims_3_a{}, offset_3_a{}, count_3_a{};
Array2<float> value_2_a, value_2b_a;
int32_t num_value_2_a[2] = {0, 0};
int32_t num_value_2b_a[2] = {0, 0};

ob_header_hdf_rec ob_header_hdf;
Array1<ob_hdf> ob_hdf_a;

namespace {
// Clamps before widening, so a count of -2 gives 0 and a count of 5 gives 5.
long count_of(int32_t n) { return std::max<int32_t>(n, 0); }
// A list of a block's result objects: n fresh records (none for n below 1).
template <class T>
void sized(Array1<T>& a, int32_t n) { a.allocate(count_of(n)); }
}  // namespace

void mod_hdf_ob_hdf_init(int32_t n) {
    // Releasing a record releases its nested lists with it (value semantics of the lists).
    ob_hdf_a.deallocate();
    ob_hdf_a.allocate(count_of(n));
    // Block numbers start at 1, and for an empty table the loop body does not run.
    for (long b = 1; b <= ob_hdf_a.ubound(); ++b) {
        ob_hdf_a(b) = ob_hdf{};
        ob_hdf_a(b).sa_2d_conn_group_id = 0;
    }
}

// The block must already exist in ob_hdf_a, so mod_hdf_ob_hdf_init comes first; this holds for
// each family function below.
void mod_hdf_ob_br_hdf_init(int32_t block, int32_t n) { sized(ob_hdf_a(block).br_hdf_a, n); }
void mod_hdf_ob_store_hdf_init(int32_t block, int32_t n) { sized(ob_hdf_a(block).store_hdf_a, n); }
void mod_hdf_ob_lat_hdf_init(int32_t block, int32_t n) { sized(ob_hdf_a(block).lat_hdf_a, n); }
// Needs lateral structure k in the block's list, so mod_hdf_ob_lat_hdf_init must run before this
// and not again afterwards, since it replaces the records that own the gate lists.
void mod_hdf_ob_lat_gate_hdf_init(int32_t block, int32_t k, int32_t n) {
    sized(ob_hdf_a(block).lat_hdf_a(k).gate_hdf_a, n);
}
void mod_hdf_ob_lat_cuv_hdf_init(int32_t block, int32_t k, int32_t n) {
    sized(ob_hdf_a(block).lat_hdf_a(k).cuv_hdf_a, n);
}
void mod_hdf_ob_i_weir_hdf_init(int32_t block, int32_t n) { sized(ob_hdf_a(block).i_weir_hdf_a, n); }
void mod_hdf_ob_i_weir_gate_hdf_init(int32_t block, int32_t k, int32_t n) {
    sized(ob_hdf_a(block).i_weir_hdf_a(k).gate_hdf_a, n);
}
// Culverts use the same record type as gates but a list of their own, so the two counts of
// structure k are independent.
void mod_hdf_ob_i_weir_cuv_hdf_init(int32_t block, int32_t k, int32_t n) {
    sized(ob_hdf_a(block).i_weir_hdf_a(k).cuv_hdf_a, n);
}
void mod_hdf_ob_pump_hdf_init(int32_t block, int32_t n) { sized(ob_hdf_a(block).pump_hdf_a, n); }
void mod_hdf_ob_gw_hdf_init(int32_t block, int32_t n) { sized(ob_hdf_a(block).gw_hdf_a, n); }
void mod_hdf_ob_rule_set_hdf_init(int32_t block, int32_t n) { sized(ob_hdf_a(block).rule_set_hdf_a, n); }

// Only forgets identifiers: objects still open in the HDF5 library stay open, so they have to be
// closed before this call while their numbers are still known.
void mod_hdf_reset() {
    hdf_error = 0;
    hdf_file_id = hdf_file_id_debug = 0;
    does_hdf_file_exist = false;
    hdf_output_id = hdf_unsteady_output_id = hdf_unsteady_id = hdf_summary_output_id = 0;
    hdf_steady_id = hdf_sediment_id = 0;
    computation_block_global_id = q2d_global_id = geometry_info_id = 0;
    hdf_htab_id = bc_id = q2d_id = 0;
    dset_id = dspace_id = mspace_id = mspace_1_id = ntype_id = 0;
    aset_id = aspace_id = atype_id = 0;
    create_id = link_id = access_id = 0;
    dset_q_distr_info_id = dset_q_distr_sta_id = dset_q_distr_wsel_id = dset_q_distr_id = dset_q_distr_shear_id = 0;
    num_q_distr_max = 0;
    // Assigning a fresh record also drops the per-area lists and puts the count of written
    // diagnostics rows back to 0.
    ob_header_hdf = ob_header_hdf_rec{};
    ob_hdf_a.deallocate();
}

}  // namespace wep::mod_hdf

namespace wep::mod_hdf {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(ob_hdf_a, does_hdf_file_exist, is_close_failed, hdf_error, hdf_file_id_debug, hdf_file_id,
                 hdf_summary_output_id, hdf_unsteady_id, hdf_unsteady_output_id, hdf_output_id, hdf_sediment_id,
                 hdf_steady_id, geometry_info_id, q2d_global_id, computation_block_global_id, q2d_id, bc_id,
                 hdf_htab_id, ntype_id, mspace_1_id, mspace_id, dspace_id, dset_id, atype_id, aspace_id, aset_id,
                 access_id, link_id, create_id, dset_q_distr_shear_id, dset_q_distr_id, ob_header_hdf,
                 dset_q_distr_wsel_id, dset_q_distr_sta_id, dset_q_distr_info_id, num_q_distr_max, value_2_a,
                 value_2b_a, num_value_2b_a, num_value_2_a, count_3_a, offset_3_a, max_dims_3_a, data_dims_3_a,
                 count_2_a, offset_2_a, max_dims_2_a, data_dims_2_a, count_1_a, offset_1_a, max_dims_1_a,
                 data_dims_1_a);
}  // namespace wep::mod_hdf
