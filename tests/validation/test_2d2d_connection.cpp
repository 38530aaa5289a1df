// End-to-end validation of a weir between two 2D flow areas: the basins "West" (10 ft of
// water) and "East" (1 ft) of q2d_basins.h, flat ground at 0 ft, joined by "Link" whose
// side lines run three faces along each area's facing perimeter (West x = 1000 ft from
// y = 100 to 400, East x = 1100 ft from y = 400 to 100; stations 0, 100, 200, 300) under a
// crest of 300 ft at 9 ft (coefficient 2.6). East stays far below the crest: free flow.
// Built by the plan builder and run through the program's run sequence (2D only, 1-minute
// steps, a result row at every step).
//   a. per step, the flow the structure passed equals the free weir equation
//      Q = C sum_i int (h(x) - z_c)^1.5 dx over the crest intervals, h linear between the
//      water surfaces at the interval's stations that the evaluation used (the side's point
//      values from its cells after the step before: the mean of the two cells beside an
//      interior point, an end point its segment's cell);
//   b. West's loss and East's gain both equal the time integral of that flow, the two
//      together hold the same water, and each area's lateral counts equal it;
//   c. the result rows: "HW TW Segments" flows and water surfaces, "HW TW Cells" and the
//      "Weir Variables" are finite in every row and equal to what the evaluation used
//      (segment flows, station water surfaces, the cells' water surfaces); the segment cells
//      ("Headwater Cells", "Tailwater Cells") are the areas' own cells behind the side lines.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "coupling/q2d_run.h"
#include "q2d_basins.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/result_generations.h"
#include "structures/lateral_unsteady.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using namespace wep::test::q2d_basins;
using nlohmann::json;

