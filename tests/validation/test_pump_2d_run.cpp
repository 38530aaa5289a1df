// A pump station that draws from a cell of a 2D flow area into a storage area: its inlet and
// trigger stage are the cell's water surface, the 2D area gives up what the station pumps and
// the storage area receives it, and elevation control switches the station off.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "coupling/q2d_run.h"
#include "solver/q2d_region.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "state/shared_blocks.h"
#include "test_util.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

// A closed 2D basin (400 x 200 ft, 100 ft cells, flat ground at 96 ft) starts at 100 ft. One
// pump of 20 cfs (flat curve, no ramps) in cell 3 (0-based in the station name) delivers into
// a 10-acre pond (bottom 95 ft, starting at 96 ft); it runs from 99.5 ft and stops at 99 ft.
// Norms, per step: the station's trigger stage equals the cell's water surface at the start of
// the step within 1e-4 ft;
// over the run: the basin's loss and the pond's gain each equal the pumped volume within
// 1e-4 of it; the station switches off once, when the cell falls to 99 ft, and stays off.
TEST(ValidationPumps, PumpDrawsFromA2dCellIntoAStorageArea) {
    Areas2D areas;  // the 2D areas of the run the test starts
    const double q_pump = 20.0, z_basin = 100.0, z_pond = 96.0, pond_acres = 10.0;
    json area{{"rectangle", {0, 0, 400, 200}},
              {"cell_size", 100},
              {"terrain", {{"plane", {{"elevation", 96.0}, {"slope_x", 0.0}, {"slope_y", 0.0}}}}},
              {"mannings_n", 0.04},
              {"samples", 2},
              {"parameters", {{"ws_tolerance", 0.0001}, {"volume_tolerance", 0.0001}, {"max_iterations", 40}}}};
    const json desc{
        {"units", "us"},
        {"stem", "pump2d"},
        {"rivers", side_river(100.0)},
        {"storage_areas",
         {{{"name", "Basin"}, {"initial_elevation", z_basin}, {"area_2d", area}},
          {{"name", "Pond"}, {"curve", {{95.0, 0.0}, {115.0, 20.0 * pond_acres}}}, {"initial_elevation", z_pond}}}},
        {"structures",
         {{{"type", "pump"},
           {"name", "3       Station"},
           {"inlet", {{"storage_area", "Basin"}}},
           {"outlet", {{"storage_area", "Pond"}}},
           {"groups",
            {{{"name", "Main"},
              {"curve", {{q_pump, 0.0}, {q_pump, 100.0}}},
              {"pumps", {{{"name", "P1"}, {"on", 99.5}, {"off", 99.0}}}}}}}}}},
        {"simulation", {{"start", "01JAN2001,0000"}, {"end", "01JAN2001,0200"}, {"interval", "1MIN"}}},
        {"settings_2d", {{"cores", 1}}}};

    struct Step {
        double dt, q, ztrig, zcell;
        bool on;
    };
    std::vector<Step> steps;
    double v_basin0 = std::nan("");
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, desc, [&] {
        q2d_run* run = areas.get();
        if (!run) return;
        const solverregion2d::SolverRegion2D& g = run->multi.regions(1);
        const pump_c& c = mod_pump::pump_c_a(1);
        steps.push_back({c_job_cont.dt_sec, c.q, mod_qvx_best::pump_qvx_a(1).stage_reference, g.wsel(4),
                         c.grp_c(1).pump(1).is_on_new});
        if (std::isnan(v_basin0)) v_basin0 = q2d_run_state(areas.get(), 1)->vol_start;
    }, &areas);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_GT(steps.size(), 100u);
    int offs = 0;
    double pumped = 0.0, worst_stage = 0.0, z_cell_before = z_basin;
    bool was_on = true;
    for (const Step& s : steps) {
        // the network solves a step before the areas: it reads the cell as the last step left it
        worst_stage = std::max(worst_stage, std::fabs(s.ztrig - z_cell_before));
        z_cell_before = s.zcell;
        pumped += s.q * s.dt;
        if (was_on && !s.on) {
            ++offs;
            EXPECT_LE(s.ztrig, 99.0 + 0.02);
        }
        was_on = s.on;
    }
    EXPECT_EQ(offs, 1);
    EXPECT_LT(worst_stage, 1e-4);
    ASSERT_GT(pumped, 0.0);
    const q2d_area_state& st = *q2d_run_state(areas.get(), 1);
    const double basin_loss = st.vol_start - st.vol_end;
    const double pond_gain = pond_acres * sqft_per_acre * (mod_storage::zsa_d_a(2) - z_pond);
    EXPECT_LT(std::fabs(basin_loss - pumped) / pumped, 1e-4) << basin_loss << " " << pumped;
    EXPECT_LT(std::fabs(pond_gain - pumped) / pumped, 1e-4) << pond_gain << " " << pumped;
}
