// Lateral structures into 2D areas brought to the network's accepted step; see the header.
#include "coupling/q2d_lateral_accept.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "network/lateral_structure_rows.h"
#include "network/network_properties.h"
#include "network/update_unknowns.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "state/result_generations.h"
#include "state/xs_tables.h"
#include "structures/lateral_unsteady.h"

namespace wep {

namespace {

// Shares of a side's 2D cells in a change of the structure's flow (positive from the headwater
// to the tailwater): by the cells' derivatives with respect to the stage whose correction made
// the change, else by their flows, else alike. The headwater cells give the change (their flows
// leave them), the tailwater cells take it (theirs count what leaves them too).
void share_over_cells(std::vector<float>& cell_q, const std::vector<float>& cell_dq, float change, bool is_hw) {
    const std::size_t n = cell_q.size();
    if (n == 0) return;
    double sum_d = 0.0, sum_q = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        if (k < cell_dq.size()) sum_d += cell_dq[k];
        sum_q += cell_q[k];
    }
    const bool by_d = cell_dq.size() >= n && sum_d != 0.0;
    const bool by_q = !by_d && sum_q != 0.0;
    const float sign = is_hw ? 1.0f : -1.0f;
    for (std::size_t k = 0; k < n; ++k) {
        const double w = by_d ? cell_dq[k] / sum_d : by_q ? cell_q[k] / sum_q : 1.0 / static_cast<double>(n);
        cell_q[k] += sign * static_cast<float>(w * change);
    }
}

// The segments' part of an accepted change, so that the segment flows add up to the flow the
// structure passed: each reach interval's change (part[j], interval j of the reach side, whose
// cell of each segment `cells` gives) over the segments of that cell, by their flows, else by
// their lengths, else alike; parts of intervals that no segment has, and a single part
// (part.size() == 1: a storage-area row, remote ends), over all segments the same way.
void share_over_segments(const lw_layout& l, const std::vector<int>& cells, const std::vector<float>& part,
                         std::vector<float>& q_sta) {
    const std::size_t nseg = std::min(q_sta.size(), static_cast<std::size_t>(std::max(l.n_seg(), 0)));
    std::vector<float> seg_dq(nseg, 0.0f);  // per segment of the stationing, its part of the change
    if (nseg == 0) return;
    auto weigh = [&](auto in_group, double d) {
        double sum_q = 0.0, sum_l = 0.0;
        std::size_t n = 0;
        for (std::size_t s = 0; s < nseg; ++s) {
            if (!in_group(s)) continue;
            sum_q += q_sta[s];
            sum_l += static_cast<double>(l.sta[s + 1]) - static_cast<double>(l.sta[s]);
            ++n;
        }
        if (n == 0) return false;
        for (std::size_t s = 0; s < nseg; ++s) {
            if (!in_group(s)) continue;
            const double len = static_cast<double>(l.sta[s + 1]) - static_cast<double>(l.sta[s]);
            const double w = sum_q != 0.0 ? q_sta[s] / sum_q : sum_l > 0.0 ? len / sum_l : 1.0 / static_cast<double>(n);
            seg_dq[s] = static_cast<float>(static_cast<double>(seg_dq[s]) + w * d);
        }
        return true;
    };
    double rest = 0.0;
    if (part.size() == 1) {
        rest = part[0];
    } else {
        for (std::size_t j = 0; j < part.size(); ++j) {
            const auto feeds_j = [&](std::size_t s) { return s < cells.size() && cells[s] == static_cast<int>(j); };
            if (part[j] != 0.0f && !weigh(feeds_j, part[j])) rest += part[j];
        }
    }
    if (rest != 0.0) weigh([](std::size_t) { return true; }, rest);
    for (std::size_t s = 0; s < nseg; ++s) q_sta[s] += seg_dq[s];
}

void add_defined(float& v, float d) {
    if (v < defined_limit) v += d;
}

// The remote-end elements of a structure on its tailwater side (the ones q2d_remote_lat_beg
// spreads there), each a flow the acceptance can move: culvert barrels, gate openings (while
// an evaluation gave gate flow), the flow series, the rating curve.
struct remote_elems {
    std::vector<float*> q;  // each element's latest flow (positive from headwater to tailwater)
    double sum = 0.0;       // sum of the flows (cfs)
    double sum_abs = 0.0;   // sum of their magnitudes (cfs)
};

remote_elems remote_of(lw_un_rec& u) {
    remote_elems r;
    lw_calc& c = u.st.c;
    auto add = [&](float& q) {
        r.q.push_back(&q);
        r.sum += q;
        r.sum_abs += std::fabs(q);
    };
    for (std::size_t g = 0; g < u.comp.clv.size() && g < c.clv_grp_q.size(); ++g)
        if (u.comp.clv[g].is_remote_ds)
            for (float& q : c.clv_grp_q[g]) add(q);
    if (c.is_gate_flow)
        for (std::size_t g = 0; g < u.gates.size() && g < c.gate_grp_q.size(); ++g)
            if (u.gates[g].is_remote_ds)
                for (float& q : c.gate_grp_q[g]) add(q);
    if (u.comp.ts.is_group && u.comp.ts.is_remote_ds) add(u.o.q_ts);
    // a curve passes nothing at 0 or less, and gives nothing to move then
    if (u.comp.rc.is_group && u.comp.rc.is_remote_ds && u.o.q_lrc < 1.0e38f && u.o.q_lrc > 0.0f) add(u.o.q_lrc);
    return r;
}

// The remote part of an accepted change: shared over the remote elements by their flows'
// magnitudes, the results of their groups following. Returns what was moved.
double move_remote(lw_un_rec& u, int32_t k, const remote_elems& rem, double part) {
    if (rem.q.empty() || part == 0.0) return 0.0;
    lw_calc& c = u.st.c;
    lw_out& o = u.o;
    const float ts_was = o.q_ts, lrc_was = o.q_lrc;
    double moved = 0.0;
    const std::size_t last = rem.q.size() - 1;
    for (std::size_t e = 0; e < rem.q.size(); ++e) {
        const double w = rem.sum_abs > 0.0 ? std::fabs(*rem.q[e]) / rem.sum_abs : 1.0 / static_cast<double>(rem.q.size());
        // the last element takes what the others' rounding left, so that the parts add up
        const float d = static_cast<float>(e == last ? part - moved : w * part);
        *rem.q[e] += d;
        moved += d;
    }
    // the group results: culvert and gate groups from their elements, the outlets as moved
    namespace qb = mod_qvx_best;
    l_weir_qvx* res[2] = {k <= qb::l_weir_qvx_a.ubound() ? &qb::l_weir_qvx_a(k) : nullptr,
                          k <= qb::l_weir_qvx_best_a.ubound() ? &qb::l_weir_qvx_best_a(k) : nullptr};
    for (std::size_t g = 0; g < u.comp.clv.size() && g < c.clv_grp_q.size() && g < o.clv_o.size(); ++g) {
        if (!u.comp.clv[g].is_remote_ds) continue;
        float q = 0.0f;
        for (float x : c.clv_grp_q[g]) q += x;
        const float d = q - o.clv_o[g].q;
        o.clv_o[g].q = q;
        o.clv_o[g].is_flow = q != 0.0f;
        add_defined(o.q_clv, d);
        for (l_weir_qvx* r : res)
            if (r && static_cast<long>(g + 1) <= 10) {
                r->culvert(1, static_cast<int32_t>(g + 1)) += d;
                r->flow_culvert += d;
            }
    }
    if (c.is_gate_flow)
        for (std::size_t g = 0; g < u.gates.size() && g < c.gate_grp_q.size() && g < o.gate_o.size(); ++g) {
            if (!u.gates[g].is_remote_ds) continue;
            float q = 0.0f;
            for (float x : c.gate_grp_q[g]) q += x;
            const float d = q - o.gate_o[g].q;
            o.gate_o[g].q = q;
            add_defined(o.q_gate, d);
            for (l_weir_qvx* r : res)
                if (r && static_cast<long>(g + 1) <= 20) {
                    r->gate(1, static_cast<int32_t>(g + 1)) += d;
                    add_defined(r->flow_gate, d);
                    add_defined(r->flow_gate2, d);
                }
        }
    for (l_weir_qvx* r : res)
        if (r) {
            add_defined(r->flow_series, o.q_ts - ts_was);
            if (lrc_was < defined_limit) add_defined(r->flow_rating, o.q_lrc - lrc_was);
        }
    c.q_remote_ds += static_cast<float>(moved);
    return moved;
}

// A stage-form structure's openings keep their flows in the structure's segment flows for every
// 2D sub-step of the step (after each the cells are summed again from them): the segments take
// the change the cells took, the headwater flows as the structure's flows (q_sta_was: these
// before the change), the tailwater ones over each tailwater cell's segments by their tailwater
// flows, else alike (tw_cell_was: the cells' flows before the change).
void stage_segments_follow(lw_un_rec& u, const std::vector<float>& q_sta_was, const std::vector<float>& tw_cell_was) {
    lw_calc& c = u.st.c;
    for (std::size_t s = 0; s < c.q_sta.size() && s < q_sta_was.size() && s < c.q_sta_hw.size(); ++s)
        c.q_sta_hw[s] += c.q_sta[s] - q_sta_was[s];
    const std::vector<int>& map = u.l.tw_cell;
    const std::size_t nseg = std::min(c.q_sta_tw.size(), map.size());
    for (std::size_t m = 0; m < c.tw_cell_q.size() && m < tw_cell_was.size(); ++m) {
        const float d = c.tw_cell_q[m] - tw_cell_was[m];
        if (d == 0.0f) continue;
        double sum = 0.0;
        std::size_t n = 0;
        for (std::size_t s = 0; s < nseg; ++s)
            if (map[s] == static_cast<int>(m)) {
                sum += c.q_sta_tw[s];
                ++n;
            }
        for (std::size_t s = 0; s < nseg; ++s)
            if (map[s] == static_cast<int>(m))
                c.q_sta_tw[s] += static_cast<float>(sum != 0.0 ? d * (c.q_sta_tw[s] / sum) : d / static_cast<double>(n));
    }
}


// The reach that computation point p belongs to with the cross-section number of p, so that
// both segments beside p lie in it when they exist (0 when no reach has p).
int32_t reach_of_point(int32_t p, int32_t& section) {
    for (int32_t r = 1; r <= mod_cbnd::nrch; ++r)
        if (p >= mod_cbnd::nodeu(r) && p <= mod_cbnd::noded(r)) {
            section = mod_cbnd::icsu(r) + (p - mod_cbnd::nodeu(r));
            return r;
        }
    return 0;
}

// The step's changes of stage and flow the network ends the step with: the last iteration's,
// or those of its minimum-error iteration when the step falls back to it.
struct step_changes {
    const Array1<float>& dz;
    const Array1<float>& dq;
};

step_changes step_changes_of(bool is_best) {
    namespace cc = mod_ccomp;
    return is_best ? step_changes{cc::dz_best, cc::dq_best} : step_changes{cc::dz, cc::dq};
}

// The stage point p ends the step at: its stage plus the step's change, raised to the floor
// the step's end holds a section at (one and a tenth of the water-surface tolerance above its
// invert) where the step's end lifts it; is_held tells whether the floor holds it.
float stage_at_step_end(const step_changes& ch, int32_t p, bool& is_held) {
    const float z = static_cast<float>(mod_ccomp::z_d_a(p) + static_cast<double>(ch.dz(p)));
    is_held = false;
    if (mod_data::is_q1d || p > mod_data::cvar_xs_a.ubound()) return z;
    is_held = is_lifted_to_floor(p, z, mod_ccomp::q(p), mod_ccomp::q(p) + ch.dq(p), c_iter.tol_ws);
    return is_held ? stage_floor(p, c_iter.tol_ws) : z;
}

// The water of one reach segment (ft3) from its two sections' areas at the given stages and
// flows, as the run's volume accounting counts it.
double segment_volume(int32_t i, float z1, float q1, float z2, float q2) {
    const cvar_values up = cvar(mod_cxs::xmile(i), q1, z1, i);
    const cvar_values dn = cvar(mod_cxs::xmile(i + 1), q2, z2, i + 1);
    return 0.5 * (static_cast<double>(up.ac + dn.ac) * mod_cxs::slgch(i) +
                  static_cast<double>(up.av + dn.av + up.s + dn.s) * mod_cxs::slgv(i));
}

// What the continuity of the segment from point p (section i) leaves over in the step (cfs):
// the flow into it less the flow out of it, both weighted as the rows weigh them, plus its
// lateral flows, less its change of water over the step. Below zero the segment lost more
// than it held: the water the floor put back.
double segment_balance(const step_changes& ch, int32_t i, int32_t p) {
    namespace cc = mod_ccomp;
    const float theta = c_job_cont.theta;
    const double dt = c_job_cont.dt_sec;
    if (dt <= 0.0) return 0.0;
    bool held = false;
    const float z1 = stage_at_step_end(ch, p, held), z2 = stage_at_step_end(ch, p + 1, held);
    const float q1 = cc::q(p) + ch.dq(p), q2 = cc::q(p + 1) + ch.dq(p + 1);
    const double v_beg = segment_volume(i, cc::z(p), cc::q(p), cc::z(p + 1), cc::q(p + 1));
    const double v_end = segment_volume(i, z1, q1, z2, q2);
    const double q_in = theta * q1 + (1.0f - theta) * cc::q(p);
    const double q_out = theta * q2 + (1.0f - theta) * cc::q(p + 1);
    const double q_lat = p <= mod_un_data::q_lat_ics_a.ubound() ? mod_un_data::q_lat_ics_a(p) : 0.0;
    return q_in - q_out + q_lat - (v_end - v_beg) / dt;
}

// The water the step's floor made at point p (cfs): when p ends the step held at its floor,
// what the continuity of the segments beside it lost beyond the water they held; else 0.
double floor_made_at(const step_changes& ch, int32_t p) {
    bool held = false;
    stage_at_step_end(ch, p, held);
    if (!held) return 0.0;
    int32_t i = 0;
    const int32_t r = reach_of_point(p, i);
    if (r == 0) return 0.0;
    double bal = 0.0;
    if (p > mod_cbnd::nodeu(r) && !is_structure_after(i - 1)) bal += segment_balance(ch, i - 1, p - 1);
    if (p < mod_cbnd::noded(r) && !is_structure_after(i)) bal += segment_balance(ch, i, p);
    return std::max(-bal, 0.0);
}

// A structure drawing from a reach into a 2D area passes only the water the reach had: where
// its draw took a section of its headwater intervals below the section's floor, the water the
// floor puts back (floor_made_at) is taken off the flows of the intervals beside that section,
// by their flows, none below nothing. flow[j] is interval j's flow after the rows' change,
// ics[j] its first point; is_best: the step falls back to its minimum-error iteration. Returns
// each interval's reduction (cfs).
std::vector<float> floor_reductions(const std::vector<float>& flow, const std::vector<int32_t>& ics, bool is_best) {
    const step_changes ch = step_changes_of(is_best);
    std::vector<float> red(flow.size(), 0.0f);
    std::vector<int32_t> done;
    for (std::size_t j = 0; j < flow.size() && j < ics.size(); ++j)
        for (int32_t p : {ics[j], ics[j] + 1}) {
            if (p < 1 || std::find(done.begin(), done.end(), p) != done.end()) continue;
            done.push_back(p);
            const double made = floor_made_at(ch, p);
            if (made <= 0.0) continue;
            double sum = 0.0;
            for (std::size_t k = 0; k < flow.size() && k < ics.size(); ++k)
                if ((ics[k] == p || ics[k] + 1 == p) && flow[k] > 0.0f) sum += flow[k];
            if (sum <= 0.0) continue;
            for (std::size_t k = 0; k < flow.size() && k < ics.size(); ++k)
                if ((ics[k] == p || ics[k] + 1 == p) && flow[k] > 0.0f)
                    red[k] += static_cast<float>(made * (flow[k] / sum));
        }
    for (std::size_t j = 0; j < red.size(); ++j) red[j] = std::min(red[j], std::max(flow[j], 0.0f));
    return red;
}

// The change of a structure's segment flows its rows carried beyond its last evaluation, and the
// reach sections they fall in. Where the step falls back to the iteration the network keeps, that
// iteration's evaluation, results and lateral flows are restored with it. False: no change to take.
bool rows_flow_change(lateral_rows_work& rows, int32_t k, lw_un_rec& u, bool is_best, std::vector<float>& dq,
                      std::vector<int32_t>& ics) {
    namespace qb = mod_qvx_best;
    namespace ud = mod_un_data;
    if (is_best && latspw_best_rows(rows, k, dq, ics, u)) {
        if (k <= qb::l_weir_qvx_a.ubound() && k <= qb::l_weir_qvx_best_a.ubound())
            qb::l_weir_qvx_a(k) = qb::l_weir_qvx_best_a(k);
        for (int32_t i : ics)
            if (i >= 1 && i <= ud::q_lat_ics_a.ubound() && i <= ud::q_lat_ics_best_a.ubound())
                ud::q_lat_ics_a(i) = ud::q_lat_ics_best_a(i);
        return !dq.empty();
    }
    if (is_best) return false;
    const bool have = latspw_flow_change(rows, k, dq);
    latspw_lateral_sections(rows, k, ics);
    return have;
}

// A stage-form weir from a reach whose rows carried the area's take with its change with the
// headwater stage: the river gave up the weir's flow of its last evaluation (of the iteration
// the network keeps) and the take's change times the stage corrections of the solve that
// followed. The weir's segment flows become that, so that the river's give in the step's books
// is what left the reach (counted from the evaluation alone, the last correction's share was
// made or lost: a weir a few feet under water moves by some 1,000 cfs a foot, and a
// tolerance-sized last correction over a long step is a fraction of a percent of the run's water).
void stage_weir_follows_rows(lateral_rows_work& rows, int32_t k, lw_un_rec& u, bool is_best,
                             std::vector<float>& dq, std::vector<int32_t>& ics) {
    namespace ud = mod_un_data;
    if (!lw_stage_take_live(u.stage, mod_time::d_time_step_beg)) {
        // (a take given up whole, or none: the step's volume is fixed at its start)
        latspw_flow_change_taken(rows, k);
        return;
    }
    const bool have = rows_flow_change(rows, k, u, is_best, dq, ics);
    latspw_flow_change_taken(rows, k);
    if (!have) return;
    lw_calc& c = u.st.c;
    const std::vector<float> q_sta_was = c.q_sta;
    share_over_segments(u.l, u.l.hw_cell, dq, c.q_sta);
    for (std::size_t s = 0; s < c.q_sta.size() && s < c.q_weir_sta.size(); ++s) c.q_weir_sta[s] += c.q_sta[s] - q_sta_was[s];
    // (the area's cells keep their flows: the tailwater segments keep theirs)
    stage_segments_follow(u, q_sta_was, c.tw_cell_q);
    for (std::size_t j = 0; j < dq.size(); ++j) {
        // the reach's lateral flow at the interval's section: what its row took
        const int32_t i = j < ics.size() ? ics[j] : 0;
        if (i >= 1 && i <= ud::q_lat_ics_a.ubound()) ud::q_lat_ics_a(i) -= dq[j];
        if (i >= 1 && i <= ud::q_lat_ics_best_a.ubound()) ud::q_lat_ics_best_a(i) = ud::q_lat_ics_a(i);
    }
}

}  // namespace

