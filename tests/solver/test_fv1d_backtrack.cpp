// Back-tracking along the 1D finite-volume grid: exact translation of a linear face field
// within a reach, stops at reach ends, storage areas and still faces, the junction split,
// the slot limit and the bound on crossings (truth: hand values and the linear field).
#include <gtest/gtest.h>

#include "solver/fv1d_backtrack.h"
#include "solver/fv1d_builder.h"
#include "test_util.h"

namespace wep {
namespace {

using namespace gridgeometry1d;
using advection1d::TrackResults;
using test::fv1d_network;
using test::fv1d_reach;

struct Tracker {
    GridGeometry1D g;
    Array1<double> celllen, facevel, facesplit;
    Array2<double> junclen;
    advection1d::Advection1D adv;
    explicit Tracker(fv1d_network net, double vel = 2.0) {
        test::build(g, net);
        celllen.allocate(g.ncells);
        for (int k = 1; k <= g.ncells; ++k) celllen(k) = g.celltype(k) == -4 ? g.celllength_chan(k) : 0.0;
        junclen.allocate(8, std::max(g.njunctions, 1));
        for (int j = 1; j <= g.njunctions; ++j)
            for (int b = 1; b <= g.junctions(j).nbranches; ++b) junclen(b, j) = g.junctions(j).branchlength_chan(b);
        facevel.allocate(g.nxsfaces);
        facevel.fill(vel);
        facesplit = facevel;
        advection1d::initadvectiongeom(adv, g);
        advection1d::initadvectionvels(adv, celllen, junclen, facevel, facesplit);
    }
    // The tracked value of the face field phi from face i over dt.
    double value(const TrackResults& r, const Array1<double>& phi) const {
        double s = 0.0;
        for (int k = 1; k <= r.wts.size() && r.wts(k) > 0.0; ++k) {
            if (r.cells(k) == 0) continue;
            auto b = [&](int32_t m) { return r.bary(m, k); };
            s += r.wts(k) * baryinterpcell(g, r.cells(k), b, phi);
        }
        return s;
    }
};

double bt_weight_sum(const TrackResults& r) {
    double s = 0.0;
    for (int k = 1; k <= r.wts.size(); ++k) s += r.wts(k) > 0.0 ? r.wts(k) : 0.0;
    return s;
}

fv1d_network bt_reach(int n, double len) {
    fv1d_network net;
    fv1d_reach r;
    r.cell_length.assign(n, len);
    net.reaches = {r};
    return net;
}

TEST(Fv1dBacktrack, LinearFieldTranslatesExactlyWithinAReach) {
    Tracker t(bt_reach(8, 100.0));
    // face f at station 100 (f - 1); phi linear in the station
    Array1<double> phi(t.g.nxsfaces);
    for (int f = 1; f <= t.g.nxsfaces; ++f) phi(f) = 3.0 + 0.25 * 100.0 * (f - 1);
    const struct { int face; double dt; double back; } cases[] = {
        {5, 10.0, 20.0},    // inside the first cell: 0.8 entry face, 0.2 the other
        {5, 130.0, 260.0},  // across two cells, 60 ft into the third
        {9, 7.5, 15.0},     // from the last cross section
        {5, 50.0, 100.0},   // exactly the crossing time: at the next cell's entry face
    };
    for (const auto& c : cases) {
        TrackResults r;
        r.clear();
        double tleft = c.dt;
        EXPECT_EQ(advection1d::advfromface(t.adv, c.face, tleft, -t.facevel(c.face), r, 1.0), 0);
        EXPECT_EQ(tleft, 0.0);
        EXPECT_REL(bt_weight_sum(r), 1.0, 1e-14);
        const double s = 100.0 * (c.face - 1) - c.back;
        EXPECT_REL(t.value(r, phi), 3.0 + 0.25 * s, 1e-13) << c.face << " " << c.dt;
    }
    TrackResults r;
    r.clear();
    double tleft = 10.0;
    advection1d::advfromface(t.adv, 5, tleft, -2.0, r, 1.0);
    EXPECT_EQ(r.cells(1), t.g.facecell_us(5));
    EXPECT_REL(r.bary(1, 1), 0.8, 1e-14);  // the cell's downstream face is the entry face
    EXPECT_REL(r.bary(2, 1), 0.2, 1e-14);
}

TEST(Fv1dBacktrack, Stops) {
    Tracker t(bt_reach(3, 100.0));
    // a long time reaches the upstream end cell: weight 1 on its face
    TrackResults r;
    r.clear();
    double tleft = 1e6;
    advection1d::advfromface(t.adv, 3, tleft, -2.0, r, 1.0);
    EXPECT_EQ(tleft, 0.0);
    EXPECT_EQ(r.cells(1), t.g.facecell_us(1));
    EXPECT_EQ(t.g.celltype(r.cells(1)), -3);
    EXPECT_EQ(r.bary(1, 1), 1.0);
    EXPECT_EQ(r.wts(2), 0.0);
    // no velocity at the start face: (w0, cell 0)
    r.clear();
    tleft = 5.0;
    advection1d::advfromface(t.adv, 2, tleft, 0.0, r, 0.7);
    EXPECT_EQ(tleft, 0.0);
    EXPECT_EQ(r.wts(1), 0.7);
    EXPECT_EQ(r.cells(1), 0);
    // a still face on the way: cell 0
    t.facevel(2) = 0.0;
    r.clear();
    tleft = 80.0;
    advection1d::advfromface(t.adv, 3, tleft, -2.0, r, 1.0);
    EXPECT_EQ(r.cells(1), 0);
    EXPECT_EQ(r.wts(1), 1.0);
}

// Reaches 1 and 2 flow into junction 1, reach 3 leaves it; all cells and branches 100 ft.
fv1d_network bt_y() {
    fv1d_network net;
    net.njunctions = 1;
    net.branch_length = {100.0};
    fv1d_reach r1, r2, r3;
    r1.cell_length = {100.0, 100.0};
    r1.ds_junction = 1;
    r2.cell_length = {100.0, 100.0};
    r2.ds_junction = 1;
    r3.cell_length = {100.0, 100.0};
    r3.us_junction = 1;
    net.reaches = {r1, r2, r3};
    return net;
}

TEST(Fv1dBacktrack, JunctionSplitsOverTheInflowingBranches) {
    Tracker t(bt_y());
    const auto& j = t.g.junctions(1);
    const int out_face = t.g.junctions(1).branchface(3);  // reach 3's first face
    ASSERT_EQ(j.branchorien(3), 1);
    // from reach 3's first face: 100 ft of branch, then 50 ft into each inflowing branch
    TrackResults r;
    r.clear();
    double tleft = 75.0;
    advection1d::advfromface(t.adv, out_face, tleft, -2.0, r, 1.0);
    EXPECT_REL(bt_weight_sum(r), 1.0, 1e-14);
    for (int k = 1; k <= 2; ++k) {
        EXPECT_REL(r.wts(k), 0.5, 1e-14);
        EXPECT_EQ(r.cells(k), 1);
        // 50 ft from the centre = 50 ft from the branch face: half its face, the rest shared
        const int b = k;  // branches 1 and 2 in branch order
        EXPECT_REL(r.bary(b, k), 0.5 + 0.5 / 3.0, 1e-14);
        EXPECT_REL(r.bary(3 - b, k), 0.5 / 3.0, 1e-14);
        EXPECT_REL(r.bary(3, k), 0.5 / 3.0, 1e-14);
    }
    // unequal shares follow |facesplit|; a branch at a right angle gets nothing
    t.facesplit(j.branchface(1)) = 3.0;
    t.facesplit(j.branchface(2)) = 1.0;
    t.g.junctions(1).branchnormal_x(2) = 1.0;
    t.g.junctions(1).branchnormal_y(2) = 0.0;
    r.clear();
    tleft = 75.0;
    advection1d::advfromface(t.adv, out_face, tleft, -2.0, r, 1.0);
    EXPECT_REL(r.wts(1), 0.75, 1e-14);
    EXPECT_EQ(r.wts(2), 0.0);
    // no branch flows in (both inflowing reaches run backwards): cell 0
    t.facesplit(j.branchface(1)) = -1.0;
    t.facesplit(j.branchface(2)) = -1.0;
    r.clear();
    tleft = 75.0;
    advection1d::advfromface(t.adv, out_face, tleft, -2.0, r, 1.0);
    EXPECT_EQ(r.cells(1), 0);
    EXPECT_EQ(r.wts(1), 1.0);
}

TEST(Fv1dBacktrack, SlotLimitAndCrossingBound) {
    // more results than slots: the extra ones are dropped, the recorded ones kept
    Tracker t(bt_y());
    TrackResults r(1);
    r.clear();
    double tleft = 75.0;
    advection1d::advfromface(t.adv, t.g.junctions(1).branchface(3), tleft, -2.0, r, 1.0);
    EXPECT_REL(r.wts(1), 0.5, 1e-14);
    // a loop of two junctions joined by two reaches of no length: the tracking is cut
    fv1d_network loop;
    loop.njunctions = 2;
    loop.branch_length = {0.0, 0.0};
    fv1d_reach a, b;
    a.cell_length = {0.0};
    a.us_junction = 1;
    a.ds_junction = 2;
    b.cell_length = {0.0};
    b.us_junction = 2;
    b.ds_junction = 1;
    loop.reaches = {a, b};
    Tracker l(loop, 1.0);
    TrackResults rl;
    rl.clear();
    tleft = 10.0;
    EXPECT_EQ(advection1d::advfromface(l.adv, 2, tleft, -1.0, rl, 1.0), 1);
    EXPECT_EQ(rl.cells(1), 0);
    EXPECT_REL(rl.wts(1), 1.0, 1e-14);
}

}  // namespace
}  // namespace wep
