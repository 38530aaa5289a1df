// Validation of the unsteady 1D network through critical depth: steady flows that pass from
// subcritical to supercritical over a crest or a steepening bed, with and without a hydraulic
// jump below, run from the engine's own starting profile at constant inflow until they settle.
// Plans in metric units (the builder converts them to the engine's feet and cfs).
//
// The plans:
//  - A bump: a rectangle 1 m wide, 25 m long, bed z = 0.2 - 0.05 (x - 10)^2 m for 8 < x < 12
//    (0 elsewhere), Manning's n 0.001, sections 0.625 m and 2.5 m apart: subcritical (4.42 m3/s,
//    2 m deep at the end), transcritical (1.53 m3/s, normal depth at a supercritical end) and
//    with a jump on the lee side (0.18 m3/s, 0.33 m deep at the end).
//  - Smooth channels: a rectangle 10 m wide, n 0.033, 20 m3/s (2 m3/s per metre), 100 m and
//    1000 m long, whose bed is built from a chosen depth profile h(x) through the steady
//    momentum equation, S0 = Sf(h) + (1 - Fr^2) dh/dx: mild to steep (h falling through
//    critical depth at mid-length), and mild to steep to a jump at 0.7 L followed by a mild
//    stretch (the depth after the jump the sequent depth of the one before it).
// Each with and without the mixed-flow option of the starting profile. No contraction or
// expansion losses (the truth has none); property tables of 400 rows up to the walls; steps of
// 1 s over 12 minutes (bump), 2 s over 30 minutes (100 m) and 10 s over 2 hours (1000 m).
// From the engine's own starting profile the 1000 m channels at 10 m spacing end their first
// steps at the iteration limit while points ahead of the steepening flow are marked as
// ahead of a wetting front: those steps may carry no unbalanced water into the next.
//
// Truth, from the section properties alone: for the bump the total head integrated with the
// friction slope along the channel in steps of 1 mm, from the end's depth (subcritical) or
// from the critical point (where the bed slope equals the friction slope at critical depth),
// upstream on the subcritical branch and downstream on the supercritical one; the jump where
// the specific forces of the supercritical branch and of the subcritical branch integrated up
// from the end are equal. For the smooth channels the chosen depth profile.
//
// Norms, at the end of the run: every depth within 2 % of the truth except within two sections
// of the jump; the jump (the first section below the critical point nearer to the subcritical
// branch than to the supercritical one) within two sections of the truth's; every flow within
// 1 % of the inflow. The starting profile is printed beside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <ostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "test_util.h"
#include "validation/validation_fixture.h"

