// Face-point averaging, cell and face-point gradients and face Laplacians. Truth: values
// formed from each cell's own faces at a point (found from the cell's face list, not from
// the point's lists), closed forms of linear and quadratic fields sampled at face
// midpoints, and the rules' hand formulas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "solver/face_interp.h"
#include "solver/face_laplace.h"
#include "solver/grid_interp.h"
#include "solver/grid_ops_gradient.h"
#include "test_grid_ops_fixture.h"
#include "test_util.h"

using namespace wep;
using namespace wep::test;

namespace {

constexpr double sentinel = 1234.5;

// The 1/L-weighted mean, over the two faces of real cell c that meet at face point p, of
// each face's row on c's side.
std::pair<double, double> own_faces_mean(const GridGeometry& g, const Array2<double>& u, const Array2<double>& v,
                                         int32_t c, int32_t p) {
    double w = 0, su = 0, sv = 0;
    for (int32_t f : gridgeometry::getccwfacesaroundcell(g, c)) {
        if (g.facepointa(f) != p && g.facepointb(f) != p) continue;
        const int32_t row = g.faceleftcell(f) == c ? 1 : 2;
        w += 1 / g.facelength(f);
        su += u(row, f) / g.facelength(f);
        sv += v(row, f) / g.facelength(f);
    }
    return {su / w, sv / w};
}

struct NodeArrays {
    Array2<double> pu, pv;
    explicit NodeArrays(const GridGeometry& g) : pu(8, g.nfacepoints), pv(8, g.nfacepoints) {
        pu.fill(sentinel);
        pv.fill(sentinel);
    }
};

}  // namespace

// Plain rule on a non-uniform field, every mesh (cell lists and fans at varied rotations):
// the slot of each real cell holds the mean of that cell's own two faces at the point; the
// virtual cells of a perimeter point repeat their real neighbours; no slot beyond the
// point's cells is written.
TEST(FacePointAveraging, PlainRuleSlotsFollowTheCells) {
    for (const auto& [name, m] : fixture_meshes()) {
        SCOPED_TRACE(name);
        OpsMesh om(m, name);
        const GridGeometry& g = om.g();
        Array2<double> u(2, g.nfaces), v(2, g.nfaces);
        const Array1<double> r = random_array(4L * g.nfaces, 21);
        for (int32_t f = 1; f <= g.nfaces; ++f)
            for (int s = 1; s <= 2; ++s) {
                u(s, f) = r(4 * (f - 1) + s);
                v(s, f) = r(4 * (f - 1) + 2 + s);
            }
        NodeArrays out(g);
        const Array1<double> wet(g.nfaces);
        faceinterp::computeinterpnodes(g, wet, om.b().isbdryfacepoint, u, v, out.pu, out.pv, false, nullptr);
        for (int32_t p = 1; p <= g.nfacepoints; ++p) {
            const auto cells = gridgeometry::getccwcellsaroundnode(g, p);
            const int32_t n = cells.size();
            for (int32_t k = 1; k <= n; ++k) {
                const int32_t c = cells(k);
                if (om.is_virtual(c)) {
                    const int32_t nb = k == 1 ? 2 : n - 1;
                    EXPECT_EQ(out.pu(k, p), out.pu(nb, p));
                    EXPECT_EQ(out.pv(k, p), out.pv(nb, p));
                    continue;
                }
                const auto [eu, ev] = own_faces_mean(g, u, v, c, p);
                EXPECT_ABS(out.pu(k, p), eu, 1e-14) << "point " << p << " slot " << k;
                EXPECT_ABS(out.pv(k, p), ev, 1e-14);
            }
            for (int32_t k = n + 1; k <= 8; ++k) EXPECT_EQ(out.pu(k, p), sentinel);
        }
    }
}

