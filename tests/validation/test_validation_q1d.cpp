// End-to-end validation of 1D unsteady runs whose network is solved by the finite-volume
// method ("1D Methodology" of the plan). Each case builds a plan with the plan builder,
// runs it through the program's run sequence and compares with an independent solution:
//   1. uniform flow: depth within 0.5% of Manning's normal depth and flow within 0.5% of
//      the inflow at every section (max norm), from the first step on; the results file's
//      last rows equal to the run's end state (sections and the region's cells);
//   2. conservation: on a network with a combining junction and a lateral weir into a
//      storage area under a flood hydrograph, the region's volume (its cells' own tables,
//      the storage area's cell included) changes by what its boundaries passed, within 0.01%
//      of the inflow volume;
//   3. Hayami attenuation: a small flood wave on a steady base flow in a long uniform reach;
//      its peak flow at a station 40,000 ft downstream against the linear diffusion-wave
//      (Hayami) solution for the same inflow, within 1% (relative error of the peak);
//   4. both methods: the reaches and junction of case 2 solved by the four-point scheme and by
//      the finite-volume method; peak stages within 0.1 ft and peak flows within 1% at every
//      section (max norm; at the inflow boundaries within the bed's fall over the first cell
//      more, next to the junction within 0.15 ft and 2%).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/run_stop.h"
#include "coupling/q1d_region.h"
#include "coupling/q1d_solve.h"
#include "run/volume_accounting.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/xs_tables.h"
#include "test_util.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

namespace {

// A plan of one river of the given reaches solved by the finite-volume method.
// Warm-up steps of 6 min over the given hours, the boundaries held at their start values.
json warmup(double hours) { return json{{"warmup_step", 0.1}, {"warmup_steps", static_cast<int>(hours / 0.1 + 0.5)}}; }

json fv_plan(const json& reaches, const std::string& end, const std::string& step, const json& extra = json::object(),
             const json& sim_extra = json::object()) {
    json sim{{"start", "01JAN2001,0000"},
             {"end", end},
             {"interval", step},
             {"plan_hdf", {{"methodology", "Finite Volume"}, {"solver_cores", 1}}}};
    for (auto it = sim_extra.begin(); it != sim_extra.end(); ++it) sim[it.key()] = it.value();
    json p{{"units", "us"}, {"stem", "fvvalid"}, {"rivers", {{{"name", "Channel"}, {"reaches", reaches}}}},
           {"simulation", sim}};
    for (auto it = extra.begin(); it != extra.end(); ++it) p[it.key()] = it.value();
    return p;
}

float invert_of(int xs) { return mod_data::cvar_xs_a(xs).z_min; }

}  // namespace

