// Interpolation on the mesh and local coordinates in a cell: the worked cases of the mesh
// description, and Wachspress weights that are positive inside convex cells, sum to one
// and reproduce linear fields (truth: the point itself, hand values).
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "solver/grid_bary.h"
#include "solver/grid_interp.h"
#include "solver/grid_mesh_builder.h"
#include "test_util.h"

using namespace wep;
using namespace wep::gridgeometry;

namespace {
// A unit square cell (cell 1) with face points (0,0), (1,0), (1,1), (0,1) counter-clockwise;
// face k runs from face point k to k+1.
GridGeometry unit_square() {
    GridGeometry g;
    test::build_grid(test::cartesian_mesh(1, 1), g);
    return g;
}
}  // namespace

// The test gives each face point its own value, so swapped end points or swapped outputs change
// the results. The parameter t runs from 0 at face point a to 1 at face point b.
TEST(GridInterp, AlongAFace) {
    GridGeometry g = unit_square();
    Array1<double> v(g.nfacepoints), u(g.nfacepoints);
    for (int32_t p = 1; p <= g.nfacepoints; ++p) {
        v(p) = 10.0 * p;
        u(p) = -p;
    }
    const int32_t f = 1, a = g.facepointa(f), b = g.facepointb(f);
    EXPECT_EQ(lininterpface(g, f, 0.0, v), v(a));
    EXPECT_EQ(lininterpface(g, f, 1.0, v), v(b));
    EXPECT_EQ(lininterpface(g, f, 0.5, v), 0.5 * (v(a) + v(b)));
    // A parameter beyond 1 extrapolates along the same line and is not clamped: with 10 at a and
    // 20 at b, t = 2 gives 30.
    EXPECT_EQ(lininterpface(g, f, 2.0, v), 2 * v(b) - v(a));
    double ru, rv;
    neglininterpface2(g, f, 0.0, u, v, ru, rv);
    EXPECT_EQ(ru, -u(a));
    EXPECT_EQ(rv, -v(a));
    // one value per face and per face point
    Array1<double> gf(g.nfaces), g2(g.nfaces);
    // The face values start above 100 and 200 while the point values stay within -4 to 40, so a
    // value read from the wrong array cannot pass by coincidence.
    for (int32_t i = 1; i <= g.nfaces; ++i) {
        gf(i) = 100.0 + i;
        g2(i) = 200.0 + i;
    }
    double r1, r2;
    // The point arrays go in the same order as the face arrays: v belongs to gf and r1, u to g2
    // and r2.
    pwlininterpfacel2(g, f, 0.0, gf, g2, v, u, r1, r2);
    EXPECT_EQ(r1, v(a));
    EXPECT_EQ(r2, u(a));
    pwlininterpfacel2(g, f, 1.0, gf, g2, v, u, r1, r2);
    EXPECT_EQ(r1, v(b));
    EXPECT_EQ(r2, u(b));
    // The middle of the face takes the face's own value, not the mean of its ends: with 10 and 20
    // at the ends and 101 on the face, the result is 101, not 15.
    EXPECT_EQ(pwlininterpfacel(g, f, 0.5, gf, v), gf(f));
}

