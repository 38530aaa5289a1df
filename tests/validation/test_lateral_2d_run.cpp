// End-to-end validation of a lateral structure whose tailwater is a 2D flow area: a flood in
// a river overtops a lateral weir and spills into a closed floodplain area (no boundary
// lines), through the perimeter faces of the area's west side that the structure's tailwater
// line lies on. Built by the plan builder and run through the program's run sequence.
//   a. the floodplain's stored volume (its own cell volume tables at the computed water
//      surfaces) equals the time integral of the structure's flow within 0.1 %, and its
//      lateral-inflow count equals that integral too;
//   b. at every step with a spill above 20 cfs the structure's flow equals the free-weir
//      equation evaluated at the run's own river stages (the two sections beside the weir)
//      within 1 %, the cells behind the line staying below the crest (free flow);
//   c. the whole run: what entered the river less what left it equals the change of the
//      water stored in the river and in the floodplain within 0.1 % of the inflow;
//   d. the structure's tailwater segments are the boundary cells of the area behind its
//      line, and after each step its tailwater values are the water surfaces of the cells;
//   e. the run's own volume accounting counts the floodplain: its percent error is that of
//      the schemes, and its tables carry the floodplain's volumes and boundary outflow;
//   f. a floodplain that fills over the crest and drains back (submerged and reverse flow)
//      is given what the river loses to it;
//   g. a floodplain on sloping ground holds the weir's water within its volume tolerance:
//      exactly at a tight tolerance, with a one-signed gain bounded by the tolerance at the
//      default one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "coupling/q2d_run.h"
#include "planbuilder/description.h"
#include "run/run_ops.h"
#include "run/volume_accounting.h"
#include "solver/q2d_region.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/q2d_area.h"
#include "state/network_unknowns.h"
#include "state/result_generations.h"
#include "state/shared_blocks.h"
#include "state/unsteady_arrays.h"
#include "structures/lateral_unsteady.h"
#include "test_util.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

namespace {

constexpr double weir_c = 2.6, weir_len = 200.0, crest = 103.0;
constexpr double ground = 95.0;  // the floodplain's flat ground, far below the crest

json plan_2d() { return spill_2d_plan(weir_c, weir_len, crest, ground, false); }
// The same plan with the floodplain's ground at g.
json plan_2d_on(double g) { return spill_2d_plan(weir_c, weir_len, crest, g, false); }

// Cross-section numbers of the sections at stations 2000 and 1600 (the plan's 4th and 5th).
constexpr int xs_above = 4, xs_below = 5;

// Free flow over a level crest with a head varying linearly from h1 to h2 over L, the dry part
// (negative head) passing nothing.
double free_weir(double h1, double h2) {
    if (h1 <= 0.0 && h2 <= 0.0) return 0.0;
    if (std::fabs(h2 - h1) < 1e-6) return weir_c * weir_len * std::pow(std::max(h1, 0.0), 1.5);
    const double lo = std::max(std::min(h1, h2), 0.0), hi = std::max(h1, h2);
    // the wet length is the part of the crest where the head is positive
    return weir_c * weir_len * (std::pow(hi, 2.5) - std::pow(lo, 2.5)) / (2.5 * std::fabs(h2 - h1));
}

}  // namespace

