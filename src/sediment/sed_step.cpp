// One sediment step over the whole network.
#include "sediment/sed_step.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "core/text.h"
#include "hydraulics/hyd_records.h"
#include "sediment/fall_velocity.h"
#include "state/mod_sed_bank.h"
#include "sediment/sed_cursor.h"
#include "sediment/sed_junction.h"
#include "sediment/sed_sweep.h"
#include "sediment/sed_work.h"
#include "sediment/sed_cv_geometry.h"
#include "sediment/skyseddata.h"
#include "services/array_tables.h"
#include "services/mod_writ.h"
#include "state/mod_data.h"
#include "state/mod_hdf_sed.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/xs_clip.h"
#include "state/xs_tables.h"

namespace wep {

namespace {

// The host's snapshot request: a waiting line "Take Snapshot" (trailing blanks ignored).
void snapshot_poll(const job_c& job, const sed_host_requests* host) {
    if (host == nullptr || !host->stdin_line_waiting) return;
    std::string line;
    if (!host->stdin_line_waiting(line)) return;
    if (line.size() > 80) line.resize(80);
    if (rtrim(line) != "Take Snapshot") return;
    const float fraction = job.num_prof > 0 ? static_cast<float>(job.npr) / static_cast<float>(job.num_prof) : 1.0f;
    if (host->hdf_copy_file) host->hdf_copy_file(fraction);
    mod_writ::line_a.clear();
    mod_writ::line_a(2) = "Snapshot";
    mod_writ::mwr_l_all(3);
}

// What a pass of the sediment step changes besides the concentration solver's sources: the
// sections' beds, books and station-elevation lines, the property tables the bed change
// resets, the step's accumulators (control record, mass record, junction and storage-area
// masses, waiting extra mass), dredging and bank state, and the one result buffer that the
// packing adds to (the cumulative lateral-structure mass).
struct sed_pass_state {
    sed_con_rec con;
    sed_t_mass_rec mass;
    Array1<sed_xs> xs;
    Array1<sed_sta> sta;
    Array1<se_data> se;
    Array1<xs_tab> tab;
    Array1<sed_junction> junction;
    Array1<sed_store> store;
    Array1<sed_dredge> dredge;
    Array1<sed_node_dredge> node_dredge;
    Array1<sed_dredge_extra> dredge_extra;
    Array2<float> lat_extra;
    Array1<int32_t> nsec_lat_extra;
    Array1<sed_bank_xs> bank;
    Array2<float> lat_div_cum;

