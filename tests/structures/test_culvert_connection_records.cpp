// Results-file records of a storage-area connection of culverts for one steady profile,
// read back from the file word by word with the tests' own decoder. Truth: the two pond
// levels (head differences, barrel-end submergence against the 4 ft box at inverts 100.0
// and 99.9 ft) and, without flow, the undefined marker and cleared flags.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "hydraulics/steady_output.h"
#include "output/steady_results_decoder.h"
#include "output/steady_results_file.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/profile_results.h"
#include "structures/culvert_fixture.h"
#include "structures/inline_steady_node.h"
#include "test_util.h"

namespace wep {
namespace {

using test::undefined_bits;

struct ConnectionFile {
    test::CaptureOutput host;
    test::TempDir dir;
    std::string path;
    job_c jc;
    node nd;
    cuv_i ci;
    std::array<clvrt_i, 10> gi{};
    std::unique_ptr<xs_i> road = std::make_unique<xs_i>();
    weir_i w;
    static constexpr int header = 25;  // first block record of the node (profile 1)
    ConnectionFile() {
        mod_data::gravity = 32.174f;
        mod_data::grav_2 = 2.0f * 32.174f;
        path = (dir.path() / "planSC.O01").string();
        units::open(srf_unit, path, UnitForm::direct, OpenStatus::replace, 64);
        jc.is_steady = jc.is_subcritical = true;
        jc.num_node = 1;
        jc.num_prof = 1;
        jc.num_reach = 0;
        jc.npr = 1;
        mod_data::op_name = "Connection";
        mod_profile::prof_name_a.allocate(1);
        mod_profile::prof_name_a(1) = "PF 1";
        mod_data::reach.allocate(1, 0);
        mod_data::node_a.allocate(1, 1);
        node& n = mod_data::node_a(1);
        n = node{};
        n.node_type = 9;
        n.op_pos = n.op_pos_prev = 0;
        nd = n;
        const srf_layout lay{header, 14};
        op_head(jc, lay, lay.per_profile + lay.header);
        jc.writers = &steady_results_writers();
        srf_reset_scratch();
        ci.is_sc = true;
        ci.num_clv = 1;
        gi[0] = test::make_group(2, 4.0f, 6.0f, 100.0f, 100.0f, 99.9f);
        ci.el_barrel_min = ci.el_flow_min = 100.0f;
        ci.el_weir_min = undefined;
    }
    ~ConnectionFile() { units::close(srf_unit); }
    // Flow between ponds at zu and zd, its records written; the file as it then stands.
    test::Decoded write(float zu, float zd, sc_answer& a) {
        const sc_side us{zu, zu, 0.0f}, ds{zd, zd, 0.0f};
        a = sc_flow(jc, nd, ci, gi, *road, w, us, ds);
        sc_c_op(jc, nd, nullptr, us, ds, a.out, a.flags);
        units::get(srf_unit).flush();
        return test::Decoded(path);
    }
};

// Block records of the node (from 0): 0 header, 1 weir, 2 crossing values, 3 the four
// water surfaces, group 1 from 4 (its record A at 5, B at 6).
TEST(CulvertConnectionRecords, FlowingConnectionWritesHeadsAndBarrelSubmergence) {
    struct Case {
        float zu, zd;
        bool inlet_sub, outlet_sub;
    };
    // Inlet submerged at or above 104.0 ft, outlet at or above 103.9 ft.
    for (const Case& c : {Case{108.0f, 106.0f, true, true}, Case{106.0f, 108.0f, true, true},
                          Case{105.0f, 101.0f, true, false}}) {
        SCOPED_TRACE(std::to_string(c.zu) + " -> " + std::to_string(c.zd));
        ConnectionFile f;
        sc_answer a;
        const test::Decoded d = f.write(c.zu, c.zd, a);
        const int r = ConnectionFile::header;
        ASSERT_FALSE(a.is_no_flow);
        EXPECT_EQ(d.i(r, 1), 9);                                       // node type
        EXPECT_EQ(d.x(r + 2, 1), 1.0f);                                // groups
        // The flow is signed as the sides are named; the search stops within 0.02 ft of the
        // headwater level, so the levels written are the ponds' within 0.025 ft.
        EXPECT_FLOAT_EQ(d.x(r + 2, 2), c.zu > c.zd ? a.q : -a.q);                    // total flow
        EXPECT_ABS(d.x(r + 2, 6), std::fabs(c.zu - c.zd), 0.025);                    // water-surface difference
        EXPECT_ABS(d.x(r + 2, 7), std::fabs(c.zu - c.zd), 0.025);                    // energy difference
        EXPECT_ABS(d.x(r + 3, 3), c.zu, 0.025);                                      // upstream water surface
        EXPECT_ABS(d.x(r + 3, 4), c.zd, 0.025);                                      // downstream water surface
        const int gb = r + 6;                                          // group 1, record B
        EXPECT_EQ(d.u(gb, 11) != 0u, c.inlet_sub);
        EXPECT_EQ(d.u(gb, 12) != 0u, c.outlet_sub);
    }
}

// Both ponds below the barrels: no flow. Heads and flows are undefined, the weir block is
// undefined, no flag is set and neither barrel end is submerged.
TEST(CulvertConnectionRecords, ConnectionWithoutFlowWritesUndefinedValues) {
    ConnectionFile f;
    sc_answer a;
    const test::Decoded d = f.write(99.0f, 98.0f, a);
    const int r = ConnectionFile::header;
    ASSERT_TRUE(a.is_no_flow);
    for (int w : {3, 6, 7}) EXPECT_EQ(d.u(r + 2, w), undefined_bits) << "crossing word " << w;
    EXPECT_EQ(d.u(r + 3, 3), undefined_bits);  // upstream water surface
    for (int w = 1; w <= 8; ++w) EXPECT_EQ(d.u(r + 1, w), undefined_bits) << "weir word " << w;
    for (int w = 8; w <= 15; ++w) EXPECT_EQ(d.u(r, w), 0u) << "flag word " << w;
    const int ga = r + 5, gb = r + 6;
    for (int w : {1, 2, 3, 4, 5, 6, 7, 8}) EXPECT_EQ(d.u(ga, w), undefined_bits) << "group A word " << w;
    EXPECT_EQ(d.u(gb, 2), 0u);
    EXPECT_EQ(d.u(gb, 11), 0u);
    EXPECT_EQ(d.u(gb, 12), 0u);
}

}  // namespace
}  // namespace wep
