// End-to-end validation of structures between two 2D flow areas: two closed basins "West"
// and "East" (1000 x 500 ft each, 100 ft cells, flat ground at 0 ft, 100 ft apart) joined by
// a storage-area connection, built by the plan builder and run through the program's run
// sequence (2D only).
//   a. a box culvert (2 x 2 ft, 100 ft, n 0.013, ke 0.5, kx 1.0) from a cell at the middle of
//      West's east side to one at the middle of East's west side, both ends drowned: at every
//      step its flow equals the full-barrel closed form at the water surfaces of its two end
//      cells (those of the end of the step before) within 1 %; the water West loses and East
//      gains both equal the time integral of the flow, and each area's lateral counts equal
//      it too;
//   b. a weir (crest 20 ft at 5 ft) between the two side lines: the basins, started at 10 and
//      6 ft, end level with each other at their common level 8 ft, the head between them
//      never growing, and no water made or lost;
//   c. bad input: a barrel linked at one end only, and a barrel cell outside its area, stop
//      the run with a message naming the structure and the cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "coupling/q2d_internal.h"
#include "coupling/q2d_run.h"
#include "solver/q2d_region.h"
#include "state/mod_time.h"
#include "state/result_generations.h"
#include "state/struc_links.h"
#include "test_util.h"
#include "q2d_basins.h"
#include "structures/lateral_unsteady.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using namespace wep::test::q2d_basins;
using nlohmann::json;

namespace {

// Full-barrel flow of the box for a drop dh between its two drowned ends: the entrance, exit
// and friction losses, hf = 2 g n^2 L / (1.486^2 R^(4/3)) V^2 / 2g, take the whole drop.
double full_barrel(double dh) {
    const double a = rise * span, r = a / (2.0 * (rise + span));
    const double friction = 2.0 * g_us * n_barrel * n_barrel * len / (1.486 * 1.486 * std::pow(r, 4.0 / 3.0));
    const double v = std::sqrt(2.0 * g_us * std::fabs(dh) / (ke + kx + friction));
    return std::copysign(a * v, dh);
}

}  // namespace

// Norms (V_q: the time integral of the culvert's flow, its flow times the 1D step):
//   per step, both end cells above the barrel's top: |Q - Q_full(ws_w - ws_e)| / Q_full < 0.01,
//   ws_w and ws_e being the end cells' water surfaces at the end of the step before;
//   |ΔV_west + V_q| / V_q < 1e-3, |ΔV_east - V_q| / V_q < 1e-3 (the areas' own volumes);
//   the areas' lateral counts (outflow of West, inflow of East) equal V_q within 1e-6.
TEST(ValidationQ2dCulvert, CulvertBetweenTwoAreasRunsAtTheFullBarrelFlow) {
    Areas2D areas;  // the 2D areas of the run the test starts
    double v_q = 0.0, worst = 0.0, ws_w_prev = 0.0, ws_e_prev = 0.0, v0_w = 0.0, v0_e = 0.0;
    int steps = 0, compared = 0;
    TempDir dir;
    const RunResult r = run_with_steps(dir, plan(12.0, 6.0, 30.0, true, "01JAN2000,0600"), [&] {
        q2d_run* run = areas.get();
        const lw_un_rec* u = lw_un_rec_if_set_up(1);
        if (!run || !u || u->o.clv_o.size() != 1) return;
        const lw_clv_out& b = u->o.clv_o[0];  // the culvert group (one barrel) of the evaluation
        const double q = mod_qvx_best::l_weir_qvx_a(1).flow_total;  // (the weir passes nothing)
        if (steps == 0) {
            v0_w = volume(*run, 1) + q * mod_time::d_time_delta * 3600.0;
            v0_e = volume(*run, 2) - q * mod_time::d_time_delta * 3600.0;
        }
        v_q += q * mod_time::d_time_delta * 3600.0;
        if (steps > 0) {
            EXPECT_EQ(b.q, q) << "step " << steps;
            EXPECT_EQ(b.ws_hw, static_cast<float>(ws_w_prev)) << "step " << steps;
            EXPECT_EQ(b.ws_tw, static_cast<float>(ws_e_prev)) << "step " << steps;
            if (std::min(ws_w_prev, ws_e_prev) > inv + rise + 0.1) {
                const double q_full = full_barrel(ws_w_prev - ws_e_prev);
                worst = std::max(worst, std::fabs(b.q - q_full) / std::fabs(q_full));
                ++compared;
            }
        }
        ws_w_prev = run->multi.regions(1).wsel(cell_w + 1);
        ws_e_prev = run->multi.regions(2).wsel(cell_e + 1);
        ++steps;
    }, &areas);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    q2d_run* run = areas.get();
    ASSERT_NE(run, nullptr);
    EXPECT_GT(compared, 300);
    EXPECT_LT(worst, 0.01);
    ASSERT_GT(v_q, 1.0e5);
    EXPECT_REL(v0_w - volume(*run, 1), v_q, 1e-3) << "West's loss";
    EXPECT_REL(volume(*run, 2) - v0_e, v_q, 1e-3) << "East's gain";
    EXPECT_REL(run->states(1).vol_reach_out, v_q, 1e-6);
    EXPECT_REL(run->states(2).vol_reach_in, v_q, 1e-6);
    EXPECT_EQ(run->states(1).vol_reach_in, 0.0);
    EXPECT_EQ(run->states(2).vol_reach_out, 0.0);
}

