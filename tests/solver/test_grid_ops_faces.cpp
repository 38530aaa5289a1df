// Face gradients, face velocity reconstruction and fitted velocities. Truth: closed forms
// (linear fields have exact differences, a uniform velocity is its own least-squares
// fit), hand values of small cells, and the full-mesh results for partial-grid calls.
#include <gtest/gtest.h>

#include <cmath>

#include "solver/face_gradient.h"
#include "solver/face_interp.h"
#include "solver/grid_ops_fit.h"
#include "solver/grid_test_stop.h"
#include "test_grid_ops_fixture.h"
#include "test_util.h"

using namespace wep;
using namespace wep::test;

namespace {

struct GradMesh : OpsMesh {
    faceinterp::FaceInterp fi;
    facegradient::FaceGradient fg;
    GradMesh(const TestMesh& m, const std::string& n, bool tangential = false) : OpsMesh(m, n) {
        faceinterp::initinterpfaces(fi, g());
        facegradient::initfacegrad(fg, g(), b(), *geo, tangential, fi, name);
    }
    ~GradMesh() { facegradient::deallocatefacegrad(fg, true); }
    Array1<double> cell_field(double a, double c) const {
        Array1<double> phi(g().ncells);
        for (int32_t k = 1; k <= g().ncells; ++k) phi(k) = a * g().cellx(k) + c * g().celly(k) + 7.0;
        return phi;
    }
    bool interior_point(int32_t p) const { return !b().isbdryfacepoint(p); }
};

constexpr double ga = 0.3, gb = -1.7;  // gradient of the linear test field
constexpr double vec_tol = 2e-7;       // rebuilt vectors carry the normals' float rounding

}  // namespace

// (phi_R - phi_L) / |c_R - c_L| of a linear field is the derivative along the centre
// line at interior faces; at perimeter faces of rectangles the virtual centre lies on the
// face midpoint, so the difference over the normal distance is the normal derivative.
TEST(FaceGradient, LinearFieldsGiveExactNormalGradients) {
    for (const auto& [name, m] : fixture_meshes()) {
        SCOPED_TRACE(name);
        GradMesh gm(m, name);
        const GridGeometry& g = gm.g();
        const Array1<double> phi = gm.cell_field(ga, gb);
        Array1<double> all(g.nfaces);
        facegradient::computefacegradnall(gm.fg, phi, all, false, nullptr);
        for (int32_t f = 1; f <= g.nfaces; ++f) {
            const int32_t l = g.faceleftcell(f), r = g.facerightcell(f);
            double truth = 0;
            if (gm.is_virtual(r)) {
                const double dx = gm.mid_x(f) - g.cellx(l), dy = gm.mid_y(f) - g.celly(l);
                truth = (ga * dx + gb * dy) / (dx * g.facenormalx(f) + dy * g.facenormaly(f));
            } else {
                const double dx = g.cellx(r) - g.cellx(l), dy = g.celly(r) - g.celly(l);
                truth = (ga * dx + gb * dy) / std::hypot(dx, dy);
            }
            EXPECT_ABS(facegradient::computefacegradn(gm.fg, phi, f), truth, 1e-12);
            EXPECT_ABS(all(f), truth, 1e-12);
            if (name == "squares") {
                EXPECT_ABS(truth, ga * g.facenormalx(f) + gb * g.facenormaly(f), 1e-12);
            }
        }
    }
}

// Squares of side 2: an interior row holds -1/2 at L and +1/2 at R, a perimeter row -1
// and +1 (normal distance 1), columns ascending, nothing else stored.
TEST(FaceGradient, SquareRowsAfterThePack) {
    GradMesh gm(cartesian_mesh(3, 2, 2.0, 2.0), "squares");
    const GridGeometry& g = gm.g();
    EXPECT_EQ(gm.fg.gradn.ja.size(), 2L * g.nfaces);
    for (int32_t f = 1; f <= g.nfaces; ++f) {
        const int32_t l = g.faceleftcell(f), r = g.facerightcell(f);
        const double h = gm.is_virtual(r) ? 1.0 : 2.0;
        ASSERT_EQ(matrices::rownzlength_d(gm.fg.gradn, f), 2);
        const auto cols = matrices::getrowidx_d(gm.fg.gradn, f);
        EXPECT_LT(cols(1), cols(2));
        EXPECT_ABS(matrices::getentry_d(gm.fg.gradn, f, l), -1.0 / h, 1e-15);
        EXPECT_ABS(matrices::getentry_d(gm.fg.gradn, f, r), 1.0 / h, 1e-15);
    }
}

