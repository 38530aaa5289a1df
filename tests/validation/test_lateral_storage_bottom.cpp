// End-to-end validation of lateral weirs that a storage area drains over a crest below the
// storage area's lowest elevation: the storage area holds no water below that elevation, so
// it gives all it holds and then nothing (before, the weir went on drawing from an empty
// storage area held at its bottom, step after step: volume accounting errors of 141 % to 317 %
// in these plans). The reach "Main" (200 cfs) of the lateral-structure plans, a weir 200 ft
// long (C 2.6), 3 hours in 2-minute steps, tolerances 1e-4 ft. Cases:
//   out of the model: "Pond" (50 acres, a straight elevation-volume curve from 95 ft) starting
//     at 96 ft, crest 90 ft;
//   into the reach: "Pond" (curve from 105.5 ft) starting at 106.5 ft, crest 104 ft, the
//     reach's sections at 2000 and 1600 its tailwater (the river stays near 101 ft);
//   from the reach into the pond, the pond's water running back: "Pond" (curve from 105 ft)
//     starting at 106 ft, a lateral structure of the reach at station 1800 into it, crest
//     100.5 ft, below the pond's bottom, so the pond drains into the river (which its flow
//     raises to within a few hundredths of the pond: the weir runs drowned).
// Truth: the pond's water above its lowest elevation, V0 = 50 acres x 1 ft. Norms (V the
// volume that crossed the crest, Q dt summed over the steps, signed from the pond):
//   a. |V - V0| <= 1e-4 V0: the pond gives all its water and no more (drowned: 2e-3 V0, the
//      flow the step reports being the evaluation of its last iteration, which differs from
//      what its rows carried by the drowned weir's steep derivatives times the last
//      corrections; 1.3e-3 measured);
//   b. the pond ends at its lowest elevation within 1e-3 ft, and once it has reached it no
//      step passes a flow above 1e-3 cfs;
//   c. free weirs: while the pond is deep (above 0.1 ft), the flow is the free weir's at the
//      pond's stage at the step end, C L (z - crest)^1.5, within 1e-3 (the limit holds only the
//      last step before the pond empties);
//   d. the run's volume accounting error below 0.01 %.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "planbuilder/description.h"
#include "run/volume_accounting.h"
#include "state/mod_time.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "test_util.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

