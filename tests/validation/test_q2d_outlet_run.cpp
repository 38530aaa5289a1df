// End-to-end validation of the outlets of structures between 2D cells: the connection "Link"
// between the basins "West" and "East" (q2d_basins.h; its weir crest at 30 ft passes nothing)
// with an outlet rating curve or a flow series, their ends on the side lines or at remote
// runs of cells; a flow series inside one area; and the bad outlets that stop the run.
//   a. rating curve (0 cfs at 2 ft, 20 cfs at 8 ft, 80 cfs at 14 ft) by the stage of West's
//      side-line cell: its flow at every step against the curve read by hand at that cell's
//      water surface of the end of the step before; both areas' volumes against its time
//      integral; a stage above its last stage extrapolated and reported at the end of the run;
//   b. flow series (30, 60, -20, -20 cfs at 0, 1, 1.5, 2 h) from West to East: its flow at every
//      step equals the series at the step's end, read by hand; the volumes as in a;
//   c. flow series inside one area ("Basin" split at x = 1000 ft): the east half gains what it
//      passes;
//   d. remote ends: each cell of a remote end takes its weight times the element's flow, the
//      weights hand-computed from the cells' stretches and bottoms, and the cells together
//      take the whole flow;
//   e. bad input: an outlet rating curve starting below its cell, and one keyed on the river
//      flow, stop the run with the set-up's message lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "coupling/q2d_internal.h"
#include "coupling/q2d_run.h"
#include "solver/q2d_region.h"
#include "state/mod_time.h"
#include "state/result_generations.h"
#include "state/struc_links.h"
#include "structures/lateral_unsteady.h"
#include "test_util.h"
#include "q2d_basins.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using namespace wep::test::q2d_basins;
using nlohmann::json;

namespace {

// Linear interpolation in a table of (x, y) rows rising in x; the ends held.
double table_at(const std::vector<std::pair<double, double>>& t, double x) {
    if (x <= t.front().first) return t.front().second;
    for (std::size_t i = 1; i < t.size(); ++i)
        if (x <= t[i].first)
            return t[i - 1].second + (x - t[i - 1].first) * (t[i].second - t[i - 1].second) / (t[i].first - t[i - 1].first);
    return t.back().second;
}

json pairs(const std::vector<std::pair<double, double>>& t) {
    json a = json::array();
    for (const auto& [x, y] : t) a.push_back({x, y});
    return a;
}

// The connection with one-face side lines (counter-clockwise along each perimeter), stationed
// 0 to 20 ft: between West's cell 29 and East's cell 20.
json short_plan(double ws_west, double ws_east, bool culvert, const std::string& end) {
    json d = plan(ws_west, ws_east, 30.0, culvert, end);
    d["structures"][0]["headwater_2d"] = {{"from", {1000, 200}}, {"to", {1000, 300}}};
    d["structures"][0]["tailwater_2d"] = {{"from", {1100, 300}}, {"to", {1100, 200}}};
    return d;
}

const std::vector<std::pair<double, double>> curve = {{2.0, 0.0}, {8.0, 20.0}, {14.0, 80.0}};
const std::vector<std::pair<double, double>> series = {{0.0, 30.0}, {1.0, 60.0}, {1.5, -20.0}, {2.0, -20.0}};

// What one run of the connection gives, step by step.
struct Trace {
    double v_q = 0.0;          // time integral of the element's flow (ft3)
    double v0_w = 0.0, v0_e = 0.0;  // the areas' volumes before the first step
    int steps = 0;
};

// Runs d and calls check(x, step) after every step, x the connection's results of the step's
// evaluation (its element's flow, "Total Flow" since the weir passes nothing; "HW TW Cells":
// the side cells' water surfaces it was computed at), keeping the volumes. The run's 2D areas
// go into areas.
Trace run_element_in(const TempDir& dir, const json& d, const std::function<void(const l_weir_qvx&, int)>& check,
                     RunResult& r, Areas2D& areas) {
    Trace t;
    r = run_with_steps(dir, d, [&] {
        q2d_run* run = areas.get();
        if (!run || !lw_un_rec_if_set_up(1)) return;
        const l_weir_qvx& x = mod_qvx_best::l_weir_qvx_a(1);
        const double dv = x.flow_total * mod_time::d_time_delta * 3600.0;
        if (t.steps == 0) {
            t.v0_w = volume(*run, 1) + dv;
            t.v0_e = volume(*run, 2) - (run->multi.num_regions >= 2 ? dv : 0.0);
        }
        t.v_q += dv;
        ++t.steps;
        check(x, t.steps);
    }, &areas);
    return t;
}

Trace run_element(const json& d, const std::function<void(const l_weir_qvx&, int)>& check, RunResult& r,
                  Areas2D& areas) {
    TempDir dir;
    return run_element_in(dir, d, check, r, areas);
}

}  // namespace