TEST(GridInterp, PiecewiseLinearSeenFromACell) {
    GridGeometry g = unit_square();
    const int32_t c = 1;
    // face-side arrays: row 1 left cell's value, row 2 right cell's
    Array2<double> s1(2, g.nfaces), s2(2, g.nfaces);
    for (int32_t i = 1; i <= g.nfaces; ++i) {
        s1(1, i) = 1.0 * i;
        s1(2, i) = -1.0 * i;
        s2(1, i) = 10.0 * i;
        s2(2, i) = -10.0 * i;
    }
    // The row is the slot of a cell around the face point, so a point can hold a different value
    // for each cell that meets there. The entries encode both indices: slot 3 of point 2 holds
    // 2003 in q1.
    Array2<double> q1(8, g.nfacepoints), q2(8, g.nfacepoints);
    for (int32_t p = 1; p <= g.nfacepoints; ++p)
        for (int32_t i = 1; i <= 8; ++i) {
            q1(i, p) = 1000.0 * p + i;
            q2(i, p) = -1000.0 * p - i;
        }
    const int32_t f = g.celldata(c).ccwfaces(1);
    ASSERT_EQ(g.faceleftcell(f), c);
    const int32_t a = g.facepointa(f), b = g.facepointb(f);
    const int32_t ia = cellslotaroundnode(g, c, a), ib = cellslotaroundnode(g, c, b);
    // Slots count from 1, and 0 means that the cell does not touch the point. The reads of q1(ia,
    // a) below need a real slot.
    ASSERT_GT(ia, 0);
    double r1, r2;
    pwlininterpface2(g, c, f, 0.5, s1, s2, q1, q2, r1, r2);
    EXPECT_EQ(r1, s1(1, f));
    EXPECT_EQ(r2, s2(1, f));
    pwlininterpface2(g, c, f, 0.0, s1, s2, q1, q2, r1, r2);
    EXPECT_EQ(r1, q1(ia, a));
    EXPECT_EQ(r2, q2(ia, a));
    pwlininterpface2(g, c, f, 1.0, s1, s2, q1, q2, r1, r2);
    EXPECT_EQ(r1, q1(ib, b));
    EXPECT_EQ(r2, q2(ib, b));
    // t = 0.25 lies halfway between a at 0 and the middle of the face at 0.5, so the point value
    // and the face value weigh the same.
    EXPECT_REL(pwlininterpface(g, c, f, 0.25, s1, q1), 0.5 * (q1(ia, a) + s1(1, f)), 1e-15);
    // the right cell, and a cell that is neither, read row 2
    const int32_t right = g.facerightcell(f);
    EXPECT_EQ(pwlininterpface(g, right, f, 0.5, s1, q1), s1(2, f));
    // The third face of the square shares no face point with the first, so its virtual cell is
    // absent from the slots around a.
    const int32_t other = g.facerightcell(g.celldata(c).ccwfaces(3));  // virtual cell across the square
    EXPECT_EQ(pwlininterpface(g, other, f, 0.5, s1, q1), s1(2, f));
    // a cell not around the face point: the face value, and 0 at the point
    EXPECT_EQ(cellslotaroundnode(g, other, a), 0);
    // If the cell had a slot at a, t = 0.1 would mix 0.8 of the point value with 0.2 of the face
    // value. Without a slot the face value stands alone.
    EXPECT_EQ(pwlininterpface(g, other, f, 0.1, s1, q1), s1(2, f));
    EXPECT_EQ(pwlininterpnode(g, other, a, q1), 0.0);
    pwlininterpnode2(g, other, a, q1, q2, r1, r2);
    EXPECT_EQ(r1, 0.0);
    EXPECT_EQ(r2, 0.0);
    EXPECT_EQ(pwlininterpnode(g, c, a, q1), q1(ia, a));
}

TEST(GridInterp, WeightedSumsOverFaces) {
    GridGeometry g;
    test::build_grid(test::cartesian_mesh(2, 1), g);
    const int32_t c = 2;  // its face shared with cell 1 has orientation -1
    Array2<double> s(2, g.nfaces);
    Array1<double> gf(g.nfaces);
    for (int32_t i = 1; i <= g.nfaces; ++i) {
        s(1, i) = i;
        s(2, i) = 100.0 * i;
        gf(i) = i * i;
    }
    // These weights sum to 4 and one is negative, so the expected sums hold only if the routines
    // apply the weights as given, without normalising them.
    Array1<double> w{0.5, 1.5, -2.0, 4.0};
    const auto faces = getccwfacesaroundcell(g, c);
    const auto ori = getccwfaceoriensaroundcell(g, c);
    double expect_oriented = 0, expect_plain = 0;
    bool has_minus = false;
    for (int32_t k = 1; k <= 4; ++k) {
        // A positive orientation reads row 1 and a negative one row 2. For example, weight -2 on
        // face 3 with orientation -1 adds -2 * 300 = -600.
        expect_oriented += w(k) * (ori(k) > 0 ? s(1, faces(k)) : s(2, faces(k)));
        expect_plain += w(k) * gf(faces(k));
        has_minus = has_minus || ori(k) < 0;
    }
    // Without a negative orientation row 2 would never be read, and the comparisons below could
    // not tell the two rows apart.
    ASSERT_TRUE(has_minus);
    // The same sum is reached from the cell, from a face list with orientations, and from a face
    // list with row indices. The weights are multiples of one half and the values small integers,
    // so exact comparison works.
    EXPECT_EQ(faceinterpcelloriented(g, c, w, s), expect_oriented);
    EXPECT_EQ(faceinterpfacesoriented(g, faces, ori, w, s), expect_oriented);
    EXPECT_EQ(faceinterpfacesindexed(g, faces, getcelllrindexaroundccwfaces(g, c), w, s), expect_oriented);
    EXPECT_EQ(faceinterpcell(g, c, w, gf), expect_plain);
    EXPECT_EQ(faceinterpfaces(g, faces, w, gf), expect_plain);
    // The weights still hold four entries here, so the number of terms must come from the face
    // list.
    const GridView<const int32_t> empty;
    EXPECT_EQ(faceinterpfaces(g, empty, w, gf), 0.0);
    // mean over the faces of a face point
    const int32_t p = g.facepointa(faces(1));
    double m = 0;
    for (int32_t f : getccwfacesaroundnode(g, p)) m += gf(f);
    EXPECT_EQ(avgnodefromfaces(g, p, gf), m / getnumfacesaroundnode(g, p));
}

