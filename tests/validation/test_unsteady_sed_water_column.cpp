// Validation of the water column of the unsteady sediment run, end to end (plans from the
// plan builder with "run": "unsteady", run by the engine in-process, the books read from the
// sediment sections, the concentration solver's state and the HDF5 results). The cases are
// those where a step's flux past a row is larger than the water the row holds (Courant
// numbers Q dt / (A dx) above 1): there a bed exchange that takes from the water what entered
// a section overdraws the row unless the row takes its concentration from what its section
// lets pass. Each case states its truth, its norm and its threshold:
//   1. concentrations are never negative and the books close, with the solver on as with it
//      off: a reach at constant flow, an equilibrium load, a pass-through section, and
//      Manning's n of 0.3 above a lateral weir;
//   2. an aggrading reach at 15-minute steps runs to its end with the solver on and changes
//      its bed as without it;
//   3. warm-up steps carry no sediment: the load booked over the window is the load rate
//      times the window;
//   4. what a lateral weir takes from the reach is booked as lateral-structure mass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "run/run_ops.h"
#include "sediment/sed_step.h"
#include "sediment/skyseddata.h"
#include "sediment/sed_run_results.h"
#include "state/mod_data.h"
#include "state/mod_sed.h"
#include "state/topology.h"
#include "test_util.h"
#include "validation/validation_fixture.h"

namespace wep {
namespace {

using nlohmann::json;

// ---- Plans ---------------------------------------------------------------------------------

// Percent finer of a bed of classes 9 (0.25-0.5 mm) and 10 (0.5-1 mm), half each.
json two_class_bed() {
    json r = json::array();
    for (int k = 1; k <= 20; ++k) r.push_back(k < 9 ? 0.0 : (k == 9 ? 50.0 : 100.0));
    return r;
}

// A series load at station st: 100 tons over the first 48 h (50 tons/day), 70 % class 9 and
// 30 % class 10 at every load.
json series_load(const std::string& st) {
    json table = json::array(), grad = json::array();
    for (const double load : {1.0, 1000.0}) {
        json row = json::array({load}), g = json::array({load});
        for (int k = 1; k <= 20; ++k) {
            const double f = k == 9 ? 0.7 : (k == 10 ? 0.3 : 0.0);
            row.push_back(f);
            g.push_back(f);
        }
        table.push_back(row);
        grad.push_back(g);
    }
    return json{{"kind", "TS"},      {"river", "Creek"}, {"reach", "Main"}, {"station", st}, {"profile_loads", 50.0},
                {"table", table}, {"series", {{"intervals", {{48.0, 100.0}}}, {"gradation", grad}}}};
}

// A load of `tons_day` at every flow, 70 % class 9 and 30 % class 10, at station st.
json rating_load(const std::string& st, double tons_day) {
    json lo = json::array({1.0, tons_day}), hi = json::array({1000.0, tons_day});
    for (int k = 1; k <= 20; ++k) {
        const double f = k == 9 ? 0.7 : (k == 10 ? 0.3 : 0.0);
        lo.push_back(f);
        hi.push_back(f);
    }
    return json{{"kind", "RC"}, {"river", "Creek"}, {"reach", "Main"}, {"station", st}, {"table", {lo, hi}}};
}

// The reach Creek/Main: n rectangles 30 ft wide and 8 ft high, dx apart, the invert falling
// 0.0005 ft/ft from 100 ft, Manning's n of each section from n_of(station), a constant flow q
// at the head, normal depth at the end; stations 1000 x (n .. 1).
struct Reach {
    int n = 8;
    double dx = 200.0, q = 50.0;
    std::function<double(int station)> n_of = [](int) { return 0.03; };
};

json reach_plan(const Reach& r, const std::string& interval, const json& sed) {
    json xs = json::array(), secs = json::array();
    for (int i = 0; i < r.n; ++i) {
        const int station = 1000 * (r.n - i);
        const double len = i + 1 < r.n ? r.dx : 0.0, nn = r.n_of(station);
        xs.push_back(json{{"station", std::to_string(station)},
                          {"shape", {{"type", "rectangle"}, {"width", 30}, {"height", 8}, {"invert", 100.0 - 0.0005 * r.dx * i}}},
                          {"n", {nn, nn, nn}},
                          {"lengths", {len, len, len}}});
        secs.push_back(json{{"river", "Creek"},
                            {"reach", "Main"},
                            {"station", std::to_string(station)},
                            {"bottom", {{"max_depth", 3}}},
                            {"base_gradation", two_class_bed()}});
    }
    json s = sed;
    s["run"] = "unsteady";
    s["transport_function"] = "Engelund-Hansen";
    s["output"] = {{"log_level", 5}};
    if (sed.contains("pass_through"))
        for (const json& st : sed["pass_through"])
            for (json& x : secs)
                if (x["station"] == st) x["pass_through"] = true;
    s.erase("pass_through");
    s["cross_sections"] = secs;
    const json reach{{"name", "Main"},
                     {"initial_flow", r.q},
                     {"cross_sections", xs},
                     {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, r.q}, {24, r.q}}}}},
                     {"downstream", {{"type", "normal_depth"}, {"slope", 0.0005}}}};
    return json{{"rivers", {{{"name", "Creek"}, {"reaches", {reach}}}}},
                {"simulation", {{"start", "01MAR2001,0000"}, {"end", "02MAR2001,0000"}, {"interval", interval}}},
                {"sediment", s}};
}

