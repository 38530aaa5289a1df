// End-to-end validation of a weir between two 2D flow areas: the basins "West" (10 ft of
// water) and "East" (1 ft) of q2d_basins.h, flat ground at 0 ft, joined by "Link" whose
// side lines run three faces along each area's facing perimeter (West x = 1000 ft from
// y = 100 to 400, East x = 1100 ft from y = 400 to 100; face-point stations 0, 100, 200, 300)
// under a crest of 300 ft at 9 ft (coefficient 2.6). East stays far below the crest: free
// flow. Built by the plan builder and run through the program's run sequence (2D only,
// 1-minute steps, a result row at every step).
//   a. West's loss and East's gain both equal the time integral of the structure's flow, the
//      two together hold the same water, and each area's lateral counts equal it;
//   b. the result rows against the areas' own rows: the "HW TW Segments" water surfaces at
//      every segment station and the "HW TW Cells" are the cells' water surfaces of the row
//      before, taken along the side by hand (the mean of the two cells beside an interior
//      face point, an end point its segment's cell, linear between the points); every
//      segment's flow is the free weir equation Q = C int (h(x) - z_c)^1.5 dx over that
//      segment at those water surfaces, the segments add up to "Total Flow", "Weir Flow" and
//      the "Weir Variables"; every value finite;
//   c. the segment cells ("Headwater Cells", "Tailwater Cells") are the areas' own cells
//      behind the side lines, also for a connection with a culvert;
//   d. a gate and a culvert in the connection (GateAndCulvertMoveTheWaterByTheirEquations):
//      each area's volume change against the time integral of the connection's flow, the
//      gate's flow against the gate equations and the barrel's against its full-barrel flow at
//      the stages the evaluation took; a gate opened by a series of openings.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "coupling/q2d_run.h"
#include "culvert_equations.h"
#include "gate_equations.h"
#include "q2d_basins.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/result_generations.h"
#include "state/topology.h"
#include "structures/lateral_unsteady.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using namespace wep::test::q2d_basins;
using nlohmann::json;

namespace {

constexpr double crest = 9.0, coef = 2.6, crest_len = 300.0;

json weir_plan(bool culvert = false) {
    json d = plan(10.0, 1.0, crest, culvert, "01JAN2000,0010");
    json& s = d["structures"][0];
    s["weir"]["crest"] = {{0, crest}, {crest_len, crest}};
    s["headwater_2d"] = {{"from", {1000, 100}}, {"to", {1000, 400}}};
    s["tailwater_2d"] = {{"from", {1100, 400}}, {"to", {1100, 100}}};
    d["simulation"]["mapping_output"] = d["simulation"]["interval"];
    return d;
}

// Free weir flow over the flat crest between stations sta with water surfaces ws (linear in
// between), by Simpson's rule on 200 panels per interval.
double weir_equation(const std::vector<float>& sta, const std::vector<float>& ws) {
    double q = 0.0;
    for (std::size_t i = 0; i + 1 < sta.size() && i + 1 < ws.size(); ++i) {
        const double a = sta[i], b = sta[i + 1];
        const int n = 200;
        const double h = (b - a) / n;
        auto f = [&](double x) {
            const double w = ws[i] + (ws[i + 1] - ws[i]) * (x - a) / (b - a);
            return w > crest ? std::pow(w - crest, 1.5) : 0.0;
        };
        double s = f(a) + f(b);
        for (int k = 1; k < n; ++k) s += (k % 2 ? 4.0 : 2.0) * f(a + k * h);
        q += coef * s * h / 3.0;
    }
    return q;
}

std::vector<std::string> h5_texts(const std::string& file, const std::string& path) {
    std::vector<std::string> out;
    const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    if (f < 0) return out;
    const hid_t d = H5Dopen2(f, path.c_str(), H5P_DEFAULT);
    if (d >= 0) {
        const hid_t t = H5Dget_type(d), sp = H5Dget_space(d);
        const std::size_t w = H5Tget_size(t);
        const auto n = static_cast<std::size_t>(H5Sget_simple_extent_npoints(sp));
        std::vector<char> buf(w * n);
        if (H5Dread(d, t, H5S_ALL, H5S_ALL, H5P_DEFAULT, buf.data()) >= 0)
            for (std::size_t i = 0; i < n; ++i) out.emplace_back(buf.data() + i * w, w);
        H5Sclose(sp);
        H5Tclose(t);
        H5Dclose(d);
    }
    H5Fclose(f);
    return out;
}

}  // namespace

