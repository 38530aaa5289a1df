// Minimum-error fallback of a time step: the iteration with the smallest error is
// remembered and its changes replace those of an unconverged last iteration.

#include "network/min_error.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/fortran_format.h"
#include "core/markers.h"
#include "input/read_un_values.h"
#include "network/modified_puls.h"
#include "network/network_work.h"
#include "network/update_unknowns.h"
#include "services/unit_table.h"
#include "state/gates_breaches.h"
#include "state/inline_structure.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "state/run_options.h"
#include "state/scratch.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "state/xs_tables.h"

namespace wep {

namespace {

// Keeps the results of the iteration with the least error in a step and puts them back when the
// iterations end without convergence. A step opens with init_save_changes_at_min_error,
// save_change_at_min_err follows the iterations, and min_err_solve_end records whether a fallback
// is coming before use_change_at_min_err carries it out. They share the best copies in mod_ccomp,
// with maxratio as the least error so far and iterlast as its iteration. copy_prev stands apart:
// it turns the last step's results into the previous-step values.
void write_report(bool is_fallback_failed, int32_t io, int32_t im, float time) {
    const int32_t unit = cio.unit_out();
    if (!mod_un_con::is_bco_print || mod_misc::is_unstable || unit <= 0 || !units::is_open(unit)) return;
    const std::string a1 = "!WARNING, SOLUTION SOLVER WENT UNSTABLE DURING ITERATION ";
    const std::string a2 = "!WARNING, AT TIME T =";
    const std::string a3 = " SOLUTION SOLVER WENT UNSTABLE DURING ITERATION ";
    const std::string a4 = " USED COMPUTED CHANGES IN FLOW AND STAGE AT MINIMUM ERROR.  ";
    const std::string a5 = "!WARNING, USED COMPUTED CHANGES IN FLOW AND STAGE AT MINIMUM ERROR.  ";
    const std::string a6 = "MINIMUM ERROR OCCURRED DURING ITERATION";
    const std::string a7 = ".";
    const bool detailed = c_job_cont.is_detail_step;
    const std::string t = fmt::F(time, 6, 2);
    const std::string si = fmt::I(io, 3);
    const std::string sm = fmt::I(im, 3);
    units::write_line(unit, "");
    if (is_fallback_failed) {
        units::write_line(unit, detailed ? " " + a1 + si : " " + a2 + t + a3 + si);
        units::write_line(unit, a4 + a6 + sm + a7);
    } else {
        units::write_line(unit, detailed ? " " + a5 + a6 + sm + a7 : " " + a2 + t + a4 + a6 + sm + a7);
    }
}

// Strictly greater, so a last iteration that is itself the minimum needs no fallback. A NaN
// compares false, hence the separate tests on both changes.
bool is_fallback_state() {
    return iteration_error_ratio() > mod_ccomp::maxratio || std::isnan(mod_ccomp::dz_max) || std::isnan(mod_ccomp::dzsa_max);
}

}  // namespace

// Must run before use_change_at_min_err, which clears the due flag and sets the taken flag from
// the same test.
void min_err_solve_end(min_error_work& w, bool has_converged, int32_t no_iter) {
    w.is_fallback_due = !has_converged && no_iter > 0 && is_fallback_state();
    w.is_fallback_taken = false;
}

// With dz_max = -0.05 and tol_ws = 0.01 the stage ratio is 5; with a storage-area ratio of 2 the
// result is 5. std::max gives no dependable answer for a NaN, so that case leaves early, and
// callers test the two changes for NaN themselves.
float iteration_error_ratio() {
    const float rz = std::fabs(mod_ccomp::dz_max) / c_iter.tol_ws;
    const float rs = std::fabs(mod_ccomp::dzsa_max) / c_iter.tol_sa;
    if (std::isnan(rz) || std::isnan(rs)) return rs;
    return std::max(rz, rs);
}

void init_save_changes_at_min_error(lateral_rows_work& lat) {
    namespace cc = mod_ccomp;
    cc::nz_max_last = cc::nq_max_last = cc::nzsa_max_last = 1;
    cc::dz_max_last = cc::dq_max_last = cc::dzsa_max_last = undefined;
    cc::maxratio = undefined;
    cc::iterlast = 0;
    copy_best(lat);
}

void save_change_at_min_err(lateral_rows_work& lat, int32_t iteration) {
    namespace cc = mod_ccomp;
    const float r = iteration_error_ratio();
    // Iteration 0 is kept unconditionally, so a best copy exists from the start. Later ties
    // replace the older copy: errors 5, 2, 2, 3 in iterations 0 to 3 leave iterlast = 2.
    const bool is_saved = iteration == 0 || (cc::maxratio >= r && !std::isnan(cc::dz_max) && !std::isnan(cc::dzsa_max));
    if (!is_saved) return;
    cc::iterlast = iteration;
    cc::maxratio = r;
    cc::dz_max_last = cc::dz_max;
    cc::nz_max_last = cc::nz_max;
    cc::dq_max_last = cc::dq_max;
    cc::nq_max_last = cc::nq_max;
    copy_into(cc::dz_best, cc::dz);
    copy_into(cc::dq_best, cc::dq);
    copy_into(cc::dz_error_best_a, cc::dz_error_a);
    copy_into(cc::dq_error_best_a, cc::dq_error_a);
    copy_into(cc::length_weighted_best_a, cc::length_weighted_a);
    copy_into(cc::vel_total_best_a, cc::vel_total_a);
    copy_into(cc::vel_ch_best_a, cc::vel_ch_a);
    cc::dzsa_max_last = cc::dzsa_max;
    cc::nzsa_max_last = cc::nzsa_max;
    copy_into(cc::dzsa_best, mod_storage::dzsa);
    copy_into(cc::dzsa_error_best_a, cc::dzsa_error_a);
    mod_misc::is_xsec_extrapolated_best = mod_misc::is_xsec_extrapolated;
    mod_misc::copy_wsel_ext_to_best();
    copy_into(mod_un_data::q_lat_ics_best_a, mod_un_data::q_lat_ics_a);
    copy_best(lat);
}

// With iterlast = 4 and iter_ratio_num_max = 5 the stop comes at iteration 9. Each new minimum
// moves iterlast and so restarts the count.
bool iter_ratio_stop(int32_t iteration, float time) {
    return read_un_values::is_iter_ratio && time > 0.0f &&
           iteration >= mod_ccomp::iterlast + read_un_values::iter_ratio_num_max;
}

void use_change_at_min_err(min_error_work& w, float time, int32_t& iteration) {
    namespace cc = mod_ccomp;
    const int32_t io = iteration;
    // Decided before the scalars are restored: afterwards dz_max and dzsa_max would give the
    // minimum's own ratio and the test would fail.
    const bool is_fallback = is_fallback_state();
    w.is_fallback_due = false;
    w.is_fallback_taken = is_fallback;
    if (is_fallback) {
        // The negative sign tells the caller that changes were replaced. A minimum at iteration 0
        // gives 0, where only is_fallback_taken shows it.
        iteration = -cc::iterlast;
        cc::dz_max = cc::dz_max_last;
        cc::nz_max = cc::nz_max_last;
        cc::dq_max = cc::dq_max_last;
        cc::nq_max = cc::nq_max_last;
        cc::dzsa_max = cc::dzsa_max_last;
        cc::nzsa_max = cc::nzsa_max_last;
        copy_into(cc::dz, cc::dz_best);
        copy_into(cc::dq, cc::dq_best);
        copy_into(mod_storage::dzsa, cc::dzsa_best);
        modpuls_use_best();
        // Navigation dams take the gate setting of the iteration kept.
        for (long k = 1; k <= mod_data::i_weir_i_a.ubound() && k <= mod_qvx_best::i_weir_qvx_best_a.ubound(); ++k) {
            const i_weir_i& iw = mod_data::i_weir_i_a(k);
            const float g = mod_qvx_best::i_weir_qvx_best_a(k).gate_open_current;
            // The gate must point to an existing navigation dam record, and an opening still
            // holding the undefined marker must not become its setting.
            if (iw.is_nav_dam && iw.nav_dam_pt >= 1 && iw.nav_dam_pt <= mod_un_data::nav_dam_con_a.ubound() &&
                std::fabs(g) < defined_limit)
                mod_un_data::nav_dam_con_a(iw.nav_dam_pt).set_now = g;
        }
    }
    write_report(is_fallback && mod_misc::is_iter_unstable, io, std::abs(iteration), time);
}

void copy_prev() {
    mod_qvx_best::mod_qvx_copy_prev();
    for (long s = 1; s <= mod_pump::pump_c_a.ubound(); ++s) {
        pump_c& st = mod_pump::pump_c_a(s);
        // The rules need the flow from before this step, so it is saved before the step computes a
        // new one.
        st.q_rule = st.q;  // previous flow of the trigger rules
        for (int g = 1; g <= 20; ++g) {
            for (int p = 1; p <= 20; ++p) {
                pump_state& ps = st.grp_c(g).pump(p);
                ps.frac_on_prev = ps.frac_on;
                ps.is_on = ps.is_on_new;
                // Only the timers of the opposite change are cleared: a running pump drops its
                // stop times, a stopped one its start times, so a pending change keeps its times.
                if (ps.is_on_new) {
                    ps.t_stop_beg = undefined;
                    ps.t_stop_end = undefined;
                } else {
                    ps.t_start_beg = undefined;
                    ps.t_start_end = undefined;
                }
            }
        }
    }
    // The group total may exceed the allocated array, so the smaller of the two bounds the loop.
    const long ng = std::min<long>(mod_un_data::gate_group_total, mod_un_data::gate_con_a.ubound());
    for (long k = 1; k <= ng; ++k) mod_un_data::gate_con_a(k).opening_prev = mod_un_data::gate_con_a(k).opening;
    mod_debug::num_iter_prev = mod_debug::num_iter;
}

}  // namespace wep