// A lateral weir "Spill" at station st of Creek/Main: a level crest 40 ft long at crest_el,
// its water leaving the model.
json weir(const std::string& st, double crest_el) {
    return json{{"type", "lateral"},
                {"name", "Spill"},
                {"river", "Creek"},
                {"reach", "Main"},
                {"station", st},
                {"split_flow", true},
                {"weir", {{"coefficient", 2.6}, {"crest", {{0, crest_el}, {40, crest_el}}}}}};
}

// ---- What a run leaves ----------------------------------------------------------------------

// Recorded after the pass of every step that changes the bed: what the outlet row passed
// (with the solver), the smallest concentration of any row and class, and what the water holds.
struct Recorder {
    double out[21] = {}, held[21] = {};
    float c_min = 0.0f;
    int steps = 0;
};
Recorder rec;

run_ops recording_ops() {
    run_ops ops;
    ops.sed.sed_trans = [](bool is_pre_adv) {
        sed_trans(mod_data::job_c_sav, is_pre_adv);
        const bool solver = skyseddata::is_adv_dif_transport;
        if (solver == is_pre_adv) return;  // the trial pass of a step with the solver
        ++rec.steps;
        if (!solver) return;
        const sed_con_rec& c = mod_sed::sed_con;
        const int32_t nrow = static_cast<int32_t>(skyseddata::areaxs.size());
        const int32_t outlet = mod_cbnd::icsd(mod_cbnd::nrch);
        for (int32_t k = c.class_first; k <= c.class_last; ++k) {
            const int32_t j = k - c.class_first + 1;
            const double to_tons = mod_sed::unit_weight_lbs_a(k) / 2000.0;
            rec.out[k] += double(skyseddata::getpassedxs(outlet, j)) * to_tons * c.dt * 3600.0;
            rec.held[k] = 0.0;
            for (int32_t i = 1; i <= nrow; ++i) {
                rec.c_min = std::min(rec.c_min, skyseddata::getconcxs(i, j));
                rec.held[k] += double(skyseddata::getconcxs(i, j)) * skyseddata::getvolumexs(i) * to_tons;
            }
        }
    };
    return ops;
}

// The sediment sections of Creek/Main in node order.
std::vector<const sed_xs*> sections() {
    std::vector<const sed_xs*> v;
    for (int k = 1; k <= mod_sed::sed_xs_a.ubound(); ++k)
        if (mod_sed::sed_xs_a(k).node >= 1 && mod_data::node_a(mod_sed::sed_xs_a(k).node).node_type == 1)
            v.push_back(&mod_sed::sed_xs_a(k));
    std::sort(v.begin(), v.end(), [](const sed_xs* a, const sed_xs* b) { return a->node < b->node; });
    return v;
}

float min_of(const std::vector<float>& v) { return v.empty() ? 0.0f : *std::min_element(v.begin(), v.end()); }

// The last row of a by-section result dataset.
std::vector<float> last_row(const std::vector<float>& v, std::size_t n_sec) {
    return v.size() < n_sec ? std::vector<float>{} : std::vector<float>(v.end() - static_cast<long>(n_sec), v.end());
}

// The books of class k over the run: what entered at the head plus the lateral-structure mass
// (booked, negative where the weir took it) = what left the outlet + the bed change of every
// section + what the water holds at the end.
struct ClassBooks {
    double in = 0, lat = 0, out = 0, bed = 0, held = 0;
    double residual() const { return std::abs(in + lat - out - bed - held) / in; }
};
ClassBooks books_of(int k, const std::string& hdf) {
    const std::vector<const sed_xs*> xs = sections();
    ClassBooks b;
    b.in = xs.front()->mass_in_cum_a(k);
    for (const sed_xs* x : xs) b.bed += x->mass_bed_change_cum_a(k);
    for (float v : last_row(test::sediment_dataset(hdf, "Lat Struc Mass Div Cum " + std::to_string(k)), xs.size()))
        b.lat += v;
    b.out = skyseddata::is_adv_dif_transport ? rec.out[k] : xs.back()->mass_out_cum_a(k);
    b.held = skyseddata::is_adv_dif_transport ? rec.held[k] : 0.0;
    return b;
}