// Wet rule at interior points of the fan (rotated lists): all faces wet gives every slot
// the 1/L mean of the faces' row means; one dry face (at any position) gives one sector
// over all cells in which the dry face enters with both rows; all faces dry gives the
// plain rule. At perimeter points with wet inner faces every slot holds the sector of the
// real sides of the two perimeter faces and the means of the inner faces.
TEST(FacePointAveraging, WetRuleSectors) {
    OpsMesh om(fan_mesh(7, 10.0, 3), "fan");
    const GridGeometry& g = om.g();
    Array2<double> u(2, g.nfaces), v(2, g.nfaces);
    const Array1<double> r = random_array(2L * g.nfaces, 5);
    for (int32_t f = 1; f <= g.nfaces; ++f) {
        u(1, f) = r(f);
        u(2, f) = r(g.nfaces + f);
        v(1, f) = 2 * r(f) - 1;
        v(2, f) = -r(g.nfaces + f);
    }
    const auto& bflag = om.b().isbdryfacepoint;
    const int32_t centre = 1;
    ASSERT_FALSE(bflag(centre));
    const auto faces = gridgeometry::getccwfacesaroundnode(g, centre);
    auto expect_all_slots = [&](const NodeArrays& out, int32_t p, double eu, double ev) {
        for (int32_t k = 1; k <= gridgeometry::getnumcellsaroundnode(g, p); ++k) {
            EXPECT_ABS(out.pu(k, p), eu, 1e-14) << "slot " << k;
            EXPECT_ABS(out.pv(k, p), ev, 1e-14) << "slot " << k;
        }
    };
    for (int32_t dry = 0; dry <= faces.size(); ++dry) {  // 0: all wet; j: face j of the point dry
        SCOPED_TRACE(dry);
        Array1<double> wet(g.nfaces);
        wet.fill(0.5);
        double w = 0, su = 0, sv = 0;
        for (int32_t j = 1; j <= faces.size(); ++j) {
            const int32_t f = faces(j);
            const double wf = 1 / g.facelength(f);
            const double times = j == dry ? 2 : 1;  // the dry face closes the ring on both sides
            if (j == dry) wet(f) = 0.0;
            w += times * wf;
            su += wf * (j == dry ? u(1, f) + u(2, f) : 0.5 * (u(1, f) + u(2, f)));
            sv += wf * (j == dry ? v(1, f) + v(2, f) : 0.5 * (v(1, f) + v(2, f)));
        }
        NodeArrays out(g);
        faceinterp::computeinterpwetnodes(g, wet, bflag, u, v, out.pu, out.pv, false, nullptr);
        expect_all_slots(out, centre, su / w, sv / w);
        // Perimeter points: f_1 and f_n by their real side, inner faces by their mean.
        for (int32_t p = 2; p <= g.nfacepoints; ++p) {
            const auto pf = gridgeometry::getccwfacesaroundnode(g, p);
            bool inner_wet = true;
            for (int32_t j = 2; j < pf.size(); ++j) inner_wet = inner_wet && wet(pf(j)) > 0;
            if (!inner_wet) continue;
            double pw = 0, pu = 0, pvv = 0;
            for (int32_t j = 1; j <= pf.size(); ++j) {
                const int32_t f = pf(j);
                const bool end = j == 1 || j == pf.size();
                const int32_t row = om.is_virtual(g.facerightcell(f)) ? 1 : 0;
                pw += 1 / g.facelength(f);
                pu += (end && row ? u(row, f) : 0.5 * (u(1, f) + u(2, f))) / g.facelength(f);
                pvv += (end && row ? v(row, f) : 0.5 * (v(1, f) + v(2, f))) / g.facelength(f);
            }
            expect_all_slots(out, p, pu / pw, pvv / pw);
        }
    }
    // Two dry spokes cut the fan into two sectors with different values: which cells form
    // each sector, and which side of each dry spoke they read, follow from the geometry
    // (angles around the centre), not from the point's lists.
    {
        const double two_pi = 2 * std::acos(-1.0);
        auto ang = [&](double x, double y) { return std::fmod(std::atan2(y, x) + two_pi, two_pi); };
        auto spoke = [&](int32_t f) {
            const int32_t o = g.facepointa(f) == centre ? g.facepointb(f) : g.facepointa(f);
            return ang(g.facepointx(o), g.facepointy(o));
        };
        auto from = [&](double a0, double a) { return std::fmod(a - a0 + two_pi, two_pi); };
        const int32_t d1 = faces(2), d2 = faces(5);
        Array1<double> wet(g.nfaces);
        wet.fill(1.0);
        wet(d1) = wet(d2) = 0.0;
        NodeArrays out(g);
        faceinterp::computeinterpwetnodes(g, wet, bflag, u, v, out.pu, out.pv, false, nullptr);
        auto sector_truth = [&](int32_t da, int32_t db) {
            const double a0 = spoke(da), span = from(a0, spoke(db));
            auto side_row = [&](int32_t f, bool after) {  // row of the cell ccw after (cw before) spoke f
                const int32_t l = g.faceleftcell(f);
                const bool l_after = from(spoke(f), ang(g.cellx(l), g.celly(l))) < two_pi / 2;
                return l_after == after ? 1 : 2;
            };
            double w = 0, su = 0, sv = 0;
            auto add = [&](int32_t f, double uu, double vv) {
                w += 1 / g.facelength(f);
                su += uu / g.facelength(f);
                sv += vv / g.facelength(f);
            };
            add(da, u(side_row(da, true), da), v(side_row(da, true), da));
            add(db, u(side_row(db, false), db), v(side_row(db, false), db));
            for (int32_t f : faces) {
                const double d = from(a0, spoke(f));
                if (d > 0 && d < span) add(f, 0.5 * (u(1, f) + u(2, f)), 0.5 * (v(1, f) + v(2, f)));
            }
            return std::tuple{su / w, sv / w, a0, span};
        };
        for (const auto& [da, db] : {std::pair{d1, d2}, std::pair{d2, d1}}) {
            const auto [eu, ev, a0, span] = sector_truth(da, db);
            int32_t members = 0;
            const auto cells = gridgeometry::getccwcellsaroundnode(g, centre);
            for (int32_t k = 1; k <= cells.size(); ++k) {
                if (from(a0, ang(g.cellx(cells(k)), g.celly(cells(k)))) >= span) continue;
                ++members;
                EXPECT_ABS(out.pu(k, centre), eu, 1e-14) << "slot " << k;
                EXPECT_ABS(out.pv(k, centre), ev, 1e-14) << "slot " << k;
            }
            EXPECT_GT(members, 0);
        }
    }
    Array1<double> alldry(g.nfaces);
    NodeArrays wetout(g), plain(g);
    faceinterp::computeinterpwetnodes(g, alldry, bflag, u, v, wetout.pu, wetout.pv, false, nullptr);
    faceinterp::computeinterpnodes(g, alldry, bflag, u, v, plain.pu, plain.pv, false, nullptr);
    for (int32_t p = 1; p <= g.nfacepoints; ++p)
        for (int32_t k = 1; k <= 8; ++k) {
            EXPECT_ABS(wetout.pu(k, p), plain.pu(k, p), 1e-14);
            EXPECT_ABS(wetout.pv(k, p), plain.pv(k, p), 1e-14);
        }
}

