// End-to-end validation of a lateral structure along a reach whose culvert barrel ends at a run
// of remote cells of its 2D tailwater area: the river "Main" of spill_2d_plan (its flood rising
// from 200 to 1500 cfs) beside "Floodplain", the weir's crest raised to 112 ft so that it passes
// nothing; a box culvert (3 ft span, 2 ft rise, 50 ft long, n 0.013, inverts 97 ft, entrance and
// exit losses 0.5 and 1, outlet control) at station 100 of the structure, its outlet linked to
// four cells of the area's column x = 1000..1100 ft running north from y = 200 ft. The ground
// south of y = 300 ft is raised to 105 ft, so the first of them (cell 50) stays dry and the
// others (70, 90, 110) hold the floodplain's water (started at 99.5 ft). Built by the plan
// builder and run through the program's run sequence.
//   a. the barrel's flow at every step equals the full-barrel culvert equation at the stages it
//      was computed at (the river's at the barrel, the remote cells' group level): dH =
//      (ke + kx) v^2 / 2g + Manning friction;
//   b. the remote cells take the flow: the structure's side-line cells take none, every remote
//      cell's share is its hand weight times the barrel's flow (stretches 30, 10, 20 of the wet
//      60 ft: 1/2, 1/6, 1/3; the dry cell 0), and the area's internal-flow value of each cell is
//      its share;
//   c. volume: the floodplain's gain equals the time integral of the structure's flow, and so
//      does its lateral inflow count; the whole run's inflow less outflow equals the change of
//      the water stored in the river and the floodplain.
// Bad input: a remote cell that is not a cell of the area stops the run at job start with the
// message naming the structure, the barrel's end and the cell, and a non-zero exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "coupling/q2d_run.h"
#include "coupling/q2d_step_beg.h"
#include "network/lateral_structure_rows.h"
#include "planbuilder/description.h"
#include "run/volume_accounting.h"
#include "solver/q2d_region.h"
#include "state/mod_time.h"
#include "state/result_generations.h"
#include "state/struc_links.h"
#include "structures/lateral_unsteady.h"
#include "test_util.h"
#include "validation/child_run.h"
#include "validation/h5_patch.h"
#include "validation/q2d_basins.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

namespace {

constexpr double span = 3.0, rise = 2.0, length = 50.0, n_mann = 0.013, invert = 97.0, ke = 0.5, kx = 1.0;
constexpr double g_acc = 32.174, ground = 95.0, raised = 10.0, start_ws = 99.5;

// Full-barrel flow for a difference dh of the two stages (outlet control).
double full_barrel(double dh) {
    const double a = span * rise, r = a / (2.0 * (span + rise));
    const double v = 1.0 / a;  // the losses of 1 cfs
    const double unit = (ke + kx) * v * v / (2.0 * g_acc) +
                        std::pow(n_mann * v, 2) * length / (std::pow(1.486, 2) * std::pow(r, 4.0 / 3.0));
    return std::copysign(std::sqrt(std::fabs(dh) / unit), dh);
}

// The remote end: [cell, from, to] along its line, and the hand weight of each cell.
const std::vector<std::array<double, 3>> remote_rows = {{50, 0, 20}, {70, 20, 50}, {90, 50, 60}, {110, 60, 80}};
const std::vector<double> remote_weight = {0.0, 0.5, 1.0 / 6.0, 1.0 / 3.0};

json remote_plan() {
    json d = spill_2d_plan(2.6, 200.0, 112.0, ground, false);
    json& s = d["structures"][0];
    s["culverts"] = json::array({json{{"name", "Box"}, {"shape", "box"}, {"rise", rise}, {"span", span},
                                      {"length", length}, {"n", n_mann}, {"entrance_loss", ke}, {"exit_loss", kx},
                                      {"inverts", {invert, invert}}, {"control", "outlet"},
                                      {"stations", {{100.0, 100.0}}}}});
    json down = json::array();
    for (const auto& r : remote_rows) down.push_back({static_cast<int>(r[0]), r[1], r[2]});
    s["links_2d"] = {{"culverts", {{json{{"downstream", down}}}}}};
    json& fp = d["storage_areas"][0];
    fp["initial_elevation"] = start_ws;
    fp["area_2d"]["terrain"]["steps"] =
        json::array({json{{"point", {0, 300}}, {"normal", {0, -1}}, {"height", raised}}});
    return d;
}

lw_conn& barrel_link() { return mod_lw::l_w_i_a(1).c_group_a(1).barrel_a(1); }

}  // namespace

