#include "run/sediment_step_links.h"

#include "core/state_reset.h"
#include "sediment/sed_step.h"
#include "sediment/sed_step_init.h"
#include "sediment/skyseddata.h"
#include "state/mod_data.h"

namespace wep::sed_step_links {

std::function<void()> sed_transport_init;
std::function<void(bool)> sed_trans;
std::function<void()> sed_write_xsec;
std::function<void()> sed_qw_write_record;
std::function<void(int32_t)> init_sky_sed_geom;
std::function<void(double)> solve_sky_sed_step;

void reset() {
    is_unsteady_sed_comp_time = false;
    is_skip_bathy = is_skip_grad = false;
    hydro_ics_sed_a = {};
    sed_transport_init = [] { ::wep::sed_transport_init(mod_data::job_c_sav); };
    sed_trans = [](bool is_pre_adv) { ::wep::sed_trans(mod_data::job_c_sav, is_pre_adv); };
    sed_write_xsec = [] {};
    sed_qw_write_record = [] {};
    init_sky_sed_geom = [](int32_t num_class) { skyseddata::initskysedgeom(num_class); };
    solve_sky_sed_step = [](double seconds) { skyseddata::solveskysedstep(static_cast<float>(seconds)); };
}

namespace {
// The links hold their defaults from program start.
const bool is_set = (reset(), true);
}  // namespace

}  // namespace wep::sed_step_links

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(sed_step_links::sed_transport_init,
                 sed_step_links::sed_trans, sed_step_links::sed_write_xsec, sed_step_links::sed_qw_write_record,
                 sed_step_links::init_sky_sed_geom, sed_step_links::solve_sky_sed_step);
}  // namespace wep