// Case 1: a trapezoidal channel at constant inflow with a normal-depth end holds Manning's
// normal depth carrying the inflow, from its first step (the steady start) to its end.
TEST(ValidationQ1d, UniformFlowKeepsNormalDepthAndInflow) {
    const Channel ch{40.0, 2.0, 0.035, manning_us, g_us};
    const double q = 2000.0, slope = 0.0008, spacing = 400.0;
    const int count = 16;
    test::TempDir dir;
    const json xs = prismatic_sections(ch, count, spacing, 100.0, slope, 25.0);
    const json reach{{"name", "Reach"},
                     {"initial_flow", q},
                     {"cross_sections", xs},
                     {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, q}, {6, q}}}}},
                     {"downstream", {{"type", "normal_depth"}, {"slope", slope}}}};
    // The region starts every cell at the mean of its two sections, half the fall across the
    // cell above the level at which it evaluates the cell's downstream face, so the first steps
    // drain that volume (a flow surge of a few percent); the plan's warm-up steps, with the
    // boundaries held, let it pass. From the first step of the window on the steady state
    // is held.
    int steps = 0;
    double first_step_dev = 0.0;
    const auto after_step = [&] {
        if (mod_time::is_warmup || ++steps != 1) return;
        for (int i = 1; i <= count; ++i) first_step_dev = std::max(first_step_dev, std::fabs(mod_ccomp::q(i) / q - 1.0));
    };
    const RunResult r = run_with_steps(dir, fv_plan(json::array({reach}), "01JAN2001,0600", "2MIN", {}, warmup(2.0)),
                                       after_step);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_TRUE(mod_q1d::is_q1d);
    EXPECT_LT(first_step_dev, 0.005);
    const double yn = ch.normal_depth(q, slope);
    for (int i = 1; i <= count; ++i) {
        SCOPED_TRACE("section " + std::to_string(i));
        EXPECT_REL(mod_ccomp::q(i), q, 0.005);
        // The inflow face takes the water surface of its boundary cell, which the region
        // holds level with the first reach cell (bottom at the lower section): the first
        // section stands lower by at most the bed's fall over that cell.
        if (i == 1)
            EXPECT_ABS(mod_ccomp::z(i) - invert_of(i), yn, slope * spacing + 0.005 * yn);
        else
            EXPECT_REL(mod_ccomp::z(i) - invert_of(i), yn, 0.005);
    }

    // The results file as in a four-point run, with the region's cells: the last rows hold
    // the run's end state (round trip through the writer and the file).
    const std::string ts = "/Results/Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series/Cross Sections/";
    const auto wsel = h5_first_last_rows(r.hdf_path, ts + "Water Surface").second;
    const auto flow = h5_first_last_rows(r.hdf_path, ts + "Flow").second;
    const auto cells_rows = h5_first_last_rows(r.hdf_path, ts + "Cells");
    const auto& cells = cells_rows.second;
    ASSERT_EQ(wsel.size(), static_cast<std::size_t>(count));
    ASSERT_EQ(flow.size(), static_cast<std::size_t>(count));
    const solverregion1d::SolverRegion1D& rg = mod_q1d::solverregion;
    ASSERT_EQ(cells.size(), static_cast<std::size_t>(rg.geometry.gridgeom.ncells));
    for (int i = 1; i <= count; ++i) {
        EXPECT_EQ(wsel[i - 1], static_cast<double>(mod_ccomp::z(i))) << i;
        EXPECT_EQ(flow[i - 1], static_cast<double>(mod_ccomp::q(i))) << i;
    }
    for (int c = 1; c <= rg.geometry.gridgeom.ncells; ++c)
        EXPECT_EQ(cells[c - 1], static_cast<double>(static_cast<float>(rg.engine.cellwsel(c)))) << c;
    // The first row, written before the first step, holds the cells as that step loads them
    // from the starting profile (normal depth): every one wet, none below its bottom.
    ASSERT_EQ(cells_rows.first.size(), cells.size());
    for (int c = 1; c <= rg.geometry.gridgeom.ncells; ++c) {
        EXPECT_TRUE(std::isfinite(cells_rows.first[c - 1])) << c;
        EXPECT_GT(cells_rows.first[c - 1], rg.geometry.bath.cellminelev(c) + 0.5 * yn) << c;
    }
}

