// A lateral structure whose opening lies below the bed of its headwater reach, at a flow the
// opening could take many times over: a box culvert (3 x 2 ft, inverts 95 ft, 3.6 ft below the
// reach's bed) from a 50 ft rectangular creek carrying 12 cfs into a pond standing at 98 ft,
// below the bed (the project's mutation seed of gates and culverts at 12 cfs, the pond's curve
// a tenth of the seed's so that its volume's rounding stays small against 12 cfs; its gate sill
// and weir crest stand above the water). At the reach's stage the culvert would pass some
// 36 cfs; the reach brings 12.
//   Norms, 4 hours in 2-minute steps:
//     the run finishes (exit 0);
//     volume   |volume accounting error| < 0.1 % (the books: what the creek brought, what
//              its end passed, the reach's and the pond's change of volume);
//     draw     the pond gains no more than the creek brought it and part of the water standing
//              in the reach at the start (its volume change over the run within 1.1 times the
//              12 cfs inflow's volume, 0.4 of the reach's 1.2 ac-ft; the culvert's own flow
//              would give it twice the inflow), and no section carries flow below -0.01 cfs.
// Before the draw was held to what the reach brings, the culvert took the reach's sections below
// their beds and the stage floor made the water back: 15 % of the inflow made (77.7 % with the
// seed's pond), steps at the iteration limit from the first.
//
// A pond's weir whose flow runs backwards, out of the reach into the pond: the project's
// mutation seed of a small pond with three takers, its outlet A (crest 99 ft, at the reach's
// 4000-3000 ft interval, beds 99.5 and 99 ft) 1,200 ft long and the creek's flow cut to a 30 cfs
// base. Once the pond falls below the reach the weir would take some 300-1,100 cfs from the
// reach's stage; the reach brings 30.
//   Norms, 12 hours in 2-minute steps, for a steady 30 cfs and for a 30 -> 90 -> 30 cfs wave:
//     the run finishes (exit 0);
//     volume   |volume accounting error| < 0.1 %.
// Before the draw was held to what the reach brings, the sections along and below the weir sat
// at their beds, the stage floor made the water back and every step ended at the iteration
// limit: the steady case ended unfinished (exit 4, 2.9 %), the wave at 0.13 %.
//
// The same seed as it stands (outlet A 60 ft, B 400 ft, crests 99 ft, 300 -> 900 -> 300 cfs,
// 1e-5 ft), where outlet A's backward draw falls from above what the reach brings to nought as
// the pond and the reach level out: a draw within the bound passes as the weir gives it.
//   Norms, 12 hours at its own 2-minute steps and at 5-minute steps:
//     the run finishes (exit 0);
//     volume   |volume accounting error| < 0.1 %;
//     limit    under half of the steps end at the iteration limit.
// Before, a draw that had once exceeded the bound was raised to it for the rest of the step,
// its changes with the stages scaled up with it (30 cfs given as 210, with seven times the
// weir's changes), and dropped from the bound to nought where the draw did: the pond swung
// every few iterations and every step ended at the iteration limit (2 minutes: 360 of 360;
// 5 minutes: 144 of 144, 0.80 %).
//
// The same seed's pond (0.6 ac-ft below 102 ft) starting a foot or two above its crests while a
// 600 -> 900 -> 600 cfs creek stands feet higher: its weirs fill it in the first step. Two cases:
// outlets A and B 800 and 900 ft long (crests 99.5 and 99.7 ft, into the sections at 1000 and
// 2000 ft, no spill) at 1-minute steps; A 60 ft and B 900 ft (crests 99.7 and 100.2 ft, into 3000
// and 2000 ft) with a 20 ft spill at 99.45 ft at 5-minute steps; 0.01 ft tolerances, 6 hours.
//   Norms: the run finishes (exit 0); volume |volume accounting error| < 0.1 %.
// Before a storage area's correction that turned back by feet was damped, the first step's
// iterations swung the pond between 102.3 and 104.3 ft (+3.85, -2.83, +2.83 ft ...) to the
// iteration limit, and the step taken from its least-error iteration made 1.1-1.2 ac-ft of
// water: 0.33 % and 0.27 %.
//
// The same seed's pond joined to the creek by its weirs alone (no reach ends at it) at loose
// tolerances, where every step converges: three cases, 6 hours,
//   outlets A 1,200 ft at 99.47 ft into 1000 and B 50 ft at 98.53 ft into 3000, no spill, the
//   pond from 100.17 ft, 600 -> 900 -> 600 cfs, 0.02 ft, 2-minute steps;
//   A 200 ft at 98.70 ft into 2000, B 150 ft at 100.01 ft into 1000, a 400 ft spill at 100.29 ft,
//   the pond from 100.08 ft, 100 -> 300 -> 100 cfs, 0.02 ft, 1-minute steps;
//   A 1,200 ft at 98.56 ft into 1000, B 400 ft at 98.96 ft into 3000, a 400 ft spill at 99.06 ft,
//   the pond from 104.78 ft, 100 -> 300 -> 100 cfs, 0.01 ft, 1-minute steps;
//   A 1,200 ft at 99.99 ft into 2000, B 400 ft at 100.23 ft into 1000, a 20 ft spill at 99.57 ft,
//   the pond from 102.63 ft, 100 -> 500 -> 100 cfs, 0.1 ft, 5-minute steps: after the flood one
//   weir alone passes water, and the pond's stage is eliminated into its segment's rows.
//   Norms: the run finishes (exit 0); volume |volume accounting error| < 0.01 % (at 0.1 ft,
//   0.05 %: the reach's books owe the next step about 0.015 % of the water at the run's end).
// Before, the pond's row and the segments its weirs enter kept no books: the share of each
// converged step's balance the relaxed corrections leave was lost by both sides, 0.15 %,
// 0.22 %, 0.25 % and 0.30 % of the water (the last 0.095 % with the books of the other three
// but none where the pond's stage is eliminated). (The books of the weirs' flow must be taken at the whole
// correction of the pond's and the segments' stages on both sides: the pond's row balance
// counted instead made 11 % of the water in the first case, and the segments' flow at the
// applied changes made several per cent at steps after one at the iteration limit.)
//
// The same seed's pond joined to the creek by two weirs whose segments' rows do not hold one
// another's stages, the pond standing level with the reach for hours: five cases of the seeded
// family (the weirs 50-900 ft, into the sections at 2000-4000 ft, 0.15 acre of pond at its
// crests), 1e-5 to 0.02 ft, 1- to 5-minute steps, 6 hours.
//   Norms: the run finishes (exit 0); volume |volume accounting error| < 0.01 %; under 1 % of
//   the steps end at the iteration limit.
// Before, the pond's stage was left to its own row, which holds none of the reach's stages
// where two structures draw from it: the pond followed the reach a step of the iterations
// behind, and the weirs' linear terms, from the submergence ramp or none, took the root of the
// level difference too flat, so the solve crossed the level at each iteration: 75 of 180,
// 218 of 360, 42 of 72, 32 of 72 and 179 of 180 steps at the iteration limit, 0.10 % and
// 0.39 % of the water in the third and fourth, the fifth unfinished (exit 4, 1.08 %).
//
// A reach drained below a structure that takes its whole flow, at the plan builder's default
// tolerances (0.02 ft, 20 iterations), where the stage floor (1.1 tolerances over the bed)
// leaves a film of 0.02-0.03 ft on the sections below: four cases,
//   the culvert above (3.6 ft under the bed) into the seed's own pond (2,500 ac-ft at 115 ft),
//   12 cfs, 1-minute steps, 4 hours;
//   the same with the pond a tenth of it, 2-minute steps;
//   the project's seed of a culvert 5.2 ft under the bed at 1800 ft with a 100 ft weir out of
//   the model at 1000 ft, its crest 1.8 ft under the bed, 12 cfs, 1-minute steps, 2 hours;
//   the project's seed of a pond into a reach, without the pond, its 200 ft weir out of the
//   model (at 1500 ft) lowered to 97 ft, a foot under the bed, under a 300 -> 900 -> 300 cfs
//   creek, 1-minute steps, 3 hours.
//   Norms:
//     the run finishes (exit 0);
//     volume   |volume accounting error| < 0.1 %;
//     below    from the first hour on, at every 10-minute result row, each section below the
//              structure carries between -2 % and +2 % of the flow entering the reach (nothing
//              reaches it past the structure, and a film of 0.03 ft on the culvert seed's bed,
//              50 ft wide at a slope of 0.001 with n 0.03, carries 0.23 cfs by Manning, under
//              2 % of 12 cfs).
// Before the dry sections below such a structure held their floor, the solve drew them under it,
// the step's end lifted them back, and the water the lifts made ran out of the reach: 0.7 cfs
// at the section below the culvert and 1.4 cfs below it for hours of the 12 cfs (exit 4, 8.0 %,
// 7.5 %, 10.2 %), and the section below the lowered weir ran back up at -10 to -220 cfs with
// nearly every step at the iteration limit (exit 4, 16.9 %).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "validation/child_run.h"
#include "validation/validation_fixture.h"

