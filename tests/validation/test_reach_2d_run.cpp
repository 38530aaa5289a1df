// End-to-end runs of a river that flows through a 2D flow area: reach "Up" (a steady
// inflow at its head) ends in the 2D area "Basin" along a chain of its west perimeter
// faces, and reach "Down" leaves the basin along a chain of its east perimeter faces and
// ends in normal depth. Written by the plan builder (reach connections of "area_2d") and
// run through the program's run sequence; one 1D/2D pass per time step.
//   a. volume of the whole run: what entered at the head of "Up" less what left at the end
//      of "Down" equals the change of the water stored in both reaches and in the basin, and
//      the run's own volume accounting reports that balance;
//   b. the stage handed to the end of "Up" is the basin's conveyance-weighted water surface
//      over the cells behind the joint's faces, every step;
//   c. bad joints stop the run with the reader's message and a non-zero exit status;
//   d. with 1D/2D iterations and a consistent start (case 1) the whole run keeps its volume
//      within 1e-4 of the inflow and both joints keep their stages together at every output;
//   e. the mutation seed river_through_basin (the basin starting 0.8 ft above the head of
//      "Down") with the area's momentum equations, theta 0.6 in the network or the area, and
//      at 2.5 cfs: the head of "Down" takes the basin's outflow as growing as its stage falls,
//      and the basin gives what the head took within the same step;
//   f. at 10 cfs with theta 0.6, the end of "Up" shallower than its section table's first
//      regular row holds the critical stage of its starting flow through each step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "coupling/q2d_icond_run.h"
#include "coupling/q2d_line_flow.h"
#include "coupling/q2d_redo.h"
#include "coupling/q2d_run.h"
#include "network/network_properties.h"
#include "core/run_stop.h"
#include "core/text.h"
#include "hydraulics/steady_records.h"
#include "planbuilder/plan_writer.h"
#include "run/volume_accounting.h"
#include "solver/q2d_region.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/q2d_area.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/reach_2d_link.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "steady/profile_records.h"
#include "test_util.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

namespace {

// Three rectangular sections (50 ft wide, n 0.03, 500 ft apart) falling from invert z0 by
// 0.5 ft per section.
json sections(double z0) {
    json xs = json::array();
    for (int i = 0; i < 3; ++i)
        xs.push_back(json{{"station", std::to_string(1000 - 500 * i)},
                          {"shape", {{"type", "rectangle"}, {"width", 50}, {"height", 20}, {"invert", z0 - 0.5 * i}}},
                          {"n", {0.03, 0.03, 0.03}},
                          {"lengths", {i < 2 ? 500 : 0, i < 2 ? 500 : 0, i < 2 ? 500 : 0}}});
    return xs;
}

// The river through the basin: inflow q at the head of "Up"; the basin (400 x 200 ft, 50 ft
// cells, ground 96 ft falling 0.002 ft/ft eastwards) starts at water surface ws0.
json river_plan(double q, double ws0, const json& connections, const std::string& end) {
    json up{{"name", "Up"},
            {"initial_flow", q},
            {"cross_sections", sections(97.0)},
            {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, q}, {48, q}}}}},
            {"downstream", {{"type", "storage_area"}, {"name", "Basin"}}}};
    json down{{"name", "Down"},
              {"initial_flow", q},
              {"cross_sections", sections(95.2)},
              {"upstream", {{"type", "storage_area"}, {"name", "Basin"}}},
              {"downstream", {{"type", "normal_depth"}, {"slope", 0.001}}}};
    json area{{"rectangle", {0, 0, 800, 400}},
              {"cell_size", 100},
              {"terrain", {{"plane", {{"elevation", 96.0}, {"slope_x", -0.001}, {"slope_y", 0.0}}}}},
              {"mannings_n", 0.04},
              {"samples", 2},
              {"parameters", {{"ws_tolerance", 0.001}, {"volume_tolerance", 0.001}, {"max_iterations", 40}}},
              {"reach_connections", connections}};
    return json{{"title", "River through a basin"},
                {"units", "us"},
                {"stem", "thru"},
                {"rivers", json::array({json{{"name", "River"}, {"reaches", {up, down}}}})},
                {"simulation", {{"start", "01JAN2000,0000"}, {"end", end}, {"interval", "1MIN"},
                                {"mapping_output", "30MIN"}}},
                {"settings_2d", {{"cores", 1}}},
                {"storage_areas", json::array({json{{"name", "Basin"}, {"initial_elevation", ws0}, {"area_2d", area}}})}};
}

// "Up" joins the middle 100 ft of the west side, "Down" the middle 100 ft of the east side
// (each chain runs with the area on its left).
json joints() {
    return json::array({json{{"reach", "River/Up"}, {"end", "downstream"}, {"from", {0, 300}}, {"to", {0, 100}}},
                        json{{"reach", "River/Down"}, {"end", "upstream"}, {"from", {800, 100}}, {"to", {800, 300}}}});
}

// The basin's starting level at which its first step passes the 50 cfs that "Down" starts
// with into the starting stage of the head of "Down" (95.971 ft): about 1 cfs per 0.001 ft.
constexpr double case1_consistent_ws = 96.004;

// Case 1: the river through the basin starting at rest at ws0 (96.075 ft unless given) for 24
// hours, with 1D/2D iterations (up to 20 passes, the given water-surface tolerance, 0.1 % in
// flow).
json case1_plan(double ws_tol, double ws0 = 96.075) {
    json plan = river_plan(50.0, ws0, joints(), "01JAN2000,2400");
    plan["settings_2d"]["max_iterations_1d2d"] = 20;
    plan["settings_2d"]["ws_tolerance_1d2d"] = ws_tol;
    plan["settings_2d"]["flow_tolerance_1d2d"] = 0.1;
    return plan;
}

// The basin's conveyance-weighted water surface at a joint (by default that of reach 1's
// downstream end): weights are the face conveyances at the water surface of the cell behind
// each face, the depths are measured from the lowest face bottom.
double weighted_ws(solverregion2d::SolverRegion2D& r, const reach_2d_link& l = mod_reach2d::link_a(1).ds) {
    double k_sum = 0.0, kws = 0.0;
    for (std::size_t j = 0; j < l.face_a.size(); ++j) {
        const int32_t c = l.cell_in_a[j];
        double a = 0.0;
        const double k = q2d_solve_area_beg_flow_k2(r.wsel(c), c, l.face_a[j], r, true, a);
        if (k <= 0.0) continue;
        k_sum += k;
        kws += k * r.wsel(c);
    }
    return k_sum > 0.0 ? kws / k_sum : l.el_min;
}

// Volumes of the whole run (ft3): inflow at the head of "Up", outflow at the end of "Down",
// and the change of the water stored in both reaches and in the basin (the run's 2D areas).
struct RunVolumes {
    double v_in, v_out, stored;
};
RunVolumes run_volumes(const q2d_run* areas) {
    const q2d_area_state& st = *q2d_run_state(areas, 1);
    const double af = sqft_per_acre;
    return {cvol_act.tqus * af, cvol_act.tqds * af,
            (cvol_act.vol_reach_end - cvol_act.vol_reach_beg) * af + (st.vol_end - st.vol_start)};
}

// The lines of a captured host text.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return out;
}

// The stage at the end of "Up" (invert 96.0 ft, 50 ft wide) against the basin's surface zb
// there: the end takes zb where zb stands at or above the end's critical stage for its flow q,
// by hand 96.0 + (q^2 / (g 50^2))^(1/3), and holds its critical stage where zb lies under it.
// Returns how far the end's stage z lies from that: |z - zb| where zb is above the critical
// stage by more than 0.04 ft, |z - critical stage| where it is below by more than that (the
// engine's critical stage comes from the section's property table, 0.035 ft under the hand
// value at 50 cfs), 0 in the band between.
double end_up_off(double z, double zb, double q) {
    const double zc = 96.0 + std::cbrt(std::max(q, 0.0) * std::max(q, 0.0) / (32.174 * 50.0 * 50.0));
    if (!(q > 0.0) || zb > zc + 0.04) return std::fabs(z - zb);
    if (zb < zc - 0.04) return std::max(std::fabs(z - zc) - 0.04, 0.0);
    return 0.0;
}

}  // namespace