// The entry bound is exactly the size of the structure before the pack.
TEST(FaceGradient, EntryBoundIsTheStructureSize) {
    for (const auto& [name, m] : fixture_meshes()) {
        SCOPED_TRACE(name);
        OpsMesh om(m, name);
        facegradient::FaceGradient fg;
        const int32_t nz = facegradient::getgradnzbound(om.g(), om.b());
        facegradient::allocatefacegrad(fg, om.g().nfaces, nz, false);
        facegradient::initgradstruct(fg, om.g(), false);
        EXPECT_EQ(fg.gradn.ia(om.g().nfaces + 1) - 1, nz);
        facegradient::deallocatefacegrad(fg, false);
    }
}

// Tangential operator on squares: a linear field gives a (-ny) + b nx at faces between two
// interior face points; perimeter rows are empty.
TEST(FaceGradient, TangentialOperatorOnSquares) {
    GradMesh gm(cartesian_mesh(4, 4, 2.0, 2.0), "squares", true);
    const GridGeometry& g = gm.g();
    const Array1<double> phi = gm.cell_field(ga, gb);
    int32_t checked = 0;
    for (int32_t f = 1; f <= g.nfaces; ++f) {
        if (gm.is_virtual(g.facerightcell(f))) {
            EXPECT_EQ(matrices::rownzlength_d(gm.fg.gradt, f), 0);
            EXPECT_EQ(facegradient::computefacegradt(gm.fg, phi, f), 0.0);
            continue;
        }
        if (!gm.interior_point(g.facepointa(f)) || !gm.interior_point(g.facepointb(f))) continue;
        ++checked;
        const auto [n, t] = facegradient::computefacegrad(gm.fg, phi, f);
        EXPECT_ABS(n, ga * g.facenormalx(f) + gb * g.facenormaly(f), 1e-12);
        EXPECT_ABS(t, -ga * g.facenormaly(f) + gb * g.facenormalx(f), 1e-12);
    }
    EXPECT_EQ(checked, 12);
}

// A face whose normal row has no finite coefficient stops the build, naming the area and
// the face (0-based).
TEST(FaceGradient, DegenerateFacesAreRejected) {
    struct Case {
        const char* what;
        bool perimeter;
        const char* reason;
    };
    for (const Case& c : {Case{"coinciding centres", false, "centres of its two cells coincide"},
                          Case{"boundary cell on the face", true, "normal distance 0"}}) {
        SCOPED_TRACE(c.what);
        OpsMesh om(cartesian_mesh(2, 2), "Pond Area");
        GridGeometry& g = om.g();
        int32_t f = 1;
        while (om.is_virtual(g.facerightcell(f)) != c.perimeter) ++f;
        const int32_t l = g.faceleftcell(f), r = g.facerightcell(f);
        if (c.perimeter) {
            om.geo->bdry.bdrynormaldist(r) = 0.0;
        } else {
            g.cellx(r) = g.cellx(l);
            g.celly(r) = g.celly(l);
        }
        faceinterp::FaceInterp fi;
        facegradient::FaceGradient fg;
        const std::string out = stop_lines([&] { facegradient::initfacegrad(fg, g, om.b(), *om.geo, false, fi, om.name); });
        EXPECT_NE(out.find("2D area Pond Area: face " + std::to_string(f - 1) + " has no usable normal gradient"),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find(c.reason), std::string::npos) << out;
        facegradient::deallocatefacegrad(fg, true);
    }
}