TEST(GridInterp, PolygonRoutines) {
    const Array1<double> x{0, 1, 1, 0}, y{0, 0, 1, 1};
    // The same square listed clockwise: its area changes sign, but its centroid must not move.
    const Array1<double> xr{0, 0, 1, 1}, yr{0, 1, 1, 0};
    EXPECT_EQ(area(x, y), 1.0);
    EXPECT_EQ(area(xr, yr), -1.0);
    EXPECT_EQ(area(Array1<double>{0, 1}, Array1<double>{0, 1}), 0.0);
    EXPECT_EQ(centroid(x, y), std::make_pair(0.5, 0.5));
    EXPECT_EQ(centroid(xr, yr), std::make_pair(0.5, 0.5));
    const auto [tx, ty] = centroid(Array1<double>{0, 3, 0}, Array1<double>{0, 0, 6});
    EXPECT_ABS(tx, 1.0, 1e-15);
    EXPECT_ABS(ty, 2.0, 1e-15);
    // Two points enclose no area to divide by, so the expected centroid is their mean: (0 + 4) / 2
    // = 2 and (2 + 6) / 2 = 4.
    EXPECT_EQ(centroid(Array1<double>{0, 4}, Array1<double>{2, 6}), std::make_pair(2.0, 4.0));
    Array1<double> d(5);
    d.fill(9.0);
    GridView<double> dv(d.data(), 4);
    edged(x, dv);
    // Each entry is half the difference between the next and the previous coordinate, wrapping at
    // the ends: d(1) = (x(2) - x(4)) / 2 = 0.5 and d(3) = (x(4) - x(2)) / 2 = -0.5.
    EXPECT_EQ(d(1), 0.5);
    EXPECT_EQ(d(2), 0.5);
    EXPECT_EQ(d(3), -0.5);
    EXPECT_EQ(d(4), -0.5);
    EXPECT_EQ(d(5), 9.0);  // beyond n untouched
    Array1<double> d2(2);
    d2.fill(9.0);
    // With two points the next and the previous one coincide, so both differences vanish and must
    // overwrite the 9.
    edged(Array1<double>{3, 4}, d2);
    EXPECT_EQ(d2(1), 0.0);
    EXPECT_EQ(d2(2), 0.0);
    // sum of x(k) d_y(k) is the area of a counter-clockwise polygon
    Array1<double> dy(4);
    edged(y, dy);
    double s = 0;
    for (int32_t k = 1; k <= 4; ++k) s += x(k) * dy(k);
    EXPECT_EQ(s, 1.0);
    EXPECT_EQ(avgarray(Array1<double>{1, 2, 6}), 3.0);
}

TEST(GridBary, UnitSquareCases) {
    GridGeometry g = unit_square();
    struct Case {
        double px, py;
        std::vector<double> bary, face;  // empty: not checked
    };
    // On a face the whole face weight goes to that face, and a point outside puts it on the faces
    // it lies beyond: (-1, -1) is beyond faces 1 and 4, which get half each.
    const std::vector<Case> cases = {
        {0.5, 0.5, {0.25, 0.25, 0.25, 0.25}, {0.25, 0.25, 0.25, 0.25}},
        {0.0, 0.0, {1, 0, 0, 0}, {}},
        {0.5, 0.0, {0.5, 0.5, 0, 0}, {1, 0, 0, 0}},
        {0.5, -1.0, {}, {1, 0, 0, 0}},
        {-1.0, -1.0, {}, {0.5, 0, 0, 0.5}},
        {0.5, 1e-11, {}, {1, 0, 0, 0}},  // within the tolerance of face 1
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(testing::Message() << cs.px << "," << cs.py);
        const Array1<double> w = barycoords(g, 1, cs.px, cs.py);
        const Array1<double> fw = facecoords(g, 1, cs.px, cs.py);
        for (int32_t k = 1; k <= 4; ++k) {
            if (!cs.bary.empty()) { EXPECT_ABS(w(k), cs.bary[k - 1], 1e-15); }
            if (!cs.face.empty()) { EXPECT_ABS(fw(k), cs.face[k - 1], 1e-15); }
        }
    }
    // a one-face (virtual) cell: raw weight 0, not normalised
    const Array1<double> wv = barycoords(g, 2, 0.3, 0.1);
    ASSERT_EQ(wv.size(), 1);
    EXPECT_EQ(wv(1), 0.0);
}

