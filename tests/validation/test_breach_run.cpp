// End-to-end validation of structure breaches in unsteady runs.
//   Inline dam: a reservoir (a 1000 ft wide, flat reach 3000 ft long with its bed at 100 ft)
//   lies behind an inline dam whose top is at 120 ft, with a 50 ft spillway at 115 ft. A
//   flood raises the pool to the trigger stage (118 ft); the breach then opens by the growth
//   model along a progression curve towards a 60 ft wide, vertical-walled notch down to
//   105 ft within an hour. Checked:
//     - after every step the breach bottom and width equal the progression evaluated here
//       (rates from the final opening and the formation time, the curve interpolated
//       linearly, the record's start time), within 0.001 ft;
//     - the run's volume error stays below 0.01% of the inflow volume;
//     - the peak outflow lies within 5% of an independent level-pool routing of the same
//       reservoir (storage from its geometry) through the spillway and the same growing
//       opening (weir equation C b H^1.5 of the opening at that time).
//   Levee: a lateral structure (a levee 200 ft long, top at 108 ft) along a 50 ft reach
//   carrying a flood, with a storage area behind it. When the river reaches the trigger
//   stage the levee breaches: a 40 ft trapezoid (side slopes 1:1) down to 100 ft, cut at
//   40 ft/h in both directions (the larger dimension within the hour of formation). Checked:
//     - nothing crosses the levee before the breach; the breach starts with the first step
//       that begins with the river at or above the trigger stage between the sections around
//       the centre line;
//     - after every step the opening in the breach record and in the structure's breach
//       block equals the linear growth from the start time, within 0.001 ft;
//     - the storage area's volume gain (its own elevation-volume curve) equals the time
//       integral of the structure's flow within 0.1%, and the run's volume error stays below
//       0.01% of the inflow volume.
//   Simple-start levee: the same levee, its top at 104.5 ft, with a simple-start breach
//   (trigger 103.5 ft) grown by velocity tables of constant rates (10 ft/h down, 40 ft/h
//   wide). Checked:
//     - it waits while the river stands above the trigger with no flow over its window, and
//       starts in the step after the flood first passes flow over it;
//     - after every step the opening equals the growth at the tables' rates from the top and
//       the 1 ft starting width, within 0.001 ft;
//     - the storage area's gain equals the time integral of the structure's flow within 0.1%,
//       and the run's volume error stays below 0.01% of the inflow volume.
//   Erosion model: the reservoir of the dam case, with its dam a homogeneous cohesive
//   embankment (base 100 ft, top 120 ft) eroded by the breach erosion model (custom flag
//   DL_BREACH, card file written by the plan builder). The card file read back by the
//   engine's card reader holds every value the builder wrote (field by field, as single
//   precision); in the run the opening only deepens and widens from the model's first step
//   on, within its final limits, and reaches the base; the outflow hydrograph after the
//   inflow flood has one peak, the pool falls below the spillway crest, and the run's
//   volume error stays below 0.01% of the inflow volume. Once the breach has reached the base,
//   every erosion step keeps the soil volume: the solids carried off plus the gain of the
//   model's virtual tank equal (1 - porosity) times the growth of the breach's cut through the
//   embankment, worked out from its geometry (norm per step in structures/test_breach_soil.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "state/gates_breaches.h"
#include "state/lateral_structure.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "structures/breach_cards.h"
#include "state/breach_dlb_state.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/topology.h"
#include "structures/test_breach_soil.h"
#include "test_util.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

