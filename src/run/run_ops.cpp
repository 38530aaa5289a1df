// The run driver's table of operations, each entry its routine.
#include "run/run_ops.h"

#include "coupling/q1d_jobinit.h"
#include "coupling/q1d_region.h"
#include "coupling/q1d_solve.h"
#include "coupling/q2d_restart.h"
#include "input/read_siz.h"
#include "steady/steady_groundwater.h"
#include "steady/steady_icond.h"
#include "network/boundary_series.h"
#include "network/gate_helpers.h"
#include "network/iteration_control.h"
#include "network/lateral_structure_rows.h"
#include "network/min_error.h"
#include "network/network_matrix.h"
#include "network/skyline.h"
#include "network/skytoyale.h"
#include "network/update_unknowns.h"
#include "output/connection_report.h"
#include "output/hdf_blocks.h"
#include "output/hdf_file.h"
#include "output/hdf_output.h"
#include "output/output_timing.h"
#include "output/plot_definitions.h"
#include "output/qvx_export.h"
#include "output/restart_file.h"
#include "output/steady_results_file.h"
#include "run/end_of_run.h"
#include "run/mann_cal_trials.h"
#include "run/restart_reader.h"
#include "run/run_wiring.h"
#include "run/step_state.h"
#include "run/time_loop.h"
#include "run/ungaged.h"
#include "services/mod_writ.h"
#include "state/mod_data.h"
#include "state/mod_hdf_output.h"
#include "state/node.h"
#include "state/shared_blocks.h"
#include "state/topology.h"