namespace wep::transcritical_validation {
namespace {

using nlohmann::json;

constexpr double ft = 0.3048;             // m per ft
constexpr double g = 32.174 * ft;         // the engine's gravity, m/s2
constexpr double manning_si = 1.486 / 1.4859;  // the engine's Manning constant in metric units

// A rectangle of width b, Manning's n.
struct Rect {
    double b = 1.0, n = 0.001;
    double area(double y) const { return b * y; }
    double conveyance(double y) const {
        const double a = b * y;
        return manning_si / n * a * std::pow(a / (b + 2.0 * y), 2.0 / 3.0);
    }
    double sf(double q, double y) const { return std::pow(q / conveyance(y), 2.0); }
    double energy(double q, double y) const { return y + q * q / (2.0 * g * area(y) * area(y)); }
    double force(double q, double y) const { return q * q / (g * area(y)) + b * y * y / 2.0; }
    double critical(double q) const { return std::cbrt(q * q / (g * b * b)); }
    // The depth of specific energy e on the subcritical (sub) or supercritical branch.
    double depth_of_energy(double q, double e, bool sub) const {
        const double yc = critical(q);
        if (e <= energy(q, yc)) return yc;
        double lo = sub ? yc : 1e-6, hi = sub ? e : yc;
        for (int i = 0; i < 100; ++i) {
            const double m = 0.5 * (lo + hi);
            ((energy(q, m) > e) == sub ? hi : lo) = m;
        }
        return 0.5 * (lo + hi);
    }
    // The sequent depth of y on the other branch (equal specific force).
    double sequent(double q, double y) const {
        const double fr2 = q * q / (g * b * b * y * y * y);
        return 0.5 * y * (std::sqrt(1.0 + 8.0 * fr2) - 1.0);
    }
};

// A steady case: the channel, its sections (x downstream from the head, bed), the flow, the
// truth at the sections and the end condition.
struct Case {
    std::string name;
    Rect ch;
    double q = 0.0;
    std::vector<double> x, zb, truth;
    int jump = -1;          // first section below the truth's jump (-1: none)
    int critical = -1;      // last section above the truth's critical point (-1: none)
    std::vector<double> sub, sup;  // the two branches at the sections (for locating a jump)
    json downstream;
    double walls = 1.0;     // wall height above each invert (m)
    double hours = 0.2;     // length of the run
    std::string interval = "1SEC";
    bool mixed = false;
};

// Bed of the bump at x.
double bump_bed(double x) { return (x > 8.0 && x < 12.0) ? 0.2 - 0.05 * (x - 10.0) * (x - 10.0) : 0.0; }

// Depths of the bump along x at q: subcritical from the end depth y_end (y_end > 0), else
// transcritical through the critical point near the crest, with the jump to the subcritical
// branch from y_end where y_end is given negative (its magnitude the end depth).
void bump_truth(Case& c, double y_end, bool jump) {
    const Rect& ch = c.ch;
    const double q = c.q, len = 25.0, h = 1e-3;
    const int n = static_cast<int>(std::lround(len / h));
    // subcritical branch from the end, upstream: H(x) = H(x + h) + Sf h
    std::vector<double> sub(static_cast<std::size_t>(n) + 1, 0.0);
    const auto at = [h](int k) { return k * h; };
    if (y_end > 0.0) {
        double hd = bump_bed(len) + ch.energy(q, y_end);
        double y = y_end;
        sub[static_cast<std::size_t>(n)] = y;
        for (int k = n - 1; k >= 0; --k) {
            // midpoint friction
            const double ym = ch.depth_of_energy(q, hd + 0.5 * h * ch.sf(q, y) - bump_bed(at(k) + 0.5 * h), true);
            hd += h * ch.sf(q, ym);
            y = ch.depth_of_energy(q, hd - bump_bed(at(k)), true);
            sub[static_cast<std::size_t>(k)] = y;
        }
    }
    // the critical point: bed slope -dz/dx = 0.1 (x - 10) equal to Sf at critical depth
    const double yc = ch.critical(q);
    const double xc = 10.0 + ch.sf(q, yc) / 0.1;
    const double hc = bump_bed(xc) + 1.5 * yc;
    std::vector<double> crit_branch(static_cast<std::size_t>(n) + 1, 0.0);
    {
        // from xc upstream on the subcritical branch, downstream on the supercritical one
        const int kc = static_cast<int>(std::floor(xc / h));
        double hd = hc, y = yc;
        for (int k = kc; k >= 0; --k) {
            const double dx = (k == kc) ? xc - at(k) : h;
            hd += dx * ch.sf(q, y);
            y = ch.depth_of_energy(q, hd - bump_bed(at(k)), true);
            crit_branch[static_cast<std::size_t>(k)] = y;
        }
        hd = hc;
        y = yc;
        for (int k = kc + 1; k <= n; ++k) {
            const double dx = (k == kc + 1) ? at(k) - xc : h;
            hd -= dx * ch.sf(q, y);
            y = ch.depth_of_energy(q, hd - bump_bed(at(k)), false);
            crit_branch[static_cast<std::size_t>(k)] = y;
        }
    }
    c.truth.clear();
    c.sub.clear();
    c.sup.clear();
    double x_jump = 1e30;
    if (jump) {
        for (int k = static_cast<int>(xc / h) + 1; k <= n; ++k)
            if (ch.force(q, crit_branch[static_cast<std::size_t>(k)]) <= ch.force(q, sub[static_cast<std::size_t>(k)])) {
                x_jump = at(k);
                break;
            }
    }
    for (std::size_t i = 0; i < c.x.size(); ++i) {
        const int k = static_cast<int>(std::lround(c.x[i] / h));
        double y;
        if (!jump && y_end > 0.0)
            y = sub[static_cast<std::size_t>(k)];
        else if (c.x[i] < x_jump)
            y = crit_branch[static_cast<std::size_t>(k)];
        else
            y = sub[static_cast<std::size_t>(k)];
        c.truth.push_back(y);
        if (jump) {
            c.sub.push_back(sub[static_cast<std::size_t>(k)]);
            c.sup.push_back(crit_branch[static_cast<std::size_t>(k)]);
            if (c.jump < 0 && c.x[i] >= x_jump) c.jump = static_cast<int>(i);
        }
        if (y_end <= 0.0 || jump)
            if (c.x[i] < xc) c.critical = static_cast<int>(i);
    }
}

Case bump_case(const std::string& kind, double dx) {
    Case c;
    c.ch = Rect{1.0, 0.001};
    const int n = static_cast<int>(std::lround(25.0 / dx));
    for (int i = 0; i <= n; ++i) {
        c.x.push_back(i * dx);
        c.zb.push_back(bump_bed(i * dx));
    }
    char name[64];
    std::snprintf(name, sizeof name, "bump_%s_%gm", kind.c_str(), dx);
    c.name = name;
    if (kind == "subcritical") {
        c.q = 4.42;
        bump_truth(c, 2.0, false);
        c.downstream = {{"type", "stage_hydrograph"}, {"series", {{0, 2.0}, {1, 2.0}}}};
        c.walls = 3.0;
    } else if (kind == "transcritical") {
        c.q = 1.53;
        bump_truth(c, -1.0, false);
        c.downstream = {{"type", "normal_depth"}, {"slope", c.ch.sf(c.q, c.truth.back())}};
        c.walls = 1.0;
    } else {
        c.q = 0.18;
        bump_truth(c, 0.33, true);
        c.downstream = {{"type", "stage_hydrograph"}, {"series", {{0, 0.33}, {1, 0.33}}}};
        c.walls = 0.6;
    }
    return c;
}

// A smooth channel of length len at spacing dx, its depth profile h(x) (and h'(x)); the jump
// at x_jump (none when above len): the bed from S0 = Sf + (1 - Fr^2) h' integrated by
// Simpson's rule between the sections, 0 at the end.
Case smooth_case(const std::string& name, double len, double dx, bool with_jump) {
    Case c;
    c.name = name;
    c.ch = Rect{10.0, 0.033};
    c.q = 20.0;
    const double hc = c.ch.critical(c.q);
    const double xj = with_jump ? 0.7 * len : 1e30;
    const double h1j = hc * (1.0 - std::tanh(3.0 * (0.7 - 0.5)) / 3.0);
    const double h2j = c.ch.sequent(c.q, h1j);
    const auto depth = [&](double x) {
        if (x < xj) return hc * (1.0 - std::tanh(3.0 * (x / len - 0.5)) / 3.0);
        return h2j + 0.1 * hc * (x - xj) / (len - xj);
    };
    const auto slope_of_depth = [&](double x) {
        if (x < xj) {
            const double t = std::tanh(3.0 * (x / len - 0.5));
            return -hc * (1.0 - t * t) / len;
        }
        return 0.1 * hc / (len - xj);
    };
    const auto bed_slope = [&](double x) {
        const double y = depth(x);
        const double fr2 = c.q * c.q / (g * c.ch.b * c.ch.b * y * y * y);
        return c.ch.sf(c.q, y) + (1.0 - fr2) * slope_of_depth(x);
    };
    const int n = static_cast<int>(std::lround(len / dx));
    for (int i = 0; i <= n; ++i) c.x.push_back(i * dx);
    c.zb.assign(c.x.size(), 0.0);
    for (int i = n - 1; i >= 0; --i) {
        // the fall over [x_i, x_i+1], split at the jump
        double a = c.x[static_cast<std::size_t>(i)], b = c.x[static_cast<std::size_t>(i) + 1], fall = 0.0;
        std::vector<std::pair<double, double>> parts;
        if (a < xj && b > xj) parts = {{a, xj - 1e-9}, {xj, b}};
        else parts = {{a, b}};
        for (auto [p, r] : parts) {
            const int m = 200;
            const double hh = (r - p) / m;
            double s = bed_slope(p) + bed_slope(r);
            for (int k = 1; k < m; ++k) s += (k % 2 ? 4.0 : 2.0) * bed_slope(p + k * hh);
            fall += s * hh / 3.0;
        }
        c.zb[static_cast<std::size_t>(i)] = c.zb[static_cast<std::size_t>(i) + 1] + fall;
    }
    for (std::size_t i = 0; i < c.x.size(); ++i) {
        c.truth.push_back(depth(c.x[i]));
        if (c.x[i] < 0.5 * len) c.critical = static_cast<int>(i);
        if (with_jump) {
            c.sup.push_back(c.x[i] < xj ? depth(c.x[i]) : c.ch.sequent(c.q, depth(c.x[i])));
            c.sub.push_back(c.x[i] < xj ? c.ch.sequent(c.q, depth(c.x[i])) : depth(c.x[i]));
            if (c.jump < 0 && c.x[i] >= xj) c.jump = static_cast<int>(i);
        }
    }
    const double y_end = c.truth.back();
    if (with_jump)
        c.downstream = {{"type", "stage_hydrograph"}, {"series", {{0, y_end}, {10, y_end}}}};
    else
        c.downstream = {{"type", "normal_depth"}, {"slope", c.ch.sf(c.q, y_end)}};
    c.walls = 3.0;
    c.hours = len > 500.0 ? 2.0 : 0.5;
    c.interval = len > 500.0 ? "10SEC" : "2SEC";
    return c;
}

std::string station_text(double s) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.3f", s);
    std::string t = buf;
    while (t.back() == '0') t.pop_back();
    if (t.back() == '.') t.pop_back();
    return t;
}

json plan_of(const Case& c) {
    json xs = json::array();
    const double end = c.x.back();
    for (std::size_t i = 0; i < c.x.size(); ++i) {
        const double len = i + 1 < c.x.size() ? c.x[i + 1] - c.x[i] : 0.0;
        xs.push_back(json{{"station", station_text(end - c.x[i])},
                          {"shape", {{"type", "rectangle"}, {"width", c.ch.b}, {"height", c.walls}, {"invert", c.zb[i]}}},
                          {"n", {c.ch.n, c.ch.n, c.ch.n}},
                          {"contraction", 0.0},
                          {"expansion", 0.0},
                          {"lengths", {len, len, len}}});
    }
    const double hrs = c.hours;
    json sim{{"start", "01MAR2001,0000"}, {"end", "01MAR2001,0000"}, {"interval", c.interval}, {"mapping_output", "1HOUR"}};
    {
        const int minutes = static_cast<int>(std::lround(hrs * 60.0));
        char e[32];
        std::snprintf(e, sizeof e, "01MAR2001,%02d%02d", minutes / 60, minutes % 60);
        sim["end"] = e;
    }
    if (c.mixed) sim["mixed_regime"] = true;
    json reach{{"name", "R"},
               {"initial_flow", c.q},
               {"cross_sections", xs},
               {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, c.q}, {hrs + 1.0, c.q}}}}},
               {"downstream", c.downstream}};
    json down = c.downstream;
    if (down["type"] == "stage_hydrograph") {
        const double y = down["series"][0][1];
        reach["downstream"] = {{"type", "stage_hydrograph"}, {"series", {{0, c.zb.back() + y}, {hrs + 1.0, c.zb.back() + y}}}};
    }
    return json{{"units", "metric"},
                {"rivers", {{{"name", "Main"}, {"reaches", {reach}}}}},
                {"table", {{"rows", 400}, {"height", c.walls}}},
                {"simulation", sim}};
}

