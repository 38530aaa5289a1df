// The suspended-sediment concentration solver: the matrix profile built from the reach
// topology (the worked networks), the dispersion and coefficient rows by hand, and runs
// against closed forms: a steady concentration stays steady, junction mixing conserves
// each class's flux, and a pulse in a uniform reach travels at the flow velocity and
// spreads as the Gaussian solution of the advection-dispersion equation.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "core/run_stop.h"
#include "core/state_reset.h"
#include "sediment/skyseddata.h"
#include "state/network_unknowns.h"
#include "state/topology.h"
#include "test_util.h"

namespace wep {
namespace {

namespace sk = skyseddata;

struct reach_def {
    int nu, nd;
    std::vector<int> ups;  // rows at the upstream junction (last rows of the feeding reaches)
    std::vector<int> downs;  // reaches fed at the downstream end
};

int reach_of(const std::vector<reach_def>& net, int row) {
    for (std::size_t r = 0; r < net.size(); ++r)
        if (row >= net[r].nu && row <= net[r].nd) return static_cast<int>(r) + 1;
    return 0;
}

// The topology of the network, and rows with area, flow and distance to the next row.
struct Network {
    std::vector<float> area, flow, dx;
    explicit Network(const std::vector<reach_def>& net) {
        reset_model_state();
        using namespace mod_cbnd;
        const int n = static_cast<int>(net.size());
        alloc_cbnd(n);
        nrch = n;
        int rows = 0;
        for (int r = 1; r <= n; ++r) {
            const reach_def& d = net[r - 1];
            icsu(r) = d.nu;
            icsd(r) = d.nd;
            rows = d.nd;
            nnucon(r) = static_cast<int>(d.ups.size());
            for (int j = 1; j <= nnucon(r); ++j) {
                nucon(j, r) = d.ups[j - 1];
                irucon(j, r) = reach_of(net, d.ups[j - 1]);
            }
            nndcon(r) = static_cast<int>(d.downs.size());
            for (int j = 1; j <= nndcon(r); ++j) {
                irdcon(j, r) = d.downs[j - 1];
                ndcon(j, r) = net[d.downs[j - 1] - 1].nu;
            }
        }
        area.assign(rows + 1, 0.0f);
        flow.assign(rows + 1, 0.0f);
        dx.assign(rows + 1, 0.0f);
        sk::section_hydraulics = [this](int32_t row, float& a, float& v, float& cv) {
            a = cv = area[row];
            v = a > 0.0f ? 1.0f / a : 0.0f;  // unit flow, as the section evaluation gives it
        };
    }
    // Copy the rows' flows and distances into the network's unknowns.
    void publish() {
        const int n = static_cast<int>(flow.size()) - 1;
        mod_ccomp::q.allocate(n);
        mod_ccomp::length_weighted_a.allocate(n);
        for (int i = 1; i <= n; ++i) {
            mod_ccomp::q(i) = flow[i];
            mod_ccomp::length_weighted_a(i) = dx[i];
        }
    }
    ~Network() { reset_model_state(); }
};

struct profile_case {
    const char* name;
    std::vector<reach_def> net;
    std::vector<int> lh, iright, idia, icsprw, icidx, icsp;
    int nsky;
};

// The worked networks: a confluence, a split that rejoins, and columns opening out of row order.
TEST(Skyseddata, ProfileFromTopology) {
    const std::vector<profile_case> cases = {
        {"confluence",
         {{1, 4, {}, {3}}, {5, 7, {}, {3}}, {8, 10, {4, 7}, {}}},
         {0, 1, 1, 1, 0, 1, 1, 4, 1, 1},
         {1, 1, 1, 0, 1, 1, 0, 1, 1, 0},
         {1, 3, 6, 9, 11, 13, 16, 22, 28, 31},
         {1, 1, 1, 2, 2, 2, 2, 3, 3, 3},
         {1, 1, 2, 2},
         {8},
         32},
        {"split and rejoin",
         {{1, 3, {}, {2, 3}}, {4, 6, {3}, {4}}, {7, 9, {3}, {4}}, {10, 12, {6, 9}, {}}},
         {0, 1, 1, 1, 1, 1, 4, 1, 1, 4, 1, 1},
         {1, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0},
         {1, 3, 6, 9, 12, 15, 21, 27, 30, 36, 42, 45},
         {1, 1, 2, 3, 3, 4, 5, 5, 5, 6, 6, 6},
         {1, 1, 3, 4, 6, 7, 7},
         {4, 7, 7, 7, 10, 10},
         46},
        {"opening order",
         {{1, 3, {}, {4}}, {4, 6, {}, {3}}, {7, 9, {6}, {4}}, {10, 12, {3, 9}, {}}},
         {0, 1, 1, 0, 1, 1, 1, 1, 1, 7, 1, 1},
         {1, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0},
         {},
         {1, 1, 2, 2, 2, 3, 4, 4, 4, 5, 5, 5},
         {1, 1, 2, 4, 5, 5},
         {10, 7, 10, 10},
         44},
    };
    for (const profile_case& c : cases) {
        SCOPED_TRACE(c.name);
        Network net(c.net);
        sk::initskysedgeom(2);
        const skydata::skystr& s = sk::skysedstr;
        const int n = static_cast<int>(c.lh.size());
        ASSERT_EQ(s.nrow, n);
        EXPECT_EQ(s.ncidx, static_cast<int>(c.icidx.size()));
        EXPECT_EQ(s.ncsp, static_cast<int>(c.icsp.size()));
        for (int k = 1; k <= n; ++k) {
            EXPECT_EQ(s.ileft(k), c.lh[k - 1]) << k;
            EXPECT_EQ(s.ihigh(k), c.lh[k - 1]) << k;
            EXPECT_EQ(s.iright(k), c.iright[k - 1]) << k;
            if (!c.idia.empty()) {
                EXPECT_EQ(s.idia(k), c.idia[k - 1]) << k;
            }
            EXPECT_EQ(s.icsprw(k), c.icsprw[k - 1]) << k;
        }
        for (std::size_t k = 0; k < c.icidx.size(); ++k) EXPECT_EQ(s.icidx(static_cast<long>(k) + 1), c.icidx[k]);
        for (std::size_t k = 0; k < c.icsp.size(); ++k) EXPECT_EQ(s.icsp(static_cast<long>(k) + 1), c.icsp[k]);
        ASSERT_EQ(sk::skyseddat.size(), 2);
        EXPECT_EQ(sk::skyseddat(2).nsky, c.nsky);
        EXPECT_EQ(sk::skyseddat(2).asky.size(), c.nsky);
        EXPECT_FLOAT_EQ(sk::dispcoeff(2), 2.3e-8f);
        EXPECT_FLOAT_EQ(sk::advecoeff(1), 1.0f);
    }
    {
        Network none({});
        sk::initskysedgeom(0);
        EXPECT_EQ(sk::skysedstr.nrow, 0);
        EXPECT_EQ(sk::skysedstr.ncidx, 2);
        EXPECT_EQ(sk::skysedstr.ncsp, 0);
        EXPECT_EQ(sk::skyseddat.size(), 0);
        sk::initskysedconc();
        sk::solveskysedstep(60.0f);
    }
    {
        Network two({{1, 2, {}, {}}});
        sk::initskysedgeom(0);
        EXPECT_EQ(sk::skysedstr.idia(2), 3);  // q + 2 after a one-entry first row
        EXPECT_EQ(sk::gettotconcxs(1), 0.0f);
    }
}

// Reaches that feed each other in a loop cannot be profiled: the run stops with a line naming
// the first of them.
TEST(Skyseddata, NetworkWithALoopStops) {
    Network net({{1, 3, {6}, {2}}, {4, 6, {3}, {1}}});
    test::CaptureOutput out;
    EXPECT_THROW(sk::initskysedgeom(1), RunStop);
    EXPECT_NE(out.text().find("The suspended sediment solver cannot be set up for reach 1: its reaches form a loop"),
              std::string::npos)
        << out.text();
}

// A reach fed by one listed after it: the main stem Up (rows 1-4) and Down (5-9) listed before
// the tributary T (10-12) that joins Down. The matrix takes the reaches in an order in which
// every reach comes after those feeding it; the concentrations are those of the same network
// listed tributary first (rows of T 1-3, Up 4-7, Down 8-12), section by section (relative 1e-5),
// after steps from clear water with sources at the heads and inside the reaches.
TEST(Skyseddata, NetworkListedMainStemFirstSolvesAsInOrder) {
    const auto run = [](const std::vector<reach_def>& def, const std::vector<int>& t_up_down, std::vector<float>& c) {
        Network net(def);
        const int t = t_up_down[0], up = t_up_down[1], down = t_up_down[2];
        for (int i = 1; i <= 12; ++i) {
            const bool in_t = i >= t && i < t + 3, in_up = i >= up && i < up + 4;
            net.area[i] = in_t ? 20.0f : in_up ? 30.0f : 50.0f;
            net.dx[i] = 100.0f;
            net.flow[i] = in_t ? 10.0f : in_up ? 30.0f : 40.0f;
        }
        net.publish();
        sk::initskysedgeom(1);
        sk::initskysedconc();
        for (int k = 0; k < 5; ++k) {
            sk::initskysedstep();
            sk::setsourcexs(t, 1, 0.01f);
            sk::setsourcexs(up, 1, 0.06f);
            sk::setsourcexs(t + 1, 1, 0.002f);
            sk::setsourcexs(down + 2, 1, 0.003f);
            sk::solveskysedstep(30.0f);
        }
        c.clear();
        for (int i : {t, t + 1, t + 2, up, up + 1, up + 2, up + 3, down, down + 1, down + 2, down + 3, down + 4})
            c.push_back(sk::getconcxs(i, 1));
    };
    std::vector<float> in_order, main_first;
    run({{1, 3, {}, {3}}, {4, 7, {}, {3}}, {8, 12, {3, 7}, {}}}, {1, 4, 8}, in_order);
    run({{1, 4, {}, {2}}, {5, 9, {4, 12}, {}}, {10, 12, {}, {2}}}, {10, 1, 5}, main_first);
    ASSERT_EQ(in_order.size(), main_first.size());
    for (std::size_t k = 0; k < in_order.size(); ++k) EXPECT_REL(main_first[k], in_order[k], 1e-5) << k;
    EXPECT_GT(in_order.back(), 0.0f);
}

// Second differences by hand: equal distances 100 and concentrations 1, 2, 4 give 1e-4, times
// A = 50 and K = 2.3e-8 gives 1.15e-10; distances 100 and 300 give about -1.6667e-5. End rows
// of a reach without connections carry no dispersion.
TEST(Skyseddata, LaggedDispersionByHand) {
    Network net({{1, 4, {}, {}}});
    net.area = {0, 50, 50, 1, 1};
    net.dx = {0, 100, 100, 300, 0};
    net.publish();
    sk::initskysedgeom(2);
    sk::initskysedconc();
    sk::setdispcoefgs(2, 1.0f);
    for (int g = 1; g <= 2; ++g) sk::setconcgsarr(g, Array1<float>{1.0f, 2.0f, 4.0f, 1.0f});
    sk::computelaggeddisp();
    EXPECT_REL(sk::dispxs(2, 1), 1.15e-10, 1e-5);
    EXPECT_REL(sk::dispxs(2, 2), 5.0e-3, 1e-5);
    // row 3: upstream 100, downstream 300: (2 x 5e-5 - 4 x 6.6667e-5) + 1 x 1.6667e-5
    EXPECT_REL(sk::dispxs(3, 2), 2.0 * 5e-5 - 4.0 * (5e-5 + 1.0 / 60000.0) + 1.0 / 60000.0, 1e-4);
    EXPECT_EQ(sk::dispxs(1, 2), 0.0f);
    EXPECT_EQ(sk::dispxs(4, 2), 0.0f);
    // concentrations 1, 2, 4 over 100 and 300: about -1.6667e-5
    sk::setconcgsarr(2, Array1<float>{0.0f, 1.0f, 2.0f, 4.0f});
    sk::computelaggeddisp();
    EXPECT_REL(sk::dispxs(3, 2), -1.0 / 60000.0, 1e-4);
}

// A junction row fed by rows of area 10 and 30 at distances 100 and 200: the advective length
// is (100 x 10 + 200 x 30) / 40 = 175; each inflow enters with -a Q / 175 and the source over
// that length, the row's storage length, so that the water the row holds takes it whole. An upstream boundary row with Q = 1 and S = 0.5 takes c = 0.5;
// with no area it takes 0.
TEST(Skyseddata, JunctionAndBoundaryRowsByHand) {
    Network net({{1, 4, {}, {3}}, {5, 7, {}, {3}}, {8, 10, {4, 7}, {}}});
    for (int i = 1; i <= 10; ++i) {
        net.area[i] = 20.0f;
        net.dx[i] = 50.0f;
    }
    net.area[4] = 10.0f;
    net.area[7] = 30.0f;
    net.dx[4] = 100.0f;
    net.dx[7] = 200.0f;
    net.dx[8] = 25.0f;
    net.flow = {0, 1, 1, 1, 3, 0, 5, 7, 12, 12, 12};
    net.publish();
    sk::initskysedgeom(2);
    sk::initskysedconc();
    sk::setadvecoefgs(2, 0.5f);
    sk::setsourcexs(8, 1, 4.0f);
    sk::setsourcexs(1, 1, 0.5f);
    sk::setsourcexs(5, 1, 9.0f);
    sk::coeffsedeq(0.01f);
    const skydata::skystr& s = sk::skysedstr;
    EXPECT_REL(skydata::skyget(s, sk::skyseddat(1), 8, 4), -3.0 / 175.0, 1e-6);
    EXPECT_REL(skydata::skyget(s, sk::skyseddat(1), 8, 7), -7.0 / 175.0, 1e-6);
    EXPECT_REL(skydata::skyget(s, sk::skyseddat(2), 8, 7), -3.5 / 175.0, 1e-6);
    EXPECT_REL(skydata::skyget(s, sk::skyseddat(1), 8, 8), 12.0 / 175.0 + 20.0 * 0.01, 1e-6);
    EXPECT_REL(sk::skyseddat(1).b(8), 4.0 / 175.0, 1e-6);
    EXPECT_EQ(skydata::skyget(s, sk::skyseddat(1), 1, 1), 1.0f);
    EXPECT_REL(sk::skyseddat(1).b(1), 0.5, 1e-6);
    EXPECT_EQ(sk::skyseddat(1).b(5), 0.0f);  // no flow at the boundary: no concentration
    // a reach row: -a Q(i-1)/dx(i-1) left, a Q(i)/dx(i-1) + A/dt on the diagonal
    EXPECT_REL(skydata::skyget(s, sk::skyseddat(1), 9, 8), -12.0 / 25.0, 1e-6);
    EXPECT_REL(skydata::skyget(s, sk::skyseddat(1), 9, 9), 12.0 / 25.0 + 0.2, 1e-6);
}

// A network with a confluence at steady flow: zero sources keep zero concentrations; after
// long steps the concentration below the junction is the flux-weighted mix of the two
// inflows, per class (Q3 c3 = Q1 c1 + Q2 c2 within 1e-5), and a constant concentration
// supplied at the boundary of a uniform reach stays constant along it.
TEST(Skyseddata, SteadyStatesConserveEachClass) {
    Network net({{1, 4, {}, {3}}, {5, 7, {}, {3}}, {8, 12, {4, 7}, {}}});
    for (int i = 1; i <= 12; ++i) {
        net.area[i] = 40.0f;
        net.dx[i] = 100.0f;
        net.flow[i] = i <= 4 ? 30.0f : i <= 7 ? 10.0f : 40.0f;
    }
    net.publish();
    sk::initskysedgeom(2);
    sk::initskysedconc();
    for (int k = 0; k < 3; ++k) {
        sk::initskysedstep();
        sk::solveskysedstep(3600.0f);
    }
    for (int i = 1; i <= 12; ++i) EXPECT_EQ(sk::getconcxs(i, 1), 0.0f);
    const float c1[2] = {0.002f, 0.0005f}, c2[2] = {0.001f, 0.004f};
    for (int k = 0; k < 40; ++k) {
        sk::initskysedstep();
        for (int g = 1; g <= 2; ++g) {
            sk::setsourcexs(1, g, c1[g - 1] * 30.0f);
            sk::setsourcexs(5, g, c2[g - 1] * 10.0f);
        }
        sk::solveskysedstep(86400.0f);
    }
    for (int g = 1; g <= 2; ++g) {
        const double mix = (30.0 * c1[g - 1] + 10.0 * c2[g - 1]) / 40.0;
        for (int i = 1; i <= 4; ++i) EXPECT_REL(sk::getconcxs(i, g), c1[g - 1], 1e-5) << i;
        for (int i = 8; i <= 12; ++i) EXPECT_REL(sk::getconcxs(i, g), mix, 1e-5) << "class " << g << " row " << i;
        EXPECT_REL(sk::getflowxs(12) * sk::getconcxs(12, g), 30.0 * c1[g - 1] + 10.0 * c2[g - 1], 1e-5);
    }
}

// The flow solution holds no distance at the last row of a reach (0): a junction row whose
// connecting rows are such rows still takes their inflow, and at steady state the row below the
// confluence carries the flux-weighted mix (truth: the class balance; within 1e-5).
TEST(Skyseddata, JunctionRowTakesItsInflowWithoutDistancesAtTheConnections) {
    Network net({{1, 4, {}, {3}}, {5, 7, {}, {3}}, {8, 12, {4, 7}, {}}});
    for (int i = 1; i <= 12; ++i) {
        net.area[i] = 40.0f;
        net.dx[i] = i == 4 || i == 7 || i == 12 ? 0.0f : 100.0f;
        net.flow[i] = i <= 4 ? 30.0f : i <= 7 ? 10.0f : 40.0f;
    }
    net.publish();
    sk::initskysedgeom(1);
    sk::initskysedconc();
    for (int k = 0; k < 40; ++k) {
        sk::initskysedstep();
        sk::setsourcexs(1, 1, 0.002f * 30.0f);
        sk::setsourcexs(5, 1, 0.001f * 10.0f);
        sk::solveskysedstep(86400.0f);
    }
    for (int i = 8; i <= 12; ++i) EXPECT_REL(sk::getconcxs(i, 1), (30.0 * 0.002 + 10.0 * 0.001) / 40.0, 1e-5) << i;
}

// A flow split divides the load by the flows: reach 1 (40 cfs) splits into reaches 2 (10 cfs)
// and 3 (30 cfs), which join again into reach 4 (40 cfs). At steady state every row keeps the
// concentration supplied at the head, and the flux leaving the network is the flux supplied
// (truth: the balance of each class; within 1e-5).
TEST(Skyseddata, SplitDividesTheLoadByTheFlows) {
    Network net({{1, 3, {}, {2, 3}}, {4, 6, {3}, {4}}, {7, 9, {3}, {4}}, {10, 12, {6, 9}, {}}});
    for (int i = 1; i <= 12; ++i) {
        net.area[i] = 40.0f;
        net.dx[i] = 100.0f;
        net.flow[i] = i <= 3 ? 40.0f : i <= 6 ? 10.0f : i <= 9 ? 30.0f : 40.0f;
    }
    net.publish();
    sk::initskysedgeom(1);
    sk::initskysedconc();
    for (int k = 0; k < 40; ++k) {
        sk::initskysedstep();
        sk::setsourcexs(1, 1, 0.002f * 40.0f);
        sk::solveskysedstep(86400.0f);
    }
    for (int i = 1; i <= 12; ++i) EXPECT_REL(sk::getconcxs(i, 1), 0.002, 1e-5) << i;
    EXPECT_REL(sk::getflowxs(12) * sk::getconcxs(12, 1), 0.002 * 40.0, 1e-5);
}

// A dry row carries nothing: its concentration is 0 and the row below gets no inflow from it.
TEST(Skyseddata, DryRowCarriesNothing) {
    Network net({{1, 5, {}, {}}});
    for (int i = 1; i <= 5; ++i) {
        net.area[i] = 10.0f;
        net.dx[i] = 50.0f;
        net.flow[i] = 5.0f;
    }
    net.area[3] = 0.0f;
    net.publish();
    sk::initskysedgeom(1);
    sk::initskysedconc();
    sk::initskysedstep();
    sk::setsourcexs(1, 1, 5.0f);  // c = 1 at the boundary
    sk::solveskysedstep(600.0f);
    EXPECT_EQ(sk::getconcxs(1, 1), 1.0f);
    EXPECT_GT(sk::getconcxs(2, 1), 0.0f);
    EXPECT_EQ(sk::getconcxs(3, 1), 0.0f);
    EXPECT_EQ(sk::getconcxs(4, 1), 0.0f);
    EXPECT_EQ(sk::getflowxs(3), 0.0f);
}

// A source at a row of a uniform reach at steady flow leaves it whole: after long steps the
// flux Q c below the row is the source (truth: the balance of the reach). The last row of the
// reach has no distance to a next row (0 in the flow solution); its source enters once too.
TEST(Skyseddata, SourceEntersOnceAtEveryReachRow) {
    for (const int row : {3, 5}) {
        SCOPED_TRACE(row);
        Network net({{1, 5, {}, {}}});
        for (int i = 1; i <= 5; ++i) {
            net.area[i] = 10.0f;
            net.dx[i] = i < 5 ? 100.0f : 0.0f;
            net.flow[i] = 10.0f;
        }
        net.publish();
        sk::initskysedgeom(1);
        sk::initskysedconc();
        sk::setdispcoefall(0.0f);
        for (int k = 0; k < 20; ++k) {
            sk::initskysedstep();
            sk::setsourcexs(row, 1, 0.5f);
            sk::solveskysedstep(86400.0f);
        }
        EXPECT_REL(sk::getflowxs(5) * sk::getconcxs(5, 1), 0.5, 1e-5);
    }
}

// After a step the sources change (the bed's exchange of the pass that follows the step): the
// sections, from upstream down, hand their rows what they let pass (what entered them, which
// is what the rows above passed in the step, plus the new source), and each row takes its
// concentration of the step from that. A confluence of uniform reaches at steady flow, no
// dispersion, new sources at a head, inner, last and junction rows. Truth: the water takes the
// new sources less what left the network: the sum over rows of c x the row's water volume =
// dt x (sum of the new sources) - dt x what the outlet row passed (relative 1e-5).
TEST(Skyseddata, WaterTakesTheSourcesSetAfterTheStep) {
    Network net({{1, 4, {}, {3}}, {5, 7, {}, {3}}, {8, 12, {4, 7}, {}}});
    for (int i = 1; i <= 12; ++i) {
        net.area[i] = 40.0f;
        net.dx[i] = 100.0f;
        net.flow[i] = i <= 4 ? 30.0f : i <= 7 ? 10.0f : 40.0f;
    }
    net.publish();
    sk::initskysedgeom(2);
    sk::initskysedconc();
    sk::setdispcoefall(0.0f);
    const float dt = 60.0f;
    const int rows[5] = {1, 3, 4, 8, 12};
    const float s1[5] = {0.06f, 0.01f, 0.02f, 0.005f, 0.03f}, s2[5] = {0.05f, 0.03f, -0.01f, 0.02f, 0.0f};
    const auto new_source = [&](int row, int g) {
        for (int k = 0; k < 5; ++k)
            if (rows[k] == row) return g * s2[k];
        return 0.0f;
    };
    for (int step = 0; step < 3; ++step) {
        sk::initskysedstep();
        for (int k = 0; k < 5; ++k)
            for (int g = 1; g <= 2; ++g) sk::setsourcexs(rows[k], g, g * s1[k]);
        sk::solveskysedstep(dt);
        // The sections from upstream down: what entered each is what the rows above passed.
        for (int i = 1; i <= 12; ++i) {
            Array1<float> into(2);
            for (int g = 1; g <= 2; ++g) {
                float entered = 0.0f;
                if (i == 8) entered = sk::getpassedxs(4, g) + sk::getpassedxs(7, g);
                else if (i != 1 && i != 5) entered = sk::getpassedxs(i - 1, g);
                into(g) = entered + new_source(i, g);
            }
            EXPECT_EQ(sk::solveskysedrow(i, into, dt), i);
        }
        sk::finishskysedstep(dt);
    }
    // Over the last step alone: the water's gain is the new sources less the outlet's flux.
    for (int g = 1; g <= 2; ++g) {
        double held = 0.0, held_old = 0.0, supplied = 0.0;
        for (int i = 1; i <= 12; ++i) {
            held += double(sk::getconcxs(i, g)) * sk::getvolumexs(i);
            held_old += double(sk::cxsold(i, g)) * sk::areacvavgold(i) * (i == 1 || i == 5 ? 0.0 : 100.0);
        }
        for (int k = 0; k < 5; ++k) supplied += double(g * s2[k]) * dt;
        EXPECT_REL(held - held_old, supplied - double(sk::getpassedxs(12, g)) * dt, 1e-5) << "class " << g;
        for (int i = 1; i <= 12; ++i) EXPECT_GE(sk::getconcxs(i, g), 0.0f) << i;
    }
    EXPECT_EQ(sk::getvolumexs(1), 0.0f);             // a network head holds nothing
    EXPECT_EQ(sk::getvolumexs(8), 40.0f * 100.0f);   // a junction row: its advective length
    EXPECT_TRUE(sk::isboundaryrowxs(1));
    EXPECT_TRUE(sk::isboundaryrowxs(5));
    EXPECT_FALSE(sk::isboundaryrowxs(8));
    EXPECT_FALSE(sk::isboundaryrowxs(2));
}

// A step taken row by row needs nothing of the matrix's solution. A confluence of uniform
// reaches at steady flow with dispersion, sources at a head, inner, last and junction rows,
// three steps; in each the sections, from upstream down, hand their rows what entered them
// (what the rows above passed) plus their source, then the rows no section reached follow.
// Truth: (1) begun with the matrix's solution (solveskysedstep) or without it
// (startskysedstep), the step ends with the same concentrations, exactly: every row takes its
// own again; (2) they equal the matrix's solution with the same sources (relative 1e-5): with
// lagged dispersion the matrix is lower triangular, and substitution row by row solves it.
TEST(Skyseddata, StepTakenRowByRowNeedsNoMatrixSolution) {
    const int rows[5] = {1, 3, 4, 8, 12};
    const float src[5] = {0.06f, 0.01f, 0.02f, 0.005f, 0.03f};
    const auto source = [&](int row, int g) {
        for (int k = 0; k < 5; ++k)
            if (rows[k] == row) return g * src[k];
        return 0.0f;
    };
    const float dt = 60.0f;
    // The concentrations after the steps, and the matrix's own solution of the last step.
    const auto run = [&](bool with_matrix, std::vector<float>& by_rows, std::vector<float>& by_matrix) {
        Network net({{1, 4, {}, {3}}, {5, 7, {}, {3}}, {8, 12, {4, 7}, {}}});
        for (int i = 1; i <= 12; ++i) {
            net.area[i] = 40.0f;
            net.dx[i] = 100.0f;
            net.flow[i] = i <= 4 ? 30.0f : i <= 7 ? 10.0f : 40.0f;
        }
        net.publish();
        sk::initskysedgeom(2);
        sk::initskysedconc();
        sk::setdispcoefall(50.0f);
        by_matrix.clear();
        for (int step = 0; step < 3; ++step) {
            sk::initskysedstep();
            for (int i = 1; i <= 12; ++i)
                for (int g = 1; g <= 2; ++g) sk::setsourcexs(i, g, source(i, g));
            if (with_matrix) {
                sk::solveskysedstep(dt);
                by_matrix.clear();
                for (int i = 1; i <= 12; ++i)
                    for (int g = 1; g <= 2; ++g) by_matrix.push_back(sk::getconcxs(i, g));
            } else {
                sk::startskysedstep(dt);
            }
            for (int i = 1; i <= 12; ++i) {
                Array1<float> into(2);
                for (int g = 1; g <= 2; ++g) {
                    float entered = 0.0f;
                    if (i == 8) entered = sk::getpassedxs(4, g) + sk::getpassedxs(7, g);
                    else if (i != 1 && i != 5) entered = sk::getpassedxs(i - 1, g);
                    into(g) = entered + source(i, g);
                }
                sk::solveskysedrow(i, into, dt);
            }
            sk::finishskysedstep(dt);
            // What each row passes, taken for all classes at once, is each class's own value.
            for (int i = 1; i <= 12; ++i) {
                Array1<float> passed(2);
                passed.fill(-1.0f);
                sk::getpassedrowxs(i, 2, 2, passed);
                EXPECT_EQ(passed(1), -1.0f) << "row " << i << ": a class outside the range written";
                EXPECT_EQ(passed(2), sk::getpassedxs(i, 2)) << "row " << i << " class 2";
                if (i <= 4 || i >= 8) EXPECT_GT(passed(2), 0.0f) << "row " << i;  // reach 2 has no source
                sk::getpassedrowxs(i, 1, 2, passed);
                for (int g = 1; g <= 2; ++g) EXPECT_EQ(passed(g), sk::getpassedxs(i, g)) << "row " << i << " class " << g;
            }
        }
        by_rows.clear();
        for (int i = 1; i <= 12; ++i)
            for (int g = 1; g <= 2; ++g) by_rows.push_back(sk::getconcxs(i, g));
    };
    std::vector<float> rows_after_matrix, matrix, rows_alone, none;
    run(true, rows_after_matrix, matrix);
    run(false, rows_alone, none);
    ASSERT_EQ(rows_alone.size(), 24u);
    ASSERT_EQ(matrix.size(), 24u);
    for (std::size_t k = 0; k < rows_alone.size(); ++k) {
        EXPECT_EQ(rows_alone[k], rows_after_matrix[k]) << k;
        EXPECT_REL(rows_alone[k], matrix[k], 1e-5) << k;
    }
    EXPECT_GT(rows_alone.back(), 0.0f);
}

// A row that the bed takes more from than the matrix's step left in it. One reach of 5 rows at
// steady flow, no dispersion, all rows holding c0 = 1 when clear water starts to arrive at the
// head; the section of row 3 lets nothing pass (it deposits all that entered it in the step),
// at Courant numbers Q dt / (A dx) of 0.5, 2 and 8 (the step's flux up to 8 times what the row
// holds). Truth, by hand: the row keeps what it held, A dx c0, less what it passes, so
// c = A dx c0 / dt / (A dx / dt + Q), never negative, and the sediment volume closes:
// A dx (c - c0) + dt Q c = 0 (relative 1e-6). The matrix's step alone, with the source the bed
// took at the inflow it saw before the step (-Q c0), gives c = (1 + Cr / (1 + Cr) - Cr) / (1 + Cr):
// negative from a Courant number of about 1.6 on, the fault this guards.
TEST(Skyseddata, RowNeverGivesMoreThanItHoldsAndWhatEnters) {
    for (const float courant : {0.5f, 2.0f, 8.0f}) {
        SCOPED_TRACE(courant);
        Network net({{1, 5, {}, {}}});
        const float area = 20.0f, dxm = 100.0f, q = 10.0f, dt = courant * area * dxm / q;
        for (int i = 1; i <= 5; ++i) {
            net.area[i] = area;
            net.dx[i] = i < 5 ? dxm : 0.0f;
            net.flow[i] = q;
        }
        net.publish();
        sk::initskysedgeom(1);
        sk::initskysedconc();
        sk::setdispcoefall(0.0f);
        sk::setconcgs(1, 1.0f);
        sk::initskysedstep();
        sk::setsourcexs(3, 1, -q * 1.0f);
        sk::solveskysedstep(dt);
        const double cr = courant;
        EXPECT_REL(sk::getconcxs(3, 1), (1.0 + cr / (1.0 + cr) - cr) / (1.0 + cr), 1e-5);
        Array1<float> into(1);
        into(1) = 0.0f;
        sk::solveskysedrow(3, into, dt);
        const double c = sk::getconcxs(3, 1);
        EXPECT_REL(c, area * dxm / dt / (area * dxm / dt + q), 1e-6);
        EXPECT_GT(c, 0.0);
        EXPECT_ABS(area * dxm * (c - 1.0) + dt * sk::getpassedxs(3, 1), 0.0, 1e-6 * area * dxm);
    }
}

// Rows that no section supplies: the reach of 6 rows has sections at rows 2 and 5 only. After
// the section of row 2 hands its row what it lets pass, rows 3 and 4 follow from the rows
// above them (their own equation with the upstream flux), and the row whose flux goes on to
// the next section is 4; below the section of row 5, row 6 follows likewise (its flux leaves
// the reach). The head row, which no section reached, takes its source over its flow at the
// end of the pass. A uniform reach at steady flow, no dispersion, clear water, what enters
// row 2 the flux Q x 1. Truth, by hand: each row that takes c_up Q in a step from clear water
// holds c = Q c_up / (A dx / dt + Q); the reach's sediment volume below the head closes over
// the step (relative 1e-6).
TEST(Skyseddata, RowsWithoutASectionFollowTheRowsAbove) {
    Network net({{1, 6, {}, {}}});
    const float area = 20.0f, dxm = 100.0f, q = 10.0f, dt = 100.0f;
    for (int i = 1; i <= 6; ++i) {
        net.area[i] = area;
        net.dx[i] = i < 6 ? dxm : 0.0f;
        net.flow[i] = q;
    }
    net.publish();
    sk::initskysedgeom(1);
    sk::initskysedconc();
    sk::setdispcoefall(0.0f);
    sk::setsectionrows({2, 5});
    sk::initskysedstep();
    sk::setsourcexs(1, 1, 3.0f * q);
    sk::solveskysedstep(dt);
    Array1<float> into(1);
    into(1) = q;  // the section of row 2 passes what entered it: Q x 1
    EXPECT_EQ(sk::solveskysedrow(2, into, dt), 4);
    into(1) = sk::getpassedxs(4, 1);
    EXPECT_EQ(sk::solveskysedrow(5, into, dt), 6);
    EXPECT_FALSE(sk::is_row_done(1));
    sk::finishskysedstep(dt);
    EXPECT_REL(sk::getconcxs(1, 1), 3.0, 1e-6);
    const double f = q / (area * dxm / dt + q);
    double c = 1.0, held = 0.0;
    for (int i = 2; i <= 6; ++i) {
        c *= f;
        EXPECT_REL(sk::getconcxs(i, 1), c, 1e-5) << i;
        held += double(sk::getconcxs(i, 1)) * sk::getvolumexs(i);
    }
    EXPECT_REL(held + dt * sk::getpassedxs(6, 1), dt * q * 1.0, 1e-6);
}

// A Gaussian pulse (sigma 50 m at x = 1000 m) in a uniform reach of 400 rows 10 m apart, flow
// velocity 1 m/s, dispersion K = 1 m2/s, steps of 2 s, for 400 s. The solution of the
// advection-dispersion equation moves its centroid by V t and grows its variance by 2 D t,
// with D = K plus the numerical diffusion of implicit upwind advection, V dx / 2 + V^2 dt / 2
// = 6 m2/s. Norms: centroid within 1 % of V t, variance growth within 3 % of 2 D t, mass
// (sum of c A dx) within 1e-4.
TEST(Skyseddata, PulseTravelsAndSpreadsAsTheGaussianSolution) {
    const int n = 400;
    const float dxm = 10.0f, area = 10.0f, v = 1.0f, dt = 2.0f, kdisp = 1.0f;
    Network net({{1, n, {}, {}}});
    for (int i = 1; i <= n; ++i) {
        net.area[i] = area;
        net.dx[i] = dxm;
        net.flow[i] = v * area;
    }
    net.publish();
    sk::initskysedgeom(1);
    sk::initskysedconc();
    sk::setdispcoefall(kdisp);
    Array1<float> c0(n);
    for (int i = 1; i <= n; ++i) {
        const double x = (i - 1) * dxm;
        c0(i) = static_cast<float>(std::exp(-0.5 * std::pow((x - 1000.0) / 50.0, 2)));
    }
    sk::setconcgsarr(1, c0);
    auto moments = [&](double& mass, double& mean, double& var) {
        mass = mean = var = 0.0;
        for (int i = 1; i <= n; ++i) {
            const double c = sk::getconcxs(i, 1), x = (i - 1) * dxm;
            mass += c;
            mean += c * x;
        }
        mean /= mass;
        for (int i = 1; i <= n; ++i) var += sk::getconcxs(i, 1) * std::pow((i - 1) * dxm - mean, 2);
        var /= mass;
        mass *= area * dxm;
    };
    double m0, x0, v0;
    moments(m0, x0, v0);
    const int steps = 200;
    for (int k = 0; k < steps; ++k) {
        sk::initskysedstep();
        sk::solveskysedstep(dt);
    }
    double m1, x1, v1;
    moments(m1, x1, v1);
    const double t = steps * dt;
    const double d = kdisp + v * dxm / 2.0 + v * v * dt / 2.0;
    EXPECT_REL(x1 - x0, v * t, 0.01);
    EXPECT_REL(v1 - v0, 2.0 * d * t, 0.03);
    EXPECT_REL(m1, m0, 1e-4);
}

}  // namespace
}  // namespace wep