// Wet rule: a wet value of exactly 1e-10 or below is dry (0); 1.1e-10 is evaluated.
TEST(FaceGradient, WetThreshold) {
    GradMesh gm(cartesian_mesh(3, 3, 2.0, 2.0), "squares");
    const GridGeometry& g = gm.g();
    const Array1<double> phi = gm.cell_field(ga, gb);
    Array1<double> wet(g.nfaces);
    const double values[] = {1e-10, 1.1e-10, -1.0, 0.0, 3.0};
    for (int32_t f = 1; f <= g.nfaces; ++f) wet(f) = values[(f - 1) % 5];
    Array1<double> n(g.nfaces), t(g.nfaces);
    facegradient::computefacewetgradauxall(gm.fg, phi, wet, n, t, false, nullptr);
    for (int32_t f = 1; f <= g.nfaces; ++f) {
        const bool wet_face = wet(f) > 1e-10;
        EXPECT_EQ(n(f), wet_face ? facegradient::computefacegradn(gm.fg, phi, f) : 0.0);
        EXPECT_EQ(facegradient::computefacewetgradn(gm.fg, phi, wet, f), n(f));
        if (!wet_face) {
            EXPECT_EQ(t(f), 0.0);
        }
    }
}

// Auxiliary tangential gradient: the normal gradients of a linear field are the normal
// parts of one vector, so the fit of each side rebuilds it and the tangential part is
// exact at interior faces and half of it at perimeter faces (the virtual side gives 0).
TEST(FaceGradient, AuxiliaryTangentialOfALinearField) {
    for (const char* name : {"squares", "triangles"}) {
        SCOPED_TRACE(name);
        GradMesh gm(std::string(name) == "squares" ? cartesian_mesh(4, 3, 2.0, 2.0) : triangle_mesh(4, 3, 1.0), name);
        const GridGeometry& g = gm.g();
        // Normal gradients of a linear field, as the normal parts of (ga, gb).
        const Array1<double> gn = uniform_vn(g, ga, gb);
        Array1<double> t(g.nfaces);
        facegradient::computefacegradtauxall(gm.fg, gn, t, false, nullptr);
        for (int32_t f = 1; f <= g.nfaces; ++f) {
            const double exact = -ga * g.facenormaly(f) + gb * g.facenormalx(f);
            EXPECT_ABS(t(f), gm.is_virtual(g.facerightcell(f)) ? 0.5 * exact : exact, 1e-12);
        }
    }
}

// With the partial switch the listed faces get the full-mesh values; every other face,
// in every output, keeps what it held; an empty partial grid writes nothing.
TEST(FaceGradient, PartialGridLeavesOtherFacesAlone) {
    GradMesh gm(triangle_mesh(4, 4), "triangles", true);
    const GridGeometry& g = gm.g();
    const Array1<double> phi = random_array(g.ncells, 3);
    const Array1<double> wet = random_array(g.nfaces, 4, -0.5, 1.0);
    const GridPartialGeometry pg = partial_of(g, {3, 4, 9, 10});
    const GridPartialGeometry none;
    Array1<double> fn(g.nfaces), ft(g.nfaces);
    facegradient::computefacewetgradall(gm.fg, phi, wet, fn, ft, false, nullptr);
    Array1<double> pn(g.nfaces), pt(g.nfaces), en(g.nfaces), et(g.nfaces);
    pn.fill(99.0);
    pt.fill(99.0);
    en.fill(99.0);
    et.fill(99.0);
    facegradient::computefacewetgradall(gm.fg, phi, wet, pn, pt, true, &pg);
    facegradient::computefacewetgradall(gm.fg, phi, wet, en, et, true, &none);
    for (int32_t f = 1; f <= g.nfaces; ++f) {
        const bool listed = pg.facemap(f) > 0;
        EXPECT_EQ(pn(f), listed ? fn(f) : 99.0);
        EXPECT_EQ(pt(f), listed ? ft(f) : 99.0);
        EXPECT_EQ(en(f), 99.0);
        EXPECT_EQ(et(f), 99.0);
    }
}

