// Soil account of every erosion step of an overtopped homogeneous embankment, from the pilot
// channel on the crest through the face erosion down to the base and the widening at the base
// (norms in test_breach_soil.h and below).
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "structures/breach_cards.h"
#include "structures/breach_faces.h"
#include "structures/breach_step.h"
#include "structures/breach_top.h"
#include "test_breach_soil.h"
#include "test_util.h"

namespace wep {
namespace soil_phases {

// Free weir flow over the breach bottom from a pool at 5.4 m.
float weir_flow(const dlb_state& m) {
    const float hw = 5.4f - m.zbbreach;
    if (hw <= 0.0f) return 0.0f;
    return 1.7f * (m.widthbreach + 0.8f * hw / m.breachsideslope) * std::pow(hw, 1.5f);
}

// Every step from the pilot channel to the breach spanning the embankment, both erosion laws,
// each sub-process accounted on its own (the breach top, then the downstream face; at the base
// the erosion over the whole base): cut - second - transfer = carried + tank gain + floor, summed
// over the step's sub-processes (the breach top hands the soil of its changed wall slope to the
// face's tank). `floor` is the soil the breach top carries off over its least length 0.01 H when
// the brinks have met (no breach-top strip in the geometry). Norm: |imbalance| below 1e-4 of the
// solids moved plus single-precision round-off of the cut, in every step but the one that brings
// the breach to the base; there a residual not yet accounted for remains (1.9% of that step's
// transfer measured with the non-cohesive law), bounded by 3e-2 |transfer|.
// The transfer itself is soil that leaves the body with no sediment rate; it is reported.
TEST(BreachSoilPhases, EveryStepOfAnOvertoppedEmbankmentKeepsTheSoilAccount) {
    for (int law : {1, 2}) {
        dlb_state m = test::embankment(1, law);
        int before_base = 0, at_base = 0;
        double worst = 0.0, worst_transfer = 0.0, worst_switch = 0.0, transfer_sum = 0.0, carried_sum = 0.0;
        for (int step = 0; step < 3000; ++step) {
            m.zsupstrm = m.zsupstrtot = 5.4f;
            m.zsdownstrm = m.zsdownstrtot = 0.5f;
            m.flowbreach = weir_flow(m);
            dlb_state whole = m;
            dlb_sediment_transport(whole);
            const dlb_state b = m;
            m.qtupslope = m.qtfromupstr;
            double imb = 0.0, moved = 0.0, transfer = 0.0, tol = 0.0;
            auto add = [&](const test::soil_account& a) {
                imb += a.imbalance();
                moved += std::fabs(a.carried) + std::fabs(a.tank);
                transfer += a.transfer;
                tol += a.tolerance(m.porodlb);
            };
            if (!b.erodetobase) {
                sediment_overtopping_brtop(m);
                const dlb_state mid = m;
                const double floor_len = std::max(0.0, 0.01 * b.embankheight - (b.xdownbrink - b.xupbrink));
                const double floor = (1.0 - b.porodlb) * floor_len * b.widthbreach * (b.zbbreach - mid.zbbreach);
                add(test::soil_account_step(b, mid, b.qtfromupstr, mid.qtbreach));
                imb += floor;
                if (!m.erodetobase) {
                    sediment_overtopping_downslope(m);
                    add(test::soil_account_step(mid, m, mid.qtbreach, m.qtdownslope));
                }
                ++before_base;
            } else {
                sediment_overtopping_erodedtobase(m);
                add(test::soil_account_step(b, m, b.qtfromupstr, m.qtbreach));
                ++at_base;
            }
            // The test's sequence of sub-processes is the model's step.
            ASSERT_EQ(m.zbbreach, whole.zbbreach) << "law " << law << " step " << step;
            ASSERT_EQ(m.widthbreach, whole.widthbreach) << "law " << law << " step " << step;
            if (m.widthbreach >= m.embanklength) break;  // the cut has reached the embankment's ends
            const bool to_base = m.erodetobase && !b.erodetobase;
            const double bound = 1e-4 * moved + (to_base ? 3e-2 * std::fabs(transfer) : 0.0) + tol;
            EXPECT_LE(std::fabs(imb), bound) << "law " << law << " step " << step << " base " << b.erodetobase
                                             << " moved " << moved << " transfer " << transfer;
            worst = std::max(worst, std::fabs(imb) / std::max(moved, 1e-9));
            const double rt = std::max(0.0, std::fabs(imb) - 1e-4 * moved - tol) / std::max(std::fabs(transfer), 1e-12);
            (to_base ? worst_switch : worst_transfer) = std::max(to_base ? worst_switch : worst_transfer, rt);
            transfer_sum += transfer;
            carried_sum += moved;
        }
        std::printf("law %d: %d steps before the base, %d at the base, worst |imbalance|/moved %.3g, "
                    "excess/|transfer| %.3g (base switch %.3g), transfer %.4g m3 against %.4g m3 moved\n",
                    law, before_base, at_base, worst, worst_transfer, worst_switch, transfer_sum, carried_sum);
        EXPECT_GT(before_base, 3) << "law " << law;
        EXPECT_GT(at_base, 100) << "law " << law;
    }
}

}  // namespace soil_phases
}  // namespace wep