namespace storage_bottom {

constexpr double weir_c = 2.6, weir_len = 200.0, acres = 50.0;

json weir(double crest) { return json{{"coefficient", weir_c}, {"crest", {{0, crest}, {weir_len, crest}}}}; }

json plan(const json& structure, double bottom) {
    const json pond{{"name", "Pond"}, {"curve", {{bottom, 0.0}, {bottom + 25.0, acres * 25.0}}}, {"initial_elevation", bottom + 1.0}};
    return json{{"units", "us"},
                {"stem", "pondbed"},
                {"rivers", json::array({json{{"name", "Creek"}, {"reaches", {spill_reach(json{{0, 200}, {4, 200}})}}}})},
                {"storage_areas", json::array({pond})},
                {"structures", json::array({structure})},
                {"simulation",
                 {{"start", "01JAN2001,0000"}, {"end", "01JAN2001,0300"}, {"interval", "2MIN"}, {"mapping_output", "2MIN"},
                  {"tolerance_storage", 0.0001}, {"tolerance_wsel", 0.0001}, {"max_iterations", 30}}}};
}

TEST(ValidationLateralStorageBottom, PondBelowTheCrestGivesAllItsWaterAndNoMore) {
    struct Case {
        const char* what;
        double bottom, crest;
        json structure;
        double sign;  // +1: the structure's flow counts from the pond, -1: into it
        bool is_free;  // the weir runs free
    } cases[] = {
        {"out of the model", 95.0, 90.0, json{{"type", "connection"}, {"name", "Outlet"}, {"from", "Pond"}, {"weir", weir(90.0)}},
         1.0, true},
        {"into the reach", 105.5, 104.0,
         json{{"type", "connection"},
              {"name", "Outlet"},
              {"from", "Pond"},
              {"tailwater", {{"river", "Creek"}, {"reach", "Main"}, {"station", "2000"}}},
              {"weir", weir(104.0)}},
         1.0, true},
        {"from the reach into the pond, running back", 105.0, 100.5,
         json{{"type", "lateral"},
              {"name", "Side"},
              {"river", "Creek"},
              {"reach", "Main"},
              {"station", "1800"},
              {"to", "Pond"},
              {"weir", weir(100.5)}},
         -1.0, false},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.what);
        struct step {
            double q, z;  // the structure's flow from the pond (cfs), the pond's stage at the step end (ft)
        };
        std::vector<step> steps;
        double v = 0.0;  // ft3 that crossed the crest from the pond
        test::TempDir dir;
        const RunResult r = run_with_steps(dir, plan(cs.structure, cs.bottom), [&] {
            const double q = cs.sign * mod_qvx_best::l_weir_qvx_a(1).flow_total;
            v += q * mod_time::d_time_delta * 3600.0;
            steps.push_back({q, mod_storage::zsa_d_a(1)});
        });
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        ASSERT_GE(steps.size(), 85u);

        // a. all the pond's water
        const double v0 = acres * sqft_per_acre * 1.0;
        EXPECT_LT(std::fabs(v - v0), (cs.is_free ? 1e-4 : 2e-3) * v0) << "the volume over the crest " << v << " against the pond's " << v0;
        // b. empty at its bottom, and nothing after
        EXPECT_LT(std::fabs(steps.back().z - cs.bottom), 1e-3) << "the pond's last stage";
        std::size_t first_empty = steps.size();
        for (std::size_t k = 0; k < steps.size(); ++k)
            if (steps[k].z - cs.bottom < 1e-3) {
                first_empty = k;
                break;
            }
        ASSERT_LT(first_empty, steps.size() / 2) << "the pond empties early in the run";
        double after = 0.0;
        for (std::size_t k = first_empty + 1; k < steps.size(); ++k) after = std::max(after, std::fabs(steps[k].q));
        EXPECT_LT(after, 1e-3) << "flow out of the empty pond (cfs)";
        // c. the free weir while the pond is deep
        double worst_weir = 0.0;
        int deep = 0;
        for (const step& s : steps) {
            if (!cs.is_free || s.z - cs.bottom <= 0.1) continue;
            const double q_eq = weir_c * weir_len * std::pow(s.z - cs.crest, 1.5);
            worst_weir = std::max(worst_weir, std::fabs(s.q - q_eq) / q_eq);
            ++deep;
        }
        EXPECT_GE(deep, cs.is_free ? 1 : 0);
        EXPECT_LT(worst_weir, 1e-3) << "against the free weir at the pond's stage";
        // d. the run's accounting
        EXPECT_LT(vol_act::last.errpct, 0.01) << "the run's volume error (%)";
        std::printf("pond below the crest, %s: %.6e ft3 over the crest of %.6e (rel %.2e), empty from step %zu, then "
                    "%.1e cfs; weir equation %.2e over %d deep steps; run error %.5f %%\n",
                    cs.what, v, v0, (v - v0) / v0, first_empty + 1, after, worst_weir, deep, vol_act::last.errpct);
    }
}