// Norms: final |mean WS_west - mean WS_east| < 0.01 ft, each within 0.01 ft of 8 ft (equal
// areas: the mean of the starting levels); the head between the side lines' cells never grows
// by more than 0.001 ft from one step to the next; |ΔV_west + ΔV_east| < 1e-4 of the volume
// moved.
TEST(ValidationQ2dCulvert, WeirBetweenTwoAreasEqualisesTheirStages) {
    Areas2D areas;  // the 2D areas of the run the test starts
    double head_prev = 1e30, worst_rise = 0.0, v0 = -1.0;
    TempDir dir;
    const RunResult r = run_with_steps(dir, plan(10.0, 6.0, 5.0, false, "01JAN2000,1200"), [&] {
        q2d_run* run = areas.get();
        const lw_un_rec* u = lw_un_rec_if_set_up(1);
        if (!run || !u || u->st.c.ws_cell_hw.empty() || u->st.c.ws_cell_tw.empty()) return;
        if (v0 < 0.0) v0 = volume(*run, 1) + volume(*run, 2);
        // the mean water surfaces of the cells behind the two side lines (faces of one length)
        auto mean = [](const std::vector<float>& v) {
            double t = 0.0;
            for (float x : v) t += x;
            return t / static_cast<double>(v.size());
        };
        const double head = mean(u->st.c.ws_cell_hw) - mean(u->st.c.ws_cell_tw);
        worst_rise = std::max(worst_rise, std::fabs(head) - head_prev);
        head_prev = std::fabs(head);
    }, &areas);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    q2d_run* run = areas.get();
    ASSERT_NE(run, nullptr);
    auto mean_ws = [&](int32_t n) {
        const solverregion2d::SolverRegion2D& reg = run->multi.regions(n);
        double s = 0.0;
        for (int32_t c = 1; c <= 50; ++c) s += reg.wsel(c);
        return s / 50.0;
    };
    EXPECT_ABS(mean_ws(1), 8.0, 0.01);
    EXPECT_ABS(mean_ws(2), 8.0, 0.01);
    EXPECT_LT(std::fabs(mean_ws(1) - mean_ws(2)), 0.01);
    EXPECT_LT(worst_rise, 0.001);
    const double moved = run->states(1).vol_reach_out;
    ASSERT_GT(moved, 1.0e6);  // 2 ft over 500000 ft2
    EXPECT_LT(std::fabs(volume(*run, 1) + volume(*run, 2) - v0), 1e-4 * moved);
}

