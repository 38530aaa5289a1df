// End-to-end validation of suspended sediment in the unsteady sediment run (movement code 2:
// the concentration solver carries every grain class along the reaches). Each case builds a
// plan with the plan builder, runs it in a child process and compares with a closed form:
//   1. pulse: a one-step pulse of clay injected at the head of a uniform reach at steady flow
//      advects and disperses as the Gaussian of the advection-dispersion equation with
//      V = Q / A and D = K + V dx / 2 (1 + V dt / dx) (the lagged dispersion coefficient K
//      plus the dispersion of the implicit upwind difference, its modified equation);
//   2. still pool: suspended silt at rest settles as C0 exp(-w t / h) and the settled mass
//      plus the mass in the water is the initial mass;
//   3. books: with the solver on, the bed changes once per sediment step: what enters the
//      reach is the boundary load, what enters the second section is what left the first,
//      and load in = bed change + load out + load in suspension;
//   4. junctions: below a confluence the flux-weighted mix, below a split the same
//      concentration in both branches and the flux entering the split leaves it once.
// Norms and thresholds are stated at each case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <numeric>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "child_run.h"
#include "run/run_ops.h"
#include "state/mod_sed.h"
#include "sediment/sed_step.h"
#include "sediment/sed_step_init.h"
#include "sediment/sed_store_output.h"
#include "sediment/skyseddata.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/topology.h"
#include "test_util.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

namespace {

constexpr double width = 50.0;  // ft, every section is a rectangle of this width

// A reach of n rectangular sections dx apart falling at `slope`, every sediment section
// passing its load through (no bed exchange), with the solver switched on by movement code 2.
json sed_reach_plan(int n, double dx, double slope, const json& upstream, const json& downstream, double q0,
                    const std::string& step, const std::string& end, const json& loads, bool pass_through = true,
                    const json& grad = json::array({0, 0, 0, 0, 0, 0, 0, 0, 50, 100, 100, 100, 100, 100, 100, 100, 100,
                                                    100, 100, 100})) {
    json xs = json::array(), secs = json::array();
    for (int i = 0; i < n; ++i) {
        const double len = i + 1 < n ? dx : 0.0;
        const std::string st = std::to_string(static_cast<long>(dx * (n - 1 - i)));
        xs.push_back(json{{"station", st},
                          {"shape", {{"type", "rectangle"}, {"width", width}, {"height", 15}, {"invert", 100.0 - slope * dx * i}}},
                          {"n", {0.03, 0.03, 0.03}},
                          {"lengths", {len, len, len}}});
        secs.push_back(json{{"river", "Silt Creek"}, {"reach", "Main"}, {"station", st}, {"bottom", {{"max_depth", 1}}},
                            {"base_gradation", grad}, {"pass_through", pass_through}});
    }
    json reach{{"name", "Main"}, {"initial_flow", q0}, {"cross_sections", xs}, {"upstream", upstream}, {"downstream", downstream}};
    return json{{"units", "us"},
                {"stem", "susp"},
                {"rivers", json::array({json{{"name", "Silt Creek"}, {"reaches", {reach}}}})},
                {"simulation", {{"start", "01MAR2001,0000"}, {"end", end}, {"interval", step}}},
                {"sediment",
                 {{"run", "unsteady"},
                  {"movement_code", 2},
                  {"transport_function", "Engelund-Hansen"},
                  {"cross_sections", secs},
                  {"loads", loads}}}};
}

// The rows' distances from the first row (ft), flow areas (ft2) and flows (cfs) of the solver.
void write_rows(std::ostream& out) {
    const int32_t n = static_cast<int32_t>(skyseddata::areaxs.size());
    out << "x";
    double x = 0.0;
    for (int32_t i = 1; i <= n; ++i) {
        out << ' ' << x;
        x += mod_ccomp::length_weighted_a(i);
    }
    out << "\na";
    for (int32_t i = 1; i <= n; ++i) out << ' ' << skyseddata::getareaxs(i);
    out << "\nq";
    for (int32_t i = 1; i <= n; ++i) out << ' ' << skyseddata::getflowxs(i);
    out << '\n';
}

void write_conc(std::ostream& out, const std::string& key, int32_t g) {
    out << key;
    for (int32_t i = 1; i <= static_cast<int32_t>(skyseddata::areaxs.size()); ++i) out << ' ' << skyseddata::getconcxs(i, g);
    out << '\n';
}

// Spatial moments of a concentration over rows 2 .. n (row 1 is the inflow boundary), each
// row standing for its upstream distance.
struct Moments {
    double mass = 0.0, mean = 0.0, var = 0.0, peak = 0.0, x_peak = 0.0;
};
Moments moments(const std::vector<double>& x, const std::vector<double>& a, const std::vector<double>& c) {
    Moments m;
    for (std::size_t i = 1; i < c.size(); ++i) {
        const double w = a[i] * c[i] * (x[i] - x[i - 1]);
        m.mass += w;
        m.mean += w * x[i];
        if (c[i] > m.peak) {
            m.peak = c[i];
            m.x_peak = x[i];
        }
    }
    m.mean /= m.mass;
    for (std::size_t i = 1; i < c.size(); ++i) m.var += a[i] * c[i] * (x[i] - x[i - 1]) * (x[i] - m.mean) * (x[i] - m.mean);
    m.var /= m.mass;
    return m;
}

// What the child records of the solver while the run goes on.
struct PulseRecord {
    std::vector<int> take;       // solver steps whose concentrations are written
    int step = 0;                // solver steps so far
    double injected = 0.0;       // sediment volume the boundary row let in (ft3)
    double seconds = 0.0;        // length of the last step (s)
    std::vector<std::string> lines;
};
PulseRecord pulse_rec;

}  // namespace