// A pond of constant area (50 acres, lowest elevation 95 ft) starting at 105.5 ft drains out of
// the model over a weir with its crest at 104 ft, well below its starting level: its volume
// counts from its lowest elevation (before, from its starting level, so that below it the pond
// held nothing and fell 0.7 ft in its first step while 390 cfs left it: a volume error of 5 %).
// Tolerances 1e-5 ft. Norms: the pond's loss, 50 acres times its fall, against the time
// integral of the structure's flow within 1e-3 of the loss; per step with a head above 0.05
// ft, the free weir at the pond's stage within 1e-3; the run's volume accounting error below
// 0.01 %.
TEST(ValidationLateralStorageBottom, ConstantAreaPondDrainsBelowItsStartingLevel) {
    const json pond{{"name", "Pond"}, {"area", acres}, {"min_elevation", 95.0}, {"initial_elevation", 105.5}};
    json d = plan(json{{"type", "connection"}, {"name", "Outlet"}, {"from", "Pond"}, {"weir", weir(104.0)}}, 95.0);
    d["storage_areas"] = json::array({pond});
    d["simulation"]["tolerance_storage"] = 1e-5;
    d["simulation"]["tolerance_wsel"] = 1e-5;
    double v = 0.0, worst_weir = 0.0;
    int weir_steps = 0;
    test::TempDir dir;
    const RunResult r = run_with_steps(dir, d, [&] {
        const double q = mod_qvx_best::l_weir_qvx_a(1).flow_total, z = mod_storage::zsa_d_a(1);
        v += q * mod_time::d_time_delta * 3600.0;
        if (z - 104.0 > 0.05) {
            const double q_eq = weir_c * weir_len * std::pow(z - 104.0, 1.5);
            worst_weir = std::max(worst_weir, std::fabs(q - q_eq) / q_eq);
            ++weir_steps;
        }
    });
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    const double loss = acres * sqft_per_acre * (105.5 - mod_storage::zsa_d_a(1));
    ASSERT_GT(loss, 2.0e6);
    EXPECT_LT(std::fabs(loss - v), 1e-3 * loss) << "the pond's loss " << loss << " against the flow's " << v;
    EXPECT_GT(weir_steps, 80);
    EXPECT_LT(worst_weir, 1e-3) << "against the free weir at the pond's stage";
    EXPECT_LT(vol_act::last.errpct, 0.01) << "the run's volume error (%)";
}

// Outlets drawing from one pond (50 acres, 1 ft above its bottom at 95 ft): two weirs out of
// the model (200 ft each, crest 90 ft); a weir with a pump station (4000 cfs, flat curve,
// switched off only below the pond's bottom) out of the model; and a pump station of 16000 cfs
// alone. Each weir alone was held to all the pond's water over a step, and a pump station was
// held to none (only a pond at its bottom stopped it), so in the step that empties the pond the
// outlets drew more than it held (the weirs 2 % more, the weir and the pump 3 % more over the
// run; volume accounting 1.0 %, 1.6 % and 5.6 % off); they now share it in proportion to their
// draws. Truth: the pond's water
// above its lowest elevation, V0 = 50 acres x 1 ft. Norms (V the volume the outlets passed,
// Q dt summed over the steps):
//   a. |V - V0| <= 1e-4 V0;
//   b. the pond ends at its lowest elevation within 1e-3 ft;
//   c. the run's volume accounting error below 0.01 %.
TEST(ValidationLateralStorageBottom, OutletsOfOnePondShareItsWater) {
    const json outlet_a{{"type", "connection"}, {"name", "OutletA"}, {"from", "Pond"}, {"weir", weir(90.0)}};
    const json outlet_b{{"type", "connection"}, {"name", "OutletB"}, {"from", "Pond"}, {"weir", weir(90.0)}};
    auto pump = [](double q) {
        return json{{"type", "pump"},
                    {"name", "Station"},
                    {"inlet", {{"storage_area", "Pond"}}},
                    {"groups",
                     {{{"name", "Main"},
                       {"curve", {{q, 0.0}, {q, 100.0}}},
                       {"pumps", {{{"name", "P1"}, {"on", 95.5}, {"off", 94.0}}}}}}}};
    };
    struct Case {
        const char* what;
        json structures;
        int weirs;     // the lateral structures among them (the first ones)
        bool is_pump;  // and a pump station after them
    };
    for (const Case& cs : {Case{"two weirs", json::array({outlet_a, outlet_b}), 2, false},
                           Case{"a weir and a pump station", json::array({outlet_a, pump(4000.0)}), 1, true},
                           Case{"a pump station alone", json::array({pump(16000.0)}), 0, true}}) {
        SCOPED_TRACE(cs.what);
        json d = plan(outlet_a, 95.0);
        d["structures"] = cs.structures;
        double v = 0.0, z = 0.0, v_pump = 0.0;
        test::TempDir dir;
        const RunResult r = run_with_steps(dir, d, [&] {
            const double dt = mod_time::d_time_delta * 3600.0;
            for (int k = 1; k <= cs.weirs; ++k) v += mod_qvx_best::l_weir_qvx_a(k).flow_total * dt;
            if (cs.is_pump) v_pump += mod_pump::pump_c_a(1).q * dt;
            z = mod_storage::zsa_d_a(1);
        });
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        v += v_pump;
        const double v0 = acres * sqft_per_acre * 1.0;
        if (cs.is_pump) {
            ASSERT_GT(v_pump, 0.2 * v0) << "the pump station passes a part of the water";
        }
        EXPECT_LT(std::fabs(v - v0), 1e-4 * v0) << "the volume the outlets passed " << v << " against the pond's " << v0;
        EXPECT_LT(std::fabs(z - 95.0), 1e-3) << "the pond's last stage";
        EXPECT_LT(vol_act::last.errpct, 0.01) << "the run's volume error (%)";
        std::printf("outlets of one pond, %s: %.6e ft3 passed of %.6e (rel %.2e); run error %.5f %%\n", cs.what, v, v0,
                    (v - v0) / v0, vol_act::last.errpct);
    }
}

