// Boundary flows shared by both 1D equation sets: every boundary kind writes its cell and
// its boundary face through the rule the set gives it, structure faces carry their flow
// moved by its derivatives, internal and source flows add to the cells. Truth: hand values
// (each rule returns a number that names it and the cell it was asked for).
#include <gtest/gtest.h>

#include "solver/fv1d_bdry_flows.h"
#include "solver/fv1d_region_fixture.h"

namespace wep {
namespace {

namespace hs = hydraulicsetup;

struct bdry_net {
    std::unique_ptr<solverregion1d::SolverRegion1D> r;
    int32_t up[3] = {}, dn[3] = {};  // the end cells of the three reaches
    bdry_net() {
        test::fv1d_network net;
        for (int k = 0; k < 3; ++k) {
            test::fv1d_reach rc;
            rc.cell_length.assign(2, 100.0);
            net.reaches.push_back(rc);
        }
        test::fv1d_channel ch;
        ch.z_up = {10.0, 10.0, 10.0};
        ch.slope = {0.001, 0.001, 0.001};
        r = test::make_dw_region(net, ch, 10.0);
        const gridgeometry1d::GridGeometry1D& g = r->geometry.gridgeom;
        for (int k = 0; k < 3; ++k) {
            up[k] = g.facecell_us(net.first_xs[k]);
            dn[k] = g.facecell_ds(net.last_xs[k]);
        }
    }
};

}  // namespace

TEST(Fv1dBoundaryFlows, EveryKindStructureFaceInternalAndSourceFlow) {
    bdry_net t;
    hs::HydraulicSetup& s = t.r->hydraulics;
    const gridgeometry1d::GridGeometry1D& g = t.r->geometry.gridgeom;
    const Array1<int32_t>& bf = t.r->geometry.bdrygeom.bdrycellface;
    const int32_t stage[] = {t.up[0]}, flow[] = {t.up[1]}, grad[] = {t.up[2]}, fgrad[] = {t.dn[0]},
                  igrad[] = {t.dn[1]};
    hs::sethydraulicsextbdryh(s, hs::list_of(stage, 1));
    hs::sethydraulicsextbdryflow(s, hs::list_of(flow, 1));
    hs::gethydraulicsextbdryflowval(s)(1) = 7.0;
    hs::sethydraulicsextbdrygrad(s, hs::list_of(grad, 1));
    hs::sethydraulicsextbdryfgrad(s, hs::list_of(fgrad, 1));
    hs::sethydraulicsextbdryigrad(s, hs::list_of(igrad, 1));
    // an interior cell with an internal flow, another with a source flow
    const int32_t inner = g.facecell_ds(1), src = g.facecell_ds(2);
    ASSERT_NE(inner, src);
    const int32_t inner_l[] = {inner};
    hs::sethydraulicsintbdryflow(s, hs::list_of(inner_l, 1));
    hs::gethydraulicsintbdryflowval(s)(1) = -5.0;
    if (!s.source_flow.allocated()) s.source_flow.allocate(g.ncells);
    s.source_flow.fill(0.0);
    s.source_flow(src) = 2.0;
    s.has_source_flow = true;
    // a structure face between the two cells of the first reach's first interior face
    const int32_t sf[] = {2};
    hs::sethydraulicsfacebdryfmrc(s, hs::list_of(sf, 1));
    s.fmrc_face.val(1) = 5.0;
    s.fmrc_face.dup(1) = 2.0;
    s.fmrc_face.ddn(1) = -1.0;

    const auto rules = boundaryflows1d::CellRules{[](int32_t j, int32_t, int32_t) { return 100.0 + j; },
                                                  [](int32_t j, int32_t, int32_t) { return 200.0 + j; },
                                                  [](int32_t j, int32_t, int32_t) { return 300.0 + j; },
                                                  [](int32_t j, int32_t, int32_t) { return 400.0 + j; }};
    struct Want {
        int32_t cell;
        double q;
    };
    const Want kinds[] = {{t.up[0], 100.0 + t.up[0]}, {t.up[1], 7.0},           {t.up[2], 200.0 + t.up[2]},
                          {t.dn[0], 300.0 + t.dn[0]}, {t.dn[1], 400.0 + t.dn[1]}, {t.dn[2], 0.0}};

    Array1<double> out(g.ncells);
    out.fill(99.0);
    boundaryflows1d::cellflows(bf, s, rules, out);
    for (const Want& w : kinds) EXPECT_EQ(out(w.cell), w.q) << w.cell;
    EXPECT_EQ(out(inner), -5.0);
    EXPECT_EQ(out(src), 2.0);

    // faces: the kinds at their boundary faces, the structure face moved from ws0 to ws
    Array1<double> ws0(g.ncells), ws(g.ncells), faceflow(g.nxsfaces + g.nsides);
    ws0.fill(11.0);
    ws.fill(11.0);
    ws(g.facecell_us(2)) = 11.5;   // +0.5 upstream
    ws(g.facecell_ds(2)) = 10.75;  // -0.25 downstream
    faceflow.fill(99.0);
    boundaryflows1d::overridefaceflows(g, bf, s, rules, ws0, ws, faceflow);
    for (const Want& w : kinds) {
        if (w.cell != t.dn[2]) {
            EXPECT_EQ(faceflow(bf(w.cell)), w.q) << w.cell;
        }
    }
    EXPECT_EQ(faceflow(bf(t.dn[2])), 99.0);  // a closed end keeps its face flow
    EXPECT_EQ(faceflow(2), 5.0 + 2.0 * 0.5 + -1.0 * -0.25);
}

// Flow out of a boundary cell at a friction slope: -(o K x / sqrt|x|) through its face, none
// below a slope of 1e-10; the sign follows the cell's orientation.
TEST(Fv1dBoundaryFlows, SlopeFlowOfACell) {
    bdry_net t;
    const gridgeometry1d::GridGeometry1D& g = t.r->geometry.gridgeom;
    gridbathstate1d::GridBathState1D& fs = t.r->engine.coeffdw.facestate;
    const Array1<int32_t>& bf = t.r->geometry.bdrygeom.bdrycellface;
    for (const int32_t j : {t.up[0], t.dn[0]}) {
        SCOPED_TRACE(j);
        const double o = gridgeometry1d::getbdrycellorientation(g, j);
        fs.conv_chan(bf(j)) = 400.0;
        fs.conv_left(bf(j)) = fs.conv_right(bf(j)) = 0.0;
        const double k = gridbathstate1d::getfaceconveyancestate(fs, bf(j));
        ASSERT_EQ(k, 400.0);
        EXPECT_DOUBLE_EQ(boundaryflows1d::slopeflowcell(g, fs, bf, j, -0.0004), o * 400.0 * 0.02);
        EXPECT_DOUBLE_EQ(boundaryflows1d::slopeflowcell(g, fs, bf, j, 0.0004), -o * 400.0 * 0.02);
        EXPECT_EQ(boundaryflows1d::slopeflowcell(g, fs, bf, j, 5e-11), 0.0);
    }
}

}  // namespace wep
