// The storage area's connection slot of a lateral structure: at job start the structure is
// registered in the storage area on its side (headwater or tailwater), and every evaluation
// puts the structure's flow into that slot. Two plans built by the plan builder, run for an
// hour in 2-minute steps over a 200 ft weir (C 2.6) between "Main" (the reach of the
// lateral-structure plans) and "Pond" (a storage area with vertical sides):
//   - the pond (50 acres, at 105.5 ft) drains over a crest at 104 ft into the reach;
//   - the reach (1500 cfs, about 104.5 ft at the structure) spills over a crest at 103 ft into
//     the pond (100 acres, at 96 ft).
// Truth: the structure's own flow of the same evaluation (its result record). Norms: the
// pond holds one connection of kind 6 at the structure's node named "LS " + its station; its
// slot equals the structure's flow of every step exactly (one value copied); the plan file's
// "Connections to Storage Area" row of every written time equals the structure's "Total Flow"
// row within 1e-5 of the largest flow, and its connection name starts with "LS"; the flow is
// real (above 100 cfs at its peak).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/text.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "test_util.h"
#include "validation_fixture.h"

using namespace wep;
using namespace wep::test::validation;
using nlohmann::json;

namespace storage_slots {

json slot_plan(bool from_pond) {
    json reach = spill_reach(from_pond ? json{{0, 200}, {2, 200}} : json{{0, 1500}, {2, 1500}});
    const double crest = from_pond ? 104.0 : 103.0;
    const json weir{{"coefficient", 2.6}, {"crest", {{0, crest}, {200, crest}}}};
    json pond{{"name", "Pond"}};
    json st;
    if (from_pond) {
        reach["cross_sections"] =
            prismatic_sections(Channel{200.0, 0.0, 0.03, manning_us, g_us}, 9, 400.0, 100.0, 0.001, 20.0);
        pond["curve"] = {{95.0, 0.0}, {120.0, 50.0 * 25.0}};
        pond["initial_elevation"] = 105.5;
        st = json{{"type", "connection"},
                  {"name", "Outlet"},
                  {"from", "Pond"},
                  {"tailwater", {{"river", "Creek"}, {"reach", "Main"}, {"station", "2000"}}},
                  {"weir", weir}};
    } else {
        pond["curve"] = {{95.0, 0.0}, {110.0, 100.0 * 15.0}};
        pond["initial_elevation"] = 96.0;
        st = json{{"type", "lateral"}, {"name", "Spill"}, {"river", "Creek"}, {"reach", "Main"},
                  {"station", "1800"},  {"weir", weir},   {"to", "Pond"}};
    }
    return json{{"units", "us"},
                {"stem", from_pond ? "slotout" : "slotin"},
                {"rivers", json::array({json{{"name", "Creek"}, {"reaches", {reach}}}})},
                {"storage_areas", json::array({pond})},
                {"structures", json::array({st})},
                {"simulation",
                 {{"start", "01JAN2001,0000"}, {"end", "01JAN2001,0100"}, {"interval", "2MIN"},
                  {"mapping_output", "2MIN"}, {"tolerance_storage", 0.0001}, {"tolerance_wsel", 0.0001},
                  {"max_iterations", 30}}}};
}

TEST(ValidationLateralStorageSlots, StorageAreaSlotHoldsTheStructureFlow) {
    struct Case {
        const char* what;
        bool from_pond;
        const char* ts_group;  // the structure's results in the plan file
    };
    for (const Case& cs : {Case{"from the pond into the reach", true, "SA 2D Area Conn/Outlet"},
                           Case{"from the reach into the pond", false, "Lateral Structures/Creek Main 1800"}}) {
        SCOPED_TRACE(cs.what);
        int32_t slot = -1;
        double worst_slot = 0.0, q_peak = 0.0;
        int steps = 0;
        test::TempDir dir;
        const RunResult r = run_with_steps(dir, slot_plan(cs.from_pond), [&] {
            const store& sa = mod_data::store_a(1);
            if (slot < 0) {
                slot = 0;
                for (int32_t k = 1; k <= sa.num_con; ++k)
                    if (sa.con_type_a(k) == 6) slot = slot == 0 ? k : -2;  // more than one: wrong
            }
            if (slot < 1) return;
            const double q = mod_qvx_best::l_weir_qvx_a(1).flow_total;
            q_peak = std::max(q_peak, std::fabs(q));
            worst_slot = std::max(worst_slot, std::fabs(mod_qvx_best::store_qvx_a(1).slot_flow(slot) - q));
            ++steps;
        });
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        ASSERT_GE(slot, 1) << "the pond holds exactly one connection of the lateral structure";
        const store& sa = mod_data::store_a(1);
        const int32_t n = sa.con_node_a(slot);
        ASSERT_GE(n, 1);
        ASSERT_LE(n, mod_data::node_a.ubound());
        EXPECT_EQ(mod_data::node_a(n).node_type, 6);
        EXPECT_EQ(sa.con_str_a(slot), mod_data::node_a(n).type_pt);
        EXPECT_EQ(sa.con_is_ds_a(slot), !cs.from_pond) << "the pond is the tailwater side";
        EXPECT_EQ(rtrim(sa.con_name_a(slot)), rtrim("LS " + rtrim(mod_data::node_a(n).rs_text)));
        EXPECT_GE(steps, 29);
        EXPECT_GT(q_peak, 100.0);
        EXPECT_EQ(worst_slot, 0.0) << "the slot against the structure's flow (cfs)";

        const std::string ts = "/Results/Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series/";
        std::vector<hsize_t> con_d, sv_d;
        const std::vector<double> con = h5_dataset(r.hdf_path, ts + "Storage Areas/Pond/Connections to Storage Area", con_d);
        const std::vector<double> sv = h5_dataset(r.hdf_path, ts + cs.ts_group + "/Structure Variables", sv_d);
        ASSERT_EQ(con_d.size(), 2u);
        ASSERT_EQ(sv_d.size(), 2u);
        ASSERT_EQ(con_d[0], sv_d[0]);
        ASSERT_GE(con_d[1], static_cast<hsize_t>(slot));
        double worst_row = 0.0, row_peak = 0.0;
        for (hsize_t t = 0; t < con_d[0]; ++t) {
            const double q = sv[t * sv_d[1]];  // "Total Flow"
            row_peak = std::max(row_peak, std::fabs(q));
            worst_row = std::max(worst_row, std::fabs(con[t * con_d[1] + static_cast<hsize_t>(slot - 1)] - q));
        }
        EXPECT_GT(row_peak, 100.0);
        EXPECT_LE(worst_row, 1e-5 * row_peak) << "the pond's connection row against the structure's total flow (cfs)";
        if (slot == 1) {
            EXPECT_EQ(h5_attr_text(r.hdf_path, ts + "Storage Areas/Pond/Connections to Storage Area", "Connections").rfind(" LS", 0),
                      0u);
        }
    }
}

}  // namespace storage_slots