namespace {

constexpr double crest = 9.0, coef = 2.6, crest_len = 300.0;

json weir_plan() {
    json d = plan(10.0, 1.0, crest, false, "01JAN2000,0010");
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

// What one step's evaluation used and gave (read after the step).
struct step_values {
    std::vector<float> sta, ws_hw, ws_tw, q_seg, cells_hw, cells_tw;
    double q = 0.0;
};

}  // namespace

// Norms (V_q: the time integral of the weir flow, flow times the 1D step):
//   a. per step |Q - Q_weir(ws used)| / Q_weir < 1e-3 (the crest is flat and the surfaces
//      linear along each interval, so the equation is integrated to round-off);
//   b. |ΔV_west + V_q| / V_q < 1e-3, |ΔV_east - V_q| / V_q < 1e-3, |ΔV_west + ΔV_east| < 1e-5 V_q;
//      the lateral counts equal V_q within 1e-5;
//   c. every value finite; result values equal to the evaluation's within 1e-5 ft / 1e-5 Q.
TEST(Validation2d2dConnection, WeirBetweenTwoAreasByItsSegments) {
    Areas2D areas;  // the 2D areas of the run the test starts
    std::vector<step_values> steps;
    std::vector<float> ws_hw_prev, ws_tw_prev, cells_hw_prev, cells_tw_prev;
    double v_q = 0.0, v0_w = -1.0, v0_e = 0.0;
    TempDir dir;
    const RunResult r = run_with_steps(dir, weir_plan(), [&] {
        q2d_run* run = areas.get();
        const lw_un_rec* u = lw_un_rec_if_set_up(1);
        if (!run || !u) return;
        const lw_calc& c = u->st.c;
        const l_weir_qvx& res = mod_qvx_best::l_weir_qvx_best_a(1);
        step_values s;
        s.sta = u->l.sta;
        s.ws_hw = ws_hw_prev;
        s.ws_tw = ws_tw_prev;
        s.cells_hw = cells_hw_prev;
        s.cells_tw = cells_tw_prev;
        s.q_seg = c.q_sta;
        s.q = res.flow_total;
        if (v0_w < 0.0) {
            v0_w = volume(*run, 1) + s.q * mod_time::d_time_delta * 3600.0;
            v0_e = volume(*run, 2) - s.q * mod_time::d_time_delta * 3600.0;
        }
        v_q += s.q * mod_time::d_time_delta * 3600.0;
        steps.push_back(s);
        // the sides' values after this step's solve: what the next evaluation uses
        ws_hw_prev = c.ws_sta_hw;
        ws_tw_prev = c.ws_sta_tw;
        cells_hw_prev = c.ws_cell_hw;
        cells_tw_prev = c.ws_cell_tw;
    }, &areas);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    q2d_run* run = areas.get();
    ASSERT_NE(run, nullptr);
    ASSERT_EQ(steps.size(), 10u);

    // a. the weir equation at the stages used (from the second step on: the first uses the
    // job start's surfaces, which the callback has not seen)
    double worst = 0.0;
    for (std::size_t k = 1; k < steps.size(); ++k) {
        const step_values& s = steps[k];
        ASSERT_GE(s.sta.size(), 4u);
        ASSERT_EQ(s.ws_hw.size(), s.sta.size());
        for (float w : s.ws_tw) EXPECT_LT(w, crest - 5.0) << "free flow";
        const double q_eq = weir_equation(s.sta, s.ws_hw);
        ASSERT_GT(q_eq, 100.0);
        worst = std::max(worst, std::fabs(s.q - q_eq) / q_eq);
    }
    EXPECT_LT(worst, 1e-3);

    // b. the volumes
    ASSERT_GT(v_q, 1.0e5);
    EXPECT_REL(v0_w - volume(*run, 1), v_q, 1e-3) << "West's loss";
    EXPECT_REL(volume(*run, 2) - v0_e, v_q, 1e-3) << "East's gain";
    EXPECT_LT(std::fabs(volume(*run, 1) + volume(*run, 2) - v0_w - v0_e), 1e-5 * v_q);
    EXPECT_REL(run->states(1).vol_reach_out, v_q, 1e-5);
    EXPECT_REL(run->states(2).vol_reach_in, v_q, 1e-5);
    EXPECT_EQ(run->states(1).vol_reach_in, 0.0);
    EXPECT_EQ(run->states(2).vol_reach_out, 0.0);

    // c. the result rows: row 0 is the start, row k the step k
    const std::string g =
        "/Results/Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series/SA 2D Area Conn/Link/";
    std::vector<hsize_t> df, dh, dt, dch, dct, dw;
    const std::vector<double> flow = h5_dataset(r.hdf_path, g + "HW TW Segments/Flow", df);
    const std::vector<double> ws_hw = h5_dataset(r.hdf_path, g + "HW TW Segments/Water Surface HW", dh);
    const std::vector<double> ws_tw = h5_dataset(r.hdf_path, g + "HW TW Segments/Water Surface TW", dt);
    const std::vector<double> c_hw = h5_dataset(r.hdf_path, g + "HW TW Cells/Water Surface HW Cells", dch);
    const std::vector<double> c_tw = h5_dataset(r.hdf_path, g + "HW TW Cells/Water Surface TW Cells", dct);
    const std::vector<double> weir = h5_dataset(r.hdf_path, g + "Weir Variables", dw);
    ASSERT_EQ(df.size(), 2u);
    ASSERT_EQ(df[0], steps.size() + 1);
    const std::size_t ns = steps.back().sta.size();
    ASSERT_EQ(df[1], ns);
    ASSERT_EQ(dh, df);
    ASSERT_EQ(dt, df);
    ASSERT_EQ(dch.size(), 2u);
    ASSERT_EQ(dch[1], 3u);
    ASSERT_EQ(dct, dch);
    ASSERT_EQ(dw.size(), 2u);
    ASSERT_EQ(dw[1], 9u);
    for (const std::vector<double>* v : {&flow, &ws_hw, &ws_tw, &c_hw, &c_tw, &weir})
        for (std::size_t i = dw[1]; i < v->size(); ++i) EXPECT_TRUE(std::isfinite((*v)[i])) << "value " << i;
    for (std::size_t k = 1; k < steps.size(); ++k) {
        const step_values& s = steps[k];
        SCOPED_TRACE("step " + std::to_string(k + 1));
        double sum = 0.0;
        for (std::size_t j = 0; j < ns; ++j) {
            const std::size_t at = (k + 1) * ns + j;
            EXPECT_NEAR(ws_hw[at], s.ws_hw[j], 1e-5) << "station " << j;
            EXPECT_NEAR(ws_tw[at], s.ws_tw[j], 1e-5) << "station " << j;
            if (j < s.q_seg.size()) {
                EXPECT_NEAR(flow[at], s.q_seg[j], 1e-5 * s.q) << "segment " << j;
            }
            sum += flow[at];
        }
        EXPECT_NEAR(sum, s.q, 1e-5 * s.q);
        for (std::size_t j = 0; j < 3; ++j) {
            EXPECT_NEAR(c_hw[(k + 1) * 3 + j], s.cells_hw[j], 1e-5) << "headwater cell " << j;
            EXPECT_NEAR(c_tw[(k + 1) * 3 + j], s.cells_tw[j], 1e-5) << "tailwater cell " << j;
        }
        const double* w = &weir[(k + 1) * 9];
        EXPECT_NEAR(w[0], s.q, 1e-5 * s.q) << "Weir Flow";
        EXPECT_NEAR(w[7], coef, 1e-6) << "Weir Coef";
        double hmax = 0.0;
        for (float x : s.ws_hw) hmax = std::max(hmax, x - crest);
        EXPECT_NEAR(w[4], hmax, 1e-3) << "Weir Max Depth";
        EXPECT_GT(w[6], 0.0) << "Weir Flow Area";
    }
    // the segment cells: West's column 9 (rows 1, 2, 3), East's column 0 (rows 3, 2, 1)
    const std::vector<std::string> hw_cells = h5_texts(r.hdf_path, g + "HW TW Segments/Headwater Cells");
    const std::vector<std::string> tw_cells = h5_texts(r.hdf_path, g + "HW TW Segments/Tailwater Cells");
    EXPECT_EQ(hw_cells, (std::vector<std::string>{"        19", "        29", "        39"}));
    EXPECT_EQ(tw_cells, (std::vector<std::string>{"        30", "        20", "        10"}));
}
