// End-to-end validation of 1D unsteady runs whose network is solved by the finite-volume
// method ("1D Methodology" of the plan). Each case builds a plan with the plan builder,
// runs it through the program's run sequence and compares with an independent solution:
//   1. uniform flow: depth within 0.5% of Manning's normal depth and flow within 0.5% of
//      the inflow at every section (max norm);
//   2. conservation: on a network with a combining junction and a lateral weir into a
//      storage area under a flood hydrograph, the region's volume (its cells' own tables,
//      the storage area's cell included) changes by what its boundaries passed, within 0.01%
//      of the inflow volume;
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <string>
#include <vector>

#include "coupling/q1d_region.h"
#include "coupling/q1d_solve.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/xs_tables.h"
#include "test_util.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

namespace {

// A plan of one river of the given reaches solved by the finite-volume method.
json fv_plan(const json& reaches, const std::string& end, const std::string& step, const json& extra = json::object()) {
    json sim{{"start", "01JAN2001,0000"},
             {"end", end},
             {"interval", step},
             {"plan_hdf", {{"methodology", "Finite Volume"}, {"solver_cores", 1}}}};
    json p{{"units", "us"}, {"stem", "fvvalid"}, {"rivers", {{{"name", "Channel"}, {"reaches", reaches}}}},
           {"simulation", sim}};
    for (auto it = extra.begin(); it != extra.end(); ++it) p[it.key()] = it.value();
    return p;
}

float invert_of(int xs) { return mod_data::cvar_xs_a(xs).z_min; }

}  // namespace

// Case 1: a trapezoidal channel at constant inflow with a normal-depth end settles at
// Manning's normal depth carrying the inflow.
TEST(ValidationQ1d, UniformFlowKeepsNormalDepthAndInflow) {
    const Channel ch{40.0, 2.0, 0.035, manning_us, g_us};
    const double q = 2000.0, slope = 0.0008, spacing = 400.0;
    const int count = 16;
    test::TempDir dir;
    const json xs = prismatic_sections(ch, count, spacing, 100.0, slope, 25.0);
    const json reach{{"name", "Reach"},
                     {"initial_flow", q},
                     {"cross_sections", xs},
                     {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, q}, {6, q}}}}},
                     {"downstream", {{"type", "normal_depth"}, {"slope", slope}}}};
    const RunResult r = run_plan_in(dir, fv_plan(json::array({reach}), "01JAN2001,0600", "2MIN"));
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_TRUE(mod_q1d::is_q1d);
    const double yn = ch.normal_depth(q, slope);
    for (int i = 1; i <= count; ++i) {
        SCOPED_TRACE("section " + std::to_string(i));
        EXPECT_REL(mod_ccomp::q(i), q, 0.005);
        // The inflow face takes the water surface of its boundary cell, which the region
        // holds level with the first reach cell (bottom at the lower section): the first
        // section stands lower by at most the bed's fall over that cell.
        if (i == 1)
            EXPECT_ABS(mod_ccomp::z(i) - invert_of(i), yn, slope * spacing + 0.005 * yn);
        else
            EXPECT_REL(mod_ccomp::z(i) - invert_of(i), yn, 0.005);
    }
}

// Case 2: two rivers join, the joined reach spills over a lateral weir into a storage area
// and ends at normal depth; a flood hydrograph enters upstream. Truth: volume conservation,
// V(end) - V(after the first step) = sum over the later steps of dt (inflows - outflow),
// with the inflows the boundary values the region took and the outflow its flow through the
// last face; threshold 0.01% of the inflow volume.
TEST(ValidationQ1d, VolumeOfAJunctionAndStorageNetworkIsConserved) {
    const Channel ch{40.0, 1.0, 0.035, manning_us, g_us};
    auto xs = [&](int count, double inv) { return prismatic_sections(ch, count, 400.0, inv, 0.0008, 25.0); };
    const json flood{{"type", "flow_hydrograph"}, {"series", {{0, 300}, {1, 1500}, {3, 600}, {4, 300}, {6, 300}}}};
    const json trib{{"type", "flow_hydrograph"}, {"series", {{0, 100}, {6, 100}}}};
    auto reach = [](const std::string& name, const json& sections, const json& up, const json& down, double q) {
        return json{{"name", name}, {"initial_flow", q}, {"cross_sections", sections}, {"upstream", up}, {"downstream", down}};
    };
    const json join{{"type", "junction"}, {"name", "Join"}};
    const double z_lower = 110.0 - 0.0008 * 400 * 8;
    const json lat{{"type", "lateral"},
                   {"name", "Spill"},
                   {"river", "Main"},
                   {"reach", "Lower"},
                   {"station", "1800"},
                   {"to", "Pond"},
                   {"weir", {{"coefficient", 2.6}, {"crest", {{0, z_lower - 0.6 + 4.0}, {200, z_lower - 0.6 + 4.0}}}}}};
    json plan{{"units", "us"},
              {"stem", "fvnet"},
              {"rivers",
               {{{"name", "Main"},
                 {"reaches",
                  {reach("Upper", xs(8, 110.0), flood, join, 300),
                   reach("Lower", xs(9, z_lower), join, json{{"type", "normal_depth"}, {"slope", 0.0008}}, 400)}}},
                {{"name", "Trib"}, {"reaches", {reach("Trib", xs(6, 110.0), trib, join, 100)}}}}},
              {"junctions", {{{"name", "Join"}, {"length", 100}}}},
              {"storage_areas",
               {{{"name", "Pond"}, {"curve", {{95, 0}, {100, 100}, {105, 400}, {110, 900}}}, {"initial_elevation", 99}}}},
              {"structures", json::array({lat})},
              {"simulation",
               {{"start", "01JAN2001,0000"},
                {"end", "01JAN2001,0600"},
                {"interval", "1MIN"},
                {"tolerance_wsel", 0.0002},
                {"tolerance_storage", 0.0002},
                {"plan_hdf", {{"methodology", "Finite Volume"}, {"solver_cores", 1}}}}}};

    int steps = 0;
    double v_first = 0.0, v_last = 0.0, in = 0.0, out = 0.0, in_total = 0.0, pond_first = 0.0, pond_last = 0.0;
    const auto after_step = [&] {
        solverregion1d::SolverRegion1D& r = mod_q1d::solverregion;
        const double dt = mod_q1d_solve::dt_sec;
        double q_in = 0.0;
        for (long k = 1; k <= r.hydraulics.flow_val.size(); ++k) q_in += r.hydraulics.flow_val(k);
        // the normal-depth end's face
        const double q_out = r.engine.faceflow(r.geometry.bdrygeom.bdrycellface(r.hydraulics.fgrad_cells(1)));
        v_last = solverregion1d::getregionvolume(r);
        pond_last = r.engine.cellwsel(mod_q1d::nsa2ncsa(1));
        in_total += q_in * dt;
        if (++steps == 1) {
            v_first = v_last;
            pond_first = pond_last;
            return;
        }
        in += q_in * dt;
        out += q_out * dt;
    };
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, plan, after_step);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_GT(steps, 300);
    ASSERT_GT(mod_q1d::pt_first_q1d_sa_cell, 0);
    EXPECT_GT(pond_last, pond_first + 0.5) << "the weir should have spilled";
    const double err = (v_last - v_first) - (in - out);
    if (std::getenv("Q1D_DEBUG")) std::printf("rel err %g pond %g -> %g\n", err / in_total, pond_first, pond_last);
    EXPECT_LT(std::fabs(err), 1e-4 * in_total) << "error " << err << " ft3 of " << in_total << " ft3 in";
}
