// The program's run sequence: from the entry to the end of the run.

#include "run/run_sequence.h"
#include "run/restart_reader.h"

#include <hdf5.h>

#include <cmath>
#include <string>
#include <vector>

#include "coupling/q1d_region.h"
#include "coupling/q2d_run.h"
#include "core/fortran_format.h"
#include "core/run_stop.h"
#include "core/state_reset.h"
#include "core/text.h"
#include "model_services/close_files.h"
#include "model_services/file_set.h"
#include "hydraulics/mann_cal.h"
#include "input/consistency_check.h"
#include "input/read_un.h"
#include "sediment/read_sed.h"
#include "sediment/sed_bed_restart.h"
#include "sediment/sed_bed_roughness.h"
#include "sediment/sed_run.h"
#include "sediment/sed_step.h"
#include "network/groundwater_rows.h"
#include "network/interior_rows.h"
#include "network/lateral_structure_rows.h"
#include "network/network_properties.h"
#include "network/network_rows_context.h"
#include "network/storage_area.h"
#include "output/connection_report.h"
#include "network/read_model.h"
#include "network/station_velocities.h"
#include "output/hdf_file.h"
#include "output/hdf_access.h"
#include "output/hdf_flow_distribution.h"
#include "output/hdf_steady_results.h"
#include "output/hdf_summary.h"
#include "output/steady_results_file.h"
#include "run/job_init.h"
#include "run/run_clock.h"
#include "run/run_wiring.h"
#include "run/sed_files_connect.h"
#include "sediment/sed_results.h"
#include "sediment/sed_run_kind.h"
#include "run/iteration_cap.h"
#include "run/step_state.h"
#include "run/step_listings.h"
#include "run/time_loop.h"
#include "run/unsteady_sed.h"
#include "state/mod_sed.h"
#include "run/unsteady_setup.h"
#include "run/volume_accounting.h"
#include "services/host_protocol.h"
#include "services/mod_global.h"
#include "services/mod_writ.h"
#include "services/sim_time_text.h"
#include "services/store_wrappers.h"
#include "services/unit_table.h"
#include "solver/grid_line_mesh.h"
#include "input/read_un_values.h"
#include "solver/q2d_settings.h"
#include "state/mod_data.h"
#include "state/mod_hdf.h"
#include "state/mod_hdf_output.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/profile_results.h"
#include "state/pump_storage.h"
#include "state/reach_records.h"
#include "state/result_generations.h"
#include "state/run_options.h"
#include "state/saved_step.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "state/xs_clip.h"
#include "state/xs_tables.h"
#include "structures/inline_unsteady.h"
#include "structures/lateral_steady_node.h"
#include "structures/structure_node_open.h"
#include "core/state_reset.h"

