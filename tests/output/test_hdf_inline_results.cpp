// Inline-structure results of an output block, written from result records filled in
// memory and read back through the HDF5 C API. Truth: the values put into the records,
// converted by hand with the unit factors, and the column lists of the result layout.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/run_stop.h"
#include "core/state_reset.h"
#include "core/text.h"
#include "h5_readback.h"
#include "output/hdf_pump_results.h"
#include "output/hdf_structure_entry.h"
#include "state/gates_breaches.h"
#include "state/inline_structure.h"
#include "state/mod_data.h"
#include "state/mod_hdf.h"
#include "state/mod_hdf_output.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "structure_results_fixture.h"
#include "test_util.h"

namespace wep {
namespace {

using test::h5file;

constexpr float ft = 0.3048f, cms = 0.02831684f;

std::vector<std::string> trimmed(const std::vector<std::string>& v) {
    std::vector<std::string> r;
    for (const auto& s : v) r.push_back(rtrim(s));
    return r;
}

// The structure-result block with the inline structures and their gate and culvert groups on.
class InlineResults : public test::StructureResultsTest {
protected:
    void SetUp() override {
        StructureResultsTest::SetUp();
        block().is_fam_i_weir = true;
        block().is_i_weir_gate = block().is_i_weir_cuv = true;
    }

