// The quasi-unsteady sediment run.
#include "sediment/sed_run.h"

#include <hdf5.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "core/text.h"
#include "input/hdf_read.h"
#include "model_services/file_set.h"
#include "output/hdf_output.h"
#include "sediment/bed_adjust.h"
#include "sediment/exner_setup.h"
#include "state/mod_sed_bank.h"
#include "sediment/sed_cv_geometry.h"
#include "sediment/sed_geometry_files.h"
#include "sediment/sed_section_hydraulics.h"
#include "state/mod_sed_loads.h"
#include "sediment/read_sed_trans.h"
#include "sediment/sed_bed_roughness.h"
#include "sediment/sed_binary_file.h"
#include "sediment/sed_step.h"
#include "sediment/sed_step_init.h"
#include "sediment/sed_loads.h"
#include "sediment/sed_results.h"
#include "sediment/sed_store_output.h"
#include "services/mod_writ.h"
#include "services/sim_time_text.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "steady/steady_calls.h"
#include "state/mod_hdf.h"
#include "state/mod_hdf_output.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/skysed_switch.h"

namespace wep {

namespace {

constexpr float hours_per_day = 24.0f;
// The output blocks of the sediment results and of their station-elevation lines (0 when
// the run has none), as the result registration placed them.
int32_t find_block(bool is_se) {
    for (int32_t b = 1; b <= mod_hdf_output::ob_a.ubound(); ++b) {
        const ob& o = mod_hdf_output::ob_a(b);
        if (is_se ? o.is_sed_se : (o.is_sed && o.is_sed_xs)) return b;
    }
    return 0;
}

bool is_echo() { return mod_sed::sed_con.log_level > 2; }

void echo(const std::string& line) {
    const int32_t unit = mod_sed::sed_con.log_unit;
    if (unit > 0 && units::is_open(unit)) units::write_line(unit, line);
}

void echo_window(const sed_con_rec& c) {
    echo("");
    echo(sed_echo_window(c.time_beg, c.time_end));
    echo("");
}

// The bottom elevation of every cross-section node, three to a group.
void echo_bottom() {
    echo_window(mod_sed::sed_con);
    echo(fmt::list_text("BOTTOM"));
    echo("");
    for (int32_t n = 1; n <= mod_data::node_a.ubound(); ++n) {
        const node& nd = mod_data::node_a(n);
        if (nd.node_type != node_kind::cross_section) continue;
        const float bottom =
            nd.nxs >= 1 && nd.nxs <= mod_sed::sed_xs_a.ubound() ? mod_sed::sed_xs_a(nd.nxs).bottom : 0.0f;
        echo(fit(nd.rs_text, 8) + fmt::F(bottom, 12, 3));
        if (n % 3 == 0) echo("");
    }
}

// Forcing of a block: its next output call writes it.
void force_block(bool is_se, bool is_on) {
    const int32_t b = find_block(is_se);
    if (b >= 1 && b <= mod_hdf_output::ob_a.ubound()) mod_hdf_output::ob_a(b).is_write_first = is_on;
}

// One output decision of the HDF5 results, and with is_write one output time stamped
// with the increment's end.
void hdf_output(bool is_sed_forced, bool is_xs_forced, bool is_write) {
    hdf_c_rec& hc = mod_hdf_output::hdf_c;
    if (hc.num_ob < 1) return;
    if (is_sed_forced) force_block(false, true);
    if (is_xs_forced) force_block(true, true);
    hdf_call_is_ob_write(hc, true);
    if (is_write) {
        const sed_con_rec& c = mod_sed::sed_con;
        hours_date_to_timestamp(c.year_end, c.month_end, c.day_end, c.hour_end, hc.ch_stamp);
        hdf_call_output(false);
    }
    force_block(false, false);
    force_block(true, false);
}

}  // namespace

sed_increment sed_increment_end(float time_beg, float dt, float time_prof_end) {
    if (time_beg + 1.2f * dt >= time_prof_end) return {time_prof_end, time_prof_end - time_beg};
    return {time_beg + dt, dt};
}

bool sed_is_profile_done(float time_beg, float dt, float time_prof_end) { return time_beg + 0.2f * dt >= time_prof_end; }

void sed_date_inc(sed_con_rec& con) {
    con.year_start = con.year_end;
    con.month_start = con.month_end;
    con.day_start = con.day_end;
    con.hour_start = con.hour_end;
    con.date_prev = con.date_now;
    date_inc(con.dt, con.year_end, con.month_end, con.day_end, con.hour_end, con.date_now);
}

std::string sed_echo_window(float time_beg, float time_end) {
    return "Simulation Window (Days) " + fmt::F(time_beg / hours_per_day, 8, 4) + " TO " +
           fmt::F(time_end / hours_per_day, 8, 4);
}

void sed_run_check() {
    const auto refuse = [](const std::string& what, const std::string& where) {
        mod_writ::error_stop({"The sediment transport computation of " + what + " is not available in this version (" + where +
                                  ").",
                              "The computation cannot continue."});
    };
    if (skyseddata::is_adv_dif_transport) refuse("advection-dispersion of suspended sediment", "the plan's sediment options");
}

namespace {

// A plan selecting the unsteady sediment run without what that run needs.
[[noreturn]] void refuse_unsteady(const std::vector<std::string>& what) {
    std::vector<std::string> l = {"The unsteady sediment run cannot start:"};
    l.insert(l.end(), what.begin(), what.end());
    l.push_back("The computation cannot continue.");
    mod_writ::error_stop(l);
}

const char* const run_kind_place = "(\"Type of Run\" of Plan Data/Plan Information)";

}  // namespace

void sed_unsteady_data_check(const job_c& job) {
    if (!job.is_unsteady_sed) return;
    const std::string name = rtrim(file_set::names.hdf_in_filename);
    hdf_quiet_errors();
    // The plan file as the sediment reader takes it: held open by the run unless the run
    // writes its results into another file.
    HdfId own;
    hid_t file = mod_data::is_vs ? -1 : mod_hdf::hdf_file_id;
    if (file <= 0 || H5Iis_valid(file) <= 0) {
        own = HdfId(H5Fopen(name.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT));
        file = own;
    }
    if (file >= 0 && hdf_link_exists(file, "Sediment") > 0) return;
    refuse_unsteady({"The plan file " + name, "selects the unsteady sediment run " + std::string(run_kind_place),
                     "but holds no sediment data: its group \"Sediment\" is missing."});
}

void sed_unsteady_run_check(const job_c& job) {
    using namespace mod_sed;
    if (!job.is_unsteady_sed) return;
    // The sediment records ended before their output requests: nothing the sediment step
    // needs (output requests, loads, class range) was read.
    if (is_no_sed)
        refuse_unsteady({"The sediment records of the unsteady-flow file " + rtrim(file_set::names.unsteady),
                         "end before their output requests, which the unsteady sediment run needs."});
    // The sediment of this run is computed on the cross sections of the reaches only.
    for (int32_t s = 1; s <= mod_data::store_a.ubound(); ++s)
        if (mod_data::store_a(s).is_q2d)
            mod_writ::error_stop({"The sediment transport computation of 2D flow areas is not available in the unsteady",
                                  "sediment run (2D flow area " + rtrim(mod_data::store_a(s).name) + ").",
                                  "The computation cannot continue."});
}

void sed_run_connect() {
    bed_adjust_hooks::xsec_volume = [](int32_t nxs, int32_t nxs_us, int32_t nxs_ds, sed_xs& sx, bool is_new) {
        sed_xsec_volume(nxs, nxs_us, nxs_ds, sx, is_new);
    };
    bed_adjust_hooks::get_xs_i = [](const sed_t_ct& ct, xs_i& xs) { sed_get_xs_i(ct, xs); };
}

sed_run_ops sed_run_ops_default() {
    sed_run_ops ops;
    // A profile on its own: nothing above the steady profile to call (the run sets its own).
    ops.profile = [](job_c& job) { sed_profile(job, steady_calls{}); };
    ops.step_init = [](job_c& job) { sed_transport_init(job); };
    ops.step = [](job_c& job) { sed_trans(job, false); };
    // The geometry files: the run's file opening opens them in an unsteady sediment run
    // only, so the first write opens them here (files already open stay).
    ops.write_xsec = [] {
        sed_open_xsec_files_of_run();
        sed_write_xsec(mod_data::job_c_sav, mod_sed::sed_con);
    };
    // The binary result file is opened in an unsteady sediment run only: nothing to write.
    ops.qw_write_head = [] {};
    ops.qw_write_record = [] {};
    ops.hdf_output = [](bool s, bool x) { hdf_output(s, x, true); };
    ops.qvx_out_time = [] { sed_qvx_out_time(mod_sed::sed_con, mod_sed::sed_qvx_out_con); };
    ops.qvx_out_is_full = [] {
        return mod_sed::sed_qvx_out_con.num_done >= mod_sed::sed_qvx_out_con.num_time;
    };
    ops.qvx_out_write = [](bool is_close) {
        sed_qvx_out_write(mod_data::job_c_sav, mod_sed::sed_con, mod_sed::sed_qvx_out_con,
                          mod_sed::sed_qvx_out_con.num_loc, mod_sed::sed_qvx_out_a, is_close);
    };
    ops.write_ly = [] { sed_write_ly(); };
    return ops;
}

void sed_transport(job_c& job) { sed_transport(job, sed_run_ops_default()); }

void sed_transport(job_c& job, const sed_run_ops& ops) {
    using namespace mod_sed;
    sed_con_rec& c = sed_con;
    if (job.num_prof < 1) return;
    const int32_t num_prof = std::min<int32_t>(job.num_prof, static_cast<int32_t>(c.prof_dur_a.size()));
    const bool is_qvx = sed_qvx_out_con.is_qvx_out;

    // 1. Start: the initial geometry, the output decision at time 0.
    c.time_end = 0.0f;
    ops.write_xsec();
    c.xsec_step_count = 0;
    mod_hdf_output::hdf_c.time = 0.0;
    if (mod_hdf_output::hdf_c.num_ob >= 1) {
        force_block(false, true);
        if (c.is_xsec_out) force_block(true, true);
        hdf_call_is_ob_write(mod_hdf_output::hdf_c, true);
        force_block(false, false);
        force_block(true, false);
    }

    // 2. Profiles and their increments.
    for (int32_t p = 1; p <= num_prof; ++p) {
        job.npr = p;
        c.duration = c.prof_dur_a(p);
        c.dt = c.prof_inc_a(p);
        c.time_prof_beg = c.time_beg;
        c.time_prof_end = c.time_beg + c.duration;
        c.is_hyd_update = true;
        if (!(c.dt > 0.0f) || !(c.duration > 0.0f))
            mod_writ::error_stop({"Subroutine SED_TRANSPORT", "Flow profile " + std::to_string(p) +
                                                                  " has no positive duration and increment"});
        bool is_done = false;
        while (!is_done) {
            // 1-2.
            if (c.is_qw_step) ++c.qw_step_count;
            c.dz_bed_max = 0.0f;
            c.time_step_beg = c.time_beg;
            // 3-4. End of the increment; the last one of a profile ends it.
            const sed_increment inc = sed_increment_end(c.time_beg, c.dt, c.time_prof_end);
            c.time_end = inc.time_end;
            c.dt = inc.dt;
            c.is_prof_end = c.time_end >= c.time_prof_end;
            if (c.is_prof_end && c.is_qw_prof) ++c.qw_step_count;
            // 5. Output time and dates.
            mod_hdf_output::hdf_c.time = c.time_end;
            sed_date_inc(c);
            // 6. Steady hydraulics with movable-bed roughness when stale.
            if (c.is_hyd_update) {
                mod_writ::is_sed_writ_prof = true;
                ops.profile(job);
                mod_writ::is_sed_writ_prof = false;
                c.is_hyd_new = true;
                c.dz_bed_max = 0.0f;
            } else {
                c.is_hyd_new = false;
            }
            // 7. Step initialisation.
            ops.step_init(job);
            // 8. Echo.
            if (is_echo()) echo_window(c);
            // 9. Binary output due.
            const bool is_due_count = sed_qw_is_due_by_count(c);
            const bool is_due_time = sed_qw_is_due_by_time(c);
            if (is_due_count || is_due_time) {
                ops.qw_write_head();
                ++c.xsec_step_count;
            }
            // 10-12. Store output and the step.
            if (is_qvx) ops.qvx_out_time();
            ops.step(job);
            if (is_qvx && ops.qvx_out_is_full()) ops.qvx_out_write(false);
            // 13. Cross-section geometry.
            bool is_xs_written = false;
            if ((c.is_prof_end && p == num_prof) || (c.is_xsec_out && c.xsec_step_count >= c.xsec_step_interval)) {
                ops.write_xsec();
                c.xsec_step_count = 0;
                is_xs_written = true;
            }
            // 14-15. HDF5 results.
            ops.hdf_output(is_due_count || is_due_time, c.is_xsec_out && is_xs_written);
            // 16. The section load record.
            for (int32_t k = 1; k <= num_class_all; ++k) {
                sed_t_mass.mass_in_a(k) = 0.0f;
                sed_t_mass.mass_out_a(k) = 0.0f;
            }
            // 17. Echo of the bottom elevations.
            if (is_echo()) echo_bottom();
            // 18. Time-based binary output.
            if (is_due_time) {
                if (is_qw_sed_write_seq) ops.qw_write_record();
                c.time_qw += c.time_qw_delta;
            }
            // 19. Next increment.
            c.time_beg += c.dt;
            is_done = sed_is_profile_done(c.time_beg, c.dt, c.time_prof_end);
            // 20. Count-based binary output.
            if (sed_qw_is_due_by_count(c)) {
                if (is_qw_sed_write_seq) ops.qw_write_record();
                c.qw_step_count = 0;
            }
            // 21. Hydraulics stale after a large bed change.
            c.is_hyd_update = c.dz_bed_max >= c.dz_hyd_update;
        }
        c.time_beg = c.time_prof_end;
    }

    // 3. End of the run.
    if (is_qvx) ops.qvx_out_write(true);
    if (is_sed_ly_write) ops.write_ly();
}

}  // namespace wep