// Case 1. Set-up: 81 sections 200 ft apart, 50 ft wide, slope 0.001, n 0.03, 500 cfs (uniform
// flow at normal depth), 30 s steps; a time-series load of clay (class 1) at the head during the
// third step only, zero before and after; every section passes its load through, so no bed
// exchange takes part and the solver's sources are the boundary's alone: the run isolates
// advection and dispersion. The closed form is taken between the solution at 15 min and at
// 40 min (the pulse then lies well inside the reach: nothing has left it).
// Truth: the ADE's Gaussian from the 15-min moments: centroid + V (t2 - t1), variance + 2 D
// (t2 - t1), peak M / (A sqrt(2 pi var)). For this difference scheme the first two are exact
// (the cumulants of its amplification factor grow by V dt and 2 D dt a step); its third
// cumulant grows by (Cr + 3 Cr^2 + 2 Cr^3) dx^3 a step (Cr = V dt / dx), so the profile keeps a
// skewness g that lowers the Gaussian's match by the first Gram-Charlier term: an L2 difference
// of 0.228 g (the norm of He3 times the density over that of the density, over 6) and a mode
// g / 2 sigma upstream of the centre. Checks:
//   mass (sediment volume in the reach) against the volume injected: 0.1% (relative);
//   centroid travel: 0.5% (relative); variance growth: 1% (relative);
//   peak value: 3% of the Gaussian's (the skewness term vanishes at the centre);
//   peak position: within one section spacing of the Gaussian's centre less g / 2 sigma;
//   shape: L2 difference from the Gaussian, relative to its L2 norm, within 1.5% of 0.228 g.
// Rows: the solver's dispersion coefficient as set up (2.3e-8 ft2/s: the spread is the scheme's
// own) and raised to 150 ft2/s through its setter (the lagged dispersion term then adds 2 K t).
TEST(UnsteadySedSuspended, PulseAdvectsAndDispersesAsTheGaussian) {
    const double dx = 200.0, q = 500.0;
    const int n_sec = 81;
    std::vector<double> loads(90, 0.0);
    loads[2] = 20000.0;  // T/day during the third step
    std::vector<double> clay(21, 0.0);
    clay[1] = 1.0;
    std::vector<double> row0 = clay, row1 = clay;
    row0[0] = 0.0;
    row1[0] = 100000.0;
    const json load{{"kind", "TS"},        {"river", "Silt Creek"}, {"reach", "Main"}, {"station", std::to_string(static_cast<long>(dx * (n_sec - 1)))},
                    {"profile_loads", loads}, {"table", {row0, row1}}};
    const json plan = sed_reach_plan(n_sec, dx, 0.001, {{"type", "flow_hydrograph"}, {"series", {{0, q}, {2, q}}}},
                                     {{"type", "normal_depth"}, {"slope", 0.001}}, q, "30SEC", "01MAR2001,0045",
                                     json::array({load}));
    for (const double k : {-1.0, 150.0}) {
        SCOPED_TRACE("dispersion coefficient " + std::to_string(k));
        TempDir dir;
        const auto before = [](std::ostream&) {
            pulse_rec = PulseRecord{};
            pulse_rec.take = {30, 80};
        };
        run_ops ops;
        ops.sed.init_sky_sed_geom = [k](int32_t ngs) {
            skyseddata::initskysedgeom(ngs);
            if (k >= 0.0) skyseddata::setdispcoefall(static_cast<float>(k));
        };
        // The concentrations of a step as the pass that changes the bed leaves them, and what
        // the boundary row took in that pass.
        const std::function<void(double)> start = ops.sed.solve_sky_sed_step;
        ops.sed.solve_sky_sed_step = [start](double s) {
            pulse_rec.seconds = s;
            start(s);
        };
        ops.sed.sed_trans = [](bool is_pre_adv) {
            wep::sed_trans(mod_data::job_c_sav, is_pre_adv);
            if (is_pre_adv) return;
            pulse_rec.injected += static_cast<double>(skyseddata::srcexs(1, 1)) * pulse_rec.seconds;
            ++pulse_rec.step;
            for (std::size_t j = 0; j < pulse_rec.take.size(); ++j) {
                if (pulse_rec.step != pulse_rec.take[j]) continue;
                std::ostringstream o;
                o << "t" << j << ' ' << mod_sed::sed_con.time_end << '\n';
                write_conc(o, "c" + std::to_string(j), 1);
                pulse_rec.lines.push_back(o.str());
            }
        };
        const auto after = [](std::ostream& out) {
            write_rows(out);
            for (const std::string& l : pulse_rec.lines) out << l;
            out << "inj " << pulse_rec.injected << "\ndt " << pulse_rec.seconds << "\nk " << skyseddata::dispcoeff(1) << '\n';
        };
        const ChildRun run = run_child(dir, plan, before, after, ops);
        ASSERT_EQ(run.status, 0) << tail_of(run.text);
        const std::vector<double> x = report_values(run.report, "x"), a = report_values(run.report, "a"),
                                  qs = report_values(run.report, "q"), c1 = report_values(run.report, "c0"),
                                  c2 = report_values(run.report, "c1");
        ASSERT_EQ(x.size(), static_cast<std::size_t>(n_sec)) << run.report;
        ASSERT_EQ(c1.size(), x.size());
        ASSERT_EQ(c2.size(), x.size());
        const double t1 = report_values(run.report, "t0").at(0) * 3600.0, t2 = report_values(run.report, "t1").at(0) * 3600.0;
        const double injected = report_values(run.report, "inj").at(0), dt = report_values(run.report, "dt").at(0);
        const double kd = report_values(run.report, "k").at(0);
        // Independent solution.
        double v = 0.0, area = 0.0;
        for (int i = 0; i < n_sec; ++i) {
            v += qs[i] / a[i] / n_sec;
            area += a[i] / n_sec;
        }
        const double cr = v * dt / dx;
        const double d = kd + v * dx / 2.0 * (1.0 + cr);
        const Moments m1 = moments(x, a, c1), m2 = moments(x, a, c2);
        const double mean = m1.mean + v * (t2 - t1), var = m1.var + 2.0 * d * (t2 - t1);
        const double peak = m2.mass / (area * std::sqrt(2.0 * M_PI * var));
        double e2 = 0.0, g2 = 0.0;
        for (int i = 1; i < n_sec; ++i) {
            const double g = peak * std::exp(-(x[i] - mean) * (x[i] - mean) / (2.0 * var));
            e2 += (c2[i] - g) * (c2[i] - g);
            g2 += g * g;
        }
        const double shape = std::sqrt(e2 / g2);
        // Skewness of the scheme's solution: steps since the middle of the injection step.
        const double steps = t2 / dt - 2.5;
        const double k2 = steps * (cr + cr * cr + 2.0 * kd * dt / (dx * dx)), k3 = steps * (cr + 3.0 * cr * cr + 2.0 * cr * cr * cr);
        const double skew = k3 / std::pow(k2, 1.5);
        std::cout << "pulse K=" << kd << " V=" << v << " Cr=" << cr << " D=" << d << ": mass " << m2.mass / injected - 1.0
                  << ", travel " << (m2.mean - m1.mean) / (v * (t2 - t1)) - 1.0 << ", variance "
                  << (m2.var - m1.var) / (2.0 * d * (t2 - t1)) - 1.0 << ", peak " << m2.peak / peak - 1.0 << " at "
                  << (m2.x_peak - mean) / std::sqrt(var) << " sigma, shape L2 " << shape << " (skewness " << skew
                  << ": " << 0.228 * skew << ")\n";
        EXPECT_GT(injected, 0.0);
        EXPECT_NEAR(m1.mass / injected, 1.0, 1e-3);
        EXPECT_NEAR(m2.mass / injected, 1.0, 1e-3);
        EXPECT_NEAR((m2.mean - m1.mean) / (v * (t2 - t1)), 1.0, 5e-3);
        EXPECT_NEAR((m2.var - m1.var) / (2.0 * d * (t2 - t1)), 1.0, 1e-2);
        EXPECT_NEAR(m2.peak / peak, 1.0, 3e-2);
        EXPECT_LT(std::fabs(m2.x_peak - (mean - skew / 2.0 * std::sqrt(var))), dx);
        EXPECT_NEAR(shape, 0.228 * skew, 1.5e-2);
    }
}