    // n structures, each on its own node; node types by structure
    static void structures(const std::vector<int32_t>& node_types) {
        const auto n = static_cast<int32_t>(node_types.size());
        mod_data::i_weir_i_a.allocate(n);
        mod_data::node_a.allocate(n);
        mod_qvx_best::i_weir_qvx_best_a.allocate(n);
        block().num_i_weir = n;
        block().i_weir_pt_a.allocate(n);
        for (int32_t k = 1; k <= n; ++k) {
            block().i_weir_pt_a(k) = n + 1 - k;  // slots point at the structures in reverse
            mod_data::i_weir_i_a(k).nsec = k;
            node& nd = mod_data::node_a(k);
            nd.node_type = node_types[static_cast<std::size_t>(k - 1)];
            nd.river_name = fit("Big River", 16);
            nd.reach_name = fit("Upper", 16);
            nd.rs_text = fit(std::to_string(100 * k), 8);
            nd.node_name = fit("Conn " + std::to_string(k), 16);
        }
    }
};

// Gates, separate culverts, a rating curve, a flow series and a piping breach: eight
// structure columns, two gate groups, one culvert group and seven breach columns; two rows.
TEST_F(InlineResults, FullStructureUsUnitsTwoRows) {
    mod_data::set_unit_factors(false);
    structures({5});
    i_weir_i& iw = mod_data::i_weir_i_a(1);
    iw.is_gate = true;
    iw.num_gate = 2;
    iw.gate(1).name = fit("Sluice", 12);
    iw.gate(2).name = fit("Radial", 12);
    iw.is_clv = true;
    iw.num_clv = 1;
    iw.clvrt(1).name = fit("Box", 12);
    iw.is_rc = true;
    iw.is_q_ts = true;
    iw.is_breach = true;
    iw.breach.breach_pt = 1;
    mod_un_data::levee_breach_con_a.allocate(1);
    mod_un_data::levee_breach_con_a(1).is_piping = true;
    hdf_open_ib(1);
    const ob_struc& out = block().i_weir_a(1);
    EXPECT_EQ(out.num_var, 8);
    EXPECT_EQ(out.num_gate, 2);
    EXPECT_EQ(out.num_cuv, 1);
    EXPECT_NE(out.is_gate, 0);
    EXPECT_NE(out.is_cuv, 0);
    EXPECT_NE(out.is_breach, 0);

    i_weir_qvx& r = mod_qvx_best::i_weir_qvx_best_a(1);
    for (int row = 1; row <= 2; ++row) {
        const float a = static_cast<float>(row);
        r.flow_total = 100.0f * a;
        r.stage_hw = 50.0f + a;
        r.stage_tw = 40.0f + a;
        r.flow_weir = 30.0f * a;
        r.flow_gate = 20.0f * a;
        r.flow_culvert = 10.0f * a;
        r.flow_rating = 5.0f * a;
        r.flow_frc = -1.0f;
        r.flow_series = 7.0f * a;
        r.gate(1, 1) = 11.0f * a;
        r.gate(2, 1) = 1.5f * a;
        r.gate(1, 2) = 9.0f * a;
        r.gate(2, 2) = 0.5f * a;
        r.culvert(1, 1) = 10.0f * a;
        r.breach_bottom_width = 20.0f * a;
        r.breach_bottom_elev = row == 1 ? -901.0f : 30.0f;
        r.breach_side_slope_left = 2.0f;
        r.breach_side_slope_right = 3.0f;
        r.flow_breach = row == 1 ? 3.4e38f : 12.0f;
        r.breach_velocity = 4.0f * a;
        r.breach_top_elev = 35.0f * a;
        block().row = row;
        hdf_write_ib(1);
    }
    const h5file f = reopen();
    const std::string g = "/Inline Structures/Big River Upper 100";
    ASSERT_TRUE(f.exists(g));
    EXPECT_EQ(f.dims(g + "/Structure Variables"), (std::vector<hsize_t>{2, 8}));
    EXPECT_EQ(trimmed(f.attr_strings(g + "/Structure Variables", "Variable_Unit")),
              (std::vector<std::string>{"Total Flow", "cfs", "Stage HW", "Feet", "Stage TW", "Feet", "Weir Flow", "cfs",
                                        "Total Gate Flow", "cfs", "Total Culvert Flow", "cfs", "Rating Curve Flow",
                                        "cfs", "Time Series Flow", "cfs"}));
    EXPECT_EQ(f.floats(g + "/Structure Variables"),
              (std::vector<float>{100, 51, 41, 30, 20, 10, 5, 7, 200, 52, 42, 60, 40, 20, 10, 14}));
    EXPECT_EQ(f.members(g + "/Gate Groups"), 2u);
    EXPECT_EQ(trimmed(f.attr_strings(g + "/Gate Groups/Radial", "Variable_Unit")),
              (std::vector<std::string>{"Gate Flow", "cfs", "Gate Opening", "Feet"}));
    EXPECT_EQ(f.floats(g + "/Gate Groups/Sluice"), (std::vector<float>{11, 1.5f, 22, 3}));
    EXPECT_EQ(f.floats(g + "/Gate Groups/Radial"), (std::vector<float>{9, 0.5f, 18, 1}));
    EXPECT_EQ(trimmed(f.attr_strings(g + "/Culvert Groups/Box", "Variable_Unit")),
              (std::vector<std::string>{"Culvert Flow", "CFS"}));
    EXPECT_EQ(f.floats(g + "/Culvert Groups/Box"), (std::vector<float>{10, 20}));
    EXPECT_EQ(trimmed(f.attr_strings(g + "/Levee Breaching", "Variable_Unit")),
              (std::vector<std::string>{"Bottom-Width", "Feet", "Bottom-Elevation", "Feet", "Left Side Slope",
                                        "Feet/Feet", "Right Side Slope", "Feet/Feet", "Breach Flow", "cfs",
                                        "Breach Velocity", "ft/s", "Top-Elevation", "Feet"}));
    const std::vector<float> b = f.floats(g + "/Levee Breaching");
    ASSERT_EQ(b.size(), 14u);
    // the unset bottom elevation (-901) and breach flow (3.4e38) of row 1 read as NaN
    EXPECT_TRUE(std::isnan(b[1]));
    EXPECT_TRUE(std::isnan(b[4]));
    EXPECT_EQ((std::vector<float>{b[0], b[2], b[3], b[5], b[6]}), (std::vector<float>{20, 2, 3, 4, 35}));
    EXPECT_EQ((std::vector<float>(b.begin() + 7, b.end())), (std::vector<float>{40, 30, 2, 3, 12, 8, 70}));
}

// Metric run: plan units and converted values, except the culvert groups ("CFS", cubic
// feet per second) and the breach slopes; a non-piping breach has six columns.
TEST_F(InlineResults, MetricUnitsAndNonPipingBreach) {
    mod_data::set_unit_factors(true);
    mod_data::is_metric = true;
    structures({5});
    i_weir_i& iw = mod_data::i_weir_i_a(1);
    iw.is_clv = true;
    iw.num_clv = 1;
    iw.clvrt(1).name = fit("Pipe", 12);
    iw.is_breach = true;  // no breach record: not a piping breach
    hdf_open_ib(1);
    i_weir_qvx& r = mod_qvx_best::i_weir_qvx_best_a(1);
    r.flow_total = 1000.0f;
    r.stage_hw = 100.0f;
    r.stage_tw = 90.0f;
    r.flow_weir = 600.0f;
    r.flow_culvert = 400.0f;
    r.culvert(1, 1) = 400.0f;
    r.breach_bottom_width = 10.0f;
    r.breach_bottom_elev = 80.0f;
    r.breach_side_slope_left = 2.0f;
    r.breach_side_slope_right = 1.0f;
    r.flow_breach = 50.0f;
    r.breach_velocity = 6.0f;
    hdf_write_ib(1);
    const h5file f = reopen();
    const std::string g = "/Inline Structures/Big River Upper 100";
    EXPECT_EQ(trimmed(f.attr_strings(g + "/Structure Variables", "Variable_Unit")),
              (std::vector<std::string>{"Total Flow", "m3/s", "Stage HW", "Meters", "Stage TW", "Meters", "Weir Flow",
                                        "m3/s", "Total Culvert Flow", "m3/s"}));
    const std::vector<float> s = f.floats(g + "/Structure Variables");
    const std::vector<float> want{1000 * cms, 100 * ft, 90 * ft, 600 * cms, 400 * cms};
    ASSERT_EQ(s.size(), want.size());
    for (std::size_t k = 0; k < s.size(); ++k) EXPECT_REL(s[k], want[k], 1e-6);
    EXPECT_EQ(trimmed(f.attr_strings(g + "/Culvert Groups/Pipe", "Variable_Unit")),
              (std::vector<std::string>{"Culvert Flow", "CFS"}));
    EXPECT_EQ(f.floats(g + "/Culvert Groups/Pipe"), (std::vector<float>{400}));
    EXPECT_EQ(f.dims(g + "/Levee Breaching"), (std::vector<hsize_t>{1, 6}));
    EXPECT_EQ(trimmed(f.attr_strings(g + "/Levee Breaching", "Variable_Unit")),
              (std::vector<std::string>{"Bottom-Width", "Meters", "Bottom-Elevation", "Meters", "Left Side Slope",
                                        "Feet/Feet", "Right Side Slope", "Feet/Feet", "Breach Flow", "m3/s",
                                        "Breach Velocity", "m/s"}));
    const std::vector<float> b = f.floats(g + "/Levee Breaching");
    const std::vector<float> bw{10 * ft, 80 * ft, 2, 1, 50 * cms, 6 * ft};
    ASSERT_EQ(b.size(), bw.size());
    for (std::size_t k = 0; k < b.size(); ++k) EXPECT_REL(b[k], bw[k], 1e-6);
}

// Storage-area connections only: an empty "Inline Structures" group, their groups in the
// existing "SA 2D Area Conn" by node name; gate groups switched off for the block are not
// written, and the only-family-of-curves structure still gets "Rating Curve Flow".
TEST_F(InlineResults, ConnectionsInExistingGroupAndGatesSwitchedOff) {
    mod_data::set_unit_factors(false);
    H5Gclose(H5Gcreate2(file, "SA 2D Area Conn", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
    structures({10, 10});
    block().is_i_weir_gate = false;
    i_weir_i& a = mod_data::i_weir_i_a(1);  // plain weir
    i_weir_i& c = mod_data::i_weir_i_a(2);  // gates and a family of rating curves
    c.is_gate = true;
    c.num_gate = 1;
    c.gate(1).name = fit("G1", 12);
    c.is_frc = true;
    (void)a;
    hdf_open_ib(1);
    EXPECT_EQ(block().i_weir_a(1).num_var, 6);  // slot 1 is structure 2
    EXPECT_EQ(block().i_weir_a(1).num_gate, 0);
    EXPECT_EQ(block().i_weir_a(1).is_gate, 0);
    EXPECT_EQ(block().i_weir_a(2).num_var, 4);
    mod_qvx_best::i_weir_qvx_best_a(2).flow_rating = 1.0f;
    mod_qvx_best::i_weir_qvx_best_a(2).flow_frc = 9.0f;
    mod_qvx_best::i_weir_qvx_best_a(2).flow_gate = 3.0f;
    hdf_write_ib(1);
    const h5file f = reopen();
    EXPECT_EQ(f.members("/Inline Structures"), 0u);
    EXPECT_EQ(f.members("/SA 2D Area Conn"), 2u);
    EXPECT_EQ(trimmed(f.attr_strings("/SA 2D Area Conn/Conn 1/Structure Variables", "Variable_Unit")),
              (std::vector<std::string>{"Total Flow", "cfs", "Stage HW", "Feet", "Stage TW", "Feet", "Weir Flow",
                                        "cfs"}));
    EXPECT_EQ(trimmed(f.attr_strings("/SA 2D Area Conn/Conn 2/Structure Variables", "Variable_Unit")),
              (std::vector<std::string>{"Total Flow", "cfs", "Stage HW", "Feet", "Stage TW", "Feet", "Weir Flow",
                                        "cfs", "Total Gate Flow", "cfs", "Rating Curve Flow", "cfs"}));
    EXPECT_EQ(f.floats("/SA 2D Area Conn/Conn 2/Structure Variables"), (std::vector<float>{0, 0, 0, 0, 3, 9}));
    EXPECT_FALSE(f.exists("/SA 2D Area Conn/Conn 2/Gate Groups"));
    EXPECT_FALSE(f.exists("/SA 2D Area Conn/Conn 2/Levee Breaching"));
}

// Two structures at the same river station, and a slot that points past the structure
// list, end the run through the failure path.
TEST_F(InlineResults, DuplicateNameAndBadSlotStopTheRun) {
    mod_data::set_unit_factors(false);
    structures({5, 5});
    mod_data::node_a(2).rs_text = mod_data::node_a(1).rs_text;
    EXPECT_THROW(hdf_open_ib(1), RunStop);
    close_objects();
    mod_hdf::ob_hdf_a(1) = ob_hdf{};
    mod_hdf::ob_hdf_a(1).struct_parent_id = H5Gcreate2(file, "Second", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    block().i_weir_pt_a(2) = 3;
    EXPECT_THROW(hdf_open_ib(1), RunStop);
}

// A block without inline structures writes only its other families.
TEST_F(InlineResults, NoInlineStructureWritesOtherFamiliesOnly) {
    mod_data::set_unit_factors(false);
    block().is_fam_i_weir = false;
    block().is_fam_pump = true;
    mod_data::pump_i_a.allocate(1);
    mod_data::pump_i_a(1).name = "P";
    mod_qvx_best::pump_qvx_best_a.allocate(1);
    mod_qvx_best::pump_qvx_best_a(1).flow = 4.0f;
    block().num_pump = 1;
    block().pump_pt_a.allocate(1);
    block().pump_pt_a(1) = 1;
    hdf_open_ib(1);
    hdf_write_ib(1);
    const h5file f = reopen();
    EXPECT_EQ(f.members("/"), 1u);
    EXPECT_FALSE(f.exists("/Inline Structures"));
    EXPECT_EQ(f.floats("/Pumping Stations/P/Structure Variables"), (std::vector<float>{4, 0, 0}));
}

}  // namespace
}  // namespace wep
