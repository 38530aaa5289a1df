// Rows of the 1D cell equations (diffusion-wave set) by boundary kind and face kind against
// hand values: flow boundaries in and out, the normal-depth boundary row and its flow, a slope
// below 1e-10, an internal lateral inflow, a structure face linearised about the iterate, the
// stage row, and the theta split of a conveyance face.
#include <gtest/gtest.h>

#include <cmath>

#include "solver/fv1d_region_fixture.h"
#include "test_util.h"

namespace wep {
namespace {

using test::fv1d_channel;
using test::fv1d_network;
using test::fv1d_reach;

struct Rows {
    fv1d_network net;
    std::unique_ptr<solverregion1d::SolverRegion1D> r;
    int up = 0, dn = 0, c1 = 0, c2 = 0, c3 = 0;
    Rows() {
        fv1d_reach rc;
        rc.cell_length.assign(3, 500.0);
        net.reaches = {rc};
        fv1d_channel ch;
        ch.z_up = {10.0};
        ch.slope = {0.0};
        r = test::make_dw_region(net, ch, 30.0);
        const gridgeometry1d::GridGeometry1D& g = r->geometry.gridgeom;
        up = g.facecell_us(1);
        dn = g.facecell_ds(4);
        c1 = g.facecell_ds(1);
        c2 = g.facecell_ds(2);
        c3 = g.facecell_ds(3);
        for (int c = 1; c <= g.ncells; ++c) r->hydraulics.wsel_start(c) = 13.0;
    }
    void assemble() {
        solverengine1d::SolverEngine1D& e = r->engine;
        e.cellwsel = r->hydraulics.wsel_start;
        solvercontrol::updatesolvercontrol(r->control);
        hydraulicsetup::updatehydraulicsetup(r->hydraulics);
        solvercoeffdw1d::precoeffdw(e.coeffdw, r->control, r->hydraulics, r->hydraulics.wsel_start, e.cellwsel,
                                    *e.cellminelev, e.cellstate.cellvolume, e.facevel, false);
        solvercoeffdw1d::computecoeffdw(e.coeffdw, e.coefmat, e.rhs, e.cellwsel, r->control, r->hydraulics);
    }
    double m(int i, int j) const { return matrices::getentry_d(r->engine.coefmat, i, j); }
    double b(int i) const { return r->engine.rhs(i); }
};

TEST(Fv1dRows, BoundaryKindsAndSources) {
    Rows t;
    const int32_t ups[] = {t.up};
    const int32_t dns[] = {t.dn};
    const int32_t lat[] = {t.c2};
    hydraulicsetup::sethydraulicsextbdryflow(t.r->hydraulics, hydraulicsetup::list_of(ups, 1));
    hydraulicsetup::gethydraulicsextbdryflowval(t.r->hydraulics)(1) = 100.0;
    hydraulicsetup::sethydraulicsextbdrygrad(t.r->hydraulics, hydraulicsetup::list_of(dns, 1));
    hydraulicsetup::gethydraulicsextbdrygradval(t.r->hydraulics)(1) = -0.0004;
    hydraulicsetup::sethydraulicsintbdryflow(t.r->hydraulics, hydraulicsetup::list_of(lat, 1));
    hydraulicsetup::gethydraulicsintbdryflowval(t.r->hydraulics)(1) = -5.0;
    t.assemble();
    const double dt = 30.0;
    // flat water: no conveyance-face terms; the inflow enters the first cell
    EXPECT_REL(t.b(t.c1), dt * 100.0, 1e-14);
    // the lateral inflow of -5 raises b of its cell by 5 dt
    EXPECT_REL(t.b(t.c2), 5.0 * dt, 1e-14);
    // flow boundary row: h_up - h_c1 = 0 (c = -1 at an upstream end)
    EXPECT_EQ(t.m(t.up, t.up), -1.0);
    EXPECT_EQ(t.m(t.up, t.c1), 1.0);
    EXPECT_EQ(t.b(t.up), 0.0);
    // normal depth at the downstream end: h_dn - h_c3 = 250 x (-0.0004) = -0.1
    EXPECT_EQ(t.m(t.dn, t.dn), 1.0);
    EXPECT_EQ(t.m(t.dn, t.c3), -1.0);
    EXPECT_REL(t.b(t.dn), -0.1, 1e-14);
    // its face flow X = -K G / sqrt|G| = K x 0.02 leaves the last cell (s = +1)
    const double k = gridbathstate1d::getfaceconveyancestate(t.r->engine.coeffdw.facestate, 4);
    EXPECT_REL(t.b(t.c3), -dt * k * 0.0004 / 0.02, 1e-12);
    // a slope below 1e-10 gives no boundary flow
    hydraulicsetup::gethydraulicsextbdrygradval(t.r->hydraulics)(1) = -5e-11;
    t.assemble();
    EXPECT_EQ(t.b(t.c3), 0.0);
    // the has-source-flows flag off: source flows are not applied even when set
    t.r->hydraulics.source_flow.fill(7.0);
    t.r->hydraulics.has_source_flow = false;
    solverengine1d::SolverEngine1D& e = t.r->engine;
    solvercoeffdw1d::computecoeffdw(e.coeffdw, e.coefmat, e.rhs, e.cellwsel, t.r->control, t.r->hydraulics);
    EXPECT_REL(t.b(t.c2), 5.0 * dt, 1e-14);
}

TEST(Fv1dRows, StructureFaceAndStageRow) {
    Rows t;
    // face 2 between cells c1 (from) and c2 (to) is a pump: Q 2, dQ/dh_up 0.1, dQ/dh_dn -0.2
    const int32_t faces[] = {2};
    hydraulicsetup::sethydraulicsfacebdrypump(t.r->hydraulics, hydraulicsetup::list_of(faces, 1));
    hydraulicsetup::gethydraulicsfacebdrypumpval(t.r->hydraulics)(1) = 2.0;
    hydraulicsetup::gethydraulicsfacebdrypumpgradvalup(t.r->hydraulics)(1) = 0.1;
    hydraulicsetup::gethydraulicsfacebdrypumpgradvaldn(t.r->hydraulics)(1) = -0.2;
    const int32_t ups[] = {t.up};
    hydraulicsetup::sethydraulicsextbdryh(t.r->hydraulics, hydraulicsetup::list_of(ups, 1));
    hydraulicsetup::gethydraulicsextbdryhval(t.r->hydraulics)(1) = 13.5;
    t.assemble();
    const double dt = 30.0, h = 13.0;
    // c1 is the pump's from-cell (s = +1): b -= dt Q, M(c1, c2) += dt ddn, M(c1, c1) += dt dup
    EXPECT_REL(t.m(t.c1, t.c2), dt * -0.2, 1e-14);
    EXPECT_REL(t.b(t.c1), -dt * 2.0 + dt * -0.2 * h + dt * 0.1 * h + 0.0, 1e-12);
    // c2 is its to-cell (s = -1)
    EXPECT_REL(t.m(t.c2, t.c1), -dt * 0.1, 1e-14);
    EXPECT_REL(t.b(t.c2), dt * 2.0 - dt * -0.2 * h - dt * 0.1 * h, 1e-12);
    // the stage row: h_up = 13.5
    EXPECT_EQ(t.m(t.up, t.up), 1.0);
    EXPECT_EQ(t.b(t.up), 13.5);
}

TEST(Fv1dRows, ThetaSplitOfAConveyanceFace) {
    // a sloped surface: with theta 1 the conveyance faces add nothing to b; with theta 0.5
    // half of each face term moves to b at the start-of-step surfaces
    Rows t;
    const gridgeometry1d::GridGeometry1D& g = t.r->geometry.gridgeom;
    for (int c = 1; c <= g.ncells; ++c) t.r->hydraulics.wsel_start(c) = 13.0;
    t.r->hydraulics.wsel_start(t.c1) = 13.3;
    t.assemble();
    EXPECT_EQ(t.b(t.c2), 0.0);
    const double m22 = t.m(t.c2, t.c2), m21 = t.m(t.c2, t.c1), m23 = t.m(t.c2, t.c3);
    EXPECT_NE(m21, 0.0);
    // the row of an interior cell sums to zero (a constant surface carries no flow)
    EXPECT_ABS(m21 + m22 + m23, 0.0, 1e-12 * std::fabs(m22));
    t.r->control.theta = 0.5;
    t.assemble();
    EXPECT_REL(t.m(t.c2, t.c1), 0.5 * m21, 1e-14);
    const double expect_b = -(0.5 * m21 * 13.3 + 0.5 * m22 * 13.0 + 0.5 * m23 * 13.0);
    // to the round-off of its terms: the level face c2-c3 conducts (one pool), with a
    // conductance far above that of the sloped face
    EXPECT_ABS(t.b(t.c2), expect_b, 1e-12 * 13.0 * (std::fabs(m21) + std::fabs(m22) + std::fabs(m23)));
}

}  // namespace
}  // namespace wep
