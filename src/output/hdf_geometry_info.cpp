// "Geometry Info" tables of the result header.
#include "output/hdf_geometry_info.h"

#include <hdf5.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "input/hdf_read.h"
#include "output/hdf_2d_layout.h"
#include "output/hdf_access.h"
#include "state/q2d_area.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "state/mod_hdf.h"
#include "state/pump_storage.h"
#include "state/topology.h"

namespace wep {

namespace {

// Creates the "Geometry Info" group, keeps its handle in mod_hdf::geometry_info_id and fills it
// with up to three tables of fixed-length text. hdf_hd_node gathers (index, text) pairs, with
// node_info_row and xs_label shaping the node texts, and string_table turns the pairs into a
// dataset. link_into then makes two of the tables reachable from the diagnostics groups too, so it
// has to follow the creation of the table it links. The header group and the node, area and
// cross-section records must be in place before the call.
constexpr std::string_view routine = "hdf_hd_node";

// Goes into element 0 of "Node Info"; its column order is the one node_info_row follows.
constexpr char header_text[] = "Node Pointer   River   Reach   RiverStation   Name   Type";

// Two-letter code of a node type; 8 depends on whether the storage area is a 2D area.
std::string type_code(int32_t type, bool is_2d) {
    switch (type) {
        case 1: return "XS";
        case 2: return "CV";
        case 3: return "BR";
        case 4: return "MO";
        case 5: return "IS";
        case 6: return "LS";
        case 7: return "IB";
        case 8: return is_2d ? "2D" : "SA";
        case 9:
        case 10:
        case 11: return "SC";
        case 12: return "PS";  // pump station
        // An unknown type still gets a two-character code, so the last column of the row is never
        // empty.
        default: return "--";
    }
}

// A fixed, unchunked dataset of n strings of len characters; elements whose text is
// given (index, text) are written one by one, the others keep the fill value.
void string_table(hid_t group, const char* name, std::size_t len, hsize_t n,
                  const std::vector<std::pair<hsize_t, std::string>>& elements) {
    // H5T_C_S1 is a predefined type and cannot be resized, so a copy takes the length. The copy
    // serves as both file and memory type, which means no conversion on writing.
    const hid_t t = H5Tcopy(H5T_C_S1);
    hdf_check(t, routine);
    hdf_check(H5Tset_size(t, len), routine);
    hsize_t dims[1] = {n};
    const hid_t fs = H5Screate_simple(1, dims, nullptr);
    hdf_check(fs, routine);
    const hid_t d = H5Dcreate2(group, name, t, fs, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    hdf_check(d, routine);
    hsize_t one[1] = {1};
    const hid_t ms = H5Screate_simple(1, one, nullptr);
    hdf_check(ms, routine);
    for (const auto& [k, text] : elements) {
        // An index past the end would select outside the dataset and fail the write, so such an
        // element is dropped.
        if (k >= n) continue;
        // H5Dwrite reads exactly len bytes from the buffer, hence the text is brought to that
        // length first.
        const std::string buf = fit(text, len);
        hsize_t start[1] = {k};
        // H5S_SELECT_SET replaces the previous selection, which lets one file space serve all the
        // elements in turn.
        hdf_check(H5Sselect_hyperslab(fs, H5S_SELECT_SET, start, nullptr, one, nullptr), routine);
        hdf_check(H5Dwrite(d, t, ms, fs, H5P_DEFAULT, buf.data()), routine);
    }
    H5Sclose(ms);
    H5Sclose(fs);
    H5Dclose(d);
    H5Tclose(t);
}

void link_into(hid_t group, const char* name, hid_t target) {
    // A hard link copies no data: the dataset made in group gets a second path of the same name
    // below target. The call fails if target already holds that name.
    hdf_check(H5Lcreate_hard(group, name, target, name, H5P_DEFAULT, H5P_DEFAULT), routine);
}

}  // namespace

std::string node_info_row(const node& nd, bool is_2d) {
    std::string row = rtrim(nd.river_name) + " " + rtrim(nd.reach_name) + " " + rtrim(nd.rs_text);
    const std::string name = rtrim(nd.node_name);
    // The name is optional and leaves no double blank when empty: river "A", reach "B", station
    // "100" and type 1 give "A B 100 XS".
    if (!name.empty()) row += " " + name;
    row += " " + type_code(nd.node_type, is_2d);
    return fit(row, 132);
}

std::string xs_label(const node& nd) {
    // Fixed fields, unlike the trimmed node row: 16 + 1 + 16 + 1 + 8 = 42 characters, the element
    // length of "Cross Section Only".
    return fit(nd.river_name, 16) + " " + fit(nd.reach_name, 16) + " " + fit(nd.rs_text, 8);
}

void hdf_hd_node(const hdf_c_rec& /*hdf_c*/) {
    // 1
    const hid_t g = hdf_create_group(mod_hdf::ob_header_hdf.header_id, "Geometry Info", routine);
    mod_hdf::geometry_info_id = g;
    // 2: the 2D areas, element 0 left at the fill value
    if (mod_data::is_q2d) {
        const int32_t n = std::max<int32_t>(mod_q2d::num_q2d, 0);
        std::vector<std::pair<hsize_t, std::string>> names;
        for (int32_t k = 1; k <= n; ++k) {
            if (k > mod_q2d::q2d_area_a.ubound())
                q2d_record_fault(routine, "2D flow area " + std::to_string(k) + " has no area record");
            // The index is the area number itself, so three areas make a table of four elements
            // with names at 1 to 3.
            names.emplace_back(k, fit(mod_q2d::q2d_area_a(k).name, 64));
        }
        string_table(g, "2D Area(s)", 64, static_cast<hsize_t>(n) + 1, names);
        if (mod_hdf::q2d_global_id > 0) link_into(g, "2D Area(s)", mod_hdf::q2d_global_id);
    }
    // 3
    if (mod_data::is_no_1d_xsec) return;
    // 4: one row per node after the header
    const int32_t nn = std::max<int32_t>(std::min<int32_t>(mod_data::job_c_sav.num_node,
                                                           static_cast<int32_t>(mod_data::node_a.ubound())), 0);
    std::vector<std::pair<hsize_t, std::string>> rows;
    rows.emplace_back(0, header_text);
    for (int32_t i = 1; i <= nn; ++i) {
        const node& nd = mod_data::node_a(i);
        const bool is_2d =
            nd.node_type == node_kind::storage_area && i <= mod_data::store_a.ubound() && mod_data::store_a(i).is_q2d;
        rows.emplace_back(i, node_info_row(nd, is_2d));
    }
    // The size follows the run's node count while the rows stop at the records held: 10 nodes with
    // 8 records give 11 elements, of which 9 and 10 keep the fill value.
    string_table(g, "Node Info", 132, static_cast<hsize_t>(mod_data::job_c_sav.num_node) + 1, rows);
    // 5: the cross-section labels
    const int32_t nx = std::max<int32_t>(mod_ibc::num_of_ics, 0);
    std::vector<std::pair<hsize_t, std::string>> labels;
    for (int32_t k = 1; k <= nx; ++k) {
        const int32_t n = mod_ibc::ics2node(k);
        // This table has no header row, so cross section k lands at k - 1. One without a valid
        // node keeps its place as a fill value, and the later labels do not shift.
        if (n >= 1 && n <= mod_data::node_a.ubound()) labels.emplace_back(k - 1, xs_label(mod_data::node_a(n)));
    }
    string_table(g, "Cross Section Only", 42, static_cast<hsize_t>(nx), labels);
    // 6
    if (mod_hdf::computation_block_global_id >= 1) link_into(g, "Cross Section Only", mod_hdf::computation_block_global_id);
}

}  // namespace wep