// The cell index of the first upstream row of the culvert links in a built plan's HDF5 file
// (the builder refuses such a cell itself, so the file is changed after it).
void set_first_upstream_cell(const std::string& file, int32_t cell) {
    const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
    ASSERT_GE(f, 0);
    const hid_t d = H5Dopen2(f, "/Geometry/Structures/Culvert Groups/Barrels/Upstream Cells", H5P_DEFAULT);
    ASSERT_GE(d, 0);
    const hid_t t = H5Tcreate(H5T_COMPOUND, sizeof(int32_t));
    H5Tinsert(t, "Cell Index", 0, H5T_NATIVE_INT32);
    const hsize_t one = 1, start = 0;
    const hid_t file_space = H5Dget_space(d);
    H5Sselect_hyperslab(file_space, H5S_SELECT_SET, &start, nullptr, &one, nullptr);
    const hid_t mem = H5Screate_simple(1, &one, nullptr);
    EXPECT_GE(H5Dwrite(d, t, mem, file_space, H5P_DEFAULT, &cell), 0);
    H5Sclose(mem);
    H5Sclose(file_space);
    H5Tclose(t);
    H5Dclose(d);
    H5Fclose(f);
}

// A barrel linked to a cell its area does not have (a virtual boundary cell, a number past the
// mesh) stops the run with a message naming the structure, the barrel and the cell (counted
// from 0).
TEST(ValidationQ2dCulvert, BadBarrelLinksStopTheRun) {
    namespace pb = ::wep::planbuilder;
    struct Case {
        const char* what;
        int32_t cell;  // put into the file
        const char* message;
    } cases[] = {
        {"a virtual cell", 55, "culvert group Box barrel 1, upstream end: cell 55 is not a cell of 2D flow area \"West\""},
        {"past the mesh", 5000, "culvert group Box barrel 1, upstream end: cell 5000 is not a cell of 2D flow area \"West\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json d = plan(12.0, 6.0, 30.0, true, "01JAN2000,0010");
        TempDir dir;
        const pb::PlanFileNames files = pb::build_plan(pb::parse_description(d), dir.path().string());
        set_first_upstream_cell(dir.file(files.hdf), c.cell);
        const RunResult r = run_built_plan(dir, files, true);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.text.find("Lateral structure \"Link\": "), std::string::npos) << tail_of(r.text);
        EXPECT_NE(r.text.find(c.message), std::string::npos) << tail_of(r.text);
    }
}

// A barrel linked at its upstream end only: that end is remote (West's cell 29, the whole
// flow), the downstream end lies on the tailwater side line at the barrel's station (East's
// cell 20 behind the line). Norms, per step with flow (Q: the culvert's flow of the step):
// the remote cell's share equals Q within 1e-6 |Q|, the headwater side line's segment takes
// nothing, the tailwater segment delivers Q within 1e-6 |Q|; East's gain equals the time
// integral of Q within 1e-3.
TEST(ValidationQ2dCulvert, BarrelLinkedAtOneEndDeliversAtTheOtherSideLine) {
    Areas2D areas;  // the 2D areas of the run the test starts
    json d = plan(12.0, 6.0, 30.0, true, "01JAN2000,0030");
    d["structures"][0]["links_2d"]["culverts"][0][0].erase("downstream");
    double v_q = 0.0, v0_e = -1.0, worst = 0.0;
    int flowing = 0;
    TempDir dir;
    const RunResult r = run_with_steps(dir, d, [&] {
        q2d_run* run = areas.get();
        const lw_un_rec* u = lw_un_rec_if_set_up(1);
        if (!run || !u) return;
        const double q = mod_qvx_best::l_weir_qvx_a(1).flow_culvert;
        const double dv = q * mod_time::d_time_delta * 3600.0;
        if (v0_e < 0.0) v0_e = volume(*run, 2) - dv;
        v_q += dv;
        if (!(std::fabs(q) > 1.0)) return;
        ++flowing;
        const lw_conn& link = mod_lw::l_w_i_a(1).c_group_a(1).barrel_a(1);
        ASSERT_EQ(link.num_pt_us, 2);
        ASSERT_EQ(link.num_pt_ds, 0);
        EXPECT_EQ(link.cell_us(1), cell_w + 1);
        // the side lines' segment flows (into their boundary cells), summed over each side
        const lw_calc& c = u->st.c;
        const q2d_lat_link& lat = run->links.lats[0];
        double q_hw = 0.0, q_tw = 0.0;
        for (std::size_t k = 0; k < lat.seg_cell_hw.size() && k < c.hw_cell_q.size(); ++k) q_hw += c.hw_cell_q[k];
        for (std::size_t k = 0; k < lat.seg_cell_tw.size() && k < c.tw_cell_q.size(); ++k) q_tw += c.tw_cell_q[k];
        worst = std::max({worst, std::fabs(link.q_us(1) - q) / std::fabs(q), std::fabs(q_hw) / std::fabs(q),
                          std::fabs(-q_tw - q) / std::fabs(q)});
    }, &areas);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    q2d_run* run = areas.get();
    ASSERT_NE(run, nullptr);
    EXPECT_GT(flowing, 20);
    EXPECT_LT(worst, 1e-6);
    ASSERT_GT(v_q, 1.0e4);
    EXPECT_REL(volume(*run, 2) - v0_e, v_q, 1e-3) << "East's gain";
}

