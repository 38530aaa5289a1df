// A storage-area connection written as culverts under a road (culvert_record): the records
// the engine reads from the builder's files, field by field against the description (truth:
// the values given; the storage-area nodes and the node type of the layout). Its bad keys
// are refused in the table of PlanBuilderStructures.BadStructuresNameFieldAndReason.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "core/text.h"
#include "engine_read.h"
#include "every_structure_plan.h"
#include "planbuilder/description.h"
#include "planbuilder/plan_model.h"
#include "state/bridge_culvert_weir.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/reach_records.h"
#include "state/topology.h"
#include "test_util.h"

namespace wep {
namespace {

namespace pb = wep::planbuilder;
using nlohmann::json;

// The every-structure plan with its connection (structures[6], Pond to Lake) on culverts.
json culvert_plan() {
    json d = test::every_structure::description();
    json& c = d["structures"][6];
    c["culvert_record"] = true;
    c["culverts"] = {{{"name", "Pipes"},
                      {"shape", "circular"},
                      {"barrels", 2},
                      {"rise", 3.5},
                      {"length", 120},
                      {"n", 0.015},
                      {"entrance_loss", 0.4},
                      {"exit_loss", 0.9},
                      {"inverts", {94.5, 94.0}},
                      {"chart", 1},
                      {"scale", 2},
                      {"control", "outlet"},
                      {"stations", {{10, 12}, {20, 22}}}}};
    return d;
}

TEST(PlanBuilderCulvertConnection, EngineReadsTheConnectionAsWritten) {
    const pb::PlanModel model = pb::build_model(pb::parse_description(culvert_plan()));
    test::read_through_engine(culvert_plan());
    int32_t ns = 0;
    for (int32_t n = 1; n <= mod_data::node_a.ubound(); ++n)
        if (mod_data::node_a(n).node_type == 9) ns = n;
    ASSERT_GT(ns, 0) << "no node of type 9";
    EXPECT_EQ(rtrim(mod_data::node_a(ns).node_name), "Pond to Lake");
    const cuv_i& cv = mod_data::cuv_i_a(mod_data::node_a(ns).type_pt);
    // The connection line: both ends are the storage areas' nodes, read as storage areas.
    EXPECT_TRUE(cv.is_sc);
    EXPECT_TRUE(cv.sc.is_sc_node);
    EXPECT_EQ(cv.sc.node_us_in, model.storages[0].node);
    EXPECT_EQ(cv.sc.node_ds_in, model.storages[1].node);
    EXPECT_TRUE(cv.sc.is_sa_us);
    EXPECT_TRUE(cv.sc.is_sa_ds);
    EXPECT_EQ(cv.sc.node_us, 1);  // storage-area numbers after the end pass
    EXPECT_EQ(cv.sc.node_ds, 2);
    EXPECT_FLOAT_EQ(cv.sc.q_tol_ratio, 0.01f);
    EXPECT_FALSE(cv.sc.is_q_first_prof);
    EXPECT_FLOAT_EQ(cv.deck_len(1), 50.0f);
    // The group.
    ASSERT_EQ(cv.num_clv, 1);
    const clvrt_i& g = mod_data::clvrt_i_a(cv.nclv);
    EXPECT_EQ(rtrim(g.name), "Pipes");
    EXPECT_EQ(g.shape, 1);
    EXPECT_EQ(g.num_barrel, 2);
    EXPECT_FLOAT_EQ(g.rise, 3.5f);
    EXPECT_FLOAT_EQ(g.span, 3.5f);
    EXPECT_FLOAT_EQ(g.length, 120.0f);
    EXPECT_FLOAT_EQ(g.mann_n, 0.015f);
    EXPECT_FLOAT_EQ(g.ke, 0.4f);
    EXPECT_FLOAT_EQ(g.kx, 0.9f);
    EXPECT_FLOAT_EQ(g.inv_us, 94.5f);
    EXPECT_FLOAT_EQ(g.inv_ds, 94.0f);
    EXPECT_EQ(g.chart, 1);
    EXPECT_EQ(g.scale, 2);
    EXPECT_EQ(g.control_mode, 2);
    EXPECT_FLOAT_EQ(g.sta_us(2), 20.0f);
    EXPECT_FLOAT_EQ(g.sta_ds(2), 22.0f);
    // The road weir, and the road as the ground of the second internal section.
    ASSERT_GE(cv.nweir, 1);
    EXPECT_FLOAT_EQ(mod_data::weir_i_a(cv.nweir).coef, 2.5f);
    // Its interior boundary: kind 9 between the two storage areas, on the node's family.
    int found = 0;
    for (int32_t k = 1; k <= mod_ibc::nibc; ++k) {
        const ibc_con_rec& c = varo_ibc::ibc_con(k);
        if (c.node_type != 9) continue;
        ++found;
        EXPECT_EQ(c.ibc_kind, 9);
        EXPECT_EQ(c.node_num, ns);
        EXPECT_EQ(c.struct_pt, mod_data::node_a(ns).type_pt);
        EXPECT_EQ(c.elem_up, 1);
        EXPECT_EQ(c.elem_dn, 2);
        ASSERT_GE(c.table_pt, 1);
        EXPECT_GE(mod_data::fam_rc_a(c.table_pt).num_free, 2);
    }
    EXPECT_EQ(found, 1);
}

}  // namespace
}  // namespace wep