namespace {

// The network of cases 2 and 4: "Upper" (8 sections) and "Trib" (6) join at "Join" into
// "Lower" (9 sections, normal depth at its end), trapezoids 40 ft wide (side slope 1, n 0.035)
// 400 ft apart on slope 0.0008; a lateral weir on Lower at station 1800 (200 ft at 4 ft above
// Lower's head invert) spills into the storage area "Pond"; a flood of 1500 ft^3/s peak
// enters Upper, 100 ft^3/s Trib.
json junction_storage_plan(bool fv, bool with_weir = true, double warm_hours = 0.0) {
    const Channel ch{40.0, 1.0, 0.035, manning_us, g_us};
    auto xs = [&](int count, double inv) { return prismatic_sections(ch, count, 400.0, inv, 0.0008, 25.0); };
    const json flood{{"type", "flow_hydrograph"}, {"series", {{0, 300}, {1, 1500}, {3, 600}, {4, 300}, {6, 300}}}};
    const json trib{{"type", "flow_hydrograph"}, {"series", {{0, 100}, {6, 100}}}};
    auto reach = [](const std::string& name, const json& sections, const json& up, const json& down, double q) {
        return json{{"name", name}, {"initial_flow", q}, {"cross_sections", sections}, {"upstream", up}, {"downstream", down}};
    };
    const json join{{"type", "junction"}, {"name", "Join"}};
    const double z_lower = 110.0 - 0.0008 * 400 * 8;
    const json lat{{"type", "lateral"},
                   {"name", "Spill"},
                   {"river", "Main"},
                   {"reach", "Lower"},
                   {"station", "1800"},
                   {"to", "Pond"},
                   {"weir", {{"coefficient", 2.6}, {"crest", {{0, z_lower - 0.6 + 4.0}, {200, z_lower - 0.6 + 4.0}}}}}};
    json plan{{"units", "us"},
              {"stem", "fvnet"},
              {"rivers",
               {{{"name", "Main"},
                 {"reaches",
                  {reach("Upper", xs(8, 110.0), flood, join, 300),
                   reach("Lower", xs(9, z_lower), join, json{{"type", "normal_depth"}, {"slope", 0.0008}}, 400)}}},
                {{"name", "Trib"}, {"reaches", {reach("Trib", xs(6, 110.0), trib, join, 100)}}}}},
              {"junctions", {{{"name", "Join"}, {"length", 100}}}},
              {"storage_areas",
               {{{"name", "Pond"}, {"curve", {{95, 0}, {100, 100}, {105, 400}, {110, 900}}}, {"initial_elevation", 99}}}},
              {"structures", json::array({lat})},
              {"simulation",
               {{"start", "01JAN2001,0000"},
                {"end", "01JAN2001,0600"},
                {"interval", "1MIN"},
                // tolerances tighter than the defaults: the balance is then that of the
                // scheme, not of the iterations stopped within their tolerances
                {"tolerance_wsel", 0.0002},
                {"tolerance_storage", 0.0002},
                {"plan_hdf", {{"methodology", "Finite Volume"}, {"solver_cores", 1}}}}}};
    if (warm_hours > 0.0) plan["simulation"].update(warmup(warm_hours));

    if (!fv) plan["simulation"].erase("plan_hdf");
    if (!with_weir) {
        plan.erase("structures");
        plan.erase("storage_areas");
    }
    return plan;
}

}  // namespace

// Case 2: two rivers join, the joined reach spills over a lateral weir into a storage area
// and ends at normal depth; a flood hydrograph enters upstream. Truth: volume conservation,
// V(end) - V(after the first step) = sum over the later steps of dt (inflows - outflow),
// with the inflows the boundary values the region took and the outflow its flow through the
// last face; threshold 0.01% of the inflow volume.
TEST(ValidationQ1d, VolumeOfAJunctionAndStorageNetworkIsConserved) {
    const json plan = junction_storage_plan(true);
    int steps = 0;
    double v_first = 0.0, v_last = 0.0, in = 0.0, out = 0.0, in_total = 0.0, pond_first = 0.0, pond_last = 0.0;
    const auto after_step = [&] {
        solverregion1d::SolverRegion1D& r = mod_q1d::solverregion;
        const double dt = r.control.dt;  // the step length the region was given (s)
        double q_in = 0.0;
        for (long k = 1; k <= r.hydraulics.flow_val.size(); ++k) q_in += r.hydraulics.flow_val(k);
        // the normal-depth end's face
        const double q_out = r.engine.faceflow(r.geometry.bdrygeom.bdrycellface(r.hydraulics.fgrad_cells(1)));
        v_last = solverregion1d::getregionvolume(r);
        pond_last = r.engine.cellwsel(mod_q1d::nsa2ncsa(1));
        in_total += q_in * dt;
        if (++steps == 1) {
            v_first = v_last;
            pond_first = pond_last;
            return;
        }
        in += q_in * dt;
        out += q_out * dt;
    };
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, plan, after_step);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    ASSERT_GT(steps, 300);
    ASSERT_GT(mod_q1d::pt_first_q1d_sa_cell, 0);
    EXPECT_GT(pond_last, pond_first + 0.5) << "the weir should have spilled";
    // the storage area's stage is the region's (the step-end copy-back)
    EXPECT_EQ(mod_storage::zsa_d_a(1), pond_last);
    EXPECT_EQ(mod_storage::zsa(1), static_cast<float>(pond_last));
    EXPECT_EQ(mod_data::store_a(1).wsel, static_cast<float>(pond_last));
    const double err = (v_last - v_first) - (in - out);
    EXPECT_LT(std::fabs(err), 1e-4 * in_total) << "error " << err << " ft3 of " << in_total << " ft3 in";
}