struct Outcome {
    std::vector<double> start, end, flow;
    int status = -1;
    std::string text;
};

Outcome run(const Case& c) {
    Outcome o;
    auto read = [](std::vector<double>& d, std::vector<double>* q) {
        d.clear();
        if (q) q->clear();
        for (int32_t k = mod_cbnd::nodeu(1); k <= mod_cbnd::noded(1); ++k) {
            d.push_back((mod_ccomp::z(k) - mod_data::cvar_xs_a(k).z_min) * ft);
            if (q) q->push_back(mod_ccomp::q(k) * ft * ft * ft);
        }
    };
    run_ops ops;
    ops.icond_end = [orig = ops.icond_end, &o, &read] {
        orig();
        read(o.start, nullptr);
    };
    test::TempDir dir;
    const test::validation::RunResult r = test::validation::run_with_steps(dir, plan_of(c), [&] { read(o.end, &o.flow); }, ops);
    o.status = r.status;
    o.text = r.text;
    return o;
}

// The first section below the critical point whose depth lies nearer the subcritical branch,
// among the sections where the two branches differ by more than 5 % (next to the critical point
// they meet).
int jump_of(const Case& c, const std::vector<double>& d) {
    for (std::size_t i = static_cast<std::size_t>(std::max(c.critical, 0)); i < d.size(); ++i)
        if (c.sub[i] > 1.05 * c.sup[i] && std::fabs(d[i] - c.sub[i]) < std::fabs(d[i] - c.sup[i])) return static_cast<int>(i);
    return -1;
}