// A small pond of constant area (5 acres, lowest elevation 95 ft) starting at 105.5 ft drains out
// of the model over a weir (crest 104 ft) in steps that end at the iteration limit (1 to 3
// iterations, 5- and 10-minute steps). The step ends at the stages of its last solve, where the
// pond's row took the weir's flow linearised about the stages before it; the flow the step
// books is that row's flow, not the weir's evaluation before the solve (before, the books took
// the evaluation, which the weir's steep derivative over a small pond puts far from what the
// pond lost: 14 % to 136 % of the loss in these cases). What remains is the part of the last
// correction that the relaxed update did not apply (0.3 of it), which no flow accounts for.
// Truth: the pond's loss, 5 acres times its fall. Norm: the time integral of the booked flow
// within the case's share of the loss (measured 0.113, 0.062 and 0.021; the evaluation alone
// 1.36, 0.77 and 0.14).
TEST(ValidationLateralStorageBottom, UnconvergedStepsBookTheFlowThePondsRowTook) {
    constexpr double area = 5.0;
    struct Case {
        int iterations;
        const char* interval;
        double share;  // of the pond's loss
    };
    for (const Case& cs : {Case{1, "10MIN", 0.2}, Case{2, "10MIN", 0.1}, Case{3, "5MIN", 0.04}}) {
        SCOPED_TRACE(std::to_string(cs.iterations) + " iterations, " + cs.interval);
        json d = plan(json{{"type", "connection"}, {"name", "Outlet"}, {"from", "Pond"}, {"weir", weir(104.0)}}, 95.0);
        d["storage_areas"] =
            json::array({json{{"name", "Pond"}, {"area", area}, {"min_elevation", 95.0}, {"initial_elevation", 105.5}}});
        d["simulation"]["max_iterations"] = cs.iterations;
        d["simulation"]["interval"] = cs.interval;
        d["simulation"]["mapping_output"] = cs.interval;
        d["simulation"]["tolerance_storage"] = 1e-7;
        d["simulation"]["tolerance_wsel"] = 1e-7;
        double v = 0.0;
        test::TempDir dir;
        const RunResult r = run_with_steps(dir, d, [&] {
            v += mod_qvx_best::l_weir_qvx_best_a(1).flow_total * mod_time::d_time_delta * 3600.0;
        });
        ASSERT_NE(r.text.find("ended at the iteration limit"), std::string::npos) << tail_of(r.text);
        const double loss = area * sqft_per_acre * (105.5 - mod_storage::zsa_d_a(1));
        ASSERT_GT(loss, 0.9 * area * sqft_per_acre * 1.5) << "the pond drains to near its crest";
        EXPECT_LT(std::fabs(v - loss), cs.share * loss) << "the pond's loss " << loss << " against the booked flow's " << v;
        std::printf("unconverged pond steps (%d iterations, %s): loss %.6e ft3, booked %.6e (rel %.3e); run error %.4f %%\n",
                    cs.iterations, cs.interval, loss, v, (v - loss) / loss, vol_act::last.errpct);
    }
}

}  // namespace storage_bottom
