// Bank profile geometry of the bank-failure model: polygon areas, where a failure plane
// meets the bank face and the ground, the soil-layer boundaries on the bank face, the
// layer count above an elevation, the bulk unit weights under a water table, and the
// layer bounds and eroded areas of the toe scour.

#include "sediment/bank_geometry.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "state/mod_sed_bank.h"

namespace wep::bank {

// Works out the areas, intersections, layer counts and unit weights that describe a bank profile
// cut by a plane, a water table or scour. The functions keep no state of their own: results go
// back as return values or through the caller's references. Two of them change their inputs on
// purpose: setfloodplainshearintersect may move the first profile point, and setbanklayerintersect
// overwrites the top boundary elevation. bankpolygonarea builds on polygonarea, while
// volumefromtank takes its number of classes from mod_nsed.
double polygonarea(const double* x, const double* y, int n) {
    if (n <= 0) return 0.0;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1 == n) ? 0 : i + 1;
        sum += x[i] * y[j] - y[i] * x[j];
    }
    return std::fabs(0.5 * sum);
}

bool setbankshearintersectstation(int32_t start, const Array1<double>& x, const Array1<double>& z, double e,
                                  double& station, int32_t& index) {
    for (int32_t i = start; i >= 2; --i) {
        // The strict lower bound skips level segments, so the division cannot be by zero. Between
        // (0, 5) and (4, 3), elevation 4 gives station 2.
        if (z(i) < e && e <= z(i - 1)) {
            index = i - 1;
            station = x(i - 1) + (x(i) - x(i - 1)) * (e - z(i - 1)) / (z(i) - z(i - 1));
            return true;
        }
    }
    return false;
}

void setfloodplainshearintersect(int32_t n, Array1<double>& x, Array1<double>& z, double xb, double zb, double beta,
                                 double& xs, double& zs, int32_t& fppoint) {
    if (n < 2) {  // no segment: the exit is the base itself
        xs = xb;
        zs = zb;
        fppoint = 1;
        return;
    }
    const double t = std::tan(beta);
    if (beta < 0.5 * bank_pi) {
        int32_t k = n - 1;
        while (k > 1 && !(z(k) >= zb && x(k) < xb)) --k;
        // Moves landward while the line from the base to point k is steeper than the plane, and
        // stops at the first point on or under the plane. A point not above the base counts as
        // very steep, so the walk passes it.
        while (k > 1) {
            double d = xb - x(k);
            if (std::fabs(d) < 1.0e-6) d = 1.0e-6;
            double s = (z(k) - zb) / d;
            if (s <= 0.0) s = 999999.0;
            if (t >= s) break;
            --k;
        }
        const double g = (z(k) - z(k + 1)) / std::max(1.0e-6, x(k + 1) - x(k));
        // Ground as steep as the plane, or rising toward the channel, gives no usable crossing in
        // the segment; the exit is then the plane's own point at the elevation of point k.
        if (g >= t || g < 0.0) {
            zs = z(k);
            xs = xb - (z(k) - zb) / t;
        } else {
            // Crossing of the plane with the ground segment. With base (10, 0), tangent 1 and
            // level ground at 5, the exit is at station 5, elevation 5.
            xs = ((zb - z(k + 1)) + xb * t - x(k + 1) * g) / (t - g);
            zs = zb - (xs - xb) * t;
        }
        fppoint = k + 1;
        // Extends the profile to the exit when the plane surfaces landward of point 1 and above
        // it.
        if (x(1) > xs && zs > z(1)) {
            x(1) = xs;
            z(1) = zs;
        }
        return;
    }
    // For a vertical plane, find the face segment holding the base elevation, then walk landward
    // to the segment that spans station xb.
    int32_t k = n - 1;
    while (k > 1 && !(z(k) > zb && zb >= z(k + 1))) --k;
    while (k > 1 && !(x(k - 1) < xb)) --k;
    xs = xb;
    if (k < 2) {
        zs = z(1);  // no point landward of the base: the landward end
    } else if (x(k - 1) == x(k)) {
        zs = z(k - 1);
    } else {
        zs = z(k) + (z(k - 1) - z(k)) * (xb - x(k)) / (x(k - 1) - x(k));
    }
    fppoint = k;
}

