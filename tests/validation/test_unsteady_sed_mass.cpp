// Validation of the unsteady sediment run, end to end (plans from the plan builder with
// "run": "unsteady", run by the engine in-process, the books read back from the sediment
// sections' cumulative masses in, out and of bed change). Each case states its truth, its
// norm and its threshold:
//  - per-class mass over a flood on two reaches and a tributary meeting at a junction;
//  - a reach run quasi-unsteady at a constant flow and unsteady at that flow agree on the
//    bed change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "core/text.h"
#include "run/run_ops.h"
#include "state/mod_sed.h"
#include "sediment/sed_step.h"
#include "sediment/skyseddata.h"
#include "state/mod_data.h"
#include "state/topology.h"
#include "test_util.h"
#include "tools/network_descriptions.h"
#include "validation/validation_fixture.h"

namespace wep {
namespace {

using nlohmann::json;
using namespace test::networks;

// Percent finer of a bed of classes 9 (0.25-0.5 mm) and 10 (0.5-1 mm), half each.
json two_class_bed() {
    json r = json::array();
    for (int k = 1; k <= 20; ++k) r.push_back(k < 9 ? 0.0 : (k == 9 ? 50.0 : 100.0));
    return r;
}

// A rating-curve load at one section: lo tons/day at 1 cfs rising to hi at 1000 cfs
// (log-log between), class 9 a share f9 of it, class 10 the rest.
json rating_load(const std::string& rv, const std::string& rc, const std::string& station, double lo_load,
                 double hi_load, double f9) {
    json lo = json::array({1.0, lo_load}), hi = json::array({1000.0, hi_load});
    for (int k = 1; k <= 20; ++k) {
        const double f = k == 9 ? f9 : (k == 10 ? 1.0 - f9 : 0.0);
        lo.push_back(f);
        hi.push_back(f);
    }
    return json{{"kind", "RC"}, {"river", rv}, {"reach", rc}, {"station", station}, {"table", {lo, hi}}};
}

json sections(const std::vector<std::tuple<std::string, std::string, int>>& reaches) {
    json xs = json::array();
    for (const auto& [rv, rc, n] : reaches)
        for (int i = 0; i < n; ++i)
            xs.push_back(json{{"river", rv},
                              {"reach", rc},
                              {"station", std::to_string(1000 * (n - i))},
                              {"bottom", {{"max_depth", 3}}},
                              {"base_gradation", two_class_bed()}});
    return xs;
}

// A flood: base flow q0 for 6 h, up to q_peak at 12 h, back to q0 at 24 h.
json flood(double q0, double q_peak) {
    return json{{"type", "flow_hydrograph"},
                {"series", {{0, q0}, {6, q0}, {12, q_peak}, {18, 0.5 * (q0 + q_peak)}, {24, q0}}}};
}

// The sediment sections of the run by reach, in node order.
std::map<std::string, std::vector<const sed_xs*>> sections_by_reach() {
    std::map<std::string, std::vector<const sed_xs*>> by;
    for (int k = 1; k <= mod_sed::sed_xs_a.ubound(); ++k) {
        const sed_xs& x = mod_sed::sed_xs_a(k);
        if (x.node < 1 || mod_data::node_a(x.node).node_type == 3) continue;
        by[rtrim(mod_data::node_a(x.node).reach_name)].push_back(&x);
    }
    for (auto& [name, v] : by)
        std::sort(v.begin(), v.end(), [](const sed_xs* a, const sed_xs* b) { return a->node < b->node; });
    return by;
}

// ---- 3. Per-class mass over a flood through a junction ---------------------------------
// Trib/T (2 sections) and Main/Up (3) meet at J and continue as Main/Down (3), a flood on
// both heads, rating-curve loads at both heads rising with the flow, two classes, 24 h in
// steps of 10 min (144 sediment steps), without the suspended-sediment solver. The tributary
// is listed first (is_trib_first), so that every reach is fed only by reaches before it; the
// main stem first feeds the reach below the junction by a reach listed after it. Truth: per class, the loads entering at the two heads
// minus the mass leaving at the outlet minus the change of bed mass summed over all sections
// minus the mass held in suspension (none without the suspended-sediment solver) is 0; each
// head's load is its rating curve at the step's mean flow of the head's hydrograph, summed
// over the steps (relative 1e-4). Norm: |in - out - bed| / in below 1e-5 (single-precision
// sums over 144 steps x 8 sections; measured values printed). The junction passes on per
// class what the two reaches above it release, to 1e-5 of it.
json junction_flood_plan(bool is_trib_first = true) {
    json sed{{"run", "unsteady"},
             {"transport_function", "Engelund-Hansen"},
             {"cross_sections", sections({{"Trib", "T", 2}, {"Main", "Up", 3}, {"Main", "Down", 3}})},
             {"loads",
              {rating_load("Main", "Up", "3000", 10.0, 600.0, 0.7), rating_load("Trib", "T", "2000", 5.0, 100.0, 0.4)}}};
    const json trib = river("Trib", {test::networks::reach("T", 112, 2, flood(30, 100), junc("J"), 30)});
    const json main = river("Main", {test::networks::reach("Up", 112, 3, flood(50, 200), junc("J"), 50),
                                     test::networks::reach("Down", 110.5, 3, junc("J"), normal_bc(), 80)});
    return json{{"rivers", is_trib_first ? json::array({trib, main}) : json::array({main, trib})},
                {"junctions", {{{"name", "J"}}}},
                {"simulation", {{"start", "01MAR2001,0000"}, {"end", "02MAR2001,0000"}, {"interval", "10MIN"}}},
                {"sediment", sed}};
}

// Flow of flood(q0, q_peak) at t hours (linear between its points).
double flood_flow(double q0, double q_peak, double t) {
    const double pt[5][2] = {{0, q0}, {6, q0}, {12, q_peak}, {18, 0.5 * (q0 + q_peak)}, {24, q0}};
    for (int i = 0; i < 4; ++i)
        if (t <= pt[i + 1][0])
            return pt[i][1] + (pt[i + 1][1] - pt[i][1]) * (t - pt[i][0]) / (pt[i + 1][0] - pt[i][0]);
    return q0;
}

// What a head's rating-curve load brings in over the run, tons: lo_load at 1 cfs to hi_load
// at 1000 cfs, log-linear in between, at the step's mean flow of the head's hydrograph (for a
// linear hydrograph its value at the middle of the step), dt / 24 days a step.
double rating_load_of_flood(double lo_load, double hi_load, double q0, double q_peak) {
    const double dt = 1.0 / 6.0, b = std::log(hi_load / lo_load) / std::log(1000.0);
    double sum = 0.0;
    for (int k = 1; k <= 144; ++k) sum += lo_load * std::pow(flood_flow(q0, q_peak, (k - 0.5) * dt), b) * dt / 24.0;
    return sum;
}

struct ClassBooks {
    double in = 0, out = 0, bed = 0;
};

ClassBooks books_of_class(int k) {
    auto by = sections_by_reach();
    ClassBooks b;
    b.in = by["Up"].front()->mass_in_cum_a(k) + by["T"].front()->mass_in_cum_a(k);
    b.out = by["Down"].back()->mass_out_cum_a(k);
    for (const auto& [name, v] : by)
        for (const sed_xs* x : v) b.bed += x->mass_bed_change_cum_a(k);
    return b;
}

TEST(UnsteadySedMass, PerClassMassClosesOverAFloodThroughAJunction) {
    test::TempDir dir;
    const test::validation::RunResult r = test::validation::run_plan_in(dir, junction_flood_plan());
    ASSERT_EQ(r.status, 0) << test::validation::tail_of(r.text);
    auto by = sections_by_reach();
    ASSERT_EQ(by["Up"].size(), 3u);
    ASSERT_EQ(by["T"].size(), 2u);
    ASSERT_EQ(by["Down"].size(), 3u);
    for (int k : {9, 10}) {
        SCOPED_TRACE(k);
        const ClassBooks b = books_of_class(k);
        const double err = std::abs(b.in - b.out - b.bed) / b.in;
        std::printf("class %d: in %.4f out %.4f bed %.4f  relative error %.3g\n", k, b.in, b.out, b.bed, err);
        EXPECT_GT(b.out, 0.05 * b.in);
        // The heads' loads at the flows of the flood.
        EXPECT_REL(by["Up"].front()->mass_in_cum_a(k), (k == 9 ? 0.7 : 0.3) * rating_load_of_flood(10, 600, 50, 200), 1e-4);
        EXPECT_REL(by["T"].front()->mass_in_cum_a(k), (k == 9 ? 0.4 : 0.6) * rating_load_of_flood(5, 100, 30, 100), 1e-4);
        EXPECT_LT(err, 1e-5);
        const double up_out = by["Up"].back()->mass_out_cum_a(k) + by["T"].back()->mass_out_cum_a(k);
        EXPECT_NEAR(by["Down"].front()->mass_in_cum_a(k), up_out, 1e-5 * up_out);
    }
}

// ---- 3b. The same with the suspended-sediment solver on (movement code 2) ------------------
// The bed of each section exchanges with the water column, and the solver carries every
// class along the reaches and through the junction. Truth: per class, the loads entering at
// the two heads = the change of bed mass over all sections + what the solver carried out of
// the outlet's last row (its concentration x flow x step, at the step's concentrations: those
// of the pass that changes the bed) + what the water holds at the end (over the rows:
// concentration x the row's water volume x unit weight / 2000, from the solver's state). Norm:
// |in - out - bed - held| / in below 1e-5 (single precision over 144 steps; the measured values
// printed). Without the rows taking what their sections let pass in that pass (the second
// pass's exchange beside the concentrations of the step's matrix solve) the residual is 2.5e-3
// (class 9) and 2.7e-3 (class 10).
// The plan is run as listed above and with the main stem listed before its tributary (the
// reach below the junction then fed by a reach listed after it): the same books.
struct SolverBooks {
    double out[21] = {};  // tons carried out of the network's outlets, by class
    double held[21] = {};  // tons in the water after the last step, by class
    int steps = 0;
};
SolverBooks solver_books;

// The rows that end the network (reaches that feed none).
std::vector<int32_t> outlet_rows() {
    std::vector<int32_t> rows;
    for (int32_t r = 1; r <= mod_cbnd::nrch; ++r) {
        bool feeds = false;
        for (int32_t j = 1; j <= mod_cbnd::nndcon(r); ++j) feeds = feeds || mod_cbnd::irdcon(j, r) != 0;
        if (!feeds) rows.push_back(mod_cbnd::icsd(r));
    }
    return rows;
}

TEST(UnsteadySedMass, PerClassMassClosesWithTheSuspendedSedimentSolver) {
    solver_books = SolverBooks{};
    run_ops ops;
    ops.sed.solve_sky_sed_step = [](double seconds) {
        skyseddata::solveskysedstep(static_cast<float>(seconds));
        ++solver_books.steps;
    };
    ops.sed.sed_trans = [](bool is_pre_adv) {
        sed_trans(mod_data::job_c_sav, is_pre_adv);
        if (is_pre_adv) return;
        const sed_con_rec& c = mod_sed::sed_con;
        for (const int32_t n : outlet_rows())
            for (int32_t k = c.class_first; k <= c.class_last; ++k)
                solver_books.out[k] += double(skyseddata::getconcxs(n, k - c.class_first + 1)) * skyseddata::getflowxs(n) *
                                       mod_sed::unit_weight_lbs_a(k) / 2000.0 * c.dt * 3600.0;
        for (int32_t k = c.class_first; k <= c.class_last; ++k) {
            solver_books.held[k] = 0.0;
            for (int32_t i = 1; i <= static_cast<int32_t>(skyseddata::areaxs.size()); ++i)
                solver_books.held[k] += double(skyseddata::getconcxs(i, k - c.class_first + 1)) * skyseddata::getvolumexs(i) *
                                        mod_sed::unit_weight_lbs_a(k) / 2000.0;
        }
    };
    for (const bool is_trib_first : {true, false}) {
    SCOPED_TRACE(is_trib_first ? "tributary listed first" : "main stem listed first");
    solver_books = SolverBooks{};
    json plan = junction_flood_plan(is_trib_first);
    plan["sediment"]["movement_code"] = 2;
    test::TempDir dir;
    const test::validation::RunResult r = test::validation::run_plan_in(dir, plan, ops);
    ASSERT_EQ(r.status, 0) << test::validation::tail_of(r.text);
    ASSERT_TRUE(skyseddata::is_adv_dif_transport);
    EXPECT_EQ(solver_books.steps, 144);
    auto by = sections_by_reach();
    ASSERT_EQ(by["Down"].size(), 3u);
    for (int k : {9, 10}) {
        SCOPED_TRACE(k);
        const ClassBooks b = books_of_class(k);
        const double out = solver_books.out[k], held = solver_books.held[k];
        const double err = std::abs(b.in - out - b.bed - held) / b.in;
        std::printf("solver on, class %d: in %.4f out %.4f bed %.4f held %.4f  relative residual %.3g\n", k, b.in, out,
                    b.bed, held, err);
        EXPECT_GT(out, 0.05 * b.in);
        EXPECT_GT(held, 0.0);
        EXPECT_REL(by["Up"].front()->mass_in_cum_a(k), (k == 9 ? 0.7 : 0.3) * rating_load_of_flood(10, 600, 50, 200), 1e-4);
        EXPECT_LT(err, 1e-5);
    }
    }
}

// ---- 4. Quasi-unsteady and unsteady at one constant flow agree on the bed change ---------
// One reach of 8 sections, 50 cfs throughout, a load of 100 tons/day (0.7 class 9, 0.3
// class 10) at its head, about three times its capacity, so that the head aggrades. Run
// quasi-unsteady (one profile of 24 h, increment = 24 h / N) and unsteady at the same flow
// with a time step of that increment, for N = 24 and 48. Truth: at a constant flow the two
// runs compute the same steady hydraulics and the same sediment steps, so their beds agree.
// Norms, over the sections:
//  - bed elevation: max |dz_quasi - dz_unsteady| / max |dz_quasi| below 2 %. What may differ:
//    the unsteady run has no profile end, so a section keeps a pending change below the
//    elevation tolerance (set to 0.0005 ft, 0.4 % of the head's rise) that the quasi run's
//    last increment applies; the hydraulics are the steady profile in one run (recomputed
//    after a change of 0.001 ft) and the step mean of the unsteady solution in the other.
//  - bed mass: max |dM_quasi - dM_unsteady| / max |dM_quasi| below 1 % (the accounts carry no
//    elevation tolerance).
struct BedChange {
    std::vector<double> dz;    // bed change of each section (ft), reach order
    std::vector<double> mass;  // bed mass change of each section, classes 9 and 10 (tons)
};

double max_abs(const std::vector<double>& v) {
    double m = 0.0;
    for (double x : v) m = std::max(m, std::abs(x));
    return m;
}

double max_abs_difference(const std::vector<double>& a, const std::vector<double>& b) {
    double m = 0.0;
    for (std::size_t k = 0; k < std::min(a.size(), b.size()); ++k) m = std::max(m, std::abs(a[k] - b[k]));
    return m;
}

BedChange bed_change_of_run(const json& d) {
    test::TempDir dir;
    const test::validation::RunResult r = test::validation::run_plan_in(dir, d);
    EXPECT_EQ(r.status, 0) << test::validation::tail_of(r.text);
    BedChange b;
    for (const auto& [name, v] : sections_by_reach())
        for (const sed_xs* x : v) {
            b.dz.push_back(double(x->bottom) - x->bottom_init);
            b.mass.push_back(double(x->mass_bed_change_cum_a(9)) + x->mass_bed_change_cum_a(10));
        }
    return b;
}

json constant_flow_reach(bool unsteady, double inc_hours, const std::string& interval) {
    const double hours = 24.0;
    json sed{{"transport_function", "Engelund-Hansen"},
             {"hydraulics_update_change", 0.001},
             {"elevation_tolerance", 0.0005},
             {"cross_sections", sections({{"Creek", "Main", 8}})},
             {"loads", {rating_load("Creek", "Main", "8000", 100.0, 100.0, 0.7)}}};
    if (unsteady) sed["run"] = "unsteady";
    else sed["profiles"] = {{{"duration", hours}, {"increment", inc_hours}}};
    const json steady{{"type", "flow_hydrograph"}, {"series", {{0, 50}, {hours, 50}}}};
    return json{{"rivers", {river("Creek", {test::networks::reach("Main", 100, 8, steady, normal_bc(), 50)})}},
                {"simulation", {{"start", "01MAR2001,0000"}, {"end", "02MAR2001,0000"}, {"interval", interval}}},
                {"sediment", sed}};
}

TEST(UnsteadySedMass, QuasiUnsteadyAndUnsteadyAgreeAtAConstantFlow) {
    for (const auto& [inc, interval] : std::vector<std::pair<double, std::string>>{{1.0, "1HOUR"}, {0.5, "30MIN"}}) {
        SCOPED_TRACE(interval);
        const BedChange q = bed_change_of_run(constant_flow_reach(false, inc, interval));
        const BedChange u = bed_change_of_run(constant_flow_reach(true, inc, interval));
        ASSERT_EQ(q.dz.size(), 8u);
        ASSERT_EQ(u.dz.size(), 8u);
        const double dz_max = max_abs(q.dz), dm_max = max_abs(q.mass);
        const double dz_err = max_abs_difference(q.dz, u.dz) / dz_max, dm_err = max_abs_difference(q.mass, u.mass) / dm_max;
        std::printf("increment %g h: head rise %.5f ft (unsteady %.5f), max |dz| difference %.3g of max |dz|; "
                    "bed mass %.4f tons (unsteady %.4f), max difference %.3g of max\n",
                    inc, q.dz[0], u.dz[0], dz_err, q.mass[0], u.mass[0], dm_err);
        ASSERT_GT(dz_max, 0.05);  // the head aggrades
        EXPECT_LT(dz_err, 0.02);
        EXPECT_LT(dm_err, 0.01);
    }
}

}  // namespace
}  // namespace wep
