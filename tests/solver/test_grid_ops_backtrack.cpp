// Back-tracking walks. Truth: under a uniform velocity the foot of a walk is the start
// point minus velocity times time (and lies in the end cell); exits through the perimeter
// happen after distance / speed; hand-built velocity fields for vanishing directions and
// for a walk that would never end.
#include <gtest/gtest.h>

#include <cmath>

#include "solver/backtrack.h"
#include "solver/grid_interp.h"
#include "test_grid_ops_fixture.h"
#include "test_util.h"

using namespace wep;
using namespace wep::test;
using advection::WalkResult;

namespace {

struct Walks : OpsMesh {
    advection::Advection adv;
    Array1<double> u, v;
    Walks(const TestMesh& m, const std::string& n) : OpsMesh(m, n), u(g().nfacepoints), v(g().nfacepoints) {
        advection::initadvectiongeom(adv, g(), b());
        advection::initadvectionvels(adv, u, v);
    }
    void uniform(double u0, double v0) {
        u.fill(u0);
        v.fill(v0);
    }
    std::pair<double, double> point(int32_t node, int32_t face, double t) const {
        if (node > 0) return {g().facepointx(node), g().facepointy(node)};
        const int32_t a = g().facepointa(face), b = g().facepointb(face);
        return {g().facepointx(a) + t * (g().facepointx(b) - g().facepointx(a)),
                g().facepointy(a) + t * (g().facepointy(b) - g().facepointy(a))};
    }
    std::pair<double, double> foot(const WalkResult& r) const {
        const auto [x1, y1] = point(r.node1, r.face1, r.t1);
        const auto [x2, y2] = point(r.node2, r.face2, r.t2);
        return {x1 + r.weight * (x2 - x1), y1 + r.weight * (y2 - y1)};
    }
    // The point lies in the (convex) real cell c, or on its boundary.
    bool inside(int32_t c, double x, double y) const {
        const auto nodes = gridgeometry::getccwnodesaroundcell(g(), c);
        for (int32_t k = 1; k <= nodes.size(); ++k) {
            const int32_t a = nodes(k), b = nodes(k < nodes.size() ? k + 1 : 1);
            const double ex = g().facepointx(b) - g().facepointx(a), ey = g().facepointy(b) - g().facepointy(a);
            if (ex * (y - g().facepointy(a)) - ey * (x - g().facepointx(a)) < -1e-9) return false;
        }
        return true;
    }
    int32_t face_at(double x, double y) const {  // the face whose midpoint is (x, y)
        for (int32_t f = 1; f <= g().nfaces; ++f)
            if (std::fabs(mid_x(f) - x) < 1e-12 && std::fabs(mid_y(f) - y) < 1e-12) return f;
        ADD_FAILURE() << "no face at " << x << ", " << y;
        return 1;
    }
    int32_t node_at(double x, double y) const {
        for (int32_t p = 1; p <= g().nfacepoints; ++p)
            if (std::fabs(g().facepointx(p) - x) < 1e-12 && std::fabs(g().facepointy(p) - y) < 1e-12) return p;
        ADD_FAILURE() << "no face point at " << x << ", " << y;
        return 1;
    }
};

}  // namespace

