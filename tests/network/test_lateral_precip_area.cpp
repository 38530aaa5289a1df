// Precipitation on a storage area falls on its precipitation (polygon) area when the plan
// gives one, else on its plan area. Truth by hand: rain depth x area, so a polygon twice
// the plan area doubles the inflow and the step's precipitation volume.
#include <gtest/gtest.h>

#include "state/plan_hdf_values.h"
#include "netbound_fixture.h"
#include "network/lateral_rows.h"
#include "run/volume_accounting.h"
#include "state/mod_time.h"
#include "state/shared_blocks.h"
#include "state/step_clock_fixture.h"
#include "test_util.h"

using namespace netbound_test;

// Two storage areas of 2 acres; area 1 has a precipitation area of 4 acres (174240 ft2),
// area 2 none (3.4e38). 0.36 ft/h of rain = 0.0001 ft/s: 17.424 cfs on area 1, 8.712 cfs on
// area 2; over one hour 0.36 ft x 4 acres = 1.44 acre-ft and 0.36 ft x 2 acres = 0.72 acre-ft.
TEST(LateralRows, PrecipitationFallsOnThePrecipitationArea) {
    toy_network(0, 0, 0, 2);
    mod_un_data::lat_total = 0;
    mod_un_data::total_un.n_hydro = 2;
    mod_un_data::hydro_a.allocate(2);
    for (int s = 1; s <= 2; ++s) {
        mod_data::store_a(s).area = 2.0f;
        hydro& p = mod_un_data::hydro_a(s);
        p.is_precip = true;
        p.node = s;
        p.slot = 1;
        p.flow = 0.36f;
    }
    plan_hdf_values::store_precip_area_a.allocate(2);
    plan_hdf_values::store_precip_area_a(1) = 2.0f * 2.0f * 43560.0f;
    plan_hdf_values::store_precip_area_a(2) = 3.4e38f;
    mod_time::d_time_step_beg = 0.0;

    latq(rows_now());
    EXPECT_REL(cc::b(cc::irowzsa(1)), 17.424, 1e-6);
    EXPECT_REL(cc::b(cc::irowzsa(2)), 8.712, 1e-6);
    EXPECT_REL(mod_qvx_best::store_qvx_a(1).flow_in, 17.424, 1e-6);
    EXPECT_REL(mod_un_data::d_q_sa_hydro, 17.424 + 8.712, 1e-6);

    // One step of an hour into the volume accounting (ft3 during the run).
    mod_time::d_time_delta = 1.0;
    c_job_cont.dt_sec = 3600.0f;
    mod_un_data::d_vol_sa_hydro = 0.0;
    mod_un_data::d_vol_reach_hydro_lat = 0.0;
    inflow_accounting(test::clock_as_stored());
    EXPECT_REL(mod_un_data::d_vol_sa_hydro / 43560.0, 1.44 + 0.72, 1e-6);
    plan_hdf_values::reset();
}