// Norms (Q: the barrel's flow; V_q: the time integral of the structure's flow, its step-end
// flow times the step):
//   a. max over the steps with |z_river - z_cells| >= 0.5 ft of |Q - Q_eq(z_river - z_cells)| / |Q_eq|
//      < 0.01, both ends above the crown (the barrel's flow search stops within 0.01 ft of
//      energy, up to 1 % of the flow at a head of 0.5 ft; the flood's tail runs at a few
//      hundredths of a foot);
//   b. side-line cell flows exactly 0; per step |q_i - w_i Q_s| < 1e-5 |Q_s| and the cell's
//      internal-flow value equal to -q_i within 1e-6 |Q_s| (Q_s: the flow the shares were made
//      from, their sum), |Q_s - Q| < 0.01 |Q|;
//   c. |ΔV_2d - V_q| / V_q < 1e-4, |V_lat,in - V_lat,out - V_q| / V_q < 1e-4;
//      |(V_in - V_out) - (ΔV_river + ΔV_2d)| / V_in < 1e-4.
TEST(ValidationQ2dRemoteLateral, CulvertOfAReachLateralDeliversToItsRemoteCells) {
    Areas2D areas;  // the 2D areas of the run the test starts
    double v_q = 0.0, worst_eq = 0.0, worst_share = 0.0, worst_int = 0.0, worst_sum = 0.0, side_max = 0.0;
    double z_low = 1e30;
    int steps = 0, eq_steps = 0;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, remote_plan(), [&] {
        v_q += mod_qvx_best::l_weir_qvx_a(1).flow_total * mod_time::d_time_delta * 3600.0;
        const lw_un_rec& u = mod_lw_un::rec_a[0];
        const lw_calc& c = u.st.c;
        for (float q : c.tw_cell_q) side_max = std::max(side_max, static_cast<double>(std::fabs(q)));
        if (u.o.clv_o.empty() || c.clv_grp_q.empty() || c.clv_grp_q[0].empty()) return;
        const double q = c.clv_grp_q[0][0];
        const lw_clv_out& co = u.o.clv_o[0];
        z_low = std::min({z_low, static_cast<double>(co.ws_hw), static_cast<double>(co.ws_tw)});
        const double dh = co.ws_hw - co.ws_tw, q_eq = full_barrel(dh);
        if (std::fabs(dh) >= 0.5) {
            worst_eq = std::max(worst_eq, std::fabs(q - q_eq) / std::fabs(q_eq));
            ++eq_steps;
        }
        // the shares of the latest spread, and what the area's cells were given
        const q2d_run* run = areas.get();
        ASSERT_NE(run, nullptr);
        solverregion2d::SolverRegion2D& reg = const_cast<q2d_run*>(run)->multi.regions(1);
        const q2d_step_lists v = q2d_step_lists_of(reg);
        const lw_conn& link = barrel_link();
        ASSERT_EQ(link.num_pt_ds, 5);
        double q_s = 0.0;
        for (int32_t i = 1; i <= 4; ++i) q_s += link.q_ds(i);
        if (std::fabs(q_s) < 1.0) return;
        for (int32_t i = 1; i <= 4; ++i) {
            const auto k = static_cast<std::size_t>(i - 1);
            ASSERT_EQ(link.cell_ds(i), static_cast<int32_t>(remote_rows[k][0]) + 1);
            worst_share = std::max(worst_share, std::fabs(link.q_ds(i) - remote_weight[k] * q_s) / std::fabs(q_s));
            const int32_t p = q2d_cell_pos(reg, link.cell_ds(i));
            ASSERT_TRUE(q2d_in_list(v.int_flow, p)) << "cell " << link.cell_ds(i) - 1 << " takes no internal flow";
            worst_int = std::max(worst_int, std::fabs(v.int_flow(p) + link.q_ds(i)) / std::fabs(q_s));
        }
        worst_sum = std::max(worst_sum, std::fabs(q_s - q) / std::fabs(q));
        ++steps;
    }, &areas);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    EXPECT_GT(steps, 200);
    EXPECT_GT(eq_steps, 150);
    EXPECT_GT(z_low, invert + rise) << "the barrel must be full at both ends";
    EXPECT_LT(worst_eq, 0.01) << "the barrel's flow against the full-barrel equation";
    EXPECT_EQ(side_max, 0.0) << "the side line's cells take nothing";
    EXPECT_LT(worst_share, 1e-5) << "each remote cell's share against its hand weight";
    EXPECT_LT(worst_int, 1e-6) << "the internal-flow value of each remote cell";
    EXPECT_LT(worst_sum, 0.01) << "the shares against the barrel's flow";

    const q2d_area_state& st = *q2d_run_state(areas.get(), 1);
    const double dv_2d = st.vol_end - st.vol_start;
    ASSERT_GT(v_q, 1.0e5);
    EXPECT_REL(dv_2d, v_q, 1e-4) << "floodplain volume against the integral of the structure's flow";
    EXPECT_REL(st.vol_reach_in - st.vol_reach_out, v_q, 1e-4) << "lateral counts of the floodplain";
    EXPECT_LT(std::fabs(whole_run_balance(dv_2d)), 1e-4) << "the whole run's balance";
}

