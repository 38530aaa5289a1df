// Rows of lateral structures in the network matrix. See the header.
#include "network/lateral_structure_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>
#include <string>

#include "core/text.h"
#include "network/boundary_rows.h"
#include "network/gate_helpers.h"
#include "network/drained_end_rows.h"
#include "network/iteration_control.h"
#include "network/network_properties.h"
#include "network/network_rows_context.h"
#include "network/pond_reach_draw.h"
#include "network/skyline.h"
#include "network/storage_area.h"
#include "network/update_unknowns.h"
#include "output/connection_report.h"
#include "services/mod_writ.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/node.h"
#include "state/shared_blocks.h"
#include "state/step_clock.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "state/xs_tables.h"
#include "structures/lateral_totals.h"
#include "structures/lateral_unsteady.h"

namespace wep {

// What the rows of the best iteration so far carried for a structure with a 2D tailwater
// (taken when the iteration is kept as the best): its evaluation and the linear terms times
// that iteration's corrections, so that a step that falls back to that iteration hands the
// area the flows its rows took.
struct best_rows {
    bool is_live = false;    // assembled since its linear terms were last taken
    bool is_set = false;     // kept in the current step
    std::vector<float> dq;   // per headwater interval: linear term times the corrections (cfs)
    std::vector<int32_t> ics;  // per headwater interval: the cross section of its row
    lw_un_state st;          // the structure's evaluation of that iteration
    lw_out o;
};

lateral_rows_work::lateral_rows_work() = default;
lateral_rows_work::lateral_rows_work(const lateral_rows_work&) = default;
lateral_rows_work::lateral_rows_work(lateral_rows_work&&) noexcept = default;
lateral_rows_work& lateral_rows_work::operator=(const lateral_rows_work&) = default;
lateral_rows_work& lateral_rows_work::operator=(lateral_rows_work&&) noexcept = default;
lateral_rows_work::~lateral_rows_work() = default;

namespace {

// Matrix row of storage area s (none: the run cannot be assembled).
int32_t store_row_of(int32_t s, const ibc_con_rec& con) {
    const int32_t r = s >= 1 && s <= mod_ccomp::irowzsa.ubound() ? mod_ccomp::irowzsa(s) : 0;
    if (r < 1)
        mod_writ::error_stop({"The lateral structure " + rtrim(con.con_name) + " joins storage area " + std::to_string(s) +
                                  ", which has no row in the network equations.",
                              "The computation cannot continue."});
    return r;
}

// One headwater reach segment's flow ql with its derivatives dh, dt (already scaled) leaving
// the continuity row of the segment that starts at cross section i.
struct seg_terms {
    int32_t i = 0;    // cross section at the segment's start
    float ql = 0.0f;  // flow leaving the segment
    float dh = 0.0f;  // dQ/dZ headwater
    float dt = 0.0f;  // dQ/dZ tailwater
};

// The continuity row of the segment starting at cross section i keeps no books of what its
// structures take (continuity_inflows): rows whose linear terms the books do not follow.
void drop_row_books(int32_t i) {
    Array1<float>& row_b = mod_ccomp::continuity_b_a;
    if (!row_b.allocated() || i < row_b.lbound() || i > row_b.ubound()) return;
    row_b(i) = std::nanf("");
    mod_ccomp::continuity_link_a(i).is_live = false;
}

// Adds x to the right side of the continuity row of the segment starting at cross section i
// (row r): a known inflow that the row's books, where they follow the row, keep among its
// other inflows (continuity_inflows).
void add_booked_inflow(const rows_context& cx, int32_t i, int32_t r, float x) {
    Array1<float>& row_b = mod_ccomp::continuity_b_a;
    const bool is_followed = row_b.allocated() && i >= row_b.lbound() && i <= row_b.ubound() && row_b(i) == cx.b(r);
    cx.b(r) += x;
    if (is_followed) row_b(i) = cx.b(r);
}

// Adds the headwater terms; returns the row of the segment.
int32_t headwater_rows(const rows_context& cx, const seg_terms& t, float th) {
    const int32_t r = cx.irowz(t.i);
    const float dx = mod_ccomp::dxequiv(t.i);
    const float h = th * 0.5f * t.dh;
    skyadd(h / dx, r, r);
    skyadd(h / dx, r, r + 2);
    const float b_before = cx.b(r);
    cx.b(r) -= t.ql / dx;
    mod_un_data::q_lat_ics_a(t.i) -= t.ql;
    // The flow that leaves the segment is one of its continuity row's other inflows: the
    // row's books (continuity_inflows) keep it as they keep a lateral inflow, so a segment
    // that a lateral structure draws from still owes what it let through unstored; with it
    // the flow's linear terms, which the solve's corrections add to what the rows pass.
    Array1<float>& row_b = mod_ccomp::continuity_b_a;
    if (row_b.allocated() && t.i >= row_b.lbound() && t.i <= row_b.ubound() && row_b(t.i) == b_before &&
        t.i + 1 <= cx.dz.ubound()) {
        row_b(t.i) = cx.b(r);
        mod_ccomp::continuity_link& l = mod_ccomp::continuity_link_a(t.i);
        if (!l.is_live) l = mod_ccomp::continuity_link{};
        l.is_live = true;
        l.c_hw += h;
        l.cz_hw += h * (cx.dz(t.i) + cx.dz(t.i + 1));
    }
    return r;
}

// The flow entering tailwater storage area s with row rs.
void storage_tailwater_rows(const rows_context& cx, const seg_terms& t, int32_t r, int32_t s, int32_t rs, float th) {
    const float dx = mod_ccomp::dxequiv(t.i);
    const float h = th * 0.5f * t.dh;
    skyadd(th * t.dt / dx, r, rs);
    // (the books' linear terms of the segment's outflow, where its row keeps them: headwater_rows)
    if (mod_ccomp::continuity_link_a.allocated() && t.i <= mod_ccomp::continuity_link_a.ubound()) {
        mod_ccomp::continuity_link& l = mod_ccomp::continuity_link_a(t.i);
        if (l.is_live && (l.store == 0 || l.store == s)) {
            l.store = s;
            l.c_tw += th * t.dt;
            l.cz_tw += th * t.dt * mod_storage::dzsa(s);
        } else if (l.is_live) {
            drop_row_books(t.i);  // two storage areas: the row keeps no books of the structures
        }
    }
    skyadd(-h, rs, r);
    skyadd(-h, rs, r + 2);
    skyadd(-th * t.dt, rs, rs);
    cx.b(rs) += t.ql;
}

// The flow entering the tailwater reach segment that starts at cross section k.
void reach_tailwater_rows(const rows_context& cx, const seg_terms& t, int32_t r, int32_t k, float th) {
    const float dx = mod_ccomp::dxequiv(t.i), dxk = mod_ccomp::dxequiv(k);
    const float h = th * 0.5f * t.dh, tt = th * 0.5f * t.dt;
    const int32_t rt = cx.irowz(k);
    drop_row_books(t.i);  // (its flow changes with the tailwater reach's stages too)
    skyadd(tt / dx, r, rt);
    skyadd(tt / dx, r, rt + 2);
    skyadd(-tt / dxk, rt, rt);
    skyadd(-tt / dxk, rt, rt + 2);
    skyadd(-h / dxk, rt, r);
    skyadd(-h / dxk, rt, r + 2);
    cx.b(rt) += t.ql / dxk;
    mod_un_data::q_lat_ics_a(k) += t.ql;
}

// The flow change of each interval in lin from the corrections in dd.
void lin_change(const std::vector<interval_lin>& lin, std::vector<float>& dq) {
    dq.clear();
    const Array1<float>& dd = mod_ccomp::dd;
    for (const interval_lin& l : lin) {
        const int32_t r2 = l.is_store ? l.r : l.r + 2;
        if (l.r < dd.lbound() || r2 > dd.ubound()) {
            dq.push_back(0.0f);
            continue;
        }
        dq.push_back(l.is_store ? l.coef * dd(l.r) : l.coef * (dd(l.r) + dd(r2)));
    }
}

// What the storage area's row gave each uncoupled interval's segment beyond what the segment's
// row took, with the corrections in dd (cfs).
void owed_flows(const reach_owed& o, std::vector<float>& q) {
    const std::vector<uncoupled_interval>& lin = o.lin;
    q.clear();
    if (o.is_alone) {
        // both rows took the same terms
        q.assign(lin.size(), 0.0f);
        return;
    }
    const Array1<float>& dd = mod_ccomp::dd;
    auto at = [&dd](int32_t r) { return r >= dd.lbound() && r <= dd.ubound() ? dd(r) : 0.0f; };
    if (o.is_partial) {
        // the area's correction is its whole row's; each segment's row took it with the
        // stages its profile holds
        for (const uncoupled_interval& l : lin) {
            float x_in = 0.0f;
            for (const auto& [c, x] : o.v)
                if (x != 0.0f && mod_ccomp::sky_position(l.r, c) != 0) x_in += x * at(c);
            q.push_back(l.c_store * at(l.rs) - l.est + l.c_store * x_in / o.d_store);
        }
        return;
    }
    for (const uncoupled_interval& l : lin)
        q.push_back(l.c_store * at(l.rs) - l.est + l.c_own * (at(l.r) + at(l.r + 2)));
}

// Whether row and column rs of the assembled matrix hold nothing off the diagonal.
bool alone_on_diagonal(int32_t rs) {
    const int32_t n = mod_cbnd::nrow;
    for (int32_t j = 1; j <= n; ++j)
        if (j != rs && (skyget(rs, j) != 0.0f || skyget(j, rs) != 0.0f)) return false;
    return true;
}

// What structure k owes its tailwater reach (sized with the structures' linear terms).
reach_owed& owed_of(lateral_rows_work& w, int32_t k) {
    if (w.owed_a.size() < w.lin_a.size()) w.owed_a.resize(w.lin_a.size());
    return w.owed_a[static_cast<std::size_t>(k - 1)];
}

// The cap on structure k's backward draw out of its tailwater reach this step.
back_draw_cap& back_cap_of(lateral_rows_work& w, int32_t k) {
    const auto n = static_cast<std::size_t>(std::max<int32_t>(k, mod_data::l_weir_i_a.ubound()));
    if (w.back_cap_a.size() < n) w.back_cap_a.resize(n);
    return w.back_cap_a[static_cast<std::size_t>(k - 1)];
}

// The linear terms of structure k (1 <= k <= the structures of the model), with room for
// every headwater section interval of its evaluation s: made at the structure's first
// assembly, so that the assemblies after it allocate nothing, also when its flow starts
// later in the run.
std::vector<interval_lin>& lin_of(lateral_rows_work& w, int32_t k, const lw_un_rec& s) {
    std::vector<std::vector<interval_lin>>& lin_a = w.lin_a;
    if (static_cast<std::size_t>(k) > lin_a.size())
        lin_a.resize(static_cast<std::size_t>(std::max<int32_t>(k, mod_data::l_weir_i_a.ubound())));
    std::vector<interval_lin>& lin = lin_a[static_cast<std::size_t>(k - 1)];
    lin.reserve(std::max<std::size_t>(s.su.hw.node.size(), 1));
    return lin;
}

// The structure hands its 2D side what the network's rows took: a flow-form structure from a
// reach or a storage area into a 2D area, or from a 2D area into a storage area or a reach; a
// stage-form structure the flows of its openings.
bool lw_rows_to_2d(const lw_un_rec& s) {
    if (s.in.is_lat_stage && !lw_stage_with_openings(s)) return false;
    return (s.tw == lw_un_side::area_2d && (s.hw == lw_un_side::reach || s.hw == lw_un_side::storage_area)) ||
           (s.hw == lw_un_side::area_2d && (s.tw == lw_un_side::storage_area || s.tw == lw_un_side::reach));
}

// A storage area drained by a structure whose water leaves the model: the books take the
// outflow its row took (the evaluated flow moved by its linear term times the correction of
// the iteration the step ends with), not the evaluated flow alone, which the row only meets
// once the step has converged.
bool lw_rows_out_of_storage(const lw_un_rec& s) {
    return s.hw == lw_un_side::storage_area && s.tw == lw_un_side::outside;
}

float sum(const std::vector<float>& v) {
    float s = 0.0f;
    for (float x : v) s += x;
    return s;
}

// What structure s draws from its headwater section intervals at its evaluation (cfs).
float headwater_draw(const lw_un_rec& s) {
    const lw_calc& c = s.st.c;
    float draw = 0.0f;
    for (std::size_t j = 0; j + 1 < s.su.hw.node.size() && j < c.hw_cell_q.size(); ++j) draw += c.hw_cell_q[j];
    return draw;
}

// A structure whose lowest opening lies below the bed of its headwater reach (a culvert set
// under the channel, a crest below the bed) takes no more than the reach brings it: the flow
// entering its first headwater section interval at the start of the step. Its flow computed
// from the reach's stage assumes water standing above an opening the reach cannot hold water
// over; a larger draw takes the reach's sections below their beds, where the stage floor makes
// the water back (a culvert 3.6 ft below the bed took twice a small creek's flow). The
// structure's flows are to be scaled down to that bound, with no derivatives: the draw is then
// the bound, which the step's start fixes. Returns the ratio to scale them by (1: none).
float reach_draw_limit(const lw_un_rec& s) {
    // (the set-up's lowest opening too: the evaluation takes a crest under the bed at the bed,
    // where it still draws the film the stage floor keeps on it)
    const float lowest = std::min(s.st.elmin, s.su.elmin);
    if (s.su.hw.node.size() < 2 || !(lowest < 1.0e38f)) return 1.0f;
    const float draw = headwater_draw(s);
    if (!(draw > 0.0f) || !(draw < 1.0e38f)) return 1.0f;
    const Array1<float>& q = mod_ccomp::q;
    int32_t first = 0;
    float bed = undefined;
    for (std::size_t j = 0; j < s.su.hw.node.size(); ++j) {
        const int32_t i = mod_tepo::node2ics(s.su.hw.node[j]);
        if (i < q.lbound() || i > q.ubound() || i > mod_data::cvar_xs_a.ubound()) return 1.0f;
        if (j == 1) first = i - 1;
        bed = std::min(bed, mod_data::cvar_xs_a(i).z_min);
    }
    if (!(lowest < bed) || first < q.lbound()) return 1.0f;
    const float bound = std::max(q(first), 0.0f);
    if (!(draw > bound)) return 1.0f;
    return bound / draw;
}

// The same bound at a later iteration of a step that found the structure taking the whole flow
// (is_whole_draw), where the first section below it stood on the floor's film at the step's
// start (floor_film_depth): the rows
// hold that section at its floor (lateral_drained_rows), so the draw is held to what reaches
// it at the iteration, the flow entering its first headwater section interval (at the
// estimate the rows take, Qe = q + theta dq) less what the structure's intervals store over
// the step at the iteration's stages and less the part of the section's flow at the step's
// start the rows weigh in: held to the step's start alone, the draw took more than reached the
// section while the reach above it filled, and the dry section passed the difference up from
// the reach's end (0.04 cfs for hours, 0.28 % of a 12 cfs creek at 1e-4 ft). The value of the
// iteration before, with no derivatives, as the start's bound: the rows keep their form. Where
// the section below stood wet, the start's bound (reach_draw_limit). Returns the ratio to scale the structure's flows by (1: none).
float reach_reaching_limit(const rows_context& cx, const lw_un_rec& s) {
    const std::vector<int32_t>& node = s.su.hw.node;
    if (node.size() < 2 || !(cx.clock.dt_sec > 0.0f)) return reach_draw_limit(s);
    const float draw = headwater_draw(s);
    if (!(draw > 0.0f) || !(draw < 1.0e38f)) return 1.0f;
    const auto area = [&](float z, int32_t i) { return z > mod_data::cvar_xs_a(i).z_min ? csarea(z, i).area : 0.0f; };
    double stored = 0.0;  // ft^3 over the step
    float da_prev = 0.0f;
    int32_t first = 0, below = 0;
    for (std::size_t j = 0; j < node.size(); ++j) {
        int32_t i = mod_tepo::node2ics(node[j]);
        if (j == 0) {
            const int32_t second = mod_tepo::node2ics(node[1]);
            i = second - 1;
            first = i;
        }
        if (i < cx.z.lbound() || i > cx.z.ubound() || i > mod_data::cvar_xs_a.ubound() || i < 1) return reach_draw_limit(s);
        const bool is_below = j + 1 == node.size();
        if (is_below) below = i;
        const float da = is_below ? 0.0f : area(cx.z(i) + cx.dz(i), i) - area(cx.z(i), i);
        if (j >= 1) stored += 0.5 * (static_cast<double>(da_prev) + da) * mod_ccomp::dxequiv(i - 1);
        da_prev = da;
    }
    if (!(cx.z(below) - mod_data::cvar_xs_a(below).z_min < floor_film_depth())) return reach_draw_limit(s);
    const double reaching = static_cast<double>(cx.qe(first)) - stored / cx.clock.dt_sec -
                            (1.0 - static_cast<double>(cx.theta)) * cx.q(below);
    const float bound = static_cast<float>(std::max(reaching, 0.0));
    if (!(draw > bound)) return 1.0f;
    return bound / draw;
}

// A structure that gives its 2D tailwater a stage passes, over a step, the volume its area took
// in the step before, whatever the reach holds now. At long steps (15 minutes) that volume,
// taken under the stage the reach stood at before it gave anything up, exceeds what the reach
// can give: the flow entering the structure's first headwater section interval over the step
// and the water its intervals hold at the step's start. Passed whole, it
// drained those sections to their beds, the area then took nothing, and the swing grew from
// step to step until the solve failed. The volume given is held to that bound, once a step
// from the step's start; what it leaves stays in flight, owed to the steps after, so that
// every volume the area took leaves the reach. (Not for a structure with a breach, whose
// opening below the reach's bed the river's rows hold by their own rule; bounded there too, a
// breach below the river lost 0.05 % of the run's water.) Returns whether the volumes were
// scaled.
bool stage_give_limit(const rows_context& cx, lw_un_rec& s) {
    lw_stage_2d& g = s.stage;
    const float dt = cx.clock.dt_sec;
    const std::vector<int32_t>& node = s.su.hw.node;
    if (node.size() < 2 || !(dt > 0.0f)) return false;
    double give = 0.0;
    for (double v : g.vol_use) give += v;
    if (!(give > 0.0)) return false;
    double held = 0.0;  // water in the headwater section intervals (ft^3)
    float a_prev = 0.0f;
    int32_t first = 0;
    for (std::size_t j = 0; j < node.size(); ++j) {
        const int32_t i = mod_tepo::node2ics(node[j]);
        if (i < cx.z.lbound() || i > cx.z.ubound() || i > mod_data::cvar_xs_a.ubound()) return false;
        const float a = cx.z(i) > mod_data::cvar_xs_a(i).z_min ? csarea(cx.z(i), i).area : 0.0f;
        if (j >= 1) held += 0.5 * (static_cast<double>(a_prev) + std::max(a, 0.0f)) * mod_ccomp::dxequiv(i - 1);
        if (j == 1) first = i - 1;
        a_prev = std::max(a, 0.0f);
    }
    if (first < cx.q.lbound()) return false;
    const double bound = static_cast<double>(std::max(cx.q(first), 0.0f)) * dt + held;
    if (!(give > bound)) return false;
    const double r = bound / give;
    for (double& v : g.vol_use) v *= r;
    return true;
}

// What a structure out of a storage area draws from its tailwater reach when its flow runs
// backwards (the area below the reach): the tailwater section intervals' flows, which count
// the flow leaving the reach (cfs).
float reach_back_draw(const lw_un_rec& s) {
    const lw_calc& c = s.st.c;
    float draw = 0.0f;
    for (std::size_t j = 0; j + 1 < s.su.tw.node.size() && j < c.tw_cell_q.size(); ++j) draw += c.tw_cell_q[j];
    return draw;
}

// The most such a backward flow may draw in a step: what the reach brings its first tailwater
// section interval at the step's start (cfs; negative: no bound). The structure's flow from
// the two stages takes water the reach's sections do not hold: a 1,200 ft weir drew 334 cfs
// from a reach carrying 30 cfs, the sections along and below it sat at their beds, the stage
// floor made the water back and the iterations cycled.
// What the reach brings the first of the tailwater section intervals between the nodes node
// from above at the step's start (cfs, none when it runs back), or -1 where the section above
// them is not one of the reach's.
float first_interval_inflow(const rows_context& cx, const std::vector<int32_t>& node) {
    const int32_t first = mod_tepo::node2ics(node[1]) - 1;
    if (first < cx.q.lbound() || first > cx.q.ubound()) return -1.0f;
    return std::max(cx.q(first), 0.0f);
}

float reach_back_bound(const rows_context& cx, const lw_un_rec& s) {
    const std::vector<int32_t>& node = s.su.tw.node;
    if (node.size() < 2) return -1.0f;
    // Tailwater sections that start the step as shallow as a dry section stands (held at their
    // floors) carry no water the structure may take: what it drew from them their rows made up
    // from the reach's end, which took it as a negative outflow.
    bool is_dry = true;
    for (const int32_t n : node) {
        const int32_t i = mod_tepo::node2ics(n);
        is_dry = is_dry && i >= cx.z.lbound() && i <= cx.z.ubound() && cx.z(i) - cx.sections(i).z_min < head_dry_depth();
    }
    // (a reach a storage area heads draws its head's water from the area by its own rows: not
    // its first interval's inflow)
    // (node2ics gives a cross section number: the reach's cross sections are its range)
    const int32_t head = mod_tepo::node2ics(node.front());
    for (int32_t k = 1; k <= mod_cbnd::nrch; ++k)
        if (head >= mod_cbnd::icsu(k) && head <= mod_cbnd::icsd(k) && mod_data::reach(k).is_store_us) {
            if (is_dry && head == mod_cbnd::icsu(k)) return 0.0f;
            // (where the structure's area stands under the head's bed at the step's start: the
            // head shut, the reach's water below it reaches the structure alone)
            const int32_t st = s.in.hw.nst;
            const bool is_shut = st >= 1 && st <= mod_storage::zsa.ubound() &&
                                 mod_storage::zsa(st) < cx.sections(mod_cbnd::icsu(k)).z_min;
            return head > mod_cbnd::icsu(k) && is_shut ? pond_reach_draw_bound(cx, node, first_interval_inflow(cx, node))
                                                      : -1.0f;
        }
    return first_interval_inflow(cx, node);
}

// Whether an evaluation's tailwater intervals change with either side's stage.
bool has_slopes(const lw_calc& c) {
    for (std::size_t j = 0; j < c.tw_cell_q.size(); ++j)
        if (c.tw_cell_dq_tw[j] != 0.0f || c.tw_cell_dq_hw[j] != 0.0f) return true;
    return false;
}

// The tailwater section intervals' flows of a structure from a storage area into a reach,
// each with its changes with the segment's stage and the area's (times the stability factor
// dm), into t.
void store_reach_inflows(const lw_un_rec& s, float dm, std::vector<lw_reach_inflow>& t) {
    const lw_calc& c = s.st.c;
    for (std::size_t j = 0; j + 1 < s.su.tw.node.size() && j < c.tw_cell_q.size(); ++j)
        t.push_back({mod_tepo::node2ics(s.su.tw.node[j + 1]) - 1, c.tw_cell_q[j], dm * c.tw_cell_dq_tw[j],
                     dm * c.tw_cell_dq_hw[j]});
}

}  // namespace

void storage_to_reach_rows(const rows_context& cx, std::span<const lw_reach_inflow> t, int32_t rs, int32_t store) {
    const float th = cx.theta;
    for (const lw_reach_inflow& x : t) {
        const int32_t r = headwater_rows(cx, {x.i, x.ql, x.dq_own, x.dq_store}, th);
        drop_row_books(x.i);  // (its flow changes with the storage area's stage too)
        // (the storage area's books take what this row leaves: store_rows_keep)
        if (store >= 1) store_coupled_segment(store, x.i);
        const float dx = mod_ccomp::dxequiv(x.i);
        // the segment's flow with the storage area's stage
        skyadd(th * x.dq_store / dx, r, rs);
        // the storage area's outflow, the negative of what leaves the segment, with the
        // segment's stages
        const float h = -th * 0.5f * x.dq_own;
        skyadd(h, rs, r);
        skyadd(h, rs, r + 2);
    }
}

void storage_to_reach_uncoupled(const rows_context& cx, std::span<const lw_reach_inflow> t, int32_t rs,
                                std::vector<uncoupled_interval>& lin, int32_t store) {
    const float th = cx.theta;
    lin.clear();
    for (const lw_reach_inflow& x : t) {
        const int32_t r = headwater_rows(cx, {x.i, x.ql, x.dq_own, x.dq_store}, th);
        // The storage area's part reaches the row after the solve: the row keeps no books of
        // it, but from an area joined by structures alone (store), whose part enters the right
        // side as a known inflow (latspw_storage_terms), where the books take it with the
        // flow's terms in the segment's own stages.
        Array1<mod_ccomp::continuity_link>& links = mod_ccomp::continuity_link_a;
        mod_ccomp::continuity_link* l =
            store >= 1 && links.allocated() && x.i >= links.lbound() && x.i <= links.ubound() ? &links(x.i) : nullptr;
        if (l != nullptr && l->is_live && (l->store == 0 || l->store == store)) {
            l->store = store;
            l->is_whole = true;
        } else {
            drop_row_books(x.i);
        }
        lin.push_back({x.i, r, rs, -th * x.dq_store, th * 0.5f * x.dq_own, 0.0f});
    }
}

bool storage_reach_coupled(const rows_context& cx, std::span<const lw_reach_inflow> t, int32_t rs) {
    for (const lw_reach_inflow& x : t) {
        const int32_t r = cx.irowz(x.i);
        for (const auto& [i, j] : {std::pair{r, rs}, std::pair{rs, r}, std::pair{rs, r + 2}})
            if (mod_ccomp::sky_position(i, j) == 0) return false;
        // The storage area's row is added to the upstream row of a reach that starts at it
        // (usb457), and with it the storage area's outflow's terms in the segment's stages.
        for (int32_t k = 1; k <= mod_cbnd::nrch; ++k) {
            if (!mod_data::reach(k).is_store_us || usb_store_row(k) != rs) continue;
            const int32_t u = cx.irowz(mod_cbnd::nodeu(k)) - 1;
            if (mod_ccomp::sky_position(u, r) == 0 || mod_ccomp::sky_position(u, r + 2) == 0) return false;
        }
    }
    return true;
}

void reach_owed_rows(const rows_context& cx, const reach_owed& o) {
    const float dt_sec = cx.clock.dt_sec;
    for (std::size_t n = 0; n < o.ics.size() && n < o.vol.size() && dt_sec > 0.0f; ++n) {
        const int32_t i = o.ics[n];
        if (i < 1 || i > cx.irowz.ubound() || o.vol[n] == 0.0) continue;
        const float q = static_cast<float>(o.vol[n] / dt_sec);
        if (o.booked_store > 0) add_booked_inflow(cx, i, cx.irowz(i), q / mod_ccomp::dxequiv(i));
        else cx.b(cx.irowz(i)) += q / mod_ccomp::dxequiv(i);
        mod_un_data::q_lat_ics_a(i) += q;
    }
}

bool section_feeds_draw_into_2d(int32_t ics) {
    for (int32_t k = 1; k <= mod_data::l_weir_i_a.ubound(); ++k) {
        const lw_un_rec* s = lw_un_rec_if_set_up(k);
        if (s == nullptr || s->hw != lw_un_side::reach || s->tw != lw_un_side::area_2d || !lw_rows_to_2d(*s)) continue;
        const std::vector<int32_t>& node = s->su.hw.node;
        for (std::size_t j = 0; j + 1 < node.size(); ++j)
            if (mod_tepo::node2ics(node[j + 1]) - 1 == ics) return true;
    }
    return false;
}

iw_un_env network_env(const step_clock& clock, int32_t ibc) {
    iw_un_env env;
    env.clock = &clock;
    env.csarea = [](float z, int32_t ics) {
        const csarea_values v = csarea(z, ics);
        return iw_section_area{v.area, v.topwidth, v.alpha};
    };
    env.store_water = [ibc](int32_t s, float q, float z_floor) { return store_water_share(s, ibc, q, z_floor); };
    return env;
}

void latspw(const rows_context& cx, lateral_rows_work& w, int32_t ibc, int32_t iter, double time) {
    const float dt_sec = cx.clock.dt_sec;
    const ibc_con_rec& con = varo_ibc::ibc_con(ibc);
    const int32_t ns = con.node_num;
    const int32_t k = ns >= 1 && ns <= mod_data::node_a.ubound() ? mod_data::node_a(ns).type_pt : 0;
    if (ns < 1 || ns > mod_data::node_a.ubound() || k < 1 || k > mod_data::l_weir_i_a.ubound())
        mod_writ::error_stop({"The lateral structure " + rtrim(con.con_name) + " has no structure record (node " +
                                  std::to_string(ns) + ").",
                              "The computation cannot continue."});
    l_weir_i& rec = mod_data::l_weir_i_a(k);
    lw_un_rec& s = lw_un_rec_of(k);
    const float th = cx.theta;

    // 2. The structure's flows by the network, with the stability factor on the derivatives.
    const stab_factor_values stab = stab_factors(ibc);
    const float dm = stab.dwfstab;
    wl_un_args a;
    a.nsec = ns;
    a.ibc = ibc;
    a.time = static_cast<float>(time);
    a.iter = iter;
    a.theta = th;
    a.dt = dt_sec;
    // (a property of the plan: asked once a step, not at every iteration) the structures
    // joining a storage area this one draws from to reaches, where it enters a reach
    const bool is_store_to_reach = s.hw == lw_un_side::storage_area && s.tw == lw_un_side::reach;
    const int32_t joins = iter == 0 && is_store_to_reach ? weir_joined_structures(s.in.hw.nst) : 0;
    if (iter == 0) s.is_pond_weir = joins >= 2;
    float qc = wl_un(mod_tepo::job_c, a, rec, s, network_env(cx.clock, ibc), 0.0f);
    if (iter == 0) s.is_whole_draw = false;
    if (s.hw == lw_un_side::reach && (s.tw == lw_un_side::storage_area || s.tw == lw_un_side::outside) &&
        !(qc == 0.0f || qc >= 1.0e38f)) {
        const float r = iter >= 1 && s.is_whole_draw ? reach_reaching_limit(cx, s) : reach_draw_limit(s);
        if (iter == 0) s.is_whole_draw = r < 1.0f;
        if (r < 1.0f) {
            // the evaluation and its results records scaled together, so that the books take
            // the flow the rows take (no tailwater reach: no flow of one to record)
            lw_q_sum_scale(s.l, s.st.c, s.o, r);
            qc = s.st.c.q_total;
            lw_un_results(mod_tepo::job_c, ibc, rec, s, 0.0f);
        }
    }
    if (s.hw == lw_un_side::storage_area && s.tw == lw_un_side::reach) {
        // A backward draw out of the reach beyond what the reach brings (the bound taken at the
        // step's first iteration, from its start) is held to that bound: the flows scaled to the
        // bound with their changes with the stages, so that the rows still see the draw fall
        // with the reach's stage (with none the reach's stages and the area's overshoot from one
        // iteration to the next). A draw within the bound passes as the structure gives it. (A
        // draw raised to the bound once it had exceeded it, its changes with the stages scaled
        // up with it, left a pond between two long weirs a flow its stages did not give: the
        // scale grew as the draw fell towards a level pond, 30 cfs became 210 with its changes
        // seven times the weir's, and where the draw reached nought the 210 cfs vanished at
        // once; the pond swung by 0.3-0.5 ft every ninth iteration and every step ended at the
        // iteration limit.)
        back_draw_cap& cap = back_cap_of(w, k);
        if (iter == 0) cap.bound = reach_back_bound(cx, s);
        const float draw = qc == 0.0f || qc >= 1.0e38f ? 0.0f : reach_back_draw(s);
        if (cap.bound >= 0.0f && draw > cap.bound) {
            lw_q_sum_scale(s.l, s.st.c, s.o, cap.bound / draw, lw_slopes_kept::both);
            qc = s.st.c.q_total;
            lw_un_results(mod_tepo::job_c, ibc, rec, s, 0.0f);
        }
    }
    const bool is_give_bound = iter == 0 && s.in.is_lat_stage && s.hw == lw_un_side::reach && !lw_rows_to_2d(s) && !rec.is_breach;
    const std::vector<double> given = is_give_bound ? s.stage.vol_use : std::vector<double>{};
    if (is_give_bound && stage_give_limit(cx, s)) {
        // (the area's take in the step, with its change with the stage, stays as it was)
        const float dt = cx.clock.dt_sec;
        std::vector<float> q(s.stage.vol_use.size());
        for (std::size_t j = 0; j < q.size(); ++j)
            q[j] = j < s.st.c.q_weir_sta.size() && j < given.size()
                       ? s.st.c.q_weir_sta[j] - static_cast<float>((given[j] - s.stage.vol_use[j]) / dt)
                       : static_cast<float>(s.stage.vol_use[j] / dt);
        lw_stage_take(rec, s, q);
        qc = s.st.c.q_total;
        lw_un_results(mod_tepo::job_c, ibc, rec, s, 0.0f);
    }
    const lw_calc& c = s.st.c;

    int32_t last_i = 0;
    std::vector<interval_lin>& lin = lin_of(w, k, s);
    lin.clear();
    if (is_store_to_reach) {
        // What the storage area gave the reach beyond the reach's rows in the last step, where
        // the two are not coupled, enters the reach in this one, whatever the structure passes now.
        reach_owed& o = owed_of(w, k);
        o.lin.clear();
        if (iter == 0) {
            o.is_best_set = false;  // a new step: no best iteration of it yet
            o.booked_store = joins > 0 ? s.in.hw.nst : 0;
        }
        reach_owed_rows(cx, o);
    }
    // a flow-form structure from a reach or a storage area into a 2D area, or from a 2D area
    // into a storage area: the area takes what the network's rows took; a stage-form weir from
    // a reach: the river gives up what its rows took of the area's take
    const bool is_stage_weir =
        s.in.is_lat_stage && s.hw == lw_un_side::reach && !lw_stage_with_openings(s) && !rec.is_breach;
    if (lw_rows_to_2d(s) || lw_rows_out_of_storage(s) || is_stage_weir) {
        if (w.best_a.size() < w.lin_a.size()) w.best_a.resize(w.lin_a.size());
        best_rows& b = w.best_a[static_cast<std::size_t>(k - 1)];
        b.is_live = true;
        if (iter == 0) b.is_set = false;  // a new step: no best iteration of it yet
    }
    // A weir from such an area (is_pond_weir) standing level with the reach within its crest's
    // drowned limit carries no flow but keeps its changes with the stages: its rows stay, so the
    // area's row keeps the weir's slope where the flow vanishes (dropped there, the area's
    // correction took only its storage and the other weirs' slopes: a pond 0.0001 ft under its
    // weir's drowned limit rose 0.006 ft at the next solve, and fell back over eight iterations,
    // to the limit).
    const bool is_level_weir = qc == 0.0f && is_store_to_reach && s.is_pond_weir && has_slopes(c);
    if (is_level_weir || !(qc == 0.0f || qc >= 1.0e38f)) {
        auto ics = [](int32_t n) { return mod_tepo::node2ics(n); };
        const int32_t nst_tw = s.tw == lw_un_side::storage_area ? std::abs(con.elem_dn) : 0;
        if (s.hw == lw_un_side::reach && s.tw == lw_un_side::reach && !s.is_tw_weighted) {
            // C. Reach to reach along both sides: every stationing segment joins the reach
            // segment of its headwater section interval to that of its tailwater one.
            for (std::size_t j = 0; j < c.q_sta.size(); ++j) {
                const seg_terms t{ics(s.su.sta_new_hw_node[j]) - 1, c.q_sta[j], dm * c.dqdz_hw_sta[j],
                                  dm * c.dqdz_tw_sta[j]};
                const int32_t r = headwater_rows(cx, t, th);
                reach_tailwater_rows(cx, t, r, ics(s.su.sta_new_tw_node[j]) - 1, th);
                last_i = t.i;
            }
        } else if (s.hw == lw_un_side::reach) {
            // A (B with a tailwater at one node of a reach): the headwater section intervals.
            const int32_t kt = s.tw == lw_un_side::reach ? ics(s.su.tw.node.front()) : 0;
            const int32_t rs = nst_tw > 0 ? store_row_of(nst_tw, con) : 0;
            for (std::size_t j = 0; j + 1 < s.su.hw.node.size(); ++j) {
                const seg_terms t{ics(s.su.hw.node[j + 1]) - 1, c.hw_cell_q[j], dm * c.hw_cell_dq_hw[j],
                                  dm * c.hw_cell_dq_tw[j]};
                const int32_t r = headwater_rows(cx, t, th);
                lin.push_back({r, t.i, th * 0.5f * t.dh});
                if (kt > 0) reach_tailwater_rows(cx, t, r, kt, th);
                else if (rs > 0) storage_tailwater_rows(cx, t, r, nst_tw, rs, th);
                last_i = t.i;
            }
        } else if (s.hw == lw_un_side::area_2d && s.tw == lw_un_side::reach) {
            // F. From a 2D headwater into the tailwater reach: each tailwater section interval's
            // flow enters the reach segment it ends in, linearised in that segment's stages (the
            // tailwater sums count the flow leaving the tailwater side, their derivatives its
            // change with the tailwater stage); the area gives what these rows take.
            for (std::size_t j = 0; j + 1 < s.su.tw.node.size() && j < c.tw_cell_q.size(); ++j) {
                const seg_terms t{ics(s.su.tw.node[j + 1]) - 1, c.tw_cell_q[j], dm * c.tw_cell_dq_tw[j], 0.0f};
                const int32_t r = headwater_rows(cx, t, th);
                lin.push_back({r, t.i, -th * 0.5f * t.dh});
                last_i = t.i;
            }
        } else if (s.hw == lw_un_side::storage_area) {
            // D. Out of a headwater storage area.
            const int32_t rs = store_row_of(s.in.hw.nst, con);
            std::vector<lw_reach_inflow>& t = w.reach_inflow;
            t.clear();
            if (s.tw == lw_un_side::reach) store_reach_inflows(s, dm, t);
            const float d = th * dm * sum(c.hw_cell_dq_hw);
            cx.b(rs) -= qc;
            skyadd(d, rs, rs);
            lin.push_back({rs, 0, d, true});
            // Into a tailwater reach: what leaves the storage area enters the reach segments
            // along the structure, each tailwater section interval's flow the segment it ends
            // in, linearised in that segment's stages and the storage area's stage; the
            // storage area's outflow is linearised in the same tailwater stages. Over a matrix
            // profile without those couplings (the host's) each row takes its own stages, and
            // the storage area's part reaches the segments' rows once its row is done
            // (latspw_storage_terms, latspw_after_solve).
            if (s.tw == lw_un_side::reach) {
                // (the books of an area joined by structures alone follow the rows its
                // structures give: store_rows_keep)
                const int32_t booked = owed_of(w, k).booked_store;
                if (storage_reach_coupled(cx, t, rs)) {
                    storage_to_reach_rows(cx, t, rs, s.in.hw.nst);
                    if (booked > 0) store_books_of(booked).is_unbooked = true;  // (the segments' stages in its row)
                } else {
                    storage_to_reach_uncoupled(cx, t, rs, owed_of(w, k).lin, booked);
                    if (booked > 0) store_books_of(booked).is_uncoupled = true;
                }
                if (!t.empty()) last_i = t.back().i;
            }
        } else if (s.tw == lw_un_side::storage_area) {
            // E. Into a tailwater storage area from a 2D headwater (the tailwater sums count
            // the flow leaving the tailwater side).
            const int32_t rs = store_row_of(nst_tw, con);
            const float d = th * dm * sum(c.tw_cell_dq_tw);
            cx.b(rs) += qc;
            skyadd(d, rs, rs);
            lin.push_back({rs, 0, -d, true});
        }
    }

    // 5. The connection state of the step.
    if (iter == 0)
        connection_at_timen(ibc, con.con_id, con.con_type.substr(0, std::min<std::size_t>(2, con.con_type.size())),
                            last_i, 0.0f, con.elem_dn, 0.0f, qc, 0.0f, -1.0f);
}

bool latspw_flow_change(const lateral_rows_work& w, int32_t k, std::vector<float>& dq) {
    dq.clear();
    if (k < 1 || static_cast<std::size_t>(k) > w.lin_a.size()) return false;
    const std::vector<interval_lin>& lin = w.lin_a[static_cast<std::size_t>(k - 1)];
    lin_change(lin, dq);
    return !lin.empty();
}

void latspw_step_end(lateral_rows_work& w, bool is_fallback, float dt_sec) {
    std::vector<float> q;
    for (reach_owed& o : w.owed_a) {
        if (is_fallback && o.is_best_set) {
            q = o.best;
            o.ics = o.best_ics;
        } else {
            owed_flows(o, q);
            o.ics.clear();
            for (const uncoupled_interval& l : o.lin) o.ics.push_back(l.i);
        }
        o.vol.clear();
        for (std::size_t n = 0; n < o.ics.size() && n < q.size(); ++n)
            o.vol.push_back(static_cast<double>(q[n]) * static_cast<double>(dt_sec));
        o.lin.clear();
        o.is_best_set = false;
    }
    // Out of a storage area and the model: the step's books and results take the outflow the
    // area's row took at the iteration the step ends with (kept with that iteration's record).
    for (std::size_t n = 0; n < w.best_a.size() && n < mod_lw_un::rec_a.size(); ++n) {
        best_rows& b = w.best_a[n];
        if (!b.is_set || !lw_rows_out_of_storage(mod_lw_un::rec_a[n])) continue;
        const float dq = sum(b.dq);
        b.is_live = b.is_set = false;
        const auto k = static_cast<int32_t>(n + 1);
        if (dq == 0.0f || k > mod_qvx_best::l_weir_qvx_best_a.ubound() || k > mod_qvx_best::l_weir_qvx_a.ubound()) continue;
        const l_weir_qvx& kept = mod_qvx_best::l_weir_qvx_best_a(k);
        if (!(kept.flow_total < 1.0e38f)) continue;
        const bool leaves = kept.flow_total >= 0.0f;
        for (l_weir_qvx* r : {&mod_qvx_best::l_weir_qvx_a(k), &mod_qvx_best::l_weir_qvx_best_a(k)}) r->flow_total += dq;
        // and the storage area's own accounts of the flow
        const int32_t nst = mod_lw_un::rec_a[n].in.hw.nst;
        store_outflow_change(nst, dq);
        if (nst < 1 || nst > mod_qvx_best::store_qvx_a.ubound() || nst > mod_qvx_best::store_qvx_best_a.ubound()) continue;
        for (store_qvx* r : {&mod_qvx_best::store_qvx_a(nst), &mod_qvx_best::store_qvx_best_a(nst)}) {
            (leaves ? r->flow_out : r->flow_in) += leaves ? dq : -dq;
            r->flow_net -= dq;
        }
    }
}

void latspw_storage_terms(const rows_context& cx, lateral_rows_work& w) {
    for (reach_owed& o : w.owed_a) {
        o.is_alone = o.is_partial = false;
        o.v.clear();
        o.d_store = o.lin.empty() ? 0.0f : skyget(o.lin.front().rs, o.lin.front().rs);
    }
    // The storage area's outflow with the segments' stages of every such structure that draws
    // from it: each of them eliminates the area's stage with all of these, so that the area's
    // correction after the solve is the one its whole row gives, taken once (latspw_after_solve).
    for (reach_owed& o : w.owed_a) {
        if (o.lin.empty() || o.d_store == 0.0f) continue;
        const int32_t rs = o.lin.front().rs;
        std::vector<std::pair<int32_t, float>> all;
        for (const reach_owed& other : w.owed_a) {
            if (other.lin.empty() || other.lin.front().rs != rs) continue;
            for (const uncoupled_interval& l : other.lin)
                for (int32_t c : {l.r, l.r + 2}) {
                    auto it = std::find_if(all.begin(), all.end(), [c](const auto& e) { return e.first == c; });
                    if (it == all.end()) all.push_back({c, -l.c_own});
                    else it->second -= l.c_own;
                }
        }
        o.v = std::move(all);
    }
    for (reach_owed& o : w.owed_a) {
        if (o.lin.empty() || o.d_store == 0.0f) continue;
        const int32_t rs = o.lin.front().rs;
        const float d = o.d_store;
        // Its stage is eliminated when nothing else couples it and every segment's row of the
        // structures drawing from it holds the columns of the stages it depends on.
        // Where a row lacks some of them, the area's stage is eliminated with the stages the
        // rows hold, the rest owed (owed_flows): left to the area's own row, two weirs entering
        // the reach 1,000 ft apart from a 0.15 acre pond moved it 0.0003 ft an iteration.
        o.is_alone = alone_on_diagonal(rs);
        for (const reach_owed& other : w.owed_a)
            if (o.is_alone && !other.lin.empty() && other.lin.front().rs == rs)
                for (const uncoupled_interval& l : other.lin)
                    for (const auto& [c, x] : o.v)
                        if (x != 0.0f && mod_ccomp::sky_position(l.r, c) == 0) {
                            o.is_alone = false;
                            o.is_partial = true;
                        }
        const float dzs = cx.b(rs) / d;
        for (uncoupled_interval& l : o.lin) {
            // the storage area's correction its own row gives, into the segment's right side
            const float dx = mod_ccomp::dxequiv(l.i);
            l.est = l.c_store * dzs;
            if (o.booked_store > 0) {
                // The books of a segment of an area joined by structures alone take the area's
                // part at the area's correction after the solve (latspw_after_solve: where its
                // stage is eliminated, the one its whole row gives), as the segment's row does.
                add_booked_inflow(cx, l.i, l.r, l.est / dx);
                Array1<mod_ccomp::continuity_link>& links = mod_ccomp::continuity_link_a;
                if (links.allocated() && l.i >= links.lbound() && l.i <= links.ubound() && links(l.i).is_whole) {
                    links(l.i).c_tw -= l.c_store;
                    links(l.i).cz_tw -= l.est;
                }
            } else {
                cx.b(l.r) += l.est / dx;
            }
            if (!o.is_alone && !o.is_partial) continue;
            // and its part with the segments' stages, into the segment's stage columns
            for (const auto& [c, x] : o.v)
                if (x != 0.0f && (o.is_alone || mod_ccomp::sky_position(l.r, c) != 0))
                    skyadd(l.c_store * x / d / dx, l.r, c);
        }
    }
}

void latspw_after_solve(lateral_rows_work& w) {
    const Array1<float>& dd = mod_ccomp::dd;
    for (std::size_t n = 0; n < w.owed_a.size(); ++n) {
        const reach_owed& o = w.owed_a[n];
        if ((!o.is_alone && !o.is_partial) || o.lin.empty()) continue;
        const int32_t rs = o.lin.front().rs;
        if (rs < dd.lbound() || rs > dd.ubound()) continue;
        if (o.is_partial && o.booked_store > 0) {
            // The books of a segment take the area's part at its whole correction
            // (continuity_link::is_whole) less what the stages outside the segment's row gave
            // it, which the segment owes (owed_flows): what its row took.
            Array1<mod_ccomp::continuity_link>& links = mod_ccomp::continuity_link_a;
            for (const uncoupled_interval& l : o.lin) {
                if (!links.allocated() || l.i < links.lbound() || l.i > links.ubound() || !links(l.i).is_whole) continue;
                float x_out = 0.0f;
                for (const auto& [c, x] : o.v)
                    if (x != 0.0f && mod_ccomp::sky_position(l.r, c) == 0 && c >= dd.lbound() && c <= dd.ubound())
                        x_out += x * dd(c);
                links(l.i).cz_tw += l.c_store * x_out / o.d_store;
            }
        }
        // (once an area: every structure drawing from it holds the same terms)
        bool is_done = false;
        for (std::size_t m = 0; m < n; ++m)
            if ((w.owed_a[m].is_alone || w.owed_a[m].is_partial) && !w.owed_a[m].lin.empty() &&
                w.owed_a[m].lin.front().rs == rs)
                is_done = true;
        if (is_done) continue;
        float t = 0.0f;
        for (const auto& [c, x] : o.v)
            if (c >= dd.lbound() && c <= dd.ubound()) t += x * dd(c);
        mod_ccomp::dd(rs) -= t / o.d_store;
    }
}

double latspw_owed_af(const lateral_rows_work& w) {
    double v = 0.0;
    for (const reach_owed& o : w.owed_a)
        for (double x : o.vol) v += x;
    return v / 43560.0;
}

void latspw_keep_best(lateral_rows_work& w) {
    for (reach_owed& o : w.owed_a) {
        owed_flows(o, o.best);
        o.best_ics.clear();
        for (const uncoupled_interval& l : o.lin) o.best_ics.push_back(l.i);
        o.is_best_set = true;
    }
    for (std::size_t n = 0; n < w.best_a.size() && n < w.lin_a.size() && n < mod_lw_un::rec_a.size(); ++n) {
        best_rows& b = w.best_a[n];
        if (!b.is_live) continue;
        const std::vector<interval_lin>& lin = w.lin_a[n];
        const lw_un_rec& s = mod_lw_un::rec_a[n];
        lin_change(lin, b.dq);
        b.ics.clear();
        for (const interval_lin& l : lin) b.ics.push_back(l.i);
        b.st = s.st;
        b.o = s.o;
        b.is_set = true;
    }
}

bool latspw_best_rows(const lateral_rows_work& w, int32_t k, std::vector<float>& dq, std::vector<int32_t>& ics,
                      lw_un_rec& s) {
    dq.clear();
    ics.clear();
    if (k < 1 || static_cast<std::size_t>(k) > w.best_a.size()) return false;
    const best_rows& b = w.best_a[static_cast<std::size_t>(k - 1)];
    if (!b.is_set) return false;
    dq = b.dq;
    ics = b.ics;
    s.st = b.st;
    s.o = b.o;
    return true;
}

void latspw_lateral_sections(const lateral_rows_work& w, int32_t k, std::vector<int32_t>& ics) {
    ics.clear();
    if (k < 1 || static_cast<std::size_t>(k) > w.lin_a.size()) return;
    for (const interval_lin& l : w.lin_a[static_cast<std::size_t>(k - 1)]) ics.push_back(l.i);
}

void latspw_flow_change_taken(lateral_rows_work& w, int32_t k) {
    if (k >= 1 && static_cast<std::size_t>(k) <= w.lin_a.size()) w.lin_a[static_cast<std::size_t>(k - 1)].clear();
    if (k >= 1 && static_cast<std::size_t>(k) <= w.best_a.size()) w.best_a[static_cast<std::size_t>(k - 1)].is_live = false;
}

}  // namespace wep
