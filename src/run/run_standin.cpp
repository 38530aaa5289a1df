#include "run/run_standin.h"

#include <hdf5.h>


#include "hydraulics/steady_hooks_standin.h"
#include "hydraulics/steady_check.h"
#include "hydraulics/steady_icond.h"
#include "hydraulics/steady_groundwater.h"
#include "hydraulics/mann_cal.h"
#include "run/mann_cal_trials.h"
#include "run/sediment_step_standin.h"
#include "run/unsteady_sed.h"
#include "network/boundary_series.h"
#include "output/restart_file.h"
#include "run/restart_reader.h"
#include "state/shared_blocks.h"
#include "network/change_report.h"
#include "network/courant.h"
#include "network/interior_rows.h"
#include "network/iteration_control.h"
#include "network/min_error.h"
#include "network/network_matrix.h"
#include "network/network_properties.h"
#include "network/qw_matrix_terms.h"
#include "network/skyline.h"
#include "network/skytoyale.h"
#include "network/storage_area.h"
#include "network/update_unknowns.h"
#include "output/hdf_access.h"
#include "output/hdf_blocks.h"
#include "output/hdf_file.h"
#include "output/hdf_output.h"
#include "output/connection_report.h"
#include "output/exchange_file.h"
#include "output/hdf_summary.h"
#include "output/output_timing.h"
#include "run/time_loop.h"
#include "run/ungaged.h"
#include "run/end_of_run.h"
#include "run/step_listings.h"
#include "run/volume_accounting.h"
#include "services/mod_global.h"
#include "state/mod_hdf.h"
#include "state/mod_hdf_output.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/topology.h"
#include "core/state_reset.h"