// The same reach-lateral culvert, its flow accepted as the network's row took it: the rows carry
// the barrel's evaluated flow plus its derivative times the solved stage correction, and the
// floodplain must be given that flow, not the evaluated one. Truth per step: the headwater
// interval flows as the rows carried them (the evaluation's flows plus the linear terms times
// the last solve's corrections, latspw_flow_change while they are not yet taken) against what
// the area's cells were given (the side line's inflow and the remote cells' internal flows).
// Norms: per step |Q_area - Q_row| <= 2e-6 |Q_row| (the structure's flows and the remote weights
// are single precision: a few rounding units, not 1e-9; given the evaluated flow alone the area
// is short by up to 3 % of it here); the structure's total and culvert results the same; the
// whole run balances within 1e-4.
TEST(ValidationQ2dRemoteLateral, RemoteCellsTakeTheFlowTheNetworksRowTook) {
    Areas2D areas;  // the 2D areas of the run the test starts
    double worst = 0.0, worst_res = 0.0;
    int steps = 0;
    std::vector<float> dq;
    test::TempDir dir;
    run_ops ops;
    const lateral_rows_work* rows = nullptr;  // the run's lateral rows, seen at the step end
    ops.update_unknowns = [&rows, original = ops.update_unknowns](network_work& net, const q1d_step_state& fv, const step_clock& clock) {
        rows = &net.lateral;
        original(net, fv, clock);
    };
    const RunResult r = run_with_steps(dir, remote_plan(), [&] {
        const lw_calc& c = mod_lw_un::rec_a[0].st.c;
        double q_row = 0.0, lin = 0.0;
        for (float q : c.hw_cell_q) q_row += q;
        ASSERT_NE(rows, nullptr);
        if (latspw_flow_change(*rows, 1, dq))
            for (float d : dq) lin += d;
        q_row += lin;
        const q2d_run* run = areas.get();
        ASSERT_NE(run, nullptr);
        solverregion2d::SolverRegion2D& reg = const_cast<q2d_run*>(run)->multi.regions(1);
        const q2d_step_lists v = q2d_step_lists_of(reg);
        double q_area = 0.0;
        for (float q : c.tw_cell_q) q_area -= q;
        const lw_conn& link = barrel_link();
        for (int32_t i = 1; i <= 4; ++i) {
            const int32_t p = q2d_cell_pos(reg, link.cell_ds(i));
            if (q2d_in_list(v.int_flow, p)) q_area -= v.int_flow(p);
        }
        if (std::fabs(q_row) < 1.0) return;
        worst = std::max(worst, std::fabs(q_area - q_row) / std::fabs(q_row));
        const l_weir_qvx& res = mod_qvx_best::l_weir_qvx_a(1);
        worst_res = std::max({worst_res, std::fabs(res.flow_total - q_row) / std::fabs(q_row),
                              std::fabs(res.flow_culvert - q_row) / std::fabs(q_row)});
        ++steps;
    }, ops, &areas);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    EXPECT_GT(steps, 200);
    const q2d_area_state& st = *q2d_run_state(areas.get(), 1);
    const double dv_2d = st.vol_end - st.vol_start, bal = whole_run_balance(dv_2d);
    std::printf("worst area/row mismatch %.3e, whole-run balance %.3e\n", worst, bal);
    EXPECT_LT(worst, 2e-6) << "the flow the area was given against the flow the network's row took";
    EXPECT_LT(worst_res, 2e-6) << "the structure's total and culvert results against the row's flow";
    EXPECT_LT(std::fabs(bal), 1e-4) << "the whole run's balance";
}