// Uniform face vectors give that vector in every written slot under every rule (the
// wet-area rule wherever a sector has weight); a cell between two adjacent dry faces of
// zero measure gets (0, 0) under the wet-area rule; the simple rule of constant fields
// gives the constants; partial grids leave the other points alone.
TEST(FacePointAveraging, UniformVectorsAndZeroWeightSectors) {
    for (const auto& [name, m] : fixture_meshes()) {
        SCOPED_TRACE(name);
        OpsMesh om(m, name);
        const GridGeometry& g = om.g();
        const auto& bflag = om.b().isbdryfacepoint;
        Array2<double> u(2, g.nfaces), v(2, g.nfaces);
        u.fill(0.75);
        v.fill(-2.5);
        Array1<double> wet = random_array(g.nfaces, 17, -0.3, 1.0);
        for (int32_t f = 1; f <= g.nfaces; ++f)
            if (wet(f) < 0) wet(f) = 0.0;
        NodeArrays plain(g), wr(g), wa(g);
        faceinterp::computeinterpnodes(g, wet, bflag, u, v, plain.pu, plain.pv, false, nullptr);
        faceinterp::computeinterpwetnodes(g, wet, bflag, u, v, wr.pu, wr.pv, false, nullptr);
        faceinterp::computeinterpwetareanodes(g, wet, bflag, u, v, wa.pu, wa.pv, false, nullptr);
        int32_t zero_sectors = 0;
        for (int32_t p = 1; p <= g.nfacepoints; ++p) {
            const auto cells = gridgeometry::getccwcellsaroundnode(g, p);
            for (int32_t k = 1; k <= cells.size(); ++k) {
                EXPECT_ABS(plain.pu(k, p), 0.75, 1e-14);
                EXPECT_ABS(wr.pv(k, p), -2.5, 1e-14);
                // A real cell whose two faces at p have zero measure is a sector of its own.
                bool both_dry = !om.is_virtual(cells(k));
                for (int32_t f : gridgeometry::getccwfacesaroundcell(g, cells(k)))
                    if (g.facepointa(f) == p || g.facepointb(f) == p) both_dry = both_dry && wet(f) == 0.0;
                if (both_dry) {
                    ++zero_sectors;
                    EXPECT_EQ(wa.pu(k, p), 0.0);
                    EXPECT_EQ(wa.pv(k, p), 0.0);
                } else if (wa.pu(k, p) != 0.0) {
                    EXPECT_ABS(wa.pu(k, p), 0.75, 1e-14);
                    EXPECT_ABS(wa.pv(k, p), -2.5, 1e-14);
                }
            }
        }
        if (name == "triangles") {
            EXPECT_GT(zero_sectors, 0);
        }

        Array1<double> fa(g.nfaces), fb(g.nfaces), pa(g.nfacepoints), pb(g.nfacepoints);
        fa.fill(3.0);
        fb.fill(-1.0);
        faceinterp::computeinterpsimplenodes(g, fa, fb, pa, pb, false, nullptr);
        for (int32_t p = 1; p <= g.nfacepoints; ++p) {
            EXPECT_ABS(pa(p), 3.0, 1e-14);
            EXPECT_ABS(pb(p), -1.0, 1e-14);
        }

        const GridPartialGeometry pg = partial_of(g, {1, 2});
        NodeArrays part(g);
        faceinterp::computeinterpwetnodes(g, wet, bflag, u, v, part.pu, part.pv, true, &pg);
        std::vector<bool> listed(static_cast<std::size_t>(g.nfacepoints) + 1);
        for (int32_t k = 1; k <= pg.nfacepoints; ++k) listed[static_cast<std::size_t>(pg.facepoints(k))] = true;
        for (int32_t p = 1; p <= g.nfacepoints; ++p)
            for (int32_t k = 1; k <= gridgeometry::getnumcellsaroundnode(g, p); ++k)
                EXPECT_EQ(part.pu(k, p), listed[static_cast<std::size_t>(p)] ? wr.pu(k, p) : sentinel);
    }
}