    static sed_pass_state save() {
        using namespace mod_sed;
        return {sed_con,          sed_t_mass,          sed_xs_a,          sed_sta_a,
                mod_data::se_data_a, mod_cxs::xs_tab_a, sed_junction_a,   sed_store_a,
                sed_dredge_a,     sed_node_dredge_a,   sed_dredge_extra_a, sed_lat_extra_a,
                sed_nsec_lat_extra_a, sed_con.is_bank ? mod_sed_bank::sed_bank_xs_a : Array1<sed_bank_xs>{},
                mod_hdf_output::hdf_sed_lat_struc_mass_div_cum_a};
    }
    void restore() {
        using namespace mod_sed;
        const bool is_bank = con.is_bank;
        sed_con = std::move(con);
        sed_t_mass = mass;
        sed_xs_a = std::move(xs);
        sed_sta_a = std::move(sta);
        mod_data::se_data_a = std::move(se);
        mod_cxs::xs_tab_a = std::move(tab);
        sed_junction_a = std::move(junction);
        sed_store_a = std::move(store);
        sed_dredge_a = std::move(dredge);
        sed_node_dredge_a = std::move(node_dredge);
        sed_dredge_extra_a = std::move(dredge_extra);
        sed_lat_extra_a = std::move(lat_extra);
        sed_nsec_lat_extra_a = std::move(nsec_lat_extra);
        if (is_bank) mod_sed_bank::sed_bank_xs_a = std::move(bank);
        mod_hdf_output::hdf_sed_lat_struc_mass_div_cum_a = std::move(lat_div_cum);
    }
};

void sed_trans_pass(sed_work& w, job_c& job, const sed_host_requests* host);

}  // namespace

float sed_trans_temperature(const sed_con_rec& con, int32_t i_prof) {
    if (con.is_temperature_series) {
        const int32_t n = static_cast<int32_t>(std::min(con.temp_a.size(), con.temp_time_a.size()));
        if (n < 1) return 0.0f;
        const float t = con.time_beg;
        if (t <= con.temp_time_a(1)) return con.temp_a(1);
        if (t >= con.temp_time_a(n)) return con.temp_a(n);
        int pos = 1;
        float y = 0.0f;
        aray_int<float>(&con.temp_time_a(1), &con.temp_a(1), n, t, pos, y);
        return y;
    }
    if (i_prof < con.temp_a.lbound() || i_prof > con.temp_a.ubound()) return con.temp_a.size() > 0 ? con.temp_a(1) : 0.0f;
    return con.temp_a(i_prof);
}

int32_t sed_trans_window_size(const sed_con_rec& con, const Array1<sed_i>& sed_i_a, const sed_tran& tran) {
    (void)con;
    int32_t num_sec = 0, need = 0;
    for (int32_t s = tran.nsi_first; s <= tran.nsi_last; ++s) {
        if (s < sed_i_a.lbound() || s > sed_i_a.ubound()) continue;
        num_sec += sed_i_a(s).num_nxs;
        need = std::max(need, sed_i_a(s).num_us_ave + sed_i_a(s).num_ds_ave + 1);
    }
    return std::max(std::min(need + 1, num_sec), 1);
}

std::vector<int32_t> sed_trans_order(const sed_con_rec& con) {
    const int32_t n = con.num_sed_tran;
    std::vector<int32_t> order;
    std::vector<bool> is_done(static_cast<std::size_t>(n) + 1, false);
    // Segments still to be swept that enter junction j.
    const auto is_fed = [&](int32_t j) {
        for (int32_t m = 1; m <= n; ++m) {
            const sed_tran& t = con.tran_a(m);
            if (!is_done[static_cast<std::size_t>(m)] && t.is_ds_junc && t.nj_ds == j) return false;
        }
        return true;
    };
    while (static_cast<int32_t>(order.size()) < n) {
        int32_t next = 0;
        for (int32_t m = 1; m <= n && next == 0; ++m) {
            const sed_tran& t = con.tran_a(m);
            if (is_done[static_cast<std::size_t>(m)]) continue;
            if (!t.is_us_junc || is_fed(t.nj_us)) next = m;
        }
        // A junction that waits on itself (a loop of segments): the list's order.
        for (int32_t m = 1; m <= n && next == 0; ++m)
            if (!is_done[static_cast<std::size_t>(m)]) next = m;
        is_done[static_cast<std::size_t>(next)] = true;
        order.push_back(next);
    }
    return order;
}

bool sed_trial_pass_is_kept(const sed_con_rec& con) {
    return con.is_bank || mod_sed::is_subsidence || con.is_brownlie || con.is_limerinos || con.is_van_rijn;
}

void sed_trans(job_c& job, bool pass_flag, const sed_host_requests* host) {
    sed_work& w = sed_run_work();
    // With the suspended-sediment solver an unsteady step runs two passes: the first (pass_flag
    // set) is a trial whose changes, all but the sources it hands to the solver, are undone;
    // the second sees the step's concentrations and changes the bed, once a step.
    const bool is_solver = skyseddata::is_adv_dif_transport && mod_sed::is_unsteady_sed;
    if (!pass_flag || !is_solver) {
        // In the second pass each section's row takes its concentration from what the
        // section lets pass (sed_seg_hand_over); the rows no section reached follow.
        if (is_solver) skyseddata::setsectionrows(sed_solver_rows());
        sed_trans_pass(w, job, host);
        if (is_solver) skyseddata::finishskysedstep(mod_sed::sed_con.dt_sec());
        return;
    }
    // Nothing the second pass reads comes from the trial: the rows take their concentrations
    // from what their sections let pass, not from the sources, and the working records of the
    // sweep are written before they are read. So the trial is left out, except for the models
    // that keep state outside what is put back (sed_trial_pass_is_kept).
    if (!sed_trial_pass_is_kept(mod_sed::sed_con)) return;
    sed_pass_state saved = sed_pass_state::save();
    w.is_trial = true;
    sed_trans_pass(w, job, host);
    w.is_trial = false;
    saved.restore();
}

namespace {

void sed_trans_pass(sed_work& w, job_c& job, const sed_host_requests* host) {
    using namespace mod_sed;
    // 1. Water temperature.
    const float temp = sed_trans_temperature(sed_con, job.npr);
    // 2. The host's snapshot request (an unsteady run polls in its own loop).
    if (!is_unsteady_sed) snapshot_poll(job, host);
    flag_set f;
    // The sweep's section and result records, kept with the working records: made once, not
    // allocated and cleared for every pass (every section of a pass builds or computes what
    // it reads into them).
    xs_i* xs = &w.pass.xs;
    xs_o* o = &w.pass.o;
    // 3. Each transport segment in order; a segment below a junction after those above
    // it, so that the junction divides all the mass that reaches it in the step.
    for (const int32_t n : sed_trans_order(sed_con)) {
        sed_tran& seg = sed_con.tran_a(n);
        if (seg.num_sec < 1) continue;
        // a. The load entering the segment's first section.
        sed_trans_us_load(job, sed_con, seg, sed_xs_a(seg.sec_a(2, 1)), sed_t_mass);
        // b.
        sed_con.i_sed_tran = n;
        // c. Temperature and viscosity of the segment's parameter sets.
        for (int32_t s = seg.nsi_first; s <= seg.nsi_last; ++s) {
            if (s < sed_i_a.lbound() || s > sed_i_a.ubound()) continue;
            sed_i_a(s).temperature = temp;
            sed_i_a(s).viscosity = sedlibviscosityfromtemperature(temp);
        }
        // d. The window grows to the largest capacity any segment has needed.
        const int32_t cap = sed_trans_window_size(sed_con, sed_i_a, seg);
        if (sed_window_storage(cap) > static_cast<int32_t>(w.window.size())) w.window.allocate(sed_window_storage(cap));
        // e. A working copy of the segment record.
        const sed_tran tran = seg;
        // f. Per-segment accumulators of the bed update.
        for (int32_t k = 1; k <= num_class_all; ++k) {
            sed_con.mass_bed_change_run_a(k) = 0.0f;
            sed_con.mass_bed_change_move_run_a(k) = 0.0f;
        }
        if (sed_con.is_bank)
            for (int32_t k = 1; k <= num_class_max; ++k) {
                mod_sed_bank::vol_linear_eroded_a(k) = 0.0;
                mod_sed_bank::mass_linear_eroded_a(k) = 0.0;
            }
        // g. The sweep.
        sed_seg(w, job, *xs, *o, sed_con, tran, cap, f);
    }
    // 4. End of the step.
    sed_trans_end(job);
    has_sed_been_called = true;
}

}  // namespace

void sed_trans_end_store(sed_store& s, float volume) {
    // An empty storage area keeps its concentrations: the arriving mass settles there.
    if (!(volume > 0.0f)) return;
    for (int32_t k = 1; k <= num_class_max; ++k)
        if (s.mass_a(k) != 0.0f) s.conc_a(k) = (s.conc_a(k) * volume + s.mass_a(k)) / volume;
}

void sed_trans_end(const job_c& job) {
    using namespace mod_sed;
    // 1. The areas of the step's end become those of the next step's start.
    const int32_t nx = std::min<int32_t>(job.num_xs, sed_xs_a.ubound());
    for (int32_t i = 1; i <= nx; ++i) {
        sed_xs& sx = sed_xs_a(i);
        sx.area_max = sx.area_max_new;
        sx.area_max_a = sx.area_max_new_a;
    }
    // 2. Control volumes of every section with its neighbours, as the next step's start.
    sed_xsec_volumes(sed_con);
    // 3. Storage areas.
    const int32_t ns = std::min<int32_t>(job.num_store, static_cast<int32_t>(sed_store_a.size()));
    for (int32_t s = 1; s <= ns; ++s) {
        const float v = s <= mod_data::store_a.ubound() ? mod_data::store_a(s).vol : 0.0f;
        sed_trans_end_store(sed_store_a(s), v);
    }
}

}  // namespace wep