// Norms (V_q: the time integral of the curve's flow; ws_w: the water surface of West's side
// cell 29 at the end of the step before):
//   per step after the first, |Q - Q_curve(ws_w)| <= 1e-4 Q_curve (Q_curve read by hand);
//   |ΔV_west + V_q| / V_q < 1e-5, |ΔV_east - V_q| / V_q < 1e-5, |ΔV_west + ΔV_east| / V_q < 1e-6;
//   the lateral counts of both areas equal V_q within 1e-6.
TEST(ValidationQ2dOutlets, RatingCurveBetweenTwoAreasPassesItsFlowAtTheHeadwaterStage) {
    Areas2D areas;  // the 2D areas of the run the test starts
    json d = short_plan(12.0, 6.0, false, "01JAN2000,0200");
    d["structures"][0]["rating_curve"] = pairs(curve);
    double ws_w = 0.0, worst = 0.0;
    int compared = 0;
    RunResult r;
    const Trace t = run_element(d, [&](const l_weir_qvx& x, int step) {
        EXPECT_EQ(x.flow_rating, x.flow_total) << "step " << step;
        if (step > 1) {
            EXPECT_EQ(x.dyn9_a(1), static_cast<float>(ws_w)) << "step " << step;
            const double q = table_at(curve, ws_w);
            worst = std::max(worst, std::fabs(x.flow_rating - q) / q);
            ++compared;
        }
        ws_w = areas.get()->multi.regions(1).wsel(cell_w + 1);
    }, r, areas);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    q2d_run* run = areas.get();
    ASSERT_NE(run, nullptr);
    EXPECT_GT(compared, 100);
    EXPECT_LT(worst, 1e-4);
    ASSERT_GT(t.v_q, 1.0e5);
    const double dv_w = volume(*run, 1) - t.v0_w, dv_e = volume(*run, 2) - t.v0_e;
    EXPECT_REL(-dv_w, t.v_q, 1e-5) << "West's loss";
    EXPECT_REL(dv_e, t.v_q, 1e-5) << "East's gain";
    EXPECT_LT(std::fabs(dv_w + dv_e), 1e-6 * t.v_q) << "both areas together";
    EXPECT_REL(run->states(1).vol_reach_out, t.v_q, 1e-6);
    EXPECT_REL(run->states(2).vol_reach_in, t.v_q, 1e-6);
    EXPECT_EQ(r.text.find("Outlet Curve at River"), std::string::npos) << "the stages stay inside the curve";
}