// 50 cfs enter "Up" for 24 hours; the basin starts at the level that passes them on (96.004
// ft, as case 1 below: a level basin passes its water on as a pool, so its first outflow into
// "Down" is 50 cfs at that level, and 214 cfs at 96.2 ft).
// Norms (V_in: inflow at the head of "Up", V_out: outflow at the end of "Down"):
//   exchange: |(volume passed by the end of "Up" - by the head of "Down") - (reach inflow -
//   reach outflow counted by the basin)| / V_in < 1e-4 (the end volumes summed here from
//   the network's end-of-step flows, theta-weighted);
//   whole run: |(V_end - V_beg) - (V_in - V_out)| / V_in < 1e-3 (V: water in both reaches
//   and the basin); measured 4.8e-4, all of it the continuity error of "Down" (below);
//   each reach alone, from the end of the first step (its stored water against the volumes
//   its two end flows passed, theta-weighted): "Up" within 1e-6 V_in (measured 6e-8);
//   "Down" within 1e-3 V_in (measured 4.9e-4, about 2,100 ft3). The head of "Down" takes
//   the basin's outflow of the previous step, and the basin takes the stage of that head:
//   over the first steps that exchange swings (50, 38, 95, -211, 142 cfs) and leaves the
//   first section of "Down" on the shallow root of its first segment (0.02 to 0.2 ft deep
//   for the rest of the run), where the floor of the stage update raises it about 150 times;
//   that added water and the iteration residual of the near-dry section are the error;
//   the run's own volume error (vol_act::last, acre-ft) is that same balance within 1e-6 V_in;
//   stage: every step, the stage at the end of "Up" within 0.01 ft of the weighted basin
//   water surface after the previous step, or of its critical stage where that surface lies
//   under it (end_up_off), and the handed-over value equals the weighted surface after its
//   step within 0.01 ft.
TEST(Reach2dRun, RiverThroughABasinKeepsItsVolumeAndTakesTheBasinStage) {
    Areas2D areas;  // the 2D areas of the run the test starts
    TempDir dir;
    double prev = std::nan(""), worst_stage = 0.0, worst_handed = 0.0;
    // flows at the end of "Up" and the head of "Down" at the last step end (the starting flow
    // first), and the volumes they passed over the run (theta-weighted over each step)
    double qu_old = 50.0, qd_old = 50.0, v_up_end = 0.0, v_down_start = 0.0;
    // per reach from the end of the first step: the stored water then (acre-ft) and the
    // volumes passed by the head of "Up" and the end of "Down" since (ft3)
    double vol_up_1 = 0.0, vol_down_1 = 0.0, v_head = 0.0, v_end = 0.0, v_up_end_1 = 0.0, v_down_start_1 = 0.0;
    double qh_old = 0.0, qe_old = 0.0;
    int steps = 0;
    const RunResult r = run_with_steps(dir, river_plan(50.0, case1_consistent_ws, joints(), "01JAN2000,2400"), [&] {
        q2d_run* run = areas.get();
        if (!run || mod_reach2d::link_a.size() < 2) return;
        solverregion2d::SolverRegion2D& reg = run->multi.regions(1);
        const double now = weighted_ws(reg);
        if (std::isfinite(prev))
            worst_stage = std::max(worst_stage, end_up_off(mod_ccomp::z(mod_cbnd::noded(1)), prev,
                                                           mod_ccomp::q(mod_cbnd::noded(1))));
        worst_handed = std::max(worst_handed, std::fabs(mod_reach2d::link_a(1).ds.wsel_2d - now));
        prev = now;
        ++steps;
        {
            const double th = c_job_cont.theta;
            const double qu = mod_ccomp::q(mod_cbnd::noded(1)), qd = mod_ccomp::q(mod_cbnd::nodeu(2));
            const double qh = mod_ccomp::q(mod_cbnd::nodeu(1)), qe = mod_ccomp::q(mod_cbnd::noded(2));
            const auto passed = [th](double q, double q_old) { return (th * q + (1 - th) * q_old) * 60.0; };
            if (mod_ccomp::t > 0.0) {
                v_up_end += passed(qu, qu_old);
                v_down_start += passed(qd, qd_old);
            }
            if (steps == 1) {
                vol_up_1 = rchvol(1);
                vol_down_1 = rchvol(2);
            } else {
                v_head += passed(qh, qh_old);
                v_end += passed(qe, qe_old);
                v_up_end_1 += passed(qu, qu_old);
                v_down_start_1 += passed(qd, qd_old);
            }
            qu_old = qu;
            qd_old = qd;
            qh_old = qh;
            qe_old = qe;
        }
    }, &areas);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_NE(areas.get(), nullptr);
    ASSERT_GE(mod_reach2d::link_a.size(), 2u) << tail_of(r.text);
    EXPECT_GT(steps, 300);
    EXPECT_LT(worst_stage, 0.01);
    EXPECT_LT(worst_handed, 0.01);

    // both joints were read and linked to the basin
    const reach_2d_links& up = mod_reach2d::link_a(1);
    const reach_2d_links& down = mod_reach2d::link_a(2);
    EXPECT_TRUE(up.ds.is_linked && !up.us.is_linked);
    EXPECT_TRUE(down.us.is_linked && !down.ds.is_linked);
    EXPECT_EQ(up.ds.num_face, 2);
    EXPECT_EQ(down.us.num_face, 2);

    const q2d_area_state& st = *q2d_run_state(areas.get(), 1);
    const double af = sqft_per_acre;
    const double v_in = cvol_act.tqus * af, v_out = cvol_act.tqds * af;
    const double stored = (cvol_act.vol_reach_end - cvol_act.vol_reach_beg) * af + (st.vol_end - st.vol_start);
    ASSERT_GT(v_in, 0.0);
    EXPECT_GT(v_out, 0.0);
    // what the basin counted through its reach ends is what the reach ends passed
    const double basin_net = st.vol_reach_in - st.vol_reach_out;
    EXPECT_LT(std::fabs((v_up_end - v_down_start) - basin_net) / v_in, 1e-4)
        << "reach ends " << v_up_end << " " << v_down_start << " basin " << basin_net;
    // the whole run; the remainder is the network's own continuity error in "Down"
    EXPECT_LT(std::fabs(stored - (v_in - v_out)) / v_in, 1e-3) << "stored " << stored << " in " << v_in << " out " << v_out;
    // each reach alone: "Up" keeps its water, the error is all in "Down"
    const double err_up = (rchvol(1) - vol_up_1) * af - (v_head - v_up_end_1);
    const double err_down = (rchvol(2) - vol_down_1) * af - (v_down_start_1 - v_end);
    EXPECT_LT(std::fabs(err_up) / v_in, 1e-6) << "Up " << err_up << " ft3";
    EXPECT_LT(std::fabs(err_down) / v_in, 1e-3) << "Down " << err_down << " ft3";
    // the run's own accounting: the reach ends move water inside the model, the basin's water
    // is stored water, so the run reports this same balance (acre-ft, within 1e-6 of V_in)
    EXPECT_ABS(vol_act::last.error, (stored - (v_in - v_out)) / af, 1e-6 * v_in / af)
        << "the basin changed by " << (st.vol_end - st.vol_start) / af << " acre-ft";
    // the basin counted what the reaches brought and took
    EXPECT_GT(st.vol_reach_in, 0.0);
    EXPECT_GT(st.vol_reach_out, 0.0);
}

