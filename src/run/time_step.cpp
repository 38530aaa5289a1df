// One time step of the unsteady run and its time slicing.

#include "run/time_step.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "coupling/q2d_lateral_accept.h"
#include "coupling/q2d_solve.h"
#include "network/reach_2d_bnd.h"
#include "hydraulics/mann_cal.h"
#include "output/hdf_output.h"
#include "run/output_handoff.h"
#include "run/redo.h"
#include "run/run_clock.h"
#include "run/step_listings.h"
#include "run/step_state.h"
#include "run/saved_states.h"
#include "run/solve.h"
#include "run/step_results.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/mod_hdf_output.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/profile_results.h"
#include "state/q2d_area.h"
#include "state/result_generations.h"
#include "state/run_options.h"
#include "state/reach_2d_link.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/unsteady_series.h"
#include "state/xs_tables.h"

namespace wep {

namespace {

// The text output notes of time slicing: a blank line, the note, a blank line.
void slicing_note(const char* note) {
    // Notes go out only in a detail step and only when a text output unit exists; unit 0 means
    // there is none.
    if (!c_job_cont.is_detail_step) return;
    const int32_t unit = text_output_unit();
    if (unit == 0) return;
    units::write_line(unit, "");
    units::write_line(unit, note);
    units::write_line(unit, "");
}

// Current date, hour and day of the year of c_job_cont, and ccdate, from the step start.
void date_from_step_start() {
    ddate_alt(c_job_cont.day, c_job_cont.hour, c_job_cont.month, c_job_cont.year, c_job_cont.day_of_year, ccdate);
}

// The step time and the clock of the step (sub-step k of n), kept in now and in the model
// state; boundary series at the step end.
const step_clock& start_step_time(const run_ops& ops, step_clock& now, int32_t k = 1, int32_t n = 1) {
    // The end time and the clock are set before hydro_update, which receives the finished clock.
    // The reference returned is to the caller's own now, so in a sliced step each sub-step
    // overwrites the clock of the one before it.
    mod_ccomp::t = mod_time::time_step_end;
    now = step_clock_of_step(k, n);
    c_job_cont.dt_sec = now.dt_sec;
    ops.hydro_update(now);
    return now;
}

// The network is solved first and the 2D areas after it, because q2d_step_solve reads the flows,
// changes and lateral results that solve leaves in net and mod_ccomp.
void solve_1d_2d(const run_ops& ops, network_work& net, q1d_step_state& fv, iter_record& rec, bool first,
                 q2d_run* areas, const step_clock& clock) {
    solve(ops, net, fv, rec, first, clock);
    if (mod_data::is_q2d) q2d_step_solve(ops, net, rec.tlast, areas, clock);
}

}  // namespace

void q2d_step_solve(const run_ops& ops, network_work& net, float& tlast, q2d_run* areas, const step_clock& clock) {
    if (!areas) return;
    // the areas take over lateral structures what the network's rows took from the reaches,
    // and at the reach ends the iteration the network keeps
    q2d_lat_accept_1d(*areas, net.lateral, net.min_err);
    // The same flag picks the iteration here and the dq array below, so the areas and q_taken
    // refer to the same network solution.
    areas->links.is_network_best = net.min_err.is_fallback_due;
    // the flow each reach leaving an area took in the step, where its row took the area's
    // growing outflow or, before the area's first step, held the reach's own flow: the
    // iteration the network keeps, time-weighted as the area's flows
    const Array1<float>& dq = net.min_err.is_fallback_due ? mod_ccomp::dq_best : mod_ccomp::dq;
    for (long nr = 1; nr <= mod_reach2d::link_a.size(); ++nr) {
        reach_2d_link& e = mod_reach2d::link_a(nr).us;
        float k = 0.0f, z_held = 0.0f;
        // Reset for each reach first, so a reach that passes neither test below is left marked as
        // unset and not with the flow of an earlier step.
        e.q_taken = reach_2d_unset;
        // A linked reach counts as holding its own flow only outside redo and while q_2d is still
        // undefined. The negated comparison also treats a NaN as undefined.
        const bool is_own = e.is_linked && !mod_redo::is_redo_any && !(e.q_2d < defined_limit);
        if (!is_own && !reach_2d_upstream_growth(static_cast<int32_t>(nr), k, z_held)) continue;
        const int32_t ics = mod_tepo::node2ics(mod_data::reach(static_cast<int32_t>(nr)).node_first);
        // Time-weighted flow at the reach's first section: with q = 100, dq = 10 and theta = 0.6
        // the flow taken is 106.
        e.q_taken = mod_ccomp::q(ics) + c_job_cont.theta * dq(ics);
    }
    // the step's date and time, named by the 2D engine when a solution goes unstable
    solverengine::ch_date_time_2d = mod_time::ch_date_time;
    // Result rows at a 2D sub-step time inside the 2D solve.
    const auto slice_rows = [&ops](double t_end, int32_t year, int32_t month, int32_t day, double hour) {
        us_flow_hdf(ops, t_end);
        us_flow_hdf_q2d_slice(ops, t_end, year, month, day, hour);
        ops.hdf_call_output(false);
    };
    q2d_solve(*areas, clock, tlast, slice_rows);
}

// ---------------------------------------------------------------------------
void us_flow_time(step_state& step, bool& bc_data) {
    namespace uc = mod_un_con;
    const run_ops& ops = step.ops;
    iter_record& step_rec = step.step_rec;
    // With 1D/2D redo on, the redo step takes the whole step.
    if (mod_redo::is_redo_any) {
        // The redo step replaces everything below, including the end-of-window test, so bc_data is
        // handed on to it.
        us_flow_redo(step, bc_data, step_rec, redo_ops_run(step));
        return;
    }
    mod_qvx_best::mod_qvx_best_to_norm();
    bool& first = mod_misc::first_us_flow_time;
    // A reference to the module's flag, not a copy: a change made to the flag during the step is
    // seen by the later uses of first here.
    if (first) uc::time_slice_window_nsteps_prev = 0;
    uc::is_time_slice_final = false;

    const step_clock& clock = start_step_time(ops, step.now);

    int32_t nsteps_q_crit = 0;    // sub-steps the hydrograph and window criteria ask for
    int32_t nsteps_time_crit = 0; // sub-steps of a recomputation
    // The criteria compare the series at the step end with the present network flows, so they need
    // the hydro_update done by start_step_time above. The first step is never sliced by them, and
    // they can ask for at most 100 sub-steps.
    if (!first && (uc::is_hydro_q_critical || uc::is_time_slice_window))
        nsteps_q_crit = std::min(us_time_window_hydro_crit(mod_time::time_step_end, mod_time::time_delta), 100);

    int32_t c = uc::time_slice_window_nsteps_prev;
    // After two steps without a failure at the maximum count, the remembered count is halved, so
    // slicing fades out: 8, 4, 2, then 1, which no longer forces a sliced step.
    if (c > 0 && uc::is_time_slice_window_prev_prev_converge && uc::is_time_slice_window_prev_converge) {
        c /= 2;
        uc::time_slice_window_nsteps_prev = c;
    }
    // The flags shift only after the halving test has read them. The newest starts as true and is
    // cleared by us_flow_time_slice when a sub-step at the maximum count does not converge; that
    // failure then holds the count unhalved for the next two steps.
    uc::is_time_slice_window_prev_prev_converge = uc::is_time_slice_window_prev_converge;
    uc::is_time_slice_window_prev_converge = true;

    bool is_recompute = false;
    if (((uc::is_hydro_q_critical || uc::is_time_slice_window) && nsteps_q_crit >= 2) || c >= 2) {
        nsteps_q_crit = std::max(nsteps_q_crit, c);
        const slice_outcome o = us_flow_time_slice(step, first, nsteps_q_crit, false);
        if (o.is_time_slicing_needed) {
            // A failed pass is repeated with at least twice its sub-steps, within the maximum:
            // after 4 sub-steps and a request for 2, the recomputation starts with 8.
            nsteps_time_crit =
                std::min(std::max(2 * nsteps_q_crit, o.nsteps_time_crit), uc::nsteps_time_slice_max);
            is_recompute = true;
        }
    } else {
        // The record carries the last result time and iteration total over from the previous plain
        // step; both go back to mod_misc once the results are made.
        step_rec.tlast = mod_misc::tlast_us_flow_time;
        step_rec.iter_total = mod_misc::iter_total;
        solve_1d_2d(ops, step.net, step.fv, step_rec, first, step.areas.get(), clock);
        const slice_outcome o = us_flow_check(first, step_rec);
        us_flow_results(ops, step.net, step.fv, step_rec, first, o.is_time_slicing_needed, step.areas.get(), clock);
        mod_misc::tlast_us_flow_time = step_rec.tlast;
        mod_misc::iter_total = step_rec.iter_total;
        if (o.is_time_slicing_needed) {
            nsteps_time_crit = o.nsteps_time_crit;
            is_recompute = true;
        } else {
            // Counting, output and the saved state wait until the step is accepted. A step to be
            // recomputed must leave none of them behind, because us_flow_time_loop restores saved
            // state 1 and writes its own output.
            iteration_cap_count(step.cap, step_rec.cap);
            if (mod_cal::is_mann_cal_un) mann_cal_un(clock);
            us_flow_hdf(ops, mod_time::d_time_step_end);
            us_flow_output(ops, step.listings, step_rec, clock);
            if (uc::is_time_slicing) us_save_prev(1, step.fv);
            us_flow_time_update(step.clock, true, false);
            if (mod_ccomp::t > 0.0f) {
                date_from_step_start();
                mann_jul_init(c_job_cont.year);
            }
        }
    }
    if (is_recompute) {
        // nsteps_time_crit is passed by reference, so the count remembered for the next step is
        // the one the loop ended with, not the one it began with.
        us_flow_time_loop(step, first, nsteps_time_crit);
        uc::time_slice_window_nsteps_prev = nsteps_time_crit;
    }
    // The margin of a third of a step absorbs rounding in the summed times: with a stop at 24 h
    // and a step of 0.5 h, a beginning at 23.9999 h already ends the window.
    if (mod_time::d_time_step_beg + mod_time::d_time_delta / 3.0 >= mod_time::d_time_stop) bc_data = false;
}

// Runs one pass over the step as nsteps equal sub-steps. The first pass works on from the present
// state; a repeated pass (is_reslice) first goes back to saved state 1. Below the maximum count,
// the first sub-step that asks for finer slicing ends the pass; at the maximum the pass always
// runs through and stands.
slice_outcome us_flow_time_slice(step_state& step, bool first, int32_t nsteps, bool is_reslice) {
    namespace uc = mod_un_con;
    namespace tm = mod_time;
    const run_ops& ops = step.ops;
    iter_record& slice_rec = step.slice_rec;
    bool is_keep_prev_beg;
    if (is_reslice) {
        is_keep_prev_beg = false;
        // The restore comes before time_restart, whose instants are read from mod_time after it
        // has returned.
        us_restore_prev(1, step.fv);
        slicing_note("   Note! Recompute time step with Time Slicing");
        time_restart(ops, tm::d_time_step_end, tm::time_step_end);
    } else {
        is_keep_prev_beg = true;
        slicing_note("   Note! Time Slicing");
        time_restart(ops, tm::d_time_step_beg, tm::time_step_beg);
    }
    nsteps = std::max(nsteps, 1);
    // Divides the full step length, not the current d_time_delta, which an earlier pass may have
    // shortened already: 0.5 h in 4 sub-steps gives 0.125 h.
    tm::d_time_delta = (tm::is_warmup ? tm::d_time_delta_warmup : tm::d_time_delta_norm) / nsteps;

    slice_outcome out;
    uc::is_time_slice_final = nsteps == uc::nsteps_time_slice_max;
    bool is_complete = true;
    // the iteration-limit verdicts of the sub-steps output, counted when the pass stands
    // (a pass that asks for finer slicing is computed again)
    std::vector<cap_verdict> pass_caps;
    for (int32_t k = 1; k <= nsteps; ++k) {
        // Only the first sub-step of a first pass asks for the previous beginning to be kept; the
        // flag is dropped right after.
        us_flow_time_update(step.clock, false, is_keep_prev_beg);
        is_keep_prev_beg = false;
        if (mod_ccomp::t > 0.0f) date_from_step_start();
        const step_clock& clock = start_step_time(ops, step.now, k, nsteps);
        solve_1d_2d(ops, step.net, step.fv, slice_rec, first, step.areas.get(), clock);
        const slice_outcome o = us_flow_check(first, slice_rec);
        if (o.is_time_slicing_needed) {
            out.is_time_slicing_needed = true;
            out.nsteps_time_crit = std::max(out.nsteps_time_crit, o.nsteps_time_crit);
        }
        // out keeps a request once made, so this holds from the first failing sub-step on, except
        // at the maximum count, where nothing finer is possible.
        const bool is_last_of_pass = out.is_time_slicing_needed && nsteps != uc::nsteps_time_slice_max;
        us_flow_results(ops, step.net, step.fv, slice_rec, mod_misc::first_us_flow_time, out.is_time_slicing_needed,
                        step.areas.get(), clock);
        if (nsteps == uc::nsteps_time_slice_max && !slice_rec.has_converged)
            uc::is_time_slice_window_prev_converge = false;
        // A failing sub-step writes nothing unless the count is at its maximum. Sub-steps written
        // before the failure are computed again in the next pass, after time_restart has set the
        // output clocks back.
        if (!out.is_time_slicing_needed || nsteps == uc::nsteps_time_slice_max) {
            pass_caps.push_back(slice_rec.cap);
            us_flow_hdf(ops, tm::d_time_step_end);
            us_flow_output(ops, step.listings, slice_rec, clock);
        }
        if (is_last_of_pass && k < nsteps) {
            is_complete = false;
            break;
        }
        if (is_last_of_pass) is_complete = false;
    }
    if (is_complete) {
        for (const cap_verdict& v : pass_caps) iteration_cap_count(step.cap, v);
        if (uc::is_time_slicing) us_save_prev(1, step.fv);
        // A repeated pass leaves the closing time update and date to us_flow_time_loop, which does
        // them once after its last pass.
        if (!is_reslice) {
            us_flow_time_update(step.clock, true, false);
            if (mod_ccomp::t > 0.0f) date_from_step_start();
        }
    }
    // Clearing the request at the maximum count is what ends the doubling in us_flow_time_loop.
    if (nsteps == uc::nsteps_time_slice_max) out.is_time_slicing_needed = false;
    return out;
}

// Repeats the step with doubled counts until a pass asks for nothing finer. From 2 with a maximum
// of 20, the passes use 2, 4, 8, 16 and 20. The date's hour is put back to that of the step's
// beginning before the state is saved.
void us_flow_time_loop(step_state& step, bool first, int32_t& nsteps) {
    const int32_t max = mod_un_con::nsteps_time_slice_max;
    const double hour = c_job_cont.hour;
    const int32_t day = c_job_cont.day;
    for (int32_t tries = 1;; ++tries) {
        const slice_outcome o = us_flow_time_slice(step, first, nsteps, true);
        if (!o.is_time_slicing_needed) break;
        nsteps = std::min(2 * nsteps, max);
        if (tries > 10) break;
    }
    // A step that began at 24:00 is recorded as 00:00 of the next day.
    if (static_cast<float>(hour) > 23.99f && c_job_cont.day != day && c_job_cont.hour < 23.0)
        c_job_cont.hour = 0.0;
    else
        c_job_cont.hour = hour;
    us_save_prev(1, step.fv);
    us_flow_time_update(step.clock, true, false);
    date_from_step_start();
}

slice_outcome us_flow_check(bool first, const iter_record& rec) {
    slice_outcome o;
    // With slicing off, in the first step or while the time is not yet positive, nothing is asked
    // for, however badly the iteration went.
    if (mod_un_con::is_time_slicing && !first && mod_ccomp::t > 0.0f) {
        if (mod_misc::is_iter_unstable || rec.iter >= mod_un_con::num_time_slice_iter_crit) {
            o.is_time_slicing_needed = true;
            // Two is the smallest real slicing; the callers raise it by doubling their own count.
            o.nsteps_time_crit = 2;
        }
    }
    return o;
}

int32_t us_time_window_hydro_crit(float time, float delta) {
    namespace uc = mod_un_con;
    namespace ud = mod_un_data;
    int32_t n = 0;
    auto count_for = [](float change, float allowed) {
        // One more than the whole ratio: a change of 250 with 100 allowed gives 3 sub-steps. The
        // cap keeps a huge or infinite ratio within the integer range.
        return static_cast<int32_t>(std::min(change / allowed, 1.0e9f)) + 1;
    };
    if (uc::is_hydro_q_critical) {
        for (long i = 1; i <= ud::hydro_a.size(); ++i) {
            const hydro& h = ud::hydro_a(i);
            // Hydrographs without the criterion, or whose section lies outside the flow array, are
            // passed over before q is indexed.
            if (!h.is_flow_crit || h.ics < 1 || h.ics > mod_ccomp::q.ubound()) continue;
            const float change = std::fabs(h.flow - mod_ccomp::q(h.ics));
            if (change > h.flow_change_crit) n = std::max(n, count_for(change, h.flow_change_crit));
        }
        const float ratio = static_cast<float>(mod_time::d_time_delta / mod_time::d_time_delta_norm);
        auto series = [&](const Array1<float>& v, int32_t pt, bool is_crit, float allowed) {
            // The change is taken between the current point and the one before it, so at least two
            // points are needed.
            if (!is_crit || pt < 2 || pt > v.ubound()) return;
            const float change = std::fabs(v(pt) - v(pt - 1));
            if (change * ratio > allowed) n = std::max(n, count_for(change, allowed));
        };
        for (long i = 1; i <= std::min<long>(ud::lat_user_total, ud::hydro_lat_a.size()); ++i) {
            const hydro_lat& h = ud::hydro_lat_a(i);
            series(h.flow_a, h.pt_now, h.is_flow_crit, h.flow_change_crit);
        }
        for (long i = 1; i <= std::min<long>(ud::other_total, ud::hydro_other_a.size()); ++i) {
            const hydro_other& h = ud::hydro_other_a(i);
            // These series are switched by the limit itself: it must be positive and below the
            // missing-value size.
            const bool is_crit = h.flow_change_crit > 0.0f && h.flow_change_crit < 1.0e38f;
            series(h.value_a, h.pt_now, is_crit, h.flow_change_crit);
        }
    }
    if (uc::is_time_slice_window && uc::time_slice_window_start < time && time <= uc::time_slice_window_end) {
        // The small addition keeps truncation from losing a sub-step: a step of 1.0 h and a window
        // step of 0.25 h give 4.0004, hence 4, even when rounding puts the plain quotient just
        // under 4.
        const float w = (delta + 1.0e-4f * delta) / uc::time_slice_window_delta;
        n = std::max(n, static_cast<int32_t>(w));
    }
    return n;
}

void time_restart(const run_ops& ops, double d_time, float time) {
    ops.hydro_restart(time);
    if (mod_hdf_output::is_use_hdf5) hdf_call_restart(d_time);
}

}  // namespace wep