std::vector<Case> cases() {
    std::vector<Case> v;
    for (const char* kind : {"subcritical", "transcritical", "jump"})
        for (double dx : {0.625, 2.5}) v.push_back(bump_case(kind, dx));
    for (double len : {100.0, 1000.0}) {
        const std::vector<double> spacings = len < 500.0 ? std::vector<double>{2.5, 10.0} : std::vector<double>{10.0, 25.0};
        for (double dx : spacings)
            for (bool jump : {false, true}) {
                char name[64];
                std::snprintf(name, sizeof name, "smooth_%s_%gm_at_%gm", jump ? "steep_jump" : "mild_steep", len, dx);
                v.push_back(smooth_case(name, len, dx, jump));
            }
    }
    std::vector<Case> all;
    for (Case& c : v) {
        all.push_back(c);
        c.mixed = true;
        c.name += "_mixed";
        all.push_back(c);
    }
    return all;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Transcritical : public ::testing::TestWithParam<Case> {};

TEST_P(Transcritical, SettlesToTheSteadyProfile) {
    const Case& c = GetParam();
    const Outcome o = run(c);
    // the profile is checked here; a run whose books or steps failed finishes with errors
    ASSERT_TRUE(test::is_finished(o.status)) << test::validation::tail_of(o.text);
    ASSERT_EQ(o.end.size(), c.truth.size());
    double worst = 0.0, worst_start = 0.0, worst_q = 0.0;
    int at = -1;
    for (std::size_t i = 0; i < c.truth.size(); ++i) {
        worst_q = std::max(worst_q, std::fabs(o.flow[i] / c.q - 1.0));
        const double e_start = std::fabs(o.start[i] / c.truth[i] - 1.0);
        const double e = std::fabs(o.end[i] / c.truth[i] - 1.0);
        if (c.jump >= 0 && std::abs(static_cast<int>(i) - c.jump) <= 2) continue;
        worst_start = std::max(worst_start, e_start);
        if (e > worst) {
            worst = e;
            at = static_cast<int>(i);
        }
    }
    const int jump = c.jump >= 0 ? jump_of(c, o.end) : -1;
    std::printf("%-36s depths within %.2f %% (section %d; start %.2f %%), flows within %.3f %%, jump at section %d "
                "against %d\n",
                c.name.c_str(), 100.0 * worst, at, 100.0 * worst_start, 100.0 * worst_q, jump, c.jump);
    if (worst > 0.02) {
        for (std::size_t i = 0; i < c.truth.size(); ++i)
            std::printf("  %3zu x %8.3f bed %7.4f truth %7.4f start %7.4f end %7.4f\n", i, c.x[i], c.zb[i], c.truth[i],
                        o.start[i], o.end[i]);
    }
    EXPECT_LT(worst, 0.02);
    EXPECT_LT(worst_q, 0.01);
    if (c.jump >= 0) {
        EXPECT_LE(std::abs(jump - c.jump), 2);
    }
}

std::string case_name(const ::testing::TestParamInfo<Case>& i) {
    std::string n = i.param.name;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Table, Transcritical, ::testing::ValuesIn(cases()), case_name);

}  // namespace
}  // namespace wep::transcritical_validation
