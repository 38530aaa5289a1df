// A reach that ends in a storage area with a lateral inflow into the area: the area's
// connection list holds the reach end and the lateral hydrograph, the run ends green, and
// the water that came in is stored. Truth: the registration rule of connections and the
// volume balance (reach and storage-area volume change = inflow volume, within 0.5%).
#include <gtest/gtest.h>

#include <string>

#include "core/text.h"
#include "network/network_properties.h"
#include "network/storage_area.h"
#include "run/run_sequence.h"
#include "run_fixture.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/shared_blocks.h"
#include "state/xs_tables.h"

using namespace wep;
using nlohmann::json;

TEST(RunSequenceStorage, ReachIntoStorageAreaWithLateralInflow) {
    json plan = test::pond_plan(6, "5MIN");
    plan["lateral_inflows"] = {{{"storage_area", "Pond"}, {"name", "Runoff"}, {"series", {{0, 100}, {6, 100}}}}};
    const test::run_result r = test::run_plan(plan);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.text.find("\nFinished Unsteady Flow Simulation\nFONT= NORMAL\n"), std::string::npos) << test::tail(r.text);

    ASSERT_EQ(mod_storage::nsa, 1);
    const store& st = mod_data::store_a(1);
    ASSERT_EQ(st.num_con, 2);
    EXPECT_EQ(st.con_type_a(1), 1);
    EXPECT_EQ(rtrim(st.con_name_a(1)), "RS 0");
    EXPECT_TRUE(st.con_is_ds_a(1));
    EXPECT_EQ(st.con_type_a(2), -1);
    EXPECT_EQ(rtrim(st.con_name_a(2)), "LATERAL HYDRO");

    // 600 cfs for 6 h = 297.5 acre-ft into the reach and the pond.
    const double inflow = 600.0 * 6.0 * 3600.0 / 43560.0;
    float area = 0.0f;
    const double reach_change = rchvol(1) - cvol_act.vol_reach_beg;
    const double store_change = savol(1, mod_storage::zsa(1), area) / 43560.0 - mod_run_volume::store_vol_start_a(1);
    EXPECT_REL(reach_change + store_change, inflow, 1.0e-4);
}
