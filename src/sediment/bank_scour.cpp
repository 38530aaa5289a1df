// Bank toe scour: the fluvial erosion of one bank for one sediment step.

#include "sediment/bank_scour.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "sediment/bank_capacity.h"
#include "sediment/bank_geometry.h"
#include "sediment/fall_velocity.h"
#include "state/mod_sed_bank.h"

namespace wep::bank {
namespace {

// Moves the wetted points of one bank landward by fluvial erosion and reports what was removed.
// bankscour gets the shear at each point from hydraulicradii, which splits the near-bank flow into
// sub-areas starting at the water's edge found by setwaterbankintersect. It turns shear into
// retreat by an excess-shear law or a transport formula, removes overhangs, then measures eroded
// area and volume against a copy of the old profile. Stations change in place while elevations
// stay fixed, so the partition has to be computed before any point moves.
double dist(double ax, double ay, double bx, double by) { return std::sqrt((ax - bx) * (ax - bx) + (ay - by) * (ay - by)); }

void write_toe_top(const bank_profile& p, bank_scour_out& out) {
    out.sta_toe = static_cast<float>(p.adblstation(p.inttoepoint));
    out.el_toe = static_cast<float>(p.adblelevation(p.inttoepoint));
    out.sta_top = static_cast<float>(p.adblstation(p.inttoppoint));
    out.el_top = static_cast<float>(p.adblelevation(p.inttoppoint));
}

}  // namespace

// Expects the water above the toe, which bankscour checks first. The walk stops at the first
// segment whose lower end is below w, so the interpolation has a non-zero height difference: from
// (4, 3) to (5, 1) with w = 2.5 the edge is at 4.25.
double setwaterbankintersect(const bank_profile& prof, double w, bool& bankfull) {
    const Array1<double>& x = prof.adblstation;
    const Array1<double>& z = prof.adblelevation;
    const int32_t top = prof.inttoppoint, toe = prof.inttoepoint;
    bankfull = w >= z(top);
    if (bankfull) return x(top);
    int32_t i = top;
    while (i < toe && !(z(i + 1) < w)) ++i;
    return x(i) + (x(i + 1) - x(i)) * (w - z(i)) / (z(i + 1) - z(i));
}

// Gives every wetted point a flow area and a bed length, and scales the bed shear by the ratio of
// its hydraulic radius to the largest one. The profile must have a point beyond the toe.
bank_flow_partition hydraulicradii(const bank_profile& prof, double w, double tau_b) {
    const Array1<double>& x = prof.adblstation;
    const Array1<double>& z = prof.adblelevation;
    const int32_t top = prof.inttoppoint, toe = prof.inttoepoint;
    bank_flow_partition r;

    // Water's edge on the bank.
    r.xw = setwaterbankintersect(prof, w, r.bankfull);
    const double xw = r.xw;
    const bool bankfull = r.bankfull;

    // Bisector of the angle between face and bed, at the water surface.
    const double dxbed = x(toe + 1) - x(toe);
    const double thbed = (dxbed > 0.0) ? std::atan(std::fabs(z(toe) - z(toe + 1)) / dxbed) : 0.5 * bank_pi;
    double phi;
    // phi is measured from the vertical. A vertical bank over a flat bed gives 45 degrees, a
    // 45-degree bank 22.5. A top lying channelward of the toe is treated like a vertical face.
    if (x(top) > x(toe)) {
        phi = 0.5 * (0.5 * bank_pi + thbed);
    } else {
        const double dz = z(top) - z(toe);
        const double thbank = (dz > 0.0) ? std::atan((x(toe) - x(top)) / dz) : 0.5 * bank_pi;
        phi = 0.5 * (0.5 * bank_pi + thbed - thbank);
    }
    r.xb = x(toe) + (w - z(toe)) * std::tan(phi);
    const double xbis = r.xb;

    int32_t p = top;
    while (p < toe && !(z(p) <= w)) ++p;
    r.p = p;

    // Segment points: SEG(p-1) .. SEG(toe).
    std::vector<double> sx(static_cast<std::size_t>(toe - p + 2)), sy(sx.size());
    auto seg_x = [&](int32_t i) -> double& { return sx[static_cast<std::size_t>(i - (p - 1))]; };
    auto seg_y = [&](int32_t i) -> double& { return sy[static_cast<std::size_t>(i - (p - 1))]; };
    // The first sub-area starts at the water's edge or, at bankfull, at the bank top itself; later
    // limits lie midway between neighbouring points.
    seg_x(p - 1) = xw;
    seg_y(p - 1) = bankfull ? z(p) : w;
    double htot = 0.0;
    for (int32_t i = p; i <= toe; ++i) {
        seg_x(i) = 0.5 * (x(i) + x(i + 1));
        seg_y(i) = 0.5 * (z(i) + z(i + 1));
        htot += std::fabs(seg_y(i - 1) - seg_y(i));
    }
    const bool further = x(toe + 1) > xbis;

    // Sub-areas and hydraulic radii of the wetted points.
    Array1<double>& rad = r.rad;
    rad.allocate(p, toe + 1);
    double blx = seg_x(p - 1), bly = seg_y(p - 1), br = xw, hcum = 0.0;
    std::vector<double> px, py;
    for (int32_t i = p; i <= toe + 1; ++i) {
        const double tlx = blx, tly = bly;
        px.assign(1, tlx);
        py.assign(1, tly);
        // Without bankfull flow the first sub-area already starts on the water surface, so a
        // second surface corner is left out.
        if (!(i == p && !bankfull)) {
            px.push_back(br);
            py.push_back(w);
        }
        if (i <= toe) {
            hcum += std::fabs(seg_y(i - 1) - seg_y(i));
            // Divides the surface between the water's edge and the bisector in proportion to the
            // height dropped so far, which brings the toe's limit exactly to the bisector.
            br = (htot > 0.0) ? xw + (xbis - xw) * hcum / htot : xw;
            px.push_back(br);
            py.push_back(w);
            px.push_back(seg_x(i));
            py.push_back(seg_y(i));
            blx = seg_x(i);
            bly = seg_y(i);
        } else if (further) {
            px.push_back(x(toe + 1));
            py.push_back(w);
        }
        px.push_back(x(i));
        py.push_back(z(i));
        const double a = polygonarea(px.data(), py.data(), static_cast<int>(px.size()));
        double per = dist(tlx, tly, x(i), z(i)) + dist(x(i), z(i), blx, bly);
        // Keeps the division finite when neighbouring points coincide.
        if (per == 0.0) per = 9.999999974752427E-7;
        rad(i) = a / per;
    }

    // Shear distribution: the largest radius carries the bed shear, and so does every
    // point from it down to the bed point beyond the toe.
    double rmax = rad(toe + 1);
    int32_t imax = toe + 1;
    for (int32_t i = p; i <= toe; ++i) {
        // On equal radii the point nearer the bed wins, so the full shear starts as low as
        // possible.
        if (rad(i) >= rmax) {
            rmax = rad(i);
            imax = i;
        }
    }
    for (int32_t i = imax; i <= toe + 1; ++i) rad(i) = rmax;
    r.tau.allocate(1, toe + 1);
    for (int32_t i = 1; i <= toe + 1; ++i) r.tau(i) = 0.0;
    // With a bed shear of 4 and a largest radius of 0.8, a point of radius 0.2 gets 1. Points
    // above the water keep zero.
    for (int32_t i = p; i <= toe + 1; ++i) r.tau(i) = (rmax > 0.0) ? tau_b * rad(i) / rmax : 0.0;
    return r;
}

// Changes the stations in `prof`, the layer stations in `lay` and the water edge in `flow`. When
// the water does not rise above the toe it returns early, with the volumes zeroed and the toe and
// top already written.
void bankscour(bank_profile& prof, bank_layers& lay, const bank_toe_soil& soil, bank_scour_flow& flow,
               bank_scour_out& out) {
    const int32_t nl = lay.inttotallayers;
    const int32_t ng = mod_nsed::sed_nfract;
    const int32_t npt = prof.intnumberofpoints, top = prof.inttoppoint, toe = prof.inttoepoint;
    Array1<double>& x = prof.adblstation;
    const Array1<double>& z = prof.adblelevation;
    write_toe_top(prof, out);
    // Retreat, areas and scaling below are all measured from this copy.
    const Array1<double> x0 = x, z0 = z;

    Array1<double> area(nl), ngrain(nl);
    Array2<double> acls(nl, std::max(1, ng));
    for (int32_t l = 1; l <= nl; ++l) {
        // Grain roughness from D50 in metres to the power 1/6 over 21.1, with a floor: 10 mm gives
        // 0.022, while 1 mm gives 0.015 and is raised to 0.0156.
        ngrain(l) = std::max(0.0156, std::pow(soil.adbld50(l) / 1000.0, 0.1666666716337204) / 21.100000381469727);
    }
    for (int32_t g = 1; g <= ng; ++g) out.adblerodedvolume(g) = 0.0;
    double w = flow.dblwaterelevation;
    if (z(toe) >= w) return;

    auto layer_of = [&](double e) { return std::max(1, numberoflayersinbank(e, lay.adbllayerelevation, nl + 1)); };

    // Shear of each wetted point from the near-bank flow partition.
    const bank_flow_partition part = hydraulicradii(prof, w, flow.dblbedshear);
    double xw = part.xw;
    flow.dblwaterbankintersectstation = xw;
    int32_t p = part.p;
    const Array1<double>& tau = part.tau;

    // Retreat of each wetted point.
    Array1<double> q(std::max(1, ng)), eg(std::max(1, ng));
    Array1<double> fl(std::max(1, ng)), wl(std::max(1, ng));
    Array1<double> dia(std::max(1, ng)), dupp(std::max(1, ng)), dlow(std::max(1, ng));
    for (int32_t g = 1; g <= ng; ++g) {
        dia(g) = mod_nsed::sed_diam(g);
        dupp(g) = mod_nsed::sed_diam_upp(g);
        dlow(g) = mod_nsed::sed_diam_low(g);
    }
    // The viscosity routine takes Fahrenheit, and the factor 0.3048 squared turns ft2/s into m2/s.
    const float temperature_f = static_cast<float>(mod_nsed::temperature * 9.0 / 5.0 + 32.0);
    const double nu = static_cast<double>(sedlibviscosityfromtemperature(temperature_f)) * 0.3048 * 0.3048;
    for (int32_t i = toe; i >= p; --i) {
        const int32_t l = layer_of(z(i));
        double fines = 0.0;
        // The share of the first intnumfines classes decides the law: enough fines and the point
        // erodes by excess shear, otherwise by transport capacity.
        for (int32_t g = 1; g <= soil.intnumfines; ++g) fines += soil.adbllayerfraction(l, g);
        double e = 0.0;
        if (fines >= soil.dblfinesthreshold) {
            double cg = 1.0;
            if (mod_sed_bank::i_method_grain == 1) {
                const double ratio = (flow.dblmanningn > 0.0) ? ngrain(l) / flow.dblmanningn : 1.0;
                // Part of the shear that acts on the grains, never above 1: roughnesses of 0.0156
                // and 0.03 give 0.52^1.5 = 0.375.
                cg = static_cast<double>(static_cast<float>(std::min(1.0, std::pow(ratio, 1.5))));
            }
            // Below the critical shear the point stays put; the test also keeps a negative base
            // out of the power below.
            if (soil.adblcriticalshear(l) >= cg * tau(i)) continue;
            e = flow.dbltimestep * soil.adblerodibility(l) *
                std::pow(cg * tau(i) - soil.adblcriticalshear(l), soil.dblscourexponent);
        } else {
            const double h = w - z(i);
            const double vman = (flow.dblmanningn > 0.0) ? std::sqrt(flow.dblslope) / flow.dblmanningn : 1.0e30;
            // Velocity is limited to a Froude number of 5 and to the section velocity. Zero
            // roughness makes vman 1e30, so it never governs, and the lower bound keeps v above
            // zero.
            const double v =
                std::max(1.0e-10, std::min({5.0 * std::sqrt(9.807 * h), vman, flow.dblsectionvelocity}));
            const double ustar = std::sqrt(tau(i) / 1000.0);
            for (int32_t g = 1; g <= ng; ++g) {
                // Cleared for every point, as the formulas share this array and the default case
                // leaves it untouched.
                q(g) = 0.0;
                fl(g) = soil.adbllayerfraction(l, g);
                wl(g) = soil.adblfallvelocity(l, g);
            }
            double tr50 = 0.0, ee = 0.0;
            switch (mod_sed_bank::i_method_sed_capacity) {
                case 1: nsed_enghans(ng, dia, v, ustar, q); break;
                case 2:
                case 3:
                    // Methods 2 and 3 are passed on as variants 1 and 2 of the same formula.
                    nsed_parker(mod_sed_bank::i_method_sed_capacity - 1, fl, dupp,
                                dlow, dia, flow.dblslope, h, v, ustar,
                                flow.dblmanningn, tr50, ee, q, ng);
                    break;
                case 4:
                    nsed_meyer(ng, fl, dupp, dlow, dia,
                               h, v, flow.dblslope, ustar, flow.dblmanningn, q);
                    break;
                case 5:
                case 6:
                    nsed_yang(ng, mod_sed_bank::i_method_sed_capacity, fl, dupp,
                              dlow, dia, wl, h, v, flow.dblslope, ustar, nu,
                              flow.dblmanningn, q);
                    break;
                case 7:
                    nsed_wu(ng, fl, dupp, dlow, dia,
                            ustar, flow.dblmanningn, q);
                    break;
                case 8:
                    for (int32_t g = 1; g <= ng; ++g) {
                        const double dg = mod_nsed::sed_diam(g);
                        // Chooses per class: grains up to 2 mm use one formula and coarser ones
                        // the other, which takes a fixed reference D50.
                        if (dg <= static_cast<double>(0.002f)) {
                            nsed_enghans2(dg, v, ustar, q(g));
                        } else {
                            nsed_meyer2(dg, capacity_d50_ref, ustar, flow.dblmanningn, q(g));
                        }
                    }
                    break;
                default: break;  // no formula: nothing moves
            }
            float max_material = 0.0f;
            int32_t max_class = 1;
            double emax = 0.0, esum = 0.0;
            for (int32_t g = 1; g <= ng; ++g) {
                const double supply = soil.adblsupply.empty() ? 0.0 : soil.adblsupply(g);
                // Capacity beyond what the flow already carries, converted to bank soil by the
                // ratio of unit weights. When supply exceeds capacity it is negative, and the
                // point then moves channelward.
                const double rate =
                    (q(g) - supply * v * h) * mod_nsed::den_bulk(g) * 9.807 / lay.adblunitweight(l);
                eg(g) = rate * fl(g) * flow.dbltimestep;
                // Equal fractions go to the later class: 0.4, 0.4, 0.2 selects class 2.
                if (static_cast<float>(fl(g)) >= max_material) {
                    max_material = static_cast<float>(fl(g));
                    max_class = g;
                }
                // Starts from the first class rather than from zero, so the maximum stays negative
                // when all classes are.
                emax = (g == 1) ? eg(g) : std::max(emax, eg(g));
                esum += eg(g);
            }
            // Method 0 takes the retreat of the most abundant class, 1 the largest of all classes,
            // and other values their sum.
            if (mod_sed_bank::i_method_erosion == 0) {
                e = (ng >= 1) ? eg(max_class) : 0.0;
            } else if (mod_sed_bank::i_method_erosion == 1) {
                e = emax;
            } else {
                e = esum;
            }
        }
        x(i) = x0(i) - e;
    }

    // Overhang pass.
    const float w_org = static_cast<float>(w), xw_org = static_cast<float>(xw);
    const int32_t p_org = p;
    float xmin = static_cast<float>(x(npt));
    // Runs landward from the last point with the smallest station so far; a point standing beyond
    // it would overhang and is pulled back.
    for (int32_t j = npt - 1; j >= 1; --j) {
        if (x(j) > static_cast<double>(xmin)) {
            x(j) = static_cast<double>(xmin);
            if (z(j) > w) {
                w = z(j);
                xw = x(j);
                p = j;
            }
            // When the next landward point is no higher and will be pulled back too, the limit
            // steps back 0.1 mm, so the two do not end at the same station.
            if (j > 1 && x(j - 1) >= x(j) && z(j) >= z(j - 1)) xmin -= 9.999999747378752E-5f;
        }
        // The running minimum is held in single precision and may round above the station
        // of the point below: a point pulled back to it (or left at a station between the
        // two) would stand channelward of that point by the round-off, an overhang that the
        // ground line cannot take. Such a point goes to the station of the point below.
        x(j) = std::min(x(j), x(j + 1));
        xmin = std::min(xmin, static_cast<float>(x(j)));
    }
    // The face has moved, so the stations where layer boundaries meet it are renewed.
    setbanklayerintersect(nl + 1, npt, x, z, top, lay.adbllayerstation, lay.adbllayerelevation);

    // Eroded area by layer and class.
    const int32_t lfirst = layer_of(z(p));
    double zlow = 99999999.0;
    for (int32_t i = 1; i <= npt; ++i) zlow = std::min(zlow, z(i));
    const int32_t llast = layer_of(zlow);
    for (int32_t l = lfirst; l <= llast; ++l) {
        int32_t i1 = 1, i2 = 0, cnt = 0;
        layerbounds(z0, lay.adbllayerelevation(l), lay.adbllayerelevation(l + 1), npt, i1, i2, cnt);
        // Area between the old and new face within the layer; a layer without profile points
        // counts as zero.
        area(l) = (cnt > 0) ? bankpolygonarea(&x(i1), &z(i1), &x0(i1), &z0(i1), cnt) : 0.0;
        out.adblerodedarea(l) = area(l);
        for (int32_t g = 1; g <= ng; ++g) acls(l, g) = soil.adbllayerfraction(l, g) * area(l);
    }
    flow.dblwaterelevation = static_cast<double>(w_org);
    flow.dblwaterbankintersectstation = static_cast<double>(xw_org);
    p = p_org;

    // Retreat scaled by the sum of the layer's class fractions.
    for (int32_t k = p; k <= toe; ++k) {
        // Points that did not retreat, or moved channelward, are left as they are.
        if (!(x0(k) > x(k))) continue;
        const int32_t l = layer_of(z(k));
        if (area(l) > 0.0) {
            double s = 0.0;
            for (int32_t g = 1; g <= ng; ++g) s += acls(l, g);
            // s / area is the sum of the layer's class fractions: with a sum of 0.95 a retreat of
            // 0.2 m becomes 0.19 m, and with a sum of 1 nothing changes.
            x(k) = x0(k) - (x0(k) - x(k)) * s / area(l);
        }
    }
    for (int32_t g = 1; g <= ng; ++g) {
        double v = 0.0;
        // Turns bank soil into volume at the class's own bulk density, per metre of channel: a
        // soil 1.2 times as heavy makes 0.5 m2 count as 0.6.
        for (int32_t l = 1; l <= nl; ++l) v += acls(l, g) * lay.adblunitweight(l) / (9.807 * mod_nsed::den_bulk(g));
        out.adblerodedvolume(g) = v;
    }
    // Written again because the stations of toe and top may have changed since the first call.
    write_toe_top(prof, out);
}

}  // namespace wep::bank
