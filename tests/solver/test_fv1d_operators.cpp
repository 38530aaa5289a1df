// Face gradients, face Laplacians and equivalent lengths of the 1D finite-volume grid on
// uniform reaches and at a junction (truth: hand values and closed forms of linear and
// quadratic fields).
#include <gtest/gtest.h>

#include "core/run_stop.h"
#include "solver/fv1d_bath_state.h"
#include "solver/fv1d_builder.h"
#include "solver/fv1d_equiv_length.h"
#include "solver/fv1d_face_gradient.h"
#include "solver/fv1d_face_laplace.h"
#include "test_util.h"

namespace wep {
namespace {

using namespace gridgeometry1d;
using test::fv1d_network;
using test::fv1d_reach;

// One reach of n cells of length len between two end cells; overbanks ratio x len.
fv1d_network ops_reach(int n, double len, double ratio) {
    fv1d_network net;
    fv1d_reach r;
    r.cell_length.assign(n, len);
    r.overbank_ratio = ratio;
    net.reaches = {r};
    return net;
}

// Two reaches join at junction 1 and a third leaves it (branch length 100).
fv1d_network ops_y() {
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

TEST(Fv1dFaceGradient, HandValuesLayoutAndWetRule) {
    fv1d_network net = ops_reach(4, 100.0, 2.0);
    GridGeometry1D g;
    test::build(g, net);
    facegradient1d::FaceGradient1D grad;
    facegradient1d::initfacegrad(grad, g);
    ASSERT_EQ(facegradient1d::getgradnzbound(g), 2 * g.nxsfaces);
    // row layout: two entries, columns ascending, the three matrices in the same slots
    for (int i = 1; i <= g.nxsfaces; ++i) {
        ASSERT_EQ(grad.chan.ia(i), 2 * i - 1);
        const int a = g.facecell_ds(i), b = g.facecell_us(i);
        EXPECT_EQ(grad.chan.ja(2 * i - 1), std::min(a, b));
        EXPECT_EQ(grad.chan.ja(2 * i), std::max(a, b));
        EXPECT_EQ(grad.floodl.ja.data(), grad.chan.ja.data());
    }
    // interior face 3: cells of 100 ft; x(downstream cell) = 10, x(upstream cell) = 9
    Array1<double> x(g.ncells);
    x.fill(0.0);
    x(g.facecell_ds(3)) = 10.0;
    x(g.facecell_us(3)) = 9.0;
    EXPECT_REL(facegradient1d::computefacegradchan(grad, x, 3), 0.01, 1e-14);
    EXPECT_REL(facegradient1d::computefacegradfloodl(grad, x, 3), 0.005, 1e-14);  // overbank length 200
    std::swap(x(g.facecell_ds(3)), x(g.facecell_us(3)));
    EXPECT_REL(facegradient1d::computefacegradchan(grad, x, 3), -0.01, 1e-14);
    // end face 1: only the interior cell's half length (50 ft) counts
    Array1<double> y(g.ncells);
    y.fill(0.0);
    y(g.facecell_ds(1)) = 1.0;
    EXPECT_REL(facegradient1d::computefacegradchan(grad, y, 1), 1.0 / 50.0, 1e-14);
    // a constant field has no gradient anywhere; the wet threshold is inclusive
    Array1<double> c(g.ncells), outc(g.nxsfaces), outl(g.nxsfaces), outr(g.nxsfaces);
    c.fill(7.5);
    facegradient1d::computefacegradall(grad, c, outc, outl, outr);
    for (int i = 1; i <= g.nxsfaces; ++i) {
        EXPECT_EQ(outc(i), 0.0);
        EXPECT_EQ(outl(i), 0.0);
        EXPECT_EQ(outr(i), 0.0);
    }
    Array1<double> wetc(g.nxsfaces), wetl(g.nxsfaces), wetr(g.nxsfaces);
    wetc.fill(1.0);
    wetl.fill(1e-10);
    wetr.fill(1.0000001e-10);
    EXPECT_EQ(facegradient1d::computefacewetgradfloodl(grad, x, wetl, 3), 0.0);
    EXPECT_NE(facegradient1d::computefacewetgradfloodr(grad, x, wetr, 3), 0.0);
    facegradient1d::computefacewetgradall(grad, x, wetc, wetl, wetr, outc, outl, outr);
    EXPECT_REL(outc(3), -0.01, 1e-14);
    EXPECT_EQ(outl(3), 0.0);
    EXPECT_REL(outr(3), -0.005, 1e-14);
    facegradient1d::deallocatefacegrad(grad);
}

TEST(Fv1dFaceGradient, ZeroDualLengths) {
    // overbanks of no length: their coefficients are 0, the channel's are not
    fv1d_network net = ops_reach(3, 100.0, 0.0);
    GridGeometry1D g;
    test::build(g, net);
    facegradient1d::FaceGradient1D grad;
    facegradient1d::initfacegrad(grad, g);
    Array1<double> x(g.ncells);
    for (int k = 1; k <= g.ncells; ++k) x(k) = k;
    const std::array<double, 3> r = facegradient1d::computefacegrad(grad, x, 2);
    EXPECT_TRUE(std::isfinite(r[0]));
    EXPECT_NE(r[0], 0.0);
    EXPECT_EQ(r[1], 0.0);
    EXPECT_EQ(r[2], 0.0);
    // a face with no length in any sub-section stops the build
    g.celllength_chan(g.facecell_ds(2)) = 0.0;
    g.celllength_chan(g.facecell_us(2)) = 0.0;
    EXPECT_THROW(facegradient1d::initfacegrad(grad, g), RunStop);
}

TEST(Fv1dFaceLaplace, QuadraticFieldConstantFieldAndStructure) {
    fv1d_network net = ops_reach(5, 100.0, 1.0);
    GridGeometry1D g;
    test::build(g, net);
    facelaplace1d::FaceLaplace1D lap;
    facelaplace1d::initfacelaplace(lap, g);
    // capacity: 6 faces + 5 interior cells x 2
    EXPECT_EQ(facelaplace1d::getmatrixlaplacenz(g), 6 + 10);
    // faces 1..6 at stations 0, 100, ..., 500 (downstream); x = s^2 has second difference 2
    Array1<double> x(g.nxsfaces), out(g.nxsfaces);
    for (int f = 1; f <= 6; ++f) x(f) = (100.0 * (f - 1)) * (100.0 * (f - 1));
    for (int f = 2; f <= 5; ++f) {
        EXPECT_EQ(lap.chan.ia(f + 1) - lap.chan.ia(f), 3);
        EXPECT_REL(facelaplace1d::computelaplacianchan(lap, x, f), 2.0, 1e-12);
    }
    // end face: only the interior cell contributes (zero-gradient end), dual length 50
    EXPECT_EQ(lap.chan.ia(2) - lap.chan.ia(1), 2);
    EXPECT_REL(facelaplace1d::computelaplacianchan(lap, x, 1), (x(2) - x(1)) / 100.0 / 50.0, 1e-12);
    x.fill(3.0);
    facelaplace1d::computelaplacianchanall(lap, out, x);
    for (int f = 1; f <= 6; ++f) EXPECT_ABS(out(f), 0.0, 1e-15);
}

TEST(Fv1dFaceLaplace, JunctionMeanAndIsolatedFace) {
    fv1d_network net = ops_y();
    // a fourth reach of a single cross section between two end cells: no neighbours
    fv1d_reach lone;
    net.reaches.push_back(lone);
    GridGeometry1D g;
    test::build(g, net);
    facelaplace1d::FaceLaplace1D lap;
    facelaplace1d::initfacelaplace(lap, g);
    const auto& j = g.junctions(1);
    ASSERT_EQ(j.nbranches, 3);
    Array1<double> x(g.nxsfaces);
    x.fill(0.0);
    for (int b = 1; b <= 3; ++b) x(j.branchface(b)) = b;
    // branch face of value 1: junction part ((1+2+3)/3 - 1)/100 = 0.01; its reach side sees
    // the neighbouring face (value 0): (0 - 1)/100; both over the dual length 100 + 50
    const int f1 = j.branchface(1);
    EXPECT_EQ(lap.chan.ia(f1 + 1) - lap.chan.ia(f1), 3 + 1);
    EXPECT_ABS(facelaplace1d::computelaplacianchan(lap, x, f1), 0.0, 1e-15);
    const int f3 = j.branchface(3);
    EXPECT_REL(facelaplace1d::computelaplacianchan(lap, x, f3), ((2.0 - 3.0) / 100.0 + (0.0 - 3.0) / 100.0) / 150.0, 1e-12);
    // constant field: 0 also at branch faces
    Array1<double> c(g.nxsfaces), out(g.nxsfaces);
    c.fill(2.0);
    facelaplace1d::computelaplacianchanall(lap, out, c);
    for (int f = 1; f <= g.nxsfaces; ++f) EXPECT_ABS(out(f), 0.0, 1e-15) << f;
    // the lone face keeps its free slot and gives 0
    const int fl = g.nxsfaces;
    EXPECT_EQ(lap.chan.ia(fl + 1) - lap.chan.ia(fl), 1);
    EXPECT_EQ(lap.chan.ja(lap.chan.ia(fl)), 0);
    EXPECT_EQ(facelaplace1d::computelaplacianchan(lap, x, fl), 0.0);
    // area weighting with water only in the channel equals the channel Laplacian
    gridbathstate1d::GridBathState1D fs;
    gridbathstate1d::allocatebathstatefaces(fs, g.nxsfaces, false, false);
    fs.facearea_chan.fill(10.0);
    fs.facearea_left.fill(0.0);
    fs.facearea_right.fill(0.0);
    facelaplace1d::computelaplacianaweightedall(lap, fs, out, x);
    for (int f = 1; f <= g.nxsfaces; ++f) EXPECT_REL(out(f), facelaplace1d::computelaplacianchan(lap, x, f), 1e-14);
    // a dry face has no mixing term
    fs.facearea_chan.fill(0.0);
    facelaplace1d::computelaplacianaweightedall(lap, fs, out, x);
    for (int f = 1; f <= g.nxsfaces; ++f) EXPECT_EQ(out(f), 0.0);
}

TEST(Fv1dEquivLength, WeightedLengthsHandValues) {
    fv1d_network net = ops_y();
    GridGeometry1D g;
    test::build(g, net);
    const int c = net.first_cell[0];  // first reach cell of reach 1
    g.celllength_chan(c) = 100.0;
    g.celllength_left(c) = 300.0;
    g.celllength_right(c) = 200.0;
    gridbathstate1d::GridBathState1D fs;
    gridbathstate1d::allocatebathstatefaces(fs, g.nxsfaces, false, false);
    fs.facearea_chan.fill(50.0);
    fs.facearea_left.fill(25.0);
    fs.facearea_right.fill(25.0);
    equivlength1d::EquivLength1D el;
    equivlength1d::initequivlength(el, g);
    equivlength1d::updateequivlength(el, g, fs);
    EXPECT_REL(el.celllen(c), 175.0, 1e-14);
    EXPECT_REL(el.celllen(c + 1), 100.0, 1e-14);  // equal lengths
    EXPECT_EQ(el.celllen(1), 0.0);                // junction cell
    EXPECT_EQ(el.celllen(g.ncells), 0.0);         // end cell
    for (int b = 1; b <= 3; ++b) EXPECT_REL(el.junclen(b, 1), 100.0, 1e-14);
    // channel only: the channel length; dry: the channel length (finite)
    fs.facearea_left.fill(0.0);
    fs.facearea_right.fill(0.0);
    equivlength1d::updateequivlength(el, g, fs);
    EXPECT_REL(el.celllen(c), 100.0, 1e-14);
    fs.facearea_chan.fill(0.0);
    equivlength1d::updateequivlength(el, g, fs);
    EXPECT_EQ(el.celllen(c), 100.0);
    // junction branch 1 with its own left length: weights halfway to the centre's means
    g.junctions(1).branchlength_left(1) = 400.0;
    fs.facearea_chan.fill(30.0);
    fs.facearea_left.fill(0.0);
    fs.facearea_left(g.junctions(1).branchface(1)) = 30.0;  // means: chan 30, left 10
    equivlength1d::updateequivlength(el, g, fs);
    // branch 1: Ac = 30, Al = (10 + 30)/2 = 20 -> (30*100 + 20*400)/50 = 220
    EXPECT_REL(el.junclen(1, 1), 220.0, 1e-14);
    // branch 2: Ac = 30, Al = 5, both of length 100
    EXPECT_REL(el.junclen(2, 1), 100.0, 1e-14);
}

}  // namespace
}  // namespace wep