// A connection between a storage area and a 2D area, its culvert barrel, gate opening or outlet
// ending at remote cells of the 2D area: "West" (q2d_basins.h) made a storage area of 20 acres,
// joined to the 2D basin "East" (flat ground at 0 ft) by "Link" with East's side line only (its
// weir's crest at 30 ft passes nothing), the element's end in East at East's cells 4, 14, 24, 25
// (stretches 30, 10, 20, 20 ft of 80, all wet: weights 0.375, 0.125, 0.25, 0.25):
//   the barrel (2 x 2 ft box, 100 ft long, inverts 0.5 ft) from West at 12 ft into East at 6 ft,
//   and turned round, from East at 12 ft into West at 6 ft (its upstream end at the cells);
//   a gate opening (2 ft wide, sill 0, opened 1 ft) from West into East; a flow series of
//   40 cfs from West into East and from East into West; an outlet rating curve (0 cfs at 2 ft,
//   20 at 8, 80 at 14) by West's stage into East.
// Norms: per step with flow, the side line's cells take nothing; |q_i - w_i Q_s| < 1e-5 |Q_s|,
// the internal-flow value of each cell -q_i downstream, +q_i upstream, within 1e-6 |Q_s|;
// |ΔV_East ∓ V_q| / V_q < 1e-4 and the same for its lateral counts.
TEST(ValidationQ2dRemoteLateral, OpeningsOfAStorageConnectionEndAtRemoteCells) {
    Areas2D areas;  // the 2D areas of the run the test starts
    const std::vector<std::array<double, 3>> rows = {{4, 0, 30}, {14, 30, 40}, {24, 40, 60}, {25, 60, 80}};
    const std::vector<double> weight = {0.375, 0.125, 0.25, 0.25};
    struct Case {
        const char* what;
        const char* kind;  // "culverts", "gates", "flow_series", "rating_curve"
        bool from_east;
    } cases[] = {{"culvert into the 2D area", "culverts", false}, {"culvert from the 2D area", "culverts", true},
                 {"gate into the 2D area", "gates", false},       {"series into the 2D area", "flow_series", false},
                 {"series from the 2D area", "flow_series", true}, {"curve into the 2D area", "rating_curve", false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::string kind = k.kind;
        const bool from_east = k.from_east;
        json d = test::q2d_basins::plan(from_east ? 6.0 : 12.0, from_east ? 12.0 : 6.0, 30.0, kind == "culverts",
                                        "01JAN2000,0100");
        d["storage_areas"][0] = json{{"name", "West"}, {"area", 20.0}, {"min_elevation", 0.0},
                                     {"initial_elevation", from_east ? 6.0 : 12.0}};
        d["settings_2d"].erase("only_2d");
        json& s = d["structures"][0];
        json cells = json::array();
        for (const auto& r : rows) cells.push_back({static_cast<int>(r[0]), r[1], r[2]});
        s.erase("headwater_2d");
        if (from_east) {
            s["from"] = "East";
            s["to"] = "West";
            s["headwater_2d"] = s["tailwater_2d"];
            s.erase("tailwater_2d");
        }
        json element{{from_east ? "upstream" : "downstream", cells}};
        if (kind == "culverts" || kind == "gates") {
            s["links_2d"] = {{kind, {{element}}}};
        } else {
            element["station"] = 10;
            element["width"] = 5;
            s["links_2d"] = {{kind, element}};
        }
        if (kind == "gates")
            s["gates"] = json::array({json{{"name", "G1"}, {"openings", 1}, {"width", 2}, {"height", 4}, {"sill", 0.0},
                                           {"coefficient", 0.6}, {"initial_opening", 1.0}, {"stations", {10}}}});
        if (kind == "flow_series") s["flow_series"] = {{0, 40.0}, {48, 40.0}};
        if (kind == "rating_curve") s["rating_curve"] = {{2.0, 0.0}, {8.0, 20.0}, {14.0, 80.0}};
        double v_q = 0.0, worst_share = 0.0, worst_int = 0.0, side_max = 0.0;
        int steps = 0;
        test::TempDir dir;
        const RunResult r = run_with_steps(dir, d, [&] {
            v_q += mod_qvx_best::l_weir_qvx_a(1).flow_total * mod_time::d_time_delta * 3600.0;
            const lw_calc& c = mod_lw_un::rec_a[0].st.c;
            for (float q : from_east ? c.hw_cell_q : c.tw_cell_q)
                side_max = std::max(side_max, static_cast<double>(std::fabs(q)));
            const q2d_run* run = areas.get();
            ASSERT_NE(run, nullptr);
            solverregion2d::SolverRegion2D& reg = const_cast<q2d_run*>(run)->multi.regions(1);
            const q2d_step_lists v = q2d_step_lists_of(reg);
            l_w_i& lk = mod_lw::l_w_i_a(1);
            const lw_conn& link = (kind == "culverts" ? lk.c_group_a : kind == "gates" ? lk.g_group_a
                                   : kind == "flow_series" ? lk.ts_group_a : lk.rc_group_a)(1).barrel_a(1);
            ASSERT_EQ(from_east ? link.num_pt_us : link.num_pt_ds, 5);
            const Array1<float>& q_i = from_east ? link.q_us : link.q_ds;
            const Array1<int32_t>& cell = from_east ? link.cell_us : link.cell_ds;
            double q_s = 0.0;
            for (int32_t i = 1; i <= 4; ++i) q_s += q_i(i);
            if (std::fabs(q_s) < 1.0) return;
            for (int32_t i = 1; i <= 4; ++i) {
                const auto n = static_cast<std::size_t>(i - 1);
                ASSERT_EQ(cell(i), static_cast<int32_t>(rows[n][0]) + 1);
                worst_share = std::max(worst_share, std::fabs(q_i(i) - weight[n] * q_s) / std::fabs(q_s));
                const int32_t p = q2d_cell_pos(reg, cell(i));
                ASSERT_TRUE(q2d_in_list(v.int_flow, p));
                worst_int = std::max(worst_int, std::fabs(v.int_flow(p) - (from_east ? 1.0 : -1.0) * q_i(i)) / std::fabs(q_s));
            }
            ++steps;
        }, &areas);
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        EXPECT_GT(steps, 50);
        EXPECT_EQ(side_max, 0.0) << "the side line's cells take nothing";
        EXPECT_LT(worst_share, 1e-5);
        EXPECT_LT(worst_int, 1e-6);
        const q2d_area_state& st = *q2d_run_state(areas.get(), 1);
        const double gain = from_east ? -v_q : v_q;  // East's gain
        ASSERT_GT(std::fabs(v_q), 1.0e4);
        EXPECT_REL(st.vol_end - st.vol_start, gain, 1e-4) << "East's volume against the integral of the flow";
        EXPECT_REL(st.vol_reach_in - st.vol_reach_out, gain, 1e-4) << "East's lateral counts";
    }
}

// The ramp-up of the 2D area (a quarter of an hour of one-minute steps before the run, the
// storage area held at its starting level): a flow series of 40 cfs from West into East whose
// outlet ends at East's remote cells gives East its water there. Norm: East's starting volume
// exceeds its water before the ramp-up (6 ft over its 1000 x 500 ft) by 40 cfs over the 15
// steps within 1e-3 of that gain.
TEST(ValidationQ2dRemoteLateral, RemoteEndsTakePartInTheRampUp) {
    Areas2D areas;  // the 2D areas of the run the test starts
    json d = test::q2d_basins::plan(12.0, 6.0, 30.0, false, "01JAN2000,0010");
    d["storage_areas"][0] = json{{"name", "West"}, {"area", 20.0}, {"min_elevation", 0.0}, {"initial_elevation", 12.0}};
    d["storage_areas"][1]["area_2d"]["parameters"]["ramp_up_hours"] = 0.25;
    d["settings_2d"].erase("only_2d");
    json& s = d["structures"][0];
    s.erase("headwater_2d");
    s["flow_series"] = {{0, 40.0}, {48, 40.0}};
    s["links_2d"] = {{"flow_series", {{"station", 10}, {"width", 5}, {"downstream", {{4, 0, 30}, {14, 30, 40}}}}}};
    test::TempDir dir;
    const RunResult r = run_plan_in(dir, d, &areas);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    const q2d_area_state* st = q2d_run_state(areas.get(), 1);
    ASSERT_NE(st, nullptr);
    const double v0 = 6.0 * 1000.0 * 500.0, gain = 40.0 * 60.0 * 15.0;
    EXPECT_REL(st->vol_start - v0, gain, 1e-3) << "start volume " << st->vol_start << " ft3";
}

// A remote cell outside the area: the built plan's first downstream cell of the barrel is
// rewritten to a cell number past the mesh before the run, in a child process of its own.
TEST(ValidationQ2dRemoteLateral, RemoteCellOutsideTheAreaStopsTheRun) {
    const json d = remote_plan();
    test::TempDir dir;
    const std::string hdf = dir.file(planbuilder::file_names(planbuilder::parse_description(d)).hdf);
    const ChildRun r = run_child(dir, d, [&](std::ostream& report) {
        const bool ok = h5_patch_int_field(hdf, "/Geometry/Structures/Culvert Groups/Barrels/Downstream Cells",
                                           "Cell Index", [](std::vector<int32_t>& v) { v[0] = 5000; });
        report << (ok ? "patched" : "not patched") << "\n";
    });
    EXPECT_NE(r.report.find("patched"), std::string::npos);
    EXPECT_EQ(r.report.find("not patched"), std::string::npos);
    EXPECT_NE(r.status, 0);
    expect_lines(r.text, {"Error with the 2D connection of a lateral structure",
                          "Lateral structure Creek Main 1800: culvert group Box barrel 1, downstream end: cell 5000 is "
                          "not a cell of 2D flow area \"Floodplain\"",
                          "The computation cannot continue."});
}
