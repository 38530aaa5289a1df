// Lateral-hydrograph volumes of the volume accounting cover the simulation window only:
// a run with 0, 5 or 10 warm-up steps reports the same lateral inflow into the reach and
// into the storage area. Truth: constant inflows, so each volume is Q x window length.
#include <gtest/gtest.h>

#include <string>

#include "run_fixture.h"
#include "state/shared_blocks.h"
#include "state/unsteady_arrays.h"

using namespace wep;
using nlohmann::json;

TEST(RunSequenceWarmupVolume, LateralVolumesDoNotCountTheWarmup) {
    constexpr double q_store = 100.0;  // cfs into the pond
    constexpr double q_reach = 40.0;   // cfs into the reach at a point
    constexpr double hours = 6.0;
    const double v_store = q_store * hours * 3600.0 / 43560.0;  // acre-ft
    const double v_reach = q_reach * hours * 3600.0 / 43560.0;
    for (const int warmup : {0, 5, 10}) {
        SCOPED_TRACE("warm-up steps " + std::to_string(warmup));
        json plan = test::pond_plan(6, "5MIN");
        plan["simulation"]["warmup_steps"] = warmup;
        plan["lateral_inflows"] = {
            {{"storage_area", "Pond"}, {"name", "Runoff"}, {"series", {{0, q_store}, {6, q_store}}}},
            {{"river", "Creek"}, {"reach", "Lower"}, {"station", "2000"}, {"name", "Side"},
             {"series", {{0, q_reach}, {6, q_reach}}}}};
        // Runs in one process share the model state: the accounting starts anew in each.
        mod_un_data::is_vol_act_first = true;
        const test::run_result r = test::run_plan(plan);
        ASSERT_EQ(r.status, 0) << test::tail(r.text);
        // 72 steps of 300 s each, summed in double precision: round-off only.
        EXPECT_REL(mod_un_data::d_vol_sa_hydro, v_store, 1.0e-6);
        EXPECT_REL(mod_un_data::d_vol_reach_hydro_lat, v_reach, 1.0e-6);
        EXPECT_REL(cvol_act.tqlat, v_store + v_reach, 1.0e-6);
    }
}
