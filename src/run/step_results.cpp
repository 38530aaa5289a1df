// The results of one time step or sub-step.

#include "run/step_results.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/fortran_format.h"
#include "core/state_reset.h"
#include "core/text.h"
#include "coupling/q1d_solve.h"
#include "coupling/q2d_run.h"
#include "steady/steady_check.h"
#include "input/read_un_values.h"
#include "network/courant.h"
#include "network/network_work.h"
#include "network/row_residuals.h"
#include "network/rule_lookback.h"
#include "run/run_clock.h"
#include "run/run_ops.h"
#include "run/ungaged.h"
#include "run/volume_accounting.h"
#include "services/host_protocol.h"
#include "services/mod_global.h"
#include "services/mod_writ.h"
#include "services/sim_time_text.h"
#include "services/store_wrappers.h"
#include "solver/fv1d_region.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/q2d_area.h"
#include "state/q2d_area_state.h"
#include "state/result_generations.h"
#include "state/saved_step.h"
#include "state/run_options.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/ungaged_puls.h"
#include "state/xs_tables.h"

namespace wep {

namespace {

constexpr char tab = '\t';

struct step_stamp_t {
    std::string date;   // 9 characters
    std::string clock;  // hh:mm:ss
};

// The stamp of the step end shown to the host; a step ending at 24:00 is shown as
// 00:00 of the next day (the copy is moved on by about a quarter second).
step_stamp_t step_end_stamp(float t) {
    int32_t day = mod_time::day_of_month_end, month = mod_time::month_end, year = mod_time::year_end;
    int32_t doy = mod_time::day_of_year_end;
    double hour = mod_time::d_hour_of_day_end;
    if (t > 0.0f) {
        std::string ignored;
        ddate(static_cast<double>(6.94e-5f), day, hour, month, year, doy, ignored);
    }
    step_stamp_t s;
    s.date = date_text_9(year, month, day);
    hours_to_ch_h_m_s(hour, s.clock);
    return s;
}

std::string stage_field(float v) { return v > 99999.0f ? fmt::F(v, 8, 0) : fmt::F(v, 8, 2); }

void send_lines(const std::vector<std::string>& lines) { mod_writ::send_block(lines); }

bool has_storage_rows() {
    return mod_data::job_c_sav.num_store > mod_data::job_c_sav.num_q2d;
}

std::string cross_section_row() {
    const float f = mod_data::si_feet;
    const int32_t ics = mod_ccomp::nz_max;
    std::string river, reach, rs;
    if (const node* nd = mod_tepo::node_of_section(ics)) {
        river = nd->river_name;
        reach = nd->reach_name;
        rs = nd->rs_text;
    }
    const bool has_stage = ics >= 1 && ics <= mod_tepo::ics2node.ubound() && ics <= mod_ccomp::z.ubound();
    const float ws = has_stage ? mod_ccomp::z(ics) : 0.0f;
    return fit(river, 16) + tab + fit(reach, 16) + tab + fit(rs, 8) + tab + stage_field(ws * f) + tab +
           error_field(mod_ccomp::dz_max * f, c_iter.tol_ws);
}

std::string storage_row() {
    const float f = mod_data::si_feet;
    const int32_t s = mod_ccomp::nzsa_max;
    std::string name;
    float z = 0.0f;
    if (s >= 1 && s <= mod_data::store_a.ubound()) name = mod_data::store_a(s).name;
    if (s >= 1 && s <= mod_storage::zsa.ubound()) z = mod_storage::zsa(s);
    return std::string("SA ") + tab + tab + fit(name, 16) + tab + stage_field(z * f) + tab +
           error_field(std::fabs(mod_ccomp::dzsa_max) * f, std::min(c_iter.tol_ws, c_iter.tol_sa));
}

// The step's largest error is a storage area's: the plan has storage-area rows, and the cross
// sections' largest change is within its tolerance or smaller against it than the storage
// areas' against theirs.
bool is_storage_largest() {
    const float rz = std::fabs(mod_ccomp::dz_max) / c_iter.tol_ws;
    const float rs = std::fabs(mod_ccomp::dzsa_max) / c_iter.tol_sa;
    return has_storage_rows() && (std::fabs(mod_ccomp::dz_max) <= c_iter.tol_ws || rz < rs);
}

// The row of the 2D area whose water-surface error of the step was the largest against its
// tolerance: its name, the cell (counted from 0), the cell's water surface, the area's largest
// error and its convergence code.
std::string q2d_row(const q2d_run* areas) {
    const float f = mod_data::si_feet;
    const int32_t n = mod_q2d::q2d_err_nqd, cell = mod_q2d::q2d_err_cell;
    std::string name;
    if (n >= 1 && n <= mod_q2d::q2d_area_a.ubound()) name = mod_q2d::q2d_area_a(n).name;
    float ws = 0.0f, err = 0.0f;
    int32_t code = 0;
    if (const q2d_area_state* st = q2d_run_state(areas, n)) {
        if (cell >= 1 && cell <= st->cell_ws_a.ubound()) ws = st->cell_ws_a(cell);
        err = static_cast<float>(st->err_max);
        code = st->conv_status;
    }
    return rtrim(blank_controls(cut(name, 16))) + tab + "Cell #" + tab + trim(fmt::I(cell - 1, 10)) + tab +
           trim(fmt::F(ws * f, 7, 2)) + tab + fmt::F(err * f, 7, 4) + tab + fmt::I(code, 2);
}

// The 2D areas' own iteration limit: that of the first area.
int32_t q2d_first_max_iter() {
    return mod_q2d::q2d_area_a.ubound() >= 1 ? mod_q2d::q2d_area_a(1).max_iter : 0;
}

std::string heading_line(int32_t no_iter) {
    const bool is_ratio = read_un_values::is_iter_ratio;
    const std::string blanks14(14, ' ');
    if (mod_data::is_q2d && mod_data::is_no_1d_xsec) {
        return "Maximum iterations of" + fmt::I(q2d_first_max_iter(), 3) + tab + tab + "Cell" + tab + " WSEL" + tab +
               "ERROR" + tab + "CONVERGENCE";
    }
    const std::string head = "Maximum iterations of" + fmt::I(no_iter, 3);
    if (mod_data::is_q2d) {
        if (is_ratio)
            return head + " (black text) " + tab + "RS (or Cell)" + tab + " WSEL" + tab + "ERROR" + tab + "CONVERGENCE";
        return head + blanks14 + tab + tab + "RS (or Cell)" + tab + " WSEL" + tab + "ERROR";
    }
    if (is_ratio) return head + " (black text) " + tab + "RS" + tab + " WSEL" + tab + "ERROR";
    return head + blanks14 + tab + tab + "RS" + tab + " WSEL" + tab + "ERROR";
}

// A provisional step is solved again: by time slicing (outside the final slice), or as
// a pass of the 1D/2D redo that is not its last. Its iteration messages are held back.
bool is_provisional_step(bool is_time_slicing_needed) {
    const bool is_sliced_again =
        is_time_slicing_needed && mod_un_con::is_time_slicing && !mod_un_con::is_time_slice_final;
    const bool is_redo_pass = mod_redo::is_redo_in_progress && !mod_redo::is_redo_final;
    return is_sliced_again || is_redo_pass;
}

// The finite-volume network's verdict on its step: converged when its last outer correction
// and the residual its last inner iterations left are both within the region's tolerance.
bool q1d_converged() { return mod_q1d::q1d_err_ratio < 1.0f && mod_q1d::q1d_res_ratio < 1.0f; }

// A step that ends unconverged because its equations do not hold reports its residual as its
// error: the largest residual of the iteration it keeps, as the stage of its tolerance times
// the residual's ratio to it, where that exceeds the step's largest change. The row of the
// non-convergence table, the largest errors of the run and the step-end limit then see it.
void report_standing_residual(const residual_max& kept) {
    namespace cc = mod_ccomp;
    namespace qb = mod_qvx_best;
    if (!(kept.ratio >= 1.0f) || !std::isfinite(kept.ratio)) return;
    // The error e at place k (a storage area or a node): the run's largest change where e
    // exceeds it, and the largest error of the place's result record.
    const auto report = [&kept](int32_t k, float tol, float& max_dz, int32_t& max_at, auto& best) {
        const float e = kept.ratio * tol;
        if (e > std::fabs(max_dz)) {
            max_dz = e;
            max_at = k;
        }
        if (k <= best.ubound()) best(k).dz_error = std::max(best(k).dz_error, e);
    };
    if (kept.store > 0)
        report(kept.store, c_iter.tol_sa, cc::dzsa_max, cc::nzsa_max, qb::store_qvx_best_a);
    else if (kept.node > 0)
        report(kept.node, c_iter.tol_ws, cc::dz_max, cc::nz_max, qb::xs_qvx_best_a);
}

// The table rows of a step whose 1D network or 2D areas did not converge (t > 0).
void non_convergence_report(iter_record& rec, bool is_time_slicing_needed, const step_stamp_t& stamp,
                            const q2d_run* areas) {
    const bool is_provisional = is_provisional_step(is_time_slicing_needed);
    const bool is_ratio = read_un_values::is_iter_ratio;
    const bool is_limit = rec.iter_old == rec.no_iter && rec.no_iter > 0;
    const bool is_2d_message = mod_data::is_q2d && mod_q2d::is_q2d_wet && mod_q2d::q2d_err_nqd >= 1 &&
                               mod_q2d::q2d_err_ratio > 1.0f && !is_provisional;
    // The finite-volume network: a step whose outer correction is not below the region's
    // tolerance, or whose last inner iterations left a residual at or above it, has not
    // converged; its error is the larger of the two (both in ft).
    bool is_q1d_message = false;
    if (mod_q1d::is_q1d) {
        rec.has_converged = q1d_converged();
        if (!rec.has_converged) {
            const bool is_residual = mod_q1d::q1d_res_ratio > mod_q1d::q1d_err_ratio;
            mod_ccomp::dz_max = static_cast<float>(is_residual ? mod_q1d::q1d_res : mod_q1d::q1d_err);
            if (is_residual && mod_q1d::q1d_res_node >= 1) mod_ccomp::nz_max = mod_q1d::q1d_res_node;
            is_q1d_message = true;
        }
    }
    if (!(is_limit || mod_misc::is_iter_unstable || is_2d_message || is_q1d_message ||
          (is_ratio && !rec.has_converged)))
        return;

    const std::string row = is_storage_largest() ? storage_row() : cross_section_row();

    const bool is_1d_message = !rec.has_converged && !is_provisional;
    if (!is_1d_message && !is_2d_message) return;
    if (mod_misc::is_unstable) {
        if (is_ratio) send_lines({"FONT= NORMAL"});
        return;
    }
    if (!mod_misc::is_max_header_us_flow_results) {
        mod_misc::is_max_header_us_flow_results = true;
        std::vector<std::string> h{"", "FONT= BOLD", heading_line(rec.no_iter)};
        if (is_ratio) {
            h.emplace_back("FONT= BLUE BOLD");
            h.emplace_back("Iterations aborted before maximum (blue text)");
        }
        h.emplace_back("FONT= NORMAL");
        h.emplace_back("");
        send_lines(h);
    }
    if (is_ratio && rec.iter_old != rec.no_iter) send_lines({"FONT= BLUE"});
    // The trimmed date, one blank, the clock (built only when reported).
    const std::string when = rtrim(stamp.date) + " " + stamp.clock + "  ";
    if (is_1d_message && mod_misc::is_iter_unstable) {
        wepappwrite("Solution solver went unstable, iteration" + fmt::I(rec.iter_unstable, 3) + " at " + stamp.date +
                    " " + stamp.clock);
        wepappwrite(row);
    } else if (is_1d_message) {
        mod_writ::line_a(1) = when + row;
        wepapplines(1);
    }
    if (is_2d_message) {
        send_lines({"FONT= NORMAL"});
        mod_writ::line_a(1) = when + q2d_row(areas);
        wepapplines(1);
    }
    if (is_ratio) send_lines({"FONT= NORMAL"});
}

// Whether the step ended unconverged at its iteration limit, and where its largest error lay
// (run/iteration_cap.h): a step of the simulation window of a plan with a 1D network, before
// the run went unstable.
cap_verdict step_cap_verdict(const iter_record& rec, const q1d_step_state& fv) {
    cap_verdict v;
    if (!(mod_ccomp::t > 0.0f) || mod_data::is_q2d_only || mod_data::is_no_1d_xsec || mod_misc::is_unstable) return v;
    v.is_counted = true;
    if (mod_q1d::is_q1d) {
        // the region's iterations ran out: its iteration limit reached, the step not converged
        v.is_at_cap = !q1d_converged() && fv.region && mod_q1d::q1d_iter >= fv.region->control.max_iter;
        if (v.is_at_cap) v.section = std::max(mod_ccomp::nz_max, 1);
        return v;
    }
    v.hours = mod_time::d_time_step_end;
    // a solution that broke down: the step is taken from its least-error iteration
    if (mod_misc::is_iter_unstable && !rec.has_converged) {
        v.is_failed = true;
        if (is_storage_largest())
            v.store = std::max(mod_ccomp::nzsa_max, 1);
        else
            v.section = std::max(mod_ccomp::nz_max, 1);
        return v;
    }
    // the passes ran to the plan's maximum iterations (not ended by a broken-down solution)
    v.is_at_cap = !rec.has_converged && !mod_misc::is_iter_unstable && rec.no_iter >= 0 && rec.iter_old == rec.no_iter;
    if (!v.is_at_cap) return v;
    if (is_storage_largest())
        v.store = std::max(mod_ccomp::nzsa_max, 1);
    else
        v.section = std::max(mod_ccomp::nz_max, 1);
    return v;
}

// A best-iteration record whose error grew becomes the largest of the run, with the time
// of the step end, and is copied whole to the current record.
template <class Rec>
void keep_largest_errors(Array1<Rec>& best, Array1<Rec>& current, int32_t count) {
    const long n = std::min<long>(count, std::min(best.size(), current.size()));
    for (long i = 1; i <= n; ++i) {
        Rec& b = best(i);
        if (b.dz_error > b.dz_error_max) {
            b.dz_error_max = b.dz_error;
            b.time_dz_error_max = mod_time::d_time_step_end;
            current(i) = b;
        }
    }
}

// The run's largest errors as they stood before the step being solved: a later pass of the
// same step (a pass of the 1D/2D redo, which keeps its last) takes back what an earlier pass
// added, so that only the pass the step keeps counts.
struct largest_before {
    double t_beg = -1.0e30;                       // the step they stand before (h)
    std::vector<std::pair<float, double>> xs, sa;  // per section and storage area: error, time
};
largest_before held_largest;
WEP_KEEP_INITIAL(held_largest);

template <class Rec>
void hold_largest(std::vector<std::pair<float, double>>& held, const Array1<Rec>& best, int32_t count) {
    const long n = std::min<long>(count, best.size());
    held.resize(static_cast<std::size_t>(std::max<long>(n, 0)));
    for (long i = 1; i <= n; ++i) held[static_cast<std::size_t>(i - 1)] = {best(i).dz_error_max, best(i).time_dz_error_max};
}

template <class Rec>
void take_back_largest(const std::vector<std::pair<float, double>>& held, Array1<Rec>& best, Array1<Rec>& current) {
    const long n = std::min<long>(static_cast<long>(held.size()), std::min(best.size(), current.size()));
    for (long i = 1; i <= n; ++i) {
        const auto& [e, t] = held[static_cast<std::size_t>(i - 1)];
        best(i).dz_error_max = current(i).dz_error_max = e;
        best(i).time_dz_error_max = current(i).time_dz_error_max = t;
    }
}

}  // namespace

std::string error_field(float value, float tolerance) {
    if (value > 99999.0f) return fmt::F(value, 8, 0);
    if (tolerance >= 1.0f) return fmt::F(value, 8, 1);
    if (tolerance >= 0.1f) return fmt::F(value, 8, 2);
    if (tolerance >= 0.01f) return fmt::F(value, 8, 3);
    return fmt::F(value, 8, 4);
}

void us_flow_results(const run_ops& ops, network_work& net, const q1d_step_state& fv, iter_record& rec, bool& first,
                     bool is_time_slicing_needed, const q2d_run* areas, const step_clock& clock) {
    const float t = mod_ccomp::t;
    if (!rec.has_converged && rec.no_iter > 0) {
        ops.use_change_at_min_err(net, t, rec.iter);
        // the residuals of the iteration kept: the minimum-error one when the step fell back
        // to it (the count then is its negative), else the last
        report_standing_residual(rec.iter <= 0 ? net.conv.best : net.conv.pass);
    }
    // Where the present run of unconverged steps began: the section that the step-end limit
    // names when it stops the run (a step solved again is not counted).
    if (!is_provisional_step(is_time_slicing_needed)) {
        const bool is_converged = mod_q1d::is_q1d ? q1d_converged() : rec.has_converged;
        if (is_converged)
            net.conv.first_unconverged_node = 0;
        else if (net.conv.first_unconverged_node == 0)
            net.conv.first_unconverged_node = std::max(mod_ccomp::nz_max, 1);
    }
    // A fixed step with no Courant switch of the exchange file reads no Courant number:
    // their sweep over every section is skipped there.
    if (courant_needed()) courant_calc(clock);
    ops.update_unknowns(net, fv, clock);
    if (t >= 0.0f && mod_un_data::ungaged_total > 0) ungaged_update(t, clock.d_dt_hours);
    if (mod_un_data::lookback_time.is_active) lookback_update(clock);
    if (first && !c_job_cont.is_restart_start) check_bckwtr();

    // (only the pass a step keeps, its last: a pass solved again leaves its errors behind, so
    // that the run's largest errors and its closing message name what the results hold; steps
    // are solved again only where the step's state is saved)
    if (t >= 0.0f) {
        namespace qb = mod_qvx_best;
        largest_before& h = held_largest;
        const bool is_again = h.t_beg == mod_time::d_time_step_beg;
        if (mod_tss::is_tss_any && is_again) {
            take_back_largest(h.xs, qb::xs_qvx_best_a, qb::xs_qvx_a);
            take_back_largest(h.sa, qb::store_qvx_best_a, qb::store_qvx_a);
        } else if (mod_tss::is_tss_any) {
            h.t_beg = mod_time::d_time_step_beg;
            hold_largest(h.xs, qb::xs_qvx_best_a, qb::num_ics_qvx);
            hold_largest(h.sa, qb::store_qvx_best_a, qb::num_store_qvx);
        }
        keep_largest_errors(qb::xs_qvx_best_a, qb::xs_qvx_a, qb::num_ics_qvx);
        keep_largest_errors(qb::store_qvx_best_a, qb::store_qvx_a, qb::num_store_qvx);
    }
    inflow_accounting(clock);

    const step_stamp_t stamp = step_end_stamp(t);
    const bool is_skip = mod_global::console_check();
    if (!is_skip) {
        wepappsetsimtime(fmt::F(t, 13, 4));
        wepappsetabsdate(stamp.date);
        wepappsetabstime(stamp.clock);
    }
    if (mod_q1d::is_q1d) rec.iter_total = mod_q1d::q1d_iter;
    if (mod_q2d::is_q2d_wet && !is_skip) wepappset2diter(fmt::I(mod_q2d::q2d_iter, 3));
    if (!mod_data::is_q2d_only && !is_skip) wepappsetiter(fmt::I(std::abs(rec.iter_total), 3));
    if (t > 0.0f) non_convergence_report(rec, is_time_slicing_needed, stamp, areas);
    rec.cap = step_cap_verdict(rec, fv);

    rec.tlast = t;
    float p = std::max(t / c_job_cont.t_run, 0.0f);
    if (p - mod_misc::progress_prev_us_flow_results >= 9.9999997e-10f) {
        mod_misc::progress_prev_us_flow_results = p;
        if (mod_misc::is_unstable) p = -p;
        wepappsetprogress(p);
    }
    mod_misc::progress_save = p;
    first = false;
}

}  // namespace wep
