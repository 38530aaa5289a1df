// End-to-end validation of a connection from a storage area into a 2D flow area, computed as a
// lateral structure of the network: "Pond", a storage area of 25 acres (constant area), joined
// by a weir (crest 100 ft long at 105 ft, C 2.6) to "Basin", a closed 2D area of 1000 x 500 ft
// in 100 ft cells on flat ground at 100 ft, through the face of the basin's west side between
// y = 200 and y = 300 (the connection's tailwater line). The weir takes its headwater from the
// storage area's stage and its tailwater from the cell behind the face; its flow leaves the
// storage area's row of the network and enters the basin's boundary cell. Built by the plan
// builder and run through the program's run sequence, in both directions: the pond above the
// basin, and the basin above the pond.
//   a. the two levels equalise: at the end the pond's stage and the basin's level (its volume
//      over its area, on its flat ground) agree within 0.01 ft, and both equal the common
//      level of the two volumes, (A_p z_p + A_b z_b) / (A_p + A_b), within 0.01 ft;
//   b. volume: the water the pond (from its own curve) and the basin (its cell volumes) hold
//      together is kept within 0.01 % of it; the basin's gain equals the time integral of the
//      structure's flow within 0.01 %, and so do the basin's lateral counts; the pond's loss
//      equals that integral within 0.1 % (the network's storage tolerance of 1e-5 ft over the
//      pond's 25 acres is some ft3 a step, which the flow of the step does not see);
//   c. past the first 5 minutes the flow runs from the higher side to the lower (back flows
//      below 1 % of the largest flow). In the first steps the cell behind the face takes or
//      gives the whole flow alone before the area spreads it, and with the basin above the
//      pond the flow of the second step turns back for that one step.
// Bad input: a connection from a 2D area into a storage area, and one from the storage area
// with a gate, which are not built, stop the run at job start naming the structure; so does
// the connection given in the table file as a spillway between storage areas (kind 8), naming
// the record and what it should be.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "coupling/q2d_run.h"
#include "input/table_file_walk.h"
#include "solver/q2d_region.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "state/topology.h"
#include "test_util.h"
#include "validation/child_run.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

namespace {

constexpr double pond_acres = 25.0, pond_bottom = 95.0, basin_ground = 100.0, basin_area = 1000.0 * 500.0;

json pond_basin_plan(double pond0, double basin0, const json& extra_params = json::object()) {
    json params{{"ws_tolerance", 0.001}, {"volume_tolerance", 0.001}};
    params.update(extra_params);
    const json link{{"type", "connection"},
                    {"name", "Link"},
                    {"from", "Pond"},
                    {"to", "Basin"},
                    {"weir", {{"coefficient", 2.6}, {"crest", {{0, 105.0}, {100, 105.0}}}}},
                    {"tailwater_2d", {{"from", {0, 300}}, {"to", {0, 200}}}}};
    const json basin{{"name", "Basin"},
                     {"initial_elevation", basin0},
                     {"area_2d",
                      {{"rectangle", {0, 0, 1000, 500}},
                       {"cell_size", 100},
                       {"terrain", {{"plane", {{"elevation", basin_ground}, {"slope_x", 0.0}, {"slope_y", 0.0}}}}},
                       {"mannings_n", 0.04},
                       {"parameters", params}}}};
    const json pond{{"name", "Pond"},
                    {"curve", {{pond_bottom, 0}, {pond_bottom + 25.0, pond_acres * 25.0}}},
                    {"initial_elevation", pond0}};
    return json{{"units", "us"},
                {"stem", "pondbasin"},
                {"rivers", side_river(10.0)},
                {"storage_areas", json::array({pond, basin})},
                {"structures", json::array({link})},
                {"settings_2d", {{"cores", 1}}},
                {"simulation",
                 {{"start", "01JAN2000,0000"}, {"end", "01JAN2000,0300"}, {"interval", "1MIN"},
                  {"tolerance_storage", 0.00001}, {"tolerance_wsel", 0.00001}, {"max_iterations", 30}}}};
}

}  // namespace