// Case 2b: the run's own volume accounting (its text tables and the summary) of the network of
// case 2, with and without the weir and its storage area, closes within 0.01% as the
// four-point runs do: the 1D storage it counts at the start and at the end is the water the
// region conserves (its cells' tables), not an integration of the section properties at the
// faces' water surfaces, which differs from it by the shape of the profile in each cell.
TEST(ValidationQ1d, VolumeAccountingOfAJunctionNetworkCloses) {
    for (const bool weir : {false, true}) {
        SCOPED_TRACE(weir ? "with the weir into the storage area" : "reaches and junction");
        test::TempDir dir;
        const RunResult r = run_with_steps(dir, junction_storage_plan(true, weir), [] {});
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        ASSERT_TRUE(mod_q1d::is_q1d);
        const vol_act::balance_t& b = vol_act::last;
        ASSERT_GT(b.d_total_volume, 0.0);
        EXPECT_LT(b.errpct, 0.01) << "error " << b.error << " acre-ft of " << b.d_total_volume << " reach "
                                  << cvol_act.vol_reach_beg << " -> " << cvol_act.vol_reach_end << ", in "
                                  << cvol_act.tqus << " out " << cvol_act.tqds << " stores " << cvol_act.vol_store_beg
                                  << " -> " << cvol_act.vol_store_end;
    }
}

// Case 2c: at the default tolerances the run's volume accounting (case 2b) closes on what the
// steps' cell equations leave: the accounting error equals the volume residual of the cell
// equations at the surfaces each step ends with (the Newton iterations stop within their
// tolerance) that no later step takes in, for the reaches alone, with the weir into the storage
// area, with the weir spilling out of the model and with a pump station delivering out of the
// model. A step owes its residual to the next (the cells' owed water, in the next step's
// starting volumes): the residuals owed on are not lost. Truth: error (ft3) = -(sum over the
// steps of the residuals of the region's interior cells less what each step owes the next),
// within 1e-6 of the run's volume. A diversion booked at the structure's last evaluation instead of the flow
// its sides passed at the step's end surfaces misses this by 3e-4 (weir) and 3e-6 (pumps).
TEST(ValidationQ1d, VolumeAccountingErrorIsTheStepsResidual) {
    const double z_lower = 110.0 - 0.0008 * 400 * 8;  // invert of the joined reach's first section
    const json pumps{{"type", "pump"},
                     {"name", "Pumps"},
                     {"inlet", {{"river", "Main"}, {"reach", "Lower"}, {"station", "2000"}}},
                     {"groups",
                      json::array({json{{"name", "G"},
                                        {"curve", {{300, 0}, {250, 10}, {100, 30}}},
                                        {"pumps", json::array({json{{"name", "p1"},
                                                                    {"on", z_lower + 2.0},
                                                                    {"off", z_lower + 1.0}}})}}})}};
    for (const int kind : {0, 1, 2, 3}) {
        SCOPED_TRACE(kind == 0   ? "reaches and junction"
                     : kind == 1 ? "weir into the storage area"
                     : kind == 2 ? "weir out of the model"
                                 : "pumps out of the model");
        json plan = junction_storage_plan(true, kind == 1 || kind == 2);
        plan["simulation"].erase("tolerance_wsel");
        plan["simulation"].erase("tolerance_storage");
        if (kind == 2) plan["structures"][0].erase("to");
        if (kind == 3) plan["structures"] = json::array({pumps});
        double residual = 0.0;  // ft3
        const auto after_step = [&] {
            solverengine1d::SolverEngine1D& e = mod_q1d::solverregion.engine;
            solverengine1d::computecoeffnewton(e);
            for (int32_t i = 1; i <= static_cast<int32_t>(e.residual.size()); ++i)
                if (!solverengine1d::isbdrycell(e, i)) residual += e.residual(i) - e.cellvolowed(i);
        };
        test::TempDir dir;
        const RunResult r = run_with_steps(dir, plan, after_step);
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        ASSERT_TRUE(mod_q1d::is_q1d);
        const vol_act::balance_t& b = vol_act::last;
        if (kind >= 2) {
            EXPECT_LT(cvol_act.tqlost, -10.0) << "the structure should have taken water out of the model";
        }
        const double total = b.d_total_volume * sqft_per_acre;
        ASSERT_GT(total, 0.0);
        EXPECT_LT(std::fabs(b.error * sqft_per_acre + residual), 1e-6 * total)
            << "error " << b.error * sqft_per_acre << " ft3, residual " << residual << " ft3, diversion "
            << cvol_act.tqlost << " acre-ft";
    }
}