namespace wep {

// Fills the driver's table with small lambdas that forward to the solver, steady profile, output
// and repeat routines. Many of them adapt the call: they pick the parts of the step records a
// routine needs and add module data such as mod_data, mod_tepo or cio. Nothing is captured when
// the table is built; module data is read when an entry is called, so the table can exist before
// that data is set. The sed member is not assigned here and keeps its own default construction.
run_ops::run_ops() {
    // The leading ::wep:: is needed here and in the entries below: inside the constructor the bare
    // name would mean the table's own member, not the routine.
    build_matrix = [](network_work& net, const step_clock& clock, int32_t iter, float tlast) {
        ::wep::build_matrix(net.matrix, net.storage, net.lateral, clock, iter, tlast);
    };
    gaussian_elimination = [](skyline_work& w) { ::wep::gaussian_elimination(w); };
    sparse_update = [] { skytoyale::updateyaledata(); };
    // The order matters: the solve comes first, and the second call then brings its solution over
    // to the corrections.
    sparse_solve = [] {
        skytoyale::pardisosolve();
        skytoyale::getpardisosolution();
    };
    // The pass number is dropped because the routine takes none. The entry keeps the parameter so
    // that a replacement can see which pass it serves.
    max_change_iter0 = [](int32_t) { ::wep::max_change_iter0(); };
    max_change_itern = [](int32_t iter) { ::wep::max_change_itern(iter); };
    check_stability = [](int32_t iter) { ::wep::check_stability(iter); };
    constrain_change = [](int32_t) { ::wep::constrain_change(); };
    init_save_changes_at_min_error = [](network_work& net) { ::wep::init_save_changes_at_min_error(net.lateral); };
    save_change_at_min_err = [](network_work& net, int32_t iter) { ::wep::save_change_at_min_err(net.lateral, iter); };
    // Unlike the two entries above, this one works on net.min_err. The pass number is a reference,
    // so the routine can change the caller's value: if pass 3 is kept, iter comes back as -3.
    use_change_at_min_err = [](network_work& net, float t, int32_t& iter) {
        ::wep::use_change_at_min_err(net.min_err, t, iter);
    };
    copy_best = [](network_work& net) { ::wep::copy_best(net.lateral); };
    copy_prev = [] { ::wep::copy_prev(); };
    // Three stages in fixed order: the lateral structures close their step, the unknowns are
    // updated, then the finite-volume solution is copied back. The copy must come last, or the
    // update would write over it. It is left out when is_q2d_only is set, even if is_q1d is true.
    update_unknowns = [](network_work& net, const q1d_step_state& fv, const step_clock& clock) {
        ::wep::latspw_step_end(net.lateral, net.min_err.is_fallback_taken, clock.dt_sec);
        ::wep::update_unknowns(net.reach_ends, net.storage, clock, net.conv.first_unconverged_node);
        // the finite-volume 1D network's own solution replaces the updated unknowns
        if (mod_data::is_q1d && !mod_data::is_q2d_only) q1d_solve_copy_back(fv);
    };
    hydro_update = [](const step_clock& clock) { ::wep::hydro_update(clock.t_end, clock.d_dt_hours); };
    hydro_restart = [](float time) { ::wep::hydro_restart(time); };
    gw_sum_a = [] { ::wep::gw_sum_a(); };

    read_sizes = [](job_c& job, bool& is_log) { read_siz(job, is_log); };

    // Starts from the saved job and builds the steady calls afresh each time, so they refer to the
    // areas of this call. The closing entry below passes nullptr and has no 2D areas.
    icond = [](q2d_run* areas) { ::wep::icond(mod_data::job_c_sav, run_steady_calls(areas)); };
    icond_end = [] { ::wep::icond_end(run_steady_calls(nullptr)); };

    hdf_call_output = [](bool is_last) { ::wep::hdf_call_output(is_last); };
    hdf_call_is_ob_write = [] { ::wep::hdf_call_is_ob_write(mod_hdf_output::hdf_c, false); };
    hdf_copy_file = [](float fraction) {
        // A local that ends with the call, so the caller gets no file name back.
        std::string name;
        ::wep::hdf_copy_file(name, fraction);
    };
    hdf_blocks_rewind = [] { hdf_restore_saved_timing(); };
    jobinit_hdf = [](const job_c& job) { ::wep::jobinit_hdf(job, mod_hdf_output::hdf_c); };
    // Passes the fields of the caller's own record, so a date moved on by the routine is the one a
    // later restart_write receives.
    write_prof = [](profile_date_t& date) { ::wep::write_prof(date.year, date.month, date.day); };
    report_connections = [](float t, bool is_detail) { ::wep::report_connections(t, is_detail, cio.unit_out()); };
    // The file records the date of the last profile output (the next monthly output date).
    restart_write = [](const std::string& name, bool is_scratch, const profile_date_t& date, const q2d_run* areas,
                       const q1d_step_state& fv) {
        ::wep::restart_write(name, date.year, date.month, date.day, is_scratch,
                             [areas](BinaryWriter& w) { q2d_restart_write(areas, w); },
                             [areas, &fv](BinaryWriter& w) { restart_blocks_write(areas, fv, w); });
    };
    rdintc = [](q2d_run* areas) { ::wep::rdintc(areas); };
    // Takes the job from mod_tepo, as jobinit_later does, while icond works from
    // mod_data::job_c_sav.
    op_head = [] { op_head_of_run(mod_tepo::job_c); };
    // The end-of-run warnings, the volume balance and the 2D volume table.
    unsteady_flow_end = [](const q2d_run* areas, const q1d_step_state& fv) { ::wep::unsteady_flow_end(areas, fv); };

    // Both repeat entries need the whole step record, since a repetition resets the clock,
    // convergence and iteration-limit tallies held in it.
    ungaged_control = [](step_state& step) { ::wep::ungaged_control(step, cio.unit_out()); };
    mann_cal_unsteady = [](step_state& step) { ::wep::mann_cal_unsteady(step); };

    stdin_line_waiting = [](std::string& line) { return ::wep::stdin_line_waiting(line); };

    // Adds the region and swaps clock and tlast for the routine. The region is the one
    // jobinit_later builds at step 34, so that step must have run first.
    q1d_solve = [](q1d_step_state& fv, float tlast, const step_clock& clock,
                   const std::function<void(int32_t, float)>& build) {
        ::wep::q1d_solve(fv, mod_q1d::solverregion, clock, tlast, build);
    };
    // The export into the time-series store; its elapsed seconds (0 when it is skipped).
    qvx_export = [] {
        // Set to 0 because the routine reports only through this reference; a path that leaves it
        // alone still returns a defined number.
        double elapsed = 0.0;
        ::wep::qvx_export::qvx(elapsed);
        return elapsed;
    };
    // The plot definitions (which also size the connection-state table), with the network's gate test.
    hplotd = [] { ::wep::hplotd(mod_data::short_id, ::wep::gate_op_found); };
    // Step 34: the finite-volume 1D network's region, built once the network is set up (the
    // hooks of its step are bound to the run's step record right after the job start).
    jobinit_later = [](int32_t step) {
        // Other step numbers are valid and do nothing: 17 returns here, 34 goes on to build the
        // region.
        if (step != 34) return;
        jobinit_q1d(mod_tepo::job_c, mod_q1d::solverregion);
    };
}

}  // namespace wep