// A weir inside one area: "Basin" (2000 x 500 ft, 100 ft cells, flat ground at 0 ft, 5 ft of
// water) is split along x = 1000 ft by a connection from the area to itself whose crest
// (500 ft at 5 ft) follows the faces of that line; 200 cfs flow in along the west side, no
// water leaves. The crest faces are closed to the area's own flow, so the east half gains
// exactly what the weir passed. Norms (ground flat: a cell holds its depth times 10000 ft2):
//   |ΔV_east - ∫Q_weir dt| / ∫Q_weir dt < 1e-3; |ΔV_basin - 200 t| / (200 t) < 1e-3;
//   the weir's cells: the 5 columns on either side of the line.
TEST(ValidationQ2dCulvert, WeirInsideOneAreaPassesAllTheFlowBetweenItsHalves) {
    Areas2D areas;  // the 2D areas of the run the test starts
    json d = inside_plan(5.0, 5.0, "01JAN2000,0300");
    d["storage_areas"][0]["area_2d"]["boundary_lines"] = json::array(
        {json{{"name", "Inflow"}, {"type", "flow"}, {"from", {0, 500}}, {"to", {0, 0}}, {"series", {{0, 200}, {48, 200}}}}});
    double v_weir = 0.0, v0_east = -1.0, v0 = 0.0, t = 0.0;
    TempDir dir;
    const RunResult r = run_with_steps(dir, d, [&] {
        q2d_run* run = areas.get();
        if (!run || run->links.internals.size() != 1) return;
        const double dt = mod_time::d_time_delta * 3600.0;
        const double q = mod_qvx_best::l_weir_qvx_a(run->links.internals[0].nlw).flow_total;
        if (v0_east < 0.0) {
            v0_east = east_half_volume(run->multi.regions(1)) - q * dt;
            v0 = volume(*run, 1) - 200.0 * dt;
        }
        v_weir += q * dt;
        t += dt;
    }, &areas);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    q2d_run* run = areas.get();
    ASSERT_NE(run, nullptr);
    const q2d_internal_link& l = run->links.internals[0];
    EXPECT_EQ(l.nqd_hw, 1);
    EXPECT_EQ(l.nqd_tw, 1);
    // the line runs north: the west column is on its left (headwater), the east on its right
    std::vector<int32_t> west, east;
    for (int32_t j = 0; j < 5; ++j) {
        west.push_back(j * 20 + 9 + 1);
        east.push_back(j * 20 + 10 + 1);
    }
    EXPECT_EQ(l.weir_hw.cell, west);
    EXPECT_EQ(l.weir_tw.cell, east);
    ASSERT_GT(v_weir, 1.0e5);
    EXPECT_REL(east_half_volume(run->multi.regions(1)) - v0_east, v_weir, 1e-3) << "east half against the weir's flow";
    EXPECT_REL(volume(*run, 1) - v0, 200.0 * t, 1e-3) << "the basin against its inflow";
    EXPECT_EQ(run->states(1).vol_reach_in, 0.0);  // nothing crosses the area's boundary
}

// Two connections whose side lines take the same boundary face of an area overlap: the run
// stops naming both and the face (counted from 0).
TEST(ValidationQ2dCulvert, OverlappingConnectionsStopTheRun) {
    json d = plan(10.0, 6.0, 5.0, false, "01JAN2000,0010");
    json second = d["structures"][0];
    second["name"] = "Link2";
    second["headwater_2d"] = {{"from", {1000, 400}}, {"to", {1000, 200}}};
    d["structures"].push_back(second);
    TempDir dir;
    namespace pb = ::wep::planbuilder;
    const RunResult r = run_built_plan(dir, pb::build_plan(pb::parse_description(d), dir.path().string()), true);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.text.find("Structures \"Link\" and \"Link2\" overlap: both take face "), std::string::npos)
        << tail_of(r.text);
    EXPECT_NE(r.text.find(" of 2D flow area \"West\""), std::string::npos) << tail_of(r.text);
}