namespace {

// The flood wave of case 3: a base flow with a raised-cosine bump of the given height and
// duration, sampled every 0.1 h (the plan's series is linear between its points).
constexpr double hayami_q0 = 1000.0, hayami_dq = 200.0, hayami_t_wave = 2.0, hayami_sample = 0.1;
double hayami_inflow(double t_h) {
    // the series as the run reads it: linear between the samples
    const double k = std::floor(t_h / hayami_sample), t0 = k * hayami_sample, t1 = t0 + hayami_sample;
    auto bump = [](double t) {
        return t <= 0.0 || t >= hayami_t_wave ? 0.0 : 0.5 * (1.0 - std::cos(2.0 * M_PI * t / hayami_t_wave));
    };
    const double w = (t_h - t0) / hayami_sample;
    return hayami_q0 + hayami_dq * ((1.0 - w) * bump(t0) + w * bump(t1));
}

// Linear diffusion-wave (Hayami) response at distance x (ft) to the inflow perturbation:
// q(x, t) = Q0 + int_0^t dq_in(tau) K(x, t - tau) dtau with the kernel
// K(x, s) = x / (2 sqrt(pi D s^3)) exp(-(x - c s)^2 / (4 D s)), c the kinematic celerity
// dQ/dA and D = Q0 / (2 T S0) at the base flow. Midpoint rule in 5 s steps.
double hayami_flow(double x, double t_s, double c, double d) {
    double sum = 0.0;
    const double h = 5.0;
    for (double tau = 0.5 * h; tau < t_s; tau += h) {
        const double s = t_s - tau;
        const double k = x / (2.0 * std::sqrt(M_PI * d * s * s * s)) * std::exp(-(x - c * s) * (x - c * s) / (4.0 * d * s));
        sum += (hayami_inflow(tau / 3600.0) - hayami_q0) * k * h;
    }
    return hayami_q0 + sum;
}

}  // namespace

// Case 3: the wave's peak at the station 40,000 ft downstream. The channel is a 100 ft wide
// rectangle (n 0.03, slope 0.0005); the base flow's depth, celerity and diffusivity come from
// Manning's law; the wave lasts 2 h (about 14 times the reach's 40,000 ft over its celerity
// less than the diffusion length), so attenuation is marked and the linear theory holds.
TEST(ValidationQ1d, FloodWaveAttenuatesAsTheDiffusionWaveSolution) {
    const Channel ch{100.0, 0.0, 0.03, manning_us, g_us};
    const double s0 = 0.0005, spacing = 500.0;
    const int count = 101;  // 50,000 ft
    const int station_xs = 81;  // 40,000 ft downstream
    const double x = spacing * (station_xs - 1);
    const double y0 = ch.normal_depth(hayami_q0, s0);
    const double eps = 1e-4;
    const double c = (ch.conveyance(y0 + eps) - ch.conveyance(y0 - eps)) * std::sqrt(s0) / (2.0 * eps) / ch.top(y0);
    const double d = hayami_q0 / (2.0 * ch.top(y0) * s0);

    json series = json::array();
    for (double t = 0.0; t <= 8.0 + 1e-9; t += hayami_sample) series.push_back({t, hayami_inflow(t)});
    const json reach{{"name", "Reach"},
                     {"initial_flow", hayami_q0},
                     {"cross_sections", prismatic_sections(ch, count, spacing, 100.0, s0, 20.0)},
                     {"upstream", {{"type", "flow_hydrograph"}, {"series", series}}},
                     {"downstream", {{"type", "normal_depth"}, {"slope", s0}}}};
    double peak = 0.0;
    // peaks of the window only: the warm-up drains the start state (case 1)
    const auto after_step = [&] {
        if (!mod_time::is_warmup) peak = std::max(peak, static_cast<double>(mod_ccomp::q(station_xs)));
    };
    test::TempDir dir;
    const RunResult r =
        run_with_steps(dir, fv_plan(json::array({reach}), "01JAN2001,0800", "30SEC", {}, warmup(4.0)), after_step);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);

    double peak_theory = 0.0;
    for (double t = 0.0; t <= 8.0 * 3600.0; t += 60.0) peak_theory = std::max(peak_theory, hayami_flow(x, t, c, d));
    ASSERT_LT(peak_theory, hayami_q0 + 0.9 * hayami_dq);  // the theory attenuates the wave
    EXPECT_REL(peak, peak_theory, 0.01);
}

