// The finite-volume network keeps its books at the tolerances a modeller takes: a step ends
// when its last outer correction is within the tolerance, and each cell's continuity equation
// is then met to within a fraction of it, but what the cells' residuals leave unstored summed
// over the network and the steps is water made or lost. Each converged step's residual is owed
// to the next step's starting volume, so that the cells hold the water their flows passed.
//
// Truth: continuity. The volume accounting compares the water that entered and left with the
// change of the water the network holds; with the residuals owed on, only the last step's is
// left out, a few cubic feet against the thousands of acre-feet that pass.
//   Norms: finished successfully (exit 0), |volume accounting error| < 0.01 %.
// The mutation seeds solved by finite volumes, each at a tolerance and step a modeller takes:
//   wide_floodplain_bank (2,000 ft floodplains, the stage held at the banks), 1-minute steps,
//     the builder's default tolerances: 0.235 % before;
//   inflow_stops (a mild creek with a steep stretch whose 500 cfs stops at 1 h), 1 minute,
//     defaults: 0.450 %; 2 minutes at 0.01 ft: 0.102 %;
//   storage_into_reach without its pond, its lateral weir "Spill" (200 ft) out of the model with
//     its crest at 97 ft, under the reach's 300-900 cfs: 1 minute, defaults: 0.306 %.
// And where a lateral structure draws out of a 12 cfs creek through openings under its bed,
// whose headwater cells run dry and owe what their equations gave beyond what they held: the
// draw's bound on what those cells can give counts what they owe. Norm there |volume
// accounting error| < 0.1 % (the draw's bound is held through a step, and the floor at the
// cells' bottoms lets the rest through):
//   lateral_below_bed (a gate and a box culvert 3.6 ft under the bed into a pond, a weir
//     under the bed out of the model), 5 minutes at the defaults: 1.63 % before; at 0.01 ft:
//     0.69 %; the gate and the culvert alone, 5 minutes, defaults: 0.30 % (1.19 % with the
//     residuals owed and the debt left out of the bound).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "test_util.h"
#include "validation_fixture.h"

namespace wep {
namespace {

using nlohmann::json;
using namespace test::validation;

json fixture(const std::string& name) {
    std::ifstream in(std::string(WEP_FIXTURE_DIR) + "/mutants/plans/" + name + ".json");
    EXPECT_TRUE(in.good()) << name;
    return json::parse(in);
}

// The plan with its network solved by finite volumes at the step and tolerance (ft; 0: the
// builder's defaults, the plan's own tolerances taken out).
json finite_volume_at(json d, const char* step, double tolerance) {
    json& s = d["simulation"];
    for (const char* k : {"tolerance_wsel", "tolerance_storage", "max_iterations"}) s.erase(k);
    if (tolerance > 0.0) s["tolerance_wsel"] = s["tolerance_storage"] = tolerance;
    s["interval"] = step;
    s["plan_hdf"] = {{"methodology", "Finite Volume"}, {"solver_cores", 1}};
    return d;
}

// storage_into_reach's lateral weir alone, out of the model, its crest at z.
json spill_alone(double z) {
    json d = fixture("storage_into_reach");
    d.erase("storage_areas");
    json structures = json::array();
    for (const json& s : d["structures"])
        if (s.value("name", "") == "Spill") structures.push_back(s);
    EXPECT_EQ(structures.size(), 1u);
    structures[0]["weir"]["crest"] = {{0, z}, {200, z}};
    d["structures"] = structures;
    return d;
}

// lateral_below_bed with its gate and culvert into the pond alone (its weir out of the model
// taken out).
json into_pond_alone() {
    json d = fixture("lateral_below_bed");
    json structures = json::array();
    for (const json& s : d["structures"])
        if (s.contains("to")) structures.push_back(s);
    EXPECT_EQ(structures.size(), 1u);
    d["structures"] = structures;
    return d;
}

TEST(ValidationFvBooks, TheCellsOweTheirResidualsOnAndTheBooksClose) {
    struct Case {
        const char* name;
        std::function<json()> plan;
        const char* step;
        double tolerance;
        double norm;  // % of the water that entered
    } cases[] = {
        {"wide floodplain at the bank, 1 minute", [] { return fixture("wide_floodplain_bank"); }, "1MIN", 0.0, 0.01},
        {"inflow that stops, 1 minute", [] { return fixture("inflow_stops"); }, "1MIN", 0.0, 0.01},
        {"inflow that stops, 2 minutes at 0.01 ft", [] { return fixture("inflow_stops"); }, "2MIN", 0.01, 0.01},
        {"lateral weir out of the model at 97 ft, 1 minute", [] { return spill_alone(97.0); }, "1MIN", 0.0, 0.01},
        {"draws under the bed, 5 minutes", [] { return fixture("lateral_below_bed"); }, "5MIN", 0.0, 0.1},
        {"draws under the bed, 5 minutes at 0.01 ft", [] { return fixture("lateral_below_bed"); }, "5MIN", 0.01, 0.1},
        {"gate and culvert under the bed alone, 5 minutes", [] { return into_pond_alone(); }, "5MIN", 0.0, 0.1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const json d = finite_volume_at(k.plan(), k.step, k.tolerance);
        test::TempDir dir;
        const RunResult r = run_with_steps(dir, d, [] {});
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        EXPECT_EQ(h5_attr_text(r.hdf_path, "/Results/Unsteady/Summary", "Solution"), "Unsteady Finished Successfully");
        const double err = h5_attr_float(r.hdf_path, "/Results/Unsteady/Summary", "Vol Accounting Error Percentage");
        std::printf("%s: volume error %.6f%%\n", k.name, err);
        EXPECT_LT(std::fabs(err), k.norm);
    }
}

}  // namespace
}  // namespace wep