// Simple rule with faces of unequal length: the 1/L-weighted mean (hand value at the
// interior point of a 2 x 1 mesh of 3 x 1 rectangles: faces of length 1, 1, 3 and 3).
TEST(FacePointAveraging, SimpleRuleWeights) {
    OpsMesh om(cartesian_mesh(2, 2, 3.0, 1.0), "rectangles");
    const GridGeometry& g = om.g();
    const int32_t p = 5;  // (3, 1)
    ASSERT_FALSE(om.b().isbdryfacepoint(p));
    Array1<double> fa(g.nfaces), fb(g.nfaces), pa(g.nfacepoints), pb(g.nfacepoints);
    for (int32_t f = 1; f <= g.nfaces; ++f) {
        fa(f) = g.facelength(f) == 1.0 ? 6.0 : 3.0;
        fb(f) = f;
    }
    faceinterp::avgonesimplenode(g, fa, fb, pa, pb, p);
    // (6 + 6 + 3/3 + 3/3) / (1 + 1 + 1/3 + 1/3) = 14 / (8/3) = 5.25
    EXPECT_ABS(pa(p), 5.25, 1e-14);
}

namespace {
// A field sampled at the face midpoints, equal on both sides.
template <class F>
Array2<double> midpoint_field(const OpsMesh& om, F&& phi) {
    const GridGeometry& g = om.g();
    Array2<double> a(2, g.nfaces);
    for (int32_t f = 1; f <= g.nfaces; ++f) a(1, f) = a(2, f) = phi(om.mid_x(f), om.mid_y(f));
    return a;
}
}  // namespace

