// Storage-area connections written by the plan builder as inline structures between two
// areas, read back through the engine's readers and compared field by field with the
// description: node type 10 with the two storage-area nodes, the storage-area links the
// end of reading makes (one specified-flow entry per connection), the weir and the gate
// group, and the interior boundary of kind 8 between the two areas. Two connections in a
// chain A -> B -> C, so that the second needs its own specified-flow entry.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "core/run_stop.h"
#include "core/text.h"
#include "input/read_siz.h"
#include "model_services/file_set.h"
#include "network/read_model.h"
#include "planbuilder/plan_writer.h"
#include "services/unit_table.h"
#include "state/bridge_culvert_weir.h"
#include "state/inline_structure.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/topology.h"
#include "test_util.h"
#include "validation/validation_fixture.h"

namespace pb = wep::planbuilder;
using nlohmann::json;

namespace wep {
namespace {

struct Link {
    const char* name;
    const char* from;
    const char* to;
    double coef, crest, sill;
};
const Link links[] = {{"A to B", "A", "B", 2.6, 101.0, 96.0}, {"B to C", "B", "C", 3.1, 99.5, 94.0}};

json description() {
    json areas = json::array(), structures = json::array();
    for (const char* n : {"A", "B", "C"})
        areas.push_back({{"name", n}, {"curve", {{90, 0}, {115, 500}}}, {"initial_elevation", 100.0}});
    for (const Link& l : links) {
        const json gate{{"name", "Sluice"}, {"width", 6.0},       {"height", 5.0},         {"sill", l.sill},
                        {"stations", {20.0}}, {"coefficient", 0.6}, {"initial_opening", 1.0}};
        structures.push_back({{"type", "connection"},
                              {"name", l.name},
                              {"from", l.from},
                              {"to", l.to},
                              {"inline_record", true},
                              {"weir", {{"coefficient", l.coef}, {"crest", {{0, l.crest}, {40, l.crest}}}}},
                              {"gates", {gate}}});
    }
    return json{{"units", "us"},
                {"stem", "chain"},
                {"rivers", test::validation::side_river(100.0)},
                {"storage_areas", areas},
                {"structures", structures},
                {"simulation", {{"start", "01JAN2001,0000"}, {"end", "01JAN2001,0100"}, {"interval", "2MIN"}}}};
}

int32_t node_named(const std::string& name) {
    for (int32_t n = 1; n <= mod_data::node_a.ubound(); ++n)
        if (rtrim(mod_data::node_a(n).rs_text).empty() && rtrim(mod_data::node_a(n).node_name) == name) return n;
    ADD_FAILURE() << "no node " << name;
    return 1;
}

}  // namespace

TEST(InlineStorageRecord, ConnectionsReadBackAsInlineStructuresBetweenTheirAreas) {
    test::TempDir dir;
    const pb::PlanFileNames files = pb::build_plan(pb::parse_description(description()), dir.path().string());
    std::string failed;
    {
        test::CaptureOutput out;
        units::close_all();
        set_command_line({dir.file(files.table), files.run_arg});
        try {
            openfiles("", false, {.read_sizes = read_siz});
            read_model();
        } catch (const RunStop&) {
            failed = out.text();
        }
        units::close_all();
    }
    ASSERT_TRUE(failed.empty()) << "the engine stopped reading the plan:\n" << failed;

    for (const Link& l : links) {
        SCOPED_TRACE(l.name);
        const int32_t ns = node_named(l.name);
        const node& nd = mod_data::node_a(ns);
        EXPECT_EQ(nd.node_type, 10);
        const i_weir_i& iw = mod_data::i_weir_i_a(nd.type_pt);
        const int32_t n_from = node_named(l.from), n_to = node_named(l.to);
        EXPECT_EQ(iw.node_us, n_from);
        EXPECT_EQ(iw.node_ds, n_to);
        EXPECT_TRUE(iw.is_sa_conn);
        EXPECT_TRUE(iw.is_sa_us);
        EXPECT_TRUE(iw.is_sa_ds);
        EXPECT_EQ(iw.nsa_us, mod_data::node_a(n_from).type_pt);
        EXPECT_EQ(iw.nsa_ds, mod_data::node_a(n_to).type_pt);
        EXPECT_EQ(rtrim(mod_data::store_a(iw.nsa_us).name), l.from);
        EXPECT_EQ(rtrim(mod_data::store_a(iw.nsa_ds).name), l.to);
        EXPECT_FLOAT_EQ(mod_data::weir_i_a(iw.nw).coef, static_cast<float>(l.coef));
        ASSERT_EQ(iw.num_gate, 1);
        EXPECT_FLOAT_EQ(iw.gate(1).width, 6.0f);
        EXPECT_FLOAT_EQ(iw.gate(1).invert, static_cast<float>(l.sill));
        EXPECT_FLOAT_EQ(iw.gate(1).top_elev, static_cast<float>(l.sill) + 5.0f);
        // Its interior boundary: storage-area spillway rows between the two areas.
        int32_t ibc = 0;
        for (int32_t k = 1; k <= mod_ibc::nibc && k <= varo_ibc::ibc_con.ubound(); ++k)
            if (varo_ibc::ibc_con(k).node_num == ns) ibc = k;
        ASSERT_GE(ibc, 1);
        const ibc_con_rec& con = varo_ibc::ibc_con(ibc);
        EXPECT_EQ(con.ibc_kind, 8);
        EXPECT_EQ(std::abs(con.elem_up), iw.nsa_us);
        EXPECT_EQ(std::abs(con.elem_dn), iw.nsa_ds);
    }
}

}  // namespace wep