// A uniform velocity: every side with a real cell rebuilds it (up to the single-precision
// unit normals of the mesh file, whose squared length differs from 1 by ~1e-8); a virtual side
// gives vn times the unit normal; the wet rule gives a boundary face the interior
// side's vector on both sides, whatever its wet measure.
TEST(FaceInterp, UniformVelocityIsReproduced) {
    const double u0 = 1.25, v0 = -0.6;
    for (const auto& [name, m] : fixture_meshes()) {
        SCOPED_TRACE(name);
        OpsMesh om(m, name);
        const GridGeometry& g = om.g();
        faceinterp::FaceInterp fi;
        faceinterp::initinterpfaces(fi, g);
        const Array1<double> vn = uniform_vn(g, u0, v0);
        Array2<double> u(2, g.nfaces), v(2, g.nfaces), wu(2, g.nfaces), wv(2, g.nfaces);
        faceinterp::computeinterpfaces(fi, g, vn, u, v, false, nullptr);
        Array1<double> dry(g.nfaces);  // every face dry: only the boundary rule acts
        faceinterp::computeinterpwetfaces(fi, g, dry, om.b().facebdrycell, vn, wu, wv, false, nullptr);
        for (int32_t f = 1; f <= g.nfaces; ++f) {
            EXPECT_ABS(u(1, f), u0, vec_tol);
            EXPECT_ABS(v(1, f), v0, vec_tol);
            EXPECT_ABS(wu(2, f), u0, vec_tol);
            EXPECT_ABS(wv(2, f), v0, vec_tol);
            if (om.is_virtual(g.facerightcell(f))) {
                EXPECT_ABS(u(2, f), vn(f) * g.facenormalx(f), vec_tol);
                EXPECT_ABS(v(2, f), vn(f) * g.facenormaly(f), vec_tol);
            } else {
                EXPECT_ABS(u(2, f), u0, vec_tol);
                EXPECT_ABS(v(2, f), v0, vec_tol);
            }
        }
        faceinterp::deallocateinterpfaces(fi);
    }
}

// The merge rules on a non-uniform field, against the unmerged sides: a dry interior face
// (wet measure exactly 0) keeps both; any positive measure averages them; the wet-area
// rule takes one side alone when the other side's neighbouring faces are dry, keeps both
// when all neighbours are dry, and averages like the wet rule when all measures are equal.
TEST(FaceInterp, WetAndWetAreaRules) {
    OpsMesh om(triangle_mesh(4, 4), "triangles");
    const GridGeometry& g = om.g();
    faceinterp::FaceInterp fi;
    faceinterp::initinterpfaces(fi, g);
    const Array1<double> vn = random_array(g.nfaces, 11);
    const auto& bdry = om.b().facebdrycell;
    Array2<double> u(2, g.nfaces), v(2, g.nfaces), wu(2, g.nfaces), wv(2, g.nfaces);
    faceinterp::computeinterpfaces(fi, g, vn, u, v, false, nullptr);

    Array1<double> wet(g.nfaces);
    for (int32_t f = 1; f <= g.nfaces; ++f) wet(f) = f % 3 == 0 ? 0.0 : 1e-300;
    faceinterp::computeinterpwetfaces(fi, g, wet, bdry, vn, wu, wv, false, nullptr);
    int32_t merged = 0, kept = 0;
    for (int32_t f = 1; f <= g.nfaces; ++f) {
        if (bdry(f) >= 1) continue;
        for (int s = 1; s <= 2; ++s) {
            const double eu = wet(f) > 0 ? 0.5 * (u(1, f) + u(2, f)) : u(s, f);
            const double ev = wet(f) > 0 ? 0.5 * (v(1, f) + v(2, f)) : v(s, f);
            EXPECT_ABS(wu(s, f), eu, 1e-14);
            EXPECT_ABS(wv(s, f), ev, 1e-14);
        }
        ++(wet(f) > 0 ? merged : kept);
    }
    EXPECT_GT(merged, 0);
    EXPECT_GT(kept, 0);

    // Equal measures everywhere: the wet-area rule is the wet rule.
    wet.fill(2.0);
    Array2<double> au(2, g.nfaces), av(2, g.nfaces);
    faceinterp::computeinterpwetfaces(fi, g, wet, bdry, vn, wu, wv, false, nullptr);
    faceinterp::computeinterpwetareafaces(fi, g, wet, bdry, vn, au, av, false, nullptr);
    for (int32_t f = 1; f <= g.nfaces; ++f) {
        EXPECT_ABS(au(1, f), wu(1, f), 1e-14);
        EXPECT_ABS(av(2, f), wv(2, f), 1e-14);
    }

    // One interior face: dry neighbours around its first cell only, then around both.
    int32_t f = 1;
    while (bdry(f) >= 1 || om.is_virtual(g.faceleftcell(f))) ++f;
    auto dry_neighbours = [&](int32_t c) {
        for (int32_t k : gridgeometry::getccwfacesaroundcell(g, c))
            if (k != f) wet(k) = 0.0;
    };
    dry_neighbours(g.faceleftcell(f));
    faceinterp::computeinterponewetareaface(fi, g, wet, bdry, vn, au, av, f);
    for (int s = 1; s <= 2; ++s) {
        EXPECT_ABS(au(s, f), u(2, f), 1e-14);
        EXPECT_ABS(av(s, f), v(2, f), 1e-14);
    }
    dry_neighbours(g.facerightcell(f));
    faceinterp::computeinterponewetareaface(fi, g, wet, bdry, vn, au, av, f);
    for (int s = 1; s <= 2; ++s) {
        EXPECT_EQ(au(s, f), u(s, f));
        EXPECT_EQ(av(s, f), v(s, f));
    }
    faceinterp::deallocateinterpfaces(fi);
}

