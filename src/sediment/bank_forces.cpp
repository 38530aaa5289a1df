// Slice weights, water forces and the layer method of the bank factor of safety.

#include "sediment/bank_forces.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "sediment/bank_geometry.h"

namespace wep::bank {
namespace {

// Scratch polygon of one slice or layer part.
struct Poly {
    // Vertices run in order around the part without repeating the first; polygonarea takes a
    // magnitude, so either direction round will do.
    std::vector<double> x, y;
    void clear() {
        x.clear();
        y.clear();
    }
    void add(double px, double py) {
        x.push_back(px);
        y.push_back(py);
    }
    int size() const { return static_cast<int>(x.size()); }
    double area() const { return polygonarea(x.data(), y.data(), size()); }
};

}  // namespace

// Each slice is built upward from the layer that holds its base to the layer that holds its
// ground. Each layer part becomes a polygon whose area times that layer's unit weight is added to
// the slice.
void setsliceweight(int32_t n, int32_t basepoint, int32_t fppoint, const Array1<double>& x, const Array1<double>& z,
                    const Array1<double>& lsta, const Array1<double>& lel, const Array1<double>& zg,
                    const Array1<double>& zf, const Array1<double>& xs, int32_t ns, int32_t m,
                    const Array1<double>& unit_wt, Array1<double>& weight) {
    for (int32_t j = 1; j <= ns; ++j) weight(j) = 0.0;
    double smin = DBL_MAX;
    // The most landward station among the block's ground points. A slice reaching channelward of
    // it may have profile points inside its top edge, so its part is closed along the ground and
    // not by a straight line.
    for (int32_t k = fppoint; k <= basepoint; ++k) smin = std::min(smin, x(k));
    const int32_t last_ground = std::min(basepoint, n);
    Poly p;
    for (int32_t j = 1; j <= ns; ++j) {
        // With m = 3, slice 5 lies in layer 4 / 3 + 1 = 2 and is sub-slice 5 - 3 = 2 of it.
        const int32_t layer = (j - 1) / m + 1;
        const int32_t sub = j - m * (layer - 1);
        int32_t first = layer;
        while (first > 1 && std::max(zg(j), zg(j + 1)) > lel(first)) --first;
        // These two corners carry over from part to part, so the top edge of one part is the
        // bottom edge of the next and no soil is counted twice or left out.
        double ucx = xs(j + 1), ucy = zf(j + 1);  // upper channelward corner of the previous part
        double ulx = xs(j), uly = zf(j);          // upper landward corner of the previous part
        for (int32_t l = layer; l >= first; --l) {
            p.clear();
            bool marked = false;
            bool skip_landward = false;
            if (l == layer) {
                p.add(xs(j + 1), zf(j + 1));
                p.add(xs(j), zf(j));
                // The first slice of a layer has no height on its landward side within that layer,
                // so the polygon goes straight from the plane to the upper channelward corner.
                if (sub == 1) {
                    ulx = xs(j);
                    uly = zf(j);
                    skip_landward = true;
                }
            } else {
                p.add(ucx, ucy);
                p.add(ulx, uly);
            }
            const double p1y = p.y[0];
            if (!skip_landward) {
                if (l == first || lel(l) > zg(j)) {
                    ulx = xs(j);
                    uly = zg(j);
                    if (xs(j + 1) >= smin) marked = true;
                } else {
                    ulx = xs(j);
                    uly = lel(l);
                }
                p.add(ulx, uly);
            }
            if (!marked) {
                // The layer's top boundary meets the bank face inside this slice, or lies above
                // the ground on its channelward side. The corner is then the face point of that
                // boundary, and the ground below it must be followed.
                if (xs(j + 1) >= lsta(l) || lel(l) > zg(j + 1)) {
                    ucx = lsta(l);
                    ucy = lel(l);
                    marked = true;
                } else if (l == first) {
                    ucx = xs(j + 1);
                    ucy = zg(j + 1);
                } else {
                    ucx = xs(j + 1);
                    ucy = lel(l);
                    if (xs(j + 1) >= smin) marked = true;
                }
                p.add(ucx, ucy);
            }
            if (marked) {
                // The ground within the slice: the first point below the last corner, or
                // level with it channelward of the slice's landward side (the corner of a
                // flat floodplain at the top of a steep face belongs to the part).
                const double last_y = p.y.back();
                int32_t k = 0;
                for (int32_t i = 1; i <= last_ground; ++i) {
                    if (z(i) < last_y || (z(i) == last_y && x(i) > xs(j))) {
                        k = i;
                        break;
                    }
                }
                if (k > 0 && z(k) > p1y) {
                    // Profile points are taken channelward only while they stay above both the
                    // slice's channelward ground and the part's lower corner; the points beyond
                    // belong to the next slice or to a lower layer.
                    for (int32_t i = k; i <= n && z(i) > zg(j + 1) && z(i) > p1y; ++i) p.add(x(i), z(i));
                }
                if (zg(j + 1) > p1y) p.add(xs(j + 1), zg(j + 1));
            }
            weight(j) += p.area() * unit_wt(l);
            // Once a layer's top is above the landward ground, no soil of this slice remains in
            // higher layers.
            if (lel(l) > zg(j)) break;
        }
    }
}

// Water weight is added to what the array already holds, so the soil weights must be set first if
// both are wanted in one array.
void setwaterweight(int32_t n, int32_t basepoint, const Array1<double>& x, const Array1<double>& z, int32_t ns,
                    const Array1<double>& xs, const Array1<double>& zg, double xw, double h, Array1<double>& weight) {
    Poly p;
    const int32_t start = std::max(1, std::min(basepoint, n));
    for (int32_t j = 1; j <= ns; ++j) {
        if (!(xs(j + 1) > xw)) continue;
        p.clear();
        if (xs(j) > xw) {
            p.add(xs(j), zg(j));
            p.add(xs(j), h);
        } else {
            // The water's edge falls inside the slice: the polygon starts at a single point on the
            // water surface, where the depth is zero.
            p.add(xw, h);
        }
        p.add(xs(j + 1), h);
        p.add(xs(j + 1), zg(j + 1));
        int32_t i = start;
        if (zg(j + 1) >= z(i)) {
            while (i > 1 && !(z(i) > zg(j + 1))) --i;
        }
        // Follows the bed landward from the channelward side, taking points below the first
        // vertex: the landward ground of a fully covered slice, or the water surface when the edge
        // is inside it.
        while (i >= 1 && p.y[0] > z(i)) {
            p.add(x(i), z(i));
            --i;
        }
        if (p.size() >= 3) weight(j) += gamma_water * p.area();
    }
}

void setconfiningforce(int32_t start, const Array1<double>& x, const Array1<double>& z, int32_t nl,
                       const Array1<double>& lsta, const Array1<double>& lel, double xb, double zb, double xw,
                       double h, Array1<double>& force, Array1<double>& angle) {
    // With water at or below the base there is no force to compute, and both output arrays keep
    // their previous contents.
    if (h <= zb) return;
    int32_t i = start;
    while (i >= 2 && z(i) - zb < 9.999999717180685e-10) --i;
    for (int32_t l = nl; l >= 1; --l) {
        double hsum = 0.0, vsum = 0.0;
        // The lower end of the lowest layer is the base of the plane; for other layers it is the
        // boundary shared with the layer beneath.
        double cx = (l == nl) ? xb : lsta(l + 1);
        double cy = (l == nl) ? zb : lel(l + 1);
        const bool water_in_layer = lel(l) > h;
        const double tx = water_in_layer ? xw : lsta(l);
        const double ty = water_in_layer ? h : lel(l);
        double pprev = gamma_water * (h - cy);
        while (i >= 1 && z(i) < ty) {
            const double dy = z(i) - cy, dx = cx - x(i);
            const double pi_ = std::max(0.0, gamma_water * (h - z(i)));
            // Pressure varies linearly with depth, so the mean of the end pressures is exact on a
            // straight piece. On a vertical face with 2 m of water, the mean is 9807 N/m2 and the
            // horizontal force 2 x 9807 = 19614 N per m.
            const double pm = 0.5 * (pi_ + pprev);
            hsum += dy * pm;
            vsum += dx * pm;
            cx = x(i);
            cy = z(i);
            pprev = pi_;
            --i;
        }
        {
            const double dy = ty - cy, dx = cx - tx;
            const double pt = gamma_water * (h - ty);
            const double pm = 0.5 * (pt + pprev);
            hsum += dy * pm;
            vsum += dx * pm;
        }
        force(l) = std::sqrt(hsum * hsum + vsum * vsum);
        if (vsum == 0.0) {
            angle(l) = 0.5 * bank_pi;
        } else {
            angle(l) = std::atan(hsum / vsum);
            // An overhanging face can make the vertical sum negative. Adding pi keeps the
            // direction between 0 and pi: sums of 1 and -1 give -pi/4, which becomes 3 pi/4.
            if (angle(l) < 0.0) angle(l) += bank_pi;
        }
        if (water_in_layer) break;
    }
}

void setlayerweight(int32_t n, const Array1<double>& x, const Array1<double>& z, int32_t nl, int32_t ntotal,
                    const Array1<double>& lsta, const Array1<double>& lel, double xb, double zb, double x1, double zf,
                    int32_t fppoint, double beta, const Array1<double>& unit_wt, Array1<double>& weight) {
    for (int32_t l = 1; l <= ntotal; ++l) weight(l) = 0.0;
    int32_t first = 1;
    // Finds the layer that holds the plane's exit. With boundaries at 10, 9.5 and 6 and the exit
    // at 9, boundary 2 is the lowest one not below the exit, so the block starts in layer 2 and
    // layer 1 keeps zero weight.
    for (int32_t l = nl; l >= 1; --l) {
        if (lel(l + 1) >= zf) {
            first = l + 1;
            break;
        }
    }
    const double t = std::tan(beta);
    double cx = x1, cy = zf;  // running lower landward corner
    Poly p;
    for (int32_t l = first; l <= nl; ++l) {
        const double ulx = cx, uly = cy;
        p.clear();
        if (l == nl) {
            p.add(xb, zb);
        } else {
            p.add(lsta(l + 1), lel(l + 1));
            // Point of the plane at the boundary's elevation. From a base at station 10, elevation
            // 0, a 45 degree plane reaches elevation 2 at station 8. It becomes the upper landward
            // corner of the next layer.
            cx = xb - (lel(l + 1) - zb) / t;
            cy = lel(l + 1);
            p.add(cx, cy);
        }
        p.add(ulx, uly);
        // The top layer gathers ground points from the plane's exit; a lower layer starts at its
        // own boundary on the face and skips the points level with or above it.
        int32_t i = std::max(1, fppoint);
        if (l != first) {
            p.add(lsta(l), lel(l));
            while (i < n && z(i) >= lel(l)) ++i;
        }
        const double p1y = p.y[0];
        for (; i <= n && z(i) > p1y; ++i) p.add(x(i), z(i));
        weight(l) = p.area() * unit_wt(l);
    }
}

// Sums resisting and driving forces along the plane over its layers and returns their ratio. The
// layer weights are also left in layer_weight for the caller.
double layerfactorofsafety(const layer_method_input& in, const Array1<double>& x, const Array1<double>& z,
                           const Array1<double>& lsta, const Array1<double>& lel, const Array1<double>& unit_wt,
                           const Array1<double>& cohesion, const Array1<double>& phi, const Array1<double>& phib,
                           Array1<double>& layer_weight) {
    const int32_t nt = std::max(in.ntotal, in.nl);
    Array1<double> force(nt), angle(nt), pore(nt);
    setconfiningforce(in.n, x, z, in.nl, lsta, lel, in.xb, in.zb, in.xw, in.h, force, angle);
    const double sb = std::sin(in.beta), cb = std::cos(in.beta);
    const double w = in.w;
    Array1<double> length(nt);
    for (int32_t l = 1; l <= in.nl; ++l) {
        const double tl = (l == 1) ? in.zf : lel(l);
        const double bl = (l == in.nl) ? in.zb : lel(l + 1);
        // Vertical extent of the plane in the layer divided by sin(beta): 2 m of height at 30
        // degrees gives 4 m. A layer the plane does not cross gives zero.
        const double len = std::max(0.0, (std::min(in.zf, lel(l)) - std::max(in.zb, lel(l + 1))) / sb);
        length(l) = len;
        // Layer wholly above the water table: the term is zero or negative (suction) and uses
        // phib. Because it is subtracted below, suction adds strength.
        if (lel(l + 1) >= w) {
            pore(l) = gamma_water * (w - 0.5 * (tl + bl)) * len * std::tan(phib(l));
        } else if (w >= lel(l)) {
            pore(l) = gamma_water * (w - 0.5 * (tl + bl)) * len * std::tan(phi(l));
        } else {
            // The water table cuts the layer, leaving a triangle of positive pressure below it and
            // one of suction above; 4903.5 is half of gamma_water. With the layer from 0 to 3 and
            // w = 1, the squared heights are 1 and 4.
            pore(l) = 4903.5 * (w - bl) * (w - bl) * std::tan(phi(l)) / sb -
                      4903.5 * (tl - w) * (tl - w) * std::tan(phib(l)) / sb;
        }
    }
    setlayerweight(in.n, x, z, in.nl, nt, lsta, lel, in.xb, in.zb, in.x1, in.zf, in.fppoint, in.beta, unit_wt,
                   layer_weight);
    double r1 = 0.0, r = 0.0, d = 0.0;
    for (int32_t l = 1; l <= in.nl; ++l) r1 += layer_weight(l) * cb * std::tan(phi(l)) - pore(l);
    // The limit applies to the friction sum over the layers, not to each one, so uplift in one
    // layer can cancel friction in another but cannot eat into cohesion.
    r = std::max(0.0, r1);
    for (int32_t l = 1; l <= in.nl; ++l) {
        const double lam = (l == 1) ? std::max(0.0, (in.zf - std::max(in.zb, lel(2))) / sb) : length(l);
        // The water force is split relative to the plane: the cosine part presses on it and adds
        // friction, the sine part holds the block back and reduces the driving sum.
        r += cohesion(l) * lam + force(l) * std::cos(angle(l) - in.beta) * std::tan(phi(l));
        d += layer_weight(l) * sb - force(l) * std::sin(angle(l) - in.beta);
    }
    // Without a net driving force the ratio has no meaning, so the large value is returned and a
    // search for the least factor passes over it.
    if (d <= 0.0) return no_failure_fos;
    const double fs = r / d;
    if (fs <= 0.0) return no_failure_fos;
    return fs;
}

}  // namespace wep::bank