// A linear field at face midpoints gives its gradient at every cell of three or more faces
// on every mesh, and at the interior face points of meshes whose dual edges cross the
// faces at their midpoints (rectangles, the diagonal-cut squares); a constant field gives
// zero at every face point, perimeter included; each cell reads its own side of a face
// and face points read the first side only.
TEST(GridGradient, LinearFieldsAtCellsAndFacePoints) {
    const double a = -0.4, b = 1.3;
    for (const auto& [name, m] : fixture_meshes()) {
        SCOPED_TRACE(name);
        OpsMesh om(m, name);
        const GridGeometry& g = om.g();
        const Array2<double> lin = midpoint_field(om, [&](double x, double y) { return a * x + b * y - 2.0; });
        Array1<double> cx(g.ncells), cy(g.ncells), px(g.nfacepoints), py(g.nfacepoints);
        gridgradient::computecellgradall(g, lin, cx, cy, false, nullptr);
        gridgradient::computenodegradall(g, lin, px, py, false, nullptr);
        for (int32_t c = 1; c <= g.ncells; ++c) {
            const bool regular = gridgeometry::getnumfacesaroundcell(g, c) >= 3;
            // cell areas come from the mesh file in single precision
            EXPECT_ABS(cx(c), regular ? a : 0.0, 2e-7);
            EXPECT_ABS(cy(c), regular ? b : 0.0, 2e-7);
        }
        if (name != "fan")
            for (int32_t p = 1; p <= g.nfacepoints; ++p) {
                if (om.b().isbdryfacepoint(p)) continue;
                EXPECT_ABS(px(p), a, 1e-12);
                EXPECT_ABS(py(p), b, 1e-12);
            }
        const Array2<double> flat = midpoint_field(om, [](double, double) { return 4.5; });
        gridgradient::computenodegradall(g, flat, px, py, false, nullptr);
        for (int32_t p = 1; p <= g.nfacepoints; ++p) {
            EXPECT_ABS(px(p), 0.0, 1e-12);
            EXPECT_ABS(py(p), 0.0, 1e-12);
        }
        // Only the second side of one interior face changes.
        int32_t f = 1;
        while (om.is_virtual(g.facerightcell(f))) ++f;
        Array2<double> changed = lin;
        changed(2, f) += 1.0;
        Array1<double> cx2(g.ncells), cy2(g.ncells), px2(g.nfacepoints), py2(g.nfacepoints);
        gridgradient::computecellgradall(g, changed, cx2, cy2, false, nullptr);
        gridgradient::computenodegradall(g, lin, px, py, false, nullptr);
        gridgradient::computenodegradall(g, changed, px2, py2, false, nullptr);
        EXPECT_EQ(cx2(g.faceleftcell(f)), cx(g.faceleftcell(f)));
        const int32_t r = g.facerightcell(f);
        EXPECT_TRUE(cx2(r) != cx(r) || cy2(r) != cy(r));
        for (int32_t p = 1; p <= g.nfacepoints; ++p) EXPECT_EQ(px2(p), px(p));
    }
}

// The matrix form's pattern: one row per cell (face point) holding its faces, ascending;
// the y matrix shares it.
TEST(GridGradient, MatrixFormPattern) {
    OpsMesh om(triangle_mesh(2, 2), "triangles");
    const GridGeometry& g = om.g();
    gridgradient::GridGradient gg;
    gridgradient::initnodegrad(gg, g);
    EXPECT_EQ(gg.grid, &g);
    EXPECT_EQ(gg.grady.ja.data(), gg.gradx.ja.data());
    for (int32_t p = 1; p <= g.nfacepoints; ++p) {
        const auto row = matrices::getrowidx_d(gg.gradx, p);
        std::vector<int32_t> faces(gridgeometry::getccwfacesaroundnode(g, p).begin(),
                                   gridgeometry::getccwfacesaroundnode(g, p).end());
        std::sort(faces.begin(), faces.end());
        ASSERT_EQ(row.size(), static_cast<long>(faces.size()));
        for (long k = 1; k <= row.size(); ++k) EXPECT_EQ(row(k), faces[static_cast<std::size_t>(k - 1)]);
    }
    gridgradient::initcellgrad(gg, g);
    EXPECT_EQ(gg.gradx.ia(g.ncells + 1) - 1, gridgradient::getcellgradnz(g));
    gridgradient::deallocategridgrad(gg);
    EXPECT_EQ(gg.grid, nullptr);
}

