// The sweep of one transport segment in one sediment step.
#include "sediment/sed_sweep.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "sediment/bank_driver.h"
#include "sediment/bed_adjust.h"
#include "sediment/exner_active.h"
#include "sediment/exner_copeland.h"
#include "sediment/exner_layers.h"
#include "sediment/exner_thomas.h"
#include "sediment/sed_binary_file.h"
#include "sediment/sed_class_arrays.h"
#include "sediment/sed_cv_geometry.h"
#include "sediment/grain_shear.h"
#include "state/mod_sed_loads.h"
#include "sediment/sed_diversion.h"
#include "sediment/sed_lw_flows.h"
#include "sediment/sed_results.h"
#include "sediment/sed_store_output.h"
#include "sediment/skyseddata.h"
#include "state/mod_hdf_sed.h"
#include "sediment/sed_section_hydraulics.h"
#include "state/se_points.h"
#include "state/mod_data.h"
#include "state/mod_hdf_output.h"
#include "state/node.h"
#include "state/topology.h"
#include "services/mod_writ.h"

namespace wep {

namespace {

// Computational index of the node recorded for a section (0 when it has none).
int32_t ics_of(const sed_xs& sx) {
    const int32_t n = sx.ics;
    if (n < mod_ibc::node2ics.lbound() || n > mod_ibc::node2ics.ubound()) return 0;
    return mod_ibc::node2ics(n);
}

// Cross-section number of a node (0 when it has none).
int32_t i_xs_of(int32_t node) {
    if (node < 1 || node > mod_data::node_a.ubound()) return 0;
    return mod_data::node_a(node).nxs;
}

// Step 6: the ground at the movable-bed limits on the updated line, into the results.
void movable_limits_out(const sed_xs& sx) {
    const int32_t ics = ics_of(sx);
    if (ics < 1 || sx.nxs < 1 || sx.nxs > mod_data::se_data_a.ubound()) return;
    namespace ho = mod_hdf_output;
    if (ics > ho::hdf_sed_move_toe_sta_l_a.ubound()) return;
    const se_data_line& line = mod_data::se_data_a(sx.nxs).line_a(1);
    if (line.num < 1) return;
    const float el_l = seintr(&line.sta_a(1), &line.el_a(1), line.num, sx.sta_move_l).y;
    const float el_r = seintr_r(&line.sta_a(1), &line.el_a(1), line.num, sx.sta_move_r).y;
    ho::hdf_sed_move_toe_sta_l_a(ics) = sx.sta_move_l * mod_data::si_feet;
    ho::hdf_sed_move_toe_sta_r_a(ics) = sx.sta_move_r * mod_data::si_feet;
    ho::hdf_sed_move_toe_elv_l_a(ics) = el_l * mod_data::si_feet;
    ho::hdf_sed_move_toe_elv_r_a(ics) = el_r * mod_data::si_feet;
}

}  // namespace

std::vector<int32_t> sed_solver_rows() {
    std::vector<int32_t> rows;
    for (long k = mod_sed::sed_xs_a.lbound(); k <= mod_sed::sed_xs_a.ubound(); ++k) {
        const sed_xs& sx = mod_sed::sed_xs_a(k);
        if (sx.node < 1) continue;
        const int32_t ics = ics_of(sx);
        if (ics >= 1) rows.push_back(ics);
    }
    return rows;
}

namespace {

// A cross section whose record the sweep can take from its fill: one built from its stored
// lines alone; a plan's flow-distribution request gives the record stations of its own.
bool is_keepable(const sed_t_ct& ct) { return sed_is_built_from_store(ct.node) && mod_data::size.num_q_dist <= 1; }

}  // namespace

void sed_kept_forget(sed_work& w, int32_t num_sed_c_max) {
    kept_sections& k = w.kept;
    // The window's records and one more: every section the window holds has its own.
    const std::size_t want = static_cast<std::size_t>(std::max(num_sed_c_max, 1)) + 1;
    while (k.entries.size() < want) k.entries.push_back(std::make_unique<kept_section>());
    for (auto& e : k.entries) e->node = 0;
}

xs_i* sed_kept_fill_begin(sed_work& w, const sed_t_ct& ct) {
    kept_sections& k = w.kept;
    if (k.entries.empty() || !is_keepable(ct)) return nullptr;
    kept_section& e = *k.entries[k.next];
    k.next = (k.next + 1) % k.entries.size();
    e.node = 0;
    sed_stored_lines(mod_data::node_a(ct.node).nxs, e.lines);
    return &e.xs;
}

void sed_kept_fill_end(sed_work& w, const sed_t_ct& ct, const xs_i* xs) {
    if (xs == nullptr) return;
    for (auto& e : w.kept.entries) {
        if (&e->xs != xs) continue;
        // A record laid over with pier debris is changed by its hydraulics; a build that
        // wrote the section's line count back left the store other than it read it.
        if (!xs->p_debris.is_on && !sed_stored_count_written(mod_data::node_a(ct.node).nxs, e->lines)) {
            e->node = ct.node;
            e->order = ++w.kept.count;
            e->context = mod_writ::section_context;
        }
        return;
    }
}

namespace {

// The latest record kept for ct's section (nullptr: none).
kept_section* kept_entry_of(sed_work& w, const sed_t_ct& ct) {
    kept_section* best = nullptr;
    for (auto& e : w.kept.entries)
        if (e->node == ct.node && ct.node >= 1 && (best == nullptr || e->order > best->order)) best = e.get();
    return best;
}

}  // namespace

xs_i& sed_kept_section(sed_work& w, const sed_t_ct& ct, xs_i& xs) {
    kept_section* best = kept_entry_of(w, ct);
    if (best == nullptr || !is_keepable(ct) || !sed_stored_lines_unchanged(mod_data::node_a(ct.node).nxs, best->lines)) {
        if (best != nullptr) best->node = 0;
        sed_get_xs_i(ct, xs, line_tails::left);
        return xs;
    }
    // The record equals a new build from the same lines but for the flow-distribution
    // stations, which the fill set: a build turns them off and leaves the stations of the
    // record it builds into.
    q_dist& qd = best->xs.q_dist;
    const q_dist& was = xs.q_dist;
    qd.num = was.num;
    qd.w803 = was.w803;
    qd.num_sub = was.num_sub;
    qd.w807 = was.w807;
    const int32_t n_sta = std::clamp(was.num + 1, 0, q_dist_sta_max);
    for (int32_t i = 1; i <= n_sta; ++i) qd.sta(i) = was.sta(i);
    qd.is_on = false;
    mod_writ::section_context = best->context;  // as a build names the section
    best->node = 0;  // the bed adjustment changes it
    return best->xs;
}

sed_adj_section sed_adj_section_of(sed_work& w, const sed_t_ct& ct, xs_i& xs) {
    if (kept_entry_of(w, ct) == nullptr && is_keepable(ct)) {
        // A fill without a build: the record is built into xs where the adjustment needs it.
        if (const q_dist_kept* e = sed_fill_unbuilt(w, ct)) {
            mod_writ::section_context = e->context;  // as a build names the section
            return sed_adj_section(xs, ct, e->el_min);
        }
    }
    return sed_adj_section(sed_kept_section(w, ct, xs));
}

sed_window_fill sed_window_fill_section(sed_work& w, job_c& job, const sed_tran& tran) {
    return [&w, &job, &tran](const sed_t_ct& ct, sed_c& rec) {
        using namespace mod_sed;
        if (sed_hyd_q_fill_unbuilt(w, sed_con, job, ct, sed_i_a, rec, sed_sta_a, mod_data::wsprof)) {
            sed_xsec_width_unbuilt(w, ct, sed_i_a(ct.nsi), rec, sed_sta_a(ct.nxs), sed_xs_a(ct.nxs));
            return;
        }
        sed_t_ct at = ct;
        xs_i* keep = sed_kept_fill_begin(w, ct);
        sed_hyd_q_fill(w, sed_con, job, at, keep != nullptr ? *keep : w.fill.xs, w.fill.o, sed_i_a, tran, rec,
                       sed_sta_a, mod_data::wsprof);
        sed_kept_fill_end(w, ct, keep);
        sed_xsec_width(sed_i_a(ct.nsi), rec, sed_sta_a(ct.nxs), sed_xs_a(ct.nxs));
    };
}

void sed_xsec(sed_grade& grade, sed_con_rec& con, const sed_t_ct& ct, const sed_i& set, sed_c& sed_c_adj, sed_o& res, sed_xs& sx,
              sed_sta& st, sed_t_mass_rec& mass, flag_set& f, sed_qw_xs& qw_xs) {
    (void)ct;
    (void)f;
    // 1-3. Start of the increment, bed shear, equilibrium depth.
    sed_xs_beg(con, set, grade, sed_c_adj, res, sx, mod_sed::class_size_a, st, mass);
    sed_bed_shear_stress(con, set, sed_c_adj);
    sed_depth_equil(con, set, sed_c_adj, sx, mod_sed::class_size_a, sx.frac_a);
    // 4. Bank failure: bank erosion and failure of the section, its material into the mass record.
    if (con.is_bank) bank::sed_bank_main(con, set, grade, sed_c_adj, res, sx, mod_sed::class_size_a, st, mass);
    // 5. The bed update of the run's sorting method. The layer masses of its first steps go
    // into the caller's record: the bed updates write them and nothing reads them.
    if (con.is_active_layer) {
        sed_exner_active(con, set, grade, sed_c_adj, res, sx, st, mod_sed::class_size_a, mass, qw_xs);
    } else if (con.is_thomas) {
        const sed_layer_measure cover = sed_depth_uw_cover(con, set, sx);
        sed_xsec_layer(con, set, sed_c_adj, sx, cover);
        sed_cover_check(con, set, sed_c_adj, sx, cover.thickness, cover.unit_wt);
        sed_exner5(con, set, grade, sed_c_adj, res, sx, st, mod_sed::class_size_a, mass, qw_xs);
    } else {
        // Copeland (Ex7), also the multi-layer method.
        sed_exner7(con, set, grade, sed_c_adj, res, sx, st, mod_sed::class_size_a, mass, qw_xs);
    }
}

void sed_seg_end(const job_c& job, const sed_con_rec& con, const sed_tran& tran, const sed_t_mass_rec& mass) {
    (void)con;
    if (!tran.is_ds_junc) return;
    const int32_t j = tran.nj_ds;
    if (j < 1 || j > job.num_junction || j > mod_sed::sed_junction_a.ubound()) return;
    for (int32_t k = 1; k <= num_class_max; ++k) mod_sed::sed_junction_a(j).mass_a(k) += mass.mass_in_a(k);
}

// Milligrams per litre of one ton per cubic foot.
constexpr float mg_per_l_per_ton_per_ft3 = 907184000.0f / 28.31685f;

void sed_seg_hand_over(const sed_con_rec& con, const sed_xs& sx, sed_t_mass_rec& tm, bool is_trial) {
    using namespace mod_hdf_output;
    const int32_t ics = ics_of(sx);
    if (!skyseddata::is_adv_dif_transport) {
        tm.mass_in_a = tm.mass_out_a;
    } else if (ics < 1) {
        sed_fill(tm.mass_in_a, 0.0f);  // no row of the solver: nothing passes
    } else {
        // The section's net supply goes to the concentration solver as a source (all it lets
        // pass at the first row of a network head, which takes nothing from other rows); what
        // the flow carries on is what the solver's row passes in the step: its concentration
        // times its advecting flow, never a negative amount. In the pass that changes the bed,
        // the row first takes its concentration of the step from what the section lets pass
        // (what entered it and its exchange with the bed), so that the water of the row never
        // gives more than it holds and what entered it, and the rows below that no section
        // supplies follow; the carried mass is what the last of them passes on.
        const float dt = con.dt_sec();
        const bool is_head = skyseddata::isboundaryrowxs(ics);
        const int32_t k_first = std::max(con.class_first, 1), k_last = std::min(con.class_last, num_class_max);
        // What enters the row by class, in a record kept for the next section (a new one
        // for each section cost an allocation and its release): cleared as a new one is.
        thread_local Array1<float> into;
        const long n_into = std::max(con.class_last - con.class_first + 1, 0);
        if (!into.allocated() || into.size() != n_into) into = Array1<float>(n_into);
        else into.fill(0.0f);
        for (int32_t k = k_first; k <= k_last; ++k) {
            const int32_t j = k - con.class_first + 1;
            const float to_volume = 2000.0f / (dt * mod_sed::unit_weight_lbs_a(k));
            const float out = tm.mass_out_a(k);
            into(j) = out * to_volume;
            skyseddata::setsourcexs(ics, j, is_head ? into(j) : (out - tm.mass_in_a(k)) * to_volume);
        }
        const int32_t row = is_trial ? ics : skyseddata::solveskysedrow(ics, into, dt);
        // The concentrations go into the result buffers on the steps whose results are
        // packed only (the buffers are written only after such a step).
        const bool has_conc = ics <= hdf_sed_concentration_a.ubound(1) && sed_results_step_packs();
        // What the last row passes, into the record of what entered (read no more).
        if (k_first <= k_last)
            skyseddata::getpassedrowxs(row, k_first - con.class_first + 1, k_last - con.class_first + 1, into);
        for (int32_t k = k_first; k <= k_last; ++k) {
            const int32_t j = k - con.class_first + 1;
            const float rho = mod_sed::unit_weight_lbs_a(k);
            tm.mass_in_a(k) = into(j) * rho / 2000.0f * dt;
            // The solver's concentration is a volume of deposit per volume of water; the
            // results give mass per volume (mg/l), as the bed updates' concentration does.
            if (has_conc && j <= hdf_sed_concentration_a.ubound(2))
                hdf_sed_concentration_a(ics, j) = skyseddata::getconcxs(ics, j) * rho / 2000.0f * mg_per_l_per_ton_per_ft3;
        }
    }
    // the concentration total of the section's classes (for the results, as above)
    const int32_t n = con.class_last - con.class_first + 1;
    if (ics >= 1 && ics <= hdf_sed_concentration_a.ubound(1) && n + 1 <= hdf_sed_concentration_a.ubound(2) && n >= 0 &&
        sed_results_step_packs()) {
        float sum = 0.0f;
        for (int32_t j = 1; j <= n; ++j) sum += hdf_sed_concentration_a(ics, j);
        hdf_sed_concentration_a(ics, n + 1) = sum;
    }
    sed_fill(tm.mass_out_a, 0.0f);
}

void sed_seg(sed_work& work, job_c& job, xs_i& xs, xs_o& o, sed_con_rec& con, const sed_tran& tran,
             int32_t num_sed_c_max, flag_set& f) {
    using namespace mod_sed;
    sed_sweep_cursors& cur = work.cursors;
    sed_c& sed_c_adj = work.window_adj;
    Array1<sed_c>& sed_c_a = work.window;
    const bool is_trial = work.is_trial;
    sed_window w{tran, sed_i_a, sed_c_a, num_sed_c_max, sed_window_fill_section(work, job, tran)};
    sed_tran_init(tran, cur.ct);
    sed_tran_inc(tran, cur.ct, sed_i_a, 0);
    sed_kept_forget(work, num_sed_c_max);
    sed_loop_init(con, w, cur);
    sed_t_mass_rec& tm = sed_t_mass;
    // The lateral group belongs to the flow between two sections of one segment.
    sed_fill(tm.mass_extra_a, 0.0f);
    // The bed updates' layer masses of their first exchange steps, written and never read:
    // one record for the segment's sections rather than a cleared one for each.
    sed_qw_xs qw_xs;
    for (;;) {
        const sed_t_ct ct = cur.ct;
        sed_xs& sx = sed_xs_a(ct.nxs);
        sed_sta& st = sed_sta_a(ct.nxs);
        const sed_i& set = sed_i_a(ct.nsi);
        // 1. Averaged hydraulics of the window.
        sed_hyd(con, sx, set, &w.rec(1), con.num_win, con.i_win_cur, sed_c_adj);
        // 2. Neighbours.
        sed_us_ds_pt(con, ct, sed_i_a, tm);
        // 3. Bed update.
        sed_xsec(work.grade, con, ct, set, sed_c_adj, work.res, sx, st, tm, f, qw_xs);
        // 4-5. The bed change applied to the geometry, on the section's record as its window
        // fill built it when its lines are still those it was built from.
        sed_adj_section xs_adj = sed_adj_section_of(work, ct, xs);
        const int32_t nxs_br = sx.nxs_br >= 1 ? sx.nxs_br : 1;
        sed_xsec_adj(work, con, ct, set, w.rec(con.i_win_cur), sx, st, tm, xs_adj, o, mod_data::se_data_a(ct.nxs),
                     mod_data::se_data_a(nxs_br));
        // 6. Movable-bed limits for the results, on the steps whose results are packed (the
        // buffers are written only after such a step).
        if (sed_results_step_packs()) movable_limits_out(sx);
        // 7. Store output of the section.
        if (sed_qvx_out_con.is_qvx_out && sx.i_qvx_out > 0 && !is_trial)
            sed_qvx_out_pack(con, sx, sed_qvx_out_con, sed_qvx_out_a(sx.i_qvx_out));
        // 8. The section's record of the binary result file (open in the unsteady sediment
        // run only), on its result steps; a trial pass writes nothing.
        if (sed_qw_is_due(con) && !is_trial) sed_qw_write_xsec(con, set, sx, sed_c_adj, work.res);
        // 9. Lateral structures: the lateral group starts again for the flow below the
        // section; what the structures take from the section's outflow leaves it (booked,
        // negative, as lateral-structure mass of the next section, whose inflow it reduces),
        // and what waits at the next node joins it (positive).
        sed_fill(tm.mass_extra_a, 0.0f);
        const int32_t ix = i_xs_of(ct.node);
        if (ix >= 1 && ix <= sed_nsec_lw_a.ubound(2) && sed_nsec_lw_a(1, ix) > 0)
            sed_seg_lw(job, con, ct, tm, sed_lw_exchange_of_run(job), sed_store_a);
        // 10. Hand-over to the next section.
        sed_seg_hand_over(con, sx, tm, is_trial);
        // 11. Window and cursor advance.
        const bool is_done = sed_loop_inc(con, w, cur);
        // 12. Extra mass waiting at the node now current.
        const int32_t nx = i_xs_of(cur.ct.node);
        if (nx >= 1) {
            const bool lat = nx <= sed_nsec_lat_extra_a.ubound() && sed_nsec_lat_extra_a(nx) > 0;
            const bool dredged = nx <= sed_dredge_extra_a.ubound() && sed_dredge_extra_a(nx).is_extra;
            if (lat || dredged) sed_seg_mass_extra(job, con, cur.ct, tm);
        }
        // 13. End of the segment.
        if (is_done) {
            sed_seg_end(job, con, tran, tm);
            return;
        }
    }
}

}  // namespace wep
