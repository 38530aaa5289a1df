// Rule-set results laid out and written through the 1D block writer, read back through the
// HDF5 C API. Truth: the operation records put into the model state, field by field, and
// the names and texts the layout lists.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <string>
#include <vector>

#include "core/run_stop.h"
#include "core/state_reset.h"
#include "core/text.h"
#include "output/h5_readback.h"
#include "output/hdf_rule_results.h"
#include "output/hdf_un_hooks.h"
#include "output/hdf_xs_results.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/mod_hdf.h"
#include "state/mod_hdf_output.h"
#include "state/node.h"
#include "state/rules.h"
#include "test_util.h"

namespace wep {
namespace {

namespace ho = mod_hdf_output;
using test::h5file;

const std::string sets = "/Unsteady Time Series/Rule Sets/";

// Variant 1 marks a logic test, variant 2 an operation with put_pt set, and any other value
// neither. The expected descriptions differ in the same three ways: "If/Then Test", "Set " plus
// the name, or the bare name.
rule_op make_op(const std::string& code, const std::string& name, int variant) {
    rule_op op;
    op.op_code = fit(code, 4);
    op.op_name = fit(name, 32);
    op.is_logic = variant == 1;
    op.put_pt = variant == 2 ? 1 : 0;
    return op;
}

// Values of operation j at output row r: distinct in every field.
void set_values(rule_op& op, int j, int r) {
    // Operation 2 at row 1 gets val_calc 21, val 201, is_done false (2 + 1 is odd) and term_val(1)
    // = 0.5 + 2 + 1000 = 1002.5. Whole and half numbers of this size are exact in a float, so the
    // read-back can be compared with plain equality.
    op.val_calc = 10.0f * j + r;
    op.val = 100.0f * j + r;
    op.is_done = (j + r) % 2 == 0;
    op.put_by_id = j == 2 && r == 2 ? 3 : -1;
    for (int e = 1; e <= 4; ++e) op.term_val(e) = 0.5f * e + j + 1000.0f * r;
}

class RuleResults : public ::testing::Test {
protected:
    // The model, run and HDF records are globals, so they are cleared before each test as well as
    // after it.
    void SetUp() override {
        reset_model_state();
        reset_run_state();
        mod_hdf::mod_hdf_reset();
        ho::mod_hdf_output_reset();
        hdf_un_hooks::reset();
        // Turns off HDF5's automatic error printing; failing calls still return negative values.
        H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
        path = dir.file("rules.hdf");
        file = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
        ho::hdf_c = hdf_c_rec{};
        ho::hdf_c.num_ob = 2;
        ho::mod_hdf_ob_init(2);
        mod_hdf::mod_hdf_ob_hdf_init(2);
        // The file itself serves as the block's group, so the result paths start at the root with
        // "/Unsteady Time Series".
        mod_hdf::ob_hdf_a(2).group_id = file;
        ob& b = ho::ob_a(2);
        // This limits the time extent of a chunk: the layout allows 16 rows, and 4 are expected.
        b.num_times = 4;
        // nodes: an inline structure on a reach, a pump station, a lateral structure off a reach
        mod_data::node_a.allocate(3);
        node& n1 = mod_data::node_a(1);
        n1.node_type = 5;
        n1.river_name = fit("Big Creek", 16);
        n1.reach_name = fit("Upper", 16);
        n1.rs_text = fit("1500", 8);
        node& n2 = mod_data::node_a(2);
        n2.node_type = 12;
        n2.node_name = fit("Lift Station", 16);
        // The group is expected to be "Lift Station", so a river name on this type of node must
        // have no effect.
        n2.river_name = fit("Ignored", 16);
        node& n3 = mod_data::node_a(3);
        n3.node_type = 6;
        // type_pt selects record 1 of l_weir_i_a. Its is_hw_2d flag, set below, makes the group
        // take the node name "Levee" instead of river, reach and station.
        n3.type_pt = 1;
        n3.node_name = fit("Levee", 16);
        mod_data::l_weir_i_a.allocate(1);
        mod_data::l_weir_i_a(1).is_hw_2d = true;
    }
    void TearDown() override {
        hdf_un_hooks::reset();
        if (file >= 0) H5Fclose(file);
        mod_hdf::mod_hdf_reset();
        ho::mod_hdf_output_reset();
        reset_model_state();
        reset_run_state();
    }
    // Rule set s controls node nd and holds ops; block slot s points at it.
    void add_sets(const std::vector<std::pair<int, std::vector<rule_op>>>& list) {
        const int n = static_cast<int>(list.size());
        mod_data::rule_set_a.allocate(n);
        ob& b = ho::ob_a(2);
        // The block's rule-set slots must exist before the loop fills them. The list counts from 0
        // and the model arrays from 1, hence the s - 1 and j - 1 below.
        ho::mod_hdf_ob_rule_set_init(2, n);
        for (int s = 1; s <= n; ++s) {
            rule_set& rs = mod_data::rule_set_a(s);
            rs.node_pt = list[static_cast<std::size_t>(s - 1)].first;
            const auto& ops = list[static_cast<std::size_t>(s - 1)].second;
            rs.num_rule = static_cast<int32_t>(ops.size());
            rs.rule_a.allocate(std::max(rs.num_rule, 0));
            for (int j = 1; j <= rs.num_rule; ++j) rs.rule_a(j) = ops[static_cast<std::size_t>(j - 1)];
            b.rule_set_a(s).num_rule = rs.num_rule;
            // The slot stores the index of its rule set and its own copy of the operation count;
            // here slot s always refers to set s.
            b.rule_set_a(s).rule_set = s;
        }
        b.num_rule_set = n;
        b.is_rules = n > 0;
    }
    // Overwrites the values of all operations, then writes them as row r, counted from 1. The
    // model state therefore holds only the latest row afterwards.
    void output_row(int r) {
        for (int s = 1; s <= mod_data::rule_set_a.ubound(); ++s)
            for (int j = 1; j <= mod_data::rule_set_a(s).num_rule; ++j) set_values(mod_data::rule_set_a(s).rule_a(j), j, r);
        ob& b = ho::ob_a(2);
        b.row = r;
        b.is_write = true;
        hdf_un_write(ho::hdf_c, b, 2);
    }
    // Closes what the layout keeps open and the file.
    void close() {
        // Datasets and groups are closed before the file, because by default HDF5 keeps a file
        // open while objects in it are. Ids that are not positive are skipped, such as those of a
        // set that got no group.
        ob_hdf& h = mod_hdf::ob_hdf_a(2);
        for (int k = 1; k <= h.rule_set_hdf_a.ubound(); ++k) {
            rule_set_hdf& rh = h.rule_set_hdf_a(k);
            if (rh.dset_id > 0) H5Dclose(rh.dset_id);
            if (rh.group_id > 0) H5Gclose(rh.group_id);
        }
        if (h.rule_group_id > 0) H5Gclose(h.rule_group_id);
        if (h.un_ts_group_id > 0) H5Gclose(h.un_ts_group_id);
        H5Fclose(file);
        // Keeps TearDown from closing the same file twice.
        file = -1;
    }
    test::TempDir dir;
    std::string path;
    hid_t file = -1;
};

TEST_F(RuleResults, TwoRowsOfEverySetReadBackFieldByField) {
    // Sets 3 and 4 share node 3 and so the name "Levee". They don't clash because set 3 has no
    // operations and gets no group, which leaves three groups for four sets.
    add_sets({{1, {make_op("1", "Check", 1), make_op("12", "OpenGate", 2), make_op("3", "Flow", 0)}},
              {2, {make_op("7", "PumpsOn", 2), make_op("8", "Stage", 0)}},
              {3, {}},  // no operations: no group
              {3, {make_op("1", "Gate", 0)}}});
    hdf_open_un(ho::hdf_c, ho::ob_a(2), 2);
    output_row(1);
    output_row(2);
    close();

    h5file f(path);
    ASSERT_GE(f.id, 0);
    EXPECT_EQ(f.members("/Unsteady Time Series/Rule Sets"), 3u);
    const std::vector<std::string> names{"Big Creek Upper 1500", "Lift Station", "Levee"};
    const std::vector<int> set_of{1, 2, 4};
    for (std::size_t g = 0; g < names.size(); ++g) {
        SCOPED_TRACE(names[g]);
        const std::string grp = sets + names[g] + "/";
        const rule_set& rs = mod_data::rule_set_a(set_of[g]);
        const auto n = static_cast<std::size_t>(rs.num_rule);
        // The time extent equals the two rows written, not the four in num_times.
        ASSERT_EQ(f.dims(grp + "Rule Operations"), (std::vector<hsize_t>{2, n, 8}));
        const auto v = f.floats(grp + "Rule Operations");
        for (int r = 1; r <= 2; ++r)
            for (std::size_t j = 1; j <= n; ++j) {
                // The expected values are computed again for each row, since the model state has
                // moved on to row 2.
                rule_op op;
                set_values(op, static_cast<int>(j), r);
                // Values are stored by row, then operation, then variable: with n = 3, row 2 and
                // operation 2 start at (1 * 3 + 1) * 8 = 32.
                const float* row = &v[((static_cast<std::size_t>(r) - 1) * n + (j - 1)) * 8];
                const std::vector<float> want{op.val_calc, op.val, op.is_done ? 1.0f : -1.0f,
                                              static_cast<float>(op.put_by_id), op.term_val(1), op.term_val(2),
                                              op.term_val(3), op.term_val(4)};
                EXPECT_EQ(std::vector<float>(row, row + 8), want) << "row " << r << " op " << j;
            }
        // chunks of all operations and values, up to 16 times (4 here)
        const hid_t d = H5Dopen2(f.id, (grp + "Rule Operations").c_str(), H5P_DEFAULT);
        const hid_t pl = H5Dget_create_plist(d);
        hsize_t chunk[3]{};
        // H5Pget_chunk returns the rank of the chunk, so 3 means that all three extents were
        // filled in.
        EXPECT_EQ(H5Pget_chunk(pl, 3, chunk), 3);
        EXPECT_EQ(std::vector<hsize_t>(chunk, chunk + 3), (std::vector<hsize_t>{4, n, 8}));
        H5Pclose(pl);
        H5Dclose(d);
        EXPECT_EQ(f.attr_strings(grp + "Rule Operations", "Dimension"),
                  (std::vector<std::string>{fit("Time", 32), fit("Rule Operations", 32),
                                            fit("Rule Output Variables", 32)}));
        const auto vars = f.attr_strings(grp + "Rule Operations", "Rule Output Variables");
        // Eight variables with two texts each: even indices hold the name, odd ones the unit or
        // meaning. Index 5 thus explains variable 3, and index 15 is the blank unit of variable 8.
        ASSERT_EQ(vars.size(), 16u);
        EXPECT_EQ(vars[0], fit("Rule Operation Value", 64));
        EXPECT_EQ(vars[5], fit("1 = Yes, -1 = No", 64));
        // This text is exactly 64 characters long, so it needs no padding.
        EXPECT_EQ(vars[6], "Was this Rule Operation Value changed by another Rule Operation?");
        EXPECT_EQ(vars[14], fit("Value, if any, of Expression 4", 64));
        EXPECT_EQ(vars[15], fit("", 64));
    }
    // The logic test's own name, "Check", does not appear; its description is a fixed text after
    // the row number.
    EXPECT_EQ(f.strings(sets + names[0] + "/Rule Descriptions"),
              (std::vector<std::string>{fit("Row# 1 If/Then Test", 64), fit("Row# 12 Set OpenGate", 64),
                                        fit("Row# 3 Flow", 64)}));
    EXPECT_EQ(f.strings(sets + names[1] + "/Rule Descriptions"),
              (std::vector<std::string>{fit("Row# 7 Set PumpsOn", 64), fit("Row# 8 Stage", 64)}));
}

// An empty list leaves is_rules false and the slot count at 0. Layout and row output must still
// run, and the time series group is still created.
TEST_F(RuleResults, BlockWithoutRuleSetsHasNoRuleGroup) {
    add_sets({});
    hdf_open_un(ho::hdf_c, ho::ob_a(2), 2);
    output_row(1);
    close();
    h5file f(path);
    ASSERT_GE(f.id, 0);
    EXPECT_TRUE(f.exists("/Unsteady Time Series"));
    EXPECT_FALSE(f.exists("/Unsteady Time Series/Rule Sets"));
}

// Names that cannot be links, two sets of one name, a set without its structure node: the
// run stops at the layout, and the sets laid out before stay in the file.
TEST_F(RuleResults, UnusableSetNamesStopTheRun) {
    struct Case {
        const char* what;
        int first_node, second_node;
        const char* pump_name;
    };
    // The first set is usable in every case and the second one fails: a slash separates path
    // levels in HDF5, a second group of the same name cannot be created, and node 9 lies beyond
    // the three allocated.
    for (const Case& c : {Case{"slash in the name", 1, 2, "Lift/Station"}, Case{"same name twice", 2, 2, "Lift"},
                          Case{"no such node", 1, 9, "Lift"}}) {
        SCOPED_TRACE(c.what);
        mod_data::node_a(2).node_name = fit(c.pump_name, 16);
        add_sets({{c.first_node, {make_op("1", "A", 0)}}, {c.second_node, {make_op("1", "B", 0)}}});
        EXPECT_THROW(hdf_open_un(ho::hdf_c, ho::ob_a(2), 2), RunStop);
        // The throw leaves the ids of the first set open, so they are closed here before the file
        // is opened again for reading.
        close();
        {
            h5file f(path);
            EXPECT_TRUE(f.exists(sets + (c.first_node == 1 ? "Big Creek Upper 1500" : "Lift") + "/Rule Operations"));
        }
        file = H5Fopen(path.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
        ASSERT_GE(file, 0);
        // Removing the whole group frees its link names, so the next case can lay out the same
        // paths in this file.
        H5Ldelete(file, "/Unsteady Time Series", H5P_DEFAULT);
        // Starts from fresh handle records, as the old ones still hold ids that close() has
        // released. The group must then be pointed at the newly opened file.
        mod_hdf::mod_hdf_ob_hdf_init(2);
        mod_hdf::ob_hdf_a(2).group_id = file;
    }
}

TEST(RuleSetNames, ByNodeKindAndHeadwaterSide) {
    reset_model_state();
    mod_data::l_weir_i_a.allocate(2);
    // Only structure 2 gets the flag, so type 6 yields the place name with type_pt 1 and the node
    // name with type_pt 2.
    mod_data::l_weir_i_a(2).is_hw_2d = true;
    node nd;
    nd.river_name = fit("Big Creek", 16);
    nd.reach_name = fit("Upper", 16);
    nd.rs_text = fit("1500", 8);
    nd.node_name = fit("Gate House", 16);
    const std::string by_place = "Big Creek Upper 1500", by_name = "Gate House";
    struct Case {
        int type, type_pt;
        std::string want;
    };
    // Types 10, 11 and 12 take the node name even though structure 1 is not flagged; types 5 and 9
    // take river, reach and station.
    for (const Case& c : {Case{5, 1, by_place}, Case{6, 1, by_place}, Case{6, 2, by_name}, Case{10, 1, by_name},
                          Case{11, 1, by_name}, Case{12, 1, by_name}, Case{9, 1, by_place}}) {
        nd.node_type = c.type;
        nd.type_pt = c.type_pt;
        EXPECT_EQ(rule_set_group_name(nd), c.want) << "type " << c.type << " structure " << c.type_pt;
    }
    // This test has no fixture to clean up after it, so it clears the global structure list
    // itself.
    reset_model_state();
}

}  // namespace
}  // namespace wep