// A quadratic field c1 x^2 + c2 x y + c3 y^2 at face midpoints gives the Laplacian
// 2 (c1 + c3) at every face whose two face points are interior, on square and rectangle
// meshes; its face-point average is the same wherever every face of the point has it; a
// constant field gives 0 everywhere; the partial form writes only the listed faces.
TEST(FaceLaplace, QuadraticFieldAwayFromThePerimeter) {
    const double c1 = 0.7, c2 = -1.1, c3 = 0.45, lap = 2 * (c1 + c3);
    for (const auto& [name, m] : {std::pair{"squares", cartesian_mesh(5, 5, 2.0, 2.0)},
                                  std::pair{"rectangles", cartesian_mesh(6, 4, 3.0, 1.5, -2.0, 1.0, 1)}}) {
        SCOPED_TRACE(name);
        OpsMesh om(m, name);
        const GridGeometry& g = om.g();
        fitinterp::FitInterp nf;
        facelaplace::FaceLaplace fl;
        facelaplace::initfacelaplace(fl, g, nf);
        // Before any evaluation the working arrays read as zero gradients.
        for (const Array1<double>* a : {&fl.cellgx, &fl.cellgy, &fl.nodegx, &fl.nodegy})
            for (long i = 1; i <= a->size(); ++i) ASSERT_EQ((*a)(i), 0.0);
        const Array2<double> q =
            midpoint_field(om, [&](double x, double y) { return c1 * x * x + c2 * x * y + c3 * y * y; });
        const Array2<double> k = midpoint_field(om, [](double, double) { return -3.0; });
        Array1<double> lu(g.nfaces), lv(g.nfaces), pu(g.nfacepoints), pv(g.nfacepoints);
        facelaplace::computelaplaciandoubleall(fl, q, k, lu, lv, pu, pv, false, nullptr);
        std::vector<bool> inner(static_cast<std::size_t>(g.nfaces) + 1);
        int32_t checked = 0;
        for (int32_t f = 1; f <= g.nfaces; ++f) {
            inner[static_cast<std::size_t>(f)] =
                !om.b().isbdryfacepoint(g.facepointa(f)) && !om.b().isbdryfacepoint(g.facepointb(f));
            EXPECT_ABS(lv(f), 0.0, 1e-12);
            if (!inner[static_cast<std::size_t>(f)]) continue;
            ++checked;
            EXPECT_ABS(lu(f), lap, 1e-10);
        }
        EXPECT_GT(checked, 10);
        for (int32_t p = 1; p <= g.nfacepoints; ++p) {
            bool all = true;
            for (int32_t f : gridgeometry::getccwfacesaroundnode(g, p)) all = all && inner[static_cast<std::size_t>(f)];
            if (all) {
                EXPECT_ABS(pu(p), lap, 1e-10);
            }
        }
        // The working arrays hold the second field's gradients.
        for (int32_t c = 1; c <= g.ncells; ++c) EXPECT_ABS(fl.cellgx(c), 0.0, 1e-12);

        // A partial evaluation after a full one of the same field: the listed faces read
        // the gradients of neighbours outside the partial grid as the full one left them.
        const GridPartialGeometry pg = partial_of(g, {7, 8});
        Array1<double> full(g.nfaces), part(g.nfaces);
        part.fill(sentinel);
        facelaplace::computelaplacianall(fl, q, full, false, nullptr);
        facelaplace::computelaplacianall(fl, q, part, true, &pg);
        for (int32_t f = 1; f <= g.nfaces; ++f) EXPECT_EQ(part(f), pg.facemap(f) > 0 ? full(f) : sentinel);
        facelaplace::deallocatefacelaplace(fl);
    }
}
