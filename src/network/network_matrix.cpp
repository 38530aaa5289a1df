#include "network/network_matrix.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <omp.h>

#include "core/markers.h"
#include "core/thread_waits.h"
#include "core/text.h"
#include "network/boundary_rows.h"
#include "network/groundwater_rows.h"
#include "network/interior_rows.h"
#include "network/lateral_rows.h"
#include "network/lateral_structure_rows.h"
#include "network/modified_puls.h"
#include "network/network_properties.h"
#include "network/rating_families.h"
#include "network/reach_2d_bnd.h"
#include "network/reach_end_control.h"
#include "network/skyline.h"
#include "network/skytoyale.h"
#include "network/storage_area.h"
#include "services/mod_writ.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/run_options.h"
#include "state/shared_blocks.h"
#include "state/step_clock.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "state/ungaged_puls.h"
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
    float d_area_step = 0.0f;  // the tables' steps of those areas at their elevations crossed (ft2)
};

// End quantities of section ics at node n. first: the first section of a reach
// (its zero flow becomes 1e-12 and its velocity keeps the zero flow); otherwise a
// downstream end, whose share, momentum coefficient and friction slope are only
// recomputed where their divisors are not zero (else the previous values stay).
void end_quantities(end_state& e, int32_t ics, int32_t n, float qe, float ze, bool first, bool checked, float g) {
    namespace cc = mod_ccomp;
    e.p = cvar(mod_cxs::xmile(ics), qe, ze, ics);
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
inline int32_t zone_of(float z, float e, float row_above) { return (z > e ? 1 : 0) + (z >= row_above ? 2 : 0); }
inline int32_t zones_of(float z, const mod_ccomp::storage_zone& s) {
    return zone_of(z, s.elv, s.elv_row_above) + 4 * zone_of(z, s.z_stor, s.z_stor_row_above);
}

// Whether the rows' linearised storage holds at point n of section ics: its stage at the
// start of the step and its estimate at the end lie on one piece about both elevations
// (the lookup's stage lies between them). A point whose floodplains have flooded or dried,
// or that has been ahead of a wetting front (storage_zone::is_switched, from then on), and
// a stage over a floodplain, whose widths the rows of the table change by much, keep the
// linearised storage only where the two stages lie between the same two rows of the table
// too. A point whose stages keep within the banks and away from the fronts keeps the
// linearised storage throughout.
inline bool is_storage_linear(int32_t ics, int32_t n) {
    namespace cc = mod_ccomp;
    if (mod_cxs::is_xs_tab || n > cc::storage_zone_a.ubound()) return true;
    cc::storage_zone& s = cc::storage_zone_a(n);
    const float z_old = cc::z(n), z_new = z_old + cc::dz(n);
    if (zones_of(z_old, s) != zones_of(z_new, s)) {
        s.is_switched = true;
        return false;
    }
    if (s.is_switched || z_old > s.elv || z_new > s.elv) {
        // the rows about the stage at the start of the step, kept for the step's assemblies
        if (!(s.piece_z == z_old)) {
            storage_piece_bounds(z_old, ics, s.piece_lo, s.piece_hi);
            s.piece_z = z_old;
        }
        return z_new >= s.piece_lo && z_new < s.piece_hi;
    }
    return true;
}

// e's storage over the step at section ics, point n, where its stages lie on either side
// of the bank or the storage elevation; e.p: the lookup at z_lookup (its areas serve at the end of the step when z_lookup
// is that stage).
void nonlinear_storage_change(end_state& e, int32_t ics, int32_t n, float z_lookup) {
    const float z_old = mod_ccomp::z(n);
    const float z_new = z_old + mod_ccomp::dz(n);
    const bool rising = z_new >= z_old;
    const float z_lo = rising ? z_old : z_new, z_hi = rising ? z_new : z_old;
    const bool is_new_known = z_lookup == z_new;
    cvar_values lo = rising || !is_new_known ? cvar_storage_quiet(z_lo, ics) : e.p;
    const cvar_values hi = !rising || !is_new_known ? cvar_storage_quiet(z_hi, ics) : e.p;
    // The overbank and storage areas begin above their elevations with the value of the
    // table's straight line there (above 0 where the elevation lies between two rows): the
    // water stored from that elevation up is the line's rise from it, as the widths the
    // rows take there say, not the step at the elevation.
    // The steps themselves the volume accounting counts at once: the rows owe them to the
    // next step (storage_owed_at_step_end).
    const cvar_xs& t = mod_data::cvar_xs_a(ics);
    float step = 0.0f;
    if (!(z_lo > t.elv) && z_hi > t.elv) {
        const float av = cvar_storage_quiet(std::nextafter(t.elv, 1e38f), ics).av;
        step += av - lo.av;
        lo.av = av;
    }
    if (!(z_lo > t.z_stor) && z_hi > t.z_stor) {
        const float sa = cvar_storage_quiet(std::nextafter(t.z_stor, 1e38f), ics).s;
        step += sa - lo.s;
        lo.s = sa;
    }
    const float d_ch = hi.ac - lo.ac, d_ob = (hi.av - lo.av) + (hi.s - lo.s);
    e.d_area_ch = rising ? d_ch : -d_ch;
    e.d_area_ob = rising ? d_ob : -d_ob;
    e.d_area_step = rising ? step : -step;
}

// A plan with 2D areas keeps the rows' linearised, centred storage: its structures and
// reach ends into the areas book what they pass from those rows, from step to step and
// over restarts.
inline void section_storage_change(end_state& e, int32_t ics, int32_t n, float z_lookup) {
    e.is_linear_storage = mod_data::is_q2d || is_storage_linear(ics, n);
    e.d_area_step = 0.0f;
    if (!e.is_linear_storage) nonlinear_storage_change(e, ics, n, z_lookup);
}

// Storage of end e of a segment over the step, per unit of its equivalent length dxe:
// the linearised t * dz, or the tables' change of its areas over the channel and overbank
// lengths.
inline float end_storage(const end_state& e, float t, float dz, float dxc, float dxv, float dxe) {
    return e.is_linear_storage ? t * dz : (e.d_area_ch * dxc + e.d_area_ob * dxv) / dxe;
}

// The storage of the continuity row of a segment (sections i, i+1 at points n, n+1) per
// unit of its equivalent length dxe: each end's share (s1, s2) and the widths of their
// stage derivatives (t1, t2). The four-point rows book half of each point's storage in
// each of the two segments beside it. Ahead of a wetting front that centring makes the
// point below a rising one fall (the rows take from it what the half of the rise booked
// in its segment needs): water running down a shallow reach at a small Courant number
// turns back and the depth ahead of the front sinks to its floor. Where that happens to a
// point (storage_upstream_a) its storage is booked whole in the row of the segment above
// it, from which its water arrives, and so is the storage of the point above it, the
// front's head, whose rise would else draw on the same row. up_moved: the segment's first
// point is such a point (its share leaves this row); dn_takes: the segment's last point is
// (its share in the segment below, over that segment's lengths, joins this row). Every
// point's storage stays booked once over the reach, so the rows keep the reach's volume.
struct row_storage {
    float s1 = 0.0f, s2 = 0.0f;  // storage of the ends over the step (ft2, per unit of dxe)
    float t1 = 0.0f, t2 = 0.0f;  // their widths (ft)
};
[[gnu::always_inline]] inline row_storage segment_storage(const end_state& e1, const end_state& e2, int32_t i, int32_t n, bool up_moved,
                            bool dn_takes, float dxc, float dxv, float dxe) {
    namespace cc = mod_ccomp;
    const cvar_values& p1 = e1.p;
    const cvar_values& p2 = e2.p;
    row_storage s;
    s.t1 = (p1.dac * dxc + (p1.ds + p1.dav) * dxv) / dxe;
    s.t2 = (p2.dac * dxc + (p2.ds + p2.dav) * dxv) / dxe;
    s.s1 = end_storage(e1, s.t1, cc::dz(n), dxc, dxv, dxe);
    s.s2 = end_storage(e2, s.t2, cc::dz(n + 1), dxc, dxv, dxe);
    if (up_moved) {
        s.s1 = 0.0f;
        s.t1 = 0.0f;
    }
    if (dn_takes) {
        const float dxc2 = mod_cxs::slgch(i + 1), dxv2 = mod_cxs::slgv(i + 1);
        const float t2b = (p2.dac * dxc2 + (p2.ds + p2.dav) * dxv2) / dxe;
        s.s2 += end_storage(e2, t2b, cc::dz(n + 1), dxc2, dxv2, dxe);
        s.t2 += t2b;
    }
    return s;
}

// Whether the segment's last point (n + 1) is a point ahead of a wetting front: the water
// runs down at both ends (their flows at the start of the step positive) and over the step
// the stage of the first point rises while that of the last falls, each by more than the
// round-off of the stages (16 to 32 units of their last place: a flow at rest or steady
// moves its stages by less).
inline bool is_ahead_of_front(int32_t n) {
    namespace cc = mod_ccomp;
    constexpr float noise = 16.0f * std::numeric_limits<float>::epsilon();
    return cc::dz(n) > 0.0f && cc::dz(n + 1) < 0.0f && cc::dz(n) > noise * std::fabs(cc::z(n)) &&
           -cc::dz(n + 1) > noise * std::fabs(cc::z(n + 1)) && cc::q(n) > 0.0f && cc::q(n + 1) > 0.0f;
}

// Whether friction holds the flow between two ends a over length dxe: the depth of a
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
// iterations find roots far from the flow. The centring is kept while
//   phi = DXE |dSf/dz| / (2 |1 - r Fr^2|)
// (|dSf/dz| summed over the two ends, Fr^2 their mean, r the inertia reduction) is at most 2,
// where the alternating disturbance shrinks at least threefold from section to section. Above
// it the friction leans towards the section the flow's disturbances come from (the upstream
// end where the segment is subcritical): the friction slope is (1 - 2 psi) Sf1 + 2 psi Sf (Sf
// the method's mean, psi the mean's share, falling from 1/2 with phi), and the row's friction
// derivatives are those of that slope. A supercritical segment (1 - Fr^2 < 0
// with the inertia terms in full) has no solution the network's one condition at each end can
// pick out: its inertia terms are reduced away, as the Froude-number reduction does at and
// above its largest Froude number. Segments with flow against the reach or without
// conveyance keep the rows' own terms.
struct upwind_friction {
    double c_full = 1.0;       // 1 - r Fr^2 of the segment with the plan's inertia reduction r
    float sf = 0.0f;           // friction slope of the segment
    float fr_red = 1.0f;       // inertia reduction of the segment
    bool is_upwinded = false;  // the friction leans to one end
    friction_weights w;        // multipliers of the friction derivatives (1: the centred rows)
};
constexpr double centred_friction_limit = 2.0;
upwind_friction segment_upwind_friction(const end_state& e1, const end_state& e2, float sf, float dxe, float fr_red) {
    upwind_friction u;
    u.sf = sf;
    u.fr_red = fr_red;
    if (!(e1.sf > 0.0f && e2.sf > 0.0f && e1.q > 0.0f && e2.q > 0.0f && e1.c > 0.0f && e2.c > 0.0f)) return u;
    double c_eff = 1.0 - fr_red * 0.5 * (static_cast<double>(e1.fr) * e1.fr + static_cast<double>(e2.fr) * e2.fr);
    u.c_full = c_eff;
    if (c_eff < 0.0) {
        u.fr_red = 0.0f;
        c_eff = 1.0;
    }
    const double dsf_dz = static_cast<double>(e1.sf) * e1.dc / e1.c + static_cast<double>(e2.sf) * e2.dc / e2.c;
    const double phi = dxe * dsf_dz / (2.0 * c_eff);
    if (!(phi > centred_friction_limit)) return u;
    u.is_upwinded = true;
    // Share of the mean (the upstream end takes the rest): 1/2 at the limit, falling towards
    // 1/(2 phi), at which the alternating disturbance dies within one section, as
    // 1/(2 phi) + (1/2 - 1/(2 phi_0)) (phi_0/phi)^2.
    const double lim = centred_friction_limit;
    const double psi = 0.5 / phi + (0.5 - 0.5 / lim) * (lim / phi) * (lim / phi);
    const friction_weights mw = conveyance_weights(mod_tepo::sftype, e1, e2);
    const double a = 1.0 - 2.0 * psi, m = 2.0 * psi;
    u.sf = static_cast<float>(a * e1.sf + m * sf);
    u.w.q1 = static_cast<float>(2.0 * a + m * mw.q1);
    u.w.k1 = static_cast<float>(2.0 * a + m * mw.k1);
    u.w.q2 = static_cast<float>(m * mw.q2);
    u.w.k2 = static_cast<float>(m * mw.k2);
    return u;
}

[[noreturn]] void zero_length_stop(int32_t reach, int32_t ics) {
    const std::string where = reach > 0 ? "river " + rtrim(mod_cbnd::river_name(reach)) + ", reach " +
                                              rtrim(mod_cbnd::reach_name(reach)) + ", "
                                        : std::string();
    mod_writ::error_stop({"The reach lengths (channel and overbanks) to the next cross section are all zero",
                          "at " + where + "cross section " + std::to_string(ics) + ".",
                          "The unsteady network equations need a positive length."});
}

// Segment rows from cross section first to last at nodes node_first.., reach `reach`
// (0 for part of a reach). checked: the zero and not-a-number fall-backs of the
// flow and stage derivative terms and the momentum coefficient are applied, and the
// flow-error correction is added.
void segment_rows(int32_t reach, int32_t ics_first, int32_t ics_last, int32_t node_first, bool checked,
                  const step_clock& clock) {
    namespace cc = mod_ccomp;
    constexpr int32_t ahead = 2;         // sections between a lookup and the one whose points are asked for
    constexpr int32_t record_ahead = 5;  // the same for the table record, read to find the points
    const float theta = c_job_cont.theta;
    const float g = mod_data::gravity;
    const bool is_gw = mod_un_data::groundwater_ics_pt_a.allocated();
    const bool is_fix = cc::is_dq_error_fix && cc::dq_error_fix_a.allocated();
    const bool is_owed = cc::storage_owed_a.allocated();
    // (a plan with 2D areas keeps the specified storage of the rows, see section_storage_change)
    const bool is_split = reach > 0 && cc::storage_upstream_a.allocated() && !mod_data::is_q2d;
    const float fix_sec = clock.dt_sec_from_hours;
    const float dq_f = mod_un_custom::is_dq_factor ? mod_un_custom::dq_factor : 1.0f;
    const bool is_fr_red = mod_un_con::is_use_froude_reduction;
    const float fr_ratio = mod_un_con::fr_ratio;
    const float dt = clock.dt_sec;
    const float tdt = 2.0f * dt;
    const bool ds_in_2d = reach > 0 && reach_ds_in_2d(reach);
    const bool us_in_2d = reach > 0 && reach_us_in_2d(reach);

    // The table points of the section `ahead` sections downstream, and the table record of the
    // section `record_ahead` downstream, are asked from memory while this segment's rows are written (the same stage
    // expression as the lookup, which is made later on its own).
    auto prefetch_ahead = [&](int32_t i, int32_t n) {
        if (i + record_ahead <= ics_last) cvar_prefetch_record(i + record_ahead);
        if (i + ahead <= ics_last) cvar_prefetch(cc::z(n + ahead) + theta * cc::dz(n + ahead), i + ahead);
        if (i + ahead < ics_last) sky_prefetch_segment_rows(cc::irowz(n + ahead));
    };
    for (int32_t k = 1; k < record_ahead && ics_first + k <= ics_last; ++k) cvar_prefetch_record(ics_first + k);
    for (int32_t k = 1; k < ahead && ics_first + k <= ics_last; ++k)
        cvar_prefetch(cc::z(node_first + k) + theta * cc::dz(node_first + k), ics_first + k);

    end_state e1, e2;
    float prev_bed_slope = 0.0f;  // bed slope of the segment before
    int32_t n = node_first;
    end_quantities(e1, ics_first, n, cc::q(n) + theta * cc::dq(n), cc::z(n) + theta * cc::dz(n), true, checked, g);
    section_storage_change(e1, ics_first, n, e1.z);
    for (int32_t i = ics_first; i < ics_last; ++i, ++n) {
        prefetch_ahead(i, n);
        const float dxc = mod_cxs::slgch(i);
        const float dxv = mod_cxs::slgv(i);
        if (dxc == 0.0f && dxv == 0.0f) zero_length_stop(reach, i);
        e2.phi = e1.phi;  // a downstream end without conveyance keeps the previous share
        end_quantities(e2, i + 1, n + 1, cc::q(n + 1) + theta * cc::dq(n + 1), cc::z(n + 1) + theta * cc::dz(n + 1), false, checked, g);
        section_storage_change(e2, i + 1, n + 1, e2.z);
        const cvar_values& p1 = e1.p;
        const cvar_values& p2 = e2.p;

        const float dxe = ((p1.ac + p2.ac) * dxc + (p1.av + p2.av) * dxv) / (e1.a + e2.a);
        cc::length_weighted_a(n) = dxe;
        cc::dxequiv(n) = dxe;
        const float tdxe = theta / dxe;

        // Continuity: (Q2 - Q1 - lateral)/DXE + (S1 + S2)/(2 dt) = 0, Si the storage of end i
        // (T1 dz1 and T2 dz2 where they are the tables' change of the areas; a point ahead
        // of a wetting front booked whole in the segment above it).
        bool up_moved = false, dn_takes = false;
        if (is_split) {
            int32_t& below = cc::storage_upstream_a(n + 1);
            // the point ahead of the front and the front's head, the point above it
            if (below == 0 && i + 1 < ics_last &&
                ((is_ahead_of_front(n) && is_friction_held(e1, e2, dxe)) ||
                 (is_ahead_of_front(n + 1) && is_friction_held(e2, e2, dxe))))
            {
                below = 1;
                cc::storage_zone_a(n + 1).is_switched = true;
                // its storage over the rows it crosses
                if (e2.is_linear_storage) section_storage_change(e2, i + 1, n + 1, e2.z);
            }
            up_moved = i > ics_first && cc::storage_upstream_a(n) != 0;
            dn_takes = i + 1 < ics_last && below != 0;
        }
        const row_storage st = segment_storage(e1, e2, i, n, up_moved, dn_takes, dxc, dxv, dxe);
        const int32_t r = cc::irowz(n);
        cc::b(r) = (e1.q - e2.q + cc::b(r)) / dxe - (st.s1 + st.s2) * 0.5f / dt;
        if (is_split) cc::continuity_inflow_a(n) = (e1.q - e2.q) / dxe - (st.s1 + st.s2) * 0.5f / dt;
        if (is_gw && i <= mod_un_data::groundwater_ics_pt_a.ubound() && mod_un_data::groundwater_ics_pt_a(i) > 0)
            groundwater_segment_loss(i, dxc, dxv, dxe, {e1.z, e1.q, p1}, {e2.z, e2.q, p2}, cc::b(r));
        if (checked && is_fix) cc::b(r) += cc::dq_error_fix_a(n) / fix_sec / dxe;
        if (is_owed && cc::storage_owed_a(n) != 0.0f) cc::b(r) += cc::storage_owed_a(n) / dt / dxe;
        if (is_split) cc::continuity_b_a(n) = cc::b(r);
        skycpt(r, -tdxe, st.t1 / tdt, tdxe, st.t2 / tdt);

        // Momentum.
        const float aa = (e1.a + e2.a) * 0.5f;
        const float sf = mod_tepo::sf_average(mod_tepo::sftype, e1.sf, e2.sf, e1.q, e2.q, e1.c, e2.c);
        float fr_red = 1.0f;
        if (is_fr_red) {
            const float fr = std::max(e1.fr, e2.fr) * fr_ratio + (1.0f - fr_ratio) * std::min(e1.fr, e2.fr);
            fr_red = fr >= mod_un_con::max_froude ? 0.0f
                                                  : 1.0f - std::pow(fr / mod_un_con::max_froude, mod_un_con::m_power_froude);
        }
        const matrix_slope_values sl = matrix_slope(i + 1, e1.v, e2.v, dxe);
        const float dx2dt = 1.0f / (tdt * dxe);
        const bool end_in_2d = (i + 1 == ics_last && ds_in_2d) || (i == ics_first && us_in_2d);
        upwind_friction uf;
        uf.sf = sf;
        uf.fr_red = fr_red;
        if (!end_in_2d) uf = segment_upwind_friction(e1, e2, sf, dxe, fr_red);
        fr_red = uf.fr_red;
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
        const float qm1 = ((dxc * e1.phi + dxv * (1.0f - e1.phi)) * dx2dt - e1.beta * e1.v * tdxe) * fr_red +
                          theta * gaa * brack1;
        const float qm2 = ((dxc * e2.phi + dxv * (1.0f - e2.phi)) * dx2dt + e2.beta * e2.v * tdxe) * fr_red +
                          theta * gaa * brack2;
        const auto stage_terms = [&](float bz1, float bz2, float& zm1, float& zm2) {
            zm1 = 0.5f * g * dzs * e1.da * tdxe - gaa * tdxe - theta * gaa * bz1 + 0.5f * theta * g * e1.da * slope;
            zm2 = gaa * tdxe + 0.5f * g * dzs * e2.da * tdxe - theta * gaa * bz2 + 0.5f * theta * g * e2.da * slope;
        };
        float zm1, zm2;
        stage_terms(brackz1, brackz2, zm1, zm2);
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
            float bz1 = fw.k1 * e1.dc * e1.sf / e1.c + sl.svh1 * e1.da / e1.a;
            float bz2 = fw.k2 * e2.dc * e2.sf / e2.c + sl.svh2 * e2.da / e2.a;
            if (checked) {
                if (std::isnan(bz1)) bz1 = 0.0f;
                if (std::isnan(bz2)) bz2 = 0.0f;
            }
            stage_terms(bz1, bz2, zm1, zm2);
        }
        if (checked) {
            if (e1.c == 0.0f) zm1 = 0.0f;
            if (e2.c == 0.0f) zm2 = 0.0f;
        }
        // The top of a steep stretch: the bed of this segment falls faster than the friction
        // slope of the flow at the upstream section's critical depth (the critical slope), that
        // of the segment above does not, and the flow leaves the section supercritical. The
        // section is then a control, where the flow passes critical depth: its row holds it at
        // its critical stage in place of the segment's momentum, which the supercritical flow
        // below does not need to pass on. A stretch drowned from below (the section after it
        // not supercritical) keeps its rows.
        const float bed_fall = mod_data::cvar_xs_a(i).z_min - mod_data::cvar_xs_a(i + 1).z_min;
        critical_stage_result zc;
        bool to_critical = false;
        if (!end_in_2d && i > ics_first && e1.q > 0.0f && e2.q > 0.0f && e2.fr > 1.0f && bed_fall > 0.0f) {
            zc = critical_stage(i, qe(n));
            if (zc.is_found) {
                const cvar_values pc = cvar(0.0f, qe(n), zc.z, i);
                const float kc = pc.cch + pc.cv;
                const float s_crit = kc > 0.0f ? (qe(n) / kc) * (qe(n) / kc) : 0.0f;
                to_critical = bed_fall / dxe > s_crit && prev_bed_slope < s_crit;
            }
        }
        prev_bed_slope = bed_fall / dxe;
        if (to_critical && zc.is_found) {
            skympt(r + 1, -theta * zc.dz_dq, theta, 0.0f, 0.0f);
            cc::b(r + 1) = zc.z - (cc::z(n) + theta * cc::dz(n));
        } else {
            skympt(r + 1, qm1, zm1, qm2, zm2);
            cc::b(r + 1) = -((e2.beta * e2.v * e2.q - e1.beta * e1.v * e1.q) * fr_red / dxe + gaa * dzs / dxe + gaa * slope) -
                           0.5f * fr_red * dq_f * (cc::dq(n) + cc::dq(n + 1)) / dt;
        }

        e1 = e2;
    }
}

