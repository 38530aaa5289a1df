// Run values without a module field, and the default hand-overs.
#include "input/read_un_values.h"

#include "model_services/se_clip.h"
#include "state/xs_record.h"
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

namespace read_un_hooks {
std::function<void(job_c&, const std::string&)> read_un_hdf;
std::function<void(double)> initgravity;
std::function<int32_t()> hydro_ground_init;
std::function<void(int32_t, std::vector<float>&, std::vector<float>&)> breach_top_profile;

void reset() {
    read_un_hdf = [](job_c&, const std::string&) {};
    initgravity = [](double g) { read_un_values::gravity_2d = g; };
    hydro_ground_init = [] { return int32_t{0}; };
    breach_top_profile = [](int32_t node, std::vector<float>& sta, std::vector<float>& el) {
        // The structure's crest: with a ground line and a weir line, the higher of the two
        // (as the structure computes with), else its one line.
        xs_i xs;
        md_xs_i(node, xs);
        se_line crest = xs.se;
        if (xs.num_se == 2 && xs.se_set(2).num >= 1) linehigh(xs.se_set(1), xs.se_set(2), true, crest);
        sta.assign(&crest.sta(1), &crest.sta(1) + crest.num);
        el.assign(&crest.el(1), &crest.el(1) + crest.num);
    };
}

namespace {
struct Init {
    Init() { reset(); }
} init;
}  // namespace
}  // namespace read_un_hooks

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(read_un_values::gravity_2d, read_un_values::rtit, read_un_values::csline,
                 read_un_values::dthr0_org, read_un_values::iter_ratio_num_max,
                 read_un_values::is_iter_ratio, read_un_values::is_dl_breach,
                 read_un_values::kib_aux_time_a, read_un_values::breach_is_ratio_a,
                 read_un_values::is_old_river_frac_on, read_un_values::is_old_river_flow_on,
                 read_un_values::breach_is_tw_store_a,
                 read_un_values::is_grad_warmup, read_un_values::is_bathy_warmup,
                 read_un_hooks::read_un_hdf, read_un_hooks::initgravity, read_un_hooks::hydro_ground_init,
                 read_un_hooks::breach_top_profile);
}  // namespace wep
