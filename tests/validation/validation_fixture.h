// Shared pieces of the end-to-end validation cases: building a plan with the plan
// builder into a directory that outlives the run (so its HDF5 results can be read
// back), running it as the program entry does, and independent hydraulics of
// prismatic channels (Manning's normal depth, a gradually-varied-flow integration).
//
// A run's 2D areas: RunResult::areas holds them as the run left them. A test that reads
// them while the run goes on (from a step's callback) hands the run its own holder
// (Areas2D), which the run fills at its job start.
#pragma once

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <hdf5.h>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/run_stop.h"
#include "coupling/q2d_run.h"
#include "input/read_siz.h"
#include "model_services/file_set.h"
#include "network/network_properties.h"
#include "planbuilder/plan_writer.h"
#include "run/run_sequence.h"
#include "run/run_ops.h"
#include "state/gates_breaches.h"
#include "state/inline_structure.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "services/unit_table.h"
#include "test_util.h"

namespace wep::test::validation {

using ::wep::test::TempDir;

constexpr double manning_us = 1.48592;  // the engine's Manning constant in US units (ft^(1/3)/s)
constexpr double g_us = 32.174;         // ft/s2

// The holder of a run's 2D areas (empty in a plan without them).
using Areas2D = std::shared_ptr<q2d_run>;

struct RunResult {
    int status = -1;
    std::string text;
    planbuilder::PlanFileNames files;
    std::string hdf_path;  // the plan HDF5 file that holds the results
    Areas2D areas;         // the run's 2D areas as the run left them
};

// Runs the plan already built into dir (its file names in files) through the program's run
// sequence, with the run's calls into the network, steady profile and output taken from
// ops. A stop of the run fails the calling test, unless may_stop: the status is then the
// exit status the stop carries, as the program entry returns it. The run's 2D areas go
// into *areas when given (so that a callback can read them during the run).
RunResult run_built_plan(const TempDir& dir, const planbuilder::PlanFileNames& files, bool may_stop = false,
                         const run_ops& ops = run_ops(), Areas2D* areas = nullptr);

// Builds desc into dir and runs it through the program's run sequence (the run's calls from
// ops, its 2D areas as above).
RunResult run_plan_in(const TempDir& dir, const nlohmann::json& desc, const run_ops& ops = run_ops(),
                      Areas2D* areas = nullptr);

// Runs desc with the run's calls from ops and calls after_step after every accepted step
// (the stages, flows and states of the network are then the step-end values); the run's 2D
// areas as above.
RunResult run_with_steps(const TempDir& dir, const nlohmann::json& desc, const std::function<void()>& after_step,
                         run_ops ops = run_ops(), Areas2D* areas = nullptr);

// The same with the run's own calls, the run's 2D areas into *areas.
RunResult run_built_plan(const TempDir& dir, const planbuilder::PlanFileNames& files, bool may_stop,
                         Areas2D* areas);
RunResult run_plan_in(const TempDir& dir, const nlohmann::json& desc, Areas2D* areas);

// The count of a run's time steps that ended at the iteration limit, as its closing lines
// give it ("N of M time steps ended at the iteration limit"), "0" where no line says so.
std::string steps_at_limit_text(const std::string& text);
// The same as two counts: at_limit of the run's steps ended at the iteration limit (both 0
// where no line says so); false where the line does not read "N of M".
bool steps_at_limit_counts(const std::string& text, int& at_limit, int& steps);
RunResult run_with_steps(const TempDir& dir, const nlohmann::json& desc, const std::function<void()>& after_step,
                         Areas2D* areas);

constexpr double sqft_per_acre = 43560.0;

// The whole run's water balance after a run of the network beside 2D areas that gained dv_2d
// (ft3): what entered the reaches less what left them, less the change of the water stored in
// the reaches and dv_2d, over what entered (the run's volume accounting, cvol_act).
double whole_run_balance(double dv_2d);

// The water in the reaches now, from their own volume tables (acre-ft), whatever the run's
// accounting counts.
double river_volume_af();

// A short rectangular reach with a steady flow and a normal-depth end: the plan builder
// needs a river; it takes no part in storage-area cases.
nlohmann::json side_river(double q);

// The last n characters of a text, for failure messages.
std::string tail_of(const std::string& t, std::size_t n = 3000);

// Reading results back through the HDF5 library (not through the engine's writer).
float h5_attr_float(const std::string& file, const std::string& object, const std::string& name);

// A text attribute, trailing blanks and NULs removed; empty when it cannot be read.
std::string h5_attr_text(const std::string& file, const std::string& object, const std::string& name);

// A 1-D or 2-D dataset as doubles in file order (rows of cols values); dims gets the shape.
std::vector<double> h5_dataset(const std::string& file, const std::string& path, std::vector<hsize_t>& dims);

// The first and the last row of a (times, n) dataset; both empty unless it has rank 2 and
// at least one row.
std::pair<std::vector<double>, std::vector<double>> h5_first_last_rows(const std::string& file,
                                                                       const std::string& path);

// A prismatic trapezoidal channel (a rectangle when z = 0) in any consistent units.
struct Channel {
    double b = 0.0;      // bottom width
    double z = 0.0;      // side slope, horizontal per vertical
    double n = 0.03;     // Manning's n
    double k = manning_us;
    double g = g_us;
    double area(double y) const { return (b + z * y) * y; }
    double top(double y) const { return b + 2.0 * z * y; }
    double perimeter(double y) const { return b + 2.0 * y * std::sqrt(1.0 + z * z); }
    double conveyance(double y) const {
        const double a = area(y);
        return k / n * a * std::pow(a / perimeter(y), 2.0 / 3.0);
    }
    // Friction slope of a flow q at depth y.
    double sf(double q, double y) const {
        const double kk = conveyance(y);
        return q * q / (kk * kk);
    }
    // Depth at which the channel carries q at bed slope s (bisection).
    double normal_depth(double q, double s) const {
        double lo = 1e-4, hi = 200.0;
        for (int i = 0; i < 200; ++i) {
            const double mid = 0.5 * (lo + hi);
            (conveyance(mid) * std::sqrt(s) < q ? lo : hi) = mid;
        }
        return 0.5 * (lo + hi);
    }
    // Depth upstream after a distance L of a subcritical profile that has depth y_ds at
    // its downstream end, by fourth-order Runge-Kutta on dy/dx = (S0 - Sf)/(1 - Fr^2)
    // integrated upstream in steps of at most 1 length unit.
    double gvf_upstream(double q, double s0, double y_ds, double length) const {
        auto dydx = [&](double y) {
            const double a = area(y);
            const double fr2 = q * q * top(y) / (g * a * a * a);
            return (s0 - sf(q, y)) / (1.0 - fr2);
        };
        const int steps = std::max(1, static_cast<int>(std::ceil(length)));
        const double h = -length / steps;  // moving upstream: x decreases
        double y = y_ds;
        for (int i = 0; i < steps; ++i) {
            const double k1 = dydx(y), k2 = dydx(y + 0.5 * h * k1), k3 = dydx(y + 0.5 * h * k2),
                         k4 = dydx(y + h * k3);
            y += h / 6.0 * (k1 + 2.0 * k2 + 2.0 * k3 + k4);
        }
        return y;
    }
};

// A reach of equally spaced prismatic sections, upstream first, stations counting down.
nlohmann::json prismatic_sections(const Channel& c, int count, double spacing, double invert_up, double slope,
                                  double height);

// Reach "Main" of the lateral-structure plans: 9 rectangular sections 50 ft wide (n 0.03)
// 400 ft apart, stations 3200 .. 0, invert 100 ft at the top, slope 0.001, the flow series
// inflow (its first flow the starting flow) at its head and normal depth at its end.
nlohmann::json spill_reach(const nlohmann::json& inflow);

// A rectangular reach of 9 sections 400 ft apart (stations 3200 .. 0, invert 100 ft at the
// top, slope 0.001) with a flood hydrograph at its head and a normal-depth end; a lateral weir
// at station 1800 (crest of weir_len ft at `crest`, between the sections at 2000 and 1600)
// spills into "Floodplain", a 2000 x 1000 ft area of 100 ft cells on flat ground at `ground`,
// whose west side between y = 600 and y = 400 is the structure's tailwater line; with `stage`
// the structure gives that line a stage instead of a flow.
nlohmann::json spill_2d_plan(double weir_c, double weir_len, double crest, double ground, bool stage);

// A levee 200 ft long along "Main" at station 1800 (between the sections at 2000 and 1600)
// whose breach, centred on the crest, is triggered at a stage and grows linearly.
struct LeveeBreach {
    double top = 108.0, trigger = 104.0;
    double width_final = 40.0, bottom_final = 100.0, slope = 1.0, form_time = 1.0;
    // A simple start grown by velocity rates (ft/h, the same at any velocity) from its starting
    // width (ft) once water flows over its window; 0: the linear growth over the formation time.
    double rate_down = 0.0, rate_wide = 0.0, width_start = 1.0;
    // The opening t hours after the start: by the velocity rates, or the linear growth at the
    // rate that cuts the larger dimension within the formation time.
    std::pair<double, double> opening(double t) const {
        if (rate_down > 0.0)
            return {std::max(bottom_final, top - rate_down * t), std::min(width_final, width_start + rate_wide * t)};
        if (t >= form_time) return {bottom_final, width_final};
        const double cut = std::max(top - bottom_final, width_final) / form_time * t;
        return {std::max(bottom_final, top - cut), std::min(width_final, cut)};
    }
    // The largest difference (ft) of the opening of breach record b and of the structure's
    // breach block from the growth, at the end of the step of dt hours in which b last grew
    // (the full linear opening from the end of the formation time on): bottom, width, slopes.
    double opening_error(const levee_breach_con& b, const breach_i& block, double dt) const {
        const auto [bottom, width] = rate_down <= 0.0 && b.time_update >= b.time_start + form_time - 1e-4
                                         ? std::pair{bottom_final, width_final}
                                         : opening(b.time_update - b.time_start + dt);
        double worst = 0.0;
        for (const double e : {b.bottom - bottom, b.width - width, block.elev - bottom, block.width - width,
                               b.slope_l - slope, block.ss_right - slope})
            worst = std::max(worst, std::fabs(e));
        return worst;
    }
    // The breach of the plan builder's description, centred at station `center`.
    nlohmann::json breach(double center) const {
        nlohmann::json b{{"center_station", center},
                         {"final_width", width_final},
                         {"final_bottom", bottom_final},
                         {"side_slopes", {slope, slope}},
                         {"form_time", form_time},
                         {"trigger", {{"elevation", trigger}}}};
        if (rate_down > 0.0) {
            b["method"] = 1;
            b["velocity_rates"] = {{"downcutting", {{0, rate_down}, {100, rate_down}}},
                                   {"widening", {{0, rate_wide}, {100, rate_wide}}}};
        }
        return b;
    }
};

// The levee as a lateral structure spilling into `to`; `extra` adds the tailwater's keys.
nlohmann::json levee_structure(const LeveeBreach& lv, const std::string& to,
                               const nlohmann::json& extra = nlohmann::json::object());

}  // namespace wep::test::validation