// Norms (V_q: the time integral of the structure's flow, from its step-end flow times the step):
//   a. |ΔV_2d - V_q| / V_q < 1e-3 and |V_lat,in - V_q| / V_q < 1e-3 (V_lat,in: the area's count);
//   b. max over steps with Q > 20 cfs of |Q - Q_weir(z_above, z_below)| / Q_weir < 0.01;
//   c. |(V_in - V_out) - (ΔV_river + ΔV_2d)| / V_in < 1e-3;
//   d. tailwater values equal the cell water surfaces within 1e-4 ft.
TEST(ValidationLateral2d, RiverOvertopsWeirIntoFloodplain) {
    Areas2D areas;  // the 2D areas of the run the test starts
    double v_q = 0.0, q_max = 0.0, worst_weir = 0.0, worst_tw = 0.0, tw_max = -1e30;
    int weir_steps = 0;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, plan_2d(), [&] {
        const double q = mod_qvx_best::l_weir_qvx_a(1).flow_total;
        v_q += q * mod_time::d_time_delta * 3600.0;
        q_max = std::max(q_max, q);
        const q2d_run* run = areas.get();
        if (!run || run->links.lats.empty()) return;
        const q2d_lat_link& lat = run->links.lats[0];
        const solverregion2d::SolverRegion2D& reg = run->multi.regions(1);
        const lw_calc& c = mod_lw_un::rec_a[0].st.c;
        for (std::size_t k = 0; k < lat.seg_cell_in_tw.size() && k < c.ws_cell_tw.size(); ++k) {
            const double ws = reg.wsel(lat.seg_cell_in_tw[k]);
            tw_max = std::max(tw_max, ws);
            worst_tw = std::max(worst_tw, std::fabs(c.ws_cell_tw[k] - ws));
        }
        if (q > 20.0) {
            const double q_eq = free_weir(mod_ccomp::z(xs_above) - crest, mod_ccomp::z(xs_below) - crest);
            worst_weir = std::max(worst_weir, std::fabs(q - q_eq) / q_eq);
            ++weir_steps;
        }
    }, &areas);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    const q2d_run* run = areas.get();
    ASSERT_NE(run, nullptr);
    ASSERT_EQ(run->links.lats.size(), 1u);

    // d. the tailwater line: two faces of the west side, boundary cells with interior cells
    const q2d_lat_link& lat = run->links.lats[0];
    EXPECT_TRUE(lat.is_tw_q2d);
    EXPECT_FALSE(lat.is_hw_q2d);
    EXPECT_EQ(lat.nqd_tw, 1);
    ASSERT_EQ(lat.seg_cell_tw.size(), 2u);
    // the line's face points stationed along the crest by length: 0, 100 and 200 ft
    ASSERT_EQ(lat.sta_fp_tw.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(lat.sta_fp_tw[k], 100.0f * static_cast<float>(k));
    const solverregion2d::SolverRegion2D& reg = run->multi.regions(1);
    for (std::size_t k = 0; k < 2; ++k) {
        const int32_t b = lat.seg_cell_tw[k], f = lat.seg_face_tw[k], in = lat.seg_cell_in_tw[k];
        EXPECT_EQ(gridgeometry::getnumfacesaroundcell(reg.geometry.grid, b), 1) << "segment " << k;
        EXPECT_TRUE((reg.geometry.grid.faceleftcell(f) == b && reg.geometry.grid.facerightcell(f) == in) ||
                    (reg.geometry.grid.facerightcell(f) == b && reg.geometry.grid.faceleftcell(f) == in));
        EXPECT_NE(lat.seg_cell_in_tw[0], lat.seg_cell_in_tw[1]);
    }
    EXPECT_LT(worst_tw, 1e-4);
    EXPECT_LT(tw_max, crest) << "the floodplain must stay below the crest (free flow)";

    // a. the floodplain holds what the structure passed
    const q2d_area_state& st = *q2d_run_state(areas.get(), 1);
    const double dv_2d = st.vol_end - st.vol_start;
    ASSERT_GT(q_max, 300.0);
    ASSERT_GT(v_q, 1.0e5);
    EXPECT_REL(dv_2d, v_q, 1e-3) << "floodplain volume against the integral of the structure's flow";
    EXPECT_REL(st.vol_reach_in, v_q, 1e-3) << "lateral inflow counted by the floodplain";
    EXPECT_LT(st.vol_reach_out, 1e-6 * v_q);

    // b. the weir equation at the run's own stages
    EXPECT_GT(weir_steps, 50);
    EXPECT_LT(worst_weir, 0.01);

    // c. the whole run
    const double af = sqft_per_acre;
    const double v_in = cvol_act.tqus * af, v_out = cvol_act.tqds * af;
    const double stored = (cvol_act.vol_reach_end - cvol_act.vol_reach_beg) * af + dv_2d;
    ASSERT_GT(v_in, 0.0);
    EXPECT_LT(std::fabs((v_in - v_out) - stored) / v_in, 1e-3)
        << "in " << v_in << " out " << v_out << " stored " << stored;
}

