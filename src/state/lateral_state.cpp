// Computation state of the lateral structures.
#include "state/lateral_state.h"

namespace wep::mod_lw {

Array1<l_weir_c> l_weir_c_a;
Array1<l_weir_hdf_c> l_weir_hdf_c_a;
Array1<l_w_i> l_w_i_a;
wep::l_weir_i l_weir_i;
wep::weir_i weir_i;
Array1<std::string> prof_hdf_name_a;
Array1<std::string> time_date_a;
int32_t num_time_date = 0;
int32_t ntd_pt = 0;
int32_t group_ls_id = 0;
int32_t num_lw = 0;
bool is_lw_finished = false;
int32_t num_lrc = 0;
int32_t num_lat_averaging = 0;
bool is_q2d_lw_sa_conn_flat = false;
bool is_q2d_lw_internal_flat = false;

}  // namespace wep::mod_lw
