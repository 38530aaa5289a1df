// Run values the readers of the run files set (see run_values.h).
#include "state/run_values.h"

#include "core/state_reset.h"

namespace wep {

namespace read_un_values {
std::string rtit[3];
std::string csline;
double dthr0_org = 0.0;
int32_t iter_ratio_num_max = 0;
bool is_iter_ratio = false;
bool is_dl_breach = false;
double gravity_2d = 32.087687;
Array1<float> kib_aux_time_a;
bool is_old_river_flow_on = false;
bool is_old_river_frac_on = false;
Array1<bool> breach_is_ratio_a;
Array1<bool> breach_is_tw_store_a;
bool is_bathy_warmup = false;
bool is_grad_warmup = false;

void reset() {
    for (auto& t : rtit) t.clear();
    csline.clear();
    dthr0_org = 0.0;
    iter_ratio_num_max = 0;
    is_iter_ratio = false;
    is_dl_breach = false;
    hdf_julian_start = 0;
    hdf_hr_start = hdf_detailed_output = hdf_hydro_output = 0.0;
    is_hdf_hydro_interval = false;
    is_use_hdf5 = false;
    is_hdf_write_vel_distr_fly = false;
    gravity_2d = 32.087687;
    kib_aux_time_a.deallocate();
    is_old_river_flow_on = is_old_river_frac_on = false;
    breach_is_ratio_a.deallocate();
    breach_is_tw_store_a.deallocate();
    is_bathy_warmup = is_grad_warmup = false;
}
}  // namespace read_un_values

namespace read_beg_values {
bool is_step_flag = false;
bool crit_flag_1 = false;
bool crit_flag_2 = false;
int32_t num_ext_rc = 0;
}  // namespace read_beg_values

}  // namespace wep

namespace wep::read_un_values {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(gravity_2d, rtit, csline, dthr0_org, iter_ratio_num_max, is_iter_ratio, is_dl_breach, kib_aux_time_a,
                 breach_is_ratio_a, is_old_river_frac_on, is_old_river_flow_on, breach_is_tw_store_a, is_grad_warmup,
                 is_bathy_warmup, read_beg_values::crit_flag_1, read_beg_values::crit_flag_2,
                 read_beg_values::num_ext_rc, read_beg_values::is_step_flag);
}  // namespace wep::read_un_values