// Case 4: the reaches and junction of case 2 (without the weir and the storage area) by both
// methods. Peak stage and peak flow of every cross section over the run; stages within
// 0.1 ft, flows within 1% of the four-point peak. At a reach's first section at an inflow
// boundary the region's water surface is level with the first reach cell (case 1): there
// the stage is within 0.1 ft plus the bed's fall over the cell. The sections next to the
// junction, a cell with its own volume in the region and a point of one stage in the
// four-point scheme, within 0.15 ft and 2% (the backwater the flood pushes into the
// tributary drains through them).
TEST(ValidationQ1d, BothMethodsGiveTheSamePeaks) {
    struct Peaks {
        std::vector<double> z, q;
    };
    auto run = [](bool fv) {
        Peaks p;
        const auto after_step = [&p] {
            if (mod_time::is_warmup) return;  // peaks of the window only (case 1)
            const int n = mod_ibc::num_of_ics;
            p.z.resize(n + 1, -1e30);
            p.q.resize(n + 1, -1e30);
            for (int i = 1; i <= n; ++i) {
                p.z[i] = std::max(p.z[i], static_cast<double>(mod_ccomp::z(i)));
                p.q[i] = std::max(p.q[i], static_cast<double>(mod_ccomp::q(i)));
            }
        };
        test::TempDir dir;
        const RunResult r = run_with_steps(dir, junction_storage_plan(fv, false, 2.0), after_step);
        EXPECT_EQ(r.status, 0) << tail_of(r.text);
        EXPECT_EQ(mod_q1d::is_q1d, fv);
        return p;
    };
    const Peaks fp = run(false);
    std::vector<bool> inflow_end(fp.z.size(), false), at_junction(fp.z.size(), false);
    for (int k = 1; k <= mod_cbnd::nrch; ++k) {
        const auto us = static_cast<std::size_t>(mod_cbnd::icsu(k)), ds = static_cast<std::size_t>(mod_cbnd::icsd(k));
        (mod_data::reach(k).is_ext_us ? inflow_end : at_junction)[us] = true;
        if (!mod_data::reach(k).is_ext_ds) at_junction[ds] = true;
    }
    const Peaks fv = run(true);
    ASSERT_EQ(fp.z.size(), fv.z.size());
    ASSERT_GT(fp.z.size(), 20u);
    for (std::size_t i = 1; i < fp.z.size(); ++i) {
        SCOPED_TRACE("section " + std::to_string(i));
        const double dz = at_junction[i] ? 0.15 : inflow_end[i] ? 0.1 + 0.0008 * 400.0 : 0.1;
        EXPECT_ABS(fv.z[i], fp.z[i], dz);
        EXPECT_REL(fv.q[i], fp.q[i], at_junction[i] ? 0.02 : 0.01);
    }
}

