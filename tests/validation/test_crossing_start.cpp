// The starting profile of an unsteady run at a culvert crossing, a bridge and a node of two
// culvert openings, each run on the family of rating curves the plan builder computes for it.
//   Reach: 21 rectangular sections 50 ft wide, 400 ft apart, bed slope 0.001, n 0.035,
//   normal depth at the outlet, a constant inflow of 600 cfs for 30 minutes. Crossing: three
//   8 x 6 ft boxes, road 10 ft above the bed; bridge: deck 7 ft above the bed, one 3-ft pier;
//   multiple openings: two 12 x 6 ft boxes, each in its half of the channel.
//   Norms and thresholds:
//     start headwater  |stage at time zero of the section before the crossing - headwater of
//                      the family read back from the table file, interpolated here at the
//                      starting flow and the starting tailwater| < 0.01 ft
//     no warm-up jump  |stage change of that section over the first 1-minute step| < 0.03 ft
//                      (about 0.01 ft here; starting the section without the crossing's
//                      head loss makes it jump by 0.2-0.3 ft)
//     bridge records   the initial-conditions results file holds the bridge's record and its
//                      three sections: the internal section at the downstream face at the
//                      tailwater, the one at the upstream face and the section before the
//                      bridge at the headwater (the run's stages at time zero, 0.001 ft), each
//                      with the starting flow
//     culvert records  the crossing's record (no flow) and the section before it at the
//                      headwater (0.001 ft) with the starting flow
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "hydraulics/steady_output.h"
#include "steady/steady_test_plans.h"
#include "output/steady_results_decoder.h"
#include "output/steady_results_file.h"
#include "state/node.h"
#include "state/reach_records.h"
#include "state/result_generations.h"
#include "state/topology.h"
#include "structures/structure_node_unsteady_start.h"
#include "validation/chute_culvert_plan.h"
#include "validation/family_headwater.h"
#include "validation/validation_fixture.h"