namespace wep {
namespace {

using namespace test::validation;

// The project's mutation seed of a small pond with three takers (empty where it cannot be read).
nlohmann::json takers_seed() {
    std::ifstream in(std::string(WEP_FIXTURE_DIR) + "/mutants/plans/storage_small_pond_takers.json");
    return in.good() ? nlohmann::json::parse(in) : nlohmann::json::object();
}

// The seed's outlet A, spill and outlet B, in its order (empty where it holds others).
struct takers_structures {
    nlohmann::json a, spill, b;
};
takers_structures structures_of(const nlohmann::json& desc) {
    const nlohmann::json& st = desc.value("structures", nlohmann::json::array());
    if (st.size() != 3 || st[0].value("name", "") != "Pond outlet A" || st[1].value("name", "") != "Pond spill" ||
        st[2].value("name", "") != "Pond outlet B")
        return {};
    return {st[0], st[1], st[2]};
}

// A plan built from desc and run: its exit status and host lines, its volume accounting
// error (%) where it finished, and its plan HDF file (in keep, where given, whose files
// outlive the call).
struct books_run {
    ChildRun run;
    double volume = 0.0;
    std::string hdf;
};
books_run run_for_books(const nlohmann::json& desc, TempDir* keep = nullptr) {
    TempDir own;
    TempDir& dir = keep ? *keep : own;
    const auto files = planbuilder::build_plan(planbuilder::parse_description(desc), dir.path().string());
    books_run r;
    r.run = run_child_built(dir, files);
    r.hdf = dir.file(files.hdf);
    if (r.run.status == 0)
        r.volume = h5_attr_float(r.hdf, "/Results/Unsteady/Summary", "Vol Accounting Error Percentage");
    return r;
}

TEST(LateralDrawBelowBed, CulvertUnderTheBedTakesNoMoreThanTheCreekBrings) {
    std::ifstream in(std::string(WEP_FIXTURE_DIR) + "/mutants/plans/lateral_gates_culverts.json");
    ASSERT_TRUE(in.good());
    nlohmann::json desc = nlohmann::json::parse(in);
    const double q_in = 12.0, hours = 4.0;
    nlohmann::json& reach = desc["rivers"][0]["reaches"][0];
    reach["initial_flow"] = q_in;
    reach["upstream"]["series"] = {{0, q_in}, {hours, q_in}};
    desc["storage_areas"][0]["curve"] = {{90, 0}, {115, 250.0}};
    ASSERT_EQ(desc["structures"][0]["culverts"][0]["inverts"][0].get<double>(), 95.0);

    TempDir dir;
    const auto files = planbuilder::build_plan(planbuilder::parse_description(desc), dir.path().string());
    const ChildRun r = run_child_built(dir, files);
    ASSERT_EQ(r.status, 0) << r.text;
    const std::string hdf = dir.file(files.hdf);
    const double vol = h5_attr_float(hdf, "/Results/Unsteady/Summary", "Vol Accounting Error Percentage");
    EXPECT_LT(std::fabs(vol), 0.1);

    // The pond's gain against what the creek brought (its curve: 250 ac-ft over 25 ft, linear,
    // so 10 ac-ft per ft).
    const std::string base = "/Results/Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series/";
    std::vector<hsize_t> sd;
    const std::vector<double> zs = h5_dataset(hdf, base + "Storage Areas/Water Surface", sd);
    ASSERT_EQ(sd.size(), 2u);
    ASSERT_GE(sd[0], 2u);
    const double gain_af = (zs[(sd[0] - 1) * sd[1]] - zs[0]) * 10.0;
    const double brought_af = q_in * hours * 3600.0 / 43560.0;
    EXPECT_LE(gain_af, 1.1 * brought_af) << "pond gain " << gain_af << " ac-ft of " << brought_af;

    std::vector<hsize_t> qd;
    const std::vector<double> q = h5_dataset(hdf, base + "Cross Sections/Flow", qd);
    ASSERT_EQ(qd.size(), 2u);
    for (double v : q) EXPECT_GE(v, -0.01);
}

// The project's mutation seed of the given name (empty where it cannot be read).
nlohmann::json mutation_seed(const std::string& name) {
    std::ifstream in(std::string(WEP_FIXTURE_DIR) + "/mutants/plans/" + name + ".json");
    return in.good() ? nlohmann::json::parse(in) : nlohmann::json::object();
}

// The simulation block at the plan builder's default tolerances and iteration count, with
// result rows every 10 minutes.
void at_builder_defaults(nlohmann::json& desc, const char* interval) {
    nlohmann::json& sim = desc["simulation"];
    sim.erase("tolerance_wsel");
    sim.erase("tolerance_storage");
    sim.erase("max_iterations");
    sim["interval"] = interval;
    sim["mapping_output"] = "10MIN";
}

// The storage_into_reach seed with only its weir "Spill" out of the model, the pond and its
// connection taken out, and the crest at 97 ft, a foot under the bed (empty where the seed or
// the weir cannot be read).
nlohmann::json spill_alone_a_foot_under_the_bed() {
    nlohmann::json d = mutation_seed("storage_into_reach");
    nlohmann::json spill;
    for (const nlohmann::json& st : d.value("structures", nlohmann::json::array()))
        if (st.value("name", "") == "Spill") spill = st;
    if (spill.is_null()) return nlohmann::json::object();
    spill["weir"]["crest"] = {{0, 97.0}, {200, 97.0}};
    d["structures"] = nlohmann::json::array({spill});
    d.erase("storage_areas");
    return d;
}

TEST(LateralDrawBelowBed, ReachDrainedBelowAWholeDrawPassesNothingAtDefaultTolerances) {
    struct drain_case {
        const char* name;
        nlohmann::json desc;
        double station;                   // the structure's station: the sections below it
        std::vector<std::vector<double>> inflow;  // hours, cfs
    };
    std::vector<drain_case> cases;
    const std::vector<std::vector<double>> steady12 = {{0, 12.0}, {4, 12.0}};
    {
        nlohmann::json d = mutation_seed("lateral_gates_culverts");
        ASSERT_FALSE(d.empty());
        ASSERT_EQ(d["structures"][0]["culverts"][0]["inverts"][0].get<double>(), 95.0);
        nlohmann::json& reach = d["rivers"][0]["reaches"][0];
        reach["initial_flow"] = 12.0;
        reach["upstream"]["series"] = steady12;
        at_builder_defaults(d, "1MIN");
        cases.push_back({"culvert under the bed into the seed's pond", d, 1800.0, steady12});
        d["storage_areas"][0]["curve"] = {{90, 0}, {115, 250.0}};
        d["simulation"]["interval"] = "2MIN";
        cases.push_back({"culvert under the bed into a pond a tenth of it", d, 1800.0, steady12});
    }
    {
        nlohmann::json d = mutation_seed("lateral_below_bed");
        ASSERT_FALSE(d.empty());
        ASSERT_EQ(d["structures"].size(), 2u);
        at_builder_defaults(d, "1MIN");
        cases.push_back({"culvert and a weir out of the model under the bed", d, 1800.0, steady12});
    }
    {
        nlohmann::json d = spill_alone_a_foot_under_the_bed();
        ASSERT_FALSE(d.empty());
        at_builder_defaults(d, "1MIN");
        const nlohmann::json& series = d["rivers"][0]["reaches"][0]["upstream"]["series"];
        cases.push_back({"weir out of the model a foot under the bed", d, 1500.0,
                         series.get<std::vector<std::vector<double>>>()});
    }
    for (const drain_case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const books_run r = run_for_books(c.desc, &dir);
        ASSERT_EQ(r.run.status, 0) << r.run.text;
        EXPECT_LT(std::fabs(r.volume), 0.1);
        const std::string& hdf = r.hdf;

        // the reach's sections in the plan's order, as the results keep them
        std::vector<std::size_t> below;
        const nlohmann::json& xs = c.desc["rivers"][0]["reaches"][0]["cross_sections"];
        for (std::size_t i = 0; i < xs.size(); ++i)
            if (std::stod(xs[i]["station"].get<std::string>()) < c.station) below.push_back(i);
        ASSERT_FALSE(below.empty());
        const std::string base = "/Results/Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series/";
        std::vector<hsize_t> td, qd;
        const std::vector<double> t = h5_dataset(hdf, base + "Time", td);
        const std::vector<double> q = h5_dataset(hdf, base + "Cross Sections/Flow", qd);
        ASSERT_EQ(qd.size(), 2u);
        ASSERT_EQ(qd[1], xs.size());
        ASSERT_EQ(t.size(), qd[0]);
        ASSERT_GE(t.size(), 7u);
        std::size_t rows = 0;
        for (std::size_t k = 0; k < t.size(); ++k) {
            const double hours = (t[k] - t[0]) * 24.0;  // days from the start
            if (hours < 1.0 - 1e-6) continue;
            // the inflow at that time, linear between the series' points
            double q_in = c.inflow.back()[1];
            for (std::size_t j = 0; j + 1 < c.inflow.size(); ++j)
                if (hours >= c.inflow[j][0] && hours <= c.inflow[j + 1][0]) {
                    const double f = (hours - c.inflow[j][0]) / (c.inflow[j + 1][0] - c.inflow[j][0]);
                    q_in = c.inflow[j][1] + f * (c.inflow[j + 1][1] - c.inflow[j][1]);
                    break;
                }
            ++rows;
            for (const std::size_t i : below)
                EXPECT_LE(std::fabs(q[k * qd[1] + i]), 0.02 * q_in)
                    << "section " << xs[i]["station"].get<std::string>() << " at " << hours << " h";
        }
        EXPECT_GE(rows, 6u);
    }
}

TEST(LateralDrawBelowBed, BackwardWeirIntoAPondTakesNoMoreThanTheCreekBrings) {
    struct flow_case {
        const char* name;
        std::vector<std::vector<double>> series;  // hours, cfs
    };
    const std::vector<flow_case> cases = {
        {"steady 30 cfs", {{0, 30}, {12, 30}}},
        {"30 -> 90 -> 30 cfs", {{0, 30}, {1, 90}, {2, 30}, {12, 30}}},
    };
    for (const flow_case& fc : cases) {
        SCOPED_TRACE(fc.name);
        nlohmann::json desc = takers_seed();
        ASSERT_FALSE(desc.empty());
        nlohmann::json& a = desc["structures"][0];
        ASSERT_EQ(a["name"].get<std::string>(), "Pond outlet A");
        a["weir"]["crest"] = {{0, 99.0}, {1200, 99.0}};
        nlohmann::json& reach = desc["rivers"][0]["reaches"][0];
        reach["initial_flow"] = 30.0;
        reach["upstream"]["series"] = fc.series;

        const books_run r = run_for_books(desc);
        ASSERT_EQ(r.run.status, 0) << r.run.text;
        EXPECT_LT(std::fabs(r.volume), 0.1);
    }
}

TEST(LateralDrawBelowBed, BackwardDrawWithinTheBoundPassesAsTheWeirGivesIt) {
    struct step_case {
        const char* interval;
        int steps;  // steps in the 12 hours
    };
    const std::vector<step_case> cases = {{"2MIN", 360}, {"5MIN", 144}};
    for (const step_case& sc : cases) {
        SCOPED_TRACE(sc.interval);
        nlohmann::json desc = takers_seed();
        ASSERT_FALSE(desc.empty());
        ASSERT_EQ(desc["structures"][0]["name"].get<std::string>(), "Pond outlet A");
        desc["simulation"]["interval"] = sc.interval;

        const books_run r = run_for_books(desc);
        ASSERT_EQ(r.run.status, 0) << r.run.text;
        EXPECT_LT(std::fabs(r.volume), 0.1);
        const std::string limits = steps_at_limit_text(r.run.text);
        const int at_limit = std::stoi(limits);
        EXPECT_LT(2 * at_limit, sc.steps) << limits;
    }
}

TEST(LateralDrawBelowBed, SmallPondFilledByLongWeirsKeepsItsBooks) {
    struct weir_case {
        const char* name;
        double length_a, crest_a;
        const char* station_a;
        double length_b, crest_b;
        const char* station_b;
        bool has_spill;
        double pond_start;
        const char* interval;
    };
    const std::vector<weir_case> cases = {
        {"800 and 900 ft weirs, 1-minute steps", 800, 99.5, "1000", 900, 99.7, "2000", false, 100.5, "1MIN"},
        {"60 and 900 ft weirs and a spill, 5-minute steps", 60, 99.7, "3000", 900, 100.2, "2000", true, 100.15, "5MIN"},
    };
    for (const weir_case& wc : cases) {
        SCOPED_TRACE(wc.name);
        nlohmann::json desc = takers_seed();
        auto [a, spill, b] = structures_of(desc);
        ASSERT_FALSE(a.empty());
        a["weir"]["crest"] = {{0, wc.crest_a}, {wc.length_a, wc.crest_a}};
        a["tailwater"]["station"] = wc.station_a;
        b["weir"]["crest"] = {{0, wc.crest_b}, {wc.length_b, wc.crest_b}};
        b["tailwater"]["station"] = wc.station_b;
        spill["weir"]["crest"] = {{0, 99.45}, {20, 99.45}};
        desc["structures"] = wc.has_spill ? nlohmann::json::array({a, spill, b}) : nlohmann::json::array({a, b});
        nlohmann::json& reach = desc["rivers"][0]["reaches"][0];
        reach["initial_flow"] = 600.0;
        reach["upstream"]["series"] = {{0, 600}, {1, 900}, {2, 600}, {12, 600}};
        desc["storage_areas"][0]["initial_elevation"] = wc.pond_start;
        nlohmann::json& sim = desc["simulation"];
        sim["tolerance_wsel"] = sim["tolerance_storage"] = 0.01;
        sim["interval"] = wc.interval;
        sim["end"] = "01JAN2001,0600";

        const books_run r = run_for_books(desc);
        ASSERT_EQ(r.run.status, 0) << r.run.text;
        EXPECT_LT(std::fabs(r.volume), 0.1);
    }
}

// A weir of the takers seed: its length and crest, and the reach section it enters (nullptr:
// the spill out of the model).
struct takers_weir {
    double length, crest;
    const char* station;
};
// The takers seed with outlets a and b and the spill (its length 0: none), the pond from
// pond_start, the creek's base flow and peak, the tolerances and the step, over 6 hours.
struct takers_variant {
    takers_weir a, b, spill;
    double pond_start, base, peak, tolerance;
    const char* interval;
};
nlohmann::json takers_plan(const takers_variant& v) {
    nlohmann::json desc = takers_seed();
    auto [a, spill, b] = structures_of(desc);
    if (a.empty()) return {};
    const auto set_crest = [](nlohmann::json& w, const takers_weir& x) {
        w["weir"]["crest"] = {{0, x.crest}, {x.length, x.crest}};
        if (x.station != nullptr) w["tailwater"]["station"] = x.station;
    };
    set_crest(a, v.a);
    set_crest(b, v.b);
    set_crest(spill, v.spill);
    desc["structures"] = v.spill.length > 0 ? nlohmann::json::array({a, spill, b}) : nlohmann::json::array({a, b});
    nlohmann::json& reach = desc["rivers"][0]["reaches"][0];
    reach["initial_flow"] = v.base;
    reach["upstream"]["series"] = {{0, v.base}, {1, v.peak}, {2, v.base}, {12, v.base}};
    desc["storage_areas"][0]["initial_elevation"] = v.pond_start;
    nlohmann::json& sim = desc["simulation"];
    sim["tolerance_wsel"] = sim["tolerance_storage"] = v.tolerance;
    sim["interval"] = v.interval;
    sim["end"] = "01JAN2001,0600";
    return desc;
}

TEST(LateralDrawBelowBed, PondJoinedByWeirsAloneKeepsItsBooksAtLooseTolerances) {
    struct join_case {
        const char* name;
        takers_variant v;
        double norm;  // |volume accounting error| (%)
    };
    const std::vector<join_case> cases = {
        {"two weirs, 0.02 ft, 2-minute steps",
         {{1200, 99.47, "1000"}, {50, 98.53, "3000"}, {0, 0, nullptr}, 100.17, 600, 900, 0.02, "2MIN"}, 0.01},
        {"two weirs and a spill, 0.02 ft, 1-minute steps",
         {{200, 98.70, "2000"}, {150, 100.01, "1000"}, {400, 100.29, nullptr}, 100.08, 100, 300, 0.02, "1MIN"}, 0.01},
        {"two weirs and a spill, 0.01 ft, 1-minute steps",
         {{1200, 98.56, "1000"}, {400, 98.96, "3000"}, {400, 99.06, nullptr}, 104.78, 100, 300, 0.01, "1MIN"}, 0.01},
        {"one weir passing water after the flood, 0.1 ft, 5-minute steps",
         {{1200, 99.99, "2000"}, {400, 100.23, "1000"}, {20, 99.57, nullptr}, 102.63, 100, 500, 0.1, "5MIN"}, 0.05},
    };
    for (const join_case& jc : cases) {
        SCOPED_TRACE(jc.name);
        const nlohmann::json desc = takers_plan(jc.v);
        ASSERT_FALSE(desc.empty());
        const books_run r = run_for_books(desc);
        ASSERT_EQ(r.run.status, 0) << r.run.text;
        EXPECT_LT(std::fabs(r.volume), jc.norm);
    }
}

// A takers variant and the steps of its run.
struct converge_case {
    const char* name;
    takers_variant v;
    int steps;
};
// The run of each case: exit 0, its books within 0.01 %, and fewer than one in `per` of its
// steps at the iteration limit.
void expect_converged_steps(const std::vector<converge_case>& cases, int per) {
    for (const converge_case& cc : cases) {
        SCOPED_TRACE(cc.name);
        const nlohmann::json desc = takers_plan(cc.v);
        ASSERT_FALSE(desc.empty());
        const books_run r = run_for_books(desc);
        ASSERT_EQ(r.run.status, 0) << r.run.text;
        EXPECT_LT(std::fabs(r.volume), 0.01);
        const std::string limits = steps_at_limit_text(r.run.text);
        EXPECT_LT(per * std::stoi(limits), cc.steps) << limits;
    }
}

TEST(LateralDrawBelowBed, PondLevelWithTheReachAcrossTwoWeirsConvergesItsSteps) {
    const std::vector<converge_case> cases = {
        {"60 and 50 ft weirs into 2000 and 3000 with a spill, 1e-4 ft, 2-minute steps",
         {{60, 99.22, "2000"}, {50, 98.84, "3000"}, {20, 100.62, nullptr}, 103.03, 600, 900, 1e-4, "2MIN"}, 180},
        {"200 and 400 ft weirs into 4000 and 3000 with a spill, 1e-5 ft, 1-minute steps",
         {{200, 99.94, "4000"}, {400, 99.46, "3000"}, {20, 99.18, nullptr}, 104.0, 600, 1800, 1e-5, "1MIN"}, 360},
        {"60 and 900 ft weirs into 4000 and 2000, 1e-4 ft, 5-minute steps",
         {{60, 100.03, "4000"}, {900, 98.78, "2000"}, {0, 0, nullptr}, 103.79, 100, 500, 1e-4, "5MIN"}, 72},
        {"60 and 400 ft weirs into 4000 and 2000, 0.02 ft, 5-minute steps",
         {{60, 100.37, "4000"}, {400, 99.15, "2000"}, {0, 0, nullptr}, 101.38, 100, 500, 0.02, "5MIN"}, 72},
        {"200 and 900 ft weirs into 4000 and 2000, 0.01 ft, 2-minute steps",
         {{200, 100.33, "4000"}, {900, 100.13, "2000"}, {0, 0, nullptr}, 104.44, 100, 150, 0.01, "2MIN"}, 180},
        // long weirs whose reach's water surface crosses the pond's level along them (before,
        // the whole weir's flow turned at once as the pond passed its mean level: 341 of 360 and
        // 98 of 180 steps at the limit)
        {"1,200 and 400 ft weirs into 3000 and 1000 with a spill, 1e-4 ft, 1-minute steps",
         {{1200, 100.27, "3000"}, {400, 100.28, "1000"}, {20, 100.91, nullptr}, 103.54, 100, 150, 1e-4, "1MIN"}, 360},
        {"1,200 and 150 ft weirs into 3000 and 2000 with a spill, 1e-4 ft, 2-minute steps",
         {{1200, 100.35, "3000"}, {150, 99.43, "2000"}, {400, 100.33, nullptr}, 102.43, 100, 300, 1e-4, "2MIN"}, 180},
    };
    expect_converged_steps(cases, 100);
}

TEST(LateralDrawBelowBed, PondLevelWithItsDrownedWeirConvergesItsSteps) {
    // A pond that settles level with the reach over one weir, within the crest's drowned limit,
    // where the weir passes nought: before, the weir's rows dropped there and the pond's
    // correction took its storage alone (the pond rose 0.006 ft past the limit and fell back
    // over the next iterations, 50-80 % of the steps to the iteration limit).
    const std::vector<converge_case> cases = {
        {"200 and 50 ft weirs into 2000 and 1000 with a spill, 1e-4 ft, 5-minute steps",
         {{200, 100.31, "2000"}, {50, 98.88, "1000"}, {150, 99.92, nullptr}, 101.88, 100, 500, 1e-4, "5MIN"}, 72},
        {"1,500 and 150 ft weirs into 2000 and 1000, 1e-5 ft, 1-minute steps",
         {{1500, 99.85, "2000"}, {150, 100.2, "1000"}, {0, 0, nullptr}, 102.06, 100, 150, 1e-5, "1MIN"}, 360},
    };
    expect_converged_steps(cases, 5);  // under a fifth
}

// The same draws in the finite-volume network, at the plan builder's default tolerances: three
// cases,
//   the culvert 3.6 ft under the bed into the seed's own pond, 12 cfs, 1-minute steps, 4 hours;
//   the culvert 5.2 ft under the bed with the weir out of the model 1.8 ft under it, 12 cfs,
//   2-minute steps, 2 hours;
//   the weir out of the model a foot under the bed, 300 -> 900 -> 300 cfs, 0.01 ft, 1-minute
//   steps, 3 hours.
//   Norms:
//     the run finishes (exit 0);
//     volume   |volume accounting error| under 0.1 % (1 % for the second: the dry film below the
//              culvert's cell drains over hours);
//     draw     in the 12 cfs cases, from the first hour on, the structure at 1800 ft passes no
//              more than 2 % above the 12 cfs the creek brings (the cells below it are dry).
// Before a structure's draw was held to what its headwater cells hold and receive over the step,
// the culvert and the gate took 86-98 cfs out of the 12 cfs creek from a cell the floor at its
// bottom refilled at every step (exit 4, 68 %, 254 % and 198 % of the water).
TEST(LateralDrawBelowBed, FiniteVolumeCellGivesNoMoreThanItHoldsAndReceives) {
    struct fv_case {
        const char* name;
        nlohmann::json desc;
        double volume_limit;   // %
        const char* station;   // the structure whose draw is checked (nullptr: none)
    };
    std::vector<fv_case> cases;
    const auto finite_volume = [](nlohmann::json& d, const char* interval) {
        at_builder_defaults(d, interval);
        d["simulation"]["plan_hdf"]["methodology"] = "Finite Volume";
    };
    {
        nlohmann::json d = mutation_seed("lateral_gates_culverts");
        ASSERT_FALSE(d.empty());
        ASSERT_EQ(d["structures"][0]["culverts"][0]["inverts"][0].get<double>(), 95.0);
        nlohmann::json& reach = d["rivers"][0]["reaches"][0];
        reach["initial_flow"] = 12.0;
        reach["upstream"]["series"] = {{0, 12.0}, {4, 12.0}};
        finite_volume(d, "1MIN");
        cases.push_back({"culvert under the bed into the seed's pond", d, 0.1, "1800"});
    }
    {
        nlohmann::json d = mutation_seed("lateral_below_bed");
        ASSERT_FALSE(d.empty());
        ASSERT_EQ(d["structures"].size(), 2u);
        finite_volume(d, "2MIN");
        cases.push_back({"culvert and a weir out of the model under the bed", d, 1.0, "1800"});
    }
    {
        nlohmann::json d = spill_alone_a_foot_under_the_bed();
        ASSERT_FALSE(d.empty());
        finite_volume(d, "1MIN");
        d["simulation"]["tolerance_wsel"] = 0.01;
        d["simulation"]["tolerance_storage"] = 0.01;
        cases.push_back({"weir out of the model a foot under the bed", d, 0.1, nullptr});
    }
    for (const fv_case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const books_run r = run_for_books(c.desc, &dir);
        ASSERT_EQ(r.run.status, 0) << r.run.text;
        EXPECT_LT(std::fabs(r.volume), c.volume_limit);
        const std::string& hdf = r.hdf;
        if (c.station == nullptr) continue;
        const std::string base = "/Results/Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series/";
        std::vector<hsize_t> td, sd;
        const std::vector<double> t = h5_dataset(hdf, base + "Time", td);
        const std::vector<double> sv =
            h5_dataset(hdf, base + "Lateral Structures/Creek Main " + c.station + "/Structure Variables", sd);
        ASSERT_EQ(sd.size(), 2u);
        ASSERT_EQ(t.size(), sd[0]);
        std::size_t rows = 0;
        for (std::size_t k = 0; k < t.size(); ++k) {
            const double hours = (t[k] - t[0]) * 24.0;  // days from the start
            if (hours < 1.0 - 1e-6) continue;
            ++rows;
            EXPECT_LE(sv[k * sd[1]], 1.02 * 12.0) << "at " << hours << " h";
        }
        EXPECT_GE(rows, 6u);
    }
}

}  // namespace
}  // namespace wep