// Cases: both areas on the diffusion-wave equations, West in time slices, both on the
// momentum equations, the 1D/2D re-iteration on (each step repeated until the structure's flow
// agrees with the stages after the solve), a ramp-up of both areas (the structure passes
// nothing during it).
// Norms (V_q: the time integral of the structure's flow, its flow times the 1D step; ΔV from
// the starting volumes 5e6 and 5e5 ft3):
//   |ΔV_west + V_q| / V_q < 1e-5, |ΔV_east - V_q| / V_q < 1e-5, |ΔV_west + ΔV_east| < 1e-5 V_q
//   (the ramp-up's own solves of the still basins move 2.4e-6 V_q);
//   the areas' lateral counts (West's outflow, East's inflow) equal V_q within 1e-5.
TEST(Validation2d2dConnection, WeirMovesTheWaterOneAreaLosesToTheOther) {
    struct Case {
        const char* what;
        void (*edit)(json&);
    } cases[] = {
        {"both areas on the diffusion-wave equations", [](json&) {}},
        {"West in three time slices", [](json& d) { d["storage_areas"][0]["area_2d"]["parameters"]["time_slices"] = 3; }},
        {"both areas on the momentum equations",
         [](json& d) {
             for (json& a : d["storage_areas"]) a["area_2d"]["parameters"]["equation_set"] = "Momentum";
         }},
        {"with the 1D/2D re-iteration", [](json& d) { d["settings_2d"]["max_iterations_1d2d"] = 5; }},
        {"with a ramp-up of both areas",
         [](json& d) {
             for (json& a : d["storage_areas"]) a["area_2d"]["parameters"]["ramp_up_hours"] = 0.1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json d = weir_plan();
        c.edit(d);
        Areas2D areas;  // the 2D areas of the run the test starts
        // the flow of each step as its last attempt left it (a step the re-iteration repeats
        // comes back at the same time), by the step's end time
        std::map<double, double> dv_of;
        TempDir dir;
        const RunResult r = run_with_steps(dir, d, [&] {
            dv_of[mod_time::d_time_step_end] =
                mod_qvx_best::l_weir_qvx_best_a(1).flow_total * mod_time::d_time_delta * 3600.0;
        }, &areas);
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        q2d_run* run = areas.get();
        ASSERT_NE(run, nullptr);
        ASSERT_EQ(dv_of.size(), 10u);
        double v_q = 0.0;
        for (const auto& [t, dv] : dv_of) v_q += dv;
        ASSERT_GT(v_q, 1.0e5);
        // the basins hold 10 ft and 1 ft of water over 1000 x 500 ft of flat ground at the start
        const double v0_w = 10.0 * 5.0e5, v0_e = 1.0 * 5.0e5;
        EXPECT_REL(v0_w - volume(*run, 1), v_q, 1e-5) << "West's loss";
        EXPECT_REL(volume(*run, 2) - v0_e, v_q, 1e-5) << "East's gain";
        EXPECT_LT(std::fabs(volume(*run, 1) + volume(*run, 2) - v0_w - v0_e), 1e-5 * v_q);
        EXPECT_REL(run->states(1).vol_reach_out, v_q, 1e-5);
        EXPECT_REL(run->states(2).vol_reach_in, v_q, 1e-5);
        EXPECT_EQ(run->states(1).vol_reach_in, 0.0);
        EXPECT_EQ(run->states(2).vol_reach_out, 0.0);
        // the structure's interior boundary holds its last flow, as from the network's rows
        const int32_t ibc = mod_tepo::node2ibc(mod_data::l_weir_i_a(1).nsec);
        ASSERT_GE(ibc, 1);
        EXPECT_EQ(mod_qvx_best::ibc_qvx_a(ibc).flow, mod_qvx_best::l_weir_qvx_best_a(1).flow_total);
        EXPECT_GT(mod_qvx_best::ibc_qvx_a(ibc).flow, 0.0f);
    }
}

// The result rows against the areas' own rows: row k (k >= 1, the result of step k) was
// evaluated at the cells' water surfaces of row k - 1. From those, by hand: the side's point
// values (stations 0, 100, 200, 300: an end point its segment's cell, an interior point the
// mean of the two cells beside it, all wet), the water surface at every segment station by
// linear interpolation between the points, the weir equation over every segment.
// Norms: every value of "HW TW Segments", "HW TW Cells" and "Weir Variables" finite; water
// surfaces within 1e-4 ft of the hand values; each segment's flow within 1e-4 of its weir
// equation (2e-4 cfs absolute), their sum within 1e-5 of the weir equation over the crest and
// within 1e-5 of "Total Flow" and "Weir Flow"; "Weir Max Depth" within 1e-3 ft of the deepest
// station's head; "Weir Coef" the coefficient.
TEST(Validation2d2dConnection, ResultRowsAreTheSegmentsTheWeirWasEvaluatedAt) {
    TempDir dir;
    const RunResult r = run_plan_in(dir, weir_plan());
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    const std::string ts = "/Results/Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series/";
    const std::string g = ts + "SA 2D Area Conn/Link/";
    std::vector<hsize_t> d_st, df, dh, dt, dch, dct, dw, dv, d_w, d_e;
    const std::vector<double> sta = h5_dataset(r.hdf_path, g + "HW TW Segments/HW TW Station", d_st);
    const std::vector<double> flow = h5_dataset(r.hdf_path, g + "HW TW Segments/Flow", df);
    const std::vector<double> ws_hw = h5_dataset(r.hdf_path, g + "HW TW Segments/Water Surface HW", dh);
    const std::vector<double> ws_tw = h5_dataset(r.hdf_path, g + "HW TW Segments/Water Surface TW", dt);
    const std::vector<double> c_hw = h5_dataset(r.hdf_path, g + "HW TW Cells/Water Surface HW Cells", dch);
    const std::vector<double> c_tw = h5_dataset(r.hdf_path, g + "HW TW Cells/Water Surface TW Cells", dct);
    const std::vector<double> weir = h5_dataset(r.hdf_path, g + "Weir Variables", dw);
    const std::vector<double> vars = h5_dataset(r.hdf_path, g + "Structure Variables", dv);
    const std::vector<double> west = h5_dataset(r.hdf_path, ts + "2D Flow Areas/West/Water Surface", d_w);
    const std::vector<double> east = h5_dataset(r.hdf_path, ts + "2D Flow Areas/East/Water Surface", d_e);
    ASSERT_EQ(d_st.size(), 1u);
    const std::size_t ns = d_st[0];
    ASSERT_GE(ns, 4u);
    ASSERT_EQ(df.size(), 2u);
    const std::size_t rows = df[0];
    ASSERT_EQ(rows, 11u);
    ASSERT_EQ(df[1], ns);
    ASSERT_EQ(dh, df);
    ASSERT_EQ(dt, df);
    ASSERT_EQ(dch, (std::vector<hsize_t>{rows, 3}));
    ASSERT_EQ(dct, dch);
    ASSERT_EQ(dw, (std::vector<hsize_t>{rows, 9}));
    ASSERT_EQ(dv.size(), 2u);
    ASSERT_EQ(d_w.size(), 2u);
    ASSERT_EQ(d_e.size(), 2u);
    ASSERT_GE(d_w[0], rows);
    ASSERT_GE(d_e[0], rows);
    for (const std::vector<double>* v : {&flow, &ws_hw, &ws_tw, &c_hw, &c_tw, &weir})
        for (std::size_t i = v->size() / rows; i < v->size(); ++i) ASSERT_TRUE(std::isfinite((*v)[i])) << "value " << i;

    // The cells behind the lines (counted from 0): West column 9, rows 1 to 3; East column 0,
    // rows 3 to 1, in the order of the lines' stations.
    const int cw[3] = {19, 29, 39}, ce[3] = {30, 20, 10};
    const float pt_sta[4] = {0.0f, 100.0f, 200.0f, 300.0f};
    // A side's values at the segment stations from its three cells' water surfaces w.
    auto at_stations = [&](const double w[3]) {
        const double pt[4] = {w[0], 0.5 * (w[0] + w[1]), 0.5 * (w[1] + w[2]), w[2]};
        std::vector<float> v;
        for (std::size_t j = 0; j < ns; ++j) {
            const double x = sta[j];
            int m = 0;
            while (m < 2 && x > pt_sta[m + 1]) ++m;
            v.push_back(static_cast<float>(pt[m] + (pt[m + 1] - pt[m]) * (x - pt_sta[m]) / (pt_sta[m + 1] - pt_sta[m])));
        }
        return v;
    };
    std::vector<float> st(sta.begin(), sta.end());
    double worst_ws = 0.0, worst_seg = 0.0, worst_total = 0.0;
    for (std::size_t k = 1; k < rows; ++k) {
        SCOPED_TRACE("row " + std::to_string(k));
        double w_hw[3], w_tw[3];
        for (int j = 0; j < 3; ++j) {
            w_hw[j] = west[(k - 1) * d_w[1] + static_cast<std::size_t>(cw[j])];
            w_tw[j] = east[(k - 1) * d_e[1] + static_cast<std::size_t>(ce[j])];
            EXPECT_NEAR(c_hw[k * 3 + static_cast<std::size_t>(j)], w_hw[j], 1e-4) << "headwater cell " << j;
            EXPECT_NEAR(c_tw[k * 3 + static_cast<std::size_t>(j)], w_tw[j], 1e-4) << "tailwater cell " << j;
        }
        const std::vector<float> h = at_stations(w_hw), t = at_stations(w_tw);
        double sum = 0.0;
        for (std::size_t j = 0; j < ns; ++j) {
            worst_ws = std::max({worst_ws, std::fabs(ws_hw[k * ns + j] - h[j]), std::fabs(ws_tw[k * ns + j] - t[j])});
            EXPECT_LT(t[j], crest - 5.0) << "free flow";
            sum += flow[k * ns + j];
            if (j + 1 < ns) {
                const double q_eq = weir_equation({st[j], st[j + 1]}, {h[j], h[j + 1]});
                worst_seg = std::max(worst_seg, std::fabs(flow[k * ns + j] - q_eq) / std::max(q_eq, 2.0));
            }
        }
        const double q_eq = weir_equation(st, h);
        ASSERT_GT(q_eq, 100.0);
        worst_total = std::max(worst_total, std::fabs(sum - q_eq) / q_eq);
        EXPECT_NEAR(vars[k * dv[1]], sum, 1e-5 * q_eq) << "Total Flow";
        EXPECT_NEAR(vars[k * dv[1] + 1], sum, 1e-5 * q_eq) << "Weir Flow";
        const double* w = &weir[k * 9];
        EXPECT_NEAR(w[0], sum, 1e-5 * q_eq) << "Weir Flow";
        EXPECT_NEAR(w[7], coef, 1e-6) << "Weir Coef";
        double hmax = 0.0;
        for (float x : h) hmax = std::max(hmax, x - crest);
        EXPECT_NEAR(w[4], hmax, 1e-3) << "Weir Max Depth";
        EXPECT_GT(w[6], 0.0) << "Weir Flow Area";
    }
    EXPECT_LT(worst_ws, 1e-4) << "station water surfaces (ft, max)";
    EXPECT_LT(worst_seg, 1e-4) << "segment flows against the weir equation (relative, max)";
    EXPECT_LT(worst_total, 1e-5) << "the structure's flow against the weir equation (relative, max)";
}

// The segment cells of the results ("Headwater Cells", "Tailwater Cells": "The given Segment is
// inside of this Cell") are the areas' own cells behind the side lines, not the virtual cells
// outside their perimeters, for the weir alone and for a connection that also has a culvert
// or a gate (on the same route as the weir). Truth: the builder's lattice, cells counted from 0 by
// rows from the south (West column 9, East column 0).
TEST(Validation2d2dConnection, SegmentCellsAreTheAreasOwnCells) {
    const std::string g =
        "/Results/Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series/SA 2D Area Conn/Link/HW TW Segments/";
    enum class with { weir, culvert, gate };
    for (with w : {with::weir, with::culvert, with::gate}) {
        SCOPED_TRACE(w == with::weir ? "weir" : w == with::culvert ? "weir and culvert" : "weir and gate");
        TempDir dir;
        json d = weir_plan(w == with::culvert);
        if (w == with::gate)
            d["structures"][0]["gates"] = json::array({json{{"name", "G1"}, {"width", 2}, {"height", 4}, {"sill", 0.0},
                                                            {"initial_opening", 1.0}, {"stations", {150}}}});
        d["simulation"]["end"] = "01JAN2000,0002";
        const RunResult r = run_plan_in(dir, d);
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        EXPECT_EQ(h5_texts(r.hdf_path, g + "Headwater Cells"),
                  (std::vector<std::string>{"        19", "        29", "        39"}));
        EXPECT_EQ(h5_texts(r.hdf_path, g + "Tailwater Cells"),
                  (std::vector<std::string>{"        30", "        20", "        10"}));
    }
}

// A gate and a culvert in "Link" (its weir's crest at 30 ft passes nothing): a sluice gate (one
// opening 2 ft wide, opened 1 ft, sill at the ground, coefficient 0.6, orifice coefficient 0.8)
// at station 10 of the one-face side lines, between West's cell 29 and East's cell 20, and the
// box culvert of q2d_basins.h (2 x 2 ft, 100 ft, n 0.013, ke 0.5, kx 1.0, inverts 0.5 ft) linked
// to the same two cells. Cases: East low (the gate runs free, the barrel's outlet is not full),
// East high (the gate runs as an orifice, the barrel full), the same with West in three time
// slices, with the 1D/2D re-iteration (a repeated step comes back at the same time: the
// last attempt of each step counts, by its end time) and with a ramp-up of both areas. Truth per step, at the stages hw, tw
// the step's evaluation took (those of the two cells after the step before): the gate by the
// gate equations (tests/validation/gate_equations.h, stages as energies: no velocity in a cell)
// whenever hw lies 1.25 openings above the sill; the barrel, both ends 0.1 ft above its crown,
// by Q = sqrt(dh / h1), h1 the head the entrance, exit and friction losses take at 1 cfs
// (tests/validation/culvert_equations.h). Norms (V_q: the time integral of the connection's
// "Total Flow", its flow times the step):
//   per step |Q_gate - Q_eq| / Q_eq < 1e-4 (single precision), |Q_culv - Q_full| / Q_full < 0.01
//   (the barrel's flow search stops within 0.01 ft of energy), "Total Flow" the sum of the two
//   within 1e-6 relative;
//   |ΔV_west + V_q| / V_q < 1e-6, |ΔV_east - V_q| / V_q < 1e-6 (the areas' own volumes), the
//   areas' lateral counts (West's outflow, East's inflow) equal V_q within 1e-6.
TEST(Validation2d2dConnection, GateAndCulvertMoveTheWaterByTheirEquations) {
    namespace ge = wep::test::gate_equations;
    namespace ce = wep::test::culvert_equations;
    const ge::gate_data gate{2.0, 1.0, 0.0, 0.6, 0.8, 0.0, 0.0, 1.0, 0.5};
    const double area = rise * span, radius = area / (2.0 * (rise + span));
    const double h1 = ce::full_barrel_head(1.0, area, radius, len, n_barrel, ke, kx, 0.0);
    struct Case {
        const char* what;
        double ws_west, ws_east;
        bool orifice, full;  // the gate runs as an orifice (else free), the barrel is full
        int slices;          // West's time slices
        bool redo;           // the 1D/2D re-iteration on
        bool ramp;           // a ramp-up of both areas before the run
    } cases[] = {{"East low", 12.0, 2.0, false, false, 1, false, false},
                 {"East high", 12.0, 10.5, true, true, 1, false, false},
                 {"East high, West in three time slices", 12.0, 10.5, true, true, 3, false, false},
                 {"East high, with the 1D/2D re-iteration", 12.0, 10.5, true, true, 1, true, false},
                 {"East high, with a ramp-up of both areas", 12.0, 10.5, true, true, 1, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json d = plan(c.ws_west, c.ws_east, 30.0, true, "01JAN2000,0100");
        if (c.slices > 1) d["storage_areas"][0]["area_2d"]["parameters"]["time_slices"] = c.slices;
        if (c.redo) d["settings_2d"]["max_iterations_1d2d"] = 5;
        if (c.ramp)
            for (json& a : d["storage_areas"]) a["area_2d"]["parameters"]["ramp_up_hours"] = 0.1;
        json& s = d["structures"][0];
        s["headwater_2d"] = {{"from", {1000, 200}}, {"to", {1000, 300}}};
        s["tailwater_2d"] = {{"from", {1100, 300}}, {"to", {1100, 200}}};
        s["gates"] = json::array({json{{"name", "G1"},
                                       {"openings", 1},
                                       {"width", gate.w},
                                       {"height", 4},
                                       {"sill", gate.sill},
                                       {"coefficient", gate.cd},
                                       {"orifice_coefficient", gate.co},
                                       {"initial_opening", gate.b},
                                       {"stations", {10}}}});
        Areas2D areas;  // the 2D areas of the case's run
        // the connection's flow volume of each step as its last attempt left it, by the step's
        // end time; the checks of each attempt by the same key
        std::map<double, double> dv_of;
        std::map<double, std::array<double, 3>> worst_of;  // gate, culvert, sum
        std::map<double, std::array<int, 3>> count_of;     // gate checked (of it orifice), culvert checked
        double v0_w = -1.0, v0_e = 0.0, ws_w = c.ws_west, ws_e = c.ws_east;
        int attempts = 0;  // steps solved, a repeated one each time
        TempDir dir;
        const RunResult r = run_with_steps(dir, d, [&] {
            q2d_run* run = areas.get();
            const lw_un_rec* u = lw_un_rec_if_set_up(1);
            if (!run || !u || u->o.gate_o.size() != 1 || u->o.clv_o.size() != 1) return;
            const l_weir_qvx& x = mod_qvx_best::l_weir_qvx_a(1);
            const lw_gate_out& g = u->o.gate_o[0];
            const lw_clv_out& b = u->o.clv_o[0];
            const double t = mod_time::d_time_step_end;
            const double dv = x.flow_total * mod_time::d_time_delta * 3600.0;
            if (v0_w < 0.0) {
                v0_w = volume(*run, 1) + dv;
                v0_e = volume(*run, 2) - dv;
            }
            dv_of[t] = dv;
            ++attempts;
            // the stages the evaluation took: the gate's from the side lines' segment water
            // surfaces, the barrel's from its linked cells; without the re-iteration the two
            // cells' after the step before (after a ramp-up the first step's side lines still
            // hold their cells' water surfaces from before it)
            const double hw = g.ws_hw, tw = g.ws_tw, hw_b = b.ws_hw, tw_b = b.ws_tw;
            if (!c.ramp || attempts > 1) {
                EXPECT_EQ(b.ws_hw, g.ws_hw) << "t " << t;
                EXPECT_EQ(b.ws_tw, g.ws_tw) << "t " << t;
            }
            if (!c.redo && !c.ramp) {
                EXPECT_EQ(g.ws_hw, static_cast<float>(ws_w)) << "t " << t;
                EXPECT_EQ(g.ws_tw, static_cast<float>(ws_e)) << "t " << t;
            }
            std::array<double, 3> w{0.0, 0.0, 0.0};
            std::array<int, 3> n{0, 0, 0};
            w[2] = std::fabs(x.flow_total - (g.q + b.q)) / std::max(std::fabs(x.flow_total), 1.0f);
            if (hw - gate.sill > 1.25 * gate.b) {
                const double q_eq = ge::flow(gate, hw, tw, tw);
                if (ge::submergence(gate, hw, tw) > 0.8) ++n[1];
                w[0] = std::fabs(g.q - q_eq) / q_eq;
                ++n[0];
            }
            if (std::min(hw_b, tw_b) > inv + rise + 0.1 && hw_b > tw_b) {
                const double q_full = std::sqrt((hw_b - tw_b) / h1);
                w[1] = std::fabs(b.q - q_full) / q_full;
                ++n[2];
            }
            worst_of[t] = w;
            count_of[t] = n;
            ws_w = run->multi.regions(1).wsel(cell_w + 1);
            ws_e = run->multi.regions(2).wsel(cell_e + 1);
        }, &areas);
        double v_q = 0.0, worst_gate = 0.0, worst_culv = 0.0, worst_sum = 0.0;
        int steps = 0, gate_checked = 0, culv_checked = 0, orifice = 0;
        for (const auto& [t, dv] : dv_of) {
            v_q += dv;
            worst_gate = std::max(worst_gate, worst_of[t][0]);
            worst_culv = std::max(worst_culv, worst_of[t][1]);
            worst_sum = std::max(worst_sum, worst_of[t][2]);
            gate_checked += count_of[t][0];
            orifice += count_of[t][1];
            culv_checked += count_of[t][2];
            ++steps;
        }
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        q2d_run* run = areas.get();
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(steps, 60);
        if (c.redo) {
            EXPECT_GT(attempts, 60) << "the re-iteration repeats steps";
        } else {
            EXPECT_EQ(attempts, 60);
        }
        EXPECT_EQ(gate_checked, 60);
        EXPECT_EQ(orifice, c.orifice ? 60 : 0);
        if (c.full) {
            EXPECT_EQ(culv_checked, 60);
        }
        EXPECT_LT(worst_gate, 1e-4) << "the gate against the gate equations (relative, max)";
        EXPECT_LT(worst_culv, 0.01) << "the barrel against its full-barrel flow (relative, max)";
        EXPECT_LT(worst_sum, 1e-6) << "Total Flow against the gate and the culvert";
        ASSERT_GT(v_q, 1.0e4);
        EXPECT_REL(v0_w - volume(*run, 1), v_q, 1e-6) << "West's loss";
        EXPECT_REL(volume(*run, 2) - v0_e, v_q, 1e-6) << "East's gain";
        EXPECT_REL(run->states(1).vol_reach_out, v_q, 1e-6);
        EXPECT_REL(run->states(2).vol_reach_in, v_q, 1e-6);
    }
}

// The same gate opened by a time series of openings (0.5 ft at the start to 1.5 ft at 1 h),
// no culvert, East low. Truth per step: the opening in force is the series at the step's end
// time, 0.5 + t ft (t in hours), and the gate's flow the free gate equation at that opening and
// the stages the evaluation took. Norms: |b - (0.5 + t)| < 1e-5 ft, |Q - Q_eq| / Q_eq < 1e-4;
// |ΔV_west + V_q| / V_q < 1e-6, |ΔV_east - V_q| / V_q < 1e-6.
TEST(Validation2d2dConnection, GateOpeningFollowsItsSeries) {
    namespace ge = wep::test::gate_equations;
    json d = plan(12.0, 2.0, 30.0, false, "01JAN2000,0100");
    json& s = d["structures"][0];
    s["headwater_2d"] = {{"from", {1000, 200}}, {"to", {1000, 300}}};
    s["tailwater_2d"] = {{"from", {1100, 300}}, {"to", {1100, 200}}};
    s["gates"] = json::array({json{{"name", "G1"}, {"openings", 1}, {"width", 2.0}, {"height", 4}, {"sill", 0.0},
                                   {"coefficient", 0.6}, {"orifice_coefficient", 0.8}, {"initial_opening", 0.5},
                                   {"stations", {10}}, {"series", {{0, 0.5}, {1, 1.5}}}}});
    Areas2D areas;  // the 2D areas of the run the test starts
    double v_q = 0.0, v0_w = 0.0, v0_e = 0.0, worst_open = 0.0, worst_q = 0.0;
    int steps = 0;
    TempDir dir;
    const RunResult r = run_with_steps(dir, d, [&] {
        q2d_run* run = areas.get();
        const lw_un_rec* u = lw_un_rec_if_set_up(1);
        if (!run || !u || u->o.gate_o.size() != 1) return;
        const lw_gate_out& g = u->o.gate_o[0];
        const double dv = mod_qvx_best::l_weir_qvx_a(1).flow_total * mod_time::d_time_delta * 3600.0;
        if (steps == 0) {
            v0_w = volume(*run, 1) + dv;
            v0_e = volume(*run, 2) - dv;
        }
        v_q += dv;
        const double b = 0.5 + mod_time::d_time_step_end;
        worst_open = std::max(worst_open, std::fabs(g.open_ht - b));
        const ge::gate_data gate{2.0, b, 0.0, 0.6, 0.8, 0.0, 0.0, 1.0, 0.5};
        EXPECT_LT(ge::submergence(gate, g.ws_hw, g.ws_tw), 0.67) << "free flow";
        const double q_eq = ge::free_gate(gate, g.ws_hw - gate.sill);
        worst_q = std::max(worst_q, std::fabs(g.q - q_eq) / q_eq);
        ++steps;
    }, &areas);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    q2d_run* run = areas.get();
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(steps, 60);
    EXPECT_LT(worst_open, 1e-5) << "the opening against its series (ft, max)";
    EXPECT_LT(worst_q, 1e-4) << "the gate against the free gate equation (relative, max)";
    ASSERT_GT(v_q, 1.0e5);
    EXPECT_REL(v0_w - volume(*run, 1), v_q, 1e-6) << "West's loss";
    EXPECT_REL(volume(*run, 2) - v0_e, v_q, 1e-6) << "East's gain";
}