// The connection's results in the HDF5 file, one row per step: its "Structure Variables"
// ("Total Flow", "Weir Flow", "Stage HW", "Stage TW" and the outlet's column) report the flow
// that moved between the two areas, the sum of its elements' flows (here the outlet's alone:
// the weir's crest lies above the water), and the water surfaces of the side cells, read back
// through the HDF5 library. Cases: the rating curve, and the flow series (reversing at 1.5 h).
// Norms (V_r: the rows' "Total Flow" times the step, summed; V_abs the same of |Q|):
//   per row after the first, the outlet's column equals "Total Flow" exactly, "Weir Flow" is 0,
//   "Stage HW" and "Stage TW" are West's cell 29 and East's cell 20 as the step began (those the
//   step's evaluation took: after the step before, the starting 12 and 6 ft in the first row)
//   within 1e-4 ft;
//   |ΔV_east - V_r| and |ΔV_west + V_r| below 1e-5 V_abs.
TEST(ValidationQ2dOutlets, ConnectionResultsReportTheFlowThatMoved) {
    struct Case {
        const char* what;
        const char* column;
        bool is_curve;
    };
    for (const Case& c : {Case{"rating curve", "Rating Curve Flow", true}, Case{"flow series", "Time Series Flow", false}}) {
        SCOPED_TRACE(c.what);
        json d = short_plan(12.0, 6.0, false, "01JAN2000,0200");
        if (c.is_curve) d["structures"][0]["rating_curve"] = pairs(curve);
        else d["structures"][0]["flow_series"] = pairs(series);
        d["simulation"]["mapping_output"] = d["simulation"]["interval"];
        std::vector<double> ws_w, ws_e;  // the side cells' water surfaces after each step
        Areas2D areas;  // the 2D areas of the case's run
        RunResult r;
        TempDir dir;  // the results are read back after the run
        const Trace t = run_element_in(dir, d, [&](const l_weir_qvx&, int) {
            ws_w.push_back(areas->multi.regions(1).wsel(cell_w + 1));
            ws_e.push_back(areas->multi.regions(2).wsel(cell_e + 1));
        }, r, areas);
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        q2d_run* run = areas.get();
        ASSERT_NE(run, nullptr);
        const std::string series_grp = "/Results/Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series/";
        const std::string sv_path = series_grp + "SA 2D Area Conn/Link/Structure Variables";
        std::vector<hsize_t> dims;
        const std::vector<double> sv = h5_dataset(r.hdf_path, sv_path, dims);
        ASSERT_EQ(dims.size(), 2u) << sv_path;
        ASSERT_EQ(dims[0], ws_w.size() + 1) << "a row before the first step and one after each";
        // the columns by name
        std::vector<std::string> names;
        {
            const hid_t f = H5Fopen(r.hdf_path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
            const hid_t a = H5Aopen_by_name(f, sv_path.c_str(), "Variable_Unit", H5P_DEFAULT, H5P_DEFAULT);
            const hid_t ty = H5Aget_type(a);
            const std::size_t len = H5Tget_size(ty);
            std::vector<char> buf(len * 2 * dims[1]);
            H5Aread(a, ty, buf.data());
            for (hsize_t j = 0; j < dims[1]; ++j) {
                std::string n(buf.data() + 2 * j * len, len);
                n.erase(n.find_last_not_of(std::string(" \0", 2)) + 1);
                names.push_back(n);
            }
            H5Tclose(ty);
            H5Aclose(a);
            H5Fclose(f);
        }
        auto col = [&](const std::string& n) {
            const auto at = std::find(names.begin(), names.end(), n);
            return at == names.end() ? -1 : static_cast<int>(at - names.begin());
        };
        const int c_total = col("Total Flow"), c_weir = col("Weir Flow"), c_hw = col("Stage HW"), c_tw = col("Stage TW"),
                  c_el = col(c.column);
        ASSERT_GE(c_total, 0);
        ASSERT_GE(c_weir, 0);
        ASSERT_GE(c_hw, 0);
        ASSERT_GE(c_tw, 0);
        ASSERT_GE(c_el, 0) << c.column;
        double v_r = 0.0, v_abs = 0.0, worst_z = 0.0;
        for (std::size_t k = 1; k < dims[0]; ++k) {
            const double* row = sv.data() + k * dims[1];
            EXPECT_EQ(row[c_el], row[c_total]) << "row " << k;
            EXPECT_EQ(row[c_weir], 0.0) << "row " << k;
            const double hw0 = k >= 2 ? ws_w[k - 2] : 12.0, tw0 = k >= 2 ? ws_e[k - 2] : 6.0;
            worst_z = std::max({worst_z, std::fabs(row[c_hw] - hw0), std::fabs(row[c_tw] - tw0)});
            v_r += row[c_total] * 60.0;
            v_abs += std::fabs(row[c_total]) * 60.0;
        }
        EXPECT_LT(worst_z, 1e-4) << "stages against the side cells (ft)";
        ASSERT_GT(v_abs, 1.0e5) << "the outlet passes water";
        const double dv_w = volume(*run, 1) - t.v0_w, dv_e = volume(*run, 2) - t.v0_e;
        EXPECT_ABS(dv_e, v_r, 1e-5 * v_abs) << "East's gain against the reported flow";
        EXPECT_ABS(-dv_w, v_r, 1e-5 * v_abs) << "West's loss against the reported flow";
    }
}

// A headwater stage above the curve's last stage (West at 12 ft, the curve ending at 10 ft)
// takes the flow on the last interval's slope and is reported at the end of the run.
TEST(ValidationQ2dOutlets, StageAboveTheRatingCurveIsReported) {
    Areas2D areas;  // the 2D areas of the run the test starts
    json d = short_plan(12.0, 6.0, false, "01JAN2000,0010");
    d["structures"][0]["rating_curve"] = pairs({{2.0, 0.0}, {8.0, 20.0}, {10.0, 30.0}});
    double first = -1.0, ws_w = 0.0;
    RunResult r;
    run_element(d, [&](const l_weir_qvx& x, int step) {
        const double q = x.flow_rating;
        if (step == 2) first = std::fabs(q - (30.0 + (ws_w - 10.0) * 5.0)) / q;  // 5 cfs per ft beyond 10 ft
        ws_w = areas.get()->multi.regions(1).wsel(cell_w + 1);
    }, r, areas);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    EXPECT_GE(first, 0.0);
    EXPECT_LT(first, 1e-5);
    EXPECT_NE(r.text.find("Above Outlet Curve at River"), std::string::npos) << tail_of(r.text);
    EXPECT_EQ(r.text.find("Below Outlet Curve at River"), std::string::npos) << tail_of(r.text);
}

// Norms: per step |Q - Q_series(t_end)| <= 1e-5 |Q_series| (single precision of the series),
// t_end = step / 60 h and Q_series read by hand; V_q equals the hand sum of Q_series(t_end) * 60 s
// within 1e-6; West losing and East gaining the signed V_q within 1e-5 of the volume moved either
// way (V_abs), both together within 1e-6 V_abs.
TEST(ValidationQ2dOutlets, FlowSeriesBetweenTwoAreasPassesItsSeries) {
    Areas2D areas;  // the 2D areas of the run the test starts
    json d = short_plan(10.0, 6.0, false, "01JAN2000,0200");
    d["structures"][0]["flow_series"] = pairs(series);
    double worst = 0.0, v_hand = 0.0, v_abs = 0.0;
    RunResult r;
    const Trace t = run_element(d, [&](const l_weir_qvx& x, int step) {
        EXPECT_EQ(x.flow_series, x.flow_total) << "step " << step;
        const double q = table_at(series, step / 60.0);
        worst = std::max(worst, std::fabs(x.flow_series - q) / std::max(std::fabs(q), 1.0));
        v_hand += q * 60.0;
        v_abs += std::fabs(q) * 60.0;
    }, r, areas);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    q2d_run* run = areas.get();
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(t.steps, 120);
    EXPECT_LT(worst, 1e-5);
    EXPECT_ABS(t.v_q, v_hand, 1e-6 * v_abs);
    const double dv_w = volume(*run, 1) - t.v0_w, dv_e = volume(*run, 2) - t.v0_e;
    EXPECT_ABS(-dv_w, t.v_q, 1e-5 * v_abs) << "West's loss";
    EXPECT_ABS(dv_e, t.v_q, 1e-5 * v_abs) << "East's gain";
    EXPECT_LT(std::fabs(dv_w + dv_e), 1e-6 * v_abs) << "both areas together";
}

// "Basin" (2000 x 500 ft, 5 ft of water) split along x = 1000 ft by a connection from the area
// to itself (crest 500 ft at 30 ft: no weir flow) with a flow series of 50 cfs from the west
// half to the east half, its outlet at station 200 over 100 ft of the line (stationed 0 to
// 500 ft from south to north, one face per 100 ft): the window 150 to 250 ft covers half of
// the second and half of the third face, so the cells beside them (rows 1 and 2, cells 29
// and 49 west, 30 and 50 east, counted from 0) take 25 cfs each. Norms (flat ground: a cell
// holds its depth times 1e4 ft2): the cells' flows exact within 1e-6; |ΔV_east - 50 t| /
// (50 t) < 1e-6; |ΔV_basin| < 1e-9 of the basin's water.
TEST(ValidationQ2dOutlets, FlowSeriesInsideOneAreaMovesItsFlowBetweenTheHalves) {
    Areas2D areas;  // the 2D areas of the run the test starts
    json d = inside_plan(5.0, 30.0, "01JAN2000,0200");
    d["structures"][0]["flow_series"] = {{0, 50.0}, {48, 50.0}};
    d["structures"][0]["links_2d"] = {{"flow_series", {{"station", 200}, {"width", 100}}}};
    double v0_east = -1.0, v0 = 0.0, t = 0.0;
    TempDir dir;
    const RunResult r = run_with_steps(dir, d, [&] {
        q2d_run* run = areas.get();
        if (!run || run->links.internals.size() != 1) return;
        const double dt = mod_time::d_time_delta * 3600.0;
        if (v0_east < 0.0) {
            v0_east = east_half_volume(run->multi.regions(1)) - 50.0 * dt;
            v0 = volume(*run, 1);
        }
        // the structure's segments (one per face of the line, south to north) and their cells:
        // the second and third take 25 cfs each out of the west cells and into the east ones
        const q2d_internal_link& l = run->links.internals[0];
        const lw_un_rec& u = mod_lw_un::rec_a[static_cast<std::size_t>(l.nlw - 1)];
        EXPECT_EQ(mod_qvx_best::l_weir_qvx_a(l.nlw).flow_series, 50.0f);
        ASSERT_EQ(l.hyd.cell_hw.size(), 5u);
        EXPECT_EQ(l.hyd.cell_hw[1], 30);
        EXPECT_EQ(l.hyd.cell_hw[2], 50);
        EXPECT_EQ(l.hyd.cell_tw[1], 31);
        EXPECT_EQ(l.hyd.cell_tw[2], 51);
        ASSERT_EQ(u.st.c.hw_cell_q.size(), 5u);
        ASSERT_EQ(u.st.c.tw_cell_q.size(), 5u);
        for (std::size_t k = 0; k < 5; ++k) {
            const double q = k == 1 || k == 2 ? 25.0 : 0.0;
            EXPECT_ABS(u.st.c.hw_cell_q[k], q, 25e-6) << "segment " << k;
            EXPECT_ABS(u.st.c.tw_cell_q[k], -q, 25e-6) << "segment " << k;
        }
        t += dt;
    }, &areas);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    q2d_run* run = areas.get();
    ASSERT_NE(run, nullptr);
    ASSERT_GT(t, 7000.0);
    EXPECT_REL(east_half_volume(run->multi.regions(1)) - v0_east, 50.0 * t, 1e-6) << "east half against the series";
    EXPECT_LT(std::fabs(volume(*run, 1) - v0), 1e-9 * v0) << "the basin keeps its water";
    EXPECT_EQ(run->states(1).vol_reach_in, 0.0);
}

// Remote ends, each a run of cells with its stretches [cell, from, to] (cells counted from 0;
// West's cell i + 10 j and East's at (100 i + 50, 100 j + 50) from the area's corner). The
// ground of a "stepped" area is raised by 10 ft (East) or 20 ft (West) north of y = 300 ft,
// so cells 30 to 49 stand above the water. Weights by hand:
//   culvert barrel into East (stepped, water 6 ft): its outlet's level lies above the bottoms
//     0 of cells 4, 14, 24 and below the 10 ft of cell 34: stretches 30, 10, 20 of 60 ft
//     give 1/2, 1/6, 1/3, and cell 34 none;
//   gate opening (sill 0, opened 1 ft; headwater on West's side line) into the same cells:
//     its downstream level, capped at the top of the opening, lies between the same bottoms;
//   rating curve out of West (stepped, water 12 ft) into East (flat): cells 4, 14 are wet and
//     34 dry, so the cell-group shares drawn are 30/40 and 10/40 and 0; into East's cells
//     20 and 21 (wet, 50 ft each) 1/2 each;
//   flow series into East (flat, all wet): stretches 30, 10, 20, 20 of 80 ft.
// Norms: per step with flow, every remote cell's flow within 1e-5 |Q| of weight * Q, and the
// end's cells together within 1e-6 |Q| of Q; |ΔV_west + ΔV_east| < 1e-6 V_q, West's loss V_q
// within 1e-5.
TEST(ValidationQ2dOutlets, RemoteEndsSpreadTheirFlowByTheirWeights) {
    Areas2D areas;  // the 2D areas of the run the test starts
    const json step_e = json::array({json{{"point", {0, 300}}, {"normal", {0, 1}}, {"height", 10.0}}});
    const json step_w = json::array({json{{"point", {0, 300}}, {"normal", {0, 1}}, {"height", 20.0}}});
    struct End {
        std::vector<std::array<double, 3>> rows;  // [cell, from, to]
        std::vector<double> weight;
    };
    struct Case {
        const char* what;
        const char* kind;  // "culvert", "gate", "rating_curve", "flow_series"
        bool west_stepped, east_stepped;
        End up, down;      // an end without rows lies on the side line
    } cases[] = {
        {"culvert into stepped ground", "culvert", false, true, {{{29, 0, 100}}, {1.0}},
         {{{4, 0, 30}, {14, 30, 40}, {24, 40, 60}, {34, 60, 80}}, {0.5, 1.0 / 6.0, 1.0 / 3.0, 0.0}}},
        {"rating curve out of stepped ground", "rating_curve", true, false,
         {{{4, 0, 30}, {14, 30, 40}, {34, 40, 80}}, {0.75, 0.25, 0.0}}, {{{20, 0, 50}, {21, 50, 100}}, {0.5, 0.5}}},
        {"gate opening into stepped ground", "gate", false, true, {{}, {}},
         {{{4, 0, 30}, {14, 30, 40}, {24, 40, 60}, {34, 60, 80}}, {0.5, 1.0 / 6.0, 1.0 / 3.0, 0.0}}},
        {"flow series into flat ground", "flow_series", false, false, {{}, {}},
         {{{4, 0, 30}, {14, 30, 40}, {24, 40, 60}, {25, 60, 80}}, {0.375, 0.125, 0.25, 0.25}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string kind = c.kind;
        json d = short_plan(12.0, 6.0, kind == "culvert", "01JAN2000,0100");
        if (c.west_stepped) d["storage_areas"][0]["area_2d"]["terrain"]["steps"] = step_w;
        if (c.east_stepped) d["storage_areas"][1]["area_2d"]["terrain"]["steps"] = step_e;
        json element = json::object();
        auto rows = [](const End& e) {
            json a = json::array();
            for (const auto& r : e.rows) a.push_back({static_cast<int>(r[0]), r[1], r[2]});
            return a;
        };
        if (!c.up.rows.empty()) element["upstream"] = rows(c.up);
        if (!c.down.rows.empty()) element["downstream"] = rows(c.down);
        json& s = d["structures"][0];
        if (kind == "culvert") {
            s["links_2d"]["culverts"] = {{element}};
        } else if (kind == "gate") {
            s["gates"] = json::array({json{{"name", "G1"},
                                           {"openings", 1},
                                           {"width", 2},
                                           {"height", 4},
                                           {"sill", 0.0},
                                           {"coefficient", 0.6},
                                           {"orifice_coefficient", 0.8},
                                           {"initial_opening", 1.0},
                                           {"stations", {10}}}});
            s["links_2d"] = {{"gates", {{element}}}};
        } else {
            element["station"] = 10;
            element["width"] = 5;
            s[kind] = kind == "rating_curve" ? pairs(curve) : json{{0, 40.0}, {48, 40.0}};
            s["links_2d"] = {{kind, element}};
        }
        double worst = 0.0, worst_sum = 0.0;
        int flowing = 0;
        RunResult r;
        const Trace t = run_element(d, [&](const l_weir_qvx& x, int) {
            const double q_el = x.flow_total;  // the element's flow (the weir passes nothing)
            if (!(std::fabs(q_el) > 0.0)) return;
            ++flowing;
            // the element's link record: its remote ends' cells and each cell's share
            l_w_i& lk = mod_lw::l_w_i_a(1);
            const lw_conn& link = (kind == "culvert" ? lk.c_group_a : kind == "gate" ? lk.g_group_a
                                   : kind == "flow_series" ? lk.ts_group_a : lk.rc_group_a)(1).barrel_a(1);
            for (const bool up : {true, false}) {
                const End& e = up ? c.up : c.down;
                if (e.rows.empty()) continue;
                const int32_t n = (up ? link.num_pt_us : link.num_pt_ds) - 1;
                const Array1<int32_t>& cells = up ? link.cell_us : link.cell_ds;
                const Array1<float>& q = up ? link.q_us : link.q_ds;
                double sum = 0.0;
                for (std::size_t i = 0; i < e.rows.size(); ++i) {
                    double qi = 0.0;
                    for (int32_t j = 1; j <= n; ++j)
                        if (cells(j) == static_cast<int32_t>(e.rows[i][0]) + 1) qi += q(j);
                    worst = std::max(worst, std::fabs(qi - e.weight[i] * q_el) / std::fabs(q_el));
                    sum += qi;
                }
                worst_sum = std::max(worst_sum, std::fabs(sum - q_el) / std::fabs(q_el));
            }
        }, r, areas);
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        q2d_run* run = areas.get();
        ASSERT_NE(run, nullptr);
        EXPECT_GT(flowing, 50);
        EXPECT_LT(worst, 1e-5);
        EXPECT_LT(worst_sum, 1e-6);
        ASSERT_GT(t.v_q, 1.0e4);
        const double dv_w = volume(*run, 1) - t.v0_w, dv_e = volume(*run, 2) - t.v0_e;
        EXPECT_LT(std::fabs(dv_w + dv_e), 1e-6 * t.v_q) << "both areas together";
        EXPECT_REL(-dv_w, t.v_q, 1e-5) << "West's loss";
    }
}

// An outlet rating curve whose first stage lies below the bottom of its headwater cell (the
// ground is flat at 0 ft) is reported with its cell (counted from 0) and the run stops after
// the set-up; a curve keyed on the river flow behind a 2D area stops the run at once.
TEST(ValidationQ2dOutlets, BadOutletRatingCurvesStopTheRun) {
    struct Case {
        const char* what;
        double first_stage;
        bool by_flow;
        std::vector<std::string> lines;
    } cases[] = {
        {"starts below its cell", -1.0, false,
         {"ERROR with Connection(s)", "The SA 2D Connection at  Link",
          "has a rating curve with a starting flow elevation lower than the cell",
          " it is connected to (this is not allowed in JOV-WEP):", "cell               29  cell elev     0.00",
          "for 2D Area West"}},
        {"keyed on the flow", 2.0, true,
         {"ERROR with Connection(s)", "The SA 2D Connection at  Link", "has an Outlet Rating Curve that is set to Flow,",
          "but the upstream connection is a 2D area.", "This is not currently supported for 2D areas."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json d = short_plan(12.0, 6.0, false, "01JAN2000,0010");
        std::vector<std::pair<double, double>> rc = curve;
        rc.front().first = c.first_stage;
        d["structures"][0]["rating_curve"] = pairs(rc);
        if (c.by_flow) d["structures"][0]["rating_curve_on"] = "flow";
        TempDir dir;
        namespace pb = ::wep::planbuilder;
        const RunResult r = run_built_plan(dir, pb::build_plan(pb::parse_description(d), dir.path().string()), true);
        EXPECT_NE(r.status, 0);
        for (const std::string& line : c.lines) EXPECT_NE(r.text.find(line), std::string::npos) << line << "\n" << tail_of(r.text);
    }
}