namespace wep {
namespace {

using nlohmann::json;
using namespace test::validation;

constexpr double width = 50, spacing = 400, slope = 0.001, invert_up = 110, q0 = 600;

double invert_at(double station) { return invert_up - slope * (8000 - station); }

// Node type 2: culvert crossing, 3: bridge, 4: two culvert openings side by side.
json crossing(int type) {
    const double z = invert_at(4200);
    json s{{"name", type == 3 ? "Deck" : "Road"},
           {"river", "Creek"},
           {"reach", "Main"},
           {"station", "4200"},
           {"weir", {{"coefficient", 2.6}, {"crest", {{0, z + 10}, {width, z + 10}}}}}};
    const auto boxes = [z](int barrels, double span, const json& stations) {
        return json{{"name", "Boxes"},        {"shape", "box"},   {"barrels", barrels},
                    {"rise", 6},              {"span", span},     {"length", 60},
                    {"n", 0.013},             {"entrance_loss", 0.5}, {"exit_loss", 1.0},
                    {"inverts", {z + 0.03, z - 0.03}}, {"stations", stations}};
    };
    if (type == 4) {
        s["type"] = "multiple_opening";
        s["openings"] = {{{"type", "culvert"}, {"stagnation", {0, 25, 0, 25}}, {"culverts", {boxes(1, 12, {{12.5, 12.5}})}}},
                         {{"type", "culvert"}, {"stagnation", {25, 50, 25, 50}}, {"culverts", {boxes(1, 12, {{37.5, 37.5}})}}}};
    } else if (type == 2) {
        s["type"] = "culvert";
        s["culverts"] = {boxes(3, 8, {{13, 13}, {25, 25}, {37, 37}})};
    } else {
        s["type"] = "bridge";
        s["low_chord"] = {{0, z + 7}, {width, z + 7}};
        s["bridge_width"] = 30;
        s["piers"] = {{{"centerline", width / 2}, {"widths", {{3, z - 5}, {3, z + 8}}}}};
    }
    return s;
}

json start_plan(int type) {
    const json xs = steady_test::rect_sections(21, spacing, slope, invert_up, width, 0.035, 8000);
    const json inflow{{"type", "flow_hydrograph"}, {"series", {{0, q0}, {1, q0}}}};
    json rivers = json::array({json{
        {"name", "Creek"},
        {"reaches", {steady_test::reach_json("Main", q0, inflow, steady_test::normal_end(slope), xs)}}}});
    json plan = steady_test::plan_json(rivers);
    plan["structures"] = {crossing(type)};
    plan["simulation"] = {{"start", "01JAN2001,0000"},
                          {"end", "01JAN2001,0030"},
                          {"interval", "1MIN"},
                          {"hydrograph_output", "1MIN"},
                          {"detailed_output", "1MIN"}};
    return plan;
}

TEST(CrossingStart, UpstreamSectionStartsOnTheFamilyWithoutAWarmUpJump) {
    for (int type : {2, 3, 4}) {
        SCOPED_TRACE(type == 2 ? "culvert crossing" : type == 3 ? "bridge" : "multiple openings");
        test::TempDir dir;
        const RunResult r = run_plan_in(dir, start_plan(type));
        ASSERT_EQ(r.status, 0) << tail_of(r.text);

        int32_t n = 0;
        for (int32_t k = 2; k < static_cast<int32_t>(mod_data::node_a.size()); ++k)
            if (mod_data::node_a(k).node_type == type) n = k;
        ASSERT_GT(n, 0);
        const int32_t ibc = mod_tepo::node2ibc(n);
        ASSERT_GE(ibc, 1);
        const ibc_con_rec& con = varo_ibc::ibc_con(ibc);
        ASSERT_EQ(con.ibc_kind, 5);
        const fam_rc& f = mod_data::fam_rc_a(con.table_pt);
        ASSERT_GE(f.num_free, 2);

        const std::string ts = "/Results/Unsteady/Output/Output Blocks/QVX Profile Output/Unsteady Time Series/Cross Sections/";
        std::vector<hsize_t> zd;
        const std::vector<double> stage = h5_dataset(r.hdf_path, ts + "Water Surface", zd);
        ASSERT_EQ(zd.size(), 2u);
        ASSERT_GE(zd[0], 2u);
        const std::size_t nc = zd[1];
        const std::size_t cu = static_cast<std::size_t>(mod_tepo::node2ics(n - 1) - 1);
        const std::size_t cd = static_cast<std::size_t>(mod_tepo::node2ics(n + 1) - 1);
        ASSERT_LT(cu, nc);
        ASSERT_EQ(cd, cu + 1);

        const double tw = stage[cd], hw = stage[cu];
        const double expected = family_headwater(f, q0, tw);
        // The open reach alone would rise by slope x spacing over these 400 ft.
        EXPECT_GT(expected - tw - slope * spacing, 0.1) << "the crossing loses head at the starting flow";
        EXPECT_NEAR(hw, expected, 0.01) << "tailwater " << tw;
        EXPECT_LT(std::fabs(stage[nc + cu] - hw), 0.03) << "first step at the section before the crossing";
    }
}

// Path of the initial-conditions results file of a run in dir (empty: none).
std::string initial_conditions_file(const test::TempDir& dir) {
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename().string().find("IC.O") != std::string::npos) return e.path().string();
    return {};
}

// Stages at time zero of the sections before and after the crossing at node n.
std::pair<double, double> start_stages(const RunResult& r, int32_t n) {
    const std::string ts = "/Results/Unsteady/Output/Output Blocks/QVX Profile Output/Unsteady Time Series/Cross Sections/";
    std::vector<hsize_t> zd;
    const std::vector<double> stage = h5_dataset(r.hdf_path, ts + "Water Surface", zd);
    EXPECT_EQ(zd.size(), 2u);
    return {stage[static_cast<std::size_t>(mod_tepo::node2ics(n - 1) - 1)],
            stage[static_cast<std::size_t>(mod_tepo::node2ics(n + 1) - 1)]};
}

int32_t crossing_node(int type) {
    int32_t n = 0;
    for (int32_t k = 2; k < static_cast<int32_t>(mod_data::node_a.size()); ++k)
        if (mod_data::node_a(k).node_type == type) n = k;
    return n;
}

// A run of start_plan(type) with its initial-conditions results file and its crossing node.
struct start_run {
    test::TempDir dir;
    RunResult r;
    std::string ic;
    int32_t n = 0;
    explicit start_run(int type)
        : r(run_plan_in(dir, start_plan(type))), ic(initial_conditions_file(dir)), n(crossing_node(type)) {
        EXPECT_EQ(r.status, 0) << tail_of(r.text);
        EXPECT_FALSE(ic.empty()) << "no initial-conditions file";
        EXPECT_GT(n, 0);
    }
};

// The bridge of start_plan(3) in the initial-conditions results file of the run: the bridge
// record (node type 3, no method answer) and its three section records (record layout: word
// 1 of a record's third line the water surface, word 5 the flow; its first line the node
// type and the section number), at the bridge's record pointer + 16 and + 4 and at the
// section before it.
TEST(CrossingStart, BridgeRecordsInTheInitialConditionsFile) {
    const start_run run(3);
    if (HasFailure()) return;
    const int32_t n = run.n;
    const auto [hw, tw] = start_stages(run.r, n);
    const test::Decoded d(run.ic);
    const int32_t base = steady_output_hooks::layout.header;
    const node& nb = mod_data::node_a(n);
    const node& nu = mod_data::node_a(n - 1);
    const int32_t p = base + nb.op_pos;
    EXPECT_EQ(d.i(p, 1), 3) << "bridge record";
    struct rec_case {
        const char* what;
        int32_t rec;
        double ws;
    };
    for (const rec_case& c : {rec_case{"downstream face", p + 16, tw}, rec_case{"upstream face", p + 4, hw},
                              rec_case{"section before the bridge", base + nu.op_pos, hw}}) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(d.x(c.rec + 2, 1), c.ws, 0.001);
        EXPECT_NEAR(d.x(c.rec + 2, 5), q0, 0.01);
    }
}

