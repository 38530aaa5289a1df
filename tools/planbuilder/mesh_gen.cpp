// Meshes of 2D flow areas: the lattice of square (or triangle) cells of an outline, and
// the connectivity of any mesh of convex counter-clockwise cells in the orderings the
// plan HDF5 file stores (see plan_2d.h for the conventions).
#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string>

#include "planbuilder/plan_2d.h"

namespace wep::planbuilder {

namespace {

std::string at(const Pt& p) {
    char b[96];
    std::snprintf(b, sizeof b, "(%.6g, %.6g)", p[0], p[1]);
    return b;
}

// Even-odd test of p against a closed outline.
bool inside(const std::vector<Pt>& poly, const Pt& p) {
    bool in = false;
    // j trails i by one and starts at the last point, so the closing edge is tested without the
    // outline repeating its first point.
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Pt& a = poly[i];
        const Pt& b = poly[j];
        // Only edges with one end above p's level and the other at or below it count, so a vertex
        // exactly at that level is not counted twice and a horizontal edge never reaches the
        // division.
        if ((a[1] > p[1]) != (b[1] > p[1]) && p[0] < (b[0] - a[0]) * (p[1] - a[1]) / (b[1] - a[1]) + a[0]) in = !in;
    }
    return in;
}

}  // namespace

// Works in three passes that must keep this order: real cells create the faces, faces left with
// one cell get a virtual cell, and the fans round each point then step from cell to cell across
// faces. Points are matched by index, so neighbouring cells must share point numbers, not just
// coordinates.
Mesh2D build_mesh(std::vector<Pt> points, const std::vector<std::vector<int>>& cells) {
    Mesh2D m;
    m.points = std::move(points);
    m.n_real = static_cast<int>(cells.size());
    if (m.n_real == 0) throw std::runtime_error("the outline holds no cell; choose a smaller cell size");
    std::map<std::pair<int, int>, int> edge;  // (low, high) point -> face
    for (int c = 0; c < m.n_real; ++c) {
        const auto& p = cells[static_cast<std::size_t>(c)];
        double a2 = 0, cx = 0, cy = 0;
        m.cell_faces.emplace_back();
        for (std::size_t k = 0; k < p.size(); ++k) {
            const int a = p[k], b = p[(k + 1) % p.size()];
            const Pt& A = m.points[static_cast<std::size_t>(a)];
            const Pt& B = m.points[static_cast<std::size_t>(b)];
            const double cr = A[0] * B[1] - B[0] * A[1];
            a2 += cr;
            cx += (A[0] + B[0]) * cr;
            cy += (A[1] + B[1]) * cr;
            // The key ignores direction because two neighbours run along their common edge in
            // opposite directions.
            const auto key = std::minmax(a, b);
            auto it = edge.find(key);
            if (it == edge.end()) {
                const int f = m.n_faces();
                edge.emplace(key, f);
                // The face keeps the direction of the first cell that uses it; the sign stored
                // with a cell's face is 1 along that direction and -1 against it.
                m.face_points.push_back({a, b});
                m.face_cells.push_back({c, -1});
                m.cell_faces.back().push_back({f, 1});
            } else {
                const int f = it->second;
                // A second cell must run the edge backwards and find the other side still free;
                // the same direction twice, or a third cell, means overlap.
                if (m.face_points[static_cast<std::size_t>(f)] != std::array<int, 2>{b, a} ||
                    m.face_cells[static_cast<std::size_t>(f)][1] >= 0)
                    throw std::runtime_error("the cells overlap along the edge " + at(A) + " to " + at(B));
                m.face_cells[static_cast<std::size_t>(f)][1] = c;
                m.cell_faces.back().push_back({f, -1});
            }
        }
        // a2 is twice the signed area, so clockwise and degenerate cells both stop here, before
        // the centroid divides by it.
        if (a2 <= 0) throw std::runtime_error("cell " + std::to_string(c) + " is not counter-clockwise");
        m.cell_points.push_back(p);
        m.areas.push_back(a2 / 2);
        // Area centroid from the cross-product sums: the unit square at the origin has a2 = 2 and
        // cx = 3, giving x = 3 / 6 = 0.5.
        m.centers.push_back({cx / (3 * a2), cy / (3 * a2)});
    }
    // virtual cells behind the perimeter faces, in face order
    m.perimeter_next.assign(m.points.size(), -1);
    for (int f = 0; f < m.n_faces(); ++f) {
        auto& fc = m.face_cells[static_cast<std::size_t>(f)];
        if (fc[1] >= 0) continue;
        const auto [a, b] = m.face_points[static_cast<std::size_t>(f)];
        // A perimeter point may start just one perimeter face; a second would overwrite the link
        // and break the walk along the boundary.
        if (m.perimeter_next[static_cast<std::size_t>(a)] >= 0)
            throw std::runtime_error("the cells meet at a corner only at " + at(m.points[static_cast<std::size_t>(a)]) +
                                     "; choose another cell size or outline");
        m.perimeter_next[static_cast<std::size_t>(a)] = b;
        fc[1] = m.n_cells();
        const Pt& A = m.points[static_cast<std::size_t>(a)];
        const Pt& B = m.points[static_cast<std::size_t>(b)];
        // The points are reversed, as a real neighbour across the face would list them; the fan
        // search below relies on this order.
        m.cell_points.push_back({b, a});
        m.cell_faces.push_back({{f, -1}});
        m.areas.push_back(0.0);
        m.centers.push_back({(A[0] + B[0]) / 2, (A[1] + B[1]) / 2});
    }
    // fans around the face points: after cell c at point p comes the face from p back to
    // the point before p in c's list, and behind it the face's other cell
    const std::size_t np = m.points.size();
    std::vector<std::vector<int>> incident(np);
    for (int c = 0; c < m.n_cells(); ++c)
        for (int p : m.cell_points[static_cast<std::size_t>(c)]) incident[static_cast<std::size_t>(p)].push_back(c);
    m.point_cells.assign(np, {});
    m.point_faces.assign(np, {});
    for (std::size_t p = 0; p < np; ++p) {
        const auto& inc = incident[p];
        if (inc.empty()) continue;
        // the point before p in cell c (-1 when c's list is open there)
        auto before = [&](int c) {
            const auto& cp = m.cell_points[static_cast<std::size_t>(c)];
            const std::size_t k = static_cast<std::size_t>(std::find(cp.begin(), cp.end(), static_cast<int>(p)) - cp.begin());
            // A virtual cell {b, a} leads on to b when p is a; when p is b there is nothing
            // further and the fan ends.
            if (c >= m.n_real) return k == 1 ? cp[0] : -1;
            return cp[(k + cp.size() - 1) % cp.size()];
        };
        int start = inc.front();
        // A perimeter point must start at the virtual cell that lists it second, or the walk would
        // miss the cells before its start. An interior point can start anywhere, since its fan
        // closes on itself.
        for (int c : inc)
            if (c >= m.n_real && m.cell_points[static_cast<std::size_t>(c)][1] == static_cast<int>(p)) start = c;
        int c = start;
        // The guard bounds the walk should it never return to its start. A perimeter fan has one
        // cell more than faces: the corner of a lone square gives virtual, real, virtual and two
        // faces.
        for (std::size_t guard = 0; guard <= inc.size(); ++guard) {
            m.point_cells[p].push_back(c);
            const int q = before(c);
            if (q < 0) break;
            const int f = edge.at(std::minmax(static_cast<int>(p), q));
            const auto& fc = m.face_cells[static_cast<std::size_t>(f)];
            m.point_faces[p].push_back({f, fc[0] == c ? 1 : -1});
            c = fc[0] == c ? fc[1] : fc[0];
            if (c == start) break;
        }
        // A walk that did not visit exactly the incident cells means that separate groups of cells
        // touch at this point.
        if (m.point_cells[p].size() != inc.size())
            throw std::runtime_error("the cells meet at a corner only at " + at(m.points[p]) +
                                     "; choose another cell size or outline");
    }
    return m;
}