namespace {

// The 16-column value fields of the line below a heading in the text output file (the line
// `below` lines after the first line that holds `heading`); a blank field is 0.
std::vector<double> table_fields(const std::string& path, const std::string& heading, std::size_t below, int count,
                                 std::size_t first_col) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    std::size_t h = 0;
    while (h < lines.size() && lines[h].find(heading) == std::string::npos) ++h;
    std::vector<double> v;
    if (h + below >= lines.size()) return v;
    const std::string& line = lines[h + below];
    for (int k = 0; k < count; ++k) {
        const std::size_t at = first_col + 16 * static_cast<std::size_t>(k);
        const std::string f = at < line.size() ? line.substr(at, 16) : std::string();
        v.push_back(f.find_first_not_of(' ') == std::string::npos ? 0.0 : std::stod(f));
    }
    return v;
}

}  // namespace

// The run's own volume accounting when water spills from the river into a 2D area: the spill
// stays inside the model, so the run summary reports the error of the schemes, not the spilled
// volume, and the tables carry the floodplain's volumes. Cases: the closed floodplain; the
// floodplain with a normal-depth outlet along its east side, through which water leaves the
// model across the area's edge ("2D Outflow").
// Norms: the run summary's percent error ("Vol Accounting Error Percentage" of the HDF5 run
// summary, 100 |error| / (inflow + starting volumes)) below 0.01 %, the same as vol_act::last;
// the printed "Starting 2D" and "Final 2D Areas" are the floodplain's own volumes (its cell
// volume tables) within the printing's rounding, and the HDF5 "Vol Accounting Cell End"
// includes the ending one within 1e-5 relative; "2D Outflow" is what the outlet line passed.
TEST(ValidationLateral2d, RunSummaryVolumeErrorCountsTheFloodplain) {
    Areas2D areas;  // the 2D areas of the run the test starts
    struct Case {
        const char* what;
        bool outlet;
    } cases[] = {{"closed floodplain", false}, {"floodplain with an outlet", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json d = plan_2d();
        if (c.outlet)
            d["storage_areas"][0]["area_2d"]["boundary_lines"] = json::array({json{
                {"name", "East"}, {"type", "normal_depth"}, {"from", {2000, 0}}, {"to", {2000, 1000}}, {"slope", 0.001}}});
        test::TempDir dir;
        const RunResult r = run_plan_in(dir, d, &areas);
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        const q2d_area_state& st = *q2d_run_state(areas.get(), 1);
        const double af = sqft_per_acre;
        ASSERT_GT(st.vol_reach_in, 0.05 * cvol_act.tqus * af) << "the weir must spill a good share of the flood";

        const std::string summary = "/Results/Unsteady/Summary";
        const double pct = h5_attr_float(r.hdf_path, summary, "Vol Accounting Error Percentage");
        EXPECT_LT(pct, 0.01) << "error " << mod_un_data::vol_act_err_d << " acre-ft";
        EXPECT_ABS(pct, vol_act::last.errpct, 1e-6);
        EXPECT_REL(h5_attr_float(r.hdf_path, summary, "Vol Accounting Cell End"), st.vol_end / af, 1e-5);

        const std::string text = dir.file("spill2d.bco01");
        // storage table: start reach, start SA's, start 2D, final reach, final SA's, final 2D
        const std::vector<double> stored = table_fields(text, "River Reaches, Storage Areas, and 2D Areas", 4, 6, 2);
        ASSERT_EQ(stored.size(), 6u);
        EXPECT_ABS(stored[2], st.vol_start / af, 0.01);
        EXPECT_ABS(stored[5], st.vol_end / af, 0.01);
        EXPECT_GT(stored[5], stored[2] + 1.0);
        // flux table: "2D Inflow" and "2D Outflow" (fields 6 and 7)
        const std::vector<double> flux = table_fields(text, "External Boundary Flux of Water", 4, 8, 2);
        ASSERT_EQ(flux.size(), 8u);
        EXPECT_EQ(flux[5], 0.0);
        if (c.outlet) {
            const q2d_area& a = mod_q2d::q2d_area_a(1);
            ASSERT_EQ(a.num_nd, 1);
            ASSERT_LT(a.bc_nd_a(1).work1, -1.0 * af) << "the outlet must pass water";
            EXPECT_ABS(flux[6], -a.bc_nd_a(1).work1 / af, 0.01);
            EXPECT_ABS(vol_act::last.q2d_out, -a.bc_nd_a(1).work1 / af, 1e-9);
        } else {
            EXPECT_EQ(flux[6], 0.0);
        }
        // the run summary books the water the 2D area's lines took in less what left through
        // them ("Vol Accounting 2D Bdry"): what the outlet passed, as the flux table holds it
        const double q2d = h5_attr_float(r.hdf_path, summary, "Vol Accounting 2D Bdry");
        EXPECT_ABS(q2d, flux[5] - flux[6], 0.01);
        if (c.outlet) EXPECT_LT(q2d, -1.0) << "the water that left through the outlet";
    }
}

// A floodplain with its ground below the crest fills over the crest during a long flood and
// drains back into the river as it falls, over a weir almost twice as long as in the plans
// above and at a 10-minute step: the weir runs submerged with nearly equal stages on its two
// sides, where its flow changes fast with the river stage, and reverses. The network carries
// the weir's flow with its derivative times the stage correction; the floodplain must be given
// that same flow, or the difference is water lost from the model (here about 0.08 % of the
// run's volume, in the combined benchmark up to 13 %).
// Norms: the run summary's percent error ("Vol Accounting Error Percentage", as above) below
// 0.03 %; the floodplain's change of volume equals its count of the weir's inflow less outflow
// within 1e-4 of that inflow; the whole run, river and floodplain, balances within 4e-4 of the
// river's inflow (measured 1.8e-4; 7.7e-4 when the floodplain is given the evaluated flow alone).
TEST(ValidationLateral2d, SubmergedAndReverseFlowOverTheWeirKeepsTheVolume) {
    Areas2D areas;  // the 2D areas of the run the test starts
    json d = plan_2d();
    d["rivers"][0]["reaches"][0] = spill_reach(json{{0, 200}, {1, 200}, {3, 1500}, {9, 1500}, {12, 200}, {16, 200}});
    d["structures"][0]["weir"]["crest"] = {{0, crest}, {380, crest}};
    d["structures"][0]["tailwater_2d"] = {{"from", {0, 700}}, {"to", {0, 320}}};
    d["storage_areas"][0]["initial_elevation"] = 101.0;
    json& area = d["storage_areas"][0]["area_2d"];
    area["rectangle"] = {0, 0, 1000, 1000};
    area["terrain"]["plane"]["elevation"] = 101.0;
    d["simulation"]["end"] = "01JAN2001,1600";
    d["simulation"]["interval"] = "10MIN";
    double fp_max = -1e30;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, d, [&] {
        const q2d_run* run = areas.get();
        if (run && !run->links.lats.empty() && !run->links.lats[0].seg_cell_in_tw.empty())
            fp_max = std::max(fp_max, static_cast<double>(run->multi.regions(1).wsel(run->links.lats[0].seg_cell_in_tw[0])));
    }, &areas);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    const q2d_area_state& st = *q2d_run_state(areas.get(), 1);
    const double af = sqft_per_acre;
    ASSERT_GT(fp_max, crest + 0.2) << "the floodplain must rise over the crest";
    ASSERT_GT(st.vol_reach_out, 0.2 * st.vol_reach_in) << "the floodplain must drain back over the weir";
    const double pct = h5_attr_float(r.hdf_path, "/Results/Unsteady/Summary", "Vol Accounting Error Percentage");
    EXPECT_LT(pct, 0.03) << "error " << mod_un_data::vol_act_err_d << " acre-ft";
    EXPECT_ABS(st.vol_end - st.vol_start, st.vol_reach_in - st.vol_reach_out, 1e-4 * st.vol_reach_in);
    const double v_in = cvol_act.tqus * af, v_out = cvol_act.tqds * af;
    const double stored = (cvol_act.vol_reach_end - cvol_act.vol_reach_beg) * af + (st.vol_end - st.vol_start);
    EXPECT_LT(std::fabs((v_in - v_out) - stored) / v_in, 4e-4) << "in " << v_in << " out " << v_out << " stored " << stored;
}