namespace wep::run_standin {

namespace {
template <class... A>
auto nothing() {
    return [](A...) {};
}
}  // namespace

std::function<void(int32_t, float)> build_matrix;
std::function<void()> gaussian_elimination;
std::function<void()> sparse_update;
std::function<void()> sparse_solve;
std::function<void(int32_t)> max_change_iter0;
std::function<void(int32_t)> max_change_itern;
std::function<void(int32_t)> check_stability;
std::function<void(int32_t)> constrain_change;
std::function<void()> init_save_changes_at_min_error;
std::function<void(int32_t)> save_change_at_min_err;
std::function<void(float, int32_t&)> use_change_at_min_err;
std::function<void(int32_t)> write_max_changes;
std::function<void()> copy_best;
std::function<void()> copy_prev;
std::function<void()> update_unknowns;
std::function<void()> courant_calc;
std::function<void(float)> hydro_update;
std::function<void(float)> hydro_restart;
std::function<void()> gw_sum_a;
std::function<float(int32_t)> rchvol;
std::function<float(int32_t, float)> savol;
std::function<void(float)> final_intbc;

std::function<void()> icond;
std::function<void()> icond_end;
std::function<void()> isavol;
std::function<void()> check_bckwtr;

std::function<void(bool)> hdf_call_output;
std::function<void()> hdf_call_is_ob_write;
std::function<void(double)> hdf_call_restart;
std::function<void()> hdf_open_ob;
std::function<bool()> hdf_solution_running;
std::function<void(bool, float, int32_t, double)> hdf_call_header_final;
std::function<void(float)> hdf_copy_file;
std::function<void()> write_prof;
std::function<void()> inflow_accounting;
std::function<void(float, bool)> report_connections;
std::function<void(float, int32_t, int32_t)> qw_write_to_bin;
std::function<void(float, int32_t)> w_diagnostics;
std::function<void()> write_extension_warnings;
std::function<void()> unsteady_flow_end;
std::function<void()> op_head;
std::function<void()> hplotd;
std::function<double()> qvx_export;
std::function<void(const std::string&, bool)> restart_write;
std::function<void()> rdintc;
std::function<void()> hdf_blocks_rewind;

std::function<void(int32_t)> r_control;
std::function<void()> wi_qvx_overwrite;
std::function<void(float)> q2d_solve;
std::function<void(float)> q1d_solve;
std::function<void(bool&)> us_flow_redo;
std::function<void()> ungaged_control;
std::function<void(float, double)> ungaged_update;
std::function<void(double)> lookback_update;
std::function<void()> mann_cal_un;
std::function<void()> mann_cal_unsteady;
std::function<void(int32_t)> mann_jul_init;
std::function<void()> us_sed;
std::function<void()> sed_write_ly;
std::function<void(int32_t)> jobinit_later;
std::function<void(const job_c&)> jobinit_hdf;

void reset_run_standins() {
    build_matrix = [](int32_t iter, float tlast) { ::wep::build_matrix(iter, tlast); };
    gaussian_elimination = [] { ::wep::gaussian_elimination(); };  // a failed solution leaves NaN corrections
    sparse_update = [] { skytoyale::updateyaledata(); };
    sparse_solve = [] {
        skytoyale::pardisosolve();
        skytoyale::getpardisosolution();
    };
    max_change_iter0 = [](int32_t) { ::wep::max_change_iter0(); };
    max_change_itern = [](int32_t iter) { ::wep::max_change_itern(iter); };
    check_stability = [](int32_t iter) { ::wep::check_stability(iter); };
    constrain_change = [](int32_t) { ::wep::constrain_change(); };
    init_save_changes_at_min_error = [] { ::wep::init_save_changes_at_min_error(); };
    save_change_at_min_err = [](int32_t iter) { ::wep::save_change_at_min_err(iter); };
    use_change_at_min_err = [](float t, int32_t& iter) { ::wep::use_change_at_min_err(t, iter); };
    write_max_changes = [](int32_t iter) { ::wep::write_max_changes(iter); };
    copy_best = [] { ::wep::copy_best(); };
    copy_prev = [] { ::wep::copy_prev(); };
    update_unknowns = [] { ::wep::update_unknowns(); };
    courant_calc = [] { ::wep::courant_calc(); };
    hydro_update = [](float time) { ::wep::hydro_update(time); };
    hydro_restart = [](float time) { ::wep::hydro_restart(time); };
    gw_sum_a = [] { ::wep::gw_sum_a(); };
    rchvol = [](int32_t reach) { return ::wep::rchvol(reach); };
    savol = [](int32_t sa, float z) {
        float area = 0.0f;
        return ::wep::savol(sa, z, area);
    };
    final_intbc = [](float t) { ::wep::final_intbc(0, t); };

    icond = [] { ::wep::icond(mod_data::job_c_sav); };
    icond_end = [] { ::wep::icond_end(); };
    // What the initial conditions call in the layers above the steady profile.
    steady_hooks::channel_area = [](float q, float z, int32_t ics) { return ::wep::cvar(0.0f, q, z, ics).ac; };
    steady_hooks::invert_at_nodes = [] { ::wep::invert_at_nodes(); };
    steady_hooks::copy_best = [] { ::wep::copy_best(); };
    steady_hooks::store_out = [] { ::wep::store_out(); };
    steady_hooks::store_qvx_zero = [] { ::wep::store_qvx_zero(); };
    isavol = [] { ::wep::isavol(); };
    check_bckwtr = [] { ::wep::check_bckwtr(); };

    hdf_call_output = [](bool is_last) { ::wep::hdf_call_output(is_last); };
    hdf_call_is_ob_write = [] { ::wep::hdf_call_is_ob_write(mod_hdf_output::hdf_c, false); };
    hdf_call_restart = [](double d_time) { ::wep::hdf_call_restart(d_time); };
    hdf_open_ob = [] { ::wep::hdf_open_ob(mod_hdf_output::hdf_c, mod_global::program_version_name); };
    hdf_solution_running = [] {
        // "Solution" of the run summary replaced by "Running Unsteady" before the time loop.
        if (!mod_hdf_output::is_use_hdf5) return true;
        const hid_t summary = mod_hdf::hdf_summary_output_id;
        if (summary <= 0 || H5Adelete(summary, "Solution") < 0) return false;
        hdf_attri_scalar_ch(summary, "Solution", "Running Unsteady", 16);
        return true;
    };
    hdf_call_header_final = [](bool is_unstable, float time_unstable, int32_t elapsed, double export_seconds) {
        ::wep::hdf_call_header_final(mod_hdf_output::hdf_c, is_unstable, time_unstable, elapsed, export_seconds);
    };
    hdf_copy_file = [](float fraction) {
        std::string name;
        ::wep::hdf_copy_file(name, fraction);
    };
    write_prof = [] { ::wep::write_prof(profile_date.year, profile_date.month, profile_date.day); };
    inflow_accounting = [] { ::wep::inflow_accounting(); };
    report_connections = [](float t, bool is_detail) { ::wep::report_connections(t, is_detail, cio.unit_out()); };
    qw_write_to_bin = [](float t, int32_t it, int32_t i) { ::wep::qw_write_to_bin(t, it, i, &::wep::qw_matrix_terms); };
    w_diagnostics = [](float t, int32_t iter) { ::wep::w_diagnostics(t, iter); };
    write_extension_warnings = [] { ::wep::write_extension_warnings(mod_data::job_c_sav.num_ib); };
    // The end-of-run warnings, the volume balance and the 2D volume table.
    unsteady_flow_end = [] { ::wep::unsteady_flow_end(); };
    op_head = nothing<>();
    // The plot definitions are not written yet; their last step sizes the connection-state table.
    hplotd = [] { ::wep::dim_con_update(::wep::mod_ibc::nibc, 0); };
    qvx_export = [] { return 0.0; };
    // The file records the date of the last profile output (the next monthly output date).
    restart_write = [](const std::string& name, bool is_scratch) {
        ::wep::restart_write(name, profile_date.year, profile_date.month, profile_date.day, is_scratch);
    };
    rdintc = [] { ::wep::rdintc(); };
    hdf_blocks_rewind = [] { hdf_restore_saved_timing(); };

    r_control = nothing<int32_t>();
    wi_qvx_overwrite = nothing<>();
    q2d_solve = nothing<float>();
    q1d_solve = nothing<float>();
    us_flow_redo = [](bool&) {};
    ungaged_control = [] { ::wep::ungaged_control(cio.unit_out()); };
    ungaged_update = [](float t, double dt) { ::wep::ungaged_update(t, dt); };
    lookback_update = nothing<double>();
    mann_cal_un = [] { ::wep::mann_cal_un(); };
    mann_cal_unsteady = [] { ::wep::mann_cal_unsteady(); };
    mann_jul_init = [](int32_t year) { ::wep::mann_jul_init(year); };
    us_sed = [] { ::wep::us_sed(); };
    sed_write_ly = [] { sed_standin::sed_write_ly(); };
    jobinit_later = nothing<int32_t>();
    jobinit_hdf = [](const job_c& job) { ::wep::jobinit_hdf(job, mod_hdf_output::hdf_c); };
}

namespace {
// The defaults are in place before main runs.
const bool defaults_set = (reset_run_standins(), true);
}  // namespace

}  // namespace wep::run_standin

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(run_standin::build_matrix, run_standin::gaussian_elimination, run_standin::sparse_update,
                 run_standin::sparse_solve, run_standin::max_change_iter0, run_standin::max_change_itern,
                 run_standin::check_stability, run_standin::constrain_change,
                 run_standin::init_save_changes_at_min_error, run_standin::save_change_at_min_err,
                 run_standin::use_change_at_min_err, run_standin::write_max_changes, run_standin::copy_best,
                 run_standin::copy_prev, run_standin::update_unknowns, run_standin::courant_calc,
                 run_standin::hydro_update, run_standin::hydro_restart, run_standin::gw_sum_a,
                 run_standin::rchvol, run_standin::savol, run_standin::final_intbc, run_standin::icond,
                 run_standin::icond_end, run_standin::isavol, run_standin::check_bckwtr,
                 run_standin::hdf_call_output, run_standin::hdf_call_is_ob_write,
                 run_standin::hdf_call_restart, run_standin::hdf_open_ob, run_standin::hdf_solution_running,
                 run_standin::hdf_call_header_final, run_standin::hdf_copy_file, run_standin::write_prof,
                 run_standin::inflow_accounting, run_standin::report_connections,
                 run_standin::qw_write_to_bin, run_standin::w_diagnostics,
                 run_standin::write_extension_warnings, run_standin::unsteady_flow_end, run_standin::op_head,
                 run_standin::hplotd, run_standin::qvx_export, run_standin::restart_write,
                 run_standin::rdintc, run_standin::hdf_blocks_rewind, run_standin::r_control,
                 run_standin::wi_qvx_overwrite, run_standin::q2d_solve, run_standin::q1d_solve,
                 run_standin::us_flow_redo, run_standin::ungaged_control, run_standin::ungaged_update,
                 run_standin::lookback_update, run_standin::mann_cal_un, run_standin::mann_cal_unsteady,
                 run_standin::mann_jul_init, run_standin::us_sed, run_standin::sed_write_ly,
                 run_standin::jobinit_later, run_standin::jobinit_hdf);
}  // namespace wep