// ---- 1. Never negative, and the books close --------------------------------------------------
// Each plan is run with the solver on (movement code 2) and off, 24 h at constant flow.
// Truth: a concentration is a volume per volume of water, never below 0; what the flow
// carries from section to section ("Mass In Cum") is never below 0; per class the books of
// ClassBooks close. Norms: the smallest concentration of the solver's rows after every step
// and of the HDF5 "Sediment Concentration" and "Mass In Cum" at every output time >= 0; the
// books' residual |in + lat - out - bed - held| / in below 1e-5 (single-precision sums over
// 288 steps; the measured values printed). Before the rows took their concentration from what
// their sections let pass, the solver's concentrations went below zero in the first four
// cases (measured minima: -90, -92, -123 and -1920 mg/l; "Mass In Cum" -0.017 t below the
// weir) and the books did not close in any.
struct NegativeCase {
    const char* name;
    Reach reach;
    const char* interval;
    json sed;       // loads, pass-through stations, lateral structures
    json structures;
    double in_factor = 1.0;  // the loads that enter: this many times the head's
};

std::vector<NegativeCase> negative_cases() {
    std::vector<NegativeCase> v;
    // A reach at constant flow, 5-minute steps (Courant number about 1.6).
    v.push_back({"constant flow", Reach{}, "5MIN", json{{"loads", {rating_load("8000", 100.0)}}}, json::array()});
    // An equilibrium load: the head takes in its capacity.
    v.push_back({"equilibrium load", Reach{}, "5MIN",
                 json{{"loads", {{{"kind", "EQ"}, {"river", "Creek"}, {"reach", "Main"}, {"station", "8000"}}}}}, json::array()});
    // A pass-through section in the reach.
    v.push_back({"pass-through section", Reach{}, "5MIN",
                 json{{"loads", {rating_load("8000", 300.0)}}, {"pass_through", {"6000"}}}, json::array()});
    // Manning's n 0.3 above a lateral weir between 3000 and 2000 (6 sections 1000 ft apart,
    // 100 cfs, 15-minute steps): the rough reach above stores its load and the weir takes a
    // third of the water.
    Reach rough;
    rough.n = 6;
    rough.dx = 1000.0;
    rough.q = 100.0;
    rough.n_of = [](int station) { return station > 2500 ? 0.3 : 0.03; };
    v.push_back({"n 0.3 above a weir", rough, "15MIN",
                 json{{"loads", {rating_load("6000", 300.0)}}, {"lateral_structures", {{{"structure", "Spill"}}}}},
                 json::array({weir("2500", 100.5)})});
    // A series load inside the reach (at 5000, taken in at the section after it, 4000) beside
    // the same series at the head, 15-minute steps: the solver's row of a section with such a
    // load takes what entered it once (before the mend the section handed its whole outflow
    // to the solver beside what the rows above carried in: 14.3 tons more passed 3000 than
    // without the solver, and the books gained them).
    v.push_back({"load inside the reach", Reach{}, "15MIN", json{{"loads", {series_load("8000"), series_load("5000")}}},
                 json::array(), 2.0});
    return v;
}