namespace {

// Linear interpolation in a table of (x, y) points, extended along its end segments.
double interp_extended(const std::vector<std::pair<double, double>>& s, double x) {
    std::size_t k = 1;
    while (k + 1 < s.size() && x > s[k].first) ++k;
    const auto& [x0, y0] = s[k - 1];
    const auto& [x1, y1] = s[k];
    return y0 + (x - x0) * (y1 - y0) / (x1 - x0);
}

double series_at(const std::vector<std::pair<double, double>>& s, double t) {
    if (t <= s.front().first) return s.front().second;
    if (t >= s.back().first) return s.back().second;
    return interp_extended(s, t);
}

json to_points(const std::vector<std::pair<double, double>>& s) {
    json p = json::array();
    for (const auto& [t, v] : s) p.push_back({t, v});
    return p;
}

json rectangle_section(const std::string& station, double width, double invert, double length) {
    return json{{"station", station},
                {"shape", {{"type", "rectangle"}, {"width", width}, {"height", 30}, {"invert", invert}}},
                {"n", {0.03, 0.03, 0.03}},
                {"lengths", {length, length, length}}};
}

// The reservoir and dam of the inline case.
struct Reservoir {
    double width = 1000.0, length = 3000.0, bed = 100.0;  // pool (ft)
    double top = 120.0;                                   // dam top (ft)
    double spill_crest = 115.0, spill_len = 50.0, spill_c = 3.0;
    double trigger = 118.0;
    double width_final = 60.0, bottom_final = 105.0, form_time = 1.0, breach_c = 2.6;
    std::vector<std::pair<double, double>> curve{{0, 0}, {0.2, 0.05}, {0.5, 0.4}, {0.8, 0.9}, {1, 1}};
    std::vector<std::pair<double, double>> inflow{{0, 300}, {2, 3000}, {10, 3000}};

    // Growth rates of the opening (ft/h): the larger of height and width is cut within the
    // formation time, the other at the same rate.
    double rate() const { return std::max(top - bottom_final, width_final) / form_time; }
    // Bottom and width of the opening t hours after the breach started.
    std::pair<double, double> opening(double t) const {
        if (t >= form_time) return {bottom_final, width_final};
        const double cut = rate() * form_time * interp_extended(curve, t / form_time);
        return {std::max(bottom_final, top - cut), std::min(width_final, cut)};
    }
    double spill(double z) const { return z > spill_crest ? spill_c * spill_len * std::pow(z - spill_crest, 1.5) : 0.0; }
    double breach(double z, double t_since) const {
        if (t_since < 0.0) return 0.0;
        const auto [b, w] = opening(t_since);
        return z > b ? breach_c * w * std::pow(z - b, 1.5) : 0.0;
    }
};

json reservoir_plan(const Reservoir& r) {
    json xs = json::array();
    for (const char* st : {"5000", "4000", "3000"}) xs.push_back(rectangle_section(st, r.width, r.bed, 1000));
    xs.push_back(rectangle_section("2000", r.width, r.bed, 400));
    const char* down[] = {"1600", "1200", "800", "400", "0"};
    for (int k = 0; k < 5; ++k) xs.push_back(rectangle_section(down[k], 200.0, 90.0 - 0.8 * k, k < 4 ? 400 : 0));
    json reach{{"name", "Main"},
               {"initial_flow", r.inflow[0].second},
               {"cross_sections", xs},
               {"upstream", {{"type", "flow_hydrograph"}, {"series", to_points(r.inflow)}}},
               {"downstream", {{"type", "normal_depth"}, {"slope", 0.002}}}};
    const json breach{{"center_station", 500.0},
                      {"final_width", r.width_final},
                      {"final_bottom", r.bottom_final},
                      {"form_time", r.form_time},
                      {"weir_coefficient", r.breach_c},
                      {"curve", to_points(r.curve)},
                      {"trigger", {{"elevation", r.trigger}}}};
    const json dam{{"type", "inline"},
                   {"name", "Dam"},
                   {"river", "Creek"},
                   {"reach", "Main"},
                   {"station", "1800"},
                   {"weir",
                    {{"coefficient", r.spill_c},
                     {"crest", {{0, r.spill_crest}, {r.spill_len, r.spill_crest}, {r.spill_len, r.top}, {r.width, r.top}}}}},
                   {"breach", breach}};
    return json{{"units", "us"},
                {"stem", "dam"},
                {"rivers", json::array({json{{"name", "Creek"}, {"reaches", {reach}}}})},
                {"structures", {dam}},
                {"simulation",
                 {{"start", "01JAN2001,0000"},
                  {"end", "01JAN2001,0800"},
                  {"interval", "1MIN"},
                  {"tolerance_wsel", 0.002},
                  {"tolerance_storage", 0.002}}}};
}

// The run's volume accounting: error below 0.01% of the inflow volume.
void expect_volume_closes(const RunResult& r) {
    const double inflow = h5_attr_float(r.hdf_path, "/Results/Unsteady/Summary", "Vol Accounting US Inflow");
    const double error = h5_attr_float(r.hdf_path, "/Results/Unsteady/Summary", "Vol Accounting Error");
    ASSERT_GT(inflow, 0.0);
    EXPECT_LT(std::fabs(error) / inflow, 1e-4) << "volume error " << error << " acre-ft of " << inflow;
}

// The computation section just before the inline structure (the pool at the dam).
int32_t section_before_dam() {
    int32_t ns = 0;
    for (int32_t k = 1; k <= mod_data::node_a.ubound(); ++k)
        if (mod_data::node_a(k).node_type == 5) ns = k;
    return mod_tepo::node2ics(ns - 1);
}

// Level-pool routing of the reservoir, by fourth-order Runge-Kutta in steps of dt hours from
// stage z0: storage W L (z - bed), inflow from the hydrograph, outflow over the spillway and
// through the opening (which starts when the pool first reaches the trigger stage). Returns
// the peak outflow (cfs).
double level_pool_peak(const Reservoir& r, double z0, double t_end, double dt) {
    const double area = r.width * r.length;  // ft2
    double t = 0.0, z = z0, t_start = -1.0, peak = 0.0;
    auto since = [&](double tt) { return t_start < 0.0 ? -1.0 : tt - t_start; };
    auto dzdt = [&](double tt, double zz) {  // ft/h
        return (series_at(r.inflow, tt) - r.spill(zz) - r.breach(zz, since(tt))) * 3600.0 / area;
    };
    while (t < t_end) {
        if (t_start < 0.0 && z >= r.trigger) t_start = t;
        const double k1 = dzdt(t, z), k2 = dzdt(t + dt / 2, z + dt / 2 * k1);
        const double k3 = dzdt(t + dt / 2, z + dt / 2 * k2), k4 = dzdt(t + dt, z + dt * k3);
        z += dt / 6 * (k1 + 2 * k2 + 2 * k3 + k4);
        t += dt;
        peak = std::max(peak, r.spill(z) + r.breach(z, since(t)));
    }
    return peak;
}

}  // namespace