// Norms, with V_q the time integral of the structure's flow (its step-end flow times the step):
//   a. |z_pond - z_basin| < 0.01 ft and |z - z_common| < 0.01 ft for both, at the end;
//   b. |ΔV_pond + ΔV_basin| / (V_pond + V_basin) < 1e-4; |ΔV_basin - V_q| / |V_q| < 1e-4;
//      |V_lat,in - V_lat,out - V_q| / |V_q| < 1e-4 (the basin's lateral inflow and outflow counts);
//      |ΔV_pond + V_q| / |V_q| < 1e-3;
//   c. Q sign(z_pond0 - z_basin0) > -0.01 max |Q| at every step past t = 5 min.
TEST(ValidationStorage2d, WeirBetweenAStorageAreaAndA2dAreaEqualisesTheirLevels) {
    struct Case {
        const char* what;
        double pond0, basin0;
    };
    for (const Case& c : {Case{"pond above the basin", 106.0, 104.0}, Case{"basin above the pond", 105.2, 106.2}}) {
        SCOPED_TRACE(c.what);
        const double sign = c.pond0 > c.basin0 ? 1.0 : -1.0;
        double v_q = 0.0, z_pond = c.pond0, q_max = 0.0, q_back = 0.0;
        int flowing = 0;
        test::TempDir dir;
        const RunResult r = run_with_steps(dir, pond_basin_plan(c.pond0, c.basin0), [&] {
            const double q = mod_qvx_best::l_weir_qvx_a(1).flow_total;
            v_q += q * mod_time::d_time_delta * 3600.0;
            if (q != 0.0) ++flowing;
            q_max = std::max(q_max, q * sign);
            if (mod_ccomp::t > 5.0 / 60.0) q_back = std::max(q_back, -q * sign);
            z_pond = mod_storage::zsa_d_a(1);
        });
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        const q2d_area_state* st = q2d_run_state(1);
        ASSERT_NE(st, nullptr);
        const double a_pond = pond_acres * sqft_per_acre;
        const double dv_pond = (z_pond - c.pond0) * a_pond, dv_basin = st->vol_end - st->vol_start;
        EXPECT_REL(st->vol_start, (c.basin0 - basin_ground) * basin_area, 1e-6) << "the basin's starting volume";
        const double z_basin = basin_ground + st->vol_end / basin_area;
        const double z_common = (a_pond * c.pond0 + basin_area * c.basin0) / (a_pond + basin_area);

        // c. one way, from the higher side
        EXPECT_GT(flowing, 30);
        EXPECT_GT(q_max, 200.0);
        EXPECT_LT(q_back, 0.01 * q_max) << "flow from the lower side to the higher";
        ASSERT_GT(std::fabs(v_q), 3.0e5);
        // a. the levels
        EXPECT_ABS(z_pond, z_basin, 0.01) << "pond against basin";
        EXPECT_ABS(z_pond, z_common, 0.01) << "pond against the common level";
        EXPECT_ABS(z_basin, z_common, 0.01) << "basin against the common level";
        // b. volume
        const double held = (z_pond - pond_bottom) * a_pond + st->vol_end;
        EXPECT_LT(std::fabs(dv_pond + dv_basin), 1e-4 * held)
            << "pond " << dv_pond << " ft3, basin " << dv_basin << " ft3 of " << held;
        EXPECT_REL(-dv_pond, v_q, 1e-3) << "pond volume against the integral of the structure's flow";
        EXPECT_REL(dv_basin, v_q, 1e-4) << "basin volume against the integral of the structure's flow";
        EXPECT_REL(st->vol_reach_in - st->vol_reach_out, v_q, 1e-4) << "the basin's lateral counts";
    }
}

// The ramp-up of the basin before the simulation (period P in one-minute steps, the steps running
// until they reach P): the connection passes flow from the pond, whose stage is held at its
// initial value for the ramp-up, into the basin (level 102 ft), which stays well below the crest
// also in the cells behind the face, so free
// flow by the weir equation Q = C L (z_pond - z_crest)^1.5 (C 2.6, L 100 ft, crest 105 ft),
// unramped, every step; none while the pond lies below the crest. Norm: the basin's volume at the
// start of the simulation against its starting volume plus Q x (steps x 60 s),
// |V_start - V_0 - V_q| <= 1e-4 (V_0 + V_q).
TEST(ValidationStorage2d, RampUpTakesTheWeirFlowFromTheHeldPondStage) {
    struct Case {
        const char* what;
        double pond0, hours;
        int steps;
    } cases[] = {
        {"head of 1 ft for half an hour", 106.0, 0.5, 30},
        {"head of 1.5 ft for a quarter of an hour", 106.5, 0.25, 15},
        {"pond below the crest", 104.5, 0.5, 30},
    };
    const double basin0 = 102.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double head = std::max(c.pond0 - 105.0, 0.0);
        const double q = 2.6 * 100.0 * std::pow(head, 1.5);
        const double v0 = (basin0 - basin_ground) * basin_area, v_q = q * 60.0 * c.steps;
        ASSERT_LT(basin0 + v_q / basin_area, 103.0) << "the case must keep the basin well below the crest";
        test::TempDir dir;
        const RunResult r = run_plan_in(dir, pond_basin_plan(c.pond0, basin0, {{"ramp_up_hours", c.hours}}));
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        const q2d_area_state* st = q2d_run_state(1);
        ASSERT_NE(st, nullptr);
        EXPECT_LE(std::fabs(st->vol_start - v0 - v_q), 1e-4 * (v0 + v_q))
            << "start volume " << st->vol_start << " ft3 against " << v0 << " + " << v_q;
    }
}