// Case 2. Set-up: a flat pool of 21 rectangular sections 200 ft apart, 50 ft wide, a bed of
// coarse silt and very fine sand at 100 ft, held at 105 ft by a stage at its end and fed by
// 1 cfs, run for 30 min so that the network, its water surface and the sediment sections (with
// the fall velocity of each class at the run's temperature) are set up. The run gives no way
// to start a still pool with suspended sediment, nor to settle it: it has no input for an
// initial concentration, the sediment pass turns a concentration into a mass only through the
// discharge (c Q U / 2000 T), so at rest the bed update never sees the suspended load, and no
// step of the run sets the solver's deposition term. So the case drives the solver itself on
// the run's network: the flow stopped (Q = 0 at every row), concentration C0 of coarse silt
// (class 5) at every row and the deposition coefficient d = w B (fall velocity times width,
// so that d c is the settling flux per unit length), steps of 2 s for 2000 s. Row 1 is the
// network's inflow row (its concentration is fixed by the inflow, 0 at rest) and takes no part.
// Truth: C(t) = C0 exp(-w t / h), h = A / B the depth of each row; the settled mass is the
// test's sum of the settling flux d c dt L over the steps (L the row's length). Checks:
//   concentration against the exponential at every row and every 200 s: 0.5% (max norm,
//   relative; the implicit step's own error is (w t / h)(w dt / h) / 2, below 0.4% here);
//   concentration against the implicit step's exact decay (1 + w dt / h)^-n: 1e-4;
//   mass in the water + settled mass = initial mass: 1e-4 (relative; the solver is single
//   precision, 1000 steps of round-off of about 6e-8 each).
TEST(UnsteadySedSuspended, StillPoolSettlesExponentially) {
    const int n_sec = 21, g = 5;
    const double dt = 2.0, c0 = 1.0e-3;
    const int steps = 1000;
    const json plan = sed_reach_plan(n_sec, 200.0, 0.0, {{"type", "flow_hydrograph"}, {"series", {{0, 1}, {2, 1}}}},
                                     {{"type", "stage_hydrograph"}, {"series", {{0, 105}, {2, 105}}}}, 1.0, "10MIN",
                                     "01MAR2001,0030", json::array(), true,
                                     json::array({0, 0, 0, 0, 60, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100,
                                                  100, 100, 100, 100}));
    TempDir dir;
    const auto after = [&](std::ostream& out) {
        const int32_t n = static_cast<int32_t>(mod_ccomp::q.size());
        for (int32_t i = 1; i <= n; ++i) mod_ccomp::q(i) = 0.0f;
        const sed_con_rec& c = mod_sed::sed_con;
        const float w = mod_sed::sed_xs_a(1).fall_vel_a(g);
        skyseddata::endskysed();
        skyseddata::initskysed(c.class_last - c.class_first + 1);
        const int32_t gs = g - c.class_first + 1;
        skyseddata::setconcgs(gs, static_cast<float>(c0));
        for (int32_t i = 1; i <= n; ++i) skyseddata::setdepocoefxs(i, gs, w * static_cast<float>(width));
        const auto water = [&] {
            double m = 0.0;
            for (int32_t i = 2; i <= n; ++i)
                m += static_cast<double>(skyseddata::getconcxs(i, gs)) * skyseddata::areacvavg(i) * mod_ccomp::length_weighted_a(i - 1);
            return m;
        };
        const double m0 = water();
        double settled = 0.0;
        out << "w " << w << "\nm0 " << m0 << "\nh";
        for (int32_t i = 1; i <= n; ++i) out << ' ' << skyseddata::getareaxs(i) / width;
        out << '\n';
        for (int k = 1; k <= steps; ++k) {
            skyseddata::initskysedstep();
            skyseddata::solveskysedstep(static_cast<float>(dt));
            for (int32_t i = 2; i <= n; ++i)
                settled += static_cast<double>(skyseddata::depcxs(i, gs)) * skyseddata::getconcxs(i, gs) * dt *
                           mod_ccomp::length_weighted_a(i - 1);
            if (k % 100 != 0) continue;
            out << "c" << k;
            for (int32_t i = 1; i <= n; ++i) out << ' ' << skyseddata::getconcxs(i, gs);
            out << '\n';
        }
        out << "end " << water() << ' ' << settled << '\n';
    };
    const ChildRun run = run_child(dir, plan, {}, after);
    ASSERT_EQ(run.status, 0) << tail_of(run.text);
    const double w = report_values(run.report, "w").at(0), m0 = report_values(run.report, "m0").at(0);
    const std::vector<double> h = report_values(run.report, "h"), end = report_values(run.report, "end");
    ASSERT_EQ(h.size(), static_cast<std::size_t>(n_sec)) << run.report;
    ASSERT_EQ(end.size(), 2u);
    ASSERT_GT(w, 0.0);
    double err_exp = 0.0, err_step = 0.0;
    for (int k = 100; k <= steps; k += 100) {
        const std::vector<double> c = report_values(run.report, "c" + std::to_string(k));
        ASSERT_EQ(c.size(), static_cast<std::size_t>(n_sec));
        for (int i = 1; i < n_sec; ++i) {
            const double closed = c0 * std::exp(-w * k * dt / h[i]);
            const double step = c0 * std::pow(1.0 + w * dt / h[i], -k);
            err_exp = std::max(err_exp, std::fabs(c[i] / closed - 1.0));
            err_step = std::max(err_step, std::fabs(c[i] / step - 1.0));
        }
    }
    std::cout << "pool: w " << w << " ft/s, h " << h[1] << " ft, w t / h " << w * steps * dt / h[1]
              << "; against the exponential " << err_exp << ", against the implicit step " << err_step
              << "; water " << end[0] / m0 << " + settled " << end[1] / m0 << " of the initial mass\n";
    EXPECT_LT(err_exp, 5e-3);
    EXPECT_LT(err_step, 1e-4);
    EXPECT_NEAR((end[0] + end[1]) / m0, 1.0, 1e-4);
    EXPECT_GT(end[1] / m0, 0.5);  // most of it has settled
}