// Three faces of one side with parallel normals: that side's weights are 0 and its
// vector is vn times the unit normal.
TEST(FaceInterp, ParallelNormalsGiveTheNormalVector) {
    OpsMesh om(cartesian_mesh(2, 1), "squares");
    GridGeometry& g = om.g();
    const int32_t c = 1;
    const auto faces = gridgeometry::getccwfacesaroundcell(g, c);
    for (int32_t k = 1; k <= 3; ++k) {
        g.facenormalx(faces(k)) = 1.0;
        g.facenormaly(faces(k)) = 0.0;
    }
    faceinterp::FaceInterp fi;
    faceinterp::initinterpfaces(fi, g);
    const Array1<double> vn = random_array(g.nfaces, 5);
    const int32_t f = faces(2);
    const int s = g.faceleftcell(f) == c ? 1 : 2;
    Array2<double> u(2, g.nfaces), v(2, g.nfaces);
    faceinterp::computeinterponeface(fi, g, vn, u, v, f);
    EXPECT_EQ(u(s, f), vn(f));
    EXPECT_EQ(v(s, f), 0.0);
}

// Partial grid: listed faces get the full-mesh vectors, the others keep what they held.
TEST(FaceInterp, PartialGridLeavesOtherFacesAlone) {
    OpsMesh om(cartesian_mesh(4, 3), "squares");
    const GridGeometry& g = om.g();
    faceinterp::FaceInterp fi;
    faceinterp::initinterpfaces(fi, g);
    const Array1<double> vn = random_array(g.nfaces, 8), wet = random_array(g.nfaces, 9, -1.0, 1.0);
    const GridPartialGeometry pg = partial_of(g, {2, 6});
    Array2<double> fu(2, g.nfaces), fv(2, g.nfaces), pu(2, g.nfaces), pv(2, g.nfaces);
    faceinterp::computeinterpwetareafaces(fi, g, wet, om.b().facebdrycell, vn, fu, fv, false, nullptr);
    pu.fill(-5.0);
    pv.fill(-5.0);
    faceinterp::computeinterpwetareafaces(fi, g, wet, om.b().facebdrycell, vn, pu, pv, true, &pg);
    for (int32_t f = 1; f <= g.nfaces; ++f)
        for (int s = 1; s <= 2; ++s) {
            EXPECT_EQ(pu(s, f), pg.facemap(f) > 0 ? fu(s, f) : -5.0);
            EXPECT_EQ(pv(s, f), pg.facemap(f) > 0 ? fv(s, f) : -5.0);
        }
}