namespace {

// Two reaches ("Up", "Trib" of 3 and 2 sections) joining into "Down" (3 sections, normal depth
// at its end), 30 ft rectangles 1000 ft apart; 50 ft^3/s enter each head, rising to 80 at hour
// 1 on Trib and, on Up, to up_peak at hour 1; result rows every step.
json falling_inflow_plan(double up_peak) {
    auto xs = [](const std::vector<std::pair<std::string, double>>& s) {
        json a = json::array();
        for (std::size_t k = 0; k < s.size(); ++k) {
            const double len = k + 1 < s.size() ? 1000.0 : 0.0;
            a.push_back({{"station", s[k].first},
                         {"shape", {{"type", "rectangle"}, {"width", 30}, {"height", 8}, {"invert", s[k].second}}},
                         {"n", {0.04, 0.03, 0.04}},
                         {"lengths", {len, len, len}}});
        }
        return a;
    };
    auto inflow = [](double peak) {
        return json{{"type", "flow_hydrograph"}, {"series", {{0, 50}, {1, peak}, {3, 50}, {6, 50}}}};
    };
    const json join{{"type", "junction"}, {"name", "J"}};
    auto reach = [](const std::string& name, double q, const json& sections, const json& up, const json& down) {
        return json{{"name", name}, {"initial_flow", q}, {"cross_sections", sections}, {"upstream", up}, {"downstream", down}};
    };
    return json{
        {"units", "us"},
        {"stem", "fvfall"},
        {"rivers",
         {{{"name", "Main"},
           {"reaches",
            {reach("Up", 50, xs({{"3000", 112.0}, {"2000", 111.5}, {"1000", 111.0}}), inflow(up_peak), join),
             reach("Down", 100, xs({{"3000", 110.0}, {"2000", 109.5}, {"1000", 109.0}}), join,
                   json{{"type", "normal_depth"}, {"slope", 0.0005}})}}},
          {{"name", "Trib"}, {"reaches", {reach("T", 50, xs({{"2000", 112.0}, {"1000", 111.5}}), inflow(80), join)}}}}},
        {"junctions", {{{"name", "J"}, {"length", 200}}}},
        {"simulation",
         {{"start", "01MAR2001,0000"},
          {"end", "01MAR2001,0600"},
          {"interval", "1MIN"},
          {"mapping_output", "1MIN"},
          {"plan_hdf", {{"methodology", "Finite Volume"}}}}}};
}

}  // namespace

// Case 2d: the flow hydrograph of a head falls to 0 (its reach drains). A run that finishes
// books at its normal-depth end the water its outlet's "Flow" results carry out: the outflow
// of the accounting within 0.5% of the trapezoid integral of that series over the result
// rows (one per step), and the accounting closes within 0.1% (the unchanged plan closes
// within 0.01%). A step whose solution is not physical (an iteration that drove the cells
// below their bottoms ends with them clamped there, the reaches' water gone and faces passing
// 1e9 ft^3/s) stops the run as unstable with the solver's failure message instead of
// finishing with a booked outflow of 1.6e6 acre-ft (an error of 3e6 %).
TEST(ValidationQ1d, VolumeAccountingOfAFallingInflowBooksTheOutletFlow) {
    for (const double up_peak : {80.0, 0.0}) {
        SCOPED_TRACE("peak inflow of Up " + std::to_string(up_peak));
        test::TempDir dir;
        const RunResult r = run_with_steps(dir, falling_inflow_plan(up_peak), [] {});
        ASSERT_EQ(r.status, mod_misc::is_unstable ? ::wep::exit_status_unstable : 0) << tail_of(r.text);
        ASSERT_TRUE(mod_q1d::is_q1d);
        if (mod_misc::is_unstable) {
            EXPECT_EQ(up_peak, 0.0) << "the unchanged plan should finish";
            EXPECT_NE(r.text.find("Solution Solver Failed"), std::string::npos) << tail_of(r.text);
            EXPECT_NE(r.text.find("Unsteady Flow Simulation Terminated"), std::string::npos) << tail_of(r.text);
            continue;
        }
        int outlet = 0;
        for (int k = 1; k <= mod_cbnd::nrch; ++k)
            if (mod_data::reach(k).is_ext_ds) outlet = mod_cbnd::noded(k);
        ASSERT_GT(outlet, 0);
        std::vector<hsize_t> dims;
        const std::vector<double> flow = h5_dataset(
            r.hdf_path,
            "/Results/Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series/Cross Sections/Flow", dims);
        ASSERT_EQ(dims.size(), 2u);
        ASSERT_EQ(dims[0], 361u);  // the start and 360 steps
        ASSERT_GE(dims[1], static_cast<hsize_t>(outlet));
        double integral = 0.0;  // ft3
        for (hsize_t t = 1; t < dims[0]; ++t)
            integral += 0.5 * (flow[(t - 1) * dims[1] + outlet - 1] + flow[t * dims[1] + outlet - 1]) * 60.0;
        ASSERT_GT(integral, 0.0);
        EXPECT_REL(cvol_act.tqds * sqft_per_acre, integral, 0.005);
        const vol_act::balance_t& b = vol_act::last;
        ASSERT_GT(b.d_total_volume, 0.0);
        EXPECT_LT(b.errpct, up_peak > 0.0 ? 0.01 : 0.1)
            << "error " << b.error << " acre-ft, out " << cvol_act.tqds << " acre-ft";
    }
}