TEST(ValidationBreachRun, DamBreachFollowsItsProgressionAndTheLevelPoolPeak) {
    const Reservoir res;
    const json desc = reservoir_plan(res);
    double z0 = 0.0, peak = 0.0, worst_bottom = 0.0, worst_width = 0.0;
    double stage_last = 0.0, stage_before_last = 0.0;  // pool stage at the last two step ends before the start
    double t_start_seen = -1.0, stage_fired = 0.0, stage_not_fired = 0.0;
    int grown = 0;
    bool first = true;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, desc, [&] {
        const int32_t i = section_before_dam();
        if (first) {
            z0 = mod_ccomp::z(i);
            first = false;
        }
        peak = std::max(peak, static_cast<double>(mod_ccomp::q(i + 1)));
        const levee_breach_con& b = mod_un_data::levee_breach_con_a(1);
        if (!b.is_breaching) {
            stage_before_last = stage_last;
            stage_last = mod_ccomp::z(i);
            return;
        }
        if (t_start_seen < 0.0) {
            // The step started from the stage the previous step left.
            t_start_seen = b.time_start;
            stage_fired = stage_last;
            stage_not_fired = stage_before_last;
        }
        // The driver advanced the opening at time_update, one step ahead of its start.
        const double dt_h = mod_time::d_time_delta;
        const auto [bottom, width] = res.opening(b.time_update - b.time_start + dt_h);
        const auto expected = b.time_update >= b.time_start + res.form_time - 1e-4
                                  ? std::pair{res.bottom_final, res.width_final}
                                  : std::pair{bottom, width};
        worst_bottom = std::max(worst_bottom, std::fabs(b.bottom - expected.first));
        worst_width = std::max(worst_width, std::fabs(b.width - expected.second));
        ++grown;
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_GT(grown, 100);
    EXPECT_NE(r.text.find("Breach at   Creek Main 1800"), std::string::npos);
    // The breach started with the first step that began with the pool at the trigger stage.
    EXPECT_GT(t_start_seen, 0.5);
    EXPECT_GE(stage_fired, res.trigger);
    EXPECT_LT(stage_not_fired, res.trigger);
    EXPECT_LT(worst_bottom, 1e-3) << "breach bottom against the progression (ft, max)";
    EXPECT_LT(worst_width, 1e-3) << "breach width against the progression (ft, max)";

    expect_volume_closes(r);

    const double expected_peak = level_pool_peak(res, z0, 8.0, 1.0 / 3600.0);
    EXPECT_LT(std::fabs(peak - expected_peak) / expected_peak, 0.05)
        << "peak outflow " << peak << " cfs against the level-pool routing " << expected_peak << " cfs";
}

namespace {

struct Levee : LeveeBreach {
    double pond_acres = 200.0, pond_z0 = 96.0;
};

json levee_plan(const Levee& lv) {
    json reach = spill_reach(json{{0, 200}, {1, 200}, {4, 1500}, {7, 200}, {10, 200}});
    const json levee = levee_structure(lv, "Pond");
    const json pond{{"name", "Pond"},
                    {"curve", {{95, 0}, {115, lv.pond_acres * 20}}},
                    {"initial_elevation", lv.pond_z0}};
    return json{{"units", "us"},
                {"stem", "levee"},
                {"rivers", json::array({json{{"name", "Creek"}, {"reaches", {reach}}}})},
                {"storage_areas", json::array({pond})},
                {"structures", json::array({levee})},
                {"simulation",
                 {{"start", "01JAN2001,0000"},
                  {"end", "01JAN2001,1000"},
                  {"interval", "2MIN"},
                  {"tolerance_storage", 0.0001},
                  {"tolerance_wsel", 0.0001},
                  {"max_iterations", 30}}}};
}

}  // namespace

TEST(ValidationBreachRun, LeveeBreachGrowsAndDrainsTheRiverIntoStorage) {
    const Levee lv;
    // The sections around the levee: stations 2000 and 1600, the plan's 4th and 5th.
    constexpr int xs_above = 4, xs_below = 5;
    double v_flow = 0.0, q_before = 0.0, worst = 0.0, z_end = lv.pond_z0;
    double hi_last = 0.0, lo_before_last = 0.0, lo_last = 0.0, hi_fired = 0.0, lo_not_fired = 0.0;
    bool seen_start = false;
    int grown = 0;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, levee_plan(lv), [&] {
        const double q = mod_qvx_best::l_weir_qvx_a(1).flow_total;
        v_flow += q * mod_time::d_time_delta * 3600.0 / sqft_per_acre;
        z_end = mod_storage::zsa_d_a(1);
        const levee_breach_con& b = mod_un_data::levee_breach_con_a(1);
        const double za = mod_ccomp::z(xs_above), zb = mod_ccomp::z(xs_below);
        if (!b.is_breaching) {
            q_before = std::max(q_before, std::fabs(q));
            lo_before_last = lo_last;
            hi_last = std::max(za, zb);
            lo_last = std::min(za, zb);
            return;
        }
        if (!seen_start) {
            seen_start = true;
            hi_fired = hi_last;
            lo_not_fired = lo_before_last;
        }
        worst = std::max(worst, lv.opening_error(b, mod_data::l_weir_i_a(1).breach, mod_time::d_time_delta));
        ++grown;
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_TRUE(seen_start);
    ASSERT_GT(grown, 100);
    EXPECT_NE(r.text.find("Breach at   Creek Main 1800"), std::string::npos);
    EXPECT_EQ(q_before, 0.0) << "flow over the levee before the breach";
    EXPECT_GE(hi_fired, lv.trigger);
    EXPECT_LT(lo_not_fired, lv.trigger);
    EXPECT_LT(worst, 1e-3) << "opening against the linear growth (ft, max)";

    const double v_store = lv.pond_acres * (z_end - lv.pond_z0);  // acre-ft
    EXPECT_GT(v_store, 50.0);
    EXPECT_REL(v_store, v_flow, 1e-3) << "storage volume against the integral of the structure's flow";
    expect_volume_closes(r);
}

// The same levee with a simple-start breach grown by its velocity rates (10 ft/h down,
// 40 ft/h wide at any velocity), its top low enough for the flood to overtop it.
TEST(ValidationBreachRun, SimpleStartLeveeBreachStartsOnTheFlowOverItsWindow) {
    Levee lv;
    lv.top = 104.5;
    lv.trigger = 103.5;
    lv.rate_down = 10.0;
    lv.rate_wide = 40.0;
    lv.width_start = 1.0;
    const json plan = levee_plan(lv);
    constexpr int xs_above = 4, xs_below = 5;
    double v_flow = 0.0, worst = 0.0, z_end = lv.pond_z0, vel_last = 0.0;
    int waited = 0, flowed = 0, grown = 0;
    bool seen_start = false;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, plan, [&] {
        const double q = mod_qvx_best::l_weir_qvx_a(1).flow_total;
        v_flow += q * mod_time::d_time_delta * 3600.0 / sqft_per_acre;
        z_end = mod_storage::zsa_d_a(1);
        const levee_breach_con& b = mod_un_data::levee_breach_con_a(1);
        if (!b.is_breaching) {
            if (std::min(mod_ccomp::z(xs_above), mod_ccomp::z(xs_below)) >= lv.trigger && b.vel_now == 0.0f) ++waited;
            if (b.vel_now > 0.0f) ++flowed;
            vel_last = b.vel_now;
            return;
        }
        if (!seen_start) {
            seen_start = true;
            EXPECT_GT(vel_last, 0.0) << "the step before the start ended with flow over the window";
        }
        // Velocity rates: from the top and the starting width, at the tables' rates.
        worst = std::max(worst, lv.opening_error(b, mod_data::l_weir_i_a(1).breach, mod_time::d_time_delta));
        ++grown;
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_TRUE(seen_start) << "the simple-start breach never started";
    EXPECT_NE(r.text.find("Breach at   Creek Main 1800"), std::string::npos);
    EXPECT_GT(waited, 5) << "steps with the river above the trigger and no flow over the window";
    EXPECT_EQ(flowed, 1) << "steps ended with flow over the window before the start";
    EXPECT_GT(grown, 100);
    EXPECT_LT(worst, 1e-3) << "opening against the velocity rates (ft, max)";
    const double v_store = lv.pond_acres * (z_end - lv.pond_z0);  // acre-ft
    EXPECT_GT(v_store, 50.0);
    EXPECT_REL(v_store, v_flow, 1e-3) << "storage volume against the integral of the structure's flow";
    expect_volume_closes(r);
}

TEST(ValidationBreachRun, EmbankmentErodesByTheModelAndDrainsTheReservoir) {
    Reservoir res;
    res.bottom_final = 100.0;
    res.width_final = 80.0;
    res.trigger = 119.2;
    res.inflow = {{0, 300}, {1, 2500}, {3, 2500}, {4, 300}, {12, 300}};
    json desc = reservoir_plan(res);
    json& breach = desc["structures"][0]["breach"];
    breach["method"] = 2;
    breach.erase("curve");
    desc["custom_flags"] = {"DL_BREACH"};
    desc["simulation"]["end"] = "01JAN2001,1200";
    const json cards = json::array({"! homogeneous cohesive embankment",
                                    json{"Embankment_Crest_Width", 4.0},
                                    json{"Embankment_Upstream_Slope", 0.4},
                                    json{"Embankment_Downstream_Slope", 0.4},
                                    json{"Overtopping_Mode", 1},
                                    json{"Initial_Overtopping_Breach", 0.3, 1.0},
                                    json{"Noncohesive_or_Cohesive_Sediment", 2},
                                    json{"Cohesive_Soil_Erosion_kd", 20.0},
                                    json{"Cohesive_Soil_Erosion_Tauc", 1.5},
                                    json{"Sediment_Porosity", 0.35},
                                    json{"Sediment_Specific_Gravity", 2.65}});
    desc["breach_models"] = {{{"file", "DL_BREACH.TXT"}, {"cards", cards}}};

    // Round trip of the card file: our reader over the defaults against the builder's values.
    {
        namespace pb = ::wep::planbuilder;
        test::TempDir dir;
        pb::build_plan(pb::parse_description(desc), dir.path().string());
        dlb_state m;
        dlb_default(m);
        dlb_read_cards(m, dir.file("DL_BREACH.TXT"));
        EXPECT_EQ(m.embankcrest, 4.0f);
        EXPECT_EQ(m.slopeup, 0.4f);
        EXPECT_EQ(m.slopedown, 0.4f);
        EXPECT_EQ(m.modovertop, 1);
        EXPECT_EQ(m.pilotdepth, 0.3f);
        EXPECT_EQ(m.pilotwidth, 1.0f);
        EXPECT_EQ(m.nsedmod, 2);
        EXPECT_REL(m.coefkd, 20.0e-6, 1e-6);  // cm3/(N s) stored in m3/(N s)
        EXPECT_EQ(m.coeftauc, 1.5f);
        EXPECT_EQ(m.porodlb, 0.35f);
        EXPECT_EQ(m.specdlb, 2.65f);
    }

    double peak = 0.0, z_pool = 0.0, q_prev = 0.0, bottom_prev = 1e9, width_prev = 0.0;
    int rises_after_fall = 0, steps = 0, opening_back = 0, outside = 0, model_steps = 0;
    bool falling = false;
    // The steps at the base whose soil balance was checked and failed.
    test::soil_tally soil;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, desc, [&] {
        const int32_t i = section_before_dam();
        z_pool = mod_ccomp::z(i);
        const double q = mod_ccomp::q(i + 1);
        if (mod_ccomp::t > 3.0) {  // after the inflow flood: the breach hydrograph alone
            if (q < q_prev - 1.0) falling = true;
            else if (falling && q > q_prev + 1.0) ++rises_after_fall;
        }
        q_prev = q;
        peak = std::max(peak, q);
        const levee_breach_con& b = mod_un_data::levee_breach_con_a(1);
        if (b.is_breaching) {
            // The step that starts the breach grows it by the record's own rates; the model
            // takes over with its initial cut from the next step on.
            if (++model_steps > 2 && (b.bottom > bottom_prev + 1e-4 || b.width < width_prev - 1e-4)) ++opening_back;
            if (b.bottom < res.bottom_final - 1e-4 || b.width > res.width_final + 1e-4) ++outside;
            bottom_prev = b.bottom;
            width_prev = b.width;
        }
        if (!mod_dlbreach::dlb_a.empty()) {
            dlb_state now = mod_dlbreach::dlb;
            dlb_unpack(mod_dlbreach::dlb_a[0], now);
            soil.step(now);
        }
        ++steps;
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    const levee_breach_con& b = mod_un_data::levee_breach_con_a(1);
    ASSERT_TRUE(b.is_breaching);
    EXPECT_EQ(opening_back, 0) << "steps in which the opening closed up";
    EXPECT_EQ(outside, 0) << "steps with the opening beyond its final bottom or width";
    ASSERT_GT(steps, 600);
    EXPECT_EQ(b.bottom, static_cast<float>(res.bottom_final)) << "the model cut to the embankment base";
    EXPECT_EQ(rises_after_fall, 0) << "the breach hydrograph rose again after its peak";
    EXPECT_GT(peak, 3000.0);
    EXPECT_LT(z_pool, res.spill_crest) << "the pool at the end";
    EXPECT_GT(soil.checked, 50) << "erosion steps at the base before the breach spans the embankment";
    EXPECT_EQ(soil.failed, 0) << "erosion steps at the base whose soil balance failed; worst relative imbalance "
                              << soil.worst;
    expect_volume_closes(r);
}
