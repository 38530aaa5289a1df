// The outer time loop of an unsteady run.

#include "run/time_loop.h"

#include <poll.h>
#include <unistd.h>

#include <cmath>
#include <string>

#include "core/fortran_format.h"
#include "core/text.h"
#include "network/lateral_structure_rows.h"
#include "run/output_handoff.h"
#include "run/redo.h"
#include "run/run_clock.h"
#include "run/run_sequence.h"
#include "run/step_listings.h"
#include "run/step_state.h"
#include "run/saved_states.h"
#include "run/time_step.h"
#include "run/unsteady_sed.h"
#include "state/mod_sed.h"
#include "sediment/sed_geometry_files.h"
#include "services/host_protocol.h"
#include "services/mod_writ.h"
#include "services/sim_time_text.h"
#include "services/store_wrappers.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/profile_results.h"
#include "state/run_options.h"
#include "state/shared_blocks.h"
#include "state/step_clock.h"
#include "state/ungaged_puls.h"
#include "state/unsteady_arrays.h"
#include "state/xs_tables.h"

namespace wep {

namespace {

bool is_unsteady_sed() { return mod_sed::is_unsteady_sed; }

void text_output(const std::string& line) {
    if (const int32_t unit = text_output_unit()) units::write_line(unit, line);
}

using mod_writ::send_block;

}  // namespace

// A zero-timeout poll of descriptor 0; end of file, a closed or invalid descriptor and a
// failed read all mean that no line is waiting.
bool stdin_line_waiting(std::string& line) {
    pollfd p{0, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) return false;
    line.clear();
    char c = 0;
    if (::read(0, &c, 1) != 1) return false;
    while (c != '\n') {
        if (line.size() < 4096) line += c;
        pollfd q{0, POLLIN, 0};
        if (::poll(&q, 1, 0) <= 0 || !(q.revents & POLLIN)) break;
        if (::read(0, &c, 1) != 1) break;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

namespace {

// The host's snapshot request, checked once per step.
void snapshot_request(const run_ops& ops) {
    std::string line;
    if (!ops.stdin_line_waiting(line)) return;
    if (line.size() > 80) line.resize(80);
    if (!is_snapshot_request(line) || !(mod_ccomp::t > 0.0f)) return;
    ops.hdf_copy_file(static_cast<float>(mod_time::d_time_step_end / mod_time::d_time_stop));
    mod_writ::line_a.clear();
    mod_writ::line_a(2) = "Snapshot";
    mod_writ::mwr_l_all(3);
}

std::string current_date_text() {
    return date_text_9(c_job_cont.year, c_job_cont.month, c_job_cont.day);
}

// A restart file at the current state; periodic files also tell the host (the first
// one) and advance the next restart time.
void write_restart_file(const run_ops& ops, time_loop_state& loop, bool is_periodic, const q2d_run* areas,
                        const q1d_step_state& fv) {
    const std::string name = restart_file_name(rtrim(cio.base_name));
    ops.restart_write(name, false, loop.profile_date, areas, fv);
    loop.restart_time_last = c_job_cont.t_restart;
    std::string hms;
    hours_to_ch_h_m_s(c_job_cont.hour, hms);
    const std::string message = "Written at T = " + fmt::F(mod_ccomp::t, 11, 4) + " Hours - " + current_date_text() +
                                " at Time  " + fit(hms, 8);
    text_output("Restart File " + name);
    text_output(message);
    if (!is_periodic) return;
    if (loop.is_first_restart) {
        loop.is_first_restart = false;
        const std::size_t cut = name.find_last_of("/\\");
        const std::string file = cut == std::string::npos ? name : name.substr(cut + 1);
        send_block({"", "Restart File:  .\\" + rtrim(file)});
        send_block({message});
        if (c_job_cont.is_restart_every)
            send_block({"Additional restart files to be written every " + fmt::F(c_job_cont.dt_restart, 8, 3) +
                        "  hour(s)"});
        send_block({""});
    }
    if (c_job_cont.is_restart_every) c_job_cont.t_restart += c_job_cont.dt_restart;
}

// A requested restart time that no step of the window comes within half a time step of
// (before its start or after its end): the loop never writes a file at it, nor, since the
// restart time only moves on when a file is written, at the later times of a repeat
// interval. The host and the text output are told once, and the run goes on.
void restart_time_window_check(time_loop_state& loop) {
    if (loop.is_restart_time_checked) return;
    loop.is_restart_time_checked = true;
    const double t = c_job_cont.t_restart;
    if (!(t < 1.0e38)) return;  // no restart file asked for at a time
    const double half = static_cast<double>(0.5f * cmain.dt_hr_r);
    const double stop = mod_time::d_time_stop;
    if (t > -half && t < stop + half) return;
    const std::string what = "Restart time of " + fmt::F(t, 0, 4) + " hours is outside the simulation window (0.0000 to " +
                             fmt::F(stop, 0, 4) + " hours).";
    const std::string none = c_job_cont.is_restart_every ? "No restart file is written at that time or at the later restart times."
                                                         : "No restart file is written at that time.";
    send_block({"", "*** " + what + " ***", "*** " + none + " ***"});
    text_output("WARNING!");
    text_output(what);
    text_output(none);
}

void restart_check(const run_ops& ops, time_loop_state& loop, const q2d_run* areas, const q1d_step_state& fv) {
    const double t = mod_ccomp::t;
    if (!(static_cast<double>(0.5f * cmain.dt_hr_r) > std::fabs(t - c_job_cont.t_restart))) return;
    if (mod_misc::is_unstable) {
        send_block({"", "*** Model run went unstable. ***", "*** Cannot write restart file! ***"});
        text_output("WARNING!");
        text_output("Model run went unstable.  Cannot write restart file");
        return;
    }
    write_restart_file(ops, loop, true, areas, fv);
}

}  // namespace

bool is_snapshot_request(const std::string& line) { return rtrim(line) == "Take Snapshot"; }

std::string restart_file_name(const std::string& base) {
    std::string hms;
    hours_to_ch_h_m_s(c_job_cont.hour, hms);
    hms = fit(hms, 8);
    return rtrim(base) + "." + current_date_text() + " " + hms.substr(0, 2) + hms.substr(3, 2) + ".rst";
}

void us_flow(step_state& step) {
    const run_ops& ops = step.ops;
    time_loop_state& loop = step.loop;
    q2d_run* const areas = step.areas.get();
    us_flow_hdf(ops, mod_time::d_time_step_beg);
    ops.hdf_call_output(false);
    restart_time_window_check(loop);
    bool bc_data = true;
    us_flow_redo_save_start(step.redo, areas, step.fv);
    // A repetition from the saved start keeps the step length the run had chosen there.
    us_flow_time_update(step.clock, !take_run_start_step(step.run_start), false);
    if (mod_time::time_n_warmup == 0 && mod_un_data::is_vol_act_first) {
        mod_un_data::is_vol_act_first = false;
        starting_volume(areas, step.fv, latspw_owed_af(step.net.lateral));
    }
    while (bc_data) {
        if (!mod_time::is_warmup && mod_un_data::is_vol_act_first) {
            mod_un_data::is_vol_act_first = false;
            starting_volume(areas, step.fv, latspw_owed_af(step.net.lateral));
        }
        us_flow_time(step, bc_data);
        if (is_unsteady_sed()) {
            // (the clock as the step just computed left it: moved on to the next step)
            if (!mod_misc::is_unstable && !mod_data::is_no_1d_xsec)
                us_sed(step.sed, step.ops.sed, step_clock_of_step());
            ops.hdf_call_output(false);
        }
        snapshot_request(ops);
        if (mod_ccomp::t >= 0.0f) restart_check(ops, loop, areas, step.fv);
        if (!mod_misc::has_written_restart &&
            ((mod_un_data::ungaged_total > 0 && mod_ccomp::t >= 0.0f) ||
             (mod_cal::is_mann_cal_un && mod_time::d_time_step_end >= 0.0))) {
            ops.restart_write("SCRATCH.RESTART", true, loop.profile_date, areas, step.fv);
            mod_misc::has_written_restart = true;
            us_save_prev(1, step.fv);
            us_save_run_start(step.run_start);
        }
        ops.write_prof(loop.profile_date);
        if (mod_misc::is_unstable) {
            bc_data = false;
            wepappsetprogress(-1.0f);
        }
    }
    if (c_job_cont.is_restart_end &&
        (!c_job_cont.is_restart_every || (!mod_misc::is_unstable && loop.restart_time_last != c_job_cont.t_restart)))
        write_restart_file(ops, loop, false, areas, step.fv);
    // The end of an unsteady sediment run writes the bed-layer file only when it is asked for.
    if (is_unsteady_sed() && mod_sed::is_sed_ly_write) sed_write_ly();
}

void us_restart_restore(const run_ops& ops, profile_date_t& profile_date, int32_t& year, int32_t& month,
                        int32_t& day) {
    mod_misc::progress_prev_us_flow_results = -1.0f;
    year = c_job_cont.year_start;
    month = c_job_cont.month_start;
    day = c_job_cont.day_start;
    profile_date = {year, month, day};
    c_job_cont.year = year;
    c_job_cont.month = month;
    c_job_cont.day = day;
    mod_ccomp::t = 0.0f;
    mod_time::d_time_step_beg = 0.0;
    mod_un_data::ungaged.num_time = 0;
    mod_time::qvx_output_time_old = 0.0;
    mod_time::qvx_output_time = 0.0;
    mod_time::profile_output_time_old = 0.0;
    mod_time::profile_output_time = 0.0;
    ops.write_prof(profile_date);
    ops.hydro_restart(0.0f);
    ops.hdf_blocks_rewind();
}

}  // namespace wep
