// Areas, perimeters, widths and conveyance of a ground line below a water surface.
#include "planbuilder/section_geometry.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "planbuilder/plan_model.h"

namespace wep::planbuilder {

namespace {

// The returned index selects the slot in the three-element arrays of SectionProps. Both
// comparisons are strict, so a bank station itself counts as channel.
int subsection_of(const CrossSection& xs, double x) {
    if (x < xs.bank_l) return 0;
    if (x > xs.bank_r) return 2;
    return 1;
}

// Behind a levee and the water not above its crest.
bool behind_levee(const CrossSection& xs, double x, double z) {
    // z is the water surface, not the ground: once it passes the crest, all the ground beyond the
    // levee counts as wet at once, down to its lowest point.
    if (xs.levee_l && x < xs.levee_l->sta && z <= xs.levee_l->elev) return true;
    if (xs.levee_r && x > xs.levee_r->sta && z <= xs.levee_r->elev) return true;
    return false;
}

// The limits are exclusive but the elevation is inclusive: water exactly at ia.elev is still
// storage, and any higher surface turns the whole depth into flow.
bool ineffective_at(const CrossSection& xs, double x, double z) {
    for (const auto& ia : xs.ineffective)
        if (x > ia.sta_l && x < ia.sta_r && z <= ia.elev) return true;
    return false;
}

// Calls f(xa, ya, xb, yb) for every piece of the sloping or flat segments of the ground
// line, split at the banks, levee stations and ineffective-area limits; and
// wall(x, ylo, yhi) for every vertical piece (including the end walls up to `top`).
void walk(const CrossSection& xs, double top, const std::function<void(double, double, double, double)>& f,
          const std::function<void(double, double, double)>& wall) {
    // Callers classify a whole piece by testing its midpoint, which holds only because no piece
    // straddles a limit. A new kind of station limit must be added to these cuts too.
    std::vector<double> cuts{xs.bank_l, xs.bank_r};
    if (xs.levee_l) cuts.push_back(xs.levee_l->sta);
    if (xs.levee_r) cuts.push_back(xs.levee_r->sta);
    for (const auto& ia : xs.ineffective) {
        cuts.push_back(ia.sta_l);
        cuts.push_back(ia.sta_r);
    }
    std::sort(cuts.begin(), cuts.end());
    const auto& p = xs.points;
    // Needs at least one ground point. The end walls can add wetted perimeter but no area.
    if (top > p.front().elev) wall(p.front().sta, p.front().elev, top);
    for (std::size_t i = 0; i + 1 < p.size(); ++i) {
        const double x1 = p[i].sta, y1 = p[i].elev, x2 = p[i + 1].sta, y2 = p[i + 1].elev;
        if (x1 == x2) {
            wall(x1, std::min(y1, y2), std::max(y1, y2));
            continue;
        }
        double xa = x1, ya = y1;
        for (double c : cuts) {
            // Skips cuts left of the segment and repeated stations, which would give pieces of
            // zero width. A segment from (0, 20) to (10, 10) with cuts 4 and 4 yields (0, 20)-(4,
            // 16) and (4, 16)-(10, 10).
            if (c <= xa || c >= x2) continue;
            const double yc = y1 + (y2 - y1) * (c - x1) / (x2 - x1);
            f(xa, ya, c, yc);
            xa = c;
            ya = yc;
        }
        f(xa, ya, x2, y2);
    }
    if (top > p.back().elev) wall(p.back().sta, p.back().elev, top);
}

}  // namespace

// Computes sum(K^3/A^2) * At^2 / Kt^3. Two subsections of area 100 with conveyances 1000 and 3000
// give 1.75; a single conveying subsection holding all the flow area gives 1.
double SectionProps::alpha() const {
    const double at = flow_area(), kt = total_conveyance();
    if (at <= 0 || kt <= 0) return 1.0;
    double s = 0;
    for (int k = 0; k < 3; ++k)
        if (area[k] > 0 && conveyance[k] > 0) s += conveyance[k] * conveyance[k] * conveyance[k] / (area[k] * area[k]);
    return s * at * at / (kt * kt * kt);
}

SectionProps section_properties(const CrossSection& xs, double z) {
    SectionProps r;
    walk(
        xs, z,
        [&](double xa, double ya, double xb, double yb) {
            const double da = z - ya, db = z - yb, dx = xb - xa;
            if (da <= 0 && db <= 0) return;
            const double xm = 0.5 * (xa + xb);
            // Tested before the ineffective areas, so ground behind a levee adds neither flow nor
            // storage.
            if (behind_levee(xs, xm, z)) return;
            double area, width, perim;
            const double len = std::hypot(dx, yb - ya);
            if (da >= 0 && db >= 0) {
                area = 0.5 * (da + db) * dx;
                width = dx;
                perim = len;
            } else {
                // The waterline crosses this piece, so only the fraction f on its deeper side is
                // wet, as a triangle. With da = 3, db = -1 and dx = 8, f is 0.75, the width 6 and
                // the area 9.
                const double dp = std::max(da, db), dn = std::min(da, db);
                const double f = dp / (dp - dn);
                area = 0.5 * dp * f * dx;
                width = f * dx;
                perim = f * len;
            }
            if (ineffective_at(xs, xm, z)) {
                r.storage_area += area;
                r.storage_width += width;
                return;
            }
            const int s = subsection_of(xs, xm);
            r.area[s] += area;
            r.width[s] += width;
            r.perimeter[s] += perim;
        },
        [&](double x, double ylo, double yhi) {
            if (z <= ylo) return;
            if (behind_levee(xs, x, z) || ineffective_at(xs, x, z)) return;
            // Only the submerged part counts: a wall from 5 to 12 with water at 9 adds 4.
            r.perimeter[subsection_of(xs, x)] += std::min(z, yhi) - ylo;
        });
    const std::array<double, 3> n{xs.n_l, xs.n_ch, xs.n_r};
    // Runs after the walk because the hydraulic radius needs the complete sums. Dry subsections
    // keep zero conveyance and avoid a division by zero.
    for (int k = 0; k < 3; ++k)
        if (r.area[k] > 0 && r.perimeter[k] > 0)
            r.conveyance[k] = manning_constant / n[k] * r.area[k] * std::pow(r.area[k] / r.perimeter[k], 2.0 / 3.0);
    return r;
}

// Takes the lowest overbank ground, raised to any levee crest or ineffective elevation that holds
// flow back there. Without overbank ground the result is the highest ground point, which also caps
// it.
double overbank_elevation(const CrossSection& xs) {
    double top = xs.points.front().elev;
    for (const auto& p : xs.points) top = std::max(top, p.elev);
    double best = top;
    walk(
        xs, top,
        [&](double xa, double ya, double xb, double yb) {
            const double xm = 0.5 * (xa + xb);
            if (subsection_of(xs, xm) == 1) return;
            double t = std::min(ya, yb);
            if (xs.levee_l && xm < xs.levee_l->sta) t = std::max(t, xs.levee_l->elev);
            if (xs.levee_r && xm > xs.levee_r->sta) t = std::max(t, xs.levee_r->elev);
            for (const auto& ia : xs.ineffective)
                if (xm > ia.sta_l && xm < ia.sta_r) t = std::max(t, ia.elev);
            best = std::min(best, t);
        },
        [](double, double, double) {});
    return best;
}

PropertyTable property_table(const CrossSection& xs, const TableSettings& t) {
    PropertyTable pt;
    double zmin = xs.points.front().elev, zmax = zmin;
    for (const auto& p : xs.points) {
        zmin = std::min(zmin, p.elev);
        zmax = std::max(zmax, p.elev);
    }
    const double depth = zmax - zmin;
    // Without a given height the table spans twice the section depth, at least 1. Ground from 100
    // to 110 with 20 rows gives dz = 1 and rows at 101 to 120, so no row lies at the bottom
    // itself.
    const double height = t.height > 0 ? t.height : std::max(2.0 * depth, 1.0);
    pt.np = t.rows;
    const double dz = height / t.rows;
    pt.dz = static_cast<float>(dz);
    pt.z_min = static_cast<float>(zmin);
    pt.z_start = static_cast<float>(zmin + dz);
    pt.z_pt = undefined_value;   // no extra row below the first regular one
    pt.w_slot = 0.0f;            // open section: no slot
    pt.z_slot = undefined_value;
    const double elv = overbank_elevation(xs);
    pt.elv = static_cast<float>(elv);
    // Storage can begin below the overbank elevation, so this takes the lowest ground point within
    // each ineffective area, if lower.
    double zst = elv;
    for (const auto& ia : xs.ineffective) {
        double lo = ia.elev;
        for (const auto& p : xs.points)
            if (p.sta >= ia.sta_l && p.sta <= ia.sta_r) lo = std::min(lo, p.elev);
        zst = std::min(zst, lo);
    }
    pt.z_stor = static_cast<float>(zst);
    for (int k = 1; k <= pt.np; ++k) {
        const double z = zmin + dz + (k - 1) * dz;
        const SectionProps s = section_properties(xs, z);
        // The order must match the columns listed at PropertyTable::rows; left and right overbank
        // are summed into one.
        pt.rows.push_back({static_cast<float>(s.area[1]), static_cast<float>(s.area[0] + s.area[2]),
                           static_cast<float>(s.storage_area), static_cast<float>(s.conveyance[1]),
                           static_cast<float>(s.conveyance[0] + s.conveyance[2]), static_cast<float>(s.total_width()),
                           static_cast<float>(s.alpha())});
    }
    return pt;
}

}  // namespace wep::planbuilder
