// Critical stage of a network cross section. See reach_end_control.h.
#include "network/reach_end_control.h"

#include <algorithm>
#include <cmath>

#include "network/network_properties.h"
#include "state/mod_data.h"
#include "state/xs_tables.h"

namespace wep {

namespace {

// Q^2 T - g A^3 at stage z: positive below the critical stage, negative above it.
struct froude_excess {
    double f = 0.0;
    double area = 0.0;
    double top = 0.0;
};
froude_excess excess_at(int32_t ics, float q, float z, double g, shallow_width w = shallow_width::table) {
    const cvar_values p = cvar(0.0f, q, z, ics);
    froude_excess e;
    e.area = static_cast<double>(p.ac) + p.av;
    e.top = p.topwidth;
    if (w == shallow_width::area_slope) {
        // below the first point the lookup's area grows as the first point's area over its
        // height: that width (see shallow_width)
        const cvar_xs& t = mod_data::cvar_xs_a(ics);
        const bool below_first = z > t.z_min && z < t.z_start && !(t.z_pt < 1e38f && z > t.z_pt);
        if (below_first)
            e.top = (static_cast<double>(t.area_ch(1)) + t.area_ob(1)) / (static_cast<double>(t.z_start) - t.z_min);
    }
    e.f = static_cast<double>(q) * q * e.top - g * e.area * e.area * e.area;
    return e;
}

// The stages at which the critical stage is looked at: k = 0 just above the invert, 1 to
// last() the table's rows.
struct table_stages {
    const cvar_xs& t;
    bool has_pt() const { return t.z_pt < 1e38f; }
    int32_t last() const { return t.np; }  // one stage a table row, the point row included
    double operator()(int32_t k) const {
        if (k == 0) return static_cast<double>(t.z_min) + 0.001 * std::max(t.z_start - t.z_min, t.dz);
        if (has_pt() && k == 1) return static_cast<double>(t.z_pt);
        return static_cast<double>(t.z_start) + static_cast<double>(t.dz) * (k - (has_pt() ? 2 : 1));
    }
};

// The critical flow at stage z, sqrt(g A^3 / T), and the area there.
struct critical_flow {
    double q = 0.0;
    double area = 0.0;
};
critical_flow critical_flow_at(int32_t ics, float q, double z, double g) {
    const froude_excess e = excess_at(ics, q, static_cast<float>(z), g);
    critical_flow c;
    c.area = e.area;
    if (e.top > 0.0 && e.area > 0.0) c.q = std::sqrt(g * e.area * e.area * e.area / e.top);
    return c;
}

}  // namespace

critical_stage_result critical_stage(const cvar_xs& t, int32_t ics, float q, shallow_width w) {
    return critical_stage_above(t, ics, q, -3.0e38f, w);
}

critical_stage_result critical_stage_above(const cvar_xs& t, int32_t ics, float q, float z_from, shallow_width w) {
    critical_stage_result r;
    const float qa = std::fabs(q);
    if (!(qa > 0.0f) || t.np < 2) return r;
    const double g = mod_data::gravity;
    // The lowest critical stage: the table's rows are walked up from the invert to the first
    // row at which the flow is no longer supercritical (a section with a floodplain can be
    // supercritical again where the water first spreads over it), then the root between that
    // row and the one below is refined.
    const table_stages row_stage{t};
    const int32_t last = row_stage.last();
    double lo = row_stage(0);
    const bool is_from = z_from > lo;
    if (is_from) lo = z_from;
    froude_excess elo = excess_at(ics, qa, static_cast<float>(lo), g, w);
    if (is_from && elo.f <= 0.0) return r;  // not supercritical at the start: the root lies below it
    if (elo.f <= 0.0) {
        // Not supercritical even just above the invert: the critical stage is lower still.
        r.is_found = true;
        r.z = static_cast<float>(lo);
    } else {
        double hi = lo;
        froude_excess ehi = elo;
        int32_t k = 1;
        for (; k <= last; ++k) {
            hi = row_stage(k);
            if (!(hi > lo)) continue;  // (rows at or below a start above the invert too)
            ehi = excess_at(ics, qa, static_cast<float>(hi), g, w);
            if (ehi.f <= 0.0) break;
            lo = hi;
            elo = ehi;
        }
        if (k > last) return r;  // supercritical up to the top of the table
        // Regula falsi with the Illinois rule between the two rows.
        int side = 0;
        for (int it = 0; it < 60 && hi - lo > 1e-4; ++it) {
            double z = (lo * ehi.f - hi * elo.f) / (ehi.f - elo.f);
            if (!(z > lo && z < hi)) z = 0.5 * (lo + hi);
            const froude_excess e = excess_at(ics, qa, static_cast<float>(z), g, w);
            if (e.f > 0.0) {
                lo = z;
                elo = e;
                if (side == -1) ehi.f *= 0.5;
                side = -1;
            } else {
                hi = z;
                ehi = e;
                if (side == 1) elo.f *= 0.5;
                side = 1;
            }
        }
        r.is_found = true;
        r.z = static_cast<float>(0.5 * (lo + hi));
    }
    // From Q^2 T = g A^3 with T's own change left out: dz/dQ = 2 Q / (3 g A^2).
    const froude_excess e = excess_at(ics, qa, r.z, g, w);
    r.dz_dq = e.area > 0.0 ? static_cast<float>(2.0 * qa / (3.0 * g * e.area * e.area)) : 0.0f;
    if (q < 0.0f) r.dz_dq = -r.dz_dq;
    return r;
}

namespace {

// critical_condition (forced: false) and critical_flow_condition (forced: true).
critical_stage_result condition_of(const cvar_xs& t, int32_t ics, float q, float z_now, const critical_stage_result& zc,
                                   bool forced) {
    if (!zc.is_found || !(q > 0.0f) || t.np < 2) return zc;
    const double g = mod_data::gravity;
    const table_stages row_stage{t};
    const int32_t last = row_stage.last();
    // (the lookups stay inside the table's rows)
    if (!(z_now >= row_stage(0) && z_now <= row_stage(last))) return zc;
    const double lo = std::min<double>(z_now, zc.z), hi = std::max<double>(z_now, zc.z);
    // The largest critical flow of the stages up to each row; whether a stage from lo to hi
    // lies where the critical flow has fallen below it.
    double running = 0.0;
    bool dips = false;
    int32_t k = 0;
    for (; k <= last; ++k) {
        const double zk = row_stage(k);
        if (zk > z_now) break;
        const double qk = critical_flow_at(ics, q, zk, g).q;
        if (zk >= lo && qk < (1.0 - critical_dip_share) * running) dips = true;
        running = std::max(running, qk);
    }
    const critical_flow here = critical_flow_at(ics, q, z_now, g);
    const double m_now = std::max(running, here.q);
    const bool on_flat = here.q < (1.0 - critical_dip_share) * running;
    double ahead = m_now;  // the same above z_now, up to hi
    for (; !forced && !dips && !on_flat && k <= last; ++k) {
        const double zk = row_stage(k);
        if (zk > hi) break;
        const double qk = critical_flow_at(ics, q, zk, g).q;
        if (qk < (1.0 - critical_dip_share) * ahead) dips = true;
        ahead = std::max(ahead, qk);
    }
    if (!forced && !on_flat && !dips) return zc;
    if (!(here.area > 0.0 && m_now > 0.0)) return zc;
    // The condition Q = M(z) about the stage now, M the largest critical flow up to z, written
    // in the stage form's scale: -theta d dQ + theta w dZ = z - z_now with d = dz/dM of the
    // stage now and w 0 where M is flat there.
    critical_stage_result r = zc;
    const double d = 2.0 * m_now / (3.0 * g * here.area * here.area);
    r.dz_dq = static_cast<float>(d);
    r.z = static_cast<float>(z_now + d * (static_cast<double>(q) - m_now));
    r.stage_weight = on_flat ? 0.0f : 1.0f;
    r.is_flow_form = true;
    return r;
}

}  // namespace

critical_stage_result critical_condition(const cvar_xs& t, int32_t ics, float q, float z_now,
                                         const critical_stage_result& zc) {
    return condition_of(t, ics, q, z_now, zc, false);
}

critical_stage_result critical_flow_condition(const cvar_xs& t, int32_t ics, float q, float z_now,
                                              const critical_stage_result& zc) {
    return condition_of(t, ics, q, z_now, zc, true);
}

// Re-chosen at every iteration by the iteration's stage, the form came and went between the
// iterations of a step as the stage crossed the edge of the flat of M, and the control's
// condition, carried down the supercritical stretch below it, changed the stretch's rows with
// it: the iterations ran away (a stage 100 ft over the banks, the sections about it at their
// beds) and the solve broke down.
// The stage weight is 1 on the flat too. With weight 0 there the row fixed the flow and left the
// control's stage to the rows about it: from one iteration to the next the stage walked across
// the flat by growing steps (a few hundredths of a foot, then tenths, then feet) until it left
// it, where the flow fixed at the flat's M was no longer the section's, and the flow ran away
// (tens of thousands of cfs) or the solve broke down. With dz/dM of the stage now as the
// stage's slope the row ties the stage to the flow on the flat as off it; the condition it
// converges to is the same, Q = M(z).
critical_stage_result held_critical_condition(const cvar_xs& t, int32_t ics, float q, float z_now,
                                              const critical_stage_result& zc, double step_end,
                                              critical_form_hold& hold) {
    const bool is_held = hold.stamp == step_end;
    critical_stage_result r = condition_of(t, ics, q, z_now, zc, is_held);
    if (r.is_flow_form) {
        hold.stamp = step_end;
        r.stage_weight = 1.0f;
    }
    return r;
}

}  // namespace wep