// Covers the outline's bounding box with squares from its lower left corner and keeps those whose
// centre is inside. Cells are not cut to the outline, so the mesh edge is stepped. The outline
// needs at least one point.
Mesh2D lattice_mesh(const std::vector<Pt>& outline, double size, bool triangles) {
    double x0 = outline[0][0], y0 = outline[0][1], x1 = x0, y1 = y0;
    for (const Pt& p : outline) x0 = std::min(x0, p[0]), y0 = std::min(y0, p[1]), x1 = std::max(x1, p[0]), y1 = std::max(y1, p[1]);
    // The small allowance keeps rounding from adding a row: a ratio of 3.0000000001 gives 3, not
    // 4.
    const double nxd = std::ceil((x1 - x0) / size - 1e-9), nyd = std::ceil((y1 - y0) / size - 1e-9);
    // Tested on doubles, before the conversion to int. It counts the squares of the whole bounding
    // box, including those dropped later.
    if (nxd * nyd > 4.0e6) throw std::runtime_error("more than 4,000,000 cells; choose a larger cell size");
    const int nx = std::max(1, static_cast<int>(nxd)), ny = std::max(1, static_cast<int>(nyd));
    // lattice points are numbered as they are first used, row by row
    std::vector<int> id(static_cast<std::size_t>((nx + 1) * (ny + 1)), -1);
    std::vector<Pt> pts;
    auto point = [&](int i, int j) {
        // Row-major slot of the lattice point, -1 until a kept cell uses it, so dropped squares
        // leave no unused points and neighbours share numbers.
        int& k = id[static_cast<std::size_t>(j * (nx + 1) + i)];
        if (k < 0) {
            k = static_cast<int>(pts.size());
            pts.push_back({x0 + i * size, y0 + j * size});
        }
        return k;
    };
    std::vector<std::vector<int>> cells;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            if (!inside(outline, {x0 + (i + 0.5) * size, y0 + (j + 0.5) * size})) continue;
            // Corners run counter-clockwise from the lower left, which build_mesh requires; the
            // triangles below keep that direction.
            const int a = point(i, j), b = point(i + 1, j), c = point(i + 1, j + 1), d = point(i, j + 1);
            if (!triangles) {
                cells.push_back({a, b, c, d});
            } else if ((i + j) % 2 == 0) {  // alternating diagonals: points with 4 and 8 cells
                cells.push_back({a, b, c});
                cells.push_back({a, c, d});
            } else {
                // Odd squares are cut from b to d, even ones from a to c, so diagonals of adjacent
                // squares meet at shared points.
                cells.push_back({a, b, d});
                cells.push_back({b, c, d});
            }
        }
    return build_mesh(std::move(pts), cells);
}

}  // namespace wep::planbuilder