// The culvert crossing of start_plan(2) in the initial-conditions results file: the
// crossing's record (node type 2, its three barrels in one group, no flow) at its record
// pointer, and the section before it at the run's starting headwater (0.001 ft) with the
// starting flow.
TEST(CrossingStart, CulvertRecordsInTheInitialConditionsFile) {
    const start_run run(2);
    if (HasFailure()) return;
    const int32_t n = run.n;
    const double hw = start_stages(run.r, n).first;
    const test::Decoded d(run.ic);
    const int32_t base = steady_output_hooks::layout.header;
    const int32_t p = base + mod_data::node_a(n).op_pos, pu = base + mod_data::node_a(n - 1).op_pos;
    EXPECT_EQ(d.i(p, 1), 2) << "crossing record";
    EXPECT_EQ(d.x(p + 2, 1), 1.0f) << "one culvert group";
    EXPECT_EQ(d.x(p + 2, 2), 0.0f) << "no flow";
    EXPECT_NEAR(d.x(pu + 2, 1), hw, 0.001) << "section before the crossing";
    EXPECT_NEAR(d.x(pu + 2, 5), q0, 0.01);
}


// The supercritical pass of a mixed-regime starting profile at a culvert crossing: the chute
// of chute_culvert_plan.h with normal depth at the outlet; the family's headwater leaves the
// section above the crossing with less specific force than the supercritical flow arriving
// there, so the supercritical pass reaches the crossing. In that pass the family's tailwater is the water
// surface the walk brings from upstream; truth: the family's headwater for the starting flow
// and that tailwater evaluated here from its tables (family_headwater; norm |difference| <
// 0.01 ft), never below the tailwater; the start values of the boundary hold headwater,
// tailwater and flow; the section above is booked at the headwater as its supercritical
// answer; the walk resumes below the crossing with the supercritical computation ended.
// Seen in the run through its steady results writes (the crossing's record and the sections
// written around it), and in the supercritical step across the crossing taken once more on
// the model the run has read.
TEST(CrossingStart, SupercriticalPassOfAMixedProfileTakesTheTailwaterFromAbove) {
    const double q = chute_q;
    json plan = chute_culvert_plan(steady_test::normal_end(chute_slope));
    plan["simulation"]["end"] = "01JAN2020,0010";

    // A computation of the crossing as the steady results writes show it: the crossing's
    // record, written while the walk is at the crossing, and the sections the pass writes
    // after it.
    struct call {
        int32_t ns_in = 0;            // the crossing's node
        float tw = 0.0f;              // water surface of the section written just before it
        ibc_qvx start;                // the boundary's start values at the crossing's record
        wsprof above;                 // the section above the crossing at that record
        std::vector<int32_t> after;   // nodes of the sections the pass writes after it
        std::vector<float> after_ws;  // their water surfaces
    };
    std::vector<call> sub_calls, sup_calls;
    // The run-control record takes the steady results writers when the run starts; the file
    // set's size reader runs after that, before the starting profile, and gives the record
    // these wrapped ones.
    steady_writers wrapped;
    auto wrap = [&sub_calls, &sup_calls, &wrapped](job_c& jc) {
        auto open = std::make_shared<std::vector<call>*>(nullptr);  // the pass of the last call
        auto last_ws = std::make_shared<float>(0.0f);
        wrapped = steady_writers_of(jc);
        const auto write_node = wrapped.md_op_r_node;
        wrapped.md_op_r_node = [write_node, open, last_ws, &sub_calls, &sup_calls](
                                                op_hdr& op, const op_kind& kind, const op_ctl& c, const job_c& j,
                                                const node& nd, flag_set& f) {
            *open = nullptr;
            if (nd.node_type == 2 && j.is_unsteady) {
                call k;
                k.ns_in = nd.ns;
                k.tw = *last_ws;
                k.start = mod_qvx_best::ibc_qvx_a(mod_tepo::node2ibc(nd.ns));
                k.above = steady_test::mix_at(nd.ns - 1);
                *open = j.is_subcritical ? &sub_calls : &sup_calls;
                (*open)->push_back(k);
            }
            write_node(op, kind, c, j, nd, f);
        };
        const auto write = wrapped.md_op_r;
        wrapped.md_op_r = [write, open, last_ws, &sub_calls](op_hdr& op, const op_kind& kind, const op_ctl& c,
                                                             const job_c& j, step_recs& s) {
            if (*open && (*open == &sub_calls) != j.is_subcritical) *open = nullptr;  // the next pass
            if (*open) {
                (*open)->back().after.push_back(s.nd.ns);
                (*open)->back().after_ws.push_back(s.o->hp.wsel);
            }
            *last_ws = s.o->hp.wsel;
            write(op, kind, c, j, s);
        };
        jc.writers = &wrapped;
    };
    test::TempDir dir;
    const planbuilder::PlanFileNames files = planbuilder::build_plan(planbuilder::parse_description(plan), dir.path().string());
    {
        test::CaptureOutput out;
        units::close_all();
        run_ops ops;  // the size reader of the run, then the test's writers
        ops.read_sizes = [wrap](job_c& jc, bool& is_log) {
            read_siz(jc, is_log);
            wrap(jc);
        };
        try {
            EXPECT_EQ(run_program({dir.file(files.table), files.run_arg}, ops), 0) << tail_of(out.text());
        } catch (const RunStop&) {
            ADD_FAILURE() << "the run stopped:\n" << tail_of(out.text());
        }
        units::close_all();
        // The run's records keep the writers of the file, not this test's.
        mod_tepo::job_c.writers = mod_data::job_c_sav.writers = &steady_results_writers();
    }

    ASSERT_FALSE(sub_calls.empty());
    ASSERT_FALSE(sup_calls.empty()) << "the supercritical pass reaches the crossing";
    const int32_t n = sup_calls.front().ns_in;
    const ibc_con_rec& con = varo_ibc::ibc_con(mod_tepo::node2ibc(n));
    ASSERT_EQ(con.ibc_kind, 5);
    const fam_rc& f = mod_data::fam_rc_a(con.table_pt);
    for (const call& c : sup_calls) {
        EXPECT_EQ(c.ns_in, n);
        EXPECT_NEAR(c.start.stage_hw, family_headwater(f, q, c.tw), 0.01) << "tailwater " << c.tw;
        EXPECT_GE(c.start.stage_hw, c.tw);
        EXPECT_EQ(c.start.stage_tw, c.tw);
        EXPECT_EQ(c.start.flow, static_cast<float>(q));
        EXPECT_EQ(c.above.wsel_sup, c.start.stage_hw) << "the section above booked at the headwater as its supercritical answer";
        // Had the supercritical computation gone on, or the walk not stepped past the
        // crossing, the pass would compute the sections below it.
        EXPECT_TRUE(c.after.empty()) << "the supercritical computation ends at the crossing";
    }
    for (const call& c : sub_calls) {
        EXPECT_EQ(c.ns_in, n);
        EXPECT_NEAR(c.start.stage_hw, family_headwater(f, q, c.tw), 0.01) << "tailwater " << c.tw;
        // The section above at the headwater, then the walk goes on above it.
        ASSERT_GE(c.after.size(), 2u);
        EXPECT_EQ(c.after[0], n - 1);
        EXPECT_EQ(c.after_ws[0], c.start.stage_hw) << "the section above stands at the headwater";
        EXPECT_EQ(c.after[1], n - 2) << "the walk resumes above the section it booked";
    }
    // The supercritical pass brings its tailwater from above the crossing, the subcritical
    // pass from below it: 4 ft of bed lie between the two sections.
    EXPECT_GT(std::fabs(sup_calls.front().tw - sub_calls.front().tw), 0.1);

    // The step of the supercritical pass across the crossing on its own, on the model the
    // run has read: the known block at the tailwater from above comes back at the family's
    // headwater, the walk goes on at the section below the crossing, and the supercritical
    // computation ends there.
    job_c jc = mod_data::job_c_sav;
    jc.is_unsteady = true;
    jc.is_subcritical = false;
    jc.is_mixflow = true;
    ASSERT_GE(mod_data::wsprof.size(), 1);
    mod_data::wsprof(1).is_sup_control = true;
    hyd_pr known{}, calc{};
    known.wsel = sup_calls.front().tw;
    int32_t ns = n;
    ASSERT_TRUE(crossing_start(ns, jc, known, calc));
    EXPECT_EQ(ns, n + 1) << "the walk resumes below the crossing";
    EXPECT_FALSE(mod_data::wsprof(1).is_sup_control) << "the supercritical computation ends at the crossing";
    float hw = 0.0f;
    ASSERT_TRUE(family_start_headwater(n, static_cast<float>(q), sup_calls.front().tw, hw));
    EXPECT_EQ(known.wsel, hw) << "the known block at the headwater";
    EXPECT_EQ(calc.wsel, hw);
    EXPECT_EQ(steady_test::mix_at(n - 1).wsel_sup, hw);
}
}  // namespace
}  // namespace wep