// Fitted vectors: a uniform velocity at every cell and face point; hand values of the
// matrices of a unit square cell and of a face point where four faces of length 2 meet;
// a virtual cell holds 1/L, 0, 1/L and gives vn times its face's normal.
TEST(FitInterp, UniformVelocityAndHandValues) {
    const double u0 = -0.8, v0 = 2.1;
    for (const auto& [name, m] : fixture_meshes()) {
        SCOPED_TRACE(name);
        OpsMesh om(m, name);
        const GridGeometry& g = om.g();
        fitinterp::FitInterp fc, fp;
        fitinterp::initfitinterpcells(fc, g);
        fitinterp::initfitinterpnodes(fp, g);
        const Array1<double> vn = uniform_vn(g, u0, v0);
        Array1<double> cu(g.ncells), cv(g.ncells), pu(g.nfacepoints), pv(g.nfacepoints);
        fitinterp::computefitinterpcells(fc, g, vn, cu, cv, false, nullptr);
        fitinterp::computefitinterpnodes(fp, g, vn, pu, pv, false, nullptr);
        for (int32_t c = 1; c <= g.ncells; ++c) {
            if (om.is_virtual(c)) {
                const int32_t f = om.b().bdrycellface(c);
                EXPECT_ABS(cu(c), vn(f) * g.facenormalx(f), 1e-12);
                EXPECT_ABS(cv(c), vn(f) * g.facenormaly(f), 1e-12);
                EXPECT_ABS(fc.axx(c), 1.0 / g.facelength(f), 1e-15);
                EXPECT_EQ(fc.axy(c), 0.0);
                continue;
            }
            EXPECT_ABS(cu(c), u0, 1e-12);
            EXPECT_ABS(cv(c), v0, 1e-12);
        }
        for (int32_t p = 1; p <= g.nfacepoints; ++p) {
            EXPECT_ABS(pu(p), u0, 1e-12);
            EXPECT_ABS(pv(p), v0, 1e-12);
        }
    }
    OpsMesh unit(cartesian_mesh(1, 1), "unit");
    fitinterp::FitInterp fc;
    fitinterp::initfitinterpcells(fc, unit.g());
    EXPECT_ABS(fc.axx(1), 0.5, 1e-15);
    EXPECT_ABS(fc.ayy(1), 0.5, 1e-15);
    EXPECT_ABS(fc.axy(1), 0.0, 1e-15);
    OpsMesh two(cartesian_mesh(2, 2, 2.0, 2.0), "two");
    fitinterp::FitInterp fp;
    fitinterp::initfitinterpnodes(fp, two.g());
    const int32_t centre = 5;  // (2, 2)
    ASSERT_EQ(two.g().facepointx(centre), 2.0);
    ASSERT_EQ(two.g().facepointy(centre), 2.0);
    EXPECT_ABS(fp.axx(centre), 1.0, 1e-15);
    EXPECT_ABS(fp.ayy(centre), 1.0, 1e-15);
    EXPECT_ABS(fp.axy(centre), 0.0, 1e-15);
}

// A perimeter face point reached only by two collinear faces: the fit falls back to the
// weighted mean normal velocity along the common normal (no tangential part), finite.
TEST(FitInterp, ParallelNormalsFallBackToTheMeanNormalVelocity) {
    // One pentagon cell with a face point in the middle of its bottom edge.
    OpsMesh om(polygon_mesh({{0, 0}, {1, 0}, {3, 0}, {3, 1}, {0, 1}}, {{0, 1, 2, 3, 4}}), "pentagon");
    const GridGeometry& g = om.g();
    const int32_t p = 2;  // (1, 0): faces of length 1 and 2, both with normal (0, -1)
    ASSERT_EQ(gridgeometry::getnumfacesaroundnode(g, p), 2);
    fitinterp::FitInterp fp;
    fitinterp::initfitinterpnodes(fp, g);
    Array1<double> vn(g.nfaces), u(g.nfacepoints), v(g.nfacepoints);
    const auto faces = gridgeometry::getccwfacesaroundnode(g, p);
    for (int32_t k = 1; k <= 2; ++k) vn(faces(k)) = g.facelength(faces(k)) == 1.0 ? 3.0 : 6.0;
    fitinterp::computefitinterponenode(fp, g, vn, u, v, p);
    // weights 1/L: (3 * 1 + 6 * 0.5) / 1.5 = 4 along (0, -1)
    EXPECT_ABS(u(p), 0.0, 1e-14);
    EXPECT_ABS(v(p), -4.0, 1e-13);
}
