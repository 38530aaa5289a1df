// The four-point continuity and momentum rows of the reach segments of one Newton
// iteration, with the rules they carry (wetting fronts, upstream-leaning friction, the
// controls at the tops of steep stretches and the conditions they carry down). See
// network_segment_rows.h.
#include "network/network_segment_rows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/markers.h"
#include "core/state_reset.h"
#include "core/text.h"
#include "network/groundwater_rows.h"
#include "network/iteration_control.h"
#include "network/network_properties.h"
#include "network/network_rows_context.h"
#include "network/reach_2d_bnd.h"
#include "network/reach_end_control.h"
#include "network/skyline.h"
#include "services/mod_writ.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/run_options.h"
#include "state/shared_blocks.h"
#include "state/step_clock.h"
#include "state/topology.h"
#include "state/ungaged_puls.h"
#include "state/unsteady_arrays.h"
#include "state/unsteady_series.h"
#include "state/xs_tables.h"

namespace wep {

namespace {

// Quantities of one end of a segment, from the property lookup at Qe, Ze.
struct end_state {
    cvar_values p;      // properties at the section
    float q = 0.0f;     // flow estimate Qe (zero replaced by 1e-12 or 1e-10)
    float z = 0.0f;     // stage estimate Ze
    float c = 0.0f;     // total conveyance
    float phi = 1.0f;   // channel share of the conveyance
    float a = 0.0f;     // total flow area
    float da = 0.0f;    // total flow top width
    float dc = 0.0f;    // d(c)/dz
    float v = 0.0f;     // mean velocity
    float beta = 1.0f;  // momentum coefficient
    float sf = 0.0f;    // friction slope
    float fr = 0.0f;    // Froude number
    // the tables' change of the section's areas over the step, where the rows' linearised
    // storage is not that change (section_storage_change)
    bool is_linear_storage = true;
    float d_area_ch = 0.0f;  // channel area (ft2)
    float d_area_ob = 0.0f;  // overbank and storage areas (ft2)
};

// End quantities of section ics at node n. first: the first section of a reach
// (its zero flow becomes 1e-12 and its velocity keeps the zero flow); otherwise a
// downstream end, whose share, momentum coefficient and friction slope are only
// recomputed where their divisors are not zero (else the previous values stay).
void end_quantities(end_state& e, int32_t ics, int32_t n, float qe, float ze, bool first, bool checked, float g) {
    namespace cc = mod_ccomp;
    e.p = cvar_rows(qe, ze, ics);
    const cvar_values& p = e.p;
    e.z = ze;
    e.c = p.cch + p.cv;
    if (e.c != 0.0f) e.phi = p.cch / e.c;
    const float qc = e.phi * qe;
    const float qv = (1.0f - e.phi) * qe;
    e.a = p.ac + p.av;
    e.da = p.dac + p.dav;
    e.dc = p.dcc + p.dcv;
    float q = qe;
    if (q == 0.0f) {
        e.beta = 1.0f;
        q = first ? 1e-12f : 1e-10f;
        e.v = first ? 0.0f : q / e.a;
    } else {
        e.v = q / e.a;
        if (first || p.ac != 0.0f) {
            const float beta = (qv * qv / p.av + qc * qc / p.ac) / (q * q / e.a);
            e.beta = (checked && std::isnan(beta)) ? 1.0f : beta;
        }
    }
    e.q = q;
    if (e.c != 0.0f) e.sf = std::fabs(q) * q / (e.c * e.c);
    e.fr = (e.a <= 0.0f || e.a >= 1e38f) ? 0.0f : std::sqrt(q * q * p.topwidth / (g * e.a * e.a * e.a));
    // Results of the node for output and the iteration control.
    cc::vob(n) = qv / p.av;
    const float vc = p.ac != 0.0f ? qc / p.ac : undefined;
    cc::vch(n) = vc;
    cc::vavg(n) = e.v;
    cc::vel_total_a(n) = e.v;
    cc::vel_ch_a(n) = vc;
    cc::xstw(n) = p.dac + p.dav + p.ds;
}


// The storage of a section over the step in the continuity rows. The rows store the top
// widths of the lookup at the estimate times the stage change; the volume accounting
// counts the tables' areas at the stages. Between two rows of a table, and across a row in
// the channel, the two differ only by the curvature of the area lines, which the rows have
// always carried. Where the stage crosses the bank elevation or the storage elevation over
// the step (floodplains flooding and drying), the overbank or storage width jumps from
// nothing to the floodplain's and the product is far from the change of the areas: there
// the section's storage is the tables' own change of its areas between the two stages, so
// that the rows store the water the accounting counts.
// The table's straight line of the overbank (storage) area from the row below the bank
// (storage) elevation to the row above it starts above the elevation and holds the width
// of the whole interval: a stage that passes that row above changes the width again, by
// the part of the interval below the elevation. The pieces of the stages: at or below the
// elevation; above it, below that row; at or above that row (storage_zone).

// Narrows [lo, hi) to the stages on z's piece about elevation e and the table's first row
// above it.
inline void clip_to_zone(float z, float e, float row_above, float& lo, float& hi) {
    const float above_e = std::nextafter(e, std::numeric_limits<float>::infinity());
    if (z > e)
        lo = std::max(lo, above_e);
    else
        hi = std::min(hi, above_e);
    if (z >= row_above)
        lo = std::max(lo, row_above);
    else
        hi = std::min(hi, row_above);
}

// The stages of the step's end at point n of section ics that keep the rows' linearised
// storage, for the stage at the start of the step (mod_ccomp::storage_range; the same for
// every stage in it): those on its
// piece about both elevations; at a point whose floodplains have flooded or dried
// (storage_zone::is_switched, from then on) those between the same two rows of the table
// too, whose overbank widths change by much from row to row.
[[gnu::noinline]] void storage_range_update(int32_t ics, int32_t n) {
    namespace cc = mod_ccomp;
    const cc::storage_zone& s = cc::storage_zone_a(n);
    const float z = cc::z(n);
    float lo = -std::numeric_limits<float>::infinity(), hi = std::numeric_limits<float>::infinity();
    clip_to_zone(z, s.elv, s.elv_row_above, lo, hi);
    clip_to_zone(z, s.z_stor, s.z_stor_row_above, lo, hi);
    if (s.is_switched) {
        float piece_lo = 0.0f, piece_hi = 0.0f;
        storage_piece_bounds(z, ics, piece_lo, piece_hi);
        lo = std::max(lo, piece_lo);
        hi = std::min(hi, piece_hi);
    }
    cc::storage_range& r = cc::storage_range_a(n);
    r.lo = lo;
    r.hi = hi;
}

// A stage estimate of point n that left its range: a point not yet switched has crossed an
// elevation (its range was its piece about them) and is switched from then on, and so is
// its reach (mod_ccomp::storage_reach_switched_a).
[[gnu::noinline]] void storage_range_left(int32_t reach, int32_t n) {
    namespace cc = mod_ccomp;
    cc::storage_zone& s = cc::storage_zone_a(n);
    if (s.is_switched) return;
    s.is_switched = true;
    cc::storage_range_a(n) = cc::storage_range{};  // its range narrows to the table's rows
    if (cc::storage_reach_switched_a(reach) == 0) cc::storage_reach_switched_a(reach) = 1;
}

// Whether the rows' linearised storage holds at point n of section ics of reach `reach`:
// its stage estimate at the end of the step lies in the range of its stage at the start
// (the lookup's stage lies between them). A point whose stages keep within the banks keeps
// the linearised storage throughout. A stage estimate that is not a number keeps it too
// (the step fails on it).
inline bool is_storage_linear(int32_t reach, int32_t ics, int32_t n) {
    namespace cc = mod_ccomp;
    const cc::storage_range& r = cc::storage_range_a(n);
    const float z_old = cc::z(n);
    // every stage in a range has that range: it is looked up again only where the stage at
    // the start of the step has left it
    if (!(z_old >= r.lo && z_old < r.hi)) storage_range_update(ics, n);
    const float z_new = z_old + cc::dz(n);
    if (!(z_new < r.lo || z_new >= r.hi)) return true;
    storage_range_left(reach, n);
    return false;
}

// e's storage over the step at section ics, point n, where its stages lie on either side
// of the bank or the storage elevation; e.p: the lookup at z_lookup (its areas serve at the
// end of the step when z_lookup is that stage).
void nonlinear_storage_change(end_state& e, int32_t ics, int32_t n, float z_lookup) {
    const float z_old = mod_ccomp::z(n);
    const float z_new = z_old + mod_ccomp::dz(n);
    const bool rising = z_new >= z_old;
    const float z_lo = rising ? z_old : z_new, z_hi = rising ? z_new : z_old;
    const bool is_new_known = z_lookup == z_new;
    const table_area_values known{e.p.ac, e.p.av, e.p.s};
    table_area_values lo = rising || !is_new_known ? table_areas(z_lo, ics) : known;
    const table_area_values hi = !rising || !is_new_known ? table_areas(z_hi, ics) : known;
    // The storage area begins above its elevation with the value of the table's straight
    // line there (above 0 where the elevation lies between two rows): the water stored from
    // that elevation up is the line's rise from it, as the widths the rows take there say,
    // not the step at the elevation. The step itself the volume accounting counts at once:
    // the rows owe it to the next step (storage_owed_at_step_end). (The overbank area rises
    // from none at its elevation, and the value just above it is next to nothing.)
    const cvar_xs& t = mod_data::cvar_xs_a(ics);
    if (!(z_lo > t.elv) && z_hi > t.elv) lo.av = table_areas(std::nextafter(t.elv, 1e38f), ics).av;
    if (!(z_lo > t.z_stor) && z_hi > t.z_stor) lo.s = table_areas(std::nextafter(t.z_stor, 1e38f), ics).s;
    const float d_ch = hi.ac - lo.ac, d_ob = (hi.av - lo.av) + (hi.s - lo.s);
    e.d_area_ch = rising ? d_ch : -d_ch;
    e.d_area_ob = rising ? d_ob : -d_ob;
}

// Whether e's storage is linearised (e.is_linear_storage), and its storage over the step
// where it is not. A plan with 2D areas, on-demand tables or a finite-volume network, and
// the parts of a Modified Puls reach, keep the rows' linearised, centred storage: the
// structures and reach ends into the areas book what they pass from those rows, from step
// to step and over restarts (is_tables off).
inline void section_storage_change(end_state& e, bool is_tables, int32_t reach, int32_t ics, int32_t n, float z_lookup) {
    if (!is_tables) return;  // (e keeps is_linear_storage from its start)
    e.is_linear_storage = is_storage_linear(reach, ics, n);
    if (!e.is_linear_storage) nonlinear_storage_change(e, ics, n, z_lookup);
}

// Whether every point n_first..n_last of a reach none of whose points is switched keeps the
// rows' linearised storage over the step's estimate: its stage at the start of the step and
// its estimate at the end both lie on its piece below its elevations, at or under
// mod_ccomp::storage_top_a (is_storage_linear would find the same at each point; a stage
// that is not a number fails here and is left to it). One pass over the reach instead of
// a test per point in the segment loop: a reach whose stages keep under its banks pays
// nearly nothing for the tables' storage.
bool is_reach_under_elevations(int32_t n_first, int32_t n_last) {
    namespace cc = mod_ccomp;
    const float* __restrict const z = &cc::z(n_first);
    const float* __restrict const dz = &cc::dz(n_first);
    const float* __restrict const top = &cc::storage_top_a(n_first);
    const int32_t count = n_last - n_first + 1;
    int32_t under = 1;
    // (without a branch, so the compiler can test several points at once)
    for (int32_t k = 0; k < count; ++k) {
        const float z_old = z[k], z_new = z_old + dz[k];
        under &= static_cast<int32_t>(z_old <= top[k]) & static_cast<int32_t>(z_new <= top[k]);
    }
    return under != 0;
}

// Whether the rows of reach `reach` store the tables' change of the areas where a stage
// crosses an elevation (section_storage_change).
inline bool is_table_storage(int32_t reach) {
    return reach > 0 && !mod_data::is_q2d && !mod_cxs::is_xs_tab && !mod_q1d::is_q1d && mod_ccomp::storage_range_a.allocated();
}

// Whether the continuity rows of the plan's reaches take nothing but their end flows, their
// storage, the water they owe and the lateral inflows (mod_un_data::q_lat_ics_a): no
// structure, storage area, pump, rating curve or volume check writes into them (a segment
// that loses water to the ground keeps no books: storage_zone::is_groundwater).
inline bool is_books_plan() {
    return mod_un_data::kib_total < 1 && mod_ibc::nibc < 1 && mod_storage::nsa < 1 && mod_data::job_c_sav.num_l_weir < 1 &&
           mod_pump::num_pump < 1 && !mod_ccomp::is_dq_error_fix && !mod_misc::is_rating_xsec;
}

// Whether the plan's segment rows take the wetting-front marks (front_marked): no structure,
// interior boundary or storage area rewrites them after the segment rows (their rows keep
// their own books of the points).
inline bool is_front_marks_plan() { return mod_un_data::kib_total < 1 && mod_ibc::nibc < 1 && mod_storage::nsa < 1; }

// Storage of end e of a segment over the step, per unit of its equivalent length dxe:
// the linearised t * dz, or the tables' change of its areas over the channel and overbank
// lengths.
inline float end_storage(const end_state& e, float t, float dz, float dxc, float dxv, float dxe) {
    return e.is_linear_storage ? t * dz : (e.d_area_ch * dxc + e.d_area_ob * dxv) / dxe;
}

// The storage of the continuity row of a segment (sections i, i+1 at points n, n+1) per
// unit of its equivalent length dxe: each end's share (s1, s2) and the widths of their
// stage derivatives (t1, t2). The four-point rows book half of each point's storage in
// each of the two segments beside it; a point ahead of a wetting front books it whole in
// the segment above it (see the wetting fronts below), and where the friction leans upstream
// a share of it (see the leaning storage below). up_moved: the share of the half-cell of the
// segment's first point in this segment that leaves this row (1: the whole, such a point);
// dn_takes: the share of the half-cell of the segment's last point in the segment below
// (over that segment's lengths) that joins this row. Every point's storage stays booked
// once over the reach, so the rows keep the reach's volume.
struct row_storage {
    float s1 = 0.0f, s2 = 0.0f;  // storage of the ends over the step (ft2, per unit of dxe)
    float t1 = 0.0f, t2 = 0.0f;  // their widths (ft)
};
inline row_storage segment_storage(const end_state& e1, const end_state& e2, int32_t i, int32_t n, float up_moved, float dn_takes,
                                   float dxc, float dxv, float dxe) {
    namespace cc = mod_ccomp;
    const cvar_values& p1 = e1.p;
    const cvar_values& p2 = e2.p;
    row_storage s;
    s.t1 = (p1.dac * dxc + (p1.ds + p1.dav) * dxv) / dxe;
    s.t2 = (p2.dac * dxc + (p2.ds + p2.dav) * dxv) / dxe;
    s.s1 = end_storage(e1, s.t1, cc::dz(n), dxc, dxv, dxe);
    s.s2 = end_storage(e2, s.t2, cc::dz(n + 1), dxc, dxv, dxe);
    if (up_moved >= 1.0f) {
        s.s1 = 0.0f;
        s.t1 = 0.0f;
    } else if (up_moved > 0.0f) {
        s.s1 *= 1.0f - up_moved;
        s.t1 *= 1.0f - up_moved;
    }
    if (dn_takes > 0.0f) {
        const float dxc2 = mod_cxs::slgch(i + 1), dxv2 = mod_cxs::slgv(i + 1);
        const float t2b = (p2.dac * dxc2 + (p2.ds + p2.dav) * dxv2) / dxe;
        s.s2 += dn_takes * end_storage(e2, t2b, cc::dz(n + 1), dxc2, dxv2, dxe);
        s.t2 += dn_takes * t2b;
    }
    return s;
}

// ---- Wetting fronts over shallow flow
// The four-point rows book half of each point's storage in each of the two segments beside
// it. Ahead of a wetting front over a shallow base flow that centring fails: the rows take
// from the point below a rising one what the half of the rise booked in their segment needs,
// and that point falls though more water reaches it than leaves it, down to its floor, while
// its flow turns back. Where that happens to a point (mod_ccomp::storage_upstream_a,
// is_centring_failed) its storage is booked whole in the row of the segment above it, from
// which its water arrives; and so is the storage of the point above it, the front's head,
// whose rise would else draw on the same row. Every point's storage stays booked once over
// the reach, so the rows keep the reach's volume.

// Whether the centred storage of the rows has failed at point m (section ics_m) of a reach
// whose last point is m_last: over the step's estimate its stage falls while the stage of
// the point above it rises, each beyond their round-off, the water running down at the
// point above, m - 1, at the start of the step, and more water reaches m from above than
// leaves it below (the flows of m - 1 and m + 1 at the estimate): its two
// half-segments gain water and its stage still falls, which only the centring does (summing
// the two rows beside m, its fall is what the rises beside it take beyond the water that
// arrives). The reach's last point has only its half-segment above it, whose water leaves
// by the point's own flow (m's flow in place of m + 1's): there the front's head above it
// is marked, and the last segment's row stores the last point alone (the end of an inflow
// reach at a junction, drawn down ahead of a front arriving there). The flows at m and
// m + 1 at the start of the step may run either way: a point that an earlier step of the
// front drained may have its flow turned back, and the rows then draw on it the more. The
// measure of a front over shallow water: the depth at m under 0.7 of the depth above it; no
// structure between the points. The fall itself is measured against round-off only: a fall
// held to a share of the depth over the step would leave the front unmarked at short steps,
// whose falls are as short as they are, while the rows draw the point down over the steps
// all the same (to its floor, its flow turned back).
bool is_centring_failed(const rows_context& cx, int32_t m, int32_t ics_m, int32_t m_last) {
    namespace cc = mod_ccomp;
    constexpr float noise = 16.0f * std::numeric_limits<float>::epsilon();
    if (!(cx.dz(m) < 0.0f && cx.dz(m - 1) > 0.0f) || m > m_last) return false;
    if (!(-cx.dz(m) > noise * std::fabs(cx.z(m)) && cx.dz(m - 1) > noise * std::fabs(cx.z(m - 1)))) return false;
    if (!(cx.q(m - 1) > 0.0f)) return false;
    const float theta = cx.theta;
    const int32_t below = m < m_last ? m + 1 : m;
    const float q_in = cx.q(m - 1) + theta * cx.dq(m - 1), q_out = cx.q(below) + theta * cx.dq(below);
    if (!(q_in - q_out > noise * std::fabs(q_in))) return false;
    const float depth = cx.z(m) - cx.sections(ics_m).z_min;
    const float depth_above = cx.z(m - 1) - cx.sections(ics_m - 1).z_min;
    if (!(depth < 0.7f * depth_above)) return false;
    return !is_structure_after(ics_m - 1) && !is_structure_after(ics_m);
}

// Whether friction holds the flow between two ends a, b over length dxe: the depth of a
// disturbance settles back to the flow's normal depth within a fraction of the length
// (DXE |dSf/dz| / (2 |1 - Fr^2|) above 2, |dSf/dz| summed over the ends, Fr^2 their mean).
// There the water runs as its friction lets it, the rise of a point reaches the points
// below it only by the water that arrives, and the rows' centred storage is what turns the
// point below a rising one down. Deeper flows carry a rise ahead by their waves, and keep
// the centred rows.
bool is_friction_held(const end_state& a, const end_state& b, float dxe) {
    if (!(a.c > 0.0f && b.c > 0.0f && a.sf > 0.0f && b.sf > 0.0f)) return false;
    const double dsf_dz = static_cast<double>(a.sf) * a.dc / a.c + static_cast<double>(b.sf) * b.dc / b.c;
    const double c = std::fabs(1.0 - 0.5 * (static_cast<double>(a.fr) * a.fr + static_cast<double>(b.fr) * b.fr));
    return dxe * dsf_dz > 4.0 * c;
}

// Whether the last point of the segment from section i, point n, of reach `reach` (last
// point node_last) is newly marked ahead of a wetting front over the step's estimate (the
// point ahead of the front, or the front's head above it): the point for the rest of the
// step (mod_ccomp::storage_upstream_a), its reach with it (storage_front_reach_a). The
// reach keeps the books of the owed water from then on, as where a stage crosses an
// elevation: the moved storage is the linearised one, and the books take in what the rows
// let through beyond the accounting's change (storage_owed_at_step_end). The point's own
// storage stays the linearised one unless its stage crosses an elevation: the tables'
// change of the areas between their rows, against the rows' linearised derivatives, keeps
// the iterations of a steep channel's start-up from converging.
[[gnu::noinline]] bool front_marked(const rows_context& cx, const end_state& e1, const end_state& e2, int32_t reach, int32_t i, int32_t n,
                                    int32_t node_last, float dxe) {
    namespace cc = mod_ccomp;
    if (cc::storage_upstream_a(n + 1) != 0) return false;
    if (!((is_centring_failed(cx, n + 1, i + 1, node_last) && is_friction_held(e1, e2, dxe)) ||
          (is_centring_failed(cx, n + 2, i + 2, node_last) && is_friction_held(e2, e2, dxe))))
        return false;
    cc::storage_upstream_a(n + 1) = 1;
    cc::storage_front_reach_a(reach) = 1;
    if (cc::storage_reach_switched_a(reach) == 0) cc::storage_reach_switched_a(reach) = 1;
    return true;
}

// How the segment's averaged friction slope, by the method the momentum residual takes,
// moves with each end's conveyance, relative to the arithmetic mean's half share (1 for the
// arithmetic mean): multipliers of the friction terms of the momentum row's stage
// derivatives, which are written for the arithmetic mean.
struct friction_weights {
    float k1 = 1.0f, k2 = 1.0f;
    float q1 = 1.0f, q2 = 1.0f;  // the same for each end's flow
};
friction_weights conveyance_weights(int32_t method, const end_state& e1, const end_state& e2) {
    friction_weights w;
    const double s1 = e1.sf, s2 = e2.sf;
    auto harmonic = [&] {
        const double sum = s1 + s2;
        if (sum == 0.0 || (s1 < 0.0) != (s2 < 0.0)) return;
        w.q1 = w.k1 = static_cast<float>(4.0 * s2 * s2 / (sum * sum));
        w.q2 = w.k2 = static_cast<float>(4.0 * s1 * s1 / (sum * sum));
    };
    switch (method) {
        case 1: {
            // SF = r|r|, r = (Q1 + Q2)/(K1 + K2): dSF/dKi = -2 SF/(K1 + K2), against the
            // arithmetic mean's -SFi/Ki.
            const double ksum = static_cast<double>(e1.c) + e2.c;
            if (ksum == 0.0 || s1 == 0.0 || s2 == 0.0) break;
            const double r = (static_cast<double>(e1.q) + e2.q) / ksum;
            const double sf = r * std::fabs(r);
            w.q1 = static_cast<float>(2.0 * std::fabs(r) / ksum * e1.q / s1);
            w.q2 = static_cast<float>(2.0 * std::fabs(r) / ksum * e2.q / s2);
            w.k1 = static_cast<float>(2.0 * sf / ksum * e1.c / s1);
            w.k2 = static_cast<float>(2.0 * sf / ksum * e2.c / s2);
            break;
        }
        case 2:
            break;
        case 3: {
            if (s1 == 0.0 || s2 == 0.0) break;
            const double gm = std::sqrt(std::fabs(s1 * s2)) * (s1 < 0.0 ? -1.0 : 1.0);
            w.q1 = w.k1 = static_cast<float>(gm / s1);
            w.q2 = w.k2 = static_cast<float>(gm / s2);
            break;
        }
        case 4:
            harmonic();
            break;
        default:
            if (!(s2 < 0.0 || s2 > s1)) harmonic();
            break;
    }
    return w;
}

// Friction of a segment whose cross sections lie far apart for its flow: where the distance
// over which the flow's depth settles back to its normal depth after a disturbance (about
// (1 - Fr^2) / |dSf/dy|) is short against the segment, the centred friction of the
// four-point rows leaves a disturbance alternating from section to section undamped (a
// steep stretch at the plan's spacing, a drawdown to a drop): depths zig-zag and the
// iterations find roots far from the flow. The centring is kept until the depths of the
// segment's run of sections have alternated from section to section under it (see
// `friction_may_lean`), and after that while
//   phi = DXE |dSf/dz| / (2 |1 - r Fr^2|)
// (|dSf/dz| summed over the two ends, Fr^2 their mean, r the inertia reduction) is at most 2,
// where the alternating disturbance shrinks at least threefold from section to section. A
// short spacing for the flow alone (phi above 2) does not make the centred rows fail: they
// damp the alternation by (2 - phi)/(2 + phi) a section, and many plans run right there.
// Above it, in a run whose depths have alternated, the friction leans towards the section the
// flow's disturbances come from (the upstream end where the segment is subcritical): the
// friction slope is (1 - 2 psi) Sf1 + 2 psi Sf (Sf the method's mean, psi the mean's share,
// falling from 1/2 with phi), and the row's friction derivatives are those of that slope. A
// supercritical segment (1 - Fr^2 < 0 with the inertia terms in full) has no solution the
// network's one condition at each end can pick out: its inertia terms are reduced away, as
// the Froude-number reduction does at and above its largest Froude number. Segments with
// flow against the reach or without conveyance keep the rows' own terms.
struct upwind_friction {
    float sf = 0.0f;           // friction slope of the segment
    float fr_red = 1.0f;       // inertia reduction of the segment
    bool is_upwinded = false;  // the friction leans to one end
    friction_weights w;        // multipliers of the friction derivatives (1: the centred rows)
};
constexpr double centred_friction_limit = 2.0;
// The measure phi of how strongly friction holds a segment's flow against the inertia left to
// it, c (1 - r Fr^2, or 1 for friction alone): half the segment's length times the stage
// derivative of the two ends' friction slopes, over c.
inline double friction_measure(const end_state& e1, const end_state& e2, float dxe, double c) {
    const double dsf_dz = static_cast<double>(e1.sf) * e1.dc / e1.c + static_cast<double>(e2.sf) * e2.dc / e2.c;
    return dxe * dsf_dz / (2.0 * c);
}
// The Froude number above which a section's flow counts as critical where the supercritical
// controls are decided (the flow leaving a control, a section in a stretch that ends in a jump).
constexpr float critical_froude = 0.99f;
// The friction of a segment leaning towards one end (the downstream end where `downstream`,
// else the upstream end) for the measure phi above the limit: the share of the mean (the
// leaning end takes the rest) is 1/2 at the limit, falling towards 1/(2 phi), at which the
// alternating disturbance dies within one section, as 1/(2 phi) + (1/2 - 1/(2 phi_0))
// (phi_0/phi)^2.
double lean_share(double phi) {
    const double lim = centred_friction_limit;
    return 0.5 / phi + (0.5 - 0.5 / lim) * (lim / phi) * (lim / phi);
}
void lean_friction(upwind_friction& u, const end_state& e1, const end_state& e2, float sf, double psi, bool downstream) {
    u.is_upwinded = true;
    const friction_weights mw = conveyance_weights(mod_tepo::sftype, e1, e2);
    const double a = 1.0 - 2.0 * psi, m = 2.0 * psi;
    const double a1 = downstream ? 0.0 : a, a2 = downstream ? a : 0.0;
    u.sf = static_cast<float>((downstream ? a * e2.sf : a * e1.sf) + m * sf);
    u.w.q1 = static_cast<float>(2.0 * a1 + m * mw.q1);
    u.w.k1 = static_cast<float>(2.0 * a1 + m * mw.k1);
    u.w.q2 = static_cast<float>(2.0 * a2 + m * mw.q2);
    u.w.k2 = static_cast<float>(2.0 * a2 + m * mw.k2);
}

// The choices of a segment's rows on the flow's state, made at the step's first iteration and
// held through its iterations, by the segment's upstream section: the share of the mean in
// the friction of a segment that leans (0.5: the centred friction) and the share of the
// inertia terms it keeps (1: in full), with the choice of the step before, from which the
// step's own choice is relaxed (see segment_upwind_friction). Kept from step to step: psi,
// inertia, is_chosen (the step's choice, the next step's last_*), last_psi, last_inertia,
// has_last.
struct lean_of_step {
    double stamp = -1.0e300;  // the step of the choice
    double psi = 0.5;
    float inertia = 1.0f;
    bool is_chosen = false;  // made in the step `stamp` (a segment without friction makes none)
    double last_psi = 0.5;
    float last_inertia = 1.0f;
    bool has_last = false;  // the step before made a choice to relax from
};

// Whether the last step's iterations converged (the rows' choices of a step that ended at the
// iteration limit are not relaxed from: see segment_upwind_friction). Kept from step to step.
bool last_step_converged = false;
WEP_KEEP_INITIAL(last_step_converged);

// The share of the inertia terms a subcritical segment keeps: in full up to a Froude number of
// fade_froude at its faster end, none from 1 on, and between the two 1 - s^4, s the Froude
// number's share of the way from fade_froude to 1 (the form of the plan's Froude reduction over
// that band), so that the rows of an iterate just under critical flow and those just over it
// are nearly the same. With the plan's own reduction r the Froude number is that of the
// reduced inertia, sqrt(r) Fr.
constexpr float fade_froude = 0.9f;
inline float inertia_fade(const end_state& e1, const end_state& e2, float fr_red) {
    float fr = std::max(e1.fr, e2.fr);
    if (fr_red != 1.0f) fr *= std::sqrt(fr_red);
    if (!(fr > fade_froude)) return 1.0f;
    if (!(fr < 1.0f)) return 0.0f;
    const float s = (fr - fade_froude) / (1.0f - fade_froude);
    return 1.0f - std::pow(s, 4.0f);
}
// The weight of a step's own choice against the choice of the step before.
constexpr float choice_relaxation = 0.5f;

// The friction and inertia of a subcritical segment (may_lean: its friction may lean). Both
// are chosen at the step's first iteration, from the estimate it starts from, and held through
// its iterations (lean): a share that follows the iterates changes the residual they solve,
// and where it moves strongly with the depths (a segment into a drowned junction pool, one
// end next to critical flow) the depths then alternate between two states, each giving the
// share that sends the next iteration to the other, until the iteration limit.
//  - The inertia fades out towards critical flow (inertia_fade), where the centred rows with
//    the inertia in full have no solution the network's one condition at each end can pick
//    out; and it is dropped where 1 - r Fr^2 (Fr^2 the ends' mean, r the inertia kept) is
//    negative. The segments whose flow runs on at Froude numbers above fade_froude into a
//    control or into a reach end at critical depth keep their inertia in full
//    (keeps_inertia(), asked only where the fade would take some): the drawdown into critical
//    depth is shaped by the inertia, and the control's rows rely on it. Plans with 2D areas
//    keep the inertia in full (the reach ends and structures into the areas book what they
//    pass from those rows).
//  - The friction leans by the share of the measure phi with 1 - r Fr^2 (lean_share).
//  - A choice held for a step sets the next step's state, from which the next choice is made:
//    where the two move together the choices can alternate from step to step on a state that
//    sits between them (the steady flow over a steep stretch near critical). Each step's
//    choice is therefore taken half way from the last step's (choice_relaxation), where the
//    last step converged and the plan has no 2D areas (a step at the iteration limit, such as
//    the first steps from a starting profile, leaves no state to relax from).
// The start of a step's choice (out of the rows' loop: it runs once a segment and step, and
// again where a step is solved again): in a new step the last step's choice is the one to
// relax from.
[[gnu::noinline]] void new_step_choice(lean_of_step& lean, double step_end) {
    if (lean.stamp != step_end) {
        lean.last_inertia = lean.is_chosen ? lean.inertia : 1.0f;
        lean.last_psi = lean.is_chosen ? lean.psi : 0.5;
        lean.has_last = lean.is_chosen && last_step_converged && !mod_data::is_q2d;
    }
    if (is_new_choice(lean.stamp, step_end)) {
        lean.inertia = 1.0f;
        lean.psi = 0.5;
        lean.is_chosen = false;
    }
}
// The choice itself, made at the first iteration that finds the segment with friction and
// flow (also out of the loop), within the step's first iterations (last_choosing_iteration):
// a segment whose step starts with the flows at its two ends running against each other (the
// stagnation point of a backwater from a junction up a tributary, a flow turning on the tide)
// may meet an iterate with both running down only late in the step, briefly, on its way
// between two states; a lean chosen there and held changes the row that the earlier
// iterations solved, and the downstream flow then runs back under a friction leaning almost
// wholly upstream until the iteration limit. A segment without a choice by then keeps the
// rows' own terms for the rest of the step.
constexpr int32_t last_choosing_iteration = 3;
template <class KeepsInertia>
[[gnu::noinline]] void make_step_choice(const end_state& e1, const end_state& e2, float dxe, float fr_red,
                                        bool may_lean, lean_of_step& lean, const KeepsInertia& keeps_inertia) {
    lean.is_chosen = true;
    float kept = 1.0f;
    if (!mod_data::is_q2d) {
        kept = inertia_fade(e1, e2, fr_red);
        if (kept < 1.0f && keeps_inertia()) kept = 1.0f;
    }
    double c_eff = 1.0 - fr_red * kept * 0.5 * (static_cast<double>(e1.fr) * e1.fr + static_cast<double>(e2.fr) * e2.fr);
    if (c_eff < 0.0) {
        kept = 0.0f;
        c_eff = 1.0;
    }
    lean.inertia = kept;
    if (may_lean) {
        const double phi = friction_measure(e1, e2, dxe, c_eff);
        lean.psi = phi > centred_friction_limit ? lean_share(phi) : 0.5;
    }
    if (lean.has_last) {
        lean.inertia = lean.last_inertia + choice_relaxation * (lean.inertia - lean.last_inertia);
        lean.psi = lean.last_psi + choice_relaxation * (lean.psi - lean.last_psi);
    }
}
template <class KeepsInertia>
[[gnu::always_inline]] inline
upwind_friction segment_upwind_friction(const end_state& e1, const end_state& e2, float sf, float dxe, float fr_red,
                                        bool may_lean, lean_of_step& lean, double step_end,
                                        const KeepsInertia& keeps_inertia) {
    upwind_friction u;
    u.sf = sf;
    u.fr_red = fr_red;
    if (lean.stamp != step_end || mod_ccomp::iter_last_time_step == 0) [[unlikely]]
        new_step_choice(lean, step_end);
    if (!lean.is_chosen) [[unlikely]] {
        if (mod_ccomp::iter_last_time_step > last_choosing_iteration) return u;
        if (!(e1.sf > 0.0f && e2.sf > 0.0f && e1.q > 0.0f && e2.q > 0.0f && e1.c > 0.0f && e2.c > 0.0f)) return u;
        make_step_choice(e1, e2, dxe, fr_red, may_lean, lean, keeps_inertia);
    }
    // A choice made holds for the rest of the step while both ends convey and the flow at
    // the upstream end, the end the friction leans to, runs down: where the flow at the
    // downstream end stands near zero (the stagnation point of a backwater into a tributary,
    // a flow turning on the tide) it changes sign between the iterations, and rows that took
    // the choice only on the iterates' flows running down at both ends would switch their
    // friction and inertia at every crossing. Where the upstream end's flow runs back the
    // lean towards it has no ground, and the segment keeps the rows' own terms.
    if (!(e1.c > 0.0f && e2.c > 0.0f && e1.q > 0.0f)) return u;
    u.fr_red = fr_red * lean.inertia;
    if (!may_lean || !(lean.psi < 0.5)) return u;
    lean_friction(u, e1, e2, sf, lean.psi, false);
    return u;
}

// The same for a supercritical segment below a control, whose inertia terms stay in full:
// there the depths follow from upstream, and the friction leans towards the downstream end
// (the section the flow's momentum determines) by the same share, with |1 - r Fr^2| in the
// measure. Next to critical flow that measure moves strongly with the depths (1 - Fr^2 near
// 0), and a share that follows it from iteration to iteration changes the residual that the
// iterations solve: the depths of the stretch then alternate between two states until the
// iteration limit. The share is therefore set once a step, at its first iteration.
upwind_friction supercritical_friction(const end_state& e1, const end_state& e2, float sf, float dxe, float fr_red,
                                       lean_of_step& lean, double step_end) {
    upwind_friction u;
    u.sf = sf;
    u.fr_red = fr_red;
    if (!(e1.sf > 0.0f && e2.sf > 0.0f && e1.q > 0.0f && e2.q > 0.0f && e1.c > 0.0f && e2.c > 0.0f)) return u;
    const double c_eff =
        std::fabs(1.0 - fr_red * 0.5 * (static_cast<double>(e1.fr) * e1.fr + static_cast<double>(e2.fr) * e2.fr));
    if (lean.stamp != step_end) {
        lean.stamp = step_end;
        const double phi = friction_measure(e1, e2, dxe, std::max(c_eff, 1e-6));
        lean.psi = phi > centred_friction_limit ? lean_share(phi) : 0.5;
    }
    if (!(lean.psi < 0.5)) return u;
    lean_friction(u, e1, e2, sf, lean.psi, true);
    return u;
}

// The critical-depth condition of a control at the top of a supercritical stretch, carried
// down the stretch: aq dQ + az dZ = rho on the corrections of the node it has reached. At
// each segment the condition and the segment's continuity and momentum rows (J x = b over the
// columns Q1, Z1, Q2, Z2) are three equations in which node 1 is eliminated, leaving one
// condition on node 2 to carry on; the other two keep the segment's two rows. Either the
// continuity and momentum rows stay and the condition is carried through them, or the
// condition takes the momentum row's place and the momentum row, node 1 eliminated by the
// condition and the continuity row, is carried on: whichever pair holds node 1 the better
// (next to critical flow the momentum row alone loses its hold on node 1). The equations are
// the same either way: the supercritical stretch keeps every row of its own, and the
// condition ends in the place of the one row that the supercritical flow does not need.
struct control_condition {
    bool is_active = false;
    double aq = 0.0, az = 0.0, rho = 0.0;
    double prev_aq = 0.0, prev_az = 0.0, prev_rho = 0.0;  // the condition on the node before
    struct row {
        double c1, c2, c3, c4, b;
    };
    void start(const critical_stage_result& zc, float theta, float z_now) {
        is_active = true;
        aq = -static_cast<double>(theta) * zc.dz_dq;
        az = theta * zc.stage_weight;
        rho = static_cast<double>(zc.z) - z_now;
    }
    enum class carried { failed, through, in_place };
    // in_place: the segment's momentum row is to be replaced by the condition on node 1
    // (prev_aq, prev_az, prev_rho).
    carried carry(const row& cont, const row& mom) {
        const double det_rows = cont.c1 * mom.c2 - cont.c2 * mom.c1;
        const double det_cond = aq * cont.c2 - az * cont.c1;
        const double n_cont = std::hypot(cont.c1, cont.c2);
        const double hold_rows = std::fabs(det_rows) / (n_cont * std::hypot(mom.c1, mom.c2));
        const double hold_cond = std::fabs(det_cond) / (n_cont * std::hypot(aq, az));
        double nq = 0.0, nz = 0.0, nr = 0.0;
        carried how = carried::failed;
        if (hold_rows >= hold_cond && det_rows != 0.0) {
            // w = (aq, az) A^-1 with A = [cont.c1 cont.c2; mom.c1 mom.c2]
            const double w1 = (aq * mom.c2 - az * mom.c1) / det_rows;
            const double w2 = (az * cont.c1 - aq * cont.c2) / det_rows;
            nq = -(w1 * cont.c3 + w2 * mom.c3);
            nz = -(w1 * cont.c4 + w2 * mom.c4);
            nr = rho - (w1 * cont.b + w2 * mom.b);
            how = carried::through;
        } else if (det_cond != 0.0) {
            // g = (mom.c1, mom.c2) M^-1 with M = [aq az; cont.c1 cont.c2]
            const double g1 = (mom.c1 * cont.c2 - mom.c2 * cont.c1) / det_cond;
            const double g2 = (mom.c2 * aq - mom.c1 * az) / det_cond;
            nq = mom.c3 - g2 * cont.c3;
            nz = mom.c4 - g2 * cont.c4;
            nr = mom.b - g1 * rho - g2 * cont.b;
            how = carried::in_place;
        }
        const double scale = std::max(std::fabs(nq), std::fabs(nz));
        if (how == carried::failed || !(scale > 0.0) || !std::isfinite(scale) || !std::isfinite(nr)) return carried::failed;
        prev_aq = aq;
        prev_az = az;
        prev_rho = rho;
        aq = nq / scale;
        az = nz / scale;
        rho = nr / scale;
        return how;
    }
};

// The conditions that reached the end of their reach in this assembly, by reach, for the
// reach's downstream boundary row (sized before the reaches' rows are written).
std::vector<control_condition> end_condition_store;
WEP_KEEP_INITIAL(end_condition_store);
std::vector<control_condition>& end_conditions() { return end_condition_store; }
// Whether a section is a control (0 no, 1 a supercritical stretch below, 2 a jump within the
// segment below), and the step that decided it, by section (sized before the reaches' rows
// are written; a section beyond the store is decided at every iteration).
struct section_control {
    double stamp = -1.0e300;
    int kind = 0;
    lean_of_step lean;  // the friction of the segment below, where it lies in a supercritical stretch
    lean_of_step sub_lean;  // the same where it does not
    double storage_stamp = -1.0e300;  // the step that set the leaning storage's share of the segment below
    float storage_share = 0.0f;
    double end_stamp = -1.0e300;  // the step that decided whether a supercritical stretch ends below
    bool is_end = false;
    double end_kind_stamp = -1.0e300;  // the step that decided whether the stretch below ends in a jump
    bool ends_in_jump = false;
    // By the first section of a run of segments (see `friction_may_lean`): the step that last
    // measured the run's depths, the steps measured (counted up to 3), the steps in a row up to
    // it whose depths alternated, whether those began in the first step's depths, and whether
    // the run's friction may lean.
    double alternation_stamp = -1.0e300;
    int32_t alternation_measures = 0;
    int32_t alternating_steps = 0;
    bool is_startup_alternation = false;
    bool has_alternated = false;
    // By the first section of a reach: a section of the reach has been a control (kind)
    bool has_control = false;
    // the plan's inertia reduction of the segment below, and the step that set it
    double fr_red_stamp = -1.0e300;
    float fr_red = 1.0f;
    // whether friction governs the segment below where it lies in a supercritical stretch
    // (friction_governs), and the step that decided it
    double governs_stamp = -1.0e300;
    bool governs = false;
    // by a control: whether the supercritical stretch below it runs to the reach's end, and
    // the step that decided it
    double to_end_stamp = -1.0e300;
    bool to_end = false;
};
// The fields of a friction's lean (names: its fields' names in the record).
void lean_fields(lean_of_step& l, const std::array<const char*, 7>& names, std::vector<step_field>& f) {
    f.push_back(step_time_field(names[0], l.stamp));
    f.push_back(step_field_of(names[1], l.psi, 0.0, 1.0));
    f.push_back(step_field_of(names[2], l.inertia, 0.0, 1.0));
    f.push_back(step_field_of(names[3], l.is_chosen));
    f.push_back(step_field_of(names[4], l.last_psi, 0.0, 1.0));
    f.push_back(step_field_of(names[5], l.last_inertia, 0.0, 1.0));
    f.push_back(step_field_of(names[6], l.has_last));
}
// The fields of a section's record that go from one step to the next, as a restart file keeps
// them (segment_controls_step_table): one line a field.
void section_control_fields(section_control& c, std::vector<step_field>& f) {
    f.push_back(step_time_field("stamp", c.stamp));
    f.push_back(step_field_of("kind", c.kind, 0, 2));
    lean_fields(c.lean, {"lean.stamp", "lean.psi", "lean.inertia", "lean.is_chosen", "lean.last_psi", "lean.last_inertia", "lean.has_last"}, f);
    lean_fields(c.sub_lean, {"sub_lean.stamp", "sub_lean.psi", "sub_lean.inertia", "sub_lean.is_chosen", "sub_lean.last_psi", "sub_lean.last_inertia", "sub_lean.has_last"}, f);
    f.push_back(step_time_field("storage_stamp", c.storage_stamp));
    f.push_back(step_field_of("storage_share", c.storage_share, 0.0, 1.0));
    f.push_back(step_time_field("end_stamp", c.end_stamp));
    f.push_back(step_field_of("is_end", c.is_end));
    f.push_back(step_time_field("end_kind_stamp", c.end_kind_stamp));
    f.push_back(step_field_of("ends_in_jump", c.ends_in_jump));
    f.push_back(step_time_field("alternation_stamp", c.alternation_stamp));
    f.push_back(step_field_of("alternation_measures", c.alternation_measures, 0, 1 << 30));
    f.push_back(step_field_of("alternating_steps", c.alternating_steps, 0, 1 << 30));
    f.push_back(step_field_of("is_startup_alternation", c.is_startup_alternation));
    f.push_back(step_field_of("has_alternated", c.has_alternated));
    f.push_back(step_field_of("has_control", c.has_control));
    f.push_back(step_time_field("fr_red_stamp", c.fr_red_stamp));
    f.push_back(step_field_of("fr_red", c.fr_red, 0.0, 1.0));
    f.push_back(step_time_field("governs_stamp", c.governs_stamp));
    f.push_back(step_field_of("governs", c.governs));
    f.push_back(step_time_field("to_end_stamp", c.to_end_stamp));
    f.push_back(step_field_of("to_end", c.to_end));
}
std::vector<section_control> section_control_store;
WEP_KEEP_INITIAL(section_control_store);
std::vector<section_control>& section_controls() { return section_control_store; }
section_control& control_of(int32_t ics) {
    static thread_local section_control scratch;
    std::vector<section_control>& v = section_controls();
    if (ics >= 0 && static_cast<std::size_t>(ics) < v.size()) return v[static_cast<std::size_t>(ics)];
    scratch = section_control();
    return scratch;
}
// ---- Leaning storage
// Where the friction of a subcritical segment leans upstream (the mean's share psi under
// 1/2), friction holds the flow there: the leaning ties the flow at the segment's upstream
// point to that point's depth, and the water that rises the point below can come only from
// above. The centred storage books half of the lower point's half-cell in the segment below
// it, from which no flow from above can feed it: the rows draw it from the point below,
// which falls while more water reaches it than leaves it, and its flow turns back (an
// alternation that the spacing against the flow's settling length leaves undamped). There
// the storage leans the other way, by the same share: of the lower point's half-cell in the
// segment below, 1 - 2 psi joins the segment's row and leaves the row below (so the segment
// weighs its two points' storage as 2 psi to 2 (1 - psi) where the spacing is even, the
// friction as 1 - psi to psi). The share is the friction's lean at its measure with friction
// alone (phi with 1 - r Fr^2 taken as 1): next to critical flow that factor makes the friction
// lean far while the flow's waves still run both ways, and storage leaning there moves the
// jump below a steep stretch (at 10 m spacing the steps then fail). Each point's storage stays
// booked once over the reach: the reach's last point, and a point beside a structure, keep
// the centred rows, and a reach's first point has no segment above it to move into (the first
// segment books its half-cell whole, as it is fed by the reach's inflow: where the inflow
// rises fast over a shallow base flow, the first point rises to about the new inflow's normal
// depth at once and the second point still gives the water for it). Only in plans whose
// segment rows nothing rewrites after them (the wetting fronts' plans).
// From its first leaning storage on, a reach keeps the books of the owed water, as a reach
// ahead of a wetting front does (front_marked): the rows' linearised storage lets water
// through unstored where a front rises fast through the table's rows, which the books of the
// fronts' marks took in where the centring failed; with the storage leaning it no longer
// fails there. A reach a section of which has been a control keeps the rows' own books (the
// owed water, carried into the start-up of a jump below a steep stretch, keeps its steps
// from converging).
// The share is set at the step's first iteration and held for the step: a rise that the
// iterations pass on turns the flows below it back before they settle, and the friction
// leans only over flows that run down the reach (ctl: the record of the segment's upstream
// section; sub: a subcritical segment, whose friction leans upstream where uf says so).
float leaning_storage_share(section_control& ctl, const upwind_friction& uf, const end_state& e1, const end_state& e2,
                            float dxe, bool sub, double step_end, int32_t i, int32_t ics_last) {
    if (ctl.storage_stamp != step_end || mod_ccomp::iter_last_time_step == 0) {
        ctl.storage_stamp = step_end;
        ctl.storage_share = 0.0f;
        if (sub && uf.is_upwinded && i + 1 < ics_last && !is_structure_after(i) && !is_structure_after(i + 1)) {
            const double phi = friction_measure(e1, e2, dxe, 1.0);
            if (phi > centred_friction_limit) ctl.storage_share = static_cast<float>(1.0 - 2.0 * lean_share(phi));
        }
    }
    return ctl.storage_share;
}

// How far the depths of the run of sections from first to last (at nodes node_first..), as
// the last step left them, alternate from section to section: the largest of the windows of
// three intervals in a row over which the depth rises, falls and rises again (or falls, rises
// and falls) each by more than a share of the mean depth of the window's four sections, of the
// least of the three changes over that mean; 0 where no window does. The centred friction
// lets such a disturbance survive where the depth settles over a short distance against the
// spacing; a smooth profile, however steep its drawdown, does not alternate.
constexpr double alternation_share = 0.025;
double depths_alternation(const rows_context& cx, int32_t ics_first, int32_t ics_last, int32_t node_first) {
    const auto depth = [&](int32_t ics) {
        return static_cast<double>(cx.z(node_first + (ics - ics_first))) - cx.sections(ics).z_min;
    };
    double largest = 0.0;
    if (ics_last - ics_first < 3) return largest;
    double y0 = depth(ics_first), y1 = depth(ics_first + 1), y2 = depth(ics_first + 2);
    for (int32_t i = ics_first + 3; i <= ics_last; ++i) {
        const double y3 = depth(i);
        const double a = y1 - y0, b = y2 - y1, d = y3 - y2;
        if (a * b < 0.0 && b * d < 0.0) {
            const double w = std::min({std::fabs(a), std::fabs(b), std::fabs(d)});
            const double mean = 0.25 * (y0 + y1 + y2 + y3);
            if (w > alternation_share * mean) largest = std::max(largest, w / mean);
        }
        y0 = y1;
        y1 = y2;
        y2 = y3;
    }
    return largest;
}

// Whether the friction of the run of sections from first to last (at nodes node_first.., its
// record `run` that of the first section) may lean at the step of the rows' clock: once its
// depths have alternated under the centred rows, measured once a step from the depths the
// last step left. The first steps adjust the starting profile, computed by other equations,
// to the four-point rows, and the depths they leave may alternate while the rows recover (a
// steep stretch whose first step empties sections of it, the next steps filling them again,
// over up to seven steps): an alternation seen first in the depths of the first step (or in
// the starting profile) counts only once it has lasted `startup_alternation_steps` steps in
// a row. Any other alternation counts at once. Once it has counted, the run keeps the leaning
// friction to the run's end: the leaning damps the alternation, and the centred rows back
// would let it grow again. (Switched on in the middle of the first steps' adjustment, the
// leaning can put a jump a section late or leave the steep stretch empty.)
constexpr int32_t startup_alternation_steps = 15;
bool friction_may_lean(const rows_context& cx, section_control& run, int32_t ics_first, int32_t ics_last,
                       int32_t node_first) {
    const double step_end = cx.clock.d_t_end;
    if (run.alternation_stamp == step_end || run.has_alternated) return run.has_alternated;
    run.alternation_stamp = step_end;
    if (run.alternation_measures < 3) ++run.alternation_measures;
    if (depths_alternation(cx, ics_first, ics_last, node_first) > 0.0) {
        if (run.alternating_steps == 0) run.is_startup_alternation = run.alternation_measures <= 2;
        ++run.alternating_steps;
        run.has_alternated = !run.is_startup_alternation || run.alternating_steps >= startup_alternation_steps;
    } else {
        run.alternating_steps = 0;
    }
    return run.has_alternated;
}

control_condition& pending_end_condition(int32_t reach) { return end_conditions()[static_cast<std::size_t>(reach)]; }

// Whether the downstream boundary row of the reach may take a condition carried to its end:
// a normal-depth or rating-curve end, or a stage series where the row holds the end's flow
// column (the reach's own boundary, with nothing below it).
bool supercritical_end_takes_condition(const rows_context& cx, int32_t reach) {
    if (static_cast<std::size_t>(reach) >= end_conditions().size()) return false;
    const reach_un& ru = mod_un_data::reach_un_a(reach);
    if (!ru.is_ds_bnd || ru.is_ds_store || reach_ds_in_2d(reach)) return false;
    if (ru.is_ds_normal || ru.is_ds_rating) return true;
    const int32_t row = cx.irowz(mod_cbnd::noded(reach));
    return ru.is_ds_hydro && mod_un_data::hydro_a(ru.hydro_ds).is_stage_now && mod_ccomp::sky_position(row, row - 1) != 0;
}

// Whether friction governs a supercritical segment: the distance over which the depth of the
// flow it passes on to its downstream section settles back to its normal depth, about
// |1 - Fr^2| / |dSf/dz| there, is short against the segment (the measure of
// segment_upwind_friction above its limit, with Fr^2 in full). There the depths
// follow from friction and the bed, and the centred rows leave the alternating disturbance
// undamped; elsewhere the flow's inertia shapes them.
bool friction_governs(const end_state& e2, float dxe) {
    if (!(e2.sf > 0.0f && e2.c > 0.0f)) return false;
    const double c_full = std::fabs(1.0 - static_cast<double>(e2.fr) * e2.fr);
    const double dsf_dz = 2.0 * e2.sf * e2.dc / e2.c;
    return dxe * dsf_dz > 2.0 * centred_friction_limit * c_full;
}

// Whether a section below section ics (node n) to the reach's end ics_last carries its flow
// subcritical, at a Froude number under that of critical flow, at the iteration's estimates
// (the lookup the section's own rows make).
bool subcritical_below(const rows_context& cx, int32_t ics, int32_t n, int32_t ics_last, float g) {
    namespace cc = mod_ccomp;
    for (int32_t k = 1; ics + k <= ics_last; ++k) {
        const float q = cx.q(n + k) + cx.theta * cx.dq(n + k);
        const cvar_values p = cvar(mod_cxs::xmile(ics + k), q, cx.z(n + k) + cx.theta * cx.dz(n + k), ics + k);
        const float a = p.ac + p.av;
        if (!(q > 0.0f && a > 0.0f && p.topwidth > 0.0f)) continue;
        if (q * q * p.topwidth < critical_froude * critical_froude * g * a * a * a) return true;
    }
    return false;
}

// Whether every node below node n up to node_last carried its flow supercritical at the last
// iteration (from the velocity and top width it left, A = Q/V).
bool supercritical_to_end(const rows_context& cx, int32_t n, int32_t node_last) {
    namespace cc = mod_ccomp;
    for (int32_t k = n + 1; k <= node_last; ++k) {
        const float q = cx.q(k), v = cc::vavg(k), t = cc::xstw(k);
        if (!(q > 0.0f && v > 0.0f && t > 0.0f)) return false;
        if (!(v * v * t * v > mod_data::gravity * q)) return false;  // Fr^2 = V^2 T / (g Q / V)
    }
    return true;
}

// Whether the flow from section i (node n) of reach `reach` (0: part of a reach) runs on at
// Froude numbers above fade_froude into a control (by its latest decision: the step's before
// at the step's first iteration) or into the reach's end at critical depth (the end's Froude
// number within 0.99-1.02, or above it at a junction, whose rows take the flow over a drop at
// critical depth), by the last iteration's velocities and top widths.
bool runs_fast_into_control(const rows_context& cx, int32_t reach, int32_t i, int32_t n, int32_t ics_last) {
    namespace cc = mod_ccomp;
    for (int32_t k = 1; i + k <= ics_last; ++k) {
        if (control_of(i + k).kind != 0) return true;
        const float q = cx.q(n + k), v = cc::vavg(n + k), t = cc::xstw(n + k);
        if (!(q > 0.0f && v > 0.0f && t > 0.0f)) return false;
        const float fr2 = v * v * t * v / (mod_data::gravity * q);  // Fr^2 = V^2 T / (g Q / V)
        if (!(fr2 > fade_froude * fade_froude)) return false;
        if (i + k == ics_last) {
            if (!(fr2 > critical_froude * critical_froude)) return false;
            if (fr2 < 1.0404f) return true;
            if (reach < 1) return false;
            const reach_un& ru = mod_un_data::reach_un_a(reach);
            return !ru.is_ds_bnd && !ru.is_ds_store && !reach_ds_in_2d(reach);
        }
    }
    return false;
}

// The momentum row of a segment as written, with its parts in the mean area AA: the row's
// coefficients and right-hand side move with AA as q1 + AA dq1 and so on, and its stage
// columns hold dAA/dz = DA/2 of each end times theta P (P = (Z2 - Z1)/DXE + friction slope).
// Kept for the segment above a section that may be a control at this step (its flow critical
// or faster, or a control by its latest decision: this step's once made, else the step's
// before), whose row is written again with another area where the section is a control.
struct approach_row {
    int32_t segment = -1;  // the segment's upstream section (-1: none)
    int32_t row = 0;
    float qm1 = 0.0f, zm1 = 0.0f, qm2 = 0.0f, zm2 = 0.0f, b = 0.0f;
    float dq1 = 0.0f, dz1 = 0.0f, dq2 = 0.0f, dz2 = 0.0f, db = 0.0f;
    float theta_p = 0.0f, a1 = 0.0f, a2 = 0.0f, da1 = 0.0f, da2 = 0.0f;
};

// The segment above a control, where the flow accelerates into critical depth: its momentum
// row takes the area whose velocity is the mean of the ends' velocities, 2 A1 A2 / (A1 + A2),
// in place of the mean area in its bed-force and friction terms. With that area and one flow
// the row is the segment's energy balance, (V2^2 - V1^2)/2g + Z2 - Z1 + Sf DXE = 0. With the
// mean area the row gains head where the area changes much within the segment, by
// (V2 - V1) Q (A1 - A2)^2 / (2 g A1 A2 (A1 + A2)) without friction: the pool above the control
// sits that much above the control's critical head with its losses, which a control at a
// crest one section wide puts several percent low. The flow into a control keeps its energy
// (no jump can stand there), and the energy balance is what fixes the head above it.
void write_approach_row(const rows_context& cx, const approach_row& a, float g) {
    const double sum = static_cast<double>(a.a1) + a.a2;
    if (!(sum > 0.0 && a.a1 > 0.0f && a.a2 > 0.0f)) return;
    const double aa = 0.5 * sum;
    const double dA = 2.0 * a.a1 * a.a2 / sum - aa;
    const double w1 = 2.0 * a.a2 * a.a2 / (sum * sum), w2 = 2.0 * a.a1 * a.a1 / (sum * sum);
    const float qm1 = static_cast<float>(a.qm1 + dA * a.dq1);
    const float qm2 = static_cast<float>(a.qm2 + dA * a.dq2);
    const float zm1 = static_cast<float>(a.zm1 + dA * a.dz1 + (w1 - 0.5) * g * a.da1 * a.theta_p);
    const float zm2 = static_cast<float>(a.zm2 + dA * a.dz2 + (w2 - 0.5) * g * a.da2 * a.theta_p);
    skympt(a.row, qm1, zm1, qm2, zm2);
    cx.b(a.row) = static_cast<float>(a.b + dA * a.db);
}

// A control stays one at the Froude numbers above held_control_froude, and while the head
// below lies within held_control_head_share of the critical velocity head above the critical
// head (see steep_stretch_control).
constexpr float held_control_froude = 0.9f;      // the Froude numbers under which a control stays one
constexpr float held_control_head_share = 0.3f;  // the share of the critical velocity head a control stays within
// Whether a control held at section ics stays one over its critical flow's dip (see
// steep_stretch_control): its stage z_now lies in the dip (its condition there holds the flow
// at the peak, critical_condition), and the bed's normal stage at flow q (the slope of the
// segment below) lies in the dip above the lowest critical stage zc.z with a Froude number above
// held_control_froude, and the segment above (prev_slope) does not run supercritical at its
// own normal depth. Rare (a held control whose critical-slope test fails): kept out of the
// segment loop.
[[gnu::noinline]] bool is_control_held_over_dip(const cvar_xs& t, int32_t ics, float q, float slope, float prev_slope,
                                                const critical_stage_result& zc, float z_now) {
    if (!(critical_condition(t, ics, q, z_now, zc).stage_weight == 0.0f)) return false;
    const normal_flow_froude below = normal_froude(t, ics, q, slope, zc.z);
    if (!(below.is_found && below.in_dip && below.froude > held_control_froude)) return false;
    const normal_flow_froude above = normal_froude(t, ics, q, prev_slope, zc.z);
    return !(above.is_found && above.in_dip && above.froude > 1.0f);
}
// The top of a steep stretch: the bed of the segment below section i (node n) falls faster
// than the friction slope of the flow at the section's critical depth (the critical slope),
// that of the segment above does not (its bed slope prev_bed_slope), and the flow leaves the
// section supercritical (or the section below, subcritical, cannot take the flow subcritical
// back up to it: see below). The section is then a control, where the flow passes critical
// depth: ctl.kind 1 (a supercritical stretch below) or 2 (a jump within the segment below). A
// stretch drowned from below keeps its rows. Whether the section is a control is decided once
// a step, from the step's first iteration, so that the rows do not change between its
// iterations; a section may start a control (may_start) unless it heads its reach or the
// segment ends in a 2D area, and none starts inside a stretch below a control (in_stretch).
// Returns the section's critical stage at the iteration's flow where it was looked for (a
// control, or a section being decided), else nothing found. bed_fall: the segment's bed fall
// (ft); dxe its equivalent length (ft); sf its friction slope.
[[gnu::always_inline]] inline
critical_stage_result steep_stretch_control(const rows_context& cx, section_control& ctl, int32_t i, int32_t n,
                                            bool may_start, bool in_stretch, const end_state& e1, const end_state& e2,
                                            float bed_fall, float prev_bed_slope, float dxe, float sf, float g) {
    critical_stage_result zc;
    const double step_end = cx.clock.d_t_end;
    if (ctl.stamp == step_end) {
        if (ctl.kind != 0 && !in_stretch && e1.q > 0.0f) zc = critical_stage(cx.sections(i), i, cx.qe(n));
        return zc;
    }
    ctl.stamp = step_end;
    // A control stays one within a band about the thresholds that made it one (hysteresis):
    // the step's flow that a control passes at critical depth leaves the control's section
    // and the section below a little under or over critical by turns, and a control decided
    // afresh on them comes and goes from step to step, each step's rows sending the next to
    // the other form.
    const int was = ctl.kind;  // the decision of the step before
    const float fr_below = was == 1 ? held_control_froude : 1.0f;
    ctl.kind = 0;
    if (!(may_start && !in_stretch && e1.q > 0.0f && e2.q > 0.0f &&
          (e2.fr > fr_below || e1.fr > (was != 0 ? held_control_froude : critical_froude)) && bed_fall > 0.0f))
        return zc;
    const float qn = cx.qe(n);
    zc = critical_stage(cx.sections(i), i, qn);
    if (!zc.is_found) return zc;
    const cvar_values pc = cvar(0.0f, qn, zc.z, i);
    const float kc = pc.cch + pc.cv;
    const float s_crit = kc > 0.0f ? (qn / kc) * (qn / kc) : 0.0f;
    bool is_control = bed_fall / dxe > s_crit && prev_bed_slope < s_crit;
    // A compound section's critical flow peaks at the bank and dips as the water spreads over
    // the floodplain. At flows a little under that peak the lowest critical stage lies in the
    // channel, whose critical slope may be steeper than the bed; a little over it the critical
    // stage leaps onto the floodplain, whose critical slope is milder. The critical-slope test
    // then turns a control off and on at the peak flow from step to step: the control's
    // condition holds the flow at the peak while the stage lies in the dip, and the next step's
    // test at that flow finds no control. What the test stands for is whether the flow at the
    // bed's normal depth runs supercritical, and that is continuous across the leap: a control
    // whose flow leaves it supercritical stays one while its stage lies in the dip, where the
    // bed's normal stage lies in the dip too and the flow there runs above held_control_froude
    // (once the stage has fallen back into the channel the test there lets it go), unless the
    // segment above runs
    // supercritical at its own normal depth too. Only a control already held: a control started
    // so at a flow well under the peak would have its condition throw the flow up to it.
    if (!is_control && was != 0 && prev_bed_slope < s_crit && e2.fr > fr_below)
        is_control = is_control_held_over_dip(cx.sections(i), i, qn, bed_fall / dxe, prev_bed_slope, zc, e1.z);
    // For the same reason a control starts (none at the step before) only where the leap does
    // not lie between its stage now and its critical stage at the flow (critical_condition's
    // flow form): over the leap the critical stage lies on the floodplain, whose milder
    // critical slope passes the test above at a stage the water has not reached, and the
    // control's condition, the peak flow while the stage lies under the leap, throws the flow
    // of the stretch below up to it. The control starts once its stage has risen over the leap
    // (a river whose stretch was so started ran back at -1,250 cfs below it two steps later).
    if (is_control && was == 0 && critical_condition(cx.sections(i), i, qn, e1.z, zc).stage_weight == 0.0f)
        is_control = false;
    // With the section below subcritical, the section is a control only where no subcritical
    // flow reaches it from below: the head below with the segment's friction loss lies under
    // the section's critical head. The flow then passes critical depth here and jumps within
    // the segment.
    if (is_control && !(e2.fr > fr_below)) {
        const float ac = pc.ac + pc.av;
        const float head_v = ac > 0.0f ? 0.5f * (qn / ac) * (qn / ac) / g : 0.0f;
        const float head_c = zc.z + head_v;
        const float head_below = e2.z + 0.5f * e2.v * e2.v / g + dxe * sf;
        // a control stays one while the head below lies under its critical head and three
        // tenths of its velocity head
        is_control = head_below < head_c + (was != 0 ? held_control_head_share * head_v : 0.0f);
        if (is_control) ctl.kind = 2;
    }
    if (is_control && ctl.kind == 0) ctl.kind = 1;
    return zc;
}

// The scalars of one segment that its momentum row's stage columns are built from.
struct stage_scalars {
    float g, theta;
    float tdxe;   // theta / DXE
    float gaa;    // g times the mean area
    float dzs;    // Z2 - Z1
    float slope;  // friction slope used plus the loss slope
};

// The flow and stage columns of a segment's momentum row with its flow brackets (the friction
// derivative terms of each end's flow).
struct momentum_columns {
    float qm1, zm1, qm2, zm2;
    float brack1, brack2;
};

// The stage columns of the momentum row from the friction derivative terms bz1, bz2 of the
// ends' stages.
[[gnu::always_inline]] inline void stage_terms(const stage_scalars& s, const end_state& e1, const end_state& e2, float bz1,
                                               float bz2, float& zm1, float& zm2) {
    const float g = s.g, theta = s.theta, tdxe = s.tdxe, gaa = s.gaa, dzs = s.dzs, slope = s.slope;
    zm1 = 0.5f * g * dzs * e1.da * tdxe - gaa * tdxe - theta * gaa * bz1 + 0.5f * theta * g * e1.da * slope;
    zm2 = gaa * tdxe + 0.5f * g * dzs * e2.da * tdxe - theta * gaa * bz2 + 0.5f * theta * g * e2.da * slope;
}

// The friction and velocity-head bracket of a momentum row's flow column at end e, with its
// friction weight w and velocity-head slope term svh, and of its stage column, with the
// conveyance weight k: the derivatives of the mean the rows' residual takes.
inline float friction_flow_term(float w, const end_state& e, float svh) {
    return w * (1.0f / e.q - e.p.dcf / e.p.cf) * e.sf + svh / e.q;
}
inline float friction_stage_term(float k, const end_state& e, float svh) {
    return k * e.dc * e.sf / e.c + svh * e.da / e.a;
}

// The momentum row's columns m of a segment with the derivatives of the residual's own friction
// mean in place of the arithmetic mean's where those would hold a front or turn the row around
// (rare: kept out of the segment loop). reversed: the flows at the two ends run against each
// other (see below); upwinded: the friction leans upstream; end_in_2d: an end of the segment
// lies in a 2D area.
[[gnu::noinline]] momentum_columns mean_friction_columns(const stage_scalars& s, const end_state& e1,
                                                        const end_state& e2, const matrix_slope_values& sl,
                                                        momentum_columns m, bool reversed, bool upwinded,
                                                        bool end_in_2d, bool checked, bool is_stalled) {
    const float theta = s.theta, gaa = s.gaa;
    float &qm1 = m.qm1, &zm1 = m.zm1, &qm2 = m.qm2, &zm2 = m.zm2, &brack1 = m.brack1, &brack2 = m.brack2;
    // Where the flows at the two ends run against each other, the water drawn back over a
    // nearly dry downstream end as a front comes down to it, the mean of the conveyances
    // moves with that end the other way round from its own friction slope, and by orders
    // of magnitude less. Where that end's own friction derivative outweighs the pressure
    // term (DXE |Sf| dK/dz > K), the arithmetic mean's derivatives hold the end's stage and
    // flow where they are: the front stalls at the dry section while the reach above
    // fills. There the row takes the derivatives of the residual's own mean, as long as
    // they keep the row's response to each end's stage the right way round. Only where
    // nothing drives the water back (the next section down stands no higher than the dry
    // end): water drawn from below towards the dry end, to an outlet there, keeps the
    // rows' terms.
    if (reversed) {
        const friction_weights fw = conveyance_weights(mod_tepo::sftype, e1, e2);
        float b1 = friction_flow_term(fw.q1, e1, sl.svh1), b2 = friction_flow_term(fw.q2, e2, sl.svh2);
        float bz1 = friction_stage_term(fw.k1, e1, sl.svh1), bz2 = friction_stage_term(fw.k2, e2, sl.svh2);
        if (checked) {
            if (std::isnan(b1)) b1 = 0.0f;
            if (std::isnan(b2)) b2 = 0.0f;
            if (std::isnan(bz1)) bz1 = 0.0f;
            if (std::isnan(bz2)) bz2 = 0.0f;
        }
        float az1, az2;
        stage_terms(s, e1, e2, bz1, bz2, az1, az2);
        if (az1 < 0.0f && az2 > 0.0f) {
            qm1 += theta * gaa * (b1 - brack1);
            qm2 += theta * gaa * (b2 - brack2);
            brack1 = b1;
            brack2 = b2;
            zm1 = az1;
            zm2 = az2;
        }
    }
    // Where the two ends' friction slopes differ widely (a drawdown to a shallow end, a
    // drop, a steep stretch), the arithmetic mean's friction derivative of the shallow end
    // can outweigh the pressure term and turn the row's response to that end's stage
    // around, while the mean the residual takes (harmonic, of the conveyances, ...) moves
    // far less: the iterations then run away from the solution. There the stage terms take
    // the derivatives of the residual's own mean. A segment at a reach end joined to a 2D
    // area keeps the rows' own terms: the area holds that end to its stage, and the
    // exchange with the area is built on that tie.
    if (!upwinded && (zm1 >= 0.0f || zm2 <= 0.0f) && mod_tepo::sftype != 2 && !end_in_2d) {
        const friction_weights fw = conveyance_weights(mod_tepo::sftype, e1, e2);
        float bz1 = friction_stage_term(fw.k1, e1, sl.svh1), bz2 = friction_stage_term(fw.k2, e2, sl.svh2);
        if (checked) {
            if (std::isnan(bz1)) bz1 = 0.0f;
            if (std::isnan(bz2)) bz2 = 0.0f;
        }
        stage_terms(s, e1, e2, bz1, bz2, zm1, zm2);
        // In the segment of a step whose changes came within their tolerances while its
        // residual stayed over its own (residual_stalled_segment, held for the rest of the
        // step; is_stalled) the flow columns
        // take the same mean's derivatives: with the stage terms of the residual's mean and the
        // flow terms of the arithmetic mean, the shallow end's friction derivative in its flow
        // column outweighs the residual's response to that flow, and each iteration cancels a
        // few hundredths of the row's residual until the iteration limit (a drop to a shallow
        // end, flows running against each other at a stagnation point, a nearly dry end). The
        // flow terms are kept where either flow's coefficient would not stay positive. Only
        // the derivatives change: the rows' residuals, and so the solution, are the same.
        if (is_stalled) {
            const float b1 = friction_flow_term(fw.q1, e1, sl.svh1), b2 = friction_flow_term(fw.q2, e2, sl.svh2);
            const float aq1 = qm1 + theta * gaa * (b1 - brack1), aq2 = qm2 + theta * gaa * (b2 - brack2);
            if (b1 >= 0.0f && b2 >= 0.0f && aq1 > 0.0f && aq2 > 0.0f && std::isfinite(aq1) && std::isfinite(aq2)) {
                qm1 = aq1;
                qm2 = aq2;
                brack1 = b1;
                brack2 = b2;
            }
        }
    }
    return m;
}

// A momentum row (row `row`) replaced by a carried condition on the segment's upstream node.
[[gnu::always_inline]] inline void hold_condition(const rows_context& cx, int32_t row, double aq, double az,
                                                  double rho) {
    skympt(row, static_cast<float>(aq), static_cast<float>(az), 0.0f, 0.0f);
    cx.b(row) = static_cast<float>(rho);
}

// The active condition `below` carried down through a segment of the stretch below a control,
// whose continuity row is cont and whose momentum row, row mom_row, is mom.
void carry_condition(const rows_context& cx, control_condition& below, int32_t mom_row,
                     const control_condition::row& cont, const control_condition::row& mom) {
    const control_condition::carried how = below.carry(cont, mom);
    if (how == control_condition::carried::failed) {
        // a segment through which the condition cannot be carried takes it in its momentum row
        hold_condition(cx, mom_row, below.aq, below.az, below.rho);
        below.is_active = false;
    } else if (how == control_condition::carried::in_place) {
        hold_condition(cx, mom_row, below.prev_aq, below.prev_az, below.prev_rho);
    }
}

// The active condition `below` at the reach's last segment (momentum row mom_row): to the
// reach's downstream boundary row where its supercritical end takes it.
void end_condition(const rows_context& cx, control_condition& below, int32_t reach, int32_t mom_row) {
    if (reach > 0 && supercritical_end_takes_condition(cx, reach)) {
        pending_end_condition(reach) = below;
    } else {
        // no boundary row to take it: the last segment's momentum row holds the
        // condition on its upstream node
        hold_condition(cx, mom_row, below.prev_aq, below.prev_az, below.prev_rho);
    }
    below.is_active = false;
}

[[noreturn]] void zero_length_stop(int32_t reach, int32_t ics) {
    const std::string where = reach > 0 ? "river " + rtrim(mod_cbnd::river_name(reach)) + ", reach " +
                                              rtrim(mod_cbnd::reach_name(reach)) + ", "
                                        : std::string();
    mod_writ::error_stop({"The reach lengths (channel and overbanks) to the next cross section are all zero",
                          "at " + where + "cross section " + std::to_string(ics) + ".",
                          "The unsteady network equations need a positive length."});
}

}  // namespace

// The downstream boundary row of the reach, written by its boundary routine, replaced by the
// condition carried to the end (a supercritical end, which the flow above controls).
void apply_end_condition(const rows_context& cx, int32_t reach) {
    if (static_cast<std::size_t>(reach) >= end_conditions().size()) return;
    control_condition& c = pending_end_condition(reach);
    if (!c.is_active) return;
    const int32_t row = cx.irowz(mod_cbnd::noded(reach));
    skyput(static_cast<float>(c.aq), row, row - 1);
    skyput(static_cast<float>(c.az), row, row);
    cx.b(row) = static_cast<float>(c.rho);
    c.is_active = false;
}

void segment_controls_prepare() {
    const int32_t nrch = mod_cbnd::nrch;
    if (end_conditions().size() < static_cast<std::size_t>(nrch) + 1) end_conditions().resize(static_cast<std::size_t>(nrch) + 1);
    if (nrch >= 1) {
        const std::size_t n_ics = static_cast<std::size_t>(std::max(mod_cbnd::icsd(nrch), 0)) + 1;
        if (section_controls().size() < n_ics) section_controls().resize(n_ics);
    }
}

// The share of an iteration's changes that keeps the flow of every control over a supercritical
// stretch within its bound (see control_change_share in the header). Reaches that never held a
// control are passed over.
float control_change_share(double step_end, float applied) {
    namespace cc = mod_ccomp;
    float share = 1.0f;
    const std::vector<section_control>& v = section_controls();
    for (int32_t r = 1; r <= mod_cbnd::nrch; ++r) {
        const int32_t ics_first = mod_cbnd::icsu(r), ics_last = mod_cbnd::icsd(r);
        if (ics_first < 0 || static_cast<std::size_t>(ics_last) >= v.size()) continue;
        if (!v[static_cast<std::size_t>(ics_first)].has_control) continue;
        const int32_t node_first = mod_cbnd::nodeu(r);
        for (int32_t i = ics_first + 1; i < ics_last; ++i) {
            const section_control& c = v[static_cast<std::size_t>(i)];
            if (c.kind != 1 || c.stamp != step_end) continue;
            const int32_t k = node_first + (i - ics_first);
            const float bound = control_flow_change_share * std::fabs(cc::q(k));
            const float change = applied * std::fabs(cc::dd(cc::irowz(k) - 1));
            if (change > bound && bound > 0.0f) share = std::min(share, bound / change);
        }
    }
    return share;
}

// Whether the last step converged, which the rows' choices of the next step relax from, as a
// restart file keeps it.
bool& rows_last_step_converged() { return last_step_converged; }

step_table segment_controls_step_table() {
    step_table t;
    t.name = "sections";
    t.count = [] { return mod_cbnd::nrch >= 1 ? std::max(mod_cbnd::icsd(mod_cbnd::nrch), 0) + 1 : 0; };
    t.fields = [](int32_t k, std::vector<step_field>& f) {
        segment_controls_prepare();
        section_control_fields(section_controls()[static_cast<std::size_t>(k - 1)], f);
    };
    t.is_held = [] { return !section_controls().empty(); };
    t.start = [st = std::make_shared<section_control>()](std::vector<step_field>& f) {
        *st = section_control();
        section_control_fields(*st, f);
    };
    return t;
}

namespace {

// The segment rows (segment_rows). may_book: a point of the reach may leave the rows'
// linearised storage over the step's estimate (is_point_storage: its points are tested one
// by one), or a point of it has crossed an elevation; without it the rows take the
// linearised storage and owe nothing, and the loop carries none of the tests for it.
template <bool may_book>
void segment_rows_of(const rows_context& cx, int32_t reach, int32_t ics_first, int32_t ics_last, int32_t node_first,
                     bool checked, bool is_point_storage) {
    namespace cc = mod_ccomp;
    // the context's views and scalars, held in locals for the loop over the segments
    const auto z = cx.z, q = cx.q, dz = cx.dz, dq = cx.dq;
    const auto irowz = cx.irowz;
    const auto b = cx.b;
    const auto sections = cx.sections;
    const step_clock& clock = cx.clock;
    constexpr int32_t ahead = 6;         // sections between a lookup and the one whose points are asked for
    constexpr int32_t record_ahead = 12;  // the same for the table record, read to find the points
    const float theta = cx.theta;
    const float g = mod_data::gravity;
    const bool is_gw = mod_un_data::groundwater_ics_pt_a.allocated();
    const bool is_fix = cc::is_dq_error_fix && cc::dq_error_fix_a.allocated();
    const float fix_sec = clock.dt_sec_from_hours;
    const float dq_f = mod_un_custom::is_dq_factor ? mod_un_custom::dq_factor : 1.0f;
    const bool is_fr_red = mod_un_con::is_use_froude_reduction;
    const int32_t stalled_node = residual_stalled_segment();  // held for the step's rest (mean_friction_columns)
    const float fr_ratio = mod_un_con::fr_ratio;
    const float dt = clock.dt_sec;
    const float tdt = 2.0f * dt;
    const bool is_tables = is_table_storage(reach);
    const int32_t node_end = node_first + (ics_last - ics_first);  // the reach's last point
    // a reach with a point whose stage has crossed an elevation, or that has been ahead of
    // a wetting front (from its mark on): its continuity rows owe the water they let
    // through unstored and keep their other inflows for that
    bool is_booked = may_book && is_tables && cc::storage_reach_switched_a(reach) != 0;
    // the booked rows' other inflows are kept for the step's end where structures and the
    // like may add to them
    const bool keeps_inflows = is_tables && !is_books_plan();
    // The wetting-front marks (front_marked), in plans whose segment rows nothing rewrites
    // after them, nor 2D areas, on-demand tables or a finite-volume network.
    const bool is_front_plan = is_tables && is_front_marks_plan();
    // a point of the reach marked ahead of a wetting front in this step (segment_storage)
    bool is_front = is_tables && cc::storage_front_reach_a(reach) != 0;
    const bool ds_in_2d = reach > 0 && reach_ds_in_2d(reach);
    const bool us_in_2d = reach > 0 && reach_us_in_2d(reach);
    const auto end_in_2d_of = [&](int32_t i) { return (i + 1 == ics_last && ds_in_2d) || (i == ics_first && us_in_2d); };
    control_condition below_control;
    bool stretch_to_end = false;  // the supercritical stretch below the control runs to the reach's end
    float fr_stretch_end = 1.0f;  // the Froude number at or under which the flow leaves the stretch

    // The table points of the section `ahead` sections downstream, and the table record of the
    // section `record_ahead` downstream, are asked from memory while this segment's rows are written (the same stage
    // expression as the lookup, which is made later on its own).
    auto prefetch_ahead = [&](int32_t i, int32_t n) {
        if (i + record_ahead <= ics_last) cvar_prefetch_record(i + record_ahead);
        if (i + ahead <= ics_last) cvar_prefetch(z(n + ahead) + theta * dz(n + ahead), i + ahead);
        if (i + ahead < ics_last) sky_prefetch_segment_rows(irowz(n + ahead));
    };
    for (int32_t k = 1; k < record_ahead && ics_first + k <= ics_last; ++k) cvar_prefetch_record(ics_first + k);
    for (int32_t k = 1; k < ahead && ics_first + k <= ics_last; ++k)
        cvar_prefetch(z(node_first + k) + theta * dz(node_first + k), ics_first + k);

    const bool may_lean = friction_may_lean(cx, control_of(ics_first), ics_first, ics_last, node_first);
    // the storage may lean where the friction may (a run's points keep no share before its
    // friction first leans, and it leans from then on)
    const bool is_lean_plan = is_front_plan && may_lean;

    end_state e1, e2;
    float lean_in = 0.0f;  // the share of the segment's first point's half-cell booked in the segment above (leaning storage)
    section_control& run_ctl = control_of(ics_first);
    float prev_bed_slope = 0.0f;  // bed slope of the segment before
    approach_row above;           // the momentum row of a segment above a control, as written
    // the control record of the segment's upstream section, and of the next section
    section_control* const controls = section_controls().data();
    const int32_t n_controls = static_cast<int32_t>(section_controls().size());
    section_control* next_ctl = &control_of(ics_first);
    int32_t n = node_first;
    end_quantities(e1, ics_first, n, q(n) + theta * dq(n), z(n) + theta * dz(n), true, checked, g);
    section_storage_change(e1, may_book && is_point_storage, reach, ics_first, n, e1.z);
    for (int32_t i = ics_first; i < ics_last; ++i, ++n) {
        prefetch_ahead(i, n);
        const float dxc = mod_cxs::slgch(i);
        const float dxv = mod_cxs::slgv(i);
        if (dxc == 0.0f && dxv == 0.0f) zero_length_stop(reach, i);
        e2.phi = e1.phi;  // a downstream end without conveyance keeps the previous share
        end_quantities(e2, i + 1, n + 1, q(n + 1) + theta * dq(n + 1), z(n + 1) + theta * dz(n + 1), false, checked, g);
        section_storage_change(e2, may_book && is_point_storage, reach, i + 1, n + 1, e2.z);
        const cvar_values& p1 = e1.p;
        const cvar_values& p2 = e2.p;

        const float dxe = ((p1.ac + p2.ac) * dxc + (p1.av + p2.av) * dxv) / (e1.a + e2.a);
        cc::length_weighted_a(n) = dxe;
        cc::dxequiv(n) = dxe;
        const float tdxe = theta / dxe;

        // Continuity: (Q2 - Q1 - lateral)/DXE + (S1 + S2)/(2 dt) = 0, Si the storage of end i
        // (T1 dz1 and T2 dz2 where they are the tables' change of the areas; a point ahead
        // of a wetting front booked whole in the segment above it, and a share of it where
        // the friction leans: the leaning storage).
        if (is_front_plan && i + 1 < ics_last &&
            ((dz(n) > 0.0f && dz(n + 1) < 0.0f) || (dz(n + 1) > 0.0f && dz(n + 2) < 0.0f)) &&
            front_marked(cx, e1, e2, reach, i, n, node_end, dxe)) {
            is_front = true;
            is_booked = may_book;
        }
        const int32_t r = irowz(n);
        float t1 = 0.0f, t2 = 0.0f;  // the widths of the row's stage derivatives (ft)
        // the continuity row, with the shares of the half-cells of its first point that leave
        // it and of its last point's half-cell below that join it (the leaning storage), written
        // once the segment's friction is known
        const auto continuity_row = [&](float lean_up, float lean_dn) __attribute__((always_inline)) {
            const bool is_row_booked = may_book && (is_booked || !e1.is_linear_storage || !e2.is_linear_storage);
            if (!is_front && lean_up == 0.0f && lean_dn == 0.0f && (!may_book || (e1.is_linear_storage && e2.is_linear_storage))) {
                // the linearised, centred storage of the rows
                t1 = (p1.dac * dxc + (p1.ds + p1.dav) * dxv) / dxe;
                t2 = (p2.dac * dxc + (p2.ds + p2.dav) * dxv) / dxe;
                b(r) = (e1.q - e2.q + b(r)) / dxe - (t1 * dz(n) + t2 * dz(n + 1)) * 0.5f / dt;
                if (is_row_booked && keeps_inflows)
                    cc::continuity_inflow_a(n) = (e1.q - e2.q) / dxe - (t1 * dz(n) + t2 * dz(n + 1)) * 0.5f / dt;
            } else {
                const float up_moved = is_front && i > ics_first && cc::storage_upstream_a(n) != 0 ? 1.0f : lean_up;
                const float dn_takes = is_front && i + 1 < ics_last && cc::storage_upstream_a(n + 1) != 0 ? 1.0f : lean_dn;
                const row_storage st = segment_storage(e1, e2, i, n, up_moved, dn_takes, dxc, dxv, dxe);
                t1 = st.t1;
                t2 = st.t2;
                b(r) = (e1.q - e2.q + b(r)) / dxe - (st.s1 + st.s2) * 0.5f / dt;
                if (keeps_inflows) cc::continuity_inflow_a(n) = (e1.q - e2.q) / dxe - (st.s1 + st.s2) * 0.5f / dt;
            }
            if (is_gw && i <= mod_un_data::groundwater_ics_pt_a.ubound() && mod_un_data::groundwater_ics_pt_a(i) > 0)
                groundwater_segment_loss(i, dxc, dxv, dxe, {e1.z, e1.q, p1}, {e2.z, e2.q, p2}, b(r));
            if (checked && is_fix) b(r) += cc::dq_error_fix_a(n) / fix_sec / dxe;
            if (is_row_booked) {
                const float owed = cc::storage_owed_a(n);
                if (owed != 0.0f) b(r) += owed / dt / dxe;
                if (keeps_inflows) {
                    cc::continuity_b_a(n) = b(r);
                    cc::continuity_link_a(n).is_live = false;
                }
            }
            skycpt(r, -tdxe, t1 / tdt, tdxe, t2 / tdt);
        };

        // Momentum.
        const float aa = (e1.a + e2.a) * 0.5f;
        const float sf = mod_tepo::sf_average(mod_tepo::sftype, e1.sf, e2.sf, e1.q, e2.q, e1.c, e2.c);
        const float bed_fall = sections(i).z_min - sections(i + 1).z_min;
        section_control& ctl = *next_ctl;
        next_ctl = i + 1 < n_controls ? controls + (i + 1) : &control_of(i + 1);
        // The plan's inertia reduction, set from the step's first iteration and held for the
        // step: a reduction that follows the iterates' Froude numbers changes the rows between
        // the iterations, and next to its largest Froude number it moves fast with the depths.
        float fr_red = 1.0f;
        if (is_fr_red) {
            if (is_new_choice(ctl.fr_red_stamp, clock.d_t_end)) {
                const float fr = std::max(e1.fr, e2.fr) * fr_ratio + (1.0f - fr_ratio) * std::min(e1.fr, e2.fr);
                ctl.fr_red = fr >= mod_un_con::max_froude
                                 ? 0.0f
                                 : 1.0f - std::pow(fr / mod_un_con::max_froude, mod_un_con::m_power_froude);
            }
            fr_red = ctl.fr_red;
        }
        // With the plan's inertia reduction no section starts a control: the control's
        // condition is carried down a stretch by the stretch's inertia in full, which the
        // reduction takes away; the reduced rows carry the flow through critical themselves.
        critical_stage_result zc =
            steep_stretch_control(cx, ctl, i, n, !end_in_2d_of(i) && i > ics_first && !is_fr_red,
                                  below_control.is_active, e1, e2, bed_fall, prev_bed_slope, dxe, sf, g);
        bool to_critical = false;
        bool drowned_jump = false;  // the control's flow jumps within its segment
        if (ctl.kind != 0) run_ctl.has_control = true;
        if (ctl.kind != 0 && zc.is_found && !below_control.is_active) {
            to_critical = true;
            zc = critical_condition(sections(i), i, cx.qe(n), z(n) + theta * dz(n), zc);
            drowned_jump = ctl.kind == 2;
            if (above.segment == i - 1) write_approach_row(cx, above, g);
        }
        prev_bed_slope = bed_fall / dxe;
        // Below a control the supercritical stretch keeps the segments' own rows, inertia in
        // full: its depths follow from the flow's momentum from the control down. The control's
        // critical-depth condition is carried down the stretch (below) to the row that the
        // supercritical flow leaves free: the momentum row of the segment where the flow turns
        // subcritical again (the jump), or the reach's downstream boundary row at a
        // supercritical end, which does not control it.
        // Where the supercritical flow runs on to the reach's end (every section below
        // supercritical by the last iteration's velocities and widths), the condition can only
        // end in the boundary row, through every segment of the stretch: next to critical flow,
        // where friction governs by the measure below, that chain holds the control too
        // loosely, and the stretch keeps the friction rows.
        if (to_critical && !drowned_jump) {
            const int32_t node_last = node_first + (ics_last - ics_first);
            if (is_new_choice(ctl.to_end_stamp, clock.d_t_end)) ctl.to_end = supercritical_to_end(cx, n, node_last);
            stretch_to_end = ctl.to_end;
            if (ctl.end_kind_stamp != clock.d_t_end) {
                ctl.end_kind_stamp = clock.d_t_end;
                ctl.ends_in_jump = subcritical_below(cx, i, n, ics_last, g);
            }
            fr_stretch_end = ctl.ends_in_jump ? critical_froude : 1.0f;
        }
        // decided once a step, as the stretch's end below
        const auto governs = [&] {
            if (is_new_choice(ctl.governs_stamp, clock.d_t_end)) ctl.governs = friction_governs(e2, dxe);
            return ctl.governs;
        };
        const bool governed = (to_critical || below_control.is_active) && stretch_to_end && governs();
        const bool carried = to_critical && !governed && !drowned_jump;  // the control's condition is carried down from here
        const bool in_stretch = carried || (below_control.is_active && !governed);
        // Where the supercritical flow leaves the stretch (its section below subcritical) is
        // decided once a step too, at the step's first iteration that reaches the segment: a
        // stretch's end that moves from iteration to iteration changes the rows the iterations
        // solve. Where the stretch ends in a jump (a section below carries its flow at a Froude
        // number under that of critical flow, `critical_froude`, at the estimates of the step's
        // first iteration), a section at critical depth does not end it: the flow there has
        // not jumped (a stretch that starts at critical depth, from a starting profile that
        // found no subcritical solution there, holds Froude numbers within the critical
        // depth's tolerance of 1 on both sides), and the control's condition is carried on to
        // the jump. A stretch at critical depth to the reach's end keeps the end at the first
        // section not above 1.
        if (below_control.is_active && ctl.end_stamp != clock.d_t_end) {
            ctl.end_stamp = clock.d_t_end;
            ctl.is_end = !(e2.fr > fr_stretch_end);
        }
        if (below_control.is_active && (ctl.is_end || governed)) {
            continuity_row(lean_in, 0.0f);
            if (is_lean_plan) cc::storage_lean_a(n + 1) = 0.0f;
            lean_in = 0.0f;
            hold_condition(cx, r + 1, below_control.aq, below_control.az, below_control.rho);
            below_control.is_active = false;
            e1 = e2;
            continue;
        }
        const matrix_slope_values sl = matrix_slope(i + 1, e1.v, e2.v, dxe);
        const float dx2dt = 1.0f / (tdt * dxe);
        const bool end_in_2d = end_in_2d_of(i);
        upwind_friction uf;
        uf.sf = sf;
        uf.fr_red = fr_red;
        if (!end_in_2d && !in_stretch) uf = segment_upwind_friction(e1, e2, sf, dxe, fr_red, may_lean, ctl.sub_lean, clock.d_t_end, [&] { return runs_fast_into_control(cx, reach, i, n, ics_last); });
        if (!end_in_2d && in_stretch) uf = supercritical_friction(e1, e2, sf, dxe, fr_red, ctl.lean, clock.d_t_end);
        fr_red = uf.fr_red;
        const float lean_dn =
            is_lean_plan ? leaning_storage_share(ctl, uf, e1, e2, dxe, !in_stretch, clock.d_t_end, i, ics_last) : 0.0f;
        if (lean_dn > 0.0f && !run_ctl.has_control && cc::storage_reach_switched_a(reach) == 0) {
            // the reach keeps the books of the owed water from its first leaning storage on
            // (see the leaning storage), unless a section of it has been a control
            cc::storage_reach_switched_a(reach) = 1;
            is_booked = may_book;
        }
        continuity_row(lean_in, lean_dn);
        if (is_lean_plan) cc::storage_lean_a(n + 1) = lean_dn;
        lean_in = lean_dn;
        const float sf_used = uf.sf;
        const bool upwinded = uf.is_upwinded;
        const friction_weights& uw = uf.w;

        float brack1 = uw.q1 * (1.0f / e1.q - p1.dcf / p1.cf) * e1.sf + sl.svh1 / e1.q;
        float brack2 = uw.q2 * (1.0f / e2.q - p2.dcf / p2.cf) * e2.sf + sl.svh2 / e2.q;
        float brackz1 = uw.k1 * e1.dc * e1.sf / e1.c + sl.svh1 * e1.da / e1.a;
        float brackz2 = uw.k2 * e2.dc * e2.sf / e2.c + sl.svh2 * e2.da / e2.a;
        if (checked) {
            if (e1.sf == 0.0f || std::isnan(brack1)) brack1 = 0.0f;
            if (e2.sf == 0.0f || std::isnan(brack2)) brack2 = 0.0f;
            if (std::isnan(brackz1)) brackz1 = 0.0f;
            if (std::isnan(brackz2)) brackz2 = 0.0f;
        }
        const float gaa = g * aa;
        const float dzs = e2.z - e1.z;
        const float slope = sf_used + sl.svh;
        float qm1 = ((dxc * e1.phi + dxv * (1.0f - e1.phi)) * dx2dt - e1.beta * e1.v * tdxe) * fr_red +
                          theta * gaa * brack1;
        float qm2 = ((dxc * e2.phi + dxv * (1.0f - e2.phi)) * dx2dt + e2.beta * e2.v * tdxe) * fr_red +
                          theta * gaa * brack2;
        float zm1, zm2;
        stage_terms({g, theta, tdxe, gaa, dzs, slope}, e1, e2, brackz1, brackz2, zm1, zm2);
        // the derivatives of the residual's own friction mean where the flows at the two ends run
        // against each other over a nearly dry downstream end, or where the row would turn around
        const bool reversed = mod_tepo::sftype == 1 && !upwinded && !end_in_2d && e1.sf > 0.0f && e2.sf < 0.0f &&
                              e2.c > 0.0f && static_cast<double>(dxe) * -e2.sf * e2.dc > e2.c && i + 2 <= ics_last &&
                              !(z(n + 2) > e2.z);
        if (reversed || (!upwinded && (zm1 >= 0.0f || zm2 <= 0.0f) && mod_tepo::sftype != 2 && !end_in_2d)) {
            const momentum_columns m = mean_friction_columns({g, theta, tdxe, gaa, dzs, slope}, e1, e2, sl,
                                                             {qm1, zm1, qm2, zm2, brack1, brack2}, reversed,
                                                             upwinded, end_in_2d, checked, n == stalled_node);
            qm1 = m.qm1;
            zm1 = m.zm1;
            qm2 = m.qm2;
            zm2 = m.zm2;
            brack1 = m.brack1;
            brack2 = m.brack2;
        }
        if (checked) {
            if (e1.c == 0.0f) zm1 = 0.0f;
            if (e2.c == 0.0f) zm2 = 0.0f;
        }
        if (in_stretch) {
            // Supercritical flow: the convective term's own derivatives (d(Q^2/A)/dQ = 2V,
            // d(Q^2/A)/dz = -V^2 T), which outweigh the pressure term's where Fr > 1: without
            // them the row's response to the stages has the wrong sign and the iterations
            // run away from the supercritical branch.
            qm1 -= e1.beta * e1.v * tdxe * fr_red;
            qm2 += e2.beta * e2.v * tdxe * fr_red;
            zm1 += e1.beta * e1.v * e1.v * e1.da * tdxe * fr_red;
            zm2 -= e2.beta * e2.v * e2.v * e2.da * tdxe * fr_red;
        }
        const float b_mom =
            -((e2.beta * e2.v * e2.q - e1.beta * e1.v * e1.q) * fr_red / dxe + gaa * dzs / dxe + gaa * slope) -
            0.5f * fr_red * dq_f * (dq(n) + dq(n + 1)) / dt;
        if (to_critical && !carried) {
            // friction governs the stretch from its top (its depths follow from below), or the
            // flow jumps within the segment: the segment's momentum row gives way to the control
            skympt(r + 1, -theta * zc.dz_dq, theta * zc.stage_weight, 0.0f, 0.0f);
            b(r + 1) = zc.z - (z(n) + theta * dz(n));
        } else {
            skympt(r + 1, qm1, zm1, qm2, zm2);
            b(r + 1) = b_mom;
            if ((e2.fr > critical_froude || next_ctl->kind != 0) && !in_stretch && !below_control.is_active &&
                e1.c > 0.0f && e2.c > 0.0f) {
                // the row's parts in AA: its stage columns less their dAA/dz parts, over AA
                const float theta_p = dzs * tdxe + theta * slope;
                above = {i,
                         r + 1,
                         qm1,
                         zm1,
                         qm2,
                         zm2,
                         b_mom,
                         theta * g * brack1,
                         (zm1 - 0.5f * g * e1.da * theta_p) / aa,
                         theta * g * brack2,
                         (zm2 - 0.5f * g * e2.da * theta_p) / aa,
                         -g * (dzs / dxe + slope),
                         theta_p,
                         e1.a,
                         e2.a,
                         e1.da,
                         e2.da};
            }
        }
        if (carried) below_control.start(zc, theta, z(n) + theta * dz(n));
        if (below_control.is_active)
            carry_condition(cx, below_control, r + 1, {-tdxe, t1 / tdt, tdxe, t2 / tdt, b(r)},
                            {qm1, zm1, qm2, zm2, b_mom});
        if (below_control.is_active && i + 1 == ics_last) end_condition(cx, below_control, reach, r + 1);

        e1 = e2;
    }
}

}  // namespace

// Segment rows from cross section first to last at nodes node_first.., reach `reach`
// (0 for part of a reach). checked: the zero and not-a-number fall-backs of the
// flow and stage derivative terms and the momentum coefficient are applied, and the
// flow-error correction is added.
void segment_rows(const rows_context& cx, int32_t reach, int32_t ics_first, int32_t ics_last, int32_t node_first,
                  bool checked) {
    namespace cc = mod_ccomp;
    const bool is_tables = is_table_storage(reach);
    const bool is_switched = is_tables && cc::storage_reach_switched_a(reach) != 0;
    // the points' storage is tested one by one unless the whole reach keeps under its
    // elevations (is_reach_under_elevations)
    const bool is_point_storage =
        is_tables && (is_switched || !is_reach_under_elevations(node_first, node_first + (ics_last - ics_first)));
    if (is_point_storage || is_switched)
        segment_rows_of<true>(cx, reach, ics_first, ics_last, node_first, checked, is_point_storage);
    else
        segment_rows_of<false>(cx, reach, ics_first, ics_last, node_first, checked, false);
}

// The section values that the segment rows of an ordinary reach leave for the results and
// for the structure, pump and storage-area rows that follow them (each section's velocities
// and top width, each segment's equivalent length), computed by the same routines in the same
// order, without the rows themselves: a finite-volume network never solves the matrix. A
// reach with a groundwater link keeps its full rows (the link's loss is booked there).
bool segment_values(const rows_context& cx, int32_t reach) {
    namespace cc = mod_ccomp;
    const int32_t ics_first = mod_cbnd::icsu(reach), ics_last = mod_cbnd::icsd(reach);
    if (mod_un_data::groundwater_ics_pt_a.allocated())
        for (int32_t i = ics_first; i < ics_last && i <= mod_un_data::groundwater_ics_pt_a.ubound(); ++i)
            if (mod_un_data::groundwater_ics_pt_a(i) > 0) return false;
    const float theta = cx.theta;
    const float g = mod_data::gravity;
    end_state e1, e2;
    int32_t n = mod_cbnd::nodeu(reach);
    end_quantities(e1, ics_first, n, cx.q(n) + theta * cx.dq(n), cx.z(n) + theta * cx.dz(n), true, true, g);
    for (int32_t i = ics_first; i < ics_last; ++i, ++n) {
        const float dxc = mod_cxs::slgch(i);
        const float dxv = mod_cxs::slgv(i);
        if (dxc == 0.0f && dxv == 0.0f) zero_length_stop(reach, i);
        e2.phi = e1.phi;  // a downstream end without conveyance keeps the previous share
        end_quantities(e2, i + 1, n + 1, cx.q(n + 1) + theta * cx.dq(n + 1), cx.z(n + 1) + theta * cx.dz(n + 1),
                       false, true, g);
        const float dxe = ((e1.p.ac + e2.p.ac) * dxc + (e1.p.av + e2.p.av) * dxv) / (e1.a + e2.a);
        cc::length_weighted_a(n) = dxe;
        cc::dxequiv(n) = dxe;
        e1 = e2;
    }
    return true;
}

// Whether the segment rows of an ordinary reach can be written while other reaches write
// theirs: every property lookup of its sections writes no module data, every segment has a
// length, no section loses water to groundwater, and every element of its rows is in the
// matrix profile. Nothing in such rows then stops the run, and they touch only the reach's
// own rows and nodes. Other reaches keep their place in the serial order.
bool is_reach_independent(const rows_context& cx, int32_t reach) {
    namespace cc = mod_ccomp;
    if (mod_un_data::is_modpuls_routed(reach)) return false;
    const float theta = cx.theta;
    const bool is_gw = mod_un_data::groundwater_ics_pt_a.allocated();
    const int32_t ics_last = mod_cbnd::icsd(reach);
    int32_t n = mod_cbnd::nodeu(reach);
    for (int32_t i = mod_cbnd::icsu(reach); i <= ics_last; ++i, ++n) {
        if (!cvar_is_quiet(cx.q(n) + theta * cx.dq(n), cx.z(n) + theta * cx.dz(n), i)) return false;
        if (i == ics_last) break;
        if (mod_cxs::slgch(i) == 0.0f && mod_cxs::slgv(i) == 0.0f) return false;
        if (is_gw && i <= mod_un_data::groundwater_ics_pt_a.ubound() && mod_un_data::groundwater_ics_pt_a(i) > 0)
            return false;
        // continuity row r: columns r-1..r+2; momentum row r+1: columns r-1..r+2
        const int32_t r = cx.irowz(n);
        for (int32_t row = r; row <= r + 1; ++row)
            for (int32_t c = r - 1; c <= r + 2; ++c)
                if (cc::sky_position(row, c) == 0) return false;
    }
    return true;
}

void section_velocities() {
    namespace cc = mod_ccomp;
    const float g = mod_data::gravity;
    for (int32_t r = 1; r <= mod_cbnd::nrch; ++r) {
        end_state e;
        const int32_t first = mod_cbnd::icsu(r), last = mod_cbnd::icsd(r), n0 = mod_cbnd::nodeu(r);
        for (int32_t i = first; i <= last; ++i) {
            const int32_t n = n0 + (i - first);
            end_quantities(e, i, n, cc::q(n), cc::z(n), i == first, true, g);
        }
    }
}

matrix_slope_values matrix_slope(int32_t ics, float v1, float v2, float dxe) {
    matrix_slope_values r;
    const float g2 = 2.0f * mod_data::gravity;
    if (mod_un_data::is_use_contraction_expansion) {
        const float contraction = mod_un_data::coef_un_ics_a(ics, 1);
        const float expansion = mod_un_data::coef_un_ics_a(ics, 2);
        if (contraction > 0.0f || expansion > 0.0f) {
            if (v2 > v1) {
                r.svh = (v2 * v2 - v1 * v1) * contraction / (g2 * dxe);
                r.svh1 = 0.0f;
                r.svh2 = 2.0f * r.svh;
            } else {
                r.svh = (v1 * v1 - v2 * v2) * expansion / (g2 * dxe);
                r.svh1 = 2.0f * expansion * v1 * v1 / (g2 * dxe);
                r.svh2 = -2.0f * expansion * v2 * v2 / (g2 * dxe);
            }
        }
    }
    if (mod_un_data::is_minor_loss) {
        const float k = mod_un_data::minor_loss_ics_a(ics);
        if (k > 0.0f) {
            const float m = v2 * v2 * k / (g2 * dxe);
            r.svh += m;
            r.svh2 += 2.0f * m;
        }
    }
    return r;
}

void matrix_reach_seg(const rows_context& cx, int32_t first, int32_t last) {
    segment_rows(cx, 0, first, last, first, false);
}

bool wetting_front_untested(const rows_context& cx) {
    namespace cc = mod_ccomp;
    if (!is_front_marks_plan()) return false;
    for (int32_t r = 1; r <= mod_cbnd::nrch; ++r) {
        if (!is_table_storage(r)) continue;
        const int32_t ics_first = mod_cbnd::icsu(r), node_first = mod_cbnd::nodeu(r);
        const int32_t node_end = node_first + (mod_cbnd::icsd(r) - ics_first);
        for (int32_t m = node_first + 1; m <= node_end; ++m)
            if (cx.dz(m) < 0.0f && cx.dz(m - 1) > 0.0f && is_centring_failed(cx, m, ics_first + (m - node_first), node_end))
                return true;
    }
    return false;
}

void wetting_front_marks_clear() {
    namespace cc = mod_ccomp;
    if (!cc::storage_front_reach_a.allocated()) return;
    const int32_t nrch = std::min<int32_t>(mod_cbnd::nrch, static_cast<int32_t>(cc::storage_front_reach_a.ubound()));
    for (int32_t r = 1; r <= nrch; ++r) {
        if (cc::storage_front_reach_a(r) == 0) continue;
        const int32_t n_last = std::min<int32_t>(mod_cbnd::noded(r), static_cast<int32_t>(cc::storage_upstream_a.ubound()));
        for (int32_t n = mod_cbnd::nodeu(r); n <= n_last; ++n) cc::storage_upstream_a(n) = 0;
        cc::storage_front_reach_a(r) = 0;
    }
}

// ---------------------------------------------------------------------------
namespace {

// The lateral inflow (cfs) into the segment from point n (mod_un_data::q_lat_ics_a).
inline float lateral_inflow(int32_t n) {
    const Array1<float>& lat = mod_un_data::q_lat_ics_a;
    return n >= lat.lbound() && n <= lat.ubound() ? lat(n) : 0.0f;
}

// The change of the tables' areas of point k of section ics over the step (step_ch, step_ob:
// channel, overbank and storage areas, ft2), and since the start of the simulation window
// where since_start (ch, ob; else the same); the areas at the stage the step leaves are kept
// for the next (mod_ccomp::storage_areas_a).
struct area_change {
    float ch = 0.0f, ob = 0.0f;
    float step_ch = 0.0f, step_ob = 0.0f;
};
inline area_change point_area_change(int32_t ics, int32_t k, bool since_start) {
    namespace cc = mod_ccomp;
    cc::storage_areas& kept = cc::storage_areas_a(k);
    const float z_old = cc::z_prev_a(k), z_new = cc::z(k);
    if (!(kept.z == z_old)) {
        const table_area_values a = table_areas(z_old, ics);
        kept = {z_old, a.ac, a.av + a.s};
    }
    const float ac_old = kept.ac, ob_old = kept.ob;
    if (!(z_new == z_old)) {
        const table_area_values a = table_areas(z_new, ics);
        kept = {z_new, a.ac, a.av + a.s};
    }
    area_change c;
    c.step_ch = kept.ac - ac_old;
    c.step_ob = kept.ob - ob_old;
    if (since_start) {
        const cc::storage_books& bk = cc::storage_books_a(k);
        c.ch = kept.ac - bk.ac;
        c.ob = kept.ob - bk.ob;
    } else {
        c.ch = c.step_ch;
        c.ob = c.step_ob;
    }
    return c;
}

// What flowed into the segment from point n since the start of the simulation window (ft3;
// mod_ccomp::storage_books_a, storage_passed_a).
float backlog_inflow(int32_t n) {
    namespace cc = mod_ccomp;
    return static_cast<float>((cc::storage_passed_a(n) - cc::storage_passed_a(n + 1)) + cc::storage_books_a(n).lateral);
}

// The books of every point from the start of the simulation window (start: its areas then),
// over the step (mod_ccomp::storage_books_a).
void storage_books_step(bool start, float theta, float dt) {
    namespace cc = mod_ccomp;
    const int32_t last = mod_cbnd::noded(mod_cbnd::nrch);
    if (start) {
        for (int32_t r = 1; r <= mod_cbnd::nrch; ++r) {
            const int32_t n_first = mod_cbnd::nodeu(r);
            if (mod_cbnd::icsu(r) < mod_data::cvar_xs_a.lbound() || mod_cbnd::icsd(r) > mod_data::cvar_xs_a.ubound()) continue;
            for (int32_t i = mod_cbnd::icsu(r), k = n_first; i <= mod_cbnd::icsd(r); ++i, ++k) {
                cc::storage_books& bk = cc::storage_books_a(k);
                const table_area_values a = table_areas(cc::z_prev_a(k), i);
                bk = cc::storage_books{};
                bk.ac = a.ac;
                bk.ob = a.av + a.s;
                cc::storage_passed_a(k) = 0.0;
            }
        }
    }
    // (over the arrays' values, in a loop the compiler can run on several points at once)
    double* __restrict const passed = &cc::storage_passed_a(1);
    const float* __restrict const q = &cc::q(1);
    const float* __restrict const q_prev = &cc::q_prev_a(1);
    if (theta == 1.0f) {
#pragma omp simd
        for (int32_t k = 0; k < last; ++k) passed[k] += static_cast<double>(q[k] * dt);
    } else {
#pragma omp simd
        for (int32_t k = 0; k < last; ++k) passed[k] += static_cast<double>((q_prev[k] + theta * (q[k] - q_prev[k])) * dt);
    }
    // the points with a lateral inflow (the others add nothing to their books)
    const Array1<float>& lat = mod_un_data::q_lat_ics_a;
    if (mod_un_data::lat_total > 0 && lat.allocated()) {
        const int32_t k_last = static_cast<int32_t>(std::min<long>(last, lat.ubound()));
        for (int32_t k = static_cast<int32_t>(std::max<long>(1, lat.lbound())); k <= k_last; ++k) {
            const float inflow = lat(k);
            if (inflow != 0.0f) cc::storage_books_a(k).lateral += static_cast<double>(inflow * dt);
        }
    }
}

// The change the solve after the last assembly made to the flow a lateral structure takes out
// of the segment starting at point n into a storage area, as the rows linearised it
// (continuity_link_a; cfs): the storage area's row takes the flow so, and its stage stores
// it. (The volume accounting counts the flow of a structure whose water leaves the model as
// its evaluation gave it: its segment's books take that flow alone.)
float structure_flow_change(int32_t n) {
    namespace cc = mod_ccomp;
    const cc::continuity_link& l = cc::continuity_link_a(n);
    if (!l.is_live || l.store < 1 || l.store > mod_storage::nsa) return 0.0f;
    const float dz_sum = (cc::z(n) - cc::z_prev_a(n)) + (cc::z(n + 1) - cc::z_prev_a(n + 1));
    return l.c_hw * dz_sum - l.cz_hw + (l.c_tw * mod_storage::dzsa(l.store) - l.cz_tw);
}

}  // namespace

void storage_owed_at_step_end(const step_clock& clock, bool is_converged) {
    namespace cc = mod_ccomp;
    last_step_converged = is_converged;  // for the rows' choices of the next step
    const int32_t nrch = mod_cbnd::nrch;
    if (nrch < 1 || mod_q1d::is_q1d) return;
    storage_split_prepare();
    if (!cc::storage_range_a.allocated()) return;
    // A plan with 2D areas exchanges water with them by structures and reach ends that keep
    // their own books over the step (stage-form structures, the 1D/2D redo): its rows owe
    // nothing.
    if (mod_misc::is_unstable || mod_cxs::is_xs_tab || mod_data::is_q2d) {
        cc::storage_owed_a.fill(0.0f);
        cc::is_storage_books_started = false;
        return;
    }
    // A step that ended at the iteration limit leaves its rows' residuals in the water that
    // flowed and the stages it leaves: what it let through is no measure of what the rows
    // leave unstored, and carried into the next step it adds those residuals to its rows. It
    // owes nothing, and the books start again from the stages it leaves (no reach takes in
    // water from before it); the reaches it switched are switched from its end on.
    if (!is_converged) {
        cc::storage_owed_a.fill(0.0f);
        cc::is_storage_books_started = false;
        for (int32_t r = 1; r <= nrch; ++r)
            if (cc::storage_reach_switched_a(r) != 0) cc::storage_reach_switched_a(r) = 2;
        return;
    }
    const float theta = c_job_cont.theta;
    const float dt = clock.dt_sec;
    // The books of the reaches no stage of which has crossed an elevation yet, from the start
    // of the simulation window (after the warm-up), in plans whose continuity rows take only
    // the segments' end flows and lateral inflows: their linearised rows let water through
    // unstored as well, which the rows of a reach take in once it is switched.
    const bool is_plain_rows = is_books_plan();
    const bool is_books = !mod_time::is_warmup && is_plain_rows;
    const bool is_books_start = is_books && !cc::is_storage_books_started;
    cc::is_storage_books_started = is_books;
    if (is_books) storage_books_step(is_books_start, theta, dt);
    // A stage that crossed an elevation over a step whose assemblies never saw it cross (the
    // step solved once: its rows took the range of the start and the solution left it)
    // switches its point and reach as an iterate would: the step's storage is then counted
    // as the tables' change of the areas below. Where the rows take nothing but end flows
    // and lateral inflows, what flowed into each segment is known from those. In the other
    // plans (structures, storage areas, pumps) the assembly keeps a reach's other inflows
    // only once it is switched: a reach switched here owes for this step what its rows
    // stored, their linearised storage (the widths at the stages the step started from, in
    // whose ranges every assembly of the step stood, times the change), less the tables'
    // change; from the next step on its assemblies keep its inflows. (Without it, tides over
    // floodplains past an inline weir lost 1-4 % at every tolerance; past a lateral weir into
    // a storage area, or beside a storage area of the plan's alone, 0.2-2 %.)
    for (int32_t r = 1; r <= nrch; ++r) {
        if (cc::storage_reach_switched_a(r) != 0 || !is_table_storage(r) || mod_un_data::is_modpuls_routed(r)) continue;
        for (int32_t n = mod_cbnd::nodeu(r); n <= mod_cbnd::noded(r); ++n) {
            const cc::storage_range& g = cc::storage_range_a(n);
            const float z0 = cc::z_prev_a(n), z1 = cc::z(n);
            if (z0 >= g.lo && z0 < g.hi && !(z1 >= g.lo && z1 < g.hi)) storage_range_left(r, n);
        }
        if (!is_plain_rows && cc::storage_reach_switched_a(r) != 0) cc::storage_reach_switched_a(r) = 3;
    }
    for (int32_t r = 1; r <= nrch; ++r) {
        // a reach none of whose stages has crossed an elevation owes nothing
        int32_t& switched = cc::storage_reach_switched_a(r);
        if (switched == 0) continue;
        if (mod_un_data::is_modpuls_routed(r)) continue;
        const int32_t ics_first = mod_cbnd::icsu(r), ics_last = mod_cbnd::icsd(r);
        if (ics_first < mod_data::cvar_xs_a.lbound() || ics_last > mod_data::cvar_xs_a.ubound()) continue;
        const int32_t n_first = mod_cbnd::nodeu(r);
        // the first step end of a switched reach: what it took in since the books began, less
        // the change of the water the books count in it since
        const bool is_backlog = switched == 1 && is_books && !is_books_start;
        const bool is_end_switch = switched == 3;  // switched by the step's end, above
        switched = 2;
        // Every segment of the reach: what flowed in over the step less the change of the
        // water the volume accounting counts in it (its formula at the stages the step leaves,
        // rchvol), whatever the rows stored: the rows that store the linearised storage let
        // water through unstored too, the flooded sections' widths make it much, and the
        // tables' steps of the areas at the elevations crossed are in the accounting at once.
        // A point ahead of a wetting front had its storage booked whole in the row of the
        // segment above it (segment_storage): so is the change of its water; and where the
        // friction leaned, the leaning storage's share of it.
        const bool is_front = cc::storage_front_reach_a(r) != 0;
        const int32_t count = ics_last - ics_first;  // segments
        const float* const q = &cc::q(n_first);
        const float* const q_prev = &cc::q_prev_a(n_first);
        const float* const len_ch = &mod_cxs::slgch(ics_first);
        const float* const len_ob = &mod_cxs::slgv(ics_first);
        const cc::storage_zone* const zone = &cc::storage_zone_a(n_first);
        float* const owed = &cc::storage_owed_a(n_first);
        float moved_up = 0.0f;  // the change of the water of the segment's first point so booked (ft3)
        area_change c1 = point_area_change(ics_first, n_first, is_backlog);
        // (the flows the rows weigh: those at the step's end where theta is 1)
        const auto weighed = [&](int32_t j) { return theta == 1.0f ? q[j] : q_prev[j] + theta * (q[j] - q_prev[j]); };
        float q1 = weighed(0);
        for (int32_t j = 0; j < count; ++j) {
            const int32_t i = ics_first + j, n = n_first + j;
            const area_change c2 = point_area_change(i + 1, n + 1, is_backlog);
            const float q2 = weighed(j + 1);
            const float owed_before = owed[j];
            float o = moved_up;
            moved_up = 0.0f;
            if (is_front && j + 1 < count && cc::storage_upstream_a(n + 1) != 0)
                moved_up = 0.5f * (c2.step_ch * len_ch[j + 1] + c2.step_ob * len_ob[j + 1]);
            else if (j + 1 < count && cc::storage_lean_a(n + 1) > 0.0f)  // the leaning storage's share of it
                moved_up = cc::storage_lean_a(n + 1) * (0.5f * (c2.step_ch * len_ch[j + 1] + c2.step_ob * len_ob[j + 1]));
            if (!zone[j].is_structure_after) {
                const float stored = 0.5f * ((c1.ch + c2.ch) * len_ch[j] + (c1.ob + c2.ob) * len_ob[j]);
                float inflow;  // what flowed into the segment over the step (ft3)
                if (is_backlog) {
                    inflow = zone[j].is_groundwater ? std::nanf("") : backlog_inflow(n);
                } else if (is_end_switch) {
                    // what the rows stored: the widths at the step's start over the segment's
                    // lengths times the change
                    const auto stored_linear = [&](int32_t ics, int32_t k) {
                        const cvar_values p = cvar_storage_quiet(cc::z_prev_a(k), ics);
                        return (p.dac * len_ch[j] + (p.ds + p.dav) * len_ob[j]) * (cc::z(k) - cc::z_prev_a(k));
                    };
                    inflow = 0.5f * (stored_linear(i, n) + stored_linear(i + 1, n + 1));
                } else if (!is_plain_rows) {
                    // its other inflows as the last assembly took them, the water owed included,
                    // and the flow a lateral structure took out of it as that assembly's rows
                    // passed it after the solve's corrections
                    inflow = (q1 - q2 + cc::continuity_inflow_a(n) - structure_flow_change(n)) * dt;
                } else {
                    // its lateral inflow and the water owed to it
                    inflow = zone[j].is_groundwater ? std::nanf("") : (q1 - q2 + lateral_inflow(n)) * dt + owed_before;
                }
                o += (inflow - stored) - moved_up;
                if (!std::isfinite(o)) o = 0.0f;
            }
            owed[j] = o;
            c1 = c2;
            q1 = q2;
        }
    }
}

void continuity_inflows() {
    namespace cc = mod_ccomp;
    if (!cc::storage_range_a.allocated() || mod_q1d::is_q1d || is_books_plan()) return;
    for (int32_t r = 1; r <= mod_cbnd::nrch; ++r) {
        if (cc::storage_reach_switched_a(r) == 0) continue;
        if (mod_un_data::is_modpuls_routed(r)) continue;
        for (int32_t n = mod_cbnd::nodeu(r); n < mod_cbnd::noded(r); ++n) {
            const float b = cc::b(cc::irowz(n));
            float& inflow = cc::continuity_inflow_a(n);
            // a row that other rows add to keeps what it owes its own way
            inflow = b == cc::continuity_b_a(n) ? (b - inflow) * cc::dxequiv(n) : std::nanf("");
        }
    }
}

void storage_split_prepare() {
    namespace cc = mod_ccomp;
    const int32_t nrch = mod_cbnd::nrch;
    const int32_t last = nrch >= 1 ? mod_cbnd::noded(nrch) : 0;
    if (last < 1 || (cc::storage_range_a.allocated() && cc::storage_range_a.ubound() >= last &&
                     cc::storage_reach_switched_a.ubound() >= nrch))
        return;
    // the wetting-front marks of the points and of their reaches
    cc::storage_upstream_a.allocate_fill(1, last, 0);
    cc::storage_front_reach_a.allocate_fill(1, nrch, 0);
    cc::storage_lean_a.allocate_fill(1, last, 0.0f);
    cc::storage_owed_a.allocate_fill(1, last, 0.0f);
    cc::continuity_inflow_a.allocate_fill(1, last, 0.0f);
    cc::continuity_b_a.allocate_fill(1, last, 0.0f);
    cc::continuity_link_a.allocate_fill(1, last, cc::continuity_link{});
    cc::storage_reach_switched_a.allocate_fill(1, nrch, 0);
    cc::storage_range_a.allocate_fill(1, last, cc::storage_range{});
    cc::storage_top_a.allocate_fill(1, last, -std::numeric_limits<float>::infinity());
    cc::storage_areas_a.allocate_fill(1, last, cc::storage_areas{});
    cc::storage_books_a.allocate_fill(1, last, cc::storage_books{});
    cc::storage_passed_a.allocate_fill(1, last, 0.0);
    // the pieces of the points' stages about their sections' elevations
    cc::storage_zone_a.allocate_fill(1, last, cc::storage_zone{});
    if (mod_cxs::is_xs_tab) return;
    for (int32_t r = 1; r <= nrch; ++r) {
        const int32_t ics_first = mod_cbnd::icsu(r), ics_last = mod_cbnd::icsd(r);
        for (int32_t i = ics_first, n = mod_cbnd::nodeu(r); i <= ics_last && n <= last; ++i, ++n) {
            if (i < mod_data::cvar_xs_a.lbound() || i > mod_data::cvar_xs_a.ubound()) continue;
            cc::storage_zone& z = cc::storage_zone_a(n);
            const cvar_xs& t = mod_data::cvar_xs_a(i);
            if (i < ics_last) {
                z.is_structure_after = is_structure_after(i);
                const Array1<int32_t>& gw = mod_un_data::groundwater_ics_pt_a;
                z.is_groundwater = i >= gw.lbound() && i <= gw.ubound() && gw(i) > 0;
            }
            // an elevation above which the table gives no overbank (storage) width changes no
            // width: the rows' linearised storage holds across it
            const auto holds_area = [i](float e, float row_above, bool storage) {
                for (float zz : {std::nextafter(e, 1e38f), row_above}) {
                    const cvar_values a = cvar_storage_quiet(zz, i);
                    if ((storage ? a.ds : a.dav) > 0.0f) return true;
                }
                return false;
            };
            const float elv_row_above = table_row_above(t.elv, i), z_stor_row_above = table_row_above(t.z_stor, i);
            if (t.elv < 1e38f && holds_area(t.elv, elv_row_above, false)) {
                z.elv = t.elv;
                z.elv_row_above = elv_row_above;
            }
            if (t.z_stor < 1e38f && holds_area(t.z_stor, z_stor_row_above, true)) {
                z.z_stor = t.z_stor;
                z.z_stor_row_above = z_stor_row_above;
            }
            // the stages under both elevations and under the first rows above them: at or under
            // each elevation, and under each row (storage_range_update's piece below them)
            const auto below = [](float row) { return std::nextafter(row, -std::numeric_limits<float>::infinity()); };
            cc::storage_top_a(n) =
                std::min(std::min(z.elv, z.z_stor), std::min(below(z.elv_row_above), below(z.z_stor_row_above)));
        }
    }
}

void exact_continuity(int32_t node) {
    namespace cc = mod_ccomp;
    if (node <= cc::continuity_inflow_a.ubound()) cc::continuity_inflow_a(node) = std::nanf("");  // no storage row
    const float theta = c_job_cont.theta;
    const int32_t r = cc::irowz(node);
    skyput(-theta, r, r - 1);
    skyput(0.0f, r, r);
    skyput(theta, r, r + 1);
    skyput(0.0f, r, r + 2);
    cc::b(r) = (cc::q(node) + theta * cc::dq(node)) - (cc::q(node + 1) + theta * cc::dq(node + 1));
}

}  // namespace wep