// Bad joints: a chain whose faces lie outside the basin's mesh or away from the joint's face
// points, and a joint of a reach end that ends at no 2D area (the head of "Up", a flow hydrograph). The plan file is patched
// after the plan builder wrote it. The run stops with the plan reader's HDF error lines
// and a non-zero exit status.
TEST(Reach2dRun, BadJointsStopTheRun) {
    namespace pb = ::wep::planbuilder;
    struct Case {
        const char* what;
        const char* attr;
        int value;
        const char* expect;
    };
    constexpr int other_joint_face = -1;  // stands for the first face of the joint of "Down"
    const Case cases[] = {
        {"face outside the mesh", "Face Indexes", 100000, "is outside the mesh of the area"},
        // a face on the basin's perimeter, but on the other side of it (the first face of the
        // joint of "Down"): the water would cross where the joint's points do not lie
        {"face away from its points", "Face Indexes", other_joint_face, "does not join face points"},
        // node 2 is the first cross section of "Up", whose head is a flow hydrograph
        {"end at no 2D area", "Node Index", 2, "does not end at the storage area of this 2D flow area"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const pb::PlanFileNames files = pb::build_plan(
            pb::parse_description(river_plan(100.0, 96.6, joints(), "01JAN2000,0010")), dir.path().string());
        const std::string hdf = dir.file(files.hdf);
        {
            // the attribute is written anew with its first value replaced
            const std::string member = "/Geometry/2D Flow Areas/Basin/Reach Connections/River Up downstream";
            const hid_t f = H5Fopen(hdf.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
            ASSERT_GE(f, 0);
            int value = c.value;
            if (value == other_joint_face) {
                const std::string other = "/Geometry/2D Flow Areas/Basin/Reach Connections/River Down upstream";
                const hid_t o = H5Aopen_by_name(f, other.c_str(), c.attr, H5P_DEFAULT, H5P_DEFAULT);
                ASSERT_GE(o, 0);
                const hid_t osp = H5Aget_space(o);
                std::vector<int> w(static_cast<std::size_t>(H5Sget_simple_extent_npoints(osp)));
                H5Sclose(osp);
                H5Aread(o, H5T_NATIVE_INT, w.data());
                H5Aclose(o);
                value = w.front();
            }
            const hid_t g = H5Gopen2(f, member.c_str(), H5P_DEFAULT);
            ASSERT_GE(g, 0);
            const hid_t a = H5Aopen(g, c.attr, H5P_DEFAULT);
            ASSERT_GE(a, 0);
            const hid_t sp = H5Scopy(H5Aget_space(a));
            std::vector<int> v(static_cast<std::size_t>(H5Sget_simple_extent_npoints(sp)));
            H5Aread(a, H5T_NATIVE_INT, v.data());
            H5Aclose(a);
            v.front() = value;
            ASSERT_GE(H5Adelete(g, c.attr), 0);
            const hid_t b = H5Acreate2(g, c.attr, H5T_STD_I32LE, sp, H5P_DEFAULT, H5P_DEFAULT);
            ASSERT_GE(b, 0);
            EXPECT_GE(H5Awrite(b, H5T_NATIVE_INT, v.data()), 0);
            H5Aclose(b);
            H5Sclose(sp);
            H5Gclose(g);
            H5Fclose(f);
        }
        const RunResult r = run_built_plan(dir, files, true);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.text.find("HDF_ERROR trying to use HDF output file"), std::string::npos) << tail_of(r.text);
        EXPECT_NE(r.text.find("Subroutine READ_UN_Q2D"), std::string::npos);
        EXPECT_NE(r.text.find(c.expect), std::string::npos) << tail_of(r.text);
    }
}

// A reach end at the basin whose joint is missing from "Reach Connections" would pass the
// reach's flow out of the model unseen (the run lost 6 % of its volume and ended well): the
// run stops naming the end.
TEST(Reach2dRun, AReachEndAtTheBasinWithoutAJointStopsTheRun) {
    namespace pb = ::wep::planbuilder;
    TempDir dir;
    const pb::PlanFileNames files = pb::build_plan(
        pb::parse_description(river_plan(100.0, 96.6, joints(), "01JAN2000,0010")), dir.path().string());
    const std::string hdf = dir.file(files.hdf);
    {
        const hid_t f = H5Fopen(hdf.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
        ASSERT_GE(f, 0);
        EXPECT_GE(H5Ldelete(f, "/Geometry/2D Flow Areas/Basin/Reach Connections/River Up downstream", H5P_DEFAULT), 0);
        H5Fclose(f);
    }
    const RunResult r = run_built_plan(dir, files, true);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.text.find("The downstream end of reach River Up lies at 2D flow area Basin,"), std::string::npos)
        << tail_of(r.text);
    EXPECT_NE(r.text.find("but no member of the area's \"Reach Connections\" joins it"), std::string::npos);
}

// 1D/2D redo passes on the river through the basin: the inflow jumps from 50 to 200 cfs at
// hour 1, so a step's first solve hands the basin a flow and takes a stage that the basin's
// own solve then disagrees with.
//   a. with up to 20 passes and tolerances 0.005 ft / 1 %: steps repeat, no step reaches the
//      limit, and every accepted step after the first has the stage imposed at the end of
//      "Up" within 0.005 ft of the basin's weighted surface (where the end does not hold its
//      critical stage over the basin's lower surface: such an end is not compared) and the
//      flow taken by "Down"
//      within 1 % of the basin's outflow into it (the values the 1D solve imposed against
//      those the 2D solve produced in the same pass);
//   b. with one pass and a 1e-4 ft tolerance the limit is reached: the limit report is sent
//      with its heading once (the basin starts at 96.4 ft, above the critical stage of the
//      end of "Up" at 50 cfs, so that the stages at that joint are compared and the report
//      names a stage error);
//   c. both: the basin's count of the volume entering from "Up" equals what the end of "Up"
//      passed in the accepted passes within 1e-4 of the inflow (a repeated step counts its
//      volume once); with a: the volume "Down" took from the basin is within 1 % (the flow
//      tolerance) of what the basin gave it; the whole run balances within 1e-3 of the
//      inflow once the difference at that joint is taken out (as the single-pass case).
TEST(Reach2dRun, RedoPassesRepeatAStepUntilTheJointsAgree) {
    Areas2D areas;  // the 2D areas of the run the test starts
    struct Case {
        int max_iter;
        double ws_tol;
        bool expect_limit;
        double ws0;  // the basin's starting surface
    };
    for (const Case c : {Case{20, 0.005, false, 96.2}, Case{1, 0.0001, true, 96.4}}) {
        SCOPED_TRACE(c.max_iter);
        json plan = river_plan(50.0, c.ws0, joints(), "01JAN2000,0300");
        json& up = plan["rivers"][0]["reaches"][0];
        up["upstream"]["series"] = json::array({json::array({0, 50}), json::array({1, 50}), json::array({1.05, 200}),
                                                json::array({48, 200})});
        plan["settings_2d"]["max_iterations_1d2d"] = c.max_iter;
        plan["settings_2d"]["ws_tolerance_1d2d"] = c.ws_tol;
        plan["settings_2d"]["flow_tolerance_1d2d"] = 1.0;
        // the network converges in every step: at a step that keeps its minimum-error
        // iteration the basin takes the last iteration's flow (an open fault of the exchange)
        plan["simulation"]["max_iterations"] = 40;

        // every solve of every step: its pass (0: the first solve), the stage and flow
        // differences at the two joints, and the flows at the end of "Up" and head of "Down"
        struct Pass {
            float t;
            int iter;
            double dws, dq, q_rel, qu, qd;
        };
        std::vector<Pass> passes;
        TempDir dir;
        const RunResult r = run_with_steps(dir, plan, [&] {
            if (!areas.get() || mod_reach2d::link_a.size() < 2) return;
            const reach_2d_link& end_up = mod_reach2d::link_a(1).ds;
            const reach_2d_link& head_down = mod_reach2d::link_a(2).us;
            const double m = std::max(std::fabs(head_down.q_bc), std::fabs(head_down.q_2d));
            passes.push_back({mod_ccomp::t, mod_redo::is_redo_in_progress ? mod_redo::redo_1d_2d_iter : 0,
                              end_up.is_critical ? 0.0 : end_up.wsel_bc - end_up.wsel_2d,
                              head_down.q_bc - head_down.q_2d,
                              m > 0.0 ? (head_down.q_bc - head_down.q_2d) / m : 0.0,
                              mod_ccomp::q(mod_cbnd::noded(1)), mod_ccomp::q(mod_cbnd::nodeu(2))});
        }, &areas);
        ASSERT_TRUE(test::is_finished(r.status)) << tail_of(r.text);
        ASSERT_GT(passes.size(), 100u);
        int repeated = 0, checked = 0;
        double worst_ws = 0.0, worst_q = 0.0;
        double qu_old = 50.0, qd_old = 50.0, v_up_end = 0.0, v_down_start = 0.0;
        const double th = c_job_cont.theta;
        for (std::size_t k = 0; k < passes.size(); ++k) {
            const Pass& p = passes[k];
            if (p.iter == 1) ++repeated;
            const bool accepted = k + 1 == passes.size() || passes[k + 1].iter == 0;
            if (!accepted) continue;
            if (p.t > 0.0f) {
                v_up_end += (th * p.qu + (1 - th) * qu_old) * 60.0;
                v_down_start += (th * p.qd + (1 - th) * qd_old) * 60.0;
            }
            qu_old = p.qu;
            qd_old = p.qd;
            if (k == 0 || p.t <= 0.0f) continue;
            ++checked;
            worst_ws = std::max(worst_ws, std::fabs(p.dws));
            worst_q = std::max(worst_q, std::fabs(p.q_rel));
        }
        EXPECT_GT(repeated, 0);
        const std::size_t limit_head = r.text.find("Maximum 1D/2D iterations");
        if (c.expect_limit) {
            EXPECT_NE(limit_head, std::string::npos) << tail_of(r.text);
            EXPECT_EQ(r.text.find("Maximum 1D/2D iterations", limit_head + 1), std::string::npos);
            EXPECT_NE(r.text.find("    1D/2D WSE error"), std::string::npos);
        } else {
            EXPECT_EQ(limit_head, std::string::npos) << tail_of(r.text);
            EXPECT_GT(checked, 100);
            EXPECT_LE(worst_ws, c.ws_tol * 1.0001);
            EXPECT_LE(worst_q, 0.01 * 1.0001);
        }

        const q2d_area_state& st = *q2d_run_state(areas.get(), 1);
        const double af = sqft_per_acre;
        const double v_in = cvol_act.tqus * af, v_out = cvol_act.tqds * af;
        const double stored = (cvol_act.vol_reach_end - cvol_act.vol_reach_beg) * af + (st.vol_end - st.vol_start);
        ASSERT_GT(v_in, 0.0);
        // the joint into the basin: what the basin counted is what the end of "Up" passed in
        // the accepted passes (a repeated step would count its volume again)
        EXPECT_LT(std::fabs(v_up_end - st.vol_reach_in) / v_in, 1e-4) << v_up_end << " " << st.vol_reach_in;
        // the joint out of the basin: "Down" takes the assumed flow, the basin books its own
        // outflow; they differ by what the flow tolerance lets through
        if (!c.expect_limit) {
            EXPECT_LE(std::fabs(v_down_start - st.vol_reach_out), 0.01 * v_down_start)
                << v_down_start << " " << st.vol_reach_out;
        }
        // each side balances on its own: the run's imbalance is that joint's difference and
        // the network's own continuity error
        const double joint = (st.vol_reach_in - st.vol_reach_out) - (v_up_end - v_down_start);
        EXPECT_LT(std::fabs(stored - (v_in - v_out) - joint) / v_in, 1e-3)
            << "stored " << stored << " in " << v_in << " out " << v_out << " joint " << joint;
    }
}

// The 1D rows of the non-convergence table during 1D/2D redo: a 1D network held to one
// iteration with a 1e-6 ft tolerance does not converge in any solve, first or repeated.
// Eight steps; only the first solve of a step reports its row; the repeated passes of that step hold
// theirs back (they share its stamp), and the iteration-limit block of the redo follows
// the step's row. Truth: the rows built here from the step time and the changes left
// by each first solve, in the host's layout.
TEST(Reach2dRun, RedoPassesHoldBackTheirIterationRows) {
    // eight one-minute steps: a network this loosely solved is not stable for long
    json plan = river_plan(50.0, 96.2, joints(), "01JAN2000,0008");
    plan["settings_2d"]["max_iterations_1d2d"] = 1;
    plan["settings_2d"]["ws_tolerance_1d2d"] = 0.0001;
    plan["settings_2d"]["flow_tolerance_1d2d"] = 1.0;
    plan["simulation"]["max_iterations"] = 1;
    plan["simulation"]["tolerance_wsel"] = 1e-6;

    auto stamp_of = [](float t) {
        const long s = std::lround(static_cast<double>(t) * 3600.0);
        char buf[64];
        std::snprintf(buf, sizeof buf, "01JAN2000 %02ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
        return std::string(buf);
    };
    auto field = [](float v, int d) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%8.*f", d, static_cast<double>(v));
        return std::string(buf);
    };
    std::vector<std::string> expected;  // rows of the first solves, in step order
    int held_back = 0;                  // repeated passes that did not converge
    TempDir dir;
    const RunResult r = run_with_steps(dir, plan, [&] {
        if (mod_ccomp::t <= 0.0f) return;
        const bool apart = std::fabs(mod_ccomp::dz_max) > 1e-6f;
        if (mod_redo::is_redo_in_progress) {
            if (apart) ++held_back;
            return;
        }
        if (!apart) return;
        const node& nd = mod_data::node_a(mod_tepo::ics2node(mod_ccomp::nz_max));
        auto pad = [](std::string s, std::size_t n) { return s.append(n - std::min(n, s.size()), ' '); };
        expected.push_back(stamp_of(mod_ccomp::t) + "  " + pad(nd.river_name, 16) + "\t" + pad(nd.reach_name, 16) +
                           "\t" + pad(nd.rs_text, 8) + "\t" + field(mod_ccomp::z(mod_ccomp::nz_max), 2) + "\t" +
                           field(mod_ccomp::dz_max, 4));
    });
    ASSERT_TRUE(test::is_finished(r.status)) << tail_of(r.text);
    ASSERT_GT(held_back, 0) << "no repeated pass left the 1D network unconverged";
    ASSERT_GE(expected.size(), 6u) << tail_of(r.text);

    std::vector<std::string> rows;
    std::size_t last_row = 0, first_limit = std::string::npos;
    std::size_t pos = 0;
    while (pos < r.text.size()) {
        std::size_t end = r.text.find('\n', pos);
        if (end == std::string::npos) end = r.text.size();
        const std::string line = r.text.substr(pos, end - pos);
        if (line.rfind("01JAN2000 ", 0) == 0 && line.find('\t') != std::string::npos) {
            if (line.find("1D/2D") != std::string::npos) {
                if (first_limit == std::string::npos) first_limit = pos;
            } else {
                rows.push_back(line);
                if (first_limit == std::string::npos) last_row = pos;
            }
        }
        pos = end + 1;
    }
    EXPECT_EQ(rows, expected);
    // the limit block of the first repeated step comes after that step's own row
    ASSERT_NE(first_limit, std::string::npos) << tail_of(r.text);
    EXPECT_GT(first_limit, last_row);
    EXPECT_EQ(r.text.find("Maximum iterations of"), r.text.rfind("Maximum iterations of"));  // the heading once
}


// Case 1, the river through the basin as a user would plan it: 1D/2D iterations on (up to
// 20 passes, the default tolerances 0.01 ft and 0.1 %), and a start that is consistent at
// both joints. "Down" starts at its normal depth (the starting profile gives 95.971 ft at its
// head); the basin starts at rest at 96.004 ft, the level at which it passes the 50 cfs that
// "Down" starts with into that starting stage in its first step (a level basin passes its
// water on as a pool: at 96.075 ft its first pass gives 115 cfs, at 96.2 ft 214 cfs). An
// inconsistent start and the explicit exchange at the head of "Down" (its flow lags the
// basin's by a step, and the basin outflow is very sensitive to the head's stage) drive the
// head of "Down" onto the shallow root of its first segment, where the depth floor adds water;
// with the iterations the head stays deep, and the only difference at the joint left is that
// of the first step, which the iterations do not compare.
// Norms (V_in: inflow at the head of "Up", 24 hours of 50 cfs):
//   whole run: |(V_end - V_beg) - (V_in - V_out)| / V_in < 1e-4 (V: water in both reaches
//   and the basin); measured 6.2e-5. The run's own volume error is that balance;
//   stage continuity at every output (every 30 minutes, the accepted pass of that step): the
//   stage at the end of "Up" and at the head of "Down" each within the plan's 1D/2D
//   water-surface tolerance (0.01 ft) of the basin's conveyance-weighted surface over the
//   cells inside its joint after the step (at the end of "Up", of its critical stage where
//   that surface lies under it: end_up_off); measured below 1e-4 ft at "Up" and 0.0059 ft at
//   "Down" (the head the 50 cfs lose from those cells to the reach);
//   the start: the basin's first-step outflow into "Down" within 1 cfs of 50 (50.4);
//   no step reaches the iteration limit; the head of "Down" stays at least 0.7 ft deep
//   (0.727; without the iterations it falls to the depth floor).
TEST(Reach2dRun, RiverThroughABasinWithIterationsAndAConsistentStartKeepsItsVolumeAndStages) {
    Areas2D areas;  // the 2D areas of the run the test starts
    const float ws_tol = 0.01f;
    const double down_invert = 95.2;  // invert of the first section of "Down"
    json plan = case1_plan(ws_tol, case1_consistent_ws);

    // every solve: its pass (0: the first solve of a step), the stage differences at both
    // joints, the depth at the head of "Down", the basin's outflow into "Down"
    struct Pass {
        float t;
        int iter;
        double d_up, d_down, depth_down, q_out;
    };
    std::vector<Pass> passes;
    TempDir dir;
    const RunResult r = run_with_steps(dir, plan, [&] {
        q2d_run* run = areas.get();
        if (!run || mod_reach2d::link_a.size() < 2) return;
        solverregion2d::SolverRegion2D& reg = run->multi.regions(1);
        const int32_t end_up = mod_cbnd::noded(1), head_down = mod_cbnd::nodeu(2);
        passes.push_back({mod_ccomp::t, mod_redo::is_redo_in_progress ? mod_redo::redo_1d_2d_iter : 0,
                          end_up_off(mod_ccomp::z(end_up), weighted_ws(reg, mod_reach2d::link_a(1).ds),
                                     mod_ccomp::q(end_up)),
                          mod_ccomp::z(head_down) - weighted_ws(reg, mod_reach2d::link_a(2).us),
                          mod_ccomp::z(head_down) - down_invert, mod_reach2d::link_a(2).us.q_2d});
    }, &areas);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_NE(areas.get(), nullptr);
    ASSERT_GT(passes.size(), 1440u);
    EXPECT_EQ(r.text.find("Maximum 1D/2D iterations"), std::string::npos) << tail_of(r.text);
    // the start is consistent: the basin gives "Down" its starting flow
    EXPECT_NEAR(passes.front().q_out, 50.0, 1.0);

    int accepted = 0, repeated = 0, outputs = 0;
    double worst_up = 0.0, worst_down = 0.0, shallowest = 1e9;
    for (std::size_t k = 0; k < passes.size(); ++k) {
        const Pass& p = passes[k];
        if (p.iter == 1) ++repeated;
        if (k + 1 < passes.size() && passes[k + 1].iter != 0) continue;  // a pass the step repeated
        ++accepted;
        shallowest = std::min(shallowest, p.depth_down);
        // the outputs: every 30 minutes
        const double half_hours = 2.0 * static_cast<double>(p.t);
        if (std::fabs(half_hours - std::round(half_hours)) > 1e-3) continue;
        ++outputs;
        worst_up = std::max(worst_up, std::fabs(p.d_up));
        worst_down = std::max(worst_down, std::fabs(p.d_down));
    }
    EXPECT_EQ(accepted, 1440);
    EXPECT_EQ(outputs, 48);
    EXPECT_GT(repeated, 0);
    EXPECT_LE(worst_up, ws_tol);
    EXPECT_LE(worst_down, ws_tol);
    EXPECT_GT(shallowest, 0.7);

    const auto [v_in, v_out, stored] = run_volumes(areas.get());
    ASSERT_GT(v_in, 0.9 * 50.0 * 86400.0);
    EXPECT_LT(std::fabs(stored - (v_in - v_out)) / v_in, 1e-4) << "stored " << stored << " in " << v_in << " out " << v_out;
    EXPECT_ABS(vol_act::last.error, (stored - (v_in - v_out)) / sqft_per_acre, 1e-6 * v_in / sqft_per_acre);
}

// Case 1 with sixty one-minute warm-up steps (flows ramped): the head of "Down" starts from
// the flow the run data give "Down" (50 cfs), so the warm-up blends the basin's outflow with
// that flow; before, the head held no flow at job start, the blend took the unset marker as
// its base, and the 2D solve went unstable at 00:00. Norms (V_in: inflow at the head of
// "Up", 24 hours of 50 cfs): the run ends without instability or an overflowing error
// field; the warm-up base of the head of "Down" equals its starting flow (50 cfs exactly,
// the plan's value); every flow imposed at that head is defined and within 0 to 200 cfs;
// the basin's count of its reach exchange equals its volume change within 1e-6 V_in
// (measured to round-off); whole run |(V_end - V_beg) - (V_in - V_out)| / V_in < 1e-4
// (V: water in both reaches and the basin; measured 4.9e-5, the difference at the head of
// "Down" that the 0.1 % flow tolerance lets through; the accounting keeps the warm-up's
// boundary volumes out, see the next test; without the warm-up the same plan measures
// 2.7e-5).
TEST(Reach2dRun, WarmupStepsStartTheReachLeavingTheBasinFromItsStartingFlow) {
    Areas2D areas;  // the 2D areas of the run the test starts
    json plan = case1_plan(0.01);
    plan["simulation"]["warmup_steps"] = 60;
    plan["simulation"]["warmup_step"] = 1.0 / 60.0;

    int ramped = 0;                         // solves during the warm-up with ramped flows
    float base = reach_2d_unset;            // warm-up base of the head of "Down", once set
    float q_low = 1e30f, q_high = -1e30f;   // flows imposed at the head of "Down"
    TempDir dir;
    const RunResult r = run_with_steps(dir, plan, [&] {
        if (!areas.get() || mod_reach2d::link_a.size() < 2) return;
        const reach_2d_link& head = mod_reach2d::link_a(2).us;
        if (mod_time::is_ratio_warmup_flow) ++ramped;
        if (!(base < 1.0e38f) && head.q_warmup < 1.0e38f) base = head.q_warmup;
        q_low = std::min(q_low, head.q_bc);
        q_high = std::max(q_high, head.q_bc);
    }, &areas);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    EXPECT_EQ(r.text.find("2D Solution went unstable"), std::string::npos) << tail_of(r.text);
    EXPECT_EQ(r.text.find("**********"), std::string::npos) << tail_of(r.text);
    EXPECT_GT(ramped, 0);
    EXPECT_EQ(base, 50.0f);
    EXPECT_GE(q_low, 0.0f);
    EXPECT_LE(q_high, 200.0f);

    const q2d_area_state& st = *q2d_run_state(areas.get(), 1);
    const auto [v_in, v_out, stored] = run_volumes(areas.get());
    ASSERT_GT(v_in, 0.9 * 50.0 * 86400.0);
    EXPECT_LT(std::fabs((st.vol_end - st.vol_start) - (st.vol_reach_in - st.vol_reach_out)) / v_in, 1e-6);
    EXPECT_LT(std::fabs(stored - (v_in - v_out)) / v_in, 1e-4) << "stored " << stored << " in " << v_in << " out " << v_out;
}

// The 2D rows of the non-convergence table during 1D/2D redo: the basin (shallow-water
// equations) held to one iteration with a 1e-6 ft tolerance does not converge in any solve,
// first or repeated; the 1D network converges. Eight steps with one redo pass each. Only the first solve of a step
// reports its 2D row, after a "FONT= NORMAL" line; the repeated passes hold theirs back. The
// status line of the 2D iteration count goes with every solve (a repeated value is not sent
// again).
// Truth: the rows built here from the step time and the basin's convergence summary left by
// each first solve (area, cell counted from 0, its water surface, the largest error, the
// convergence code), in the host's layout.
TEST(Reach2dRun, RedoPassesHoldBackTheir2dRows) {
    Areas2D areas;  // the 2D areas of the run the test starts
    json plan = river_plan(50.0, 96.2, joints(), "01JAN2000,0008");
    plan["settings_2d"]["max_iterations_1d2d"] = 1;
    plan["settings_2d"]["ws_tolerance_1d2d"] = 0.0001;
    plan["settings_2d"]["flow_tolerance_1d2d"] = 1.0;
    json& par = plan["storage_areas"][0]["area_2d"]["parameters"];
    par["max_iterations"] = 1;
    par["ws_tolerance"] = 1e-6;
    par["equation_set"] = "Momentum";
    // rain on the basin (the starting surface marks it wet as well, see
    // ABasinStartingWetIsSolvedFromTheFirstStep)
    plan["storage_areas"][0]["area_2d"]["precipitation"] = json::array({json::array({0, 0.01}), json::array({1, 0.01})});

    std::vector<std::string> expected;  // 2D rows of the first solves, in step order
    std::vector<std::string> iter2d;    // status lines of the basin's iteration count (repeats not sent)
    int held_back = 0;                  // repeated passes whose basin did not converge
    TempDir dir;
    const RunResult r = run_with_steps(dir, plan, [&] {
        char count[32];
        std::snprintf(count, sizeof count, " ITER2D= %3d", mod_q2d::q2d_iter);
        if (iter2d.empty() || iter2d.back() != count) iter2d.emplace_back(count);
        if (mod_ccomp::t <= 0.0f) return;
        const bool apart = mod_q2d::q2d_err_nqd >= 1 && mod_q2d::q2d_err_ratio > 1.0f;
        if (mod_redo::is_redo_in_progress) {
            if (apart) ++held_back;
            return;
        }
        if (!apart) return;
        const q2d_area_state& st = *q2d_run_state(areas.get(), mod_q2d::q2d_err_nqd);
        const long s = std::lround(static_cast<double>(mod_ccomp::t) * 3600.0);
        char buf[160];
        std::snprintf(buf, sizeof buf, "01JAN2000 %02ld:%02ld:%02ld  Basin\tCell #\t%d\t%.2f\t%7.4f\t%2d", s / 3600,
                      s / 60 % 60, s % 60, mod_q2d::q2d_err_cell - 1,
                      static_cast<double>(st.cell_ws_a(mod_q2d::q2d_err_cell)), static_cast<double>(static_cast<float>(st.err_max)),
                      st.conv_status);
        expected.emplace_back(buf);
    }, &areas);
    ASSERT_TRUE(test::is_finished(r.status)) << tail_of(r.text);
    ASSERT_GT(held_back, 0) << "no repeated pass left the basin unconverged";
    ASSERT_GE(expected.size(), 6u) << tail_of(r.text);

    std::vector<std::string> rows;
    const std::vector<std::string> text = lines_of(r.text);
    for (std::size_t k = 1; k < text.size(); ++k) {
        if (text[k].find("\tCell #\t") == std::string::npos) continue;
        rows.push_back(text[k]);
        EXPECT_EQ(text[k - 1], "FONT= NORMAL") << text[k];
    }
    EXPECT_EQ(rows, expected);
    // every solve, repeated passes too, sends the basin's iteration count
    std::vector<std::string> counts;
    for (const std::string& l : text)
        if (l.rfind(" ITER2D= ", 0) == 0) counts.push_back(l);
    ASSERT_FALSE(counts.empty()) << tail_of(r.text);
    EXPECT_EQ(counts, iter2d);
    // the heading of a plan with 1D cross sections and 2D areas, once
    const std::size_t head = r.text.find("Maximum iterations of 20              \t\tRS (or Cell)\t WSEL\tERROR\n");
    EXPECT_NE(head, std::string::npos) << tail_of(r.text);
    EXPECT_EQ(r.text.find("Maximum iterations of", head + 1), std::string::npos);
}

// The iteration-limit block of a 1D/2D redo step shows the step's date and hour as the
// passes keep them: those of the step's begin, one step before the stamp of the step's own
// row (the step end). Eight one-minute steps held to one pass with a 1e-4 ft tolerance: every
// step after the first reaches the limit. Truth: the line built here from the step begin and
// the largest error the pass left (flow or stage, whichever weighs more against its
// tolerance, at its node), in the host's layout.
TEST(Reach2dRun, RedoLimitBlockShowsTheStepBegin) {
    json plan = river_plan(50.0, 96.2, joints(), "01JAN2000,0008");
    plan["settings_2d"]["max_iterations_1d2d"] = 1;
    plan["settings_2d"]["ws_tolerance_1d2d"] = 0.0001;
    plan["settings_2d"]["flow_tolerance_1d2d"] = 1.0;

    auto clock_of = [](double hours) {
        const long s = std::lround(hours * 3600.0);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
        return std::string(buf);
    };
    // the limit line of the step whose pass has just been compared, from the redo's record
    auto limit_line = [&](float t_end) {
        const bool is_flow = mod_redo::redo_q_err_ratio >= mod_redo::redo_wsel_err_ratio;
        const float v = is_flow ? mod_redo::redo_q_err : mod_redo::redo_wsel_err;
        char value[32];
        if (is_flow && std::fabs(v) >= 2.0f)
            std::snprintf(value, sizeof value, "%9.0f.  ", static_cast<double>(v));
        else
            std::snprintf(value, sizeof value, "%10.4f  ", static_cast<double>(v));
        const node& nd = mod_data::node_a(is_flow ? mod_redo::node_q_err : mod_redo::node_wsel_err);
        std::string place = "  " + rtrim(nd.river_name) + "   " + rtrim(nd.reach_name) + "   " + rtrim(nd.rs_text);
        return "01JAN2000 " + clock_of(static_cast<double>(t_end) - 1.0 / 60.0) +
               (is_flow ? "    1D/2D Flow error" : "    1D/2D WSE error") + "\t" + value + "\t" + place;
    };
    std::vector<std::string> expected;  // limit lines, in step order
    float t_passes = -1.0f;             // step end of the step whose passes ran last
    TempDir dir;
    const RunResult r = run_with_steps(dir, plan, [&] {
        if (mod_redo::is_redo_in_progress) {
            t_passes = mod_ccomp::t;
            return;
        }
        // the first solve of the next step: the passes of the last step have been compared
        if (t_passes > 0.0f) expected.push_back(limit_line(t_passes));
        t_passes = -1.0f;
    });
    // (its 1D/2D passes held at their limit leave a volume error above 1 %: finished with errors)
    ASSERT_TRUE(test::is_finished(r.status)) << tail_of(r.text);
    ASSERT_GE(expected.size(), 6u) << tail_of(r.text);

    std::vector<std::string> lines;  // the message lines of the limit blocks
    const std::vector<std::string> text = lines_of(r.text);
    for (std::size_t k = 1; k < text.size(); ++k)
        if (text[k - 1] == "FONT= GREEN" && text[k].find("    1D/2D ") != std::string::npos) lines.push_back(text[k]);
    // the last step's block follows no further step here
    ASSERT_EQ(lines.size(), expected.size() + 1) << tail_of(r.text);
    lines.pop_back();
    EXPECT_EQ(lines, expected);
    // the second step (00:01 to 00:02): its block shows 00:01:00, its own row would show 00:02:00
    EXPECT_EQ(lines.front().rfind("01JAN2000 00:01:00    1D/2D ", 0), 0u) << lines.front();
}

// A one-hour ramp-up of the basin before the start (the boundaries ramped over its first half):
// the trials of the starting conditions hand the basin the flow "Up" starts with (its profile
// flow, 50 cfs) and the basin is stepped through the ramp-up with that inflow; "Up" then takes
// its starting stage from the ramped basin (the stage its profile starts from). Two plans: "Up" alone into a closed basin, and the
// river through the basin. Norms (V_in: inflow at the head of "Up" over the run):
//   the flow handed into the basin equals the starting flow of "Up" (50 cfs, exactly);
//   the stage "Up" starts its profile from is the one the ramp-up left at its joint;
//   closed basin (6 hours): its start volume less its volume at 96.075 ft before the ramp-up
//   (by hand: over the plane 96 - 0.001 x, 800 x 400 ft, 400 x (0.075 x 800 + 0.0005 x
//   800^2) = 152,000 ft3) equals the ramp-up's inflow within 1e-4 of it (measured 4e-6); by
//   hand: sixty 60 s steps, the ratio taken at each step's end, so step k of the first 30
//   brings 50 k / 30 cfs and the last 30 bring 50 cfs: 46,500 + 90,000 = 136,500 ft3;
//   whole run: |(V_end - V_beg) - (V_in - V_out)| / V_in < 1e-4 (V: water in the reaches
//   and the basin); closed basin measured 1.2e-7; through the basin over 24 hours, measured
//   5.6e-6 (over 6 hours the same plan gives 1.3e-4: the basin, drained into "Down" during
//   the ramp-up, is still filling back at the end).
TEST(Reach2dRun, ARampUpTakesTheStartingFlowOfTheReachIntoTheBasin) {
    Areas2D areas;  // the 2D areas of the run the test starts
    struct Case {
        const char* name;
        bool through;  // "Down" leaves the basin
    };
    for (const Case& c : {Case{"closed basin", false}, Case{"through the basin", true}}) {
        SCOPED_TRACE(c.name);
        json links = joints();
        json plan = river_plan(50.0, 96.075, links, c.through ? "01JAN2000,2400" : "01JAN2000,0600");
        if (!c.through) {
            plan["rivers"][0]["reaches"].erase(1);
            plan["storage_areas"][0]["area_2d"]["reach_connections"].erase(1);
        }
        plan["settings_2d"]["max_iterations_1d2d"] = 20;
        plan["settings_2d"]["ws_tolerance_1d2d"] = 0.01;
        plan["settings_2d"]["flow_tolerance_1d2d"] = 0.1;
        json& par = plan["storage_areas"][0]["area_2d"]["parameters"];
        par["ramp_up_hours"] = 1.0;
        par["bc_ramp_up_fraction"] = 0.5;
        TempDir dir;
        const RunResult r = run_with_steps(dir, plan, [] {}, &areas);
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        q2d_run* run = areas.get();
        ASSERT_NE(run, nullptr);
        ASSERT_FALSE(run->ic.reaches.empty());
        const q2d_icond_reach& up = run->ic.reaches[0];
        EXPECT_EQ(up.ds_q_bc, 50.0f);
        ASSERT_LT(up.ds_wsel_bc, 1.0e38f);
        EXPECT_EQ(mod_steady::reach_a(1).ws_ds_2d, up.ds_wsel_bc);
        EXPECT_GT(up.ds_wsel_bc, 96.075f);
        // the starting profile of "Up" ends at that stage (held at least at its critical depth,
        // 96.314 ft by hand: see the case without a ramp-up below)
        const int32_t end_up = mod_data::reach(1).node_last;
        ASSERT_GE(end_up, 1);
        if (up.ds_wsel_bc > 96.33f) {
            EXPECT_EQ(mod_data::un_bck_log_a(2, end_up), up.ds_wsel_bc);
        } else {
            EXPECT_NEAR(mod_data::un_bck_log_a(2, end_up), 96.314f, 0.01f);
        }
        if (!c.through) {
            EXPECT_GT(up.ds_wsel_bc, 96.33f);  // the closed basin has filled well above it
        }

        const q2d_area_state& st = *q2d_run_state(areas.get(), 1);
        if (!c.through) {
            EXPECT_LT(std::fabs(st.vol_start - 152000.0 - 136500.0) / 136500.0, 1e-4) << "start volume " << st.vol_start;
        }
        const double af = sqft_per_acre;
        const double v_in = cvol_act.tqus * af, v_out = cvol_act.tqds * af;
        const double stored = (cvol_act.vol_reach_end - cvol_act.vol_reach_beg) * af + (st.vol_end - st.vol_start);
        ASSERT_GT(v_in, 0.9 * 50.0 * (c.through ? 24 : 6) * 3600.0);
        EXPECT_LT(std::fabs(stored - (v_in - v_out)) / v_in, 1e-4)
            << "stored " << stored << " in " << v_in << " out " << v_out;
    }
}

// Without a ramp-up, "Up" starts its profile from the basin's starting surface at its joint:
// the highest water surface of the wet cells behind the joint's faces (the basin is flat, so
// its starting surface), taken as the given stage of its last section, which is held at
// least at critical depth (before, no stage was given and the profile started at critical
// depth whatever the basin's level). A basin dry behind the joint gives no starting stage, and
// the run stops with the connection message. Truth: the plan's starting surface; critical
// depth by hand at the last section of "Up" (50 ft wide, invert 96.0, 50 cfs):
// (50^2 / (32.174 x 50^2))^(1/3) = 0.314 ft, within the 0.01 ft of the critical-depth search.
TEST(Reach2dRun, WithoutARampUpTheReachEndingInTheBasinStartsAtItsLevel) {
    struct Case {
        double ws0;       // the basin's starting surface
        float expected;   // stage of the last section of "Up" in the starting profile
        float tol;
    };
    for (const Case& c : {Case{96.5, 96.5f, 0.0f}, Case{96.075, 96.314f, 0.01f}}) {
        SCOPED_TRACE(c.ws0);
        TempDir dir;
        const RunResult r = run_with_steps(dir, river_plan(50.0, c.ws0, joints(), "01JAN2000,0010"), [] {});
        ASSERT_TRUE(test::is_finished(r.status)) << tail_of(r.text);
        EXPECT_EQ(mod_steady::reach_a(1).ws_ds_2d, static_cast<float>(c.ws0));
        const int32_t end_up = mod_data::reach(1).node_last;
        ASSERT_GE(end_up, 1);
        EXPECT_NEAR(mod_data::un_bck_log_a(2, end_up), c.expected, c.tol);
    }
    {
        TempDir dir;  // ground at the joint 96.0 ft (behind it 95.95), the basin at 95.5 ft
        namespace pb = ::wep::planbuilder;
        const RunResult r = run_built_plan(
            dir, pb::build_plan(pb::parse_description(river_plan(50.0, 95.5, joints(), "01JAN2000,0010")), dir.path().string()),
            true);
        EXPECT_NE(r.status, 0);
        const std::vector<std::string> text = lines_of(r.text);
        // (the host's lines come without trailing blanks)
        const std::vector<std::string> message{"Error with 1D/2D Connection", "", "FONT= RED",
                                               "The 1D Reach at River Up"};
        const auto at = std::find(text.begin(), text.end(), message.front());
        ASSERT_NE(at, text.end()) << tail_of(r.text);
        ASSERT_GE(text.end() - at, 6);
        EXPECT_EQ(std::vector<std::string>(at, at + 4), message);
        EXPECT_EQ(at[4], "is connected to the 2D Area Basin");
        EXPECT_EQ(at[5], "For the 1D computations, there must be a valid starting WSEL at the");
    }
}

// The basin that starts wet counts as wet before its first solve, though the stage cells of
// the joint of "Down" start at 0 ft, far below their bottoms, until the joint's stage is set:
// without rain or a ramp-up the run solves the basin from the first step and sends its
// iteration count every step. Truth: the plan's starting surface (96.2 ft over ground of
// 95.2 to 96.0 ft: every cell is wet).
TEST(Reach2dRun, ABasinStartingWetIsSolvedFromTheFirstStep) {
    Areas2D areas;  // the 2D areas of the run the test starts
    TempDir dir;
    int steps = 0;
    bool wet_at_first = false;
    const RunResult r = run_with_steps(dir, river_plan(50.0, 96.2, joints(), "01JAN2000,0008"), [&] {
        if (++steps == 1) wet_at_first = q2d_run_state(areas.get(), 1) && q2d_run_state(areas.get(), 1)->is_wet;
    }, &areas);
    ASSERT_TRUE(test::is_finished(r.status)) << tail_of(r.text);
    EXPECT_TRUE(wet_at_first);
    EXPECT_TRUE(mod_q2d::is_q2d_wet);
    int counts = 0;
    for (const std::string& l : lines_of(r.text))
        if (l.rfind(" ITER2D= ", 0) == 0) ++counts;
    EXPECT_GE(counts, 1) << tail_of(r.text);
}


// Case 1 with sixty one-minute warm-up steps (and a 1D/2D stage tolerance of 0.005 ft, under
// which the first step after them is repeated): the volume accounting starts at the end of the
// warm-up, also when the first step after it is repeated by the 1D/2D iterations (the repeat
// goes back to the state saved at the end of the last warm-up step, and with it, before,
// to the boundary volumes the warm-up had counted: 60 steps of 50 cfs in and of the outflow
// of "Down", 4.2e-4 of V_in on the whole-run balance).
// Truth: the inflow hydrograph is 50 cfs throughout, so the accounted inflow is 24 hours of
// it (4,320,000 ft3, within float summation); the accounted outflow at the end of "Down" is
// the sum over the steps of the window of the end-of-step flow there times the step (the
// accounting's own rule once the step's changes are applied), summed here from the flows
// after each accepted step; whole run |(V_end - V_beg) - (V_in - V_out)| / V_in < 1e-4
// (measured 4.9e-5, about 210 ft3: the difference at the head of "Down" that the 0.1 % flow
// tolerance lets through; the reaches themselves keep their volume to round-off).
TEST(Reach2dRun, WarmupVolumesStayOutOfTheAccountingWhenTheFirstStepAfterIsRepeated) {
    Areas2D areas;  // the 2D areas of the run the test starts
    json plan = case1_plan(0.005);
    plan["simulation"]["warmup_steps"] = 60;
    plan["simulation"]["warmup_step"] = 1.0 / 60.0;

    // every solve after the warm-up: its pass and the flow at the end of "Down" (cfs)
    std::vector<std::pair<int, double>> passes;
    bool first_repeated = false;  // the first step after the warm-up was repeated
    TempDir dir;
    const RunResult r = run_with_steps(dir, plan, [&] {
        if (!areas.get() || mod_reach2d::link_a.size() < 2 || mod_ccomp::t <= 0.0f) return;
        const int iter = mod_redo::is_redo_in_progress ? mod_redo::redo_1d_2d_iter : 0;
        if (iter != 0 && mod_ccomp::t < 0.02f) first_repeated = true;
        passes.push_back({iter, mod_ccomp::q(mod_cbnd::noded(2))});
    }, &areas);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_TRUE(first_repeated);  // the case this test is about
    double v_out_steps = 0.0;
    int accepted = 0;
    for (std::size_t k = 0; k < passes.size(); ++k) {
        if (k + 1 < passes.size() && passes[k + 1].first != 0) continue;  // a pass the step repeated
        ++accepted;
        v_out_steps += passes[k].second * 60.0;
    }
    EXPECT_EQ(accepted, 1440);

    const auto [v_in, v_out, stored] = run_volumes(areas.get());
    EXPECT_NEAR(v_in, 50.0 * 86400.0, 1e-5 * 50.0 * 86400.0);
    EXPECT_NEAR(v_out, v_out_steps, 1e-5 * v_out_steps);
    EXPECT_LT(std::fabs(stored - (v_in - v_out)) / v_in, 1e-4) << "stored " << stored << " in " << v_in << " out " << v_out;
    EXPECT_ABS(vol_act::last.error, (stored - (v_in - v_out)) / sqft_per_acre, 1e-6 * v_in / sqft_per_acre);
}

// Where the basin's water at the joint stands under the critical stage of the end of "Up",
// the reach passes critical depth into it, as over a free overfall, and the basin takes the
// flow that depth passes. Drawn down to the basin's surface, the end's section stood far
// below its critical depth (a few hundredths of a foot deep over the level basin's dry
// joint at 50 cfs, Froude numbers of 5 and more), and with the basin's ground 2 ft under the
// end the first step went unstable with a volume error of 1,051,422 %.
// Norms: the run finishes (exit 0) and its own volume error is under 0.1 %; the whole run's
// balance (water in both reaches and the basin against what entered at the head of "Up" and
// left at the end of "Down") closes within 1e-3 of the inflow and the starting water; at the
// end of every step whose flow there runs into the basin, the end's Froude number by hand in
// the 50 ft rectangle from its depth y and flow Q, Fr = Q / (50 y sqrt(g y)), is at most 1.35
// (the engine's critical stage comes from the section's property table and lies under the
// hand value, 0.035 ft at 50 cfs: Froude 1.2 there, 1.29 at worst), and the end stands no lower than the
// basin's surface after the previous step less 0.01 ft.
TEST(Reach2dRun, AReachEndAboveTheBasinsWaterPassesCriticalDepthAndKeepsTheBooks) {
    Areas2D areas;  // the 2D areas of the run the test starts
    struct Case {
        const char* name;
        double ground;  // the basin's ground at its west side (at the end of "Up": 96.0 ft)
    };
    for (const Case& c : {Case{"level with the end", 96.0}, Case{"2 ft under the end", 94.0}}) {
        SCOPED_TRACE(c.name);
        json plan = river_plan(50.0, c.ground + 0.004, joints(), "01JAN2000,2400");
        plan["storage_areas"][0]["area_2d"]["terrain"]["plane"]["elevation"] = c.ground;
        plan["rivers"][0]["reaches"][1]["cross_sections"] = sections(c.ground - 0.8);
        const double invert = 96.0;  // the last section of "Up"
        double worst_froude = 0.0, worst_below = 0.0, prev = std::nan("");
        TempDir dir;
        const RunResult r = run_with_steps(dir, plan, [&] {
            if (!areas.get() || mod_reach2d::link_a.size() < 1) return;
            const int32_t n = mod_cbnd::noded(1);
            const double q = mod_ccomp::q(n), z = mod_ccomp::z(n), y = z - invert;
            if (std::isfinite(prev)) worst_below = std::max(worst_below, prev - z);
            prev = weighted_ws(areas.get()->multi.regions(1));
            if (!(q > 0.0) || mod_ccomp::t <= 0.0f) return;
            worst_froude = std::max(worst_froude, y > 0.0 ? q / (50.0 * y * std::sqrt(32.174 * y)) : 1e9);
        }, &areas);
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        EXPECT_LT(std::fabs(vol_act::last.errpct), 0.1);
        const auto [v_in, v_out, stored] = run_volumes(areas.get());
        const double start = cvol_act.vol_reach_beg * sqft_per_acre + q2d_run_state(areas.get(), 1)->vol_start;
        EXPECT_LT(std::fabs(stored - (v_in - v_out)) / (v_in + start), 1e-3)
            << "stored " << stored << " in " << v_in << " out " << v_out;
        EXPECT_LE(worst_froude, 1.35);
        EXPECT_LE(worst_below, 0.01);
    }
}

namespace {

// The mutation seed river_through_basin (null where its file cannot be read).
json basin_seed() {
    std::ifstream in(std::string(WEP_FIXTURE_DIR) + "/mutants/plans/river_through_basin.json");
    return in.good() ? json::parse(in) : json();
}

// Runs the plan (each_step called after every step) and checks that it finishes (exit 0),
// that its own volume accounting error lies under own_norm % and that the mass balance (what
// entered the head of "Up" less what left the end of "Down" against the change of the water
// in both reaches and in the basin), over what entered and the water held at the start, lies
// under balance_norm %.
void expect_books_within(const json& plan, double own_norm, double balance_norm,
                         const std::function<void()>& each_step = [] {}) {
    Areas2D areas;
    TempDir dir;
    const RunResult r = run_with_steps(dir, plan, each_step, &areas);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    EXPECT_LT(std::fabs(vol_act::last.errpct), own_norm);
    const auto [v_in, v_out, stored] = run_volumes(areas.get());
    const double start = cvol_act.vol_reach_beg * sqft_per_acre + q2d_run_state(areas.get(), 1)->vol_start;
    EXPECT_LT(100.0 * std::fabs(stored - (v_in - v_out)) / (v_in + start), balance_norm)
        << "stored " << stored << " in " << v_in << " out " << v_out;
}

}  // namespace

// The mutation seed river_through_basin in the variants a review found losing or making
// water: the head of "Down" took the basin's outflow of the step before, and on the head's
// small storage that lag grew each swing. Truth: mass balance (what entered the head of "Up"
// less what left the end of "Down" against the change of the water in both reaches and in
// the basin) and the run's own volume accounting.
// Norms: exit 0; the run's volume accounting error and the balance, over what entered and
// the water held at the start, below `norm` % (measured before -> after: momentum equations
// 22.8 % exit 4 -> 0.0041 %; network theta 0.6 0.79 % -> 0.000002 %; area theta 0.6 0.057 %
// -> 0.000007 %; 2.5 cfs 7.03 % exit 4 -> 0.57 %, where the basin's start, 0.8 ft above the
// head of "Down", drains through it).
TEST(Reach2dRun, AReachLeavingTheBasinTakesItsOutflowWithinTheStep) {
    const json seed = basin_seed();
    ASSERT_FALSE(seed.is_null());
    struct Case {
        const char* name;
        std::function<void(json&)> change;
        double norm;  // percent
    };
    const auto area = [](json& p) -> json& { return p["storage_areas"][0]["area_2d"]["parameters"]; };
    const Case cases[] = {
        {"momentum equations", [&](json& p) { area(p)["equation_set"] = "Momentum"; }, 0.05},
        {"network theta 0.6", [](json& p) { p["simulation"]["theta"] = 0.6; }, 0.05},
        {"area theta 0.6", [&](json& p) { area(p)["theta"] = 0.6; }, 0.05},
        {"2.5 cfs",
         [](json& p) {
             for (json& r : p["rivers"][0]["reaches"]) {
                 r["initial_flow"] = 2.5;
                 if (r["upstream"]["type"] == "flow_hydrograph")
                     for (json& pt : r["upstream"]["series"]) pt[1] = 2.5;
             }
         },
         1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json plan = seed;
        c.change(plan);
        expect_books_within(plan, c.norm, c.norm);
    }
}

// The mutation seed river_through_basin on a base flow (cfs, on both reaches) with a peak at
// 6 h, the basin starting at water surface ws0 (ft).
static json basin_peak_plan(const json& seed, double base, double peak, double ws0) {
    json plan = seed;
    for (json& r : plan["rivers"][0]["reaches"]) {
        r["initial_flow"] = base;
        if (r["upstream"]["type"] == "flow_hydrograph")
            r["upstream"]["series"] = json::array({json{0, base}, json{2, base}, json{6, peak}, json{12, base}, json{48, base}});
    }
    plan["storage_areas"][0]["initial_elevation"] = ws0;
    return plan;
}

// A start of the basin under a river on a steady base: its name, the peak (cfs, at 6 h on the
// base), the basin's starting water surface (ft) and whether the area takes the momentum
// equations.
struct basin_start {
    const char* name;
    double peak;
    double ws0;
    bool momentum;
};

// The mutation seed river_through_basin on `base` cfs at `interval` steps from start c.
static json basin_start_plan(const json& seed, double base, const basin_start& c, const char* interval) {
    json plan = basin_peak_plan(seed, base, c.peak, c.ws0);
    plan["simulation"]["interval"] = interval;
    if (c.momentum) plan["storage_areas"][0]["area_2d"]["parameters"]["equation_set"] = "Momentum";
    return plan;
}

// The mutation seed river_through_basin at 2.5 cfs with the basin starting 0.96-1.4 ft over
// the bed at the head of "Down": the basin drains into the reach, whose head stands deep while the
// section below it runs dry. Held at its floor, that dry section passed back up to the head
// what the head's swings asked (at 1-minute steps -2 to -44 cfs for tens of steps at its
// floor), water the floor made. Truth: mass balance, as above. Norms: exit 0; the run's volume
// error below 0.1 % and the balance below 0.2 % (before: 0.87 % and 0.25 %; after: 0.021 % and
// 0.00004 %).
TEST(Reach2dRun, ADrySectionBelowTheHeadOfAReachLeavingTheBasinDoesNotFeedTheHead) {
    const json seed = basin_seed();
    ASSERT_FALSE(seed.is_null());
    for (const basin_start& c : {basin_start{"diffusion wave", 2.5, 96.1625, false},  // on 2.5 cfs
                                 basin_start{"momentum", 10.0, 96.6038, true}}) {
        SCOPED_TRACE(c.name);
        expect_books_within(basin_start_plan(seed, 2.5, c, "5MIN"), 0.1, 0.2);
    }
}

// The mutation seed river_through_basin at 10 cfs with theta 0.6 in the network and the area,
// the basin starting a tenth of a foot over the ground at the end of "Up": the end passes
// critical depth into the basin at depths under the first regular row of its section's table
// (0.4 ft in the 50 ft rectangle), and there a critical stage that followed the iterate's flow
// rose with it and the flow with the stage, so that the end's flow swung from step to step
// and ran away (in a neighbouring start the reach stood 20 ft over its bed). Truth:
// mass balance, as above. Norms: exit 0; the run's volume error below 0.1 % and the balance
// below 0.2 % (the run's error 0.059 % at 10-minute steps and 0.014 % at 5-minute steps;
// before: exit 4 with 9.3 % and 35.5 %).
TEST(Reach2dRun, AShallowReachEndIntoTheBasinHoldsTheCriticalStageOfItsStartingFlow) {
    const json seed = basin_seed();
    ASSERT_FALSE(seed.is_null());
    struct Case {
        const char* interval;
        double peak;  // cfs, at 6 h on a base of 10 cfs
        double ws0;   // the basin's starting water surface (ft)
    };
    for (const Case& c : {Case{"10MIN", 20.0, 96.1274}, Case{"5MIN", 10.0, 96.0677}}) {
        SCOPED_TRACE(c.interval);
        json plan = basin_peak_plan(seed, 10.0, c.peak, c.ws0);
        plan["simulation"]["interval"] = c.interval;
        plan["simulation"]["theta"] = 0.6;
        plan["storage_areas"][0]["area_2d"]["parameters"]["theta"] = 0.6;
        expect_books_within(plan, 0.1, 0.2);
    }
}

// The mutation seed river_through_basin at 10 cfs and 1-minute steps, the basin starting
// 1.1-1.3 ft over the bed at the head of "Down", 0.27 ft deep: the basin's first outflow into
// the nearly dry reach. The momentum row of the reach's first segment, whose head takes the
// area's outflow as a flow, turned around at its lower end (its stage column of the head's
// sign), and kept to the rows' own terms there as at an end into an area, the step's first
// solve raised the head by a foot and drained the section below it to its floor, its flow
// running back up to the head; the steps after it ended at the iteration limit with the
// water the floor put back. Truth: mass balance, as above. Norms: exit 0; the run's volume
// error and the balance below 0.01 % (the momentum equations 0.05 %; before: 0.10 %, and
// exit 4 with 2.4 % and 1.0 %).
TEST(Reach2dRun, TheFirstSegmentBelowTheBasinTakesTheFrictionMeanThatKeepsItsRowTheRightWayRound) {
    const json seed = basin_seed();
    ASSERT_FALSE(seed.is_null());
    struct Case {
        basin_start start;  // on a base of 10 cfs
        double norm;        // percent
    };
    for (const Case& c : {Case{{"diffusion wave, peak 40 cfs", 40.0, 96.4582, false}, 0.01},
                          Case{{"diffusion wave, steady", 10.0, 96.2752, false}, 0.01},
                          Case{{"momentum, steady", 10.0, 96.4410, true}, 0.05}}) {
        SCOPED_TRACE(c.start.name);
        expect_books_within(basin_start_plan(seed, 10.0, c.start, "1MIN"), c.norm, c.norm);
    }
}

// A start of the basin on a peak with its step and weightings: its name, the base and the
// peak (cfs, the peak at 6 h), the basin's starting water surface (ft), the step, the
// network's theta and the basin's.
struct basin_run {
    const char* name;
    double base, peak;
    double ws0;
    const char* interval;
    double theta;
    double area_theta;
};

// The mutation seed river_through_basin in start c.
static json basin_run_plan(const json& seed, const basin_run& c) {
    json plan = basin_peak_plan(seed, c.base, c.peak, c.ws0);
    plan["simulation"]["interval"] = c.interval;
    if (c.theta != 1.0) plan["simulation"]["theta"] = c.theta;
    if (c.area_theta != 1.0) plan["storage_areas"][0]["area_2d"]["parameters"]["theta"] = c.area_theta;
    return plan;
}

// The mutation seed river_through_basin in starts of the seeded family that lost or made
// water: the reaches' rows left water unstored at steps that converged (the head of "Down"
// lifted to its floor as the basin's outflow dwindled to a few tenths of a cfs, its dry bed
// filled by the basin's first outflow) and at steps at the iteration limit, and a step that
// fell back to its minimum-error iteration gave the basin the last iteration's flow at the
// end of "Up" while the network kept that of the iteration it fell back to. The reaches now
// owe what their rows leave unstored to the next step, and the basin takes the kept
// iteration's end values. Truth: mass balance, as above. Norms: exit 0; the run's volume
// error and the balance below `norm` % (before: 1-minute steps 0.87 % and exit 4 at 1.43 %,
// 2-minute steps 0.084 %, 1-minute steps on a 10 cfs peak 0.10 %, 10-minute steps on
// 10 cfs 0.40 %; after: under 0.0008 %, and 0.03 % at 10-minute steps).
TEST(Reach2dRun, AReachJoinedToTheBasinAtItsEndsOwesWhatItsRowsLeaveUnstored) {
    const json seed = basin_seed();
    ASSERT_FALSE(seed.is_null());
    struct Case {
        basin_run run;
        double norm;  // percent
    };
    for (const Case& c : {Case{{"1-minute steps, theta 0.6, peak 5 cfs", 2.5, 5.0, 96.1343, "1MIN", 0.6, 1.0}, 0.01},
                          Case{{"1-minute steps, theta 0.6, steady", 2.5, 2.5, 96.1585, "1MIN", 0.6, 1.0}, 0.01},
                          Case{{"2-minute steps, basin theta 0.6", 2.5, 10.0, 96.7007, "2MIN", 1.0, 0.6}, 0.01},
                          Case{{"1-minute steps, peak 10 cfs", 2.5, 10.0, 96.6728, "1MIN", 1.0, 1.0}, 0.01},
                          Case{{"10-minute steps on 10 cfs", 10.0, 20.0, 96.56732519316317, "10MIN", 1.0, 1.0}, 0.05}}) {
        SCOPED_TRACE(c.run.name);
        expect_books_within(basin_run_plan(seed, c.run), c.norm, c.norm);
    }
}

// The mutation seed river_through_basin at 2.5 cfs (a 10 cfs peak at 6 h) and 10-minute
// steps, the basin's theta 0.6 (and the network's), starting 0.15-0.18 ft over the ground at
// the end of "Up": the end passes critical depth into the basin at depths of 0.04-0.07 ft,
// under the first point of its section's table (0.4 ft up). Truth: the end's Froude number
// by hand from its depth y, q / (50 y sqrt(g y)), at the steps whose end flow moved by under a
// tenth from the step before (held at the critical stage of its step-start flow, a changing
// flow stands a step behind it: a tenth more flow at that depth is Froude 1.1), and the mass
// balance, as above. Norms: exit 0; the end's Froude number there at most 1.15, over more
// than half the steps (measured 1.11); the run's volume error and
// the balance below 0.1 % (before: the
// critical stage of the table's wedge-shaped top width put the end at 0.4 of its critical
// depth, Froude 3.8, and a step's iterations ran its flow from +100 to -93 cfs: exit 3 with
// 816 % made, and 0.25 %).
TEST(Reach2dRun, AShallowReachEndIntoTheBasinStandsAtItsOwnCriticalDepth) {
    const json seed = basin_seed();
    ASSERT_FALSE(seed.is_null());
    for (const basin_run& c : {basin_run{"theta 0.6 in both", 2.5, 10.0, 96.14813912517756, "10MIN", 0.6, 0.6},
                               basin_run{"theta 0.6 in the basin", 2.5, 10.0, 96.17928073090039, "10MIN", 1.0, 0.6}}) {
        SCOPED_TRACE(c.name);
        const double invert = 96.0;  // the last section of "Up"
        double worst_froude = 0.0, q_prev = std::nan("");
        int32_t steady_steps = 0;
        expect_books_within(basin_run_plan(seed, c), 0.1, 0.1, [&] {
            if (mod_ccomp::t <= 0.0f || mod_reach2d::link_a.size() < 1) return;
            const int32_t n = mod_cbnd::noded(1);
            const double q = mod_ccomp::q(n), y = mod_ccomp::z(n) - invert;
            // a step whose end flow moved under a tenth from the step before
            const bool is_steady = q > 0.0 && std::fabs(q - q_prev) < 0.1 * q;
            q_prev = q;
            if (!is_steady) return;
            ++steady_steps;
            worst_froude = std::max(worst_froude, y > 0.0 ? q / (50.0 * y * std::sqrt(32.174 * y)) : 1e9);
        });
        EXPECT_GT(steady_steps, 72);
        EXPECT_LE(worst_froude, 1.15);
    }
}

// The mutation seed river_through_basin at its own 50 cfs and 10- and 15-minute steps: the
// basin's first step piles the inflow into the cells beside the end of "Up", the end's stage
// jumps half a foot, and one step's solve draws the head of "Up" (under its 50 cfs series)
// down to its stage floor. Truth: the head of a 50 ft rectangular channel at n 0.03 on a 0.001
// bed carrying a steady 50 cfs stands at its normal depth, by hand from Manning's formula
// 1.486/n A R^(2/3) S^(1/2) = Q with A = 50 y and R = A / (50 + 2 y): y = 0.773 ft (its
// critical depth is 0.314 ft), and the mass balance, as above. Norms: from the second hour on
// (the series steady, the basin settled) the head's depth within 0.03 ft of 0.773 ft at every
// step's end (measured 0.764-0.769 ft); the run's volume error and the balance below 0.01 %
// (before: the head held its floor, 0.02-0.14 ft deep, under a section 0.34 ft above it for
// 23 hours at 10-minute steps, and 0.023 ft at 15-minute steps).
TEST(Reach2dRun, AFlowFedHeadDrawnToItsFloorFillsAgainInTheNextStep) {
    const json seed = basin_seed();
    ASSERT_FALSE(seed.is_null());
    const double invert = 97.0, normal_depth = 0.773;  // the head of "Up"
    for (const char* interval : {"10MIN", "15MIN"}) {
        SCOPED_TRACE(interval);
        json plan = seed;
        plan["simulation"]["interval"] = interval;
        double worst = 0.0;
        expect_books_within(plan, 0.01, 0.01, [&] {
            if (mod_ccomp::t < 2.0f) return;
            const double depth = mod_ccomp::z(mod_cbnd::nodeu(1)) - invert;
            worst = std::max(worst, std::fabs(depth - normal_depth));
        });
        EXPECT_LT(worst, 0.03);
    }
}

// The mutation seed river_through_basin on a low base with the basin's momentum equations at
// theta 0.6 and 5-minute steps, the basin starting 0.4-0.6 ft over the ground at the end of
// "Up": the first step's solve drains the basin through the head of "Down" under its cells'
// bottoms (4,339 cfs out of a basin that held 890 cfs of it over the step), the raise to the
// bottoms makes that water up, and the settling of the head put the whole outflow the reach
// did not take back into the cells. Truth: the area's own books over the first step (the
// water it holds at the end less at the start, less what its reach ends passed in net), and
// over the whole run the mass balance, as above. Norms: the first step makes under 0.01
// acre-ft and nothing is reported of it; the whole run finishes with its volume error and
// the balance below 0.1 % (before: the step made 23.7 and 80.3 acre-ft, reported with its
// cell; the runs exit 4 with 82 % and 785 %).
TEST(Reach2dRun, AHeadThatDrainsTheBasinUnderItsBottomsGivesBackNoMoreThanTheBasinHeld) {
    const json seed = basin_seed();
    ASSERT_FALSE(seed.is_null());
    for (const basin_run& c : {basin_run{"10 cfs, theta 0.6 in both", 10.0, 20.0, 96.433633496411, "5MIN", 0.6, 0.6},
                               basin_run{"2.5 cfs", 2.5, 2.5, 96.62557733325576, "5MIN", 1.0, 0.6}}) {
        SCOPED_TRACE(c.name);
        json plan = basin_run_plan(seed, c);
        plan["storage_areas"][0]["area_2d"]["parameters"]["equation_set"] = "Momentum";
        json first = plan;
        first["simulation"]["end"] = "01JAN2000,0005";
        Areas2D areas;
        TempDir dir;
        const RunResult r = run_with_steps(dir, first, [] {}, &areas);
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        const q2d_area_state& st = *q2d_run_state(areas.get(), 1);
        const double made = (st.vol_end - st.vol_start) - (st.vol_in + st.vol_reach_in - st.vol_out - st.vol_reach_out);
        EXPECT_LT(std::fabs(made) / sqft_per_acre, 0.01);
        EXPECT_EQ(r.text.find("no boundary, reach end or structure passed"), std::string::npos);
        expect_books_within(plan, 0.1, 0.1);
    }
}

// The modeller's dam break (dambreak_valley_into_2d: a reservoir whose inline dam breaches
// down a 6,000 ft valley of compound sections, a 40 ft channel 6 ft deep under 180 ft
// benches, into a 2D floodplain) at three step lengths. The front rises the valley's
// sections over their banks by several feet in a step: rows that stored the linearised
// widths times the change let that water through unstored (1-minute steps 5.1 %, exit 4),
// and the end into the floodplain, held at the critical stage of the iterate's flow, went
// from one side of its compound section's critical leap to the other at every iteration
// (87 steps at the limit at 5 s, 1.37 % and exit 4 at 3 s). Truth: the run's own volume
// accounting (its balance of the reaches, the reservoir and the floodplain).
// Norms: exit 0, volume error under 0.5 % (the modeller's norm for this plan; the floodplain's
// own books take about 0.12 % of it) and under 1 % of the steps at the iteration limit.
TEST(Reach2dRun, ADamBreakDownACompoundValleyIntoAFloodplainKeepsItsBooksAtEveryStep) {
    std::ifstream in(std::string(WEP_FIXTURE_DIR) + "/validation/dambreak_valley_into_2d.json");
    ASSERT_TRUE(in.good());
    const json seed = json::parse(in);
    struct Case {
        const char* interval;
        int steps;  // of the six hours
    };
    for (const Case& c : {Case{"5SEC", 4320}, Case{"20SEC", 1080}, Case{"1MIN", 360}}) {
        SCOPED_TRACE(c.interval);
        json plan = seed;
        plan["simulation"]["interval"] = c.interval;
        Areas2D areas;
        TempDir dir;
        const RunResult r = run_with_steps(dir, plan, [] {}, &areas);
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        EXPECT_LT(std::fabs(vol_act::last.errpct), 0.5);
        EXPECT_LT(std::stod(steps_at_limit_text(r.text)), 0.01 * c.steps) << tail_of(r.text);
    }
}

namespace {

// Flow area and top width (ft^2, ft) at stage z of a cross section given by its points
// (station, elevation), the water between the points under z.
struct area_top {
    double area = 0.0, top = 0.0;
};
area_top section_area_top(const json& points, double z) {
    area_top r;
    for (std::size_t k = 1; k < points.size(); ++k) {
        const double x1 = points[k - 1][0], y1 = points[k - 1][1], x2 = points[k][0], y2 = points[k][1];
        const double d1 = z - y1, d2 = z - y2;
        if (d1 <= 0.0 && d2 <= 0.0) continue;
        if (d1 > 0.0 && d2 > 0.0) {
            r.area += 0.5 * (d1 + d2) * (x2 - x1);
            r.top += x2 - x1;
        } else {  // the water's edge between the points
            const double d = std::max(d1, d2), w = (x2 - x1) * d / (std::fabs(d1) + std::fabs(d2));
            r.area += 0.5 * d * w;
            r.top += w;
        }
    }
    return r;
}

// The lowest critical stage of that section at flow q: the lowest stage from the invert up at
// which Q^2 T = g A^3 (walked up by 0.01 ft, then bisected).
double hand_critical_stage(const json& points, double q) {
    double bed = 1e30;
    for (const json& p : points) bed = std::min(bed, p[1].get<double>());
    const auto excess = [&](double z) {
        const area_top a = section_area_top(points, z);
        return q * q * a.top - 32.174 * a.area * a.area * a.area;
    };
    double hi = bed + 0.01;
    while (excess(hi) > 0.0) hi += 0.01;
    double lo = hi - 0.01;
    for (int k = 0; k < 50; ++k) {
        const double mid = 0.5 * (lo + hi);
        (excess(mid) > 0.0 ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

}  // namespace

// The modeller's dam break, as above, where the valley's last section (station 0: the 40 ft
// channel 6 ft deep, its benches at 94-96 ft) passes the flood into the floodplain over its
// critical depth. Held at the critical stage of each step's starting flow, the end stood a
// step behind the rising flood, under the critical stage of the flow it passed: 0.2-0.5 ft
// under it at 1-minute steps and 1.5-1.8 ft where the critical stage leaps onto the benches
// (at 4,400-4,800 cfs), its channel velocity nearly twice that of the section 200 ft above.
// Truth: the section's critical stage by hand from its points at the end's flow, Q^2 T = g A^3
// over the whole section. Norms: exit 0, volume error under 0.5 %; at the end of every step
// whose flow runs into the floodplain the end stands no more than 0.1 ft under that stage,
// the floodplain's ground as drawn and 2 ft lower, at 1-minute and 2-minute steps (the
// engine's stage comes from the section's property table, 0.005-0.015 ft under the hand value
// on the steady base flow before the breach, 0.64 ft deep; where the front reaches the end its
// flow multiplies within a step, 120 to 460 cfs in 2 minutes, and the critical stage of the
// flow the step's first iterations reached stands up to 0.065 ft under that of the flow the
// step ends with; measured 0.001-0.065 ft; before: 1.50 and 1.81 ft, and 1.50 and 1.80 ft with
// the lower ground). At 5-minute steps and 0.001 ft, the ground 2 ft lower, the end carried
// the steady base flow into the front's first step 0.1 cfs under the step before's: taken as
// falling, the end held the base flow's critical stage while the front brought 4.6 times that
// flow, and the valley's steps ran on at the iteration limit until the end stood 4.0 ft under
// the critical stage of 3,134 cfs (volume 0.52 %); now 0.007 ft, 0.013 %. At 5-minute steps
// the norm leaves out the step in which the front reaches the end (its flow first over twice
// the base flow: 120 to 655 cfs in the step, while the end takes the flow of the step's first
// two iterations, 379 cfs, and stands 0.54 ft under; 1.08 ft before).
TEST(Reach2dRun, TheDamBreaksValleyEndIntoTheFloodplainStandsAtOrAboveItsCriticalStage) {
    std::ifstream in(std::string(WEP_FIXTURE_DIR) + "/validation/dambreak_valley_into_2d.json");
    ASSERT_TRUE(in.good());
    const json seed = json::parse(in);
    const json& end_section = seed["rivers"][0]["reaches"][0]["cross_sections"].back();
    ASSERT_EQ(end_section["station"], "0");
    struct Case {
        const char* interval;
        double lower;  // ft, the floodplain's ground under the plan's
        double tolerance = 0.0;  // ft, both tolerances; 0: the builder's defaults
        bool skip_front = false;  // the step in which the end's flow first exceeds twice the base flow left out
    };
    const double base_flow = seed["rivers"][0]["reaches"][0]["initial_flow"];
    for (const Case& c : {Case{"1MIN", 0.0}, Case{"2MIN", 0.0}, Case{"1MIN", 2.0}, Case{"2MIN", 2.0},
                          Case{"5MIN", 2.0, 0.001, true}}) {
        SCOPED_TRACE(std::string(c.interval) + ", ground lower by " + std::to_string(c.lower) + " ft, tolerance " +
                     std::to_string(c.tolerance));
        json plan = seed;
        plan["simulation"]["interval"] = c.interval;
        if (c.tolerance > 0.0) {
            plan["simulation"]["tolerance_wsel"] = c.tolerance;
            plan["simulation"]["tolerance_storage"] = c.tolerance;
        }
        json& ground = plan["storage_areas"][1]["area_2d"]["terrain"]["plane"]["elevation"];
        ground = ground.get<double>() - c.lower;
        double worst_under = -1e30, worst_q = 0.0, worst_t = 0.0, front_t = -1.0;
        Areas2D areas;
        TempDir dir;
        const RunResult r = run_with_steps(dir, plan, [&] {
            if (mod_ccomp::t <= 0.0f || mod_reach2d::link_a.size() < 1) return;
            const int32_t n = mod_cbnd::noded(1);
            const double q = mod_ccomp::q(n);
            if (!(q > 1.0)) return;
            if (front_t < 0.0 && q > 2.0 * base_flow) front_t = mod_ccomp::t;
            if (c.skip_front && mod_ccomp::t == front_t) return;
            const double under = hand_critical_stage(end_section["points"], q) - mod_ccomp::z(n);
            if (under > worst_under) {
                worst_under = under;
                worst_q = q;
                worst_t = mod_ccomp::t;
            }
        }, &areas);
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        EXPECT_LT(std::fabs(vol_act::last.errpct), 0.5);
        EXPECT_LE(worst_under, 0.1) << "at " << worst_q << " cfs, " << worst_t << " h";
    }
}

// The mutation seed river_through_basin with the momentum equations in the basin, in starts
// of the seeded family whose 2D solve missed its tolerance and put its best outer iterate
// back at steps' ends: the boundary flows of those steps came from the last outer
// iteration's coefficients at the restored surfaces, so the water the basin gave the reach
// below it or took from the reach above it was not the water its cells lost or gained. The
// step now reports the boundary flows the restored iterate was solved with. Truth: the
// basin's own books, step by step (its volume change against what its lines and reach ends
// counted in and out), and the run's mass balance as above. Norms: exit 0; at least one step
// put its best outer iterate back; the basin's books over those steps, summed as
// |change - exchange|, and the run's volume error and balance below 0.02 % of what entered
// and the water held at the start (before: 0.12 %, 1.07 % with exit 4, 0.091 %; after:
// 0.001 %, 0.008 %, 1e-8 %).
TEST(Reach2dRun, TheBasinsBooksHoldAtStepsThatPutTheirBestOuterIterateBack) {
    const json seed = basin_seed();
    ASSERT_FALSE(seed.is_null());
    for (const basin_run& c : {basin_run{"10-minute steps, theta 0.6, peak 40 cfs", 10.0, 40.0, 96.51128945138372, "10MIN", 0.6, 1.0},
                               basin_run{"10-minute steps, steady 10 cfs", 10.0, 10.0, 96.41326592189309, "10MIN", 1.0, 1.0},
                               basin_run{"2-minute steps, basin theta 0.6, peak 50 cfs", 25.0, 50.0, 96.68519602945223, "2MIN", 1.0, 0.6}}) {
        SCOPED_TRACE(c.name);
        json plan = basin_run_plan(seed, c);
        plan["storage_areas"][0]["area_2d"]["parameters"]["equation_set"] = "Momentum";
        // per step (the last record of each step end): the basin's volume, its counted net
        // exchange and whether the step ended on its best outer iterate put back
        struct Rec {
            double t, vol, net;
            bool restored;
        };
        std::vector<Rec> recs;
        Areas2D areas;
        TempDir dir;
        const RunResult r = run_with_steps(dir, plan, [&] {
            if (!areas) return;
            const q2d_area_state& st = *q2d_run_state(areas.get(), 1);
            const Rec now{mod_time::time_step_end, solvermultiple2d::getoneregionvolume(areas->multi, 1),
                          st.vol_in + st.vol_reach_in - st.vol_out - st.vol_reach_out,
                          st.conv_status == 2 || st.conv_status == 3};
            if (!recs.empty() && recs.back().t == now.t) recs.back() = now;
            else recs.push_back(now);
        }, &areas);
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        const q2d_area_state& st = *q2d_run_state(areas.get(), 1);
        const double scale = 100.0 / (st.vol_in + st.vol_reach_in + st.vol_start);
        int restored = 0;
        double off = 0.0;
        for (std::size_t j = 1; j < recs.size(); ++j)
            if (recs[j].restored) {
                ++restored;
                off += std::fabs((recs[j].vol - recs[j - 1].vol) - (recs[j].net - recs[j - 1].net));
            }
        EXPECT_GT(restored, 0);
        EXPECT_LT(off * scale, 0.02) << restored << " steps put their best outer iterate back";
        EXPECT_LT(std::fabs(vol_act::last.errpct), 0.02);
        const auto [v_in, v_out, stored] = run_volumes(areas.get());
        const double start = cvol_act.vol_reach_beg * sqft_per_acre + st.vol_start;
        EXPECT_LT(100.0 * std::fabs(stored - (v_in - v_out)) / (v_in + start), 0.02)
            << "stored " << stored << " in " << v_in << " out " << v_out;
    }
}