// The section values that the segment rows of an ordinary reach leave for the results and
// for the structure, pump and storage-area rows that follow them (each section's velocities
// and top width, each segment's equivalent length), computed by the same routines in the same
// order, without the rows themselves: a finite-volume network never solves the matrix. A
// reach with a groundwater link keeps its full rows (the link's loss is booked there).
bool segment_values(int32_t reach) {
    namespace cc = mod_ccomp;
    const int32_t ics_first = mod_cbnd::icsu(reach), ics_last = mod_cbnd::icsd(reach);
    if (mod_un_data::groundwater_ics_pt_a.allocated())
        for (int32_t i = ics_first; i < ics_last && i <= mod_un_data::groundwater_ics_pt_a.ubound(); ++i)
            if (mod_un_data::groundwater_ics_pt_a(i) > 0) return false;
    const float theta = c_job_cont.theta;
    const float g = mod_data::gravity;
    end_state e1, e2;
    int32_t n = mod_cbnd::nodeu(reach);
    end_quantities(e1, ics_first, n, cc::q(n) + theta * cc::dq(n), cc::z(n) + theta * cc::dz(n), true, true, g);
    for (int32_t i = ics_first; i < ics_last; ++i, ++n) {
        const float dxc = mod_cxs::slgch(i);
        const float dxv = mod_cxs::slgv(i);
        if (dxc == 0.0f && dxv == 0.0f) zero_length_stop(reach, i);
        e2.phi = e1.phi;  // a downstream end without conveyance keeps the previous share
        end_quantities(e2, i + 1, n + 1, cc::q(n + 1) + theta * cc::dq(n + 1), cc::z(n + 1) + theta * cc::dz(n + 1),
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
bool is_reach_independent(int32_t reach) {
    namespace cc = mod_ccomp;
    if (mod_un_data::is_modpuls && reach <= mod_un_data::reach_un_a.ubound() &&
        mod_un_data::reach_un_a(reach).is_modpuls_reach)
        return false;
    const float theta = c_job_cont.theta;
    const bool is_gw = mod_un_data::groundwater_ics_pt_a.allocated();
    const int32_t ics_last = mod_cbnd::icsd(reach);
    int32_t n = mod_cbnd::nodeu(reach);
    for (int32_t i = mod_cbnd::icsu(reach); i <= ics_last; ++i, ++n) {
        if (!cvar_is_quiet(cc::q(n) + theta * cc::dq(n), cc::z(n) + theta * cc::dz(n), i)) return false;
        if (i == ics_last) break;
        if (mod_cxs::slgch(i) == 0.0f && mod_cxs::slgv(i) == 0.0f) return false;
        if (is_gw && i <= mod_un_data::groundwater_ics_pt_a.ubound() && mod_un_data::groundwater_ics_pt_a(i) > 0)
            return false;
        // continuity row r: columns r-1..r+2; momentum row r+1: columns r-1..r+2
        const int32_t r = cc::irowz(n);
        for (int32_t row = r; row <= r + 1; ++row)
            for (int32_t c = r - 1; c <= r + 2; ++c)
                if (cc::sky_position(row, c) == 0) return false;
    }
    return true;
}

// The rows of every reach in reach order. With more than one thread (and on the skyline
// path, whose writes need no record), the segment rows of the independent reaches of a
// network of at least w.team_sections sections are written first, in parallel,
// by a team of at most one thread a reach; each reach's boundary rows and the segment rows
// of the other reaches follow in the serial order, so every result and message is the
// serial one. A smaller network is written on the calling thread alone: its rows take less
// than waking a team does. A finite-volume network gets the same order with the section
// values of each reach's segments in place of its segment rows.
void reach_rows(matrix_work& w, const step_clock& clock) {
    const int32_t nrch = mod_cbnd::nrch;
    const bool fv = mod_q1d::is_q1d;
    // the rows of reach r in the serial order; for a finite-volume network its boundary rows and
    // the section values of its segments
    const auto serial = [&w, fv, &clock](int32_t r) {
        const bool is_mp = mod_un_data::is_modpuls && r <= mod_un_data::reach_un_a.ubound() &&
                           mod_un_data::reach_un_a(r).is_modpuls_reach;
        if (!fv || is_mp) {
            matrix_varo(w.bnd, r, clock);
            return;
        }
        upbnd(w.bnd, mod_ccomp::irowz(mod_cbnd::nodeu(r)) - 1, r);
        if (!segment_values(r)) segment_rows(r, mod_cbnd::icsu(r), mod_cbnd::icsd(r), mod_cbnd::nodeu(r), true, clock);
        dsbnd(w.bnd, mod_ccomp::irowz(mod_cbnd::noded(r)), r);
    };
    int32_t sections = 0;
    for (int32_t r = 1; r <= nrch; ++r) sections += mod_cbnd::icsd(r) - mod_cbnd::icsu(r) + 1;
    const int team = std::min(omp_get_max_threads(), nrch);
    if (nrch < 2 || team < 2 || sections < w.team_sections || mod_ccomp::sky_seen.allocated()) {
        for (int32_t r = 1; r <= nrch; ++r) serial(r);
        return;
    }
    std::vector<unsigned char>& done = w.reach_done;
    if (done.size() < static_cast<std::size_t>(nrch) + 1) done.resize(static_cast<std::size_t>(nrch) + 1);
#pragma omp parallel for schedule(dynamic, 1) num_threads(team)
    for (int32_t r = 1; r <= nrch; ++r) {
        bool independent = is_reach_independent(r);
        if (independent) {
            if (fv)
                independent = segment_values(r);  // an independent reach has no groundwater link
            else
                segment_rows(r, mod_cbnd::icsu(r), mod_cbnd::icsd(r), mod_cbnd::nodeu(r), true, clock);
        }
        done[static_cast<std::size_t>(r)] = independent ? 1 : 0;
    }
    for (int32_t r = 1; r <= nrch; ++r) {
        if (!done[static_cast<std::size_t>(r)]) {
            serial(r);
            continue;
        }
        upbnd(w.bnd, mod_ccomp::irowz(mod_cbnd::nodeu(r)) - 1, r);
        dsbnd(w.bnd, mod_ccomp::irowz(mod_cbnd::noded(r)), r);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
void storage_owed_at_step_end(const step_clock& clock) {
    namespace cc = mod_ccomp;
    const int32_t nrch = mod_cbnd::nrch;
    if (nrch < 1 || mod_q1d::is_q1d) return;
    storage_split_prepare();
    // A plan with 2D areas exchanges water with them by structures and reach ends that keep
    // their own books over the step (stage-form structures, the 1D/2D redo): its rows owe
    // nothing.
    if (mod_misc::is_unstable || mod_cxs::is_xs_tab || mod_data::is_q2d) {
        cc::storage_owed_a.fill(0.0f);
        cc::storage_upstream_a.fill(0);
        return;
    }
    const float theta = c_job_cont.theta;
    const float dt = clock.dt_sec;
    for (int32_t r = 1; r <= nrch; ++r) {
        if (mod_un_data::is_modpuls && r <= mod_un_data::reach_un_a.ubound() && mod_un_data::reach_un_a(r).is_modpuls_reach)
            continue;
        const int32_t ics_first = mod_cbnd::icsu(r), ics_last = mod_cbnd::icsd(r);
        if (ics_first < mod_data::cvar_xs_a.lbound() || ics_last > mod_data::cvar_xs_a.ubound()) continue;
        const int32_t n_first = mod_cbnd::nodeu(r);
        // an end's lookup at its stage estimate and its storage, where it does not hold
        const auto end_at = [&](end_state& e, int32_t ics, int32_t k) {
            e.z = cc::z(k) + theta * cc::dz(k);
            e.p = cvar_storage_quiet(e.z, ics);
            e.is_linear_storage = is_storage_linear(ics, k);
            e.d_area_step = 0.0f;
            if (!e.is_linear_storage) nonlinear_storage_change(e, ics, k, e.z);
        };
        // the lookups only for the segments an end of which left its piece
        bool is_lin1 = is_storage_linear(ics_first, n_first);
        for (int32_t i = ics_first, n = n_first; i < ics_last; ++i, ++n) {
            const bool is_lin2 = is_storage_linear(i + 1, n + 1);
            const bool up_moved = i > ics_first && cc::storage_upstream_a(n) != 0;
            float& owed = cc::storage_owed_a(n);
            owed = 0.0f;
            if (!((is_lin1 || up_moved) && is_lin2) && !is_structure_after(i)) {
                // the segment's row at the accepted changes: what flowed in over the step
                // less what it stored
                const bool dn_takes = i + 1 < ics_last && cc::storage_upstream_a(n + 1) != 0;
                end_state e1, e2;
                end_at(e1, i, n);
                end_at(e2, i + 1, n + 1);
                const float dxc = mod_cxs::slgch(i), dxv = mod_cxs::slgv(i);
                const cvar_values& p1 = e1.p;
                const cvar_values& p2 = e2.p;
                const float dxe = ((p1.ac + p2.ac) * dxc + (p1.av + p2.av) * dxv) / (p1.ac + p1.av + p2.ac + p2.av);
                const row_storage st = segment_storage(e1, e2, i, n, up_moved, dn_takes, dxc, dxv, dxe);
                const float q1 = cc::q(n) + theta * cc::dq(n), q2 = cc::q(n + 1) + theta * cc::dq(n + 1);
                // (its other inflows as the last assembly took them, the water owed to it
                // included), and the steps of the tables' areas that its ends crossed,
                // which the accounting counts and the rows do not
                owed = (q1 - q2 + cc::continuity_inflow_a(n)) * dt - (st.s1 + st.s2) * 0.5f * dxe -
                       0.5f * (e1.d_area_step + e2.d_area_step) * dxv;
                if (!std::isfinite(owed)) owed = 0.0f;
            }
            is_lin1 = is_lin2;
        }
    }
    // a new step starts with no point ahead of a front
    cc::storage_upstream_a.fill(0);
}

void continuity_inflows() {
    namespace cc = mod_ccomp;
    if (!cc::continuity_inflow_a.allocated() || mod_q1d::is_q1d) return;
    for (int32_t r = 1; r <= mod_cbnd::nrch; ++r) {
        if (mod_un_data::is_modpuls && r <= mod_un_data::reach_un_a.ubound() && mod_un_data::reach_un_a(r).is_modpuls_reach)
            continue;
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
    const int32_t last = mod_cbnd::nrch >= 1 ? mod_cbnd::noded(mod_cbnd::nrch) : 0;
    if (last < 1) return;
    if (!cc::storage_owed_a.allocated() || cc::storage_owed_a.ubound() < last) cc::storage_owed_a.allocate_fill(1, last, 0.0f);
    if (!cc::storage_upstream_a.allocated() || cc::storage_upstream_a.ubound() < last)
        cc::storage_upstream_a.allocate_fill(1, last, 0);
    if (!cc::continuity_inflow_a.allocated() || cc::continuity_inflow_a.ubound() < last) {
        cc::continuity_inflow_a.allocate_fill(1, last, 0.0f);
        cc::continuity_b_a.allocate_fill(1, last, 0.0f);
        // the pieces of the points' stages about their sections' elevations
        cc::storage_zone_a.allocate(1, last);
        for (int32_t r = 1; r <= mod_cbnd::nrch; ++r) {
            const int32_t ics_first = mod_cbnd::icsu(r), ics_last = mod_cbnd::icsd(r);
            for (int32_t i = ics_first, n = mod_cbnd::nodeu(r); i <= ics_last && n <= last; ++i, ++n) {
                cc::storage_zone& z = cc::storage_zone_a(n);
                if (mod_cxs::is_xs_tab || i < mod_data::cvar_xs_a.lbound() || i > mod_data::cvar_xs_a.ubound()) {
                    z = cc::storage_zone{};
                    continue;
                }
                const cvar_xs& t = mod_data::cvar_xs_a(i);
                z.elv = t.elv;
                z.elv_row_above = table_row_above(t.elv, i);
                z.z_stor = t.z_stor;
                z.z_stor_row_above = table_row_above(t.z_stor, i);
            }
        }
    }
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

// ---------------------------------------------------------------------------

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

void matrix_reach_seg(int32_t first, int32_t last, const step_clock& clock) {
    segment_rows(0, first, last, first, false, clock);
}

void matrix_org(boundary_work& w, int32_t reach, const step_clock& clock) {
    const int32_t n1 = mod_cbnd::nodeu(reach);
    const int32_t n2 = mod_cbnd::noded(reach);
    upbnd(w, mod_ccomp::irowz(n1) - 1, reach);
    segment_rows(reach, mod_cbnd::icsu(reach), mod_cbnd::icsd(reach), n1, true, clock);
    dsbnd(w, mod_ccomp::irowz(n2), reach);
}

void matrix_varo(boundary_work& w, int32_t reach, const step_clock& clock) {
    const bool is_mp = mod_un_data::is_modpuls && reach <= mod_un_data::reach_un_a.ubound() &&
                       mod_un_data::reach_un_a(reach).is_modpuls_reach;
    if (is_mp) {
        matrix_modpuls(w, reach, clock);
        dsbnd(w, mod_ccomp::irowz(mod_cbnd::noded(reach)), reach);
    } else {
        matrix_org(w, reach, clock);
    }
}

void build_matrix(matrix_work& w, storage_work& stores, lateral_rows_work& lat, const step_clock& clock, int32_t iteration,
                  float time) {
    namespace cc = mod_ccomp;
    if (mod_data::is_q2d_only) {
        if (mod_ibc::nibc > 0) intbc(lat, clock, iteration, time);
        return;
    }
    if (!mod_misc::is_unstable) {
        const int32_t nrow = mod_cbnd::nrow;
        // The compressed-row path holds only the written elements: clearing those is
        // enough, whatever the size of the skyline profile. A finite-volume network never
        // solves this matrix (the assembly runs for the structure, pump, lateral-inflow and
        // storage-area evaluations and the section properties it leaves), so its skyline
        // profile, as large as the network, is not cleared for it.
        if (cc::sky_seen.allocated())
            skytoyale::clear_written();
        else if (!mod_q1d::is_q1d)
            sky0(cc::asky, nrow >= 1 ? cc::idia(nrow) + cc::ileft(nrow) : 0, cc::b, nrow);
        store_qvx_zero();
        latq();
        if (mod_storage::is_store_gw) store_gw_matrix();
        storage_split_prepare();
        reach_rows(w, clock);
        if (mod_misc::is_rating_xsec) rating_curve_xsec(w.xsec_rating_xs);
        if (mod_un_data::kib_total >= 1) kib_interior_bc();
        if (mod_ibc::nibc >= 1) intbc(lat, clock, iteration, time);
        if (mod_storage::nsa >= 1) {
            storar(stores, clock);
            latspw_storage_terms(lat);
        }
        continuity_inflows();
    }
    usb457();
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

stab_factor_values stab_factors(int32_t ibc) {
    const sp_rec& s = varo_ibc::sp(varo_ibc::ibc_con(ibc).table_pt);
    stab_factor_values r;
    r.dwfx = s(1013) > 0.0f ? s(1013) : c_job_cont.wfx_def;
    r.dwfstab = s(1014) > 0.0f ? s(1014) : c_job_cont.wfstab_def;
    r.dsfstab = s(1015) > 0.0f ? s(1015) : c_job_cont.sfstab_def;
    return r;
}

}  // namespace wep
