// The 1D/2D redo check of lateral structures joined to 2D areas: after every solve of a step
// with redo on, the flow each structure was assumed to carry is compared with the flow the
// water surfaces on both sides give now; a disagreement beyond the flow tolerances clears
// the convergence, is recorded as the largest flow error when it weighs most, and sets the
// values the next redo pass assumes (face flows, or water surfaces along the structure).

#include "coupling/q2d_redo_lw.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/state_reset.h"
#include "coupling/q2d_lateral_stage.h"
#include "coupling/q2d_redo.h"
#include "coupling/q2d_run.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/q2d_area.h"
#include "state/shared_blocks.h"
#include "state/step_clock.h"
#include "state/unsteady_arrays.h"
#include "structures/lateral_unsteady.h"

namespace wep {

namespace {

namespace mr = mod_redo;

// A flow difference d of ratio r that fails the tolerances: the convergence is cleared and
// the largest error kept (of equal weights the first stays).
void record_error(float d, float r, int32_t node) {
    mr::is_redo_1d_2d_converged = false;
    const float rel = r / mr::redo_1d_2d_q_tol;
    const float w = mr::redo_1d_2d_q_min_tol == 0.0f ? rel : std::min(std::fabs(d) / mr::redo_1d_2d_q_min_tol, rel);
    if (w > mr::redo_q_err_ratio) {
        mr::redo_q_err = d;
        mr::redo_q_err_ratio = w;
        mr::node_q_err = node;
    }
}

bool agrees(float d, float r) { return r <= mr::redo_1d_2d_q_tol || std::fabs(d) <= mr::redo_1d_2d_q_min_tol; }

float face_total(const std::vector<float>& q) {
    float s = 0.0f;
    for (float x : q) s += x;
    return s;
}

// The face flows the next pass of the stage form assumes. What the area takes falls as the
// river gives up more (the river's stage beside the opening drops), over a wide opening by
// several times as much, so that moving the flows halfway to what the area took steps over the
// balance from side to side without end. The first check of a step and the passes that have
// seen one side only move halfway, as always; once a pass on each side is known, the next
// pass assumes the flows where the line through the two gives no difference (kept a tenth of
// the way in from either end, and a side kept twice in a row has its difference halved, so
// that both ends close in). Where the take jumps (an opening the river falls below) there is
// no balance: once the two sides are within the flow tolerance of each other, or the next pass
// is the last, the next pass repeats the better of the two, the side whose area took water,
// and ends the step; its difference stays in flight, owed to the next step.
void face_flow_check(redo_lw& lw, int32_t redo_pass) {
    lw.is_face_relaxed = false;
    redo_lw_bracket& b = lw.face_bracket;
    const float qa = face_total(lw.q_face_assumed), qc = face_total(lw.q_face_computed);
    if (redo_pass < 1 || b.t_beg != mod_time::d_time_step_beg) {
        b = redo_lw_bracket{};
        b.t_beg = mod_time::d_time_step_beg;
        b.q_first = qa;
        b.took_first = qc;
    }
    const float d = qc - qa;
    if (qa == 0.0f && qc == 0.0f) return;
    if (b.is_final) {
        // (the river gives up what it gave: the step ends as solved)
        b.is_final = false;
        lw.is_face_relaxed = true;
        return;
    }
    const float r = std::fabs(d) / std::max(std::fabs(qc), std::fabs(qa));
    if (agrees(d, r)) return;
    record_error(d, r, lw.node);
    const std::size_t n = std::min(lw.q_face_assumed.size(), lw.q_face_computed.size());
    lw.is_face_relaxed = true;
    const auto halfway = [&] {
        for (std::size_t i = 0; i < n; ++i)
            lw.q_face_assumed[i] = 0.5f * lw.q_face_assumed[i] + 0.5f * lw.q_face_computed[i];
    };
    if (redo_pass < 1) return halfway();
    const std::vector<float> q(lw.q_face_assumed.begin(), lw.q_face_assumed.begin() + static_cast<std::ptrdiff_t>(n));
    // A pass whose river did not converge, or that gave more than the first solve while its area
    // took more than then (beyond the flow tolerance), has a river whose stage beside the opening did not fall with what it
    // gave up (its solve went to another branch under a draw beyond what it carries): it counts
    // as having given too much, and its difference is not used.
    const float rise_tol = std::max(mr::redo_1d_2d_q_min_tol, mr::redo_1d_2d_q_tol * std::fabs(b.took_first));
    const bool is_odd = !mr::is_redo_pass_river_converged || (qa > b.q_first && qc > b.took_first + rise_tol);
    const int side = d > 0.0f && !is_odd ? 1 : -1;
    // (a kept side the new pass contradicts belongs to a take that has changed: dropped)
    if (side > 0 && b.is_high && face_total(b.q_high) <= qa) b.is_high = false;
    if (side < 0 && b.is_low && face_total(b.q_low) >= qa) b.is_low = false;
    if (side == b.last_side) (side > 0 ? b.d_high : b.d_low) *= 0.5f;
    b.last_side = side;
    if (side > 0) {
        b.q_low = q;
        b.d_low = d;
        b.is_low = true;
    } else {
        b.q_high = q;
        b.d_high = d;
        b.took_high = qc;
        b.is_high_odd = is_odd;
        b.is_high = true;
    }
    if (!b.is_low || !b.is_high || b.q_low.size() != n || b.q_high.size() != n) return halfway();
    const float ql = face_total(b.q_low), qh = face_total(b.q_high);
    const float tol = std::max(mr::redo_1d_2d_q_min_tol, mr::redo_1d_2d_q_tol * std::max(std::fabs(ql), std::fabs(qh)));
    if (std::fabs(qh - ql) <= tol || redo_pass + 1 >= mr::redo_1d_2d_iter_max) {
        const bool is_high = !b.is_high_odd && b.took_high > 0.0f && std::fabs(b.d_high) < std::fabs(b.d_low);
        std::copy_n((is_high ? b.q_high : b.q_low).begin(), n, lw.q_face_assumed.begin());
        b.is_final = true;
        return;
    }
    const float f = b.is_high_odd ? 0.5f : std::clamp(b.d_low / (b.d_low - b.d_high), 0.1f, 0.9f);
    for (std::size_t i = 0; i < n; ++i) lw.q_face_assumed[i] = b.q_low[i] + f * (b.q_high[i] - b.q_low[i]);
}

// Weight of the pass before in the secant step towards a zero flow difference: the value at
// 0 of the line through (d1, 1) and (d2, 0), 0.5 when d1 = d2, within [0, 1].
float secant_weight(float d1, float d2) {
    if (d1 == d2) return 0.5f;
    return std::clamp(d2 / (d2 - d1), 0.0f, 1.0f);
}

void recompute_check(redo_lw& lw, bool is_area_upstream, const redo_lw_eval& eval, int32_t redo_pass) {
    const float qa = lw.q_total;
    redo_lw work = lw;
    work.is_work = true;
    if (eval.get_wsel) eval.get_wsel(work);
    if (eval.total_flow) eval.total_flow(work);
    const float qc = work.q_total;
    const float d = qc - qa;
    if (qc == 0.0f || qa == 0.0f) return;
    const float r = std::fabs(d) / std::max(std::fabs(qc), std::fabs(qa));
    lw.q_diff_prev = lw.q_diff;
    lw.q_diff = d;
    if (agrees(d, r)) return;
    record_error(d, r, lw.node);

    // New assumed tailwater values, formed completely before they replace the old ones.
    const std::size_t m = lw.ws_tw_last.size();
    std::vector<float> t(m);
    const int32_t p = redo_pass;
    const float d1 = lw.q_diff, d2 = lw.q_diff_prev;
    const bool is_reach_to_2d = lw.is_hw_reach && lw.is_tw_q2d;
    const bool is_sign_change = (d1 >= 0.0f && d2 <= 0.0f) || (d1 <= 0.0f && d2 >= 0.0f);
    const float w = secant_weight(d1, d2);
    for (std::size_t i = 0; i < m; ++i) {
        const float x = lw.ws_tw_last[i];
        const float y = i < lw.ws_tw_prev.size() ? lw.ws_tw_prev[i] : x;
        const float c = i < work.ws_tw.size() ? work.ws_tw[i] : x;
        if (is_reach_to_2d && p < 1)
            t[i] = 0.7f * x + 0.3f * c;
        else if (is_reach_to_2d && is_sign_change)
            t[i] = p % 4 == 0 ? 0.8f * w * x + 0.8f * (1.0f - w) * y + 0.2f * c : w * x + (1.0f - w) * y;
        else
            t[i] = 0.5f * x + 0.5f * c;
    }
    if (lw.ws_tw.size() < m) lw.ws_tw.resize(m);
    std::copy(t.begin(), t.end(), lw.ws_tw.begin());

    if (is_area_upstream) {
        const std::size_t n = std::min({lw.ws_hw.size(), lw.ws_hw_ref.size(), work.ws_hw.size()});
        for (std::size_t i = 0; i < n; ++i)
            if (work.ws_hw[i] != lw.ws_hw_ref[i]) lw.ws_hw[i] = 0.5f * (work.ws_hw[i] + lw.ws_hw_ref[i]);
    }
    if (eval.get_wsel) eval.get_wsel(lw);
}

}  // namespace

void us_flow_redo_lw_check(std::vector<redo_lw>& lws, const std::vector<std::vector<int32_t>>& area_lats,
                           const redo_lw_eval& eval, int32_t redo_pass, bool is_off) {
    if (is_off || mod_time::is_ratio_warmup_flow) return;
    for (std::size_t ka = 0; ka < area_lats.size(); ++ka) {
        const int32_t k = static_cast<int32_t>(ka) + 1;
        for (const int32_t n : area_lats[ka]) {
            if (n < 1 || n > static_cast<int32_t>(lws.size())) continue;
            redo_lw& lw = lws[static_cast<std::size_t>(n - 1)];
            if (lw.is_q2d_internal) continue;
            if (lw.is_face_flow) {
                face_flow_check(lw, redo_pass);
            } else if (lw.nqd_hw == k) {
                recompute_check(lw, true, eval, redo_pass);
            } else if (lw.nqd_tw == k && !lw.is_hw_q2d) {
                recompute_check(lw, false, eval, redo_pass);
            }
        }
    }
}

namespace mod_redo_lw {
std::vector<redo_lw> lat_a;
}  // namespace mod_redo_lw
WEP_KEEP_INITIAL(mod_redo_lw::lat_a);

namespace {

redo_lw& redo_record(int32_t n) {
    std::vector<redo_lw>& a = mod_redo_lw::lat_a;
    if (a.size() < static_cast<std::size_t>(n)) a.resize(static_cast<std::size_t>(n));
    return a[static_cast<std::size_t>(n - 1)];
}

lw_un_rec* set_up_records(int32_t n) {
    if (n < 1 || static_cast<std::size_t>(n) > mod_lw_un::rec_a.size()) return nullptr;
    lw_un_rec& u = mod_lw_un::rec_a[static_cast<std::size_t>(n - 1)];
    return u.is_set_up && n <= mod_data::l_weir_i_a.ubound() ? &u : nullptr;
}

}  // namespace

void us_flow_redo_lw_keep(int32_t n, const lw_un_rec& u, bool is_tw) {
    if (n < 1) return;
    redo_lw& lw = redo_record(n);
    if (is_tw) {
        lw.ws_tw_prev = lw.ws_tw_last;
        lw.ws_tw_last = u.st.c.tw_xs_head;
        if (lw.ws_tw_prev.size() != lw.ws_tw_last.size()) lw.ws_tw_prev = lw.ws_tw_last;
    } else {
        lw.ws_hw_ref = u.st.c.hw_xs_head;
    }
}

redo_lw_hw_side redo_lw_hw_side_of(const lw_calc& c) {
    return redo_lw_hw_side{c.hw_xs_head, c.hw_xs_ws, c.ws_sta_hw, c.ws_cell_hw, c.is_hw_bad};
}

void us_flow_redo_lw_keep_solved(int32_t n, redo_lw_hw_side side) {
    if (n >= 1) redo_record(n).hw_solved = std::move(side);
}

void us_flow_redo_lw_run(const q2d_run& run, const iw_un_env& env, const step_clock& clock) {
    const std::size_t n_areas = static_cast<std::size_t>(std::max<long>(run.multi.num_regions, 0));
    std::vector<std::vector<int32_t>> area_lats(std::min(n_areas, run.links.stores.size()));
    for (std::size_t k = 0; k < area_lats.size(); ++k) area_lats[k] = run.links.stores[k].lat_con;
    // Each joined structure's record: the values of its working records and the history.
    for (std::size_t k = 0; k < run.links.lats.size(); ++k) {
        const int32_t n = static_cast<int32_t>(k + 1);
        const q2d_lat_link& l = run.links.lats[k];
        const lw_un_rec* u = set_up_records(n);
        if (!u || !(l.is_hw_q2d || l.is_tw_q2d || l.is_q2d_internal)) continue;
        redo_lw& lw = redo_record(n);
        lw.num = n;
        lw.node = mod_data::l_weir_i_a(n).nsec;
        lw.nqd_hw = l.nqd_hw;
        lw.nqd_tw = l.nqd_tw;
        lw.is_q2d_internal = l.is_q2d_internal;
        lw.is_hw_q2d = l.is_hw_q2d;
        lw.is_tw_q2d = l.is_tw_q2d;
        lw.is_hw_reach = u->hw == lw_un_side::reach;
        lw.is_face_flow = l.is_q2d_stage;
        lw.is_face_relaxed = false;
        if (lw.is_face_flow) q2d_lat_stage_redo_flows(n, lw.q_face_assumed, lw.q_face_computed);
        lw.q_total = u->st.c.q_total;
        lw.ws_tw = u->st.c.tw_xs_head;
        lw.ws_hw = u->st.c.hw_xs_head;
        if (lw.ws_tw_last.size() != lw.ws_tw.size()) lw.ws_tw_last = lw.ws_tw;
        if (lw.ws_tw_prev.size() != lw.ws_tw.size()) lw.ws_tw_prev = lw.ws_tw_last;
        if (lw.ws_hw_ref.size() != lw.ws_hw.size()) lw.ws_hw_ref = lw.ws_hw;
    }
    // The recomputation works on a copy of the working records; the structure's own records
    // take the new assumed values of its 2D sides.
    lw_un_rec work;
    const float theta = c_job_cont.theta;
    redo_lw_eval eval;
    eval.get_wsel = [&](redo_lw& w) {
        lw_un_rec* u = set_up_records(w.num);
        if (!u) return;
        const l_weir_i& rec = mod_data::l_weir_i_a(w.num);
        lw_un_rec& target = w.is_work ? (work = *u) : *u;
        lw_calc& c = target.st.c;
        if (!w.is_work) {
            if (w.is_tw_q2d && w.ws_tw.size() == c.tw_xs_head.size()) c.tw_xs_head = w.ws_tw;
            if (w.is_hw_q2d && w.ws_hw.size() == c.hw_xs_head.size()) c.hw_xs_head = w.ws_hw;
        }
        wl_un_get_wsel(theta, 0.0f, 0.0f, rec, target, env);
        w.ws_tw = c.tw_xs_head;
        w.ws_hw = c.hw_xs_head;
    };
    eval.total_flow = [&](redo_lw& w) {
        if (!set_up_records(w.num)) return;
        l_weir_i& rec = mod_data::l_weir_i_a(w.num);
        w.q_total = wl_un2(1, 0.0f, clock.dt_sec, rec, work, clock).qcalc;
    };
    us_flow_redo_lw_check(mod_redo_lw::lat_a, area_lats, eval, clock.redo_pass,
                          mod_un_custom::custom(custom_slot::no_redo_lw));
    // A structure whose 2D headwater cells the solve capped is solved again from the headwater
    // values of that solve, under the caps: the refreshed values are those of the cells it
    // drew dry, from which it would draw nothing, and the cells would keep the water that the
    // capped flow is to take. Its own check passes a structure whose recomputed flow is 0.
    for (redo_lw& lw : mod_redo_lw::lat_a) {
        lw_un_rec* u = set_up_records(lw.num);
        if (!u || !lw.is_hw_q2d || lw.is_face_flow || lw.is_q2d_internal || !u->st.c.hw_draw.is_q_max) continue;
        lw_calc& c = u->st.c;
        const redo_lw_hw_side& h = lw.hw_solved;
        if (h.xs_head.size() != c.hw_xs_head.size() || h.xs_ws.size() != c.hw_xs_ws.size() ||
            h.sta.size() != c.ws_sta_hw.size() || h.cell.size() != c.ws_cell_hw.size() ||
            h.is_bad.size() != c.is_hw_bad.size())
            continue;
        c.hw_xs_head = h.xs_head;
        c.hw_xs_ws = h.xs_ws;
        c.ws_sta_hw = h.sta;
        c.ws_cell_hw = h.cell;
        c.is_hw_bad = h.is_bad;
        lw.ws_hw = h.xs_head;
        eval.get_wsel(lw);
    }
    // The stage form's river gives up, when the step is solved again, the relaxed flows or
    // what the area took.
    for (std::size_t k = 0; k < run.links.lats.size() && k < mod_redo_lw::lat_a.size(); ++k) {
        const redo_lw& lw = mod_redo_lw::lat_a[k];
        if (run.links.lats[k].is_q2d_stage && lw.is_face_flow && set_up_records(static_cast<int32_t>(k + 1)))
            q2d_lat_stage_redo_assume(static_cast<int32_t>(k + 1), lw.is_face_relaxed ? &lw.q_face_assumed : nullptr);
    }
}

}  // namespace wep