// What the run does not compute stops it at job start, in a child process of its own, with the
// message naming what is not available and the structure, and a non-zero exit: a connection
// from the 2D area into the storage area, and one from the storage area with a gate.
TEST(ValidationStorage2d, ConnectionsThatAreNotBuiltStopAtJobStart) {
    struct Case {
        const char* what;
        void (*edit)(json&);
        const char* message;
    } cases[] = {
        {"from the 2D area",
         [](json& d) {
             json& s = d["structures"][0];
             s["from"] = "Basin";
             s["to"] = "Pond";
             s["headwater_2d"] = s["tailwater_2d"];
             s.erase("tailwater_2d");
         },
         "The unsteady flow of connections from a 2D flow area into a storage area is not available in this version "
         "(Link)."},
        {"with a gate",
         [](json& d) {
             d["structures"][0]["gates"] = json::array({json{{"name", "Sluice"}, {"width", 10}, {"height", 3},
                                                            {"sill", 101.0}, {"stations", {50}},
                                                            {"initial_opening", 1.0}}});
         },
         "The unsteady flow of gates, culverts and outlets of connections from a storage area into a 2D flow area is "
         "not available in this version (Link)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json d = pond_basin_plan(106.0, 104.0);
        c.edit(d);
        test::TempDir dir;
        const ChildRun r = run_child(dir, d);
        EXPECT_NE(r.status, 0) << tail_of(r.text);
        EXPECT_NE(r.text.find(c.message), std::string::npos) << tail_of(r.text);
        EXPECT_NE(r.text.find("Unsteady flow encountered an error."), std::string::npos) << tail_of(r.text);
        EXPECT_EQ(r.text.find("Unsteady Flow Computations"), std::string::npos) << "the run went past job start";
    }
}

// The builder writes the connection's one side line, on the 2D area's perimeter, and refuses a
// connection between a storage area and a 2D area without it, or with a line at the storage area.
TEST(ValidationStorage2d, BuilderNeedsTheLineOfThe2dEndOnly) {
    namespace pb = ::wep::planbuilder;
    struct Case {
        const char* what;
        void (*edit)(json&);
        const char* field;
        const char* reason;
    } cases[] = {
        {"no line", [](json& d) { d["structures"][0].erase("tailwater_2d"); }, "structures[0].tailwater_2d",
         "a connection between a storage area and a 2D flow area needs the line of its 2D end"},
        {"a line at the storage area",
         [](json& d) { d["structures"][0]["headwater_2d"] = {{"from", {0, 300}}, {"to", {0, 200}}}; },
         "structures[0].headwater_2d", "the structure's headwater (from) must be a 2D flow area"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json d = pond_basin_plan(106.0, 104.0);
        c.edit(d);
        try {
            pb::parse_description(d);
            ADD_FAILURE() << "accepted";
        } catch (const pb::DescriptionError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << e.what();
        }
    }
}

// The connection given in the table file as a spillway between storage areas (kind 8) instead
// of a lateral structure (kind 3) stops the run before computing, naming the table record.
TEST(ValidationStorage2d, ConnectionGivenAsASpillwayStopsTheRun) {
    namespace pb = ::wep::planbuilder;
    test::TempDir dir;
    const pb::PlanFileNames f = pb::build_plan(pb::parse_description(pond_basin_plan(106.0, 104.0)), dir.path().string());
    std::vector<uint8_t> b;
    {
        std::ifstream in(dir.file(f.table), std::ios::binary);
        b.assign(std::istreambuf_iterator<char>(in), {});
    }
    const test::TableLayout t = test::walk_table(b);
    ASSERT_EQ(t.nibc, 1);
    ASSERT_EQ(test::get_i4(b, t.ibc_field(1, ibc_con_rec::off_ibc_kind)), 3);
    test::put_i4(b, t.ibc_field(1, ibc_con_rec::off_ibc_kind), 8);
    std::ofstream(dir.file(f.table), std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                             static_cast<std::streamsize>(b.size()));
    const RunResult r = run_built_plan(dir, f, true);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.text.find("interior-boundary connection 1 (kind 8, Link)"), std::string::npos) << tail_of(r.text);
    EXPECT_NE(r.text.find("the connection between a storage area and a 2D flow area is held in the lateral-structure "
                          "record of node "),
              std::string::npos)
        << tail_of(r.text);
    EXPECT_NE(r.text.find("it is computed as a lateral structure (kind 3)"), std::string::npos) << tail_of(r.text);
    EXPECT_EQ(r.text.find("SIMTIME="), std::string::npos) << "the run computed steps";
}
