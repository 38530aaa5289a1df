// Bank failure search and geometry update: the critical planar failure surface of one bank
// over trial base elevations and failure angles, the failed block by layer and grain
// class, and the bank profile rebuilt along the failure plane.

#include "sediment/bank_failure.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "sediment/bank_geometry.h"
#include "sediment/bank_roots.h"
#include "services/mod_writ.h"

namespace wep::bank {
namespace {

// The value is held to this exact double, and every comparison with it is strict: two coordinates
// that differ by exactly this much count as different, and a crack of exactly this depth counts as
// none.
const double crack_min = 5.9604644775390625E-6;  // least crack depth; point-position tolerance
const double nudge_range = static_cast<double>(0.1f);
const double nudge_height = static_cast<double>(0.001f);

// Tests each axis on its own, so the tolerance is a small box around the point rather than a
// distance. Both differences must be below it.
bool near_point(double xa, double za, double xb, double zb) {
    return std::fabs(xa - xb) < crack_min && std::fabs(za - zb) < crack_min;
}

// Room for `extra` more profile points; stops the run beyond the capacity.
void make_room(bank_profile& prof, int32_t new_count) {
    if (new_count > mod_sed_bank::num_xy) {
        mod_writ::error_stop({"Subroutine UpdateGeometry created too many SE points"});
    }
    if (prof.adblstation.ubound() < new_count) prof.adblstation.grow(new_count);
    if (prof.adblelevation.ubound() < new_count) prof.adblelevation.grow(new_count);
}

}  // namespace

// Tries a row of base elevations, keeps the plane with the lowest factor of safety and, when that
// is below 1, cuts the block out of prof. Stations grow toward the channel and layer boundaries
// run from the top (1) down to nl + 1. lay is changed too: root cohesion is added in place, so a
// second call on the same lay would count the roots twice.
bank_failure_result bankfailure(bank_profile& prof, bank_layers& lay, const Array2<double>& frac,
                                const bank_water& water, Array1<double>& failed_volume, Array1<double>& failed_area,
                                const bank_root_args& roots) {
    const int32_t nl = lay.inttotallayers;
    if (roots.blnroots && roots.roots != nullptr) {
        sed_rip_root(nl, lay.adbllayerelevation, lay.adblunitweight, lay.adblcohesion, lay.adblfrictionangle,
                     lay.adblphib, water.dblwatertable, roots.introotlayers, *roots.roots, *roots.adblriproot,
                     *roots.adblwu);
        for (int32_t k = 1; k <= std::min(nl, roots.introotlayers); ++k) lay.adblcohesion(k) += (*roots.adblriproot)(k);
    }
    bank_failure_result res;
    int32_t& iteration = res.intiteration;

    double zmax = prof.adblelevation(prof.inttoppoint), zmin = zmax;
    for (int32_t k = prof.inttoppoint; k <= prof.inttoepoint; ++k) {
        zmax = std::max(zmax, prof.adblelevation(k));
        zmin = std::min(zmin, prof.adblelevation(k));
    }
    // Trials stay 0.5 % of the bank height inside its lowest and highest points: for a bank from 0
    // to 10 m they run from 0.05 to 9.95 m.
    const double w1 = static_cast<double>(0.995f), w2 = static_cast<double>(0.005f);
    const double lo = w1 * zmin + w2 * zmax, hi = w1 * zmax + w2 * zmin;
    const int32_t nint = std::max(1, mod_sed_bank::cintbaseelevations);

    bank_trial_top top;
    for (int32_t i = 0; i <= nint; ++i) {
        double e = lo + i * (hi - lo) / nint;
        // Scanning from the lowest boundary upward finds the nearest one above the trial. A trial
        // at most 0.1 below it is lifted just over it, so no sliver of the lower layer is cut:
        // with a boundary at 5.0, a trial at 4.95 becomes 5.001.
        for (int32_t k = nl + 1; k >= 1; --k) {
            if (lay.adbllayerelevation(k) > e) {
                if (lay.adbllayerelevation(k) - e <= nudge_range) e = lay.adbllayerelevation(k) + nudge_height;
                break;
            }
        }
        bank_base base;
        base.dblnewelevation = e;
        // A trial elevation that the profile never crosses has no base point: skipped.
        if (!setbankshearintersectstation(prof.intnumberofpoints, prof.adblstation, prof.adblelevation, e,
                                          base.dblbasestation, base.intbasepoint))
            continue;
        const angle_search_result s = bracketandbrent(iteration, base, top, prof, lay, water);
        double fos = s.fos;
        // A factor of zero or less would win the minimum search, so it is replaced by the
        // no-failure value. The same is done for a plane whose base and top coincide, since it
        // encloses no block.
        if (fos <= 0.0) fos = no_failure_fos;
        if (std::fabs(base.dblbasestation - top.dblfpintersectstation) < nudge_height &&
            std::fabs(e - top.dblfpintersectelevation) < nudge_height)
            fos = no_failure_fos;
        // On equal factors the earlier trial stays.
        if (res.dblbestfos > fos) {
            res.dblbestfos = fos;
            res.dblbestbaseelevation = e;
            res.dblbestfailureangle = s.dblfailureangle;
            res.dblbestcracklength = top.dblcracklength;
            res.dblbestfpintersectstation = top.dblfpintersectstation;
            res.dblbestfpintersectelevation = top.dblfpintersectelevation;
            res.intfppoint = top.intfppoint;
        }
    }
    // A factor of exactly 1 is stable. The profile and the failed amounts are then untouched,
    // while the result still carries the best plane found.
    if (!(res.dblbestfos < 1.0)) return res;
    res.failed = true;

    // Failed block.
    const int32_t fpt = res.intfppoint;
    const bool crack = res.dblbestcracklength > crack_min;
    // The layer holding the base is the one whose lower boundary is the first at or below it: with
    // boundaries 10, 8 and 5 and a base at 6, layer 2. The clamp covers a base above or below all
    // boundaries.
    int32_t lowest = nl + 1;
    for (int32_t k = 1; k <= nl + 1; ++k) {
        if (lay.adbllayerelevation(k) <= res.dblbestbaseelevation) {
            lowest = k - 1;
            break;
        }
    }
    lowest = std::clamp(lowest, 1, std::max(1, nl));
    bank_base base;
    base.dblnewelevation = res.dblbestbaseelevation;
    setbankshearintersectstation(prof.intnumberofpoints, prof.adblstation, prof.adblelevation,
                                 res.dblbestbaseelevation, base.dblbasestation, base.intbasepoint);
    // Layers lying wholly above the top of the plane are left out: with the same boundaries and a
    // plane top at 7.5, the block starts in layer 2.
    int32_t firstlayer = 1;
    for (int32_t j = lowest; j >= 1; --j) {
        if (lay.adbllayerelevation(j + 1) >= res.dblbestfpintersectelevation) {
            firstlayer = j + 1;
            break;
        }
    }
    const int32_t n = prof.intnumberofpoints;
    const double zcrack = res.dblbestfpintersectelevation - res.dblbestcracklength;
    // Upper landward corner of the current layer's part. It moves down the plane from layer to
    // layer, so the layers must be taken from the top down.
    double tlx = res.dblbestfpintersectstation, tly = res.dblbestfpintersectelevation;
    std::vector<double> px, pz;
    for (int32_t k = firstlayer; k <= lowest; ++k) {
        px.clear();
        pz.clear();
        double lower_left;
        double blx = 0.0, bly = 0.0;
        if (k == lowest) {
            px.push_back(base.dblbasestation);
            pz.push_back(res.dblbestbaseelevation);
            lower_left = res.dblbestbaseelevation;
        } else {
            px.push_back(lay.adbllayerstation(k + 1));
            pz.push_back(lay.adbllayerelevation(k + 1));
            bly = lay.adbllayerelevation(k + 1);
            // Station of the plane at the layer's lower boundary: from a base at station 10 and
            // elevation 0, at 45 degrees, a boundary at 2 gives 8. The limit keeps the corner on
            // the vertical crack where the boundary lies above the crack's bottom.
            blx = std::max(base.dblbasestation - (bly - res.dblbestbaseelevation) / std::tan(res.dblbestfailureangle),
                           res.dblbestfpintersectstation);
            px.push_back(blx);
            pz.push_back(bly);
            lower_left = bly;
        }
        if (zcrack > lower_left && zcrack < tly) {
            px.push_back(res.dblbestfpintersectstation);
            pz.push_back(zcrack);
        }
        px.push_back(tlx);
        pz.push_back(tly);
        if (k > firstlayer) {
            px.push_back(lay.adbllayerstation(k));
            pz.push_back(lay.adbllayerelevation(k));
        }
        // Ground points of the part: points above the last corner are skipped, and so are
        // points level with it unless they lie channelward of it (the bank-top corner of a
        // flat floodplain belongs to the block).
        int32_t i = std::max(1, fpt);
        while (i < n && (prof.adblelevation(i) > pz.back() ||
                         (prof.adblelevation(i) == pz.back() && prof.adblstation(i) <= px.back())))
            ++i;
        for (; i <= n && prof.adblelevation(i) > pz.front(); ++i) {
            px.push_back(prof.adblstation(i));
            pz.push_back(prof.adblelevation(i));
        }
        const double area =
            static_cast<double>(static_cast<float>(polygonarea(px.data(), pz.data(), static_cast<int>(px.size()))));
        failed_area(k) = area;
        // Weight of the class in the block divided by the weight of solid grains per volume gives
        // solid volume without pores, per unit length of bank. Amounts are added to what the
        // caller passed in, whereas failed_area is overwritten.
        for (int32_t j = 1; j <= mod_nsed::sed_nfract; ++j)
            failed_volume(j) += area * frac(k, j) * lay.adblunitweight(k) / (9.807 * mod_nsed::den_bulk(j));
        if (k != lowest) {
            tlx = blx;
            tly = bly;
        }
    }

    // New profile along the failure plane.
    const int32_t ins = crack ? 2 : 1;
    int32_t b = base.intbasepoint;
    prof.inttoppoint = std::min(prof.inttoppoint, fpt);
    Array1<double>& xs = prof.adblstation;
    Array1<double>& zs = prof.adblelevation;
    if (!near_point(xs(fpt), zs(fpt), res.dblbestfpintersectstation, res.dblbestfpintersectelevation)) {
        xs(fpt) = res.dblbestfpintersectstation;
        zs(fpt) = res.dblbestfpintersectelevation;
    }
    // The plane needs one step from top to base, or two with a crack, whose bottom is a point of
    // its own. With fpt 4, b 5 and a crack, points from 5 on move up by one, and b and the toe
    // index follow. Copying from the end keeps values from being overwritten before they are
    // moved.
    const int32_t d = std::abs(b - fpt);
    if (d < ins) {
        const int32_t shift = ins - d;
        make_room(prof, prof.intnumberofpoints + shift);
        for (int32_t j = prof.intnumberofpoints; j >= b; --j) {
            xs(j + shift) = xs(j);
            zs(j + shift) = zs(j);
        }
        prof.intnumberofpoints += shift;
        if (prof.inttoepoint >= b) prof.inttoepoint += shift;
        b += shift;
    }
    if (!near_point(xs(b), zs(b), base.dblbasestation, res.dblbestbaseelevation)) {
        xs(b) = base.dblbasestation;
        zs(b) = res.dblbestbaseelevation;
    }
    if (crack) {
        xs(fpt + 1) = res.dblbestfpintersectstation;
        zs(fpt + 1) = zcrack;
    }
    // Surplus points are not removed but spread evenly along the plane, so the point count stays.
    // Without a crack, fpt 3 at (6, 8) and b 7 at (10, 0) put point 5 at (8, 4). With a crack the
    // spread starts at its bottom, and the top point stays in place.
    const int32_t jtop = fpt + ins - 1;
    for (int32_t j = jtop; j <= b - 1; ++j) {
        const float r = static_cast<float>(std::abs(j - b)) / static_cast<float>(std::abs(jtop - b));
        xs(j) = xs(b) - static_cast<double>(r) * std::fabs(xs(b) - xs(fpt));
        zs(j) = zs(b) + static_cast<double>(r) * std::fabs(zs(jtop) - zs(b));
    }
    return res;
}

}  // namespace wep::bank