void q2d_lat_accept_1d(q2d_run& run, lateral_rows_work& rows, const min_error_work& min_err) {
    std::vector<float> dq;     // per headwater interval: the change of the structure's row
    std::vector<int32_t> ics;  // the cross section of each interval's row
    namespace qb = mod_qvx_best;
    namespace ud = mod_un_data;
    // A step that does not converge keeps its minimum-error iteration: the area takes what
    // that iteration's rows took.
    const bool is_best = min_err.is_fallback_due;
    for (std::size_t n = 0; n < run.links.lats.size() && n < mod_lw_un::rec_a.size(); ++n) {
        const q2d_lat_link& lat = run.links.lats[n];
        lw_un_rec& u = mod_lw_un::rec_a[n];
        // (a stage-form structure: the flows of its openings; what its weir passes the area
        // decides)
        if (!u.is_set_up || lat.is_q2d_internal) continue;
        if (lat.is_q2d_stage && !lw_stage_with_openings(u)) {
            if (u.hw == lw_un_side::reach) stage_weir_follows_rows(rows, static_cast<int32_t>(n + 1), u, is_best, dq, ics);
            continue;
        }
        // into a 2D area from a reach or a storage area; out of a 2D area into a storage area
        const bool to_2d = lat.is_tw_q2d && !lat.is_hw_q2d &&
                           (u.hw == lw_un_side::reach || u.hw == lw_un_side::storage_area);
        const bool from_2d = lat.is_hw_q2d && !lat.is_tw_q2d &&
                             (u.tw == lw_un_side::storage_area || u.tw == lw_un_side::reach);
        if (!to_2d && !from_2d) continue;
        // A reach or a storage area has no remote ends; those of the 2D side are all that can
        // be: into the area they take their part of the change, out of it they keep their flows
        // (the structure is then left as evaluated).
        const bool is_remote = !lat.outlets.empty();
        if (is_remote && (from_2d || std::any_of(lat.outlets.begin(), lat.outlets.end(),
                                                 [](const q2d_outlet_cells& e) { return e.is_hw; })))
            continue;
        const int32_t k = static_cast<int32_t>(n + 1);
        l_weir_qvx* cur = k <= qb::l_weir_qvx_a.ubound() ? &qb::l_weir_qvx_a(k) : nullptr;
        l_weir_qvx* best = k <= qb::l_weir_qvx_best_a.ubound() ? &qb::l_weir_qvx_best_a(k) : nullptr;
        const bool have = rows_flow_change(rows, k, u, is_best, dq, ics);
        if (!have) {
            latspw_flow_change_taken(rows, k);
            continue;
        }
        lw_calc& c = u.st.c;
        const std::vector<float> q_sta_was = c.q_sta, tw_cell_was = c.tw_cell_q;
        float change = 0.0f;
        if (u.hw == lw_un_side::reach) {
            for (std::size_t j = 0; j < dq.size() && j < c.hw_cell_q.size(); ++j) {
                c.hw_cell_q[j] += dq[j];
                change += dq[j];
                // the reach's lateral flow at the interval's section: what its row took
                const int32_t i = j < ics.size() ? ics[j] : 0;
                if (i >= 1 && i <= ud::q_lat_ics_a.ubound()) ud::q_lat_ics_a(i) -= dq[j];
            }
            if (to_2d) {
                const std::size_t nj = std::min(dq.size(), c.hw_cell_q.size());
                const std::vector<float> red =
                    floor_reductions(std::vector<float>(c.hw_cell_q.begin(), c.hw_cell_q.begin() + nj), ics, is_best);
                for (std::size_t j = 0; j < red.size(); ++j) {
                    if (red[j] == 0.0f) continue;
                    c.hw_cell_q[j] -= red[j];
                    dq[j] -= red[j];
                    change -= red[j];
                    const int32_t i = j < ics.size() ? ics[j] : 0;
                    if (i >= 1 && i <= ud::q_lat_ics_a.ubound()) ud::q_lat_ics_a(i) += red[j];
                }
            }
        } else if (u.tw == lw_un_side::reach) {
            // into a tailwater reach: per tailwater section interval, what the reach's row took
            for (std::size_t j = 0; j < dq.size() && j < c.tw_cell_q.size(); ++j) {
                c.tw_cell_q[j] -= dq[j];
                change += dq[j];
                const int32_t i = j < ics.size() ? ics[j] : 0;
                if (i >= 1 && i <= ud::q_lat_ics_a.ubound()) ud::q_lat_ics_a(i) += dq[j];
            }
        } else {
            // a storage area's row: one term
            for (float d : dq) change += d;
            if (to_2d && !c.hw_cell_q.empty()) share_over_cells(c.hw_cell_q, c.hw_cell_dq_hw, change, true);
        }
        if (change != 0.0f) {
            float side = change;
            float taken = change;  // what the area is given (into it) or gives (out of it) beyond the evaluation
            if (is_remote) {
                // The change parted between the side line and the remote ends by their flows
                // (the side line's share is none while it carries nothing).
                const remote_elems rem = remote_of(u);
                double s_side = 0.0;
                for (float q : c.tw_cell_q) s_side -= q;
                const double tot = std::fabs(s_side) + rem.sum_abs;
                const bool has_cells = !c.tw_cell_q.empty();
                const double f_side = tot > 0.0 ? std::fabs(s_side) / tot : (rem.q.empty() && has_cells ? 1.0 : 0.0);
                side = has_cells ? static_cast<float>(f_side * change) : 0.0f;
                const double moved = move_remote(u, k, rem, static_cast<double>(change) - side);
                taken = static_cast<float>(static_cast<double>(side) + moved);
            }
            if (to_2d && side != 0.0f) share_over_cells(c.tw_cell_q, c.tw_cell_dq_hw, side, false);
            if (from_2d) {
                // the area's cells give it, the storage area's (or the reach's) side takes it
                share_over_cells(c.hw_cell_q, c.hw_cell_dq_tw, change, true);
                if (u.tw == lw_un_side::storage_area && !c.tw_cell_q.empty()) c.tw_cell_q.front() -= change;
            }
            c.q_total += taken;
            // the structure's results of the step: the flow it passed, in total and by segment
            if (cur) cur->flow_total += taken;
            const bool by_interval = !is_remote && (u.hw == lw_un_side::reach || u.tw == lw_un_side::reach);
            const std::vector<float> part = by_interval ? dq : std::vector<float>{taken};
            share_over_segments(u.l, u.hw == lw_un_side::reach ? u.l.hw_cell : u.l.tw_cell, part, c.q_sta);
            if (lat.is_q2d_stage) stage_segments_follow(u, q_sta_was, tw_cell_was);
            if (cur)
                for (std::size_t s = 0; s < c.q_sta.size() && static_cast<long>(s + 1) <= cur->dyn6_a.ubound(); ++s)
                    cur->dyn6_a(static_cast<int32_t>(s + 1)) = c.q_sta[s];
        }
        // The step's results are those of the iteration the network keeps: the current ones,
        // the same in both generations, also where the last iteration was not the best.
        if (cur && best) *best = *cur;
        for (int32_t i : ics)
            if (i >= 1 && i <= ud::q_lat_ics_a.ubound() && i <= ud::q_lat_ics_best_a.ubound())
                ud::q_lat_ics_best_a(i) = ud::q_lat_ics_a(i);
        latspw_flow_change_taken(rows, k);
    }
}

}  // namespace wep
