// End-to-end validation of a levee breach cut below the river's bed into a storage area: the
// levee of ValidationBreachRun (top 108 ft, 200 ft along Creek Main at station 1800, between
// the sections at 2000 and 1600 whose beds lie at 98.8 and 98.4 ft) breaches at 104 ft into a
// 200-acre pond starting at 96 ft, its opening growing linearly to 40 ft wide at 97 ft, below
// the river's bed. The river drains through the opening over its own bed, so the structure
// passes only the water the river holds. Built by the plan builder and run through the
// program's run sequence.
// Truth and norms (V_in: the run's upstream inflow volume from its summary):
//   - the breach record's opening reaches its final bottom, 97 ft;
//   - the river at the levee never runs dry: after every step of the breach both sections
//     around it stand more than 0.1 ft above their beds (the network never has to hold them up
//     at their beds, which would add water);
//   - the pond's gain (its own elevation-volume curve) equals the time integral of the
//     structure's flow within 0.1 %;
//   - the whole run's volume accounting error |Vol Accounting Error| / V_in < 1e-4, and its
//     "Vol Accounting Error Percentage" below 0.01.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "state/gates_breaches.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "state/unsteady_series.h"
#include "test_util.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

TEST(ValidationBreachBelowBed, LeveeBreachBelowTheRiversBedKeepsTheVolume) {
    LeveeBreach lv;
    lv.bottom_final = 97.0;
    const double pond_acres = 200.0, pond_z0 = 96.0;
    const json reach = spill_reach(json{{0, 200}, {1, 200}, {4, 1500}, {7, 200}, {10, 200}});
    const json plan{{"units", "us"},
                    {"stem", "levee"},
                    {"rivers", json::array({json{{"name", "Creek"}, {"reaches", {reach}}}})},
                    {"storage_areas", json::array({json{{"name", "Pond"},
                                                        {"curve", {{95, 0}, {115, pond_acres * 20}}},
                                                        {"initial_elevation", pond_z0}}})},
                    {"structures", json::array({levee_structure(lv, "Pond")})},
                    {"simulation",
                     {{"start", "01JAN2001,0000"},
                      {"end", "01JAN2001,1000"},
                      {"interval", "2MIN"},
                      {"tolerance_storage", 0.0001},
                      {"tolerance_wsel", 0.0001},
                      {"max_iterations", 30}}}};
    // The sections at stations 2000 and 1600 (the plan's 4th and 5th) and their beds.
    constexpr int xs_above = 4, xs_below = 5;
    const double bed_above = 98.8, bed_below = 98.4;
    double v_flow = 0.0, z_end = pond_z0, least_depth = 1e9;
    int breach_steps = 0;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, plan, [&] {
        v_flow += mod_qvx_best::l_weir_qvx_a(1).flow_total * mod_time::d_time_delta * 3600.0 / sqft_per_acre;
        z_end = mod_storage::zsa_d_a(1);
        if (!mod_un_data::levee_breach_con_a(1).is_breaching) return;
        ++breach_steps;
        least_depth = std::min({least_depth, mod_ccomp::z(xs_above) - bed_above, mod_ccomp::z(xs_below) - bed_below});
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_GT(breach_steps, 100);
    EXPECT_EQ(mod_un_data::levee_breach_con_a(1).bottom, 97.0f) << "the opening's final bottom";
    EXPECT_GT(least_depth, 0.1) << "least depth of the river at the levee during the breach (ft)";

    const double v_store = pond_acres * (z_end - pond_z0);  // acre-ft
    EXPECT_GT(v_store, 50.0);
    EXPECT_REL(v_store, v_flow, 1e-3) << "storage volume against the integral of the structure's flow";

    const double inflow = h5_attr_float(r.hdf_path, "/Results/Unsteady/Summary", "Vol Accounting US Inflow");
    const double error = h5_attr_float(r.hdf_path, "/Results/Unsteady/Summary", "Vol Accounting Error");
    const double pct = h5_attr_float(r.hdf_path, "/Results/Unsteady/Summary", "Vol Accounting Error Percentage");
    ASSERT_GT(inflow, 0.0);
    EXPECT_LT(std::fabs(error) / inflow, 1e-4) << "volume error " << error << " acre-ft of " << inflow;
    EXPECT_LT(std::fabs(pct), 0.01);
}
