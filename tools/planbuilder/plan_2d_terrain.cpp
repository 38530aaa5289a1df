// Terrain of 2D flow areas (an analytic ground or an ESRI ASCII elevation grid) and the
// sub-grid property tables sampled from it: per cell the volume below each elevation,
// per face the flow area, wetted perimeter and Manning's n below each elevation.
//
// Sampling: a cell is cut into triangles from its first point, each triangle into
// samples^2 equal triangles whose centroids carry the ground of their share of the cell
// area; a face is cut into 2 x samples equal pieces whose midpoints carry the ground of
// the piece. The ground is thus a staircase and the tables are exact for it: volume and
// area are linear between successive sample elevations, so each table lists every
// distinct sample elevation, and one more point one length unit above the highest. A face
// table adds the elevations between them at which its hydraulic radius and Manning's n,
// which the engine interpolates linearly between rows, would otherwise be off by more
// than 0.2 %.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "planbuilder/plan_2d.h"

namespace wep::planbuilder {

namespace {

constexpr double pi = 3.14159265358979323846;

// Distance from p to the segment a-b.
double segment_distance(const Pt& p, const Pt& a, const Pt& b) {
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    const double l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / l2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dy);
}

// Distinct elevations of a sample set, rising, with one more point above the highest.
std::vector<double> levels(std::vector<double> z) {
    std::sort(z.begin(), z.end());
    z.erase(std::unique(z.begin(), z.end()), z.end());
    z.push_back(z.back() + 1.0);
    return z;
}

}  // namespace

bool Terrain2D::elevation(double x, double y, double& out) const {
    if (is_grid) {
        // the grid covers its closed extent: its east and north edges take the last cells
        double fi = std::floor((x - xll) / size), fj = std::floor((y - yll) / size);
        if (fi == ncols && x == xll + ncols * size) fi = ncols - 1;
        if (fj == nrows && y == yll + nrows * size) fj = nrows - 1;
        if (!(fi >= 0 && fj >= 0 && fi < ncols && fj < nrows)) return false;
        const int i = static_cast<int>(fi), row = nrows - 1 - static_cast<int>(fj);
        const double v = z[static_cast<std::size_t>(row) * static_cast<std::size_t>(ncols) + static_cast<std::size_t>(i)];
        if (v == nodata) return false;
        out = v;
        return true;
    }
    double v = z0 + sx * x + sy * y;
    for (const Bump& b : bumps) {
        const double r = std::hypot(x - b.x, y - b.y);
        if (r < b.radius) v += b.height * 0.5 * (1.0 + std::cos(pi * r / b.radius));
    }
    for (const Step& s : steps)
        if ((x - s.point[0]) * s.normal[0] + (y - s.point[1]) * s.normal[1] > 0) v += s.height;
    for (const Channel& c : channels)
        if (segment_distance({x, y}, c.from, c.to) < c.width / 2) v -= c.depth;
    out = v;
    return true;
}

double Terrain2D::mannings(double x, double y, double base) const {
    for (const Channel& c : channels)
        if (c.n && segment_distance({x, y}, c.from, c.to) < c.width / 2) return *c.n;
    return base;
}

Terrain2D read_esri_grid(const std::string& text, const std::string& path) {
    Terrain2D t;
    t.is_grid = true;
    std::istringstream in(text);
    bool corner = true, have[5] = {false, false, false, false, false};
    for (int k = 0; k < 6; ++k) {
        const std::streampos pos = in.tellg();
        std::string key;
        if (!(in >> key)) throw std::runtime_error(path + ": the header ends early");
        for (char& ch : key) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        double v = 0;
        auto value = [&] {
            if (!(in >> v) || !std::isfinite(v)) throw std::runtime_error(path + ": \"" + key + "\" has no number");
        };
        if (key == "ncols") value(), t.ncols = static_cast<int>(v), have[0] = v == std::floor(v);
        else if (key == "nrows") value(), t.nrows = static_cast<int>(v), have[1] = v == std::floor(v);
        else if (key == "xllcorner" || key == "xllcenter") value(), t.xll = v, corner = key == "xllcorner", have[2] = true;
        else if (key == "yllcorner" || key == "yllcenter") value(), t.yll = v, have[3] = true;
        else if (key == "cellsize") value(), t.size = v, have[4] = true;
        else if (key == "nodata_value") value(), t.nodata = v;
        else {
            in.clear();
            in.seekg(pos);  // the first value: the optional NODATA line is absent
            break;
        }
    }
    for (bool h : have)
        if (!h) throw std::runtime_error(path + ": the header needs ncols, nrows, xllcorner, yllcorner and cellsize");
    if (t.ncols < 1 || t.nrows < 1 || t.ncols > 20000 || t.nrows > 20000)
        throw std::runtime_error(path + ": ncols and nrows must be 1 to 20000");
    if (!(t.size > 0)) throw std::runtime_error(path + ": cellsize must be positive");
    if (!corner) t.xll -= t.size / 2, t.yll -= t.size / 2;
    const std::size_t n = static_cast<std::size_t>(t.ncols) * static_cast<std::size_t>(t.nrows);
    t.z.reserve(n);
    double v = 0;
    while (t.z.size() < n && in >> v) {
        if (!std::isfinite(v)) throw std::runtime_error(path + ": value " + std::to_string(t.z.size() + 1) + " is not a number");
        t.z.push_back(v);
    }
    if (t.z.size() < n)
        throw std::runtime_error(path + ": " + std::to_string(t.z.size()) + " values where ncols x nrows = " +
                                 std::to_string(n) + " are needed");
    std::string rest;
    if (in >> rest) throw std::runtime_error(path + ": more values than ncols x nrows, or a value that is not a number");
    return t;
}

