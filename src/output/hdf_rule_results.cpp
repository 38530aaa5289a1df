// Rule-set results. See hdf_rule_results.h.
#include "output/hdf_rule_results.h"

#include <hdf5.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "core/text.h"
#include "output/connection_report.h"
#include "output/hdf_access.h"
#include "output/hdf_storage_results.h"
#include "services/mod_writ.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/mod_hdf.h"
#include "state/mod_hdf_output.h"
#include "state/scratch.h"

namespace wep {

namespace {

namespace ho = mod_hdf_output;

// Also the last dimension of the dataset and the first index of the scratch array, so the names in
// output_variables and the values in write_rule_set must both number eight.
constexpr int32_t num_values = 8;  // values per operation and output time
constexpr std::size_t desc_len = 64;

// Operations the set's slot can lay out and write: the slot's count, bounded by the
// operations the set holds (a slot never reads past its set).
int32_t ops_of(const ob_rule_set& slot) {
    // A slot that points outside the rule sets counts as having no operations, which makes both
    // the layout and the writer pass over it.
    if (slot.rule_set < 1 || slot.rule_set > mod_data::rule_set_a.ubound()) return 0;
    const rule_set& rs = mod_data::rule_set_a(slot.rule_set);
    // With num_rule 5 and a set of 3 operations the result is 3; a negative count gives 0.
    return std::clamp<int32_t>(slot.num_rule, 0, std::max<int32_t>(rs.rule_a.ubound(), 0));
}

// The names of the eight values (name, meaning), program shape (2, 8).
Array2<std::string> output_variables() {
    static constexpr std::string_view logical = "Real Value of Rule, or for Logical Rules, 1 = True, -1 = False";
    // The order here is the order of v(1, j) to v(8, j) in write_rule_set; rows are matched to
    // their names by position alone.
    const std::array<std::array<std::string_view, 2>, num_values> rows{{
        {"Rule Operation Value", logical},
        {"Rule Operation Value Final (if changed by another rule)", logical},
        {"Did Rule execute this time step?", "1 = Yes, -1 = No"},
        {"Was this Rule Operation Value changed by another Rule Operation?",
         "Positive = Yes (= Row pointer of rule causing change), -1 = No"},
        {"Value, if any, of Expression 1", ""},
        {"Value, if any, of Expression 2", ""},
        {"Value, if any, of Expression 3", ""},
        {"Value, if any, of Expression 4", ""},
    }};
    Array2<std::string> pairs(2, num_values);
    for (int32_t i = 1; i <= num_values; ++i)
        for (int32_t c = 1; c <= 2; ++c) pairs(c, i) = fit(rows[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(c - 1)], desc_len);
    return pairs;
}

// "Rule Operations" of n operations: [1][n][8] growing in time, chunks of up to 16 times.
hid_t create_operations(hid_t group, hsize_t n, const ob& block) {
    constexpr std::string_view routine = "hdf_open_rule_set";
    // The dataset starts with one time row, so the first write at row 1 finds its extent already
    // in place. The unlimited first dimension is what lets later rows extend it.
    const hsize_t cur[3] = {1, n, num_values};
    const hsize_t max[3] = {H5S_UNLIMITED, n, num_values};
    // A chunk holds all operations for several times: num_times 40 gives 16 times per chunk, 5
    // gives 5, and 0 gives 1, since a chunk dimension may not be zero.
    const hsize_t chunk[3] = {static_cast<hsize_t>(std::clamp<int32_t>(block.num_times, 1, 16)), n, num_values};
    // The shared dimensions are kept in the reverse of the library's order, values first and time
    // last, as are rh.dims and the offsets in write_rule_set.
    mod_hdf::data_dims_3_a = {num_values, n, 1};
    const hid_t space = H5Screate_simple(3, cur, max);
    hdf_check(space, routine);
    const hid_t create = H5Pcreate(H5P_DATASET_CREATE);
    // The compression setting is raised to at least 1, so this dataset is deflated even when the
    // setting is 0.
    const bool ok = create >= 0 && H5Pset_chunk(create, 3, chunk) >= 0 &&
                    H5Pset_deflate(create, static_cast<unsigned>(std::max<int32_t>(ho::hdf_compression, 1))) >= 0;
    const hid_t d = ok ? H5Dcreate2(group, "Rule Operations", H5T_NATIVE_FLOAT, space, H5P_DEFAULT, create,
                                    H5P_DEFAULT)
                       : -1;
    // The property list and dataspace are closed before the result is checked, so a failed
    // creation leaves neither open.
    if (create >= 0) H5Pclose(create);
    H5Sclose(space);
    hdf_check(d, routine);
    return d;
}

// "Rule Descriptions": [n] texts of 64 characters, written once.
void write_descriptions(hid_t group, const rule_set& rs, int32_t n) {
    constexpr std::string_view routine = "hdf_open_rule_set";
    std::string buf;
    buf.reserve(static_cast<std::size_t>(n) * desc_len);
    // The texts lie end to end at a fixed width of 64 with no separators, as the fixed-length
    // string type expects: the third one starts at byte 128.
    for (int32_t j = 1; j <= n; ++j) buf += fit(rule_op_description(rs.rule_a(j)), desc_len);
    const hsize_t dim[1] = {static_cast<hsize_t>(n)};
    const hid_t t = H5Tcopy(H5T_C_S1);
    hdf_check(t, routine);
    const hid_t s = H5Screate_simple(1, dim, nullptr);
    const bool typed = H5Tset_size(t, desc_len) >= 0;
    const hid_t d = s >= 0 && typed ? H5Dcreate2(group, "Rule Descriptions", t, s, H5P_DEFAULT, H5P_DEFAULT,
                                                 H5P_DEFAULT)
                                    : -1;
    // A failure in any earlier step arrives here as a negative identifier and becomes w = -1, so
    // everything is closed first and the failure is reported once at the end.
    const herr_t w = d >= 0 ? H5Dwrite(d, t, H5S_ALL, H5S_ALL, H5P_DEFAULT, buf.data()) : -1;
    if (d >= 0) H5Dclose(d);
    if (s >= 0) H5Sclose(s);
    H5Tclose(t);
    hdf_check(w, routine);
}

// Layout of slot k of block b: group, "Rule Operations" with its attributes, "Rule
// Descriptions".
void open_rule_set(int32_t b, int32_t k) {
    constexpr std::string_view routine = "hdf_open_rule_set";
    const ob& block = ho::ob_a(b);
    ob_hdf& h = mod_hdf::ob_hdf_a(b);
    const ob_rule_set& slot = block.rule_set_a(k);
    const int32_t n = ops_of(slot);
    // Returns before a group is made; write_rule_set makes the same test and skips the slot.
    if (n < 1) return;
    const rule_set& rs = mod_data::rule_set_a(slot.rule_set);
    // The node gives the group its name, so a pointer outside node_a stops the run with a message
    // before it is used as an index.
    if (rs.node_pt < 1 || rs.node_pt > mod_data::node_a.ubound())
        mod_writ::error_stop({"Rule set " + std::to_string(slot.rule_set) + " of the results has no structure node",
                              "Node " + std::to_string(rs.node_pt) + " is not in the model"});
    const std::string name = rule_set_group_name(mod_data::node_a(rs.node_pt));
    hdf_check_link_name("rule set", name);
    rule_set_hdf& rh = h.rule_set_hdf_a(k);
    rh.group_id = hdf_create_group(h.rule_group_id, name.c_str(), routine);
    const hsize_t nn = static_cast<hsize_t>(n);
    rh.dset_id = create_operations(rh.group_id, nn, block);
    // The operation count stored in the middle is what write_rule_set compares with the set's
    // current count; the last entry follows the number of rows.
    rh.dims = {num_values, nn, 1};
    hdf_attri_array_ch1(rh.dset_id, "Dimension", {"Time", "Rule Operations", "Rule Output Variables"}, 32, 3);
    hdf_attri_array_ch2(rh.dset_id, "Rule Output Variables", output_variables(), desc_len, num_values);
    write_descriptions(rh.group_id, rs, n);
}

// The eight values of every operation of slot k at row r of the block.
void write_rule_set(int32_t b, int32_t k) {
    constexpr std::string_view routine = "hdf_write_rule_set";
    const ob& block = ho::ob_a(b);
    rule_set_hdf& rh = mod_hdf::ob_hdf_a(b).rule_set_hdf_a(k);
    const int32_t n = ops_of(block.rule_set_a(k));
    if (n < 1 || rh.dset_id <= 0) return;  // no group for this set
    const hsize_t nn = rh.dims[1];
    if (static_cast<hsize_t>(n) != nn) hdf_fail(routine);  // the set changed size since the layout
    // The array is (8, n) with the value index first, so that its memory reads as n groups of
    // eight, matching the [n][8] slab handed to the library.
    mod_qvx::mqvx_init_d2(num_values, n);
    Array2<float>& v = mod_qvx::d2_a;
    const rule_set& rs = mod_data::rule_set_a(block.rule_set_a(k).rule_set);
    for (int32_t j = 1; j <= n; ++j) {
        const rule_op& op = rs.rule_a(j);
        v(1, j) = op.val_calc;
        v(2, j) = op.val;
        // The logical becomes 1 or -1, as the variable's description text promises, not 1 or 0.
        v(3, j) = op.is_done ? 1.0f : -1.0f;
        v(4, j) = static_cast<float>(op.put_by_id);
        for (int32_t e = 1; e <= 4; ++e) v(4 + e, j) = op.term_val(e);
    }
    // Row numbers start at 1; a zero would wrap round in the unsigned r - 1 below.
    if (block.row < 1) hdf_fail(routine);
    const hsize_t r = static_cast<hsize_t>(block.row);
    const hsize_t ext[3] = {r, nn, num_values};
    // The extent is set to exactly r rows, so writing at an earlier row than before also drops the
    // rows after it.
    hdf_check(H5Dset_extent(rh.dset_id, ext), routine);
    rh.dims[2] = r;
    // Fetched after the extent change, because a dataspace taken earlier would still describe the
    // old number of rows and the new row would lie outside it.
    const hid_t fspace = H5Dget_space(rh.dset_id);
    hdf_check(fspace, routine);
    const hsize_t offset[3] = {r - 1, 0, 0};
    const hsize_t count[3] = {1, nn, num_values};
    mod_hdf::offset_3_a = {0, 0, r - 1};
    mod_hdf::count_3_a = {num_values, nn, 1};
    // the memory space of one slab is made per write: dataspaces are not closed with the file
    const hsize_t mem[2] = {nn, num_values};
    // A two-dimensional memory space may pair with a three-dimensional selection because the
    // library needs equal element counts, not equal ranks: 3 operations give 24 values on both
    // sides.
    const hid_t mspace = H5Screate_simple(2, mem, nullptr);
    // The status e carries the first failure past the remaining steps, so both dataspaces are
    // closed before hdf_check ends the call.
    herr_t e = mspace < 0 ? -1 : H5Sselect_hyperslab(fspace, H5S_SELECT_SET, offset, nullptr, count, nullptr);
    if (e >= 0) e = H5Dwrite(rh.dset_id, H5T_NATIVE_FLOAT, mspace, fspace, H5P_DEFAULT, &v(1, 1));
    if (mspace >= 0) H5Sclose(mspace);
    H5Sclose(fspace);
    hdf_check(e, routine);
}

}  // namespace

std::string rule_set_group_name(const node& nd) {
    // The range test relies on the order of the node_kind values: whatever lies between
    // inline_connection and pump_station is named by its node name.
    bool by_name = nd.node_type >= node_kind::inline_connection && nd.node_type <= node_kind::pump_station;
    if (nd.node_type == node_kind::lateral_structure) {
        // type_pt is checked against the array before it is used as an index; a lateral structure
        // with no valid record counts as not on a reach and takes its node name.
        const bool on_reach = nd.type_pt >= 1 && nd.type_pt <= mod_data::l_weir_i_a.ubound() &&
                              lw_headwater_on_reach(mod_data::l_weir_i_a(nd.type_pt));
        by_name = !on_reach;
    }
    if (by_name) return rtrim(fit(nd.node_name, desc_len));
    // River, reach and station text are trimmed and joined by single blanks, then cut to 64
    // characters: "A", "B" and "10" give "A B 10".
    return rtrim(fit(rtrim(nd.river_name) + " " + rtrim(nd.reach_name) + " " + rtrim(nd.rs_text), desc_len));
}

std::string rule_op_description(const rule_op& op) {
    std::string t = rtrim("Row# " + rtrim(op.op_code));
    // The logic test comes first, so a logical operation reads "Row# 3 If/Then Test" for code "3"
    // whatever its put_pt; otherwise a nonzero put_pt puts "Set" before the operation's name.
    if (op.is_logic)
        t += " If/Then Test";
    else if (op.put_pt != 0)
        t += " Set " + rtrim(op.op_name);
    else
        t += " " + rtrim(op.op_name);
    return fit(t, desc_len);
}

void hdf_open_rules(int32_t b) {
    constexpr std::string_view routine = "hdf_open_rules";
    const ob& block = ho::ob_a(b);
    ob_hdf& h = mod_hdf::ob_hdf_a(b);
    h.rule_group_id = hdf_create_group(h.rule_parent_id, "Rule Sets", routine);
    const int32_t ns = std::max<int32_t>(block.num_rule_set, 0);
    if (block.rule_set_a.ubound() < ns) hdf_fail(routine);  // the block lists fewer slots than it counts
    // Has to come after the parent group is made and before the loop, since open_rule_set creates
    // its group under rule_group_id and stores its identifiers in rule_set_hdf_a(k).
    mod_hdf::mod_hdf_ob_rule_set_hdf_init(b, ns);
    for (int32_t k = 1; k <= ns; ++k) open_rule_set(b, k);
}

void hdf_write_rules(int32_t b) {
    const ob& block = ho::ob_a(b);
    // Takes the smaller of the block's count and the slots laid out, so a count raised after the
    // layout does not index past rule_set_hdf_a.
    const int32_t ns = std::min<int32_t>(block.num_rule_set, mod_hdf::ob_hdf_a(b).rule_set_hdf_a.ubound());
    for (int32_t k = 1; k <= ns; ++k) write_rule_set(b, k);
}

}  // namespace wep