TEST(UnsteadySedWaterColumn, ConcentrationsNeverNegativeAndTheBooksClose) {
    for (const NegativeCase& c : negative_cases()) {
        for (const bool solver : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (solver ? ", solver on" : ", solver off"));
            json sed = c.sed;
            sed["movement_code"] = solver ? 2 : 0;
            json plan = reach_plan(c.reach, c.interval, sed);
            if (!c.structures.empty()) plan["structures"] = c.structures;
            rec = Recorder{};
            test::TempDir dir;
            const test::validation::RunResult r = test::validation::run_plan_in(dir, plan, recording_ops());
            ASSERT_EQ(r.status, 0) << test::validation::tail_of(r.text);
            ASSERT_EQ(skyseddata::is_adv_dif_transport, solver);
            EXPECT_GT(rec.steps, 0);
            const float conc_min = min_of(test::sediment_dataset(r.hdf_path, "Sediment Concentration"));
            const float in_min = min_of(test::sediment_dataset(r.hdf_path, "Mass In Cum"));
            std::printf("%s, solver %s: smallest concentration %g (rows %g) mg/l, smallest mass in %g t\n", c.name,
                        solver ? "on" : "off", conc_min, rec.c_min, in_min);
            EXPECT_GE(rec.c_min, 0.0f);
            EXPECT_GE(conc_min, 0.0f);
            EXPECT_GE(in_min, 0.0f);
            for (int k : {9, 10}) {
                ClassBooks b = books_of(k, r.hdf_path);
                b.in *= c.in_factor;
                std::printf("  class %d: in %.4f lat %.4f out %.4f bed %.4f held %.4f  residual %.3g\n", k, b.in, b.lat,
                            b.out, b.bed, b.held, b.residual());
                EXPECT_GT(b.in, 1.0) << k;
                EXPECT_LT(b.residual(), 1e-5) << k;
                if (c.in_factor != 1.0 && !solver) {
                    // the inner load is the head's: In(4000) - Out(5000) = In(8000)
                    const std::vector<const sed_xs*> xs = sections();
                    EXPECT_REL(double(xs[4]->mass_in_cum_a(k)) - xs[3]->mass_out_cum_a(k), xs[0]->mass_in_cum_a(k), 1e-5);
                }
            }
        }
    }
}

// ---- 2. An aggrading reach at 15-minute steps -------------------------------------------------
// 8 sections 250 ft apart, 100 cfs, 1000 tons/day at the head (several times the capacity), 24
// h at 15-minute steps (Courant number about 2). Before the mend the run stopped at 11.25 h
// with "Unrealistic vertical adjustment" (it ran with the solver off, and at 5 and 1 minutes).
// Truth: the run ends normally; the suspended sand needs the water of the rows only to pass,
// so the bed changes as in the run without the solver: max |dz_on - dz_off| / max |dz_off|
// below 2 %, and the bed mass of every section within 1 % of the largest (what the water
// holds at the end is below 1 % of the load); the books close with the solver (1e-5).
TEST(UnsteadySedWaterColumn, AggradingReachAtFifteenMinuteStepsRunsAsWithoutTheSolver) {
    Reach r;
    r.dx = 250.0;
    r.q = 100.0;
    std::vector<double> dz[2], mass[2];
    for (const bool solver : {true, false}) {
        SCOPED_TRACE(solver ? "solver on" : "solver off");
        json sed{{"loads", {rating_load("8000", 1000.0)}}, {"movement_code", solver ? 2 : 0}};
        rec = Recorder{};
        test::TempDir dir;
        const test::validation::RunResult run = test::validation::run_plan_in(dir, reach_plan(r, "15MIN", sed), recording_ops());
        ASSERT_EQ(run.status, 0) << test::validation::tail_of(run.text);
        EXPECT_EQ(rec.steps, 96);
        for (const sed_xs* x : sections()) {
            dz[solver].push_back(double(x->bottom) - x->bottom_init);
            mass[solver].push_back(double(x->mass_bed_change_cum_a(9)) + x->mass_bed_change_cum_a(10));
        }
        if (!solver) continue;
        EXPECT_GE(rec.c_min, 0.0f);
        for (int k : {9, 10}) {
            const ClassBooks b = books_of(k, run.hdf_path);
            EXPECT_LT(b.residual(), 1e-5) << k;
            EXPECT_LT(b.held, 0.01 * b.in) << k;
        }
    }
    ASSERT_EQ(dz[0].size(), 8u);
    ASSERT_EQ(dz[1].size(), 8u);
    double dz_max = 0, dz_diff = 0, m_max = 0, m_diff = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        dz_max = std::max(dz_max, std::abs(dz[0][i]));
        m_max = std::max(m_max, std::abs(mass[0][i]));
        dz_diff = std::max(dz_diff, std::abs(dz[1][i] - dz[0][i]));
        m_diff = std::max(m_diff, std::abs(mass[1][i] - mass[0][i]));
    }
    std::printf("head rise %.4f ft (solver on %.4f); max |dz| difference %.3g of max |dz|, bed mass %.3g of max\n",
                dz[0][0], dz[1][0], dz_diff / dz_max, m_diff / m_max);
    ASSERT_GT(dz_max, 1.0);  // the head aggrades
    EXPECT_LT(dz_diff / dz_max, 0.02);
    EXPECT_LT(m_diff / m_max, 0.01);
}

