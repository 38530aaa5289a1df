/*
 * Keeps the clock, switches and replaceable hooks of the sediment step as namespace variables and
 * gives them their starting values in one place, reset(). The initialiser of is_set runs reset()
 * during static initialisation, after the variables defined above it have been constructed, so the
 * hooks are callable by the time main starts. Two hooks forward to the sediment core with the job
 * record mod_data::job_c_sav; the rest are empty bodies or return a fixed value until someone
 * assigns another callable.
 */
#include "run/sediment_step_standin.h"
#include "core/state_reset.h"
#include "sediment/sed_step.h"
#include "sediment/sed_step_init.h"
#include "state/mod_data.h"

namespace wep::sed_standin {

sed_con_t sed_con;
Array1<float> t_prof_a;
int32_t num_un_profile = 0;
bool is_unsteady_sed_comp_time = false;
bool is_bathy_warmup = false, is_grad_warmup = false;
bool is_skip_bathy = false, is_skip_grad = false;
bool is_bed_roughness_average = false;
bool is_qw_sed_write_seq = false;
Array1<hydro_ics_sed> hydro_ics_sed_a;

// A std::function without a target throws std::bad_function_call when called, so a hook that is to
// do nothing gets an empty lambda, not nullptr.
std::function<void()> sed_transport_init;
std::function<void()> sed_qw_write_head;
std::function<void(bool)> sed_trans;
std::function<void()> sed_write_xsec;
std::function<void()> sed_profile_us;
std::function<void()> sed_qw_write_record;
std::function<void()> sed_write_ly;
std::function<void(int32_t)> init_sky_sed_geom;
std::function<void()> init_sky_sed_conc;
std::function<void()> init_sky_sed_step;
std::function<void(double)> solve_sky_sed_step;
std::function<std::pair<int32_t, int32_t>(int32_t)> bridge_internal;

void reset() {
    // The empty braces apply the member initialisers of sed_con_t, so i_class_first and
    // i_class_last return to 1 and not to 0.
    sed_con = {};
    t_prof_a = {};
    num_un_profile = 0;
    is_unsteady_sed_comp_time = false;
    is_bathy_warmup = is_grad_warmup = false;
    is_skip_bathy = is_skip_grad = false;
    is_bed_roughness_average = false;
    is_qw_sed_write_seq = false;
    hydro_ics_sed_a = {};
    // The leading ::wep:: picks the core's routine; the bare name would find the hook of the same
    // name in this namespace. job_c_sav is read at each call, not when the hook is set.
    sed_transport_init = [] { ::wep::sed_transport_init(mod_data::job_c_sav); };
    sed_qw_write_head = [] {};
    sed_trans = [](bool is_pre_adv) { ::wep::sed_trans(mod_data::job_c_sav, is_pre_adv); };
    sed_write_xsec = [] {};
    sed_profile_us = [] {};
    sed_qw_write_record = [] {};
    sed_write_ly = [] {};
    init_sky_sed_geom = [](int32_t) {};
    init_sky_sed_conc = [] {};
    init_sky_sed_step = [] {};
    solve_sky_sed_step = [](double) {};
    bridge_internal = [](int32_t) { return std::pair<int32_t, int32_t>{0, 0}; };
}

namespace {
// The hooks hold their defaults from program start.
const bool is_set = (reset(), true);
}  // namespace

}  // namespace wep::sed_standin

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(sed_standin::t_prof_a, sed_standin::sed_con, sed_standin::hydro_ics_sed_a,
                 sed_standin::num_un_profile, sed_standin::is_unsteady_sed_comp_time,
                 sed_standin::is_grad_warmup, sed_standin::is_bathy_warmup, sed_standin::is_skip_grad,
                 sed_standin::is_skip_bathy,
                 sed_standin::is_bed_roughness_average, sed_standin::is_qw_sed_write_seq,
                 sed_standin::sed_transport_init, sed_standin::sed_qw_write_head, sed_standin::sed_trans,
                 sed_standin::sed_write_xsec, sed_standin::sed_profile_us, sed_standin::sed_qw_write_record,
                 sed_standin::sed_write_ly, sed_standin::init_sky_sed_geom, sed_standin::init_sky_sed_conc,
                 sed_standin::init_sky_sed_step, sed_standin::solve_sky_sed_step,
                 sed_standin::bridge_internal);
}  // namespace wep