// The builder refuses side lines it cannot write: one line of two, a line inside one area
// on a connection between two, a line inside an area that leaves the mesh's faces.
TEST(ValidationQ2dCulvert, BuilderRefusesConnectionLinesItCannotPlace) {
    namespace pb = ::wep::planbuilder;
    struct Case {
        const char* what;
        void (*edit)(json&);
        const char* field;
        const char* reason;
    } cases[] = {
        {"one line", [](json& d) { d["structures"][0].erase("tailwater_2d"); }, "structures[0].tailwater_2d",
         "a connection has both lines or none"},
        {"internal between two areas",
         [](json& d) { d["structures"][0]["internal_2d"] = {{"from", {500, 0}}, {"to", {500, 500}}}; },
         "structures[0].internal_2d", "only a connection from an area to itself"},
        {"internal off the faces",
         [](json& d) {
             json& s = d["structures"][0];
             s["to"] = "West";
             s.erase("headwater_2d");
             s.erase("tailwater_2d");
             s["internal_2d"] = {{"from", {450, 0}}, {"to", {450, 500}}};
         },
         "structures[0].internal_2d", "both ends must be face points of the area's mesh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json d = plan(10.0, 6.0, 5.0, false, "01JAN2000,0010");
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

// A sluice gate (one opening 2 ft wide, opened 1 ft, sill at the ground, C 0.6, orifice
// coefficient 0.8) in the connection "Link", its opening at station 10 of both side lines, so
// between cell 29 of West and cell 20 of East. Norms, per step, ws_w / ws_e the two cells'
// water surfaces at the end of the step before (Du = ws_w, Dd = ws_e above the sill, S = Dd / Du):
//   free (S < 0.67, Du > 1.25 ft): |Q - 0.6 * 2 * 1 * sqrt(2 g Du)| / Q < 0.01;
//   submerged (S > 0.8): |Q - 0.8 * 2 * 1 * sqrt(2 g (Du - Dd))| / Q < 0.01;
//   |ΔV_west + V_q| / V_q < 1e-3, |ΔV_east - V_q| / V_q < 1e-3 (V_q: the time integral of Q).
json gate_plan(double ws_west, double ws_east, double sill, double station) {
    json d = plan(ws_west, ws_east, 30.0, false, "01JAN2000,0200");
    // The side lines run counter-clockwise along each area's perimeter: one face each.
    d["structures"][0]["headwater_2d"] = {{"from", {1000, 200}}, {"to", {1000, 300}}};
    d["structures"][0]["tailwater_2d"] = {{"from", {1100, 300}}, {"to", {1100, 200}}};
    d["structures"][0]["gates"] = json::array({json{{"name", "G1"},
                                                    {"openings", 1},
                                                    {"width", 2},
                                                    {"height", 4},
                                                    {"sill", sill},
                                                    {"coefficient", 0.6},
                                                    {"orifice_coefficient", 0.8},
                                                    {"initial_opening", 1.0},
                                                    {"stations", {station}}}});
    return d;
}

TEST(ValidationQ2dCulvert, SluiceGateBetweenTwoAreasFollowsTheGateEquations) {
    Areas2D areas;  // the 2D areas of the run the test starts
    struct Case {
        const char* what;
        double ws_west, ws_east;
        bool submerged;
    } cases[] = {{"free flow", 12.0, 2.0, false}, {"submerged flow", 12.0, 10.5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double v_q = 0.0, worst = 0.0, ws_w = 0.0, ws_e = 0.0, v0_w = 0.0, v0_e = 0.0;
        int steps = 0, compared = 0;
        TempDir dir;
        const RunResult r = run_with_steps(dir, gate_plan(c.ws_west, c.ws_east, 0.0, 10.0), [&] {
            q2d_run* run = areas.get();
            const lw_un_rec* u = lw_un_rec_if_set_up(1);
            if (!run || !u || u->o.gate_o.size() != 1) return;
            const lw_gate_out& b = u->o.gate_o[0];  // the gate group (one opening) of the evaluation
            const double q_total = mod_qvx_best::l_weir_qvx_a(1).flow_total;  // (the weir passes nothing)
            const double dq = q_total * mod_time::d_time_delta * 3600.0;
            if (steps == 0) {
                v0_w = volume(*run, 1) + dq;
                v0_e = volume(*run, 2) - dq;
            }
            v_q += dq;
            if (steps > 0) {
                EXPECT_EQ(b.q, q_total) << "step " << steps;
                EXPECT_EQ(b.ws_hw, static_cast<float>(ws_w)) << "step " << steps;
                EXPECT_EQ(b.ws_tw, static_cast<float>(ws_e)) << "step " << steps;
                const double s = ws_e / ws_w, two_g = 2.0 * g_us;
                double q = -1.0;
                if (!c.submerged && s < 0.67 && ws_w > 1.25) q = 0.6 * 2.0 * std::sqrt(two_g * ws_w);
                if (c.submerged && s > 0.8) q = 0.8 * 2.0 * std::sqrt(two_g * (ws_w - ws_e));
                if (q > 0.0) {
                    worst = std::max(worst, std::fabs(b.q - q) / q);
                    ++compared;
                }
            }
            ws_w = run->multi.regions(1).wsel(cell_w + 1);
            ws_e = run->multi.regions(2).wsel(cell_e + 1);
            ++steps;
        }, &areas);
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        q2d_run* run = areas.get();
        ASSERT_NE(run, nullptr);
        EXPECT_GT(compared, 100);
        EXPECT_LT(worst, 0.01);
        ASSERT_GT(v_q, 1.0e4);
        EXPECT_REL(v0_w - volume(*run, 1), v_q, 1e-3) << "West's loss";
        EXPECT_REL(volume(*run, 2) - v0_e, v_q, 1e-3) << "East's gain";
        EXPECT_REL(run->states(1).vol_reach_out, v_q, 1e-6);
        EXPECT_REL(run->states(2).vol_reach_in, v_q, 1e-6);
    }
}

// An opening whose invert lies below the bottom of the cell it draws from or discharges into
// (the ground is flat at 0 ft) is reported with its group, invert and cell (counted from 0),
// and the run stops after the set-up; an invert at the cell bottom is not reported.
TEST(ValidationQ2dCulvert, OpeningBelowItsCellIsReported) {
    struct Case {
        const char* what;
        bool gate;
        double inv_us, inv_ds;  // a gate: its sill on both sides
        const char* elev;  // the invert as reported
        int cell;          // the cell reported
    } cases[] = {
        {"upstream end", false, -1.0, 0.0, "culvert Box  culvert elev    -1.00", cell_w},
        {"downstream end", false, 0.0, -0.25, "culvert Box  culvert elev    -0.25", cell_e},
        {"gate sill", true, -0.5, -0.5, "gate G1  gate elev    -0.50", cell_w},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json d = c.gate ? gate_plan(12.0, 6.0, c.inv_us, 10.0) : plan(12.0, 6.0, 30.0, true, "01JAN2000,0010");
        if (!c.gate) d["structures"][0]["culverts"][0]["inverts"] = {c.inv_us, c.inv_ds};
        const std::string kind = c.gate ? "gate" : "culvert";
        TempDir dir;
        namespace pb = ::wep::planbuilder;
        const RunResult r = run_built_plan(dir, pb::build_plan(pb::parse_description(d), dir.path().string()), true);
        EXPECT_NE(r.status, 0);
        for (const std::string& line :
             {std::string("ERROR with Connection(s)"), std::string("The SA 2D Connection at  Link"),
              "has a " + kind + " lower than the cell it is connected to (this is not allowed in JOV-WEP):",
              std::string(c.elev), "cell " + std::string(16 - std::to_string(c.cell).size(), ' ') + std::to_string(c.cell) + "  cell elev     0.00"})
            EXPECT_NE(r.text.find(line), std::string::npos) << line << "\n" << tail_of(r.text);
        EXPECT_EQ(r.text.find(c.elev, r.text.find(c.elev) + 1), std::string::npos) << "one report per barrel";
    }
}