// A floodplain on sloping ground, wetted slowly from the weir: many of its cells are wet
// over part of their plan area, where a cell's volume grows faster than linearly with its
// water surface. A Newton step from below then lands on a surface whose volume exceeds the
// linear prediction, and the 2D step stops as soon as every wet cell's residual volume over
// its wet plan area is below the area's volume tolerance: what is left in the cells is water
// the step made, of one sign, at most the tolerance times the wet plan area in each step.
// Truth: the time integral of the structure's flow (its result record, per step, times the
// step), V_q. Norms, on (dV - V_q) / V_q with dV the area's volume change:
//   - volume tolerance 1e-5 ft: within 1e-4 (the water the weir gave is the water held);
//   - the default 0.01 ft: above 1e-4 (a gain, one-signed) and below the bound of the
//     tolerance, sum over the steps of 0.01 ft times the plan area of the cells wet at the
//     step's end;
// in both the area's lateral-inflow count equals V_q within 1e-6.
TEST(ValidationLateral2d, SlopingFloodplainHoldsTheWeirsWaterWithinTheVolumeTolerance) {
    Areas2D areas;  // the 2D areas of the run the test starts
    for (const double tol : {1e-5, 0.01}) {
        SCOPED_TRACE("volume tolerance " + std::to_string(tol));
        json d = plan_2d();
        json& area = d["storage_areas"][0]["area_2d"];
        area["terrain"]["plane"] = {{"elevation", ground}, {"slope_x", 0.0}, {"slope_y", 0.004}};
        area["parameters"]["volume_tolerance"] = tol;
        area["parameters"]["ws_tolerance"] = 0.01;
        double v_q = 0.0, bound = 0.0;
        test::TempDir dir;
        const RunResult r = run_with_steps(dir, d, [&] {
            v_q += mod_qvx_best::l_weir_qvx_a(1).flow_total * mod_time::d_time_delta * 3600.0;
            const q2d_run* run = areas.get();
            if (!run) return;
            const solverregion2d::SolverRegion2D& reg = run->multi.regions(1);
            const gridgeometry::GridGeometry& g = reg.geometry.grid;
            for (int32_t i = 1; i <= g.ncells; ++i)
                if (!reg.geometry.bdry.isbdrycell(i) && reg.wsel(i) > solverregion2d::cellbottom(reg, i))
                    bound += tol / g.cellinvarea(i);
        }, &areas);
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        const q2d_area_state& st = *q2d_run_state(areas.get(), 1);
        ASSERT_GT(v_q, 1.0e5);
        EXPECT_REL(st.vol_reach_in - st.vol_reach_out, v_q, 1e-6) << "lateral inflow counted by the floodplain";
        const double gain = (st.vol_end - st.vol_start - v_q) / v_q;
        if (tol < 1e-3) {
            EXPECT_LT(std::fabs(gain), 1e-4) << "gain " << gain;
        } else {
            EXPECT_GT(gain, 1e-4);
            EXPECT_LT(gain * v_q, bound) << "gain " << gain;
        }
    }
}