namespace {

// The books of the reach in the child (tons, the run's classes): what entered the first
// section, the bed change of the first n sections, the load carried out of the last row and
// the load held in suspension; each after the second pass of a step.
struct Books {
    double in = 0.0, bed = 0.0, left = 0.0, held = 0.0;
    double residual() const { return in - bed - left - held; }
};
struct BooksRecord {
    int steps = 0;
    double store_before = 0.0;  // the store output's sum before the step's first pass (t)
    double store_worst = 0.0;   // largest difference of a step's store output from the first section's outflow (t)
    bool has_store = false;     // the store output of the first section was packed
    double left = 0.0;        // load carried out of the last row so far
    Books first, last;        // after the first step and at the end
    std::vector<double> in, out;  // cumulative mass in and out of each section at the end
};
BooksRecord books_rec;

// What the store output of the first section holds (tons, every class and time).
double store_sum() {
    double t = 0.0;
    for (const sed_qvx_out& loc : mod_sed::sed_qvx_out_a)
        for (long i = 1; i <= loc.value_a.extent(1); ++i)
            for (long j = 1; j <= loc.value_a.extent(2); ++j) t += loc.value_a(i, j);
    return t;
}

double class_sum(const Fixed1<float, 21>& a) {
    double t = 0.0;
    for (int32_t k = mod_sed::sed_con.class_first; k <= mod_sed::sed_con.class_last; ++k) t += a(k);
    return t;
}

Books books_now(int32_t n_sec) {
    const sed_con_rec& c = mod_sed::sed_con;
    Books b;
    b.in = class_sum(mod_sed::sed_xs_a(1).mass_in_cum_a);
    for (int32_t x = 1; x <= n_sec; ++x) b.bed += class_sum(mod_sed::sed_xs_a(x).mass_bed_change_cum_a);
    b.left = books_rec.left;
    const int32_t n = static_cast<int32_t>(skyseddata::areaxs.size());
    for (int32_t i = 1; i <= n; ++i)
        for (int32_t k = c.class_first; k <= c.class_last; ++k)
            b.held += static_cast<double>(skyseddata::getconcxs(i, k - c.class_first + 1)) * skyseddata::getvolumexs(i) *
                      mod_sed::unit_weight_lbs_a(k) / 2000.0;
    return b;
}

}  // namespace