namespace wep {

namespace mod_run_volume {
Array1<float> store_vol_start_a;
}  // namespace mod_run_volume

namespace {

using mod_writ::send_block;

void text_output_free(const std::string& text) {
    if (const int32_t unit = text_output_unit()) units::write_line(unit, " " + text);
}

std::string time_text_from_start(double hours) {
    std::string stamp;
    timestamp_hours_from_org(hours, c_job_cont.year_start, c_job_cont.month_start, c_job_cont.day_start,
                             c_job_cont.hour_win_start, stamp);
    return fit(stamp, 18);
}

// The largest error of a list of records: the first strictly largest positive value.
struct largest_error {
    float error = 0.0f;
    double time = 0.0;
    int32_t index = 0;
};
template <class Rec>
largest_error scan_errors(const Array1<Rec>& a, int32_t n) {
    largest_error m;
    for (long i = 1; i <= std::min<long>(n, a.size()); ++i) {
        if (a(i).dz_error_max > m.error) {
            m.error = a(i).dz_error_max;
            m.time = a(i).time_dz_error_max;
            m.index = static_cast<int32_t>(i);
        }
    }
    return m;
}

std::string error_value_text(float e) { return rtrim(fmt::F(e * mod_data::si_feet, 9, 3)); }

// "MESSAGE" timing lines: the text, then a blank line and the elapsed clock count.
void timing_lines(const std::string& text, bool is_update) {
    if (!mod_un_custom::custom(custom_slot::message)) return;
    if (is_update) mod_global::global_iclock();
    send_block({text});
    send_block({"", "ICLOCK A " + fmt::I(mod_global::iclock_delta, 8)});
}

// "Solution" of the run summary replaced by "Running Unsteady" before the time loop;
// false when the attribute could not be replaced.
bool hdf_solution_running() {
    if (!mod_hdf_output::is_use_hdf5) return true;
    const hid_t summary = mod_hdf::hdf_summary_output_id;
    if (summary <= 0 || H5Adelete(summary, "Solution") < 0) return false;
    hdf_attri_scalar_ch(summary, "Solution", "Running Unsteady", 16);
    return true;
}

// The plot definitions, whose writer sizes the connection-state table afresh (one record
// per interior boundary, reset). A run started from a restart file keeps the states the
// file gave, those at the start of the first step, in the records both tables have.
void plot_definitions(const run_ops& ops) {
    if (!mod_un_con::is_initial_restart) {
        ops.hplotd();
        return;
    }
    using namespace connection_update;
    const int32_t msc_read = msc;
    const Array1<con_state> sc_read = sc;
    ops.hplotd();
    for (int32_t i = 1; i <= std::min(msc_read, msc); ++i) sc(i) = sc_read(i);
}

}  // namespace

// ---------------------------------------------------------------------------
int run_program(const std::vector<std::string>& args, const run_ops& ops) {
    std::shared_ptr<q2d_run> areas;
    return run_program(args, areas, ops);
}

int run_program(const std::vector<std::string>& args, std::shared_ptr<q2d_run>& areas, const run_ops& ops) {
    areas.reset();  // a new run starts without 2D areas; its job initialisation makes them
    // Every run starts from the model data of a fresh process, also a second run in one
    // process; the hooks and injections the caller installed (the size reader, the clock,
    // the output sink) stay. Repetitions inside the run (ungaged passes, calibration
    // trials, reruns) restore their saved state themselves and never come back here.
    reset_run_state();
    hdf_use_result_file();  // HDF5 output on
    // The failure ending closes the result file with the run's units.
    host_hooks::close_run_files = [] { fclose_unsteady(hdf_call_close); };
    // The steady profile's nodes go to the steady results file: its writers go with the
    // run-control record (and the copy the run keeps) to every routine that takes it; so do
    // the plan readers' calls into the layers above input.
    mod_tepo::job_c.writers = mod_data::job_c_sav.writers = &steady_results_writers();
    mod_tepo::job_c.reading = mod_data::job_c_sav.reading = &run_plan_reading();
    // The result file's sediment writers go the same way (registration, layout, writing).
    mod_tepo::job_c.sed_results = mod_data::job_c_sav.sed_results = &sed_results_writers();
    // And the steady profile's movable-bed calls into the sediment model and its report.
    mod_tepo::job_c.movable_bed = mod_data::job_c_sav.movable_bed = &run_movable_bed_calls();
    station_velocities_install_hooks();  // the result writers update the station velocities
    connect_lateral_record_start();  // the structure records start a lateral structure's computation state
    sed_run_connect();    // the bed change reaches the section loader and the control-volume volume
    mod_global::global_iclock_org();
    set_command_line(args);
    step_state step;
    step.ops = ops;
    varo_start(step, areas);
    // An unstable run, and one that finished with errors, are reported as such by their lines
    // and their summary, and by a status of their own, so that a caller that reads only the
    // status does not take them for a result.
    if (mod_misc::is_unstable) return exit_status_unstable;
    return mod_misc::is_write_error_msg ? exit_status_finished_with_errors : exit_status_finished;
}

void varo_start_double() {}
// The sediment run the plan asks for is known before its files are read: the file set opens
// the files of an unsteady sediment run and the size reader forces its switches.
void varo_start_sed() {
    const std::vector<std::string>& a = run_command_line();
    const RunFileNames n = run_file_names(a.size() > 0 ? a[0] : std::string(), a.size() > 1 ? a[1] : std::string());
    sed_select_run_kind(n.hdf_in_filename);
}

void varo_start(step_state& step, std::shared_ptr<q2d_run>& areas) {
    varo_start_double();
    varo_start_sed();
    // The file set reads the model sizes and checks and opens the HDF5 result file.
    openfiles("", false, {step.ops.read_sizes, hdf_check_before_open, hdf_call_open_file});
    job_c& job = mod_tepo::job_c;
    varoreal(job, step.ops, areas, step.sed);
    step.areas = areas;  // the steps of the run work on the areas the job initialisation made
    // the finite-volume network's hooks, bound once to the step record of the run
    if (mod_data::is_q1d) step.fv_hooks.bind(step.fv);
    mod_tss::mod_qvx_time_alloc(mod_ibc::nibc, mod_data::total.num_i_weir, mod_data::total.num_l_weir, 0,
                                std::max(job.num_store, 1), mod_data::total.num_pump);
    varo_init(step.sed.restart);
    hdf_open_ob(mod_hdf_output::hdf_c, mod_global::program_version_name);
    cmain_set();
    ccdate = date_text_9(c_job_cont.year, c_job_cont.month, c_job_cont.day);
    varo_start2(step);
}

void varoreal(job_c& job, const run_ops& ops, std::shared_ptr<q2d_run>& areas, sed_step_state& sed) {
    wepappsetprogress(0.1f);
    job.npr = 1;
    mod_data::npr = 1;
    mod_data::md_init_reach_j_ws(mod_data::size.num_reach, mod_data::size.num_junction, mod_data::size.num_xs);
    mod_data::md_init_se_data(1);
    job.is_icond = true;
    md_job_c(job);
    teporeal2(job, ops, areas, sed);
    if (mod_un_con::is_initial_restart) {
        ops.rdintc(areas.get());
        mod_misc::tlast_us_flow_time = 0.0f;
        // The sediment results of the run's start take the restored hydraulics.
        if (mod_sed::is_unsteady_sed && !mod_data::is_no_1d_xsec) us_sed_hand_over_state(sed.restart);
    }
    job.is_icond = false;
    md_job_c(job);
    mod_data::npr = 1;
}

void teporeal2(job_c& job, const run_ops& ops, std::shared_ptr<q2d_run>& areas, sed_step_state& sed) {
    read_model();  // model arrays, geometry/plan run file, table file, unsteady-flow run file
    sed_unsteady_data_check(job);  // an unsteady sediment run's plan file holds sediment data
    read_sed_after_unsteady(job);  // sediment records that follow the unsteady-flow data
    // The run state a run continued from a bed-layer file takes up, held for the whole run.
    sed.restart = hdf_read_sed_run_state_mod(job);
    check_plan_consistency();
    if (job.is_quasi_steady_sed) sed_run_check();  // the sediment methods this run computes
    sed_unsteady_run_check(job);  // what the unsteady sediment run needs and cannot compute
    if (mod_un_con::is_initial_restart || job.is_q2d) job.is_icond = false;
    jobinit(job, ops, areas, sed.restart);
    if (job.is_mixflow) job.is_subcritical = true;  // a supercritical setting runs as mixed regime
    ops.op_head();
}

void stop_on_error(std::string_view text) {
    const std::string t = rtrim(text);
    wscreen(2, text);
    if (const int32_t unit = text_output_unit()) {
        units::write_line(unit, "");
        units::write_line(unit, t);
    }
    fclose_unsteady(hdf_call_close);
    wepappfinished(false, "");
    throw RunStop(1, t);
}

// ---------------------------------------------------------------------------
void steady_flow_distribution(const job_c& job) {
    // Only after steady profiles registered for the HDF5 results, and not in a sediment run.
    if (!job.is_hdf_steady || job.is_sed_transport || job.is_unsteady_sed || job.is_quasi_steady_sed) return;
    const int32_t n_qd = mod_data::q_dist_pt_a.allocated() ? static_cast<int32_t>(mod_data::q_dist_pt_a.ubound(2)) : 0;
    tepo_hdf_q_distr(job, n_qd, hdf_sn_read_wsel());
}

void varo_start2(step_state& step) {
    const run_ops& ops = step.ops;
    if (!hdf_solution_running())
        mod_writ::error_stop({"HDF_ERROR trying to use HDF output file", "Subroutine HDF_HEADER_FINAL"});
    if (!mod_un_con::is_initial_restart) {
        ops.icond(step.areas.get());
        steady_flow_distribution(mod_data::job_c_sav);
    } else {
        rdintc_first_row_values();
    }
    ops.icond_end();
    isavol();
    plot_definitions(ops);
    if (cio.unit_table() > 0 && units::is_open(cio.unit_table())) units::close(cio.unit_table());

    if (mod_cal::mann_cal_num > 0) mann_cal_qvx(true);
    // The run has started: its outputs replace those of an earlier run.
    file_set_commit_outputs();
    if (mod_data::job_c_sav.is_quasi_steady_sed)
        quasi_steady_sediment(step);
    else
        unsteady_flow(step);
    if (mod_cal::mann_cal_num > 0) mann_cal_qvx(false);
    // the finite-volume network's tables are not looked up after the time loop
    if (mod_data::is_q1d && !mod_data::job_c_sav.is_quasi_steady_sed) q1d_release_tables(mod_q1d::solverregion);

    double export_seconds = ops.qvx_export();
    mod_global::global_iclock();
    const iteration_limit_summary at_limit = iteration_cap_summary_of(step.cap);
    // steps taken from their least-error iteration after the solution failed: the run finished
    // with errors
    if (at_limit.failed > 0 && !mod_misc::is_unstable) mod_misc::is_write_error_msg = true;
    hdf_call_header_final(mod_hdf_output::hdf_c, mod_misc::is_unstable, mod_misc::time_unstable, mod_global::iclock_delta,
                                       export_seconds, at_limit);
    if (mod_misc::is_write_progress && mod_misc::progress_save < 0.0f) {
        wepappsetprogress(std::fabs(mod_misc::progress_save));
        wepappsetprogress(mod_misc::progress_save);
        wepappsetprogress(-1.0f);
    }
    end_of_run_lines(at_limit);
}

void end_of_run_lines(const iteration_limit_summary& at_limit) {
    bool is_message = false;
    const largest_error xs = scan_errors(mod_qvx_best::xs_qvx_best_a, mod_qvx_best::num_ics_qvx);
    if (xs.index > 0 && xs.error >= c_iter.tol_ws && !mod_misc::is_unstable && !mod_data::is_no_1d_xsec) {
        is_message = true;
        const std::string place = section_place_text(xs.index);
        send_block({"FONT= BLUE BOLD"});
        send_block({"", "The maximum xsec wsel error was " + error_value_text(xs.error)});
        send_block({"FONT= BLUE"});
        send_block({place + "  at  " + time_text_from_start(xs.time), "FONT= NORMAL"});
    }
    const largest_error sa = scan_errors(mod_qvx_best::store_qvx_best_a, mod_qvx_best::num_store_qvx);
    if (sa.index > 0 && sa.error >= c_iter.tol_sa && !mod_misc::is_unstable) {
        is_message = true;
        std::string name;
        if (sa.index <= mod_data::store_a.ubound()) name = rtrim(fit(mod_data::store_a(sa.index).name, 16));
        send_block({"FONT= BLUE BOLD"});
        send_block({"", "The maximum storage area wsel error was " + error_value_text(sa.error)});
        send_block({"FONT= BLUE"});
        send_block({name + "  at  " + time_text_from_start(sa.time), "FONT= NORMAL"});
    }
    // The steps that ended at the iteration limit (a notice, not a failure of the run) and
    // those whose solution failed (errors of the run).
    if (at_limit.at_limit > 0 || at_limit.failed > 0) {
        is_message = true;
        iteration_cap_report(at_limit);
    }
    send_block({"FONT= BOLD"});
    if (mod_misc::is_write_error_msg || mod_misc::is_write_warning_msg) {
        is_message = true;
        if (mod_misc::is_write_error_msg)
            send_block({"FONT= RED LARGE", "", "   ****   The Model Has One Or More Error(s)   ****"});
        else
            send_block({"FONT= RED", "", "   ****   The Model Has One Or More Warning(s)   ****"});
        send_block({"FONT= NORMAL", "FONT= RED BOLD", ""});
    }
    fclose_unsteady(hdf_call_close);
    if (mod_misc::is_unstable) {
        send_block({"FONT= RED BOLD", "Unsteady Flow Simulation Terminated"});
    } else {
        wepappsetprogress(1.0f);
        if (!is_message) send_block({"FONT= GREEN BOLD"});
        send_block({"", "Finished Unsteady Flow Simulation"});
    }
    send_block({"FONT= NORMAL"});
}

// A quasi-steady sediment run: the sediment driver in place of the unsteady time loop,
// with the host's snapshot requests read through the driver's table.
void quasi_steady_sediment(step_state& step) {
    const run_ops& ops = step.ops;
    sed_host_requests host;
    host.stdin_line_waiting = [&ops](std::string& line) { return ops.stdin_line_waiting(line); };
    host.hdf_copy_file = [&ops](float fraction) { ops.hdf_copy_file(fraction); };
    sed_run_ops sed_ops = sed_run_ops_default();
    // The profiles fill the network's result records, as those of the initial conditions do.
    const run_steady_calls up(step.areas.get());
    sed_ops.profile = [&up](job_c& job) { sed_profile(job, up); };
    sed_ops.step = [&host](job_c& job) { sed_trans(job, false, &host); };
    job_c jc = mod_data::job_c_sav;
    sed_transport(jc, sed_ops);
    mod_data::job_c_sav = jc;
}

void unsteady_flow(step_state& step) {
    namespace tm = mod_time;
    const run_ops& ops = step.ops;
    tm::clock_start(c_job_cont.year_start, c_job_cont.month_start, c_job_cont.day_start, c_job_cont.day_of_year,
                    c_job_cont.hour, mod_un_con::is_initial_restart);
    mod_ccomp::t = tm::time_step_end;
    step.now = step_clock_of_warmup();
    c_job_cont.dt_sec = step.now.dt_sec;
    step.loop.profile_date = {c_job_cont.year_start, c_job_cont.month_start, c_job_cont.day_start};

    ops.write_prof(step.loop.profile_date);
    ops.copy_best(step.net);
    ops.copy_prev();
    wepappsetprogress(0.0f);
    send_block({"LABEL= Unsteady Flow Computations"});
    text_output_free("Starting Unsteady Flow Computations");

    us_flow(step);
    if (mod_un_custom::custom(custom_slot::message)) {
        timing_lines("Finished Unsteady Flow", false);
        mod_global::global_iclock_org();
    }
    ops.ungaged_control(step);
    if (mod_cal::is_mann_cal_un) ops.mann_cal_unsteady(step);
    if (mod_ibc::nibc > 0 || mod_storage::nsa > 0)
        final_intbc(rows_context_of(step.now), step.net.lateral, 0, mod_ccomp::t);
    if (mod_data::is_q2d && step.areas) q2d_ending_volume(*step.areas);
    // the finite-volume network solves no more steps
    if (mod_data::is_q1d) q1d_release_step_work(mod_q1d::solverregion);
    timing_lines("Last call to HDF output", true);
    ops.hdf_call_output(true);
    timing_lines("Finished Last call to HDF output", true);
    timing_lines("Last call to report connections", true);
    ops.report_connections(0.0f, c_job_cont.is_detail_step);
    timing_lines("Finished last call to report connections", true);
    // What storage areas gave reaches in the last step, which the reaches would have taken in
    // the next, is the reaches' water.
    if (!mod_data::is_no_1d_xsec) cvol_act.vol_reach_end += latspw_owed_af(step.net.lateral);
    ops.unsteady_flow_end(step.areas.get(), step.fv);
}

void starting_volume(q2d_run* areas, const q1d_step_state& fv, double owed_af) {
    cvol_act = cvol_act_t{};
    mod_un_data::qgw_total_d = 0.0;
    // The lateral-hydrograph volumes, too: what the warm-up steps added is not part of the
    // simulation window.
    mod_un_data::d_vol_reach_hydro_lat = 0.0;
    mod_un_data::d_vol_sa_hydro = 0.0;
    if (!mod_data::is_no_1d_xsec) {
        cvol_act.vol_reach_beg += reach_volume_af(fv);
        // what stage-form structures passed to their 2D areas and the river still owes
        cvol_act.vol_reach_beg -= stage_in_flight_af();
        // what storage areas gave reaches in the step before, which the reaches take in the next
        cvol_act.vol_reach_beg += owed_af;
        // what the reaches' rows owe the first step (from the warm-up's last step or a
        // restart file) is their water
        cvol_act.vol_reach_beg += reach_owed_af();
    }
    const int32_t nsa = mod_storage::nsa;
    if (mod_run_volume::store_vol_start_a.size() < nsa) mod_run_volume::store_vol_start_a.allocate(std::max(nsa, 1));
    for (int32_t s = 1; s <= nsa; ++s) {
        if (s <= mod_data::store_a.ubound() && mod_data::store_a(s).is_q2d) continue;  // 2D areas: accounted apart
        const float z = s <= mod_storage::zsa.ubound() ? mod_storage::zsa(s) : 0.0f;
        float area = 0.0f;
        const float v = savol(s, z, area) / 43560.0f;
        mod_run_volume::store_vol_start_a(s) = v;
        cvol_act.vol_store_beg += v;
    }
    // what the areas' rows owe the first step (a run continued from a restart file) is their water
    if (nsa > 0) cvol_act.vol_store_beg += store_owed_af();
    if (mod_data::is_q2d && areas) q2d_starting_volume(*areas);  // 2D areas: accounted apart
    // The step start saved in slot 1 (at the end of the step before, e.g. the last warm-up
    // step) holds the totals from before this start: a step that goes back to it (1D/2D
    // repeat, time slicing) would bring the warm-up's boundary volumes back into the totals.
    if (mod_tss::is_tss_any && mod_tss::tqus_tss_d_a.ubound() >= 1) mod_tss::save_volume_totals(1);
}

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(mod_run_volume::store_vol_start_a);
}  // namespace wep