// The builder refuses a tailwater line it cannot place: a tailwater that is not a 2D flow
// area, no tailwater at all, and an end farther than one cell from the area's perimeter.
TEST(ValidationLateral2d, BuilderRefusesTailwaterLinesItCannotPlace) {
    namespace pb = ::wep::planbuilder;
    struct Case {
        const char* what;
        void (*edit)(json&);
        const char* reason;
    } cases[] = {
        {"tailwater a plain storage area",
         [](json& d) {
             d["storage_areas"].push_back(json{{"name", "Pond"}, {"area", 10}, {"min_elevation", 90}});
             d["structures"][0]["to"] = "Pond";
         },
         "must be a 2D flow area"},
        {"no tailwater", [](json& d) { d["structures"][0].erase("to"); }, "must be a 2D flow area"},
        {"end inside the area",
         [](json& d) { d["structures"][0]["tailwater_2d"]["from"] = {500, 500}; },
         "is not within one cell size of the area's perimeter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json d = plan_2d();
        c.edit(d);
        try {
            pb::parse_description(d);
            ADD_FAILURE() << "accepted";
        } catch (const pb::DescriptionError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what() << " / " << e.field();
            EXPECT_NE(std::string(e.what()).find("structures[0].tailwater_2d"), std::string::npos) << e.what();
        }
    }
}

// The structure starts with the water surfaces of the cells behind its 2D side: right after
// the job initialisation (before the initial conditions) the tailwater values of every
// segment and face point of the weir are those of the floodplain's cells. The ground slopes
// 0.01 ft/ft to the south and the plan starts the floodplain at 99.5 ft: the cell behind
// the first segment (lowest point 100.17 ft) is dry at its bottom, the second (99.17 ft)
// stands at 99.5 ft. Truth: the plan's initial water surface, the cells' bottoms, and the
// rule of the points (an end point takes its segment's cell; between a dry and a wet cell
// the lower surface).
TEST(ValidationLateral2d, StructureStartsWithTheCellSurfacesOfItsSide) {
    Areas2D areas;  // the 2D areas of the run the test starts
    json plan = plan_2d();
    json& fp = plan["storage_areas"][0];
    fp["initial_elevation"] = 99.5;
    fp["area_2d"]["terrain"]["plane"]["slope_y"] = 0.01;
    std::vector<float> seg, pts, cells, bottoms, flows;
    test::TempDir dir;
    run_ops ops;
    ops.icond = [&, original = ops.icond](q2d_run* run_areas) {
        const q2d_run* run = areas.get();
        if (run && !run->links.lats.empty() && !mod_lw_un::rec_a.empty()) {
            const q2d_lat_link& lat = run->links.lats[0];
            const solverregion2d::SolverRegion2D& reg = run->multi.regions(1);
            const lw_calc& c = mod_lw_un::rec_a[0].st.c;
            for (int32_t cell : lat.seg_cell_in_tw) {
                cells.push_back(static_cast<float>(reg.wsel(cell)));
                bottoms.push_back(static_cast<float>(solverregion2d::cellbottom(reg, cell)));
            }
            seg = c.ws_cell_tw;
            pts = c.tw_xs_head;
            flows = c.tw_cell_q;
        }
        original(run_areas);
    };
    const RunResult r = run_plan_in(dir, plan, ops, &areas);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_EQ(cells.size(), 2u);
    ASSERT_GE(seg.size(), 2u);
    ASSERT_GE(pts.size(), 3u);
    EXPECT_NEAR(bottoms[0], 100.1667, 1e-3);
    EXPECT_NEAR(cells[0], bottoms[0], 1e-4) << "the first cell is dry";
    EXPECT_NEAR(cells[1], 99.5, 1e-4) << "the second cell holds the plan's initial surface";
    for (std::size_t k = 0; k < 2; ++k) EXPECT_NEAR(seg[k], cells[k], 1e-4) << "segment " << k;
    EXPECT_NEAR(pts[0], cells[0], 1e-4);
    EXPECT_NEAR(pts[1], cells[1], 1e-4);
    EXPECT_NEAR(pts[2], cells[1], 1e-4);
    for (std::size_t k = 0; k < flows.size(); ++k) EXPECT_EQ(flows[k], 0.0f) << "segment " << k;
}

namespace {

// One row per step of the HDF5 results: the structure's "Total Flow", the sum of its
// "HW TW Segments" flows and the sum over the river's sections of their "Flow Lateral", by
// the step-end time (h).
struct reported_rows {
    std::vector<double> t, total, segments, lateral;
};
reported_rows read_reported(const std::string& hdf) {
    const std::string series = "/Results/Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series/";
    std::vector<hsize_t> dt, ds, dl;
    const std::vector<double> time = h5_dataset(hdf, series + "Time", dt);
    const std::string lat = series + "Lateral Structures/Creek Main 1800/";
    std::vector<hsize_t> dg;
    const std::vector<double> sv = h5_dataset(hdf, lat + "Structure Variables", ds);
    const std::vector<double> sg = h5_dataset(hdf, lat + "HW TW Segments/Flow", dg);
    const std::vector<double> fl = h5_dataset(hdf, series + "Cross Sections/Flow Lateral", dl);
    reported_rows r;
    if (ds.size() != 2 || dl.size() != 2 || dg.size() != 2 || ds[0] != time.size() || dl[0] != time.size() ||
        dg[0] != time.size())
        return r;
    for (std::size_t k = 0; k < time.size(); ++k) {
        r.t.push_back(time[k] * 24.0);
        r.total.push_back(sv[k * ds[1]]);  // "Total Flow" is the first column
        double g = 0.0;
        for (hsize_t j = 0; j < dg[1]; ++j) g += sg[k * dg[1] + j];
        r.segments.push_back(g);
        double s = 0.0;
        for (hsize_t j = 0; j < dl[1]; ++j) s += fl[k * dl[1] + j];
        r.lateral.push_back(s);
    }
    return r;
}

}  // namespace

// One flow per step for a weir from a reach into a 2D area: the flow the river loses (its
// sections' reported "Flow Lateral", negative out of the reach), the flow the area gains (its
// own count of the lateral inflow less outflow over the step) and the structure's reported
// "Total Flow" are one number at every step, also at steps whose iterations do not converge
// and fall back to the iteration with the least error; the reported series integrate to the
// volume exchanged; at free flow that number is the weir equation at the step's own river
// stages, evaluated here; the structure's "HW TW Segments" flows add up to that number in
// every row. Result rows are written at every step. Cases: the free-flow
// floodplain, and a floodplain that fills over the crest and drains back (submerged and
// reverse flow, with unconverged steps).
// Norms (Q_peak the largest |flow|; V the area's count of the volume exchanged):
//   per step max(|Q_total - Q_area|, |-ΣQ_lat - Q_area|) <= 1e-5 Q_peak;
//   per row |ΣQ_segments - Q_total| <= 1e-5 Q_peak (single-precision round-off);
//   |Σ Q_total dt - V| and |Σ (-ΣQ_lat) dt - V| below 1e-5 V, and |V - ΔV_2d| below 1e-3 V
//   (ΔV_2d: the floodplain's cell volume tables);
//   free flow, steps with Q > 20 cfs: |Q_total - Q_weir(z_above, z_below)| / Q_weir < 5e-3.
TEST(ValidationLateral2d, RiverAreaAndResultsCarryOneFlowPerStep) {
    Areas2D areas;  // the 2D areas of the run the test starts
    struct Case {
        const char* what;
        double ground;
        bool free;
    } cases[] = {{"free flow into a low floodplain", ground, true},
                 {"floodplain fills over the crest and drains back", 102.5, false}};
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.what);
        json d = plan_2d_on(cs.ground);
        d["simulation"]["mapping_output"] = d["simulation"]["interval"];
        struct step {
            double t, q_area, z_above, z_below;
        };
        std::vector<step> steps;
        double in_prev = 0.0, out_prev = 0.0;
        int fallbacks = 0;
        run_ops ops;
        ops.use_change_at_min_err = [&, original = ops.use_change_at_min_err](network_work& net, float t,
                                                                               int32_t& iter) {
            original(net, t, iter);
            if (iter < 0) ++fallbacks;
        };
        test::TempDir dir;
        const RunResult r = run_with_steps(dir, d, [&] {
            const q2d_area_state& st = *q2d_run_state(areas.get(), 1);
            const double dt = mod_time::d_time_delta * 3600.0;
            const double v = (st.vol_reach_in - in_prev) - (st.vol_reach_out - out_prev);
            in_prev = st.vol_reach_in;
            out_prev = st.vol_reach_out;
            steps.push_back({mod_time::d_time_step_end, v / dt, mod_ccomp::z(xs_above), mod_ccomp::z(xs_below)});
        }, ops, &areas);
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        if (!cs.free) {
            EXPECT_GT(fallbacks, 0) << "the case must have steps that fall back to their least error";
        }
        const reported_rows rows = read_reported(r.hdf_path);
        ASSERT_GE(rows.t.size(), steps.size() / 2) << "one result row per step";
        double q_peak = 0.0;
        for (const step& s : steps) q_peak = std::max(q_peak, std::fabs(s.q_area));
        ASSERT_GT(q_peak, 300.0);
        double worst_seg = 0.0;
        for (std::size_t j = 0; j < rows.t.size(); ++j)
            worst_seg = std::max(worst_seg, std::fabs(rows.segments[j] - rows.total[j]));
        EXPECT_LE(worst_seg, 1e-5 * q_peak) << "largest difference of the segments' sum from the Total Flow (cfs)";
        double worst = 0.0, worst_weir = 0.0, v_total = 0.0, v_lat = 0.0;
        int matched = 0, weir_steps = 0;
        std::size_t k = 0;
        for (const step& s : steps) {
            while (k < rows.t.size() && rows.t[k] < s.t - 1e-4) ++k;
            if (k >= rows.t.size() || std::fabs(rows.t[k] - s.t) > 1e-4) continue;
            ++matched;
            const double dt = s.t - (matched > 1 ? rows.t[k - 1] : s.t - mod_time::d_time_delta);
            v_total += rows.total[k] * dt * 3600.0;
            v_lat -= rows.lateral[k] * dt * 3600.0;
            worst = std::max({worst, std::fabs(rows.total[k] - s.q_area), std::fabs(-rows.lateral[k] - s.q_area)});
            if (cs.free && rows.total[k] > 20.0) {
                const double q_eq = free_weir(s.z_above - crest, s.z_below - crest);
                worst_weir = std::max(worst_weir, std::fabs(rows.total[k] - q_eq) / q_eq);
                ++weir_steps;
            }
        }
        EXPECT_GE(matched, static_cast<int>(steps.size()) - 1);
        EXPECT_LE(worst, 1e-5 * q_peak) << "largest per-step difference (cfs)";
        const q2d_area_state& st = *q2d_run_state(areas.get(), 1);
        const double v = st.vol_reach_in - st.vol_reach_out;
        EXPECT_REL(v_total, v, 1e-5) << "integral of the reported Total Flow";
        EXPECT_REL(v_lat, v, 1e-5) << "integral of the river's reported Flow Lateral";
        EXPECT_REL(st.vol_end - st.vol_start, v, 1e-3) << "the floodplain holds what was exchanged";
        if (cs.free) {
            EXPECT_GT(weir_steps, 50);
            EXPECT_LT(worst_weir, 5e-3);
        }
    }
}