// Case 3. Set-up: 6 sections 1000 ft apart, 50 ft wide, slope 0.0005, 200 cfs, 10 min steps for
// 6 h; a rating-curve load of 100 T/day of fine and medium sand (classes 9 and 10) at the head
// and a sand bed that the load and the flow exchange with (Engelund-Hansen, Thomas sorting);
// the solver switched on by movement code 2, then by the custom flag "SED_ADVEC" alone (the
// same run). Truth: the boundary load over the run, 100 T/day x 6 h = 25 tons. Checks (relative to 25 t):
//   what entered the first section = 25 t within 0.5% (a bed updated in both passes of a step
//   takes the load in twice);
//   what entered the second section = what left the first within 0.5% (the solver's boundary
//   row carries the first section's outflow on; passing the boundary load on beside it counts
//   that load twice);
//   load in = bed change of all sections + load carried out of the last row (at the step's
//   concentrations, those of the pass that changes the bed) + load held in suspension (over
//   the rows: concentration x the row's water volume), after the first step
//   and at the end of the run, within 1e-5 of 25 t. The first step is the hard one: the solver
//   starts with clear water, so its first pass (which sets the sources) erodes every section's
//   full capacity into suspension while the second (which changes the bed) sees the advected
//   load and erodes less; each row takes its concentration from what its section lets pass in
//   the second pass;
//   the store output of the first section (its clock moved on each step by the test, as the
//   increments of a run move it) takes each step's outflow once: within 1e-4 of 25 t a step.
TEST(UnsteadySedSuspended, BedChangesOncePerStepAndTheBooksClose) {
    std::vector<double> sand(22, 0.0);
    sand[10] = 0.7;  // class 9
    sand[11] = 0.3;  // class 10
    std::vector<double> low = sand, high = sand;
    low[0] = 1.0;
    low[1] = 100.0;
    high[0] = 10000.0;
    high[1] = 100.0;
    const int n_sec = 6;
    const json load{{"kind", "RC"}, {"river", "Silt Creek"}, {"reach", "Main"}, {"station", "5000"}, {"table", {low, high}}};
    json plan = sed_reach_plan(n_sec, 1000.0, 0.0005, {{"type", "flow_hydrograph"}, {"series", {{0, 200}, {7, 200}}}},
                               {{"type", "normal_depth"}, {"slope", 0.0005}}, 200.0, "10MIN", "01MAR2001,0600",
                               json::array({load}), false);
    plan["sediment"]["output"] = {{"store_locations", {{{"river", "Silt Creek"}, {"reach", "Main"}, {"station", "5000"}}}}};
    // The solver switched on by the movement code, then by the custom flag alone.
    for (const bool by_flag : {false, true}) {
        SCOPED_TRACE(by_flag ? "custom flag SED_ADVEC" : "movement code 2");
        if (by_flag) {
            plan["sediment"]["movement_code"] = 0;
            plan["custom_flags"] = json::array({"SED_ADVEC"});
        }
        TempDir dir;
        const auto before = [](std::ostream&) { books_rec = BooksRecord{}; };
        run_ops ops;
        // The store output's clock moved on every step, as the increments of a run do.
        ops.sed.sed_transport_init = [] {
            wep::sed_transport_init(mod_data::job_c_sav);
            sed_qvx_out_time(mod_sed::sed_con, mod_sed::sed_qvx_out_con);
        };
        ops.sed.sed_trans = [](bool is_pre_adv) {
            if (is_pre_adv) books_rec.store_before = store_sum();
            wep::sed_trans(mod_data::job_c_sav, is_pre_adv);
            if (is_pre_adv) return;
            // What the last row carried out in the step, at the step's concentrations (those
            // of the pass that changes the bed).
            const int32_t n = static_cast<int32_t>(skyseddata::areaxs.size());
            const sed_con_rec& c = mod_sed::sed_con;
            for (int32_t k = c.class_first; k <= c.class_last; ++k)
                books_rec.left += static_cast<double>(skyseddata::getconcxs(n, k - c.class_first + 1)) *
                                  skyseddata::getflowxs(n) * mod_sed::unit_weight_lbs_a(k) / 2000.0 * c.dt * 3600.0;
            const double packed = store_sum() - books_rec.store_before;
            if (packed != 0.0) books_rec.has_store = true;
            books_rec.store_worst = std::max(books_rec.store_worst,
                                             std::fabs(packed - class_sum(mod_sed::sed_xs_a(1).mass_out_a)));
            books_rec.last = books_now(n_sec);
            if (++books_rec.steps == 1) books_rec.first = books_rec.last;
        };
        const auto after = [](std::ostream& out) {
            out << "in";
            for (int32_t x = 1; x <= n_sec; ++x) out << ' ' << class_sum(mod_sed::sed_xs_a(x).mass_in_cum_a);
            out << "\nout";
            for (int32_t x = 1; x <= n_sec; ++x) out << ' ' << class_sum(mod_sed::sed_xs_a(x).mass_out_cum_a);
            const Books& f = books_rec.first;
            const Books& l = books_rec.last;
            out << "\nfirst " << f.in << ' ' << f.bed << ' ' << f.left << ' ' << f.held << "\nlast " << l.in << ' ' << l.bed
                << ' ' << l.left << ' ' << l.held << "\nsteps " << books_rec.steps << "\nstore " << books_rec.has_store
                << ' ' << books_rec.store_worst << '\n';
        };
        const ChildRun run = run_child(dir, plan, before, after, ops);
        ASSERT_EQ(run.status, 0) << tail_of(run.text);
        const std::vector<double> in = report_values(run.report, "in"), out = report_values(run.report, "out"),
                                  first = report_values(run.report, "first"), last = report_values(run.report, "last");
        ASSERT_EQ(in.size(), static_cast<std::size_t>(n_sec)) << run.report;
        ASSERT_EQ(first.size(), 4u) << run.report;
        ASSERT_EQ(last.size(), 4u) << run.report;
        const double load_t = 100.0 * 6.0 / 24.0;
        const double r_first = first[0] - first[1] - first[2] - first[3], r_last = last[0] - last[1] - last[2] - last[3];
        std::cout << "books: " << report_values(run.report, "steps").at(0) << " steps, in " << in[0] << " t; section 2 in "
                  << in[1] << " t, section 1 out " << out[0] << " t; bed " << last[1] << ", left " << last[2] << ", held "
                  << last[3] << "; residual after the first step " << r_first << " t, at the end " << r_last << " t\n";
        EXPECT_NEAR(in[0] / load_t, 1.0, 5e-3);
        EXPECT_NEAR(in[1] / load_t, out[0] / load_t, 5e-3);
        EXPECT_EQ(report_values(run.report, "steps").at(0), 36.0);  // the solver ran in every step
        const std::vector<double> store = report_values(run.report, "store");
        ASSERT_EQ(store.size(), 2u);
        EXPECT_EQ(store[0], 1.0);            // the store output of the first section was packed
        EXPECT_LT(store[1], 1e-4 * load_t);  // each step once: the outflow of its second pass
        EXPECT_NEAR((r_last - r_first) / load_t, 0.0, 1e-2);
        EXPECT_NEAR(r_first / load_t, 0.0, 1e-5);
        EXPECT_NEAR(r_last / load_t, 0.0, 1e-5);
    }
}