TEST(GridBary, WachspressWeightsArePositiveSumToOneAndReproduceLinearFields) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const std::vector<test::TestMesh> meshes = {test::polygon_cell(8, 5.0), test::fan_mesh(6, 10.0, 2),
                                                test::triangle_mesh(2, 2, 1.5, 1), test::cartesian_mesh(2, 2, 3, 1, 0, 0, 1)};
    for (const test::TestMesh& m : meshes) {
        GridGeometry g;
        test::build_grid(m, g);
        // Virtual cells are left out because their single raw weight is 0, which would fail the
        // checks for positive weights and unit sums.
        for (int32_t c = 1; c <= m.real_cells; ++c) {
            const auto nodes = getccwnodesaroundcell(g, c);
            const int32_t n = nodes.size();
            // random interior points: convex combinations of the cell's face points
            for (int trial = 0; trial < 20; ++trial) {
                std::vector<double> lam(static_cast<std::size_t>(n));
                double sl = 0;
                // The added 0.01 keeps each factor above zero, so the point lies strictly inside
                // the cell. On a face some weights would be 0 and the strict comparisons below
                // would fail.
                for (double& l : lam) sl += (l = u(rng) + 0.01);
                double x = 0, y = 0;
                for (int32_t k = 1; k <= n; ++k) {
                    x += lam[k - 1] / sl * g.facepointx(nodes(k));
                    y += lam[k - 1] / sl * g.facepointy(nodes(k));
                }
                const double x0 = g.facepointx(nodes(1)), y0 = g.facepointy(nodes(1));
                // The coordinates passed in are relative to the cell's first face point, while the
                // weighted sums below are compared with the absolute position.
                const Array1<double> w = barycoords(g, c, x - x0, y - y0);
                double sw = 0, wx = 0, wy = 0;
                for (int32_t k = 1; k <= n; ++k) {
                    EXPECT_GT(w(k), 0.0);
                    sw += w(k);
                    wx += w(k) * g.facepointx(nodes(k));
                    wy += w(k) * g.facepointy(nodes(k));
                }
                EXPECT_ABS(sw, 1.0, 1e-12);
                EXPECT_ABS(wx, x, 1e-9);
                EXPECT_ABS(wy, y, 1e-9);
                // the weighted sum over face points reproduces a linear field
                Array1<double> field(g.nfacepoints);
                // The constant 3 survives only if the weights sum to one, and the slopes only if
                // the weighted points meet at (x, y).
                for (int32_t p = 1; p <= g.nfacepoints; ++p) field(p) = 2 * g.facepointx(p) - 5 * g.facepointy(p) + 3;
                EXPECT_ABS(baryinterpcell(g, c, w, field), 2 * x - 5 * y + 3, 1e-9);
                EXPECT_ABS(baryinterpnodes(g, nodes, w, field), 2 * x - 5 * y + 3, 1e-9);
                // face weights: positive, sum to one
                const Array1<double> fw = facecoords(g, c, x - x0, y - y0);
                double sf = 0;
                for (int32_t k = 1; k <= n; ++k) {
                    EXPECT_GT(fw(k), 0.0);
                    sf += fw(k);
                }
                EXPECT_ABS(sf, 1.0, 1e-12);
            }
        }
    }
}

TEST(GridBary, CombinedCoordinatesMoveSharedWeightOntoFaces) {
    struct Case {
        std::vector<double> lam, nu, phi;
    };
    // In each case the point weights nu and face weights phi together still sum to one. From 0.7
    // and 0.3, the shared 0.3 is taken from both points, leaving 0.4 and 0 and putting 0.6 on the
    // face between them.
    const std::vector<Case> cases = {
        {{1, 0, 0}, {1, 0, 0}, {0, 0, 0}},
        {{0.5, 0.5, 0}, {0, 0, 0}, {1, 0, 0}},
        {{1.0 / 3, 1.0 / 3, 1.0 / 3}, {0, 0, 0}, {1.0 / 3, 1.0 / 3, 1.0 / 3}},
        {{0.7, 0.3}, {0.4, 0}, {0.6}},
    };
    for (const Case& cs : cases) {
        const int32_t n = static_cast<int32_t>(cs.lam.size());
        // Filling with 9 exposes entries that the call fails to write, and those it must leave
        // alone.
        std::vector<double> nu(cs.lam.size(), 9.0), phi(cs.lam.size(), 9.0);
        combinedcoords(cs.lam.data(), nu.data(), phi.data(), n);
        // The loops follow the expected sizes rather than n, since two points have only one face
        // weight between them.
        for (std::size_t k = 0; k < cs.nu.size(); ++k) EXPECT_ABS(nu[k], cs.nu[k], 1e-15);
        for (std::size_t k = 0; k < cs.phi.size(); ++k) EXPECT_ABS(phi[k], cs.phi[k], 1e-15);
        if (n == 2) { EXPECT_EQ(phi[1], 9.0); }  // only three entries written
    }
}