namespace {

[[noreturn]] void no_ground(const Pt& p) {
    char b[128];
    std::snprintf(b, sizeof b, "the terrain has no elevation at (%.6g, %.6g), inside the area", p[0], p[1]);
    throw std::runtime_error(b);
}

double ground(const Terrain2D& t, const Pt& p) {
    double z = 0;
    if (!t.elevation(p[0], p[1], z)) no_ground(p);
    return z;
}

}  // namespace

CellTable cell_table(const Mesh2D& m, int cell, const Terrain2D& t, int samples) {
    const auto& cp = m.cell_points[static_cast<std::size_t>(cell)];
    std::vector<double> z, w;
    const Pt& A = m.points[static_cast<std::size_t>(cp[0])];
    const double s = samples;
    for (std::size_t k = 1; k + 1 < cp.size(); ++k) {
        const Pt& B = m.points[static_cast<std::size_t>(cp[k])];
        const Pt& C = m.points[static_cast<std::size_t>(cp[k + 1])];
        const double area = 0.5 * ((B[0] - A[0]) * (C[1] - A[1]) - (C[0] - A[0]) * (B[1] - A[1])) / (s * s);
        auto lattice = [&](double i, double j) {
            return Pt{A[0] + i / s * (B[0] - A[0]) + j / s * (C[0] - A[0]), A[1] + i / s * (B[1] - A[1]) + j / s * (C[1] - A[1])};
        };
        for (int i = 0; i < samples; ++i)
            for (int j = 0; i + j < samples; ++j) {
                // the upward triangle (i, j), (i+1, j), (i, j+1) and, where it fits, the
                // downward one (i+1, j), (i, j+1), (i+1, j+1)
                z.push_back(ground(t, lattice(i + 1.0 / 3, j + 1.0 / 3)));
                w.push_back(area);
                if (i + j + 2 <= samples) {
                    z.push_back(ground(t, lattice(i + 2.0 / 3, j + 2.0 / 3)));
                    w.push_back(area);
                }
            }
    }
    CellTable tab;
    for (double e : levels(z)) {
        double v = 0;
        for (std::size_t k = 0; k < z.size(); ++k) v += w[k] * std::max(0.0, e - z[k]);
        tab.push_back({e, v});
    }
    return tab;
}

FaceTable face_table(const Mesh2D& m, int face, const Terrain2D& t, int samples, double n_base, double floor) {
    const auto [a, b] = m.face_points[static_cast<std::size_t>(face)];
    const Pt& A = m.points[static_cast<std::size_t>(a)];
    const Pt& B = m.points[static_cast<std::size_t>(b)];
    const int pieces = 2 * samples;
    const double len = std::hypot(B[0] - A[0], B[1] - A[1]) / pieces;
    std::vector<double> z, n;
    for (int k = 0; k < pieces; ++k) {
        const double f = (k + 0.5) / pieces;
        const Pt p{A[0] + f * (B[0] - A[0]), A[1] + f * (B[1] - A[1])};
        z.push_back(std::max(ground(t, p), floor));
        n.push_back(t.mannings(p[0], p[1], n_base));
    }
    const std::size_t lowest = static_cast<std::size_t>(std::min_element(z.begin(), z.end()) - z.begin());
    // The row at elevation e; with `above`, pieces whose ground lies at e count as wetted
    // (at zero depth): the values just above e, where a new piece joins the section.
    auto row = [&](double e, bool above = false) -> std::array<double, 4> {
        double area = 0, per = 0, nper = 0;
        for (std::size_t k = 0; k < z.size(); ++k) {
            if (above ? e < z[k] : e <= z[k]) continue;
            area += len * (e - z[k]);
            per += len;
            nper += len * n[k];
        }
        // wetted parts of the steps between neighbouring pieces, with the rougher n
        for (std::size_t k = 0; k + 1 < z.size(); ++k) {
            const double lo = std::min(z[k], z[k + 1]), hi = std::max(z[k], z[k + 1]);
            const double wet = std::clamp(e - lo, 0.0, hi - lo);
            per += wet;
            nper += wet * std::max(n[k], n[k + 1]);
        }
        return {e, area, per, per > 0 ? nper / per : n[lowest]};
    };
    // The engine interpolates the hydraulic radius and Manning's n of a face linearly
    // between the rows of its table. Area and perimeter are linear between successive
    // sample elevations, but their ratio is not where the steps between pieces are being
    // wetted (the walls of a cut): such an interval is halved until the straight line from
    // its start (taken just above it) to its end gives R and n at the middle within 0.2 %.
    // The jump where new pieces join the section at a sample elevation stays as it is.
    auto radius = [](const std::array<double, 4>& r) { return r[2] > 0 ? r[1] / r[2] : 0.0; };
    auto close = [](double lin, double exact) { return std::fabs(lin - exact) <= 2e-3 * std::fabs(exact); };
    FaceTable tab;
    auto refine = [&](auto&& self, double a, const std::array<double, 4>& b, int depth) -> void {
        const std::array<double, 4> lo = row(a, true), m = row(0.5 * (a + b[0]));
        if (depth < 10 && !(close(0.5 * (radius(lo) + radius(b)), radius(m)) && close(0.5 * (lo[3] + b[3]), m[3]))) {
            self(self, a, m, depth + 1);
            self(self, m[0], b, depth + 1);
            return;
        }
        tab.push_back(b);
    };
    const std::vector<double> lv = levels(z);
    tab.push_back(row(lv.front()));
    for (std::size_t k = 1; k < lv.size(); ++k) refine(refine, lv[k - 1], row(lv[k]), 0);
    return tab;
}

}  // namespace wep::planbuilder