namespace {

// The concentration of class 1 and the flow at every row at the end of the run.
void write_conc_end(std::ostream& out) {
    write_rows(out);
    write_conc(out, "c", 1);
}

}  // namespace

// Case 4. Set-up: a network with a confluence, a split and a storage area: "Upper" (300 cfs,
// 8 sections) and "Trib" (100 cfs of clear water, 6 sections) join into "Middle" (8 sections),
// which splits into "Lower" (normal depth end) and "Side", which ends in a large pond; sections
// 800 ft apart, 3 min steps for 3 h at steady inflows. A rating-curve load of 100 T/day of clay
// enters at the head of "Upper"; every section passes its load through (no bed exchange). The
// tributary is listed first, so that every reach is fed only by reaches listed before it.
// Truth: the balance of the class at the junctions at steady state: below the confluence the
// flux-weighted mix, c = Q_upper c_upper / Q_middle; below the split both branches at the
// concentration above it, and the flux leaving the split is the flux entering it. Checks at the
// end of the run, relative: each 1%.
TEST(UnsteadySedSuspended, JunctionsMixAndDivideTheLoad) {
    const Channel ch{40.0, 1.0, 0.035, manning_us, g_us};
    auto xs = [&](int count, double inv) { return prismatic_sections(ch, count, 800.0, inv, 0.0008, 25.0); };
    auto reach = [](const std::string& name, const json& sections, const json& up, const json& down, double q) {
        return json{{"name", name}, {"initial_flow", q}, {"cross_sections", sections}, {"upstream", up}, {"downstream", down}};
    };
    const json join{{"type", "junction"}, {"name", "Join"}}, split{{"type", "junction"}, {"name", "Split"}};
    const json up_flow{{"type", "flow_hydrograph"}, {"series", {{0, 300}, {5, 300}}}};
    const json trib_flow{{"type", "flow_hydrograph"}, {"series", {{0, 100}, {5, 100}}}};
    const double drop = 0.0008 * 800 * 8;
    json rivers = json::array(
        {json{{"name", "Trib"}, {"reaches", {reach("Trib", xs(6, 110.0), trib_flow, join, 100)}}},
         json{{"name", "Main"},
              {"reaches",
               {reach("Upper", xs(8, 110.0), up_flow, join, 300), reach("Middle", xs(8, 110.0 - drop), join, split, 400),
                reach("Lower", xs(8, 110.0 - 2 * drop), split, json{{"type", "normal_depth"}, {"slope", 0.0008}}, 250)}}},
         json{{"name", "Side"},
              {"reaches", {reach("Side", xs(6, 110.0 - 2 * drop), split, json{{"type", "storage_area"}, {"name", "Pond"}}, 150)}}}});
    json secs = json::array();
    for (const json& r : rivers)
        for (const json& rc : r["reaches"])
            for (const json& x : rc["cross_sections"])
                secs.push_back(json{{"river", r["name"]}, {"reach", rc["name"]}, {"station", x["station"]},
                                    {"bottom", {{"max_depth", 1}}},
                                    {"base_gradation", {0, 0, 0, 0, 0, 0, 0, 0, 50, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100}},
                                    {"pass_through", true}});
    std::vector<double> clay(22, 0.0);
    clay[2] = 1.0;
    std::vector<double> low = clay, high = clay;
    low[0] = 1.0;
    low[1] = 100.0;
    high[0] = 10000.0;
    high[1] = 100.0;
    const json load{{"kind", "RC"}, {"river", "Main"}, {"reach", "Upper"}, {"station", "5600"}, {"table", {low, high}}};
    json plan{{"units", "us"}, {"stem", "net"}, {"rivers", rivers}};
    plan["junctions"] = json::array({json{{"name", "Join"}, {"length", 100}}, json{{"name", "Split"}, {"length", 100}}});
    plan["storage_areas"] =
        json::array({json{{"name", "Pond"}, {"area", 2.0e7}, {"min_elevation", 80.0}, {"initial_elevation", 98.0}}});
    plan["simulation"] = json{{"start", "01JAN2001,0000"}, {"end", "01JAN2001,0300"}, {"interval", "3MIN"}};
    plan["sediment"] = json{{"run", "unsteady"},           {"movement_code", 2}, {"transport_function", "Engelund-Hansen"},
                            {"cross_sections", secs},      {"loads", json::array({load})}};
    TempDir dir;
    const ChildRun run = run_child(dir, plan, {}, write_conc_end);
    ASSERT_TRUE(test::is_finished(run.status)) << tail_of(run.text);
    const std::vector<double> q = report_values(run.report, "q"), c = report_values(run.report, "c");
    ASSERT_EQ(c.size(), 36u) << run.report;
    // Rows: Trib 1-6, Upper 7-14, Middle 15-22, Lower 23-30, Side 31-36.
    const auto flux = [&](int row) { return q[row - 1] * c[row - 1]; };
    const double mix = flux(14) / q[14];
    std::cout << "junctions: upper " << c[13] << ", middle " << c[14] << " (mix " << mix << "), lower " << c[22]
              << ", side " << c[30] << "; flux above the split " << flux(22) << ", below " << flux(23) + flux(31) << '\n';
    ASSERT_GT(c[13], 0.0);
    EXPECT_NEAR(c[5], 0.0, 1e-12);  // the tributary is clear
    EXPECT_REL(c[14], mix, 1e-2);
    EXPECT_REL(c[21], mix, 1e-2);
    EXPECT_REL(c[22], c[21], 1e-2);
    EXPECT_REL(c[30], c[21], 1e-2);
    EXPECT_REL(flux(23) + flux(31), flux(22), 1e-2);
}