// ---- 3. Warm-up steps carry no sediment --------------------------------------------------------
// The constant-flow reach of case 1 at 15-minute steps, solver off, with 0 and with 5 warm-up
// steps. Truth: the load over the window is the load rate times the window, 100 tons/day x 1
// day per class share: the head's "Mass In Cum" is 0 at time 0 and 70 / 30 tons at the end,
// relative 1e-5, with and without warm-up. Before the mend the last warm-up step (which ends at
// time 0) was taken as a sediment step of the window: one whole step's load, 1.04 % of the
// window's, was booked at time 0.
TEST(UnsteadySedWaterColumn, WarmUpStepsBookNoLoad) {
    for (const int warmup : {0, 5}) {
        SCOPED_TRACE(warmup);
        json plan = reach_plan(Reach{}, "15MIN", json{{"loads", {rating_load("8000", 100.0)}}});
        plan["simulation"]["warmup_steps"] = warmup;
        test::TempDir dir;
        const test::validation::RunResult r = test::validation::run_plan_in(dir, plan);
        ASSERT_EQ(r.status, 0) << test::validation::tail_of(r.text);
        for (int k : {9, 10}) {
            const std::vector<float> in = test::sediment_dataset(r.hdf_path, "Mass In Cum " + std::to_string(k));
            ASSERT_EQ(in.size(), 97u * 8u);  // time 0 and 96 steps
            std::printf("warm-up %d, class %d: head in at time 0 %g t, at the end %g t\n", warmup, k, in[0], in[96 * 8]);
            EXPECT_EQ(in[0], 0.0f);
            EXPECT_REL(in[96 * 8], 100.0 * (k == 9 ? 0.7 : 0.3), 1e-5);
        }
    }
}

// ---- 4. What a lateral weir takes is booked -----------------------------------------------------
// The weir of case 1 at 2500 with Manning's n 0.03 throughout, its water leaving the model;
// solver off and on. Truth: the sediment the weir takes leaves the flow between 3000 and 2000;
// it is booked, negative, as lateral-structure mass of the section at 2000, whose inflow it
// reduces. Solver off: "Lat Struc Mass Div Cum" of 2000 = In(2000) - Out(3000) per class
// (relative 1e-5 of Out(3000)), below 0 and at least 1 % of Out(3000); no other section books
// any. Both: the books of ClassBooks close (1e-5). Before the mend the dataset stayed 0, and
// the books missed what the weir took.
TEST(UnsteadySedWaterColumn, LateralWeirDiversionIsBooked) {
    Reach r;
    r.n = 6;
    r.dx = 1000.0;
    r.q = 100.0;
    for (const bool solver : {false, true}) {
        SCOPED_TRACE(solver ? "solver on" : "solver off");
        json sed{{"loads", {rating_load("6000", 300.0)}},
                 {"lateral_structures", {{{"structure", "Spill"}}}},
                 {"movement_code", solver ? 2 : 0}};
        json plan = reach_plan(r, "15MIN", sed);
        plan["structures"] = json::array({weir("2500", 99.5)});
        rec = Recorder{};
        test::TempDir dir;
        const test::validation::RunResult run = test::validation::run_plan_in(dir, plan, recording_ops());
        ASSERT_EQ(run.status, 0) << test::validation::tail_of(run.text);
        const std::vector<const sed_xs*> xs = sections();
        ASSERT_EQ(xs.size(), 6u);
        for (int k : {9, 10}) {
            SCOPED_TRACE(k);
            const std::vector<float> lat =
                last_row(test::sediment_dataset(run.hdf_path, "Lat Struc Mass Div Cum " + std::to_string(k)), 6);
            ASSERT_EQ(lat.size(), 6u);
            const double out_3000 = xs[3]->mass_out_cum_a(k), lost = double(xs[4]->mass_in_cum_a(k)) - out_3000;
            std::printf("solver %s, class %d: out of 3000 %.4f t, lateral-structure mass at 2000 %.4f t (in - out %.4f)\n",
                        solver ? "on" : "off", k, out_3000, lat[4], lost);
            EXPECT_LT(lat[4], -0.01 * out_3000);
            for (int i : {0, 1, 2, 3, 5}) EXPECT_EQ(lat[static_cast<std::size_t>(i)], 0.0f) << i;
            if (!solver) {
                EXPECT_ABS(lat[4], lost, 1e-5 * out_3000);
            }
            const ClassBooks b = books_of(k, run.hdf_path);
            std::printf("  in %.4f lat %.4f out %.4f bed %.4f held %.4f residual %.3g\n", b.in, b.lat, b.out, b.bed,
                        b.held, b.residual());
            EXPECT_LT(b.residual(), 1e-5);
        }
    }
}

}  // namespace
}  // namespace wep