void setbanklayerintersect(int32_t nb, int32_t nlast, const Array1<double>& x, const Array1<double>& z,
                           int32_t toppoint, Array1<double>& lsta, Array1<double>& lel) {
    lsta(1) = x(toppoint);
    lel(1) = z(toppoint);
    // With a single layer, both boundaries come from the profile's end points and the given lel(2)
    // is replaced.
    if (nb == 2) {
        lsta(2) = x(nlast);
        lel(2) = z(nlast);
        return;
    }
    int32_t kprev = std::max(1, std::min(toppoint, nlast - 1));
    for (int32_t j = 2; j <= nb; ++j) {
        const double zj = lel(j);
        const int32_t start = (j == 2) ? toppoint : kprev + 1;
        int32_t k = kprev;
        bool exhausted = false;
        if (start < nlast) {
            k = start;
            while (k < nlast && !(z(k + 1) < zj)) ++k;
            exhausted = (k >= nlast);
        }
        if (exhausted || k >= nlast) {
            // Below the last point in use: the boundary takes the last point's station.
            lsta(j) = x(nlast);
            k = nlast;
        } else if (z(k + 1) > zj || z(k + 1) == z(k)) {
            lsta(j) = x(k);
        } else {
            lsta(j) = x(k) + (x(k + 1) - x(k)) * (zj - z(k)) / (z(k + 1) - z(k));
        }
        // Boundaries are expected in descending order, so the next search resumes here; the cap
        // keeps point k + 1 within the points in use.
        kprev = std::min(k, nlast - 1);
    }
}

int32_t numberoflayersinbank(double e, const Array1<double>& a, int32_t m) {
    int32_t count = 0;
    while (count < m && a(count + 1) > e) ++count;
    // m boundaries enclose m - 1 layers, hence the cap: for 10, 8, 5, elevation 6 gives 2, and
    // elevation 4 counts 3 but returns 2.
    return std::min(count, m - 1);
}

int32_t test(double e, const Array1<double>& a, int32_t m) { return numberoflayersinbank(e, a, m); }

void setbulkunitweight(int32_t nl, const Array1<double>& lel, double w, const Array1<double>& input_wt,
                       Array1<double>& unit_wt) {
    for (int32_t j = 1; j <= nl; ++j) unit_wt(j) = input_wt(j);
    if (nl < 1 || !(w < lel(1))) return;
    for (int32_t j = 1; j <= nl && (j == 1 || w < lel(j)); ++j) {
        const double zt = lel(j), zb = lel(j + 1);
        double u;
        if (zb >= w) {
            u = gamma_water * (w - 0.5 * (zt + zb));
        } else {
            u = 4903.5 * (zb * zb - zt * zt + 2.0 * w * (zt - zb));
        }
        // Only net suction lowers the weight. A layer from 2 to 4 with w = 0 has u = -29421, which
        // takes about 1854 off an input weight of 18000.
        unit_wt(j) = std::max(0.0, input_wt(j) + std::min(0.0, 0.063 * u));
    }
}

void layerbounds(const Array1<double>& z, double top, double bottom, int32_t n, int32_t& first, int32_t& last,
                 int32_t& count) {
    for (int32_t i = 1; i <= n; ++i) {
        if (top >= z(i)) {
            first = i;
            break;
        }
    }
    for (int32_t i = n; i >= 1; --i) {
        if (z(i) >= bottom) {
            last = i;
            break;
        }
    }
    // The count is zero when the layer falls between two points: for elevations 10 and 4 with
    // bounds 8 and 6, first is 2 and last is 1.
    count = last - first + 1;
}

double bankpolygonarea(const double* xn, const double* zn, const double* xo, const double* zo, int32_t m) {
    if (m <= 0) return 0.0;
    double xmin = xn[0], zmin = zn[0], zmax = zn[0];
    for (int32_t i = 0; i < m; ++i) {
        xmin = std::min({xmin, xn[i], xo[i]});
        zmin = std::min({zmin, zn[i], zo[i]});
        zmax = std::max({zmax, zn[i], zo[i]});
    }
    std::vector<double> px(static_cast<std::size_t>(m) + 2), pz(static_cast<std::size_t>(m) + 2);
    auto area_of = [&](const double* x, const double* z) {
        for (int32_t i = 0; i < m; ++i) {
            px[static_cast<std::size_t>(i)] = x[i];
            pz[static_cast<std::size_t>(i)] = z[i];
        }
        // Both profiles are closed through the same two landward corners, so the soil they share
        // cancels in the difference and erosion comes out positive.
        px[static_cast<std::size_t>(m)] = xmin;
        pz[static_cast<std::size_t>(m)] = zmin;
        px[static_cast<std::size_t>(m) + 1] = xmin;
        pz[static_cast<std::size_t>(m) + 1] = zmax;
        return polygonarea(px.data(), pz.data(), m + 2);
    };
    const double old_area = area_of(xo, zo);
    const double new_area = area_of(xn, zn);
    return old_area - new_area;
}

void volumefromtank(int32_t first, int32_t last, Array2<double>& store, Array1<double>& demand) {
    if (last < first) return;
    // Takes from the lowest layer first. Stores of 2 above 3 with a demand of 4 end as 1 and 0;
    // whatever cannot be met stays in demand.
    for (int32_t l = last; l >= first; --l) {
        for (int32_t g = 1; g <= mod_nsed::sed_nfract; ++g) {
            const double s = store(l, g), q = demand(g);
            if (s > q) {
                store(l, g) = s - q;
                demand(g) = 0.0;
            } else {
                demand(g) = q - s;
                store(l, g) = 0.0;
            }
        }
    }
}

}  // namespace wep::bank