// Uniform velocity over several cells: the foot is the start point minus velocity x time,
// inside the end cell, with no time left. Cases include paths through face points
// (vertex hits), a path along a diagonal face, and starts at a face point.
TEST(Backtrack, UniformVelocityFootOverManyCells) {
    struct Case {
        const char* what;
        TestMesh mesh;
        double x0, y0;  // start: a face midpoint, or a face point when at_node
        bool at_node;
        double u0, v0, time;
    };
    const Case cases[] = {
        {"squares, generic", cartesian_mesh(8, 8), 5.0, 4.5, false, 0.37, 0.23, 9.0},
        {"rectangles, generic", cartesian_mesh(6, 5, 3.0, 1.5, -2.0, 1.0, 1), 7.0, 4.75, false, -0.8, 0.31, 6.0},
        {"triangles, generic", triangle_mesh(8, 8), 4.5, 5.0, false, 0.41, 0.17, 8.5},
        {"rotated triangles, generic", triangle_mesh(8, 7, 1.0, 2), 3.5, 3.0, false, -0.33, -0.29, 7.0},
        {"fan, generic", fan_mesh(7, 10.0, 3), 0.0, 0.0, true, 0.9, -0.4, 4.0},
        {"squares, through face points", cartesian_mesh(8, 8), 3.5, 6.0, false, 0.5, 1.0, 4.5},
        {"triangles, along a diagonal face", triangle_mesh(8, 8), 6.0, 6.0, true, 1.0, 1.0, 3.7},
        {"squares, from a face point", cartesian_mesh(8, 8), 4.0, 4.0, true, 0.61, 0.44, 5.0},
        {"triangles, from a face point against the diagonal", triangle_mesh(8, 8), 2.0, 2.0, true, -1.0, -1.0, 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Walks w(c.mesh, c.what);
        w.uniform(c.u0, c.v0);
        WalkResult r;
        double time = c.time;
        if (c.at_node) {
            advection::advfromnode(w.adv, w.node_at(c.x0, c.y0), time, -c.u0, -c.v0, r);
        } else {
            const int32_t f = w.face_at(c.x0, c.y0);
            advection::advfromedge(w.adv, f, 0.5, time, -c.u0, -c.v0, r);
        }
        ASSERT_GE(r.endcell, 1);
        ASSERT_FALSE(w.is_virtual(r.endcell));
        const auto [x, y] = w.foot(r);
        EXPECT_ABS(x, c.x0 - c.u0 * c.time, 1e-9);
        EXPECT_ABS(y, c.y0 - c.v0 * c.time, 1e-9);
        EXPECT_TRUE(w.inside(r.endcell, x, y));
        EXPECT_EQ(time, 0.0);
    }
}

// Leaving the mesh: the walk ends on the perimeter face it crosses, with the virtual cell
// as end cell and weight 0, after (distance / speed) of its time; a start on a perimeter
// face pointing out ends at once with the time unchanged.
TEST(Backtrack, ExitThroughThePerimeter) {
    Walks w(cartesian_mesh(5, 4), "squares");
    w.uniform(0.5, 0.0);  // the walk moves in -x
    WalkResult r;
    double time = 100.0;
    advection::advfromedge(w.adv, w.face_at(3.0, 2.5), 0.5, time, -0.5, 0.0, r);
    ASSERT_GE(r.endcell, 1);
    EXPECT_TRUE(w.is_virtual(r.endcell));
    EXPECT_EQ(r.weight, 0.0);
    EXPECT_EQ(r.node2, 0);
    EXPECT_EQ(r.face2, w.face_at(0.0, 2.5));
    const auto [x, y] = w.foot(r);
    EXPECT_ABS(x, 0.0, 1e-12);
    EXPECT_ABS(y, 2.5, 1e-12);
    EXPECT_ABS(time, 100.0 - 3.0 / 0.5, 1e-9);

    // Start on the perimeter face x = 5, moving out of the mesh.
    const int32_t f = w.face_at(5.0, 1.5);
    time = 7.0;
    WalkResult s;
    advection::advfromedge(w.adv, f, 0.25, time, 1.0, 0.0, s);
    EXPECT_EQ(s.endcell, w.g().facerightcell(f));
    EXPECT_EQ(s.face1, f);
    EXPECT_EQ(s.face2, f);
    EXPECT_EQ(s.t1, 0.25);
    EXPECT_EQ(s.t2, 0.25);
    EXPECT_EQ(s.weight, 0.0);
    EXPECT_EQ(time, 7.0);
}

// Short times: a time shorter than the first exit ends in the start cell with weight =
// time / time to the exit; a time exactly equal to it crosses and ends in the next cell
// with weight 0.
TEST(Backtrack, TimeRunsOutInACell) {
    Walks w(cartesian_mesh(5, 4), "squares");
    w.uniform(1.0, 0.0);
    const int32_t f = w.face_at(3.0, 2.5);
    WalkResult r;
    double time = 0.25;
    advection::advfromedge(w.adv, f, 0.5, time, -1.0, 0.0, r);
    EXPECT_EQ(r.endcell, w.g().faceleftcell(f));
    EXPECT_EQ(r.face2, w.face_at(2.0, 2.5));
    EXPECT_ABS(r.weight, 0.25, 1e-15);
    EXPECT_EQ(time, 0.0);

    WalkResult e;
    time = 1.0;
    advection::advfromedge(w.adv, f, 0.5, time, -1.0, 0.0, e);
    EXPECT_EQ(e.face1, w.face_at(2.0, 2.5));
    EXPECT_EQ(e.weight, 0.0);
    EXPECT_EQ(e.endcell, w.g().faceleftcell(w.face_at(2.0, 2.5)));
    EXPECT_EQ(time, 0.0);
}

// Vanishing directions give end cell 0: at the start (other outputs untouched), at a face
// crossing whose interpolated velocity vanishes, and at a face point without velocity.
TEST(Backtrack, VanishingVelocity) {
    Walks w(cartesian_mesh(5, 4), "squares");
    WalkResult r;
    r.node1 = r.node2 = r.face1 = r.face2 = -7;
    r.t1 = r.t2 = r.weight = -7.0;
    r.endcell = 99;
    double time = 3.0;
    advection::advfromedge(w.adv, 1, 0.5, time, 1e-7, 0.0, r);
    EXPECT_EQ(r.endcell, 0);
    EXPECT_EQ(r.node1, -7);
    EXPECT_EQ(r.face1, -7);
    EXPECT_EQ(r.weight, -7.0);
    EXPECT_EQ(time, 3.0);

    // Still water everywhere but the start direction: the first crossing stops the walk.
    WalkResult c;
    time = 10.0;
    advection::advfromedge(w.adv, w.face_at(3.0, 2.5), 0.5, time, -1.0, 0.0, c);
    EXPECT_EQ(c.endcell, 0);
    EXPECT_ABS(time, 9.0, 1e-12);
    WalkResult n;
    time = 10.0;
    advection::advfromnode(w.adv, w.node_at(2.0, 2.0), time, 0.0, 0.0, n);
    EXPECT_EQ(n.endcell, 0);
}

// A velocity field that turns the path back at both faces of one cell would walk forever:
// the walk ends at the segment cap in that cell, second point = first point, weight 0;
// the first such walk of a run sends one host line, later ones none.
TEST(Backtrack, WalkCap) {
    Walks w(cartesian_mesh(3, 1), "squares");
    for (int32_t p = 1; p <= w.g().nfacepoints; ++p) {
        const double x = w.g().facepointx(p);
        w.u(p) = x == 1.0 ? -1.0 : (x == 2.0 ? 1.0 : 0.0);  // directions point into the middle cell
    }
    const int32_t f = w.face_at(2.0, 0.5);
    const int64_t before = advection::walkcaphits();
    CaptureOutput out;
    for (int walk = 0; walk < 2; ++walk) {
        WalkResult r;
        double time = 1.0e6;
        advection::advfromedge(w.adv, f, 0.5, time, -1.0, 0.0, r);
        EXPECT_EQ(r.endcell, w.g().faceleftcell(f));
        EXPECT_EQ(r.weight, 0.0);
        EXPECT_EQ(r.face2, r.face1);
        EXPECT_EQ(r.t2, r.t1);
        EXPECT_GT(time, 1.0e6 - 10001.0);
        EXPECT_LT(time, 1.0e6 - 9998.0);
    }
    EXPECT_EQ(advection::walkcaphits(), before + 2);
    const std::string text = out.text();
    const auto first = text.find("back-tracking walk reached 10000 segments");
    EXPECT_EQ(first == std::string::npos, before != 0) << text;
    if (first != std::string::npos) {
        EXPECT_EQ(text.find("back-tracking", first + 1), std::string::npos);
    }
}

// Random face-point velocities, a walk from every face of every fixture mesh: each walk
// ends, with an end cell of the mesh (or 0) and a remaining time within [0, T].
TEST(Backtrack, TerminatesOnEveryFixtureMesh) {
    for (const auto& [name, m] : fixture_meshes()) {
        SCOPED_TRACE(name);
        Walks w(m, name);
        w.u = random_array(w.g().nfacepoints, 31, -2.0, 2.0);
        w.v = random_array(w.g().nfacepoints, 32, -2.0, 2.0);
        advection::initadvectionvels(w.adv, w.u, w.v);
        for (int32_t f = 1; f <= w.g().nfaces; ++f) {
            WalkResult r;
            double time = 50.0;
            double wx = 0, wy = 0;
            gridgeometry::neglininterpface2(w.g(), f, 0.3, w.u, w.v, wx, wy);
            advection::advfromedge(w.adv, f, 0.3, time, wx, wy, r);
            EXPECT_GE(r.endcell, 0);
            EXPECT_LE(r.endcell, w.g().ncells);
            EXPECT_GE(time, 0.0);
            EXPECT_LE(time, 50.0);
            EXPECT_GE(r.weight, 0.0);
            EXPECT_LE(r.weight, 1.0);
        }
    }
}
