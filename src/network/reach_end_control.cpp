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
froude_excess excess_at(int32_t ics, float q, float z, double g) {
    const cvar_values p = cvar(0.0f, q, z, ics);
    froude_excess e;
    e.area = static_cast<double>(p.ac) + p.av;
    e.top = p.topwidth;
    e.f = static_cast<double>(q) * q * e.top - g * e.area * e.area * e.area;
    return e;
}

}  // namespace

critical_stage_result critical_stage(const cvar_xs& t, int32_t ics, float q) {
    critical_stage_result r;
    const float qa = std::fabs(q);
    if (!(qa > 0.0f) || t.np < 2) return r;
    const double g = mod_data::gravity;
    // The lowest critical stage: the table's rows are walked up from the invert to the first
    // row at which the flow is no longer supercritical (a section with a floodplain can be
    // supercritical again where the water first spreads over it), then the root between that
    // row and the one below is refined.
    const bool has_pt = t.z_pt < 1e38f;
    const int32_t rows_above_start = t.np - 1 - (has_pt ? 1 : 0);
    auto row_stage = [&](int32_t k) {  // k = 0: just above the invert; 1..: the table's rows
        if (k == 0) return static_cast<double>(t.z_min) + 0.001 * std::max(t.z_start - t.z_min, t.dz);
        if (has_pt && k == 1) return static_cast<double>(t.z_pt);
        return static_cast<double>(t.z_start) + static_cast<double>(t.dz) * (k - (has_pt ? 2 : 1));
    };
    const int32_t last = rows_above_start + (has_pt ? 2 : 1);
    double lo = row_stage(0);
    froude_excess elo = excess_at(ics, qa, static_cast<float>(lo), g);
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
            if (!(hi > lo)) continue;
            ehi = excess_at(ics, qa, static_cast<float>(hi), g);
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
            const froude_excess e = excess_at(ics, qa, static_cast<float>(z), g);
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
    const froude_excess e = excess_at(ics, qa, r.z, g);
    r.dz_dq = e.area > 0.0 ? static_cast<float>(2.0 * qa / (3.0 * g * e.area * e.area)) : 0.0f;
    if (q < 0.0f) r.dz_dq = -r.dz_dq;
    return r;
}

}  // namespace wep
