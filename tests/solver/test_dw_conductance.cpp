// The diffusion-wave outer-iteration update: the face g-term on the full grid and over a
// partial grid, and the held flows of the partial grid's edge faces.
#include <gtest/gtest.h>

#include <cmath>

#include "test_dw_fixture.h"

namespace wep {
namespace {

using test::DwArea;

TEST(DwRecord, SetUpAndRelease) {
    DwArea ar(test::cartesian_mesh(3, 2, 10.0, 10.0));
    const solvercoeffdw::SolverCoeffDW& c = ar.c;
    EXPECT_EQ(c.ws.size(), ar.g().ncells);
    EXPECT_EQ(c.gterm.size(), ar.g().nfaces);
    for (int32_t f = 1; f <= ar.g().nfaces; ++f) {
        EXPECT_EQ(c.facestate.facewsel(f), -1.7976931348623157e308);
        if (ar.interior_face(f)) {
            EXPECT_EQ((*c.facebdrycell)(f), 0);
        }
    }
    EXPECT_EQ((*c.bdrycellface)(1), 0);
    EXPECT_TRUE(c.facestate.keepk && c.facestate.keepkbya);
    EXPECT_FALSE(c.facegrad.gradt.ja.present());  // no tangential operator

    // release false keeps the gradient matrices; the default releases them
    solvercoeffdw::deallocatecoeffdwdata(ar.c, false);
    EXPECT_TRUE(ar.c.facegrad.gradn.ja.present());
    EXPECT_EQ(ar.c.grid, nullptr);
    EXPECT_FALSE(ar.c.gterm.allocated());
    solvercoeffdw::deallocatecoeffdwdata(ar.c);
    EXPECT_FALSE(ar.c.facegrad.gradn.ja.present());
}

// Water surfaces 5 + a x + b y (ft): a plane, whose gradient the face operators give
// exactly; faces are wet (depth about 5 over bottoms at 0) unless the plane is below 0.
// A wet face whose gradient is below the threshold (a level surface) takes the g-term of
// the slope 1e-10, -1/sqrt(1e-10) = -1e5: it joins its cells into one pool instead of
// closing the face between them.
struct GtermCase {
    const char* name;
    double level, a, b;
    double expected;  // g at every interior face
    double tol;       // relative: the plane is rounded at its level
};

TEST(DwGterm, PlanesGiveMinusReciprocalRootOfTheSlopeOnBothPaths) {
    const GtermCase cases[] = {
        {"slope 5e-4 (3e-4, 4e-4)", 5.0, 3e-4, 4e-4, -44.721359549995796, 1e-12},
        {"slope 1e-18", 1e-6, 0.0, 1e-18, -1e9, 1e-4},
        {"slope 1e-22: below the threshold, wet", 1e-6, 1e-22, 0.0, -1e5, 1e-15},
        {"flat surface, wet", 5.0, 0.0, 0.0, -1e5, 1e-15},
        {"dry faces: surface below the bottoms", -1.0, 3e-4, 4e-4, 0.0, 0.0},
        {"dry faces: flat surface below the bottoms", -1.0, 0.0, 0.0, 0.0, 0.0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        DwArea ar(test::cartesian_mesh(4, 3, 20.0, 20.0));
        const Array1<double> w = ar.field([&](double x, double y) { return k.level + k.a * x + k.b * y; });
        gridbathstate::updatefacestate(ar.c.facestate, w);
        // full grid: a zero g-term is -0.0
        solvercoeffdw::computefacegtermall(ar.c, w, false, nullptr);
        // partial grid of every cell: the same values, a zero g-term is +0.0
        std::vector<int32_t> all;
        for (int32_t i = 1; i <= ar.g().ncells; ++i) all.push_back(i);
        const auto pg = test::edge_partial(ar.g(), all);
        solvercoeffdw::SolverCoeffDW& c = ar.c;
        const Array1<double> full = c.gterm;
        c.gterm.fill(7.0);
        solvercoeffdw::computefacegtermall(c, w, true, &pg);
        for (int32_t f = 1; f <= ar.g().nfaces; ++f) {
            if (!ar.interior_face(f)) continue;
            EXPECT_REL(full(f), k.expected, k.tol) << "face " << f;
            EXPECT_REL(c.gterm(f), k.expected, k.tol) << "face " << f;
            if (k.expected == 0.0) {
                EXPECT_TRUE(std::signbit(full(f))) << "face " << f;
                EXPECT_FALSE(std::signbit(c.gterm(f))) << "face " << f;
            }
        }
    }
}

TEST(DwGterm, NeverPositiveAndPartialGridLeavesOtherFaces) {
    DwArea ar(test::triangle_mesh(4, 4, 10.0, 1));
    const Array1<double> w = test::random_array(ar.g().ncells, 11, 4.0, 6.0);
    gridbathstate::updatefacestate(ar.c.facestate, w);
    solvercoeffdw::computefacegtermall(ar.c, w, false, nullptr);
    for (int32_t f = 1; f <= ar.g().nfaces; ++f) EXPECT_LE(ar.c.gterm(f), 0.0) << "face " << f;

    const Array1<double> g0 = ar.c.gterm, gn0 = ar.c.gradn, gt0 = ar.c.gradt;
    const auto pg = test::edge_partial(ar.g(), {1, 2, 3, 9, 10});
    const Array1<double> w2 = test::random_array(ar.g().ncells, 12, 4.0, 6.0);
    solvercoeffdw::computefacegtermall(ar.c, w2, true, &pg);
    int32_t changed = 0;
    for (int32_t f = 1; f <= ar.g().nfaces; ++f) {
        if (pg.facemap(f) > 0) {
            changed += ar.c.gterm(f) != g0(f);
            continue;
        }
        EXPECT_EQ(ar.c.gterm(f), g0(f)) << "face " << f;
        EXPECT_EQ(ar.c.gradn(f), gn0(f)) << "face " << f;
        EXPECT_EQ(ar.c.gradt(f), gt0(f)) << "face " << f;
    }
    EXPECT_GT(changed, 0);
}

// A face whose start-of-step surface W0 is level takes its g-term from the iterate W, no
// steeper than that of the slope 1e-10 (-1e5); a face with a W0 gradient keeps the g-term of
// W0, a dry face stays 0, and over a partial grid the faces outside it keep what they held.
// Truth: -1/sqrt(|grad W|) of the planes W (exact for the face operators at interior faces).
TEST(DwGterm, LevelFacesTakeTheGradientOfTheIterate) {
    const double g_plane = -44.721359549995796;  // -1/sqrt(5e-4)
    const struct {
        const char* name;
        double level0, a0;  // W0 = level0 + a0 x
        double a, b;        // W = 5 + a x + b y
        double expected;
    } cases[] = {
        {"level W0, sloped iterate", 5.0, 0.0, 3e-4, 4e-4, g_plane},
        {"level W0, level iterate", 5.0, 0.0, 0.0, 0.0, -1e5},
        {"level W0, iterate with a round-off gradient", 5.0, 0.0, 1e-15, 0.0, -1e5},
        {"sloped W0 keeps its own g-term", 5.0, 1e-2, 3e-4, 4e-4, -10.0},
        {"dry W0 stays 0", -1.0, 0.0, 3e-4, 4e-4, 0.0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        DwArea ar(test::cartesian_mesh(4, 3, 20.0, 20.0));
        const Array1<double> w0 = ar.field([&](double x, double) { return k.level0 + k.a0 * x; });
        const Array1<double> w = ar.field([&](double x, double y) { return 5.0 + k.a * x + k.b * y; });
        gridbathstate::updatefacestate(ar.c.facestate, w0);
        solvercoeffdw::computefacegtermall(ar.c, w0, false, nullptr);
        solvercoeffdw::computefacegtermlevel(ar.c, w, false, nullptr);
        for (int32_t f = 1; f <= ar.g().nfaces; ++f) {
            if (!ar.interior_face(f)) continue;
            EXPECT_REL(ar.c.gterm(f), k.expected, 1e-9) << "face " << f;
        }
    }
    // over a partial grid: its faces take the iterate's g-term, the others keep theirs
    DwArea ar(test::cartesian_mesh(4, 3, 20.0, 20.0));
    const Array1<double> w0 = ar.field([](double, double) { return 5.0; });
    const Array1<double> w = ar.field([](double x, double y) { return 5.0 + 3e-4 * x + 4e-4 * y; });
    gridbathstate::updatefacestate(ar.c.facestate, w0);
    const auto pg = test::edge_partial(ar.g(), {1, 2, 5, 6});
    ASSERT_GT(pg.nfaces, 0);
    ar.c.gterm.fill(7.0);
    solvercoeffdw::computefacegtermall(ar.c, w0, true, &pg);
    solvercoeffdw::computefacegtermlevel(ar.c, w, true, &pg);
    for (int32_t f = 1; f <= ar.g().nfaces; ++f) {
        if (pg.facemap(f) > 0) {
            EXPECT_REL(ar.c.gterm(f), g_plane, 1e-9) << "face " << f;
        } else {
            EXPECT_EQ(ar.c.gterm(f), 7.0) << "face " << f;
        }
    }
}

TEST(DwOuterUpdate, ResultsDoNotDependOnTheIterationCount) {
    DwArea ar(test::triangle_mesh(3, 3, 10.0));
    const Array1<double> w0 = test::random_array(ar.g().ncells, 3, 4.0, 6.0);
    const Array1<double> w = test::random_array(ar.g().ncells, 4, 4.0, 6.0);
    ar.outer(w0, w, false);
    const Array1<double> g1 = ar.c.gterm, b1 = ar.b, a1 = ar.a.a;
    ar.outer(w0, w, true);
    EXPECT_TRUE(g1 == ar.c.gterm);
    EXPECT_TRUE(b1 == ar.b);
    EXPECT_TRUE(a1 == ar.a.a);
}

// Edge faces of the partial grid get the theta-weighted face flow K g (theta dW + (1 -
// theta) dW0) once; set flows and faces of other map values are never touched.
TEST(DwEdgeFlows, SetOnceFromTheIterateAndKeptAfterwards) {
    DwArea ar(test::cartesian_mesh(4, 1, 10.0, 10.0));
    const Array1<double> w0 = ar.field([](double x, double) { return 5.0 - 1e-3 * x; });
    const Array1<double> w = ar.field([](double x, double) { return 5.0 - 3e-3 * x; });
    ar.set_theta(0.75);
    gridbathstate::updatefacestate(ar.c.facestate, w0);
    solvercoeffdw::computefacegtermall(ar.c, w0, false, nullptr);
    // cells 1 and 2 (x = 5, 15): the face between 2 and 3 is an edge face
    auto pg = test::edge_partial(ar.g(), {1, 2});
    ar.pgs.level = 1;
    ar.pgs.current = &pg;
    int32_t edge = 0, kept = 0;
    for (int32_t f = 1; f <= ar.g().nfaces; ++f) {
        if (pg.facemap(f) != -1) continue;
        if (ar.g().faceleftcell(f) == 2 && ar.g().facerightcell(f) == 3) edge = f;
        else kept = f;
    }
    ASSERT_NE(edge, 0);
    ASSERT_NE(kept, 0);
    ar.pgs.face_flows(kept) = 42.0;
    solvercoeffdw::computebcfaceprtflowsdw(ar.c, ar.ctl, w0, w, ar.pgs);
    const double k = ar.c.facestate.faceconv(edge), g = -1.0 / std::sqrt(1e-3);
    EXPECT_REL(ar.pgs.face_flows(edge), k * g * (0.75 * -3e-3 + 0.25 * -1e-3), 1e-9);
    EXPECT_GT(ar.pgs.face_flows(edge), 0.0);  // the surface falls along the normal
    EXPECT_EQ(ar.pgs.face_flows(kept), 42.0);
    for (int32_t f = 1; f <= ar.g().nfaces; ++f) {
        if (pg.facemap(f) != -1) {
            EXPECT_EQ(ar.pgs.face_flows(f), solverpartialgrid::unset_flow) << "face " << f;
        }
    }
    // a later iterate changes nothing already set
    const double first = ar.pgs.face_flows(edge);
    solvercoeffdw::computebcfaceprtflowsdw(ar.c, ar.ctl, w0, w0, ar.pgs);
    EXPECT_EQ(ar.pgs.face_flows(edge), first);
}

}  // namespace
}  // namespace wep
