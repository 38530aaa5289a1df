// Storage-area and type-9 connection results. See hdf_storage_results.h.
#include "output/hdf_storage_results.h"

#include <hdf5.h>

#include <algorithm>
#include <vector>

#include "core/text.h"
#include "output/hdf_access.h"
#include "services/mod_writ.h"
#include "state/mod_data.h"
#include "state/mod_hdf.h"
#include "state/mod_hdf_output.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "state/scratch.h"
#include "state/topology.h"

namespace wep {

namespace {

namespace ho = mod_hdf_output;

// Creates and fills the result datasets of storage areas and of connections held as type-9 nodes.
// Each family has an opener, which makes groups, attributes and datasets and leaves their ids in
// the block's ob_hdf record, and a writer, which uses those ids to store one row per call. The two
// agree by column order alone, so the name, unit and value of a column must be changed together.
// Values are brought to the plan's units just before writing, and the storage writer builds its
// rows in the shared scratch array mod_qvx::d1_a.
constexpr float acre_ft_to_1000_m3 = 1.2334818375475203f;  // 43560 ft3 in thousands of m3
// The records hold acres while si_area applies to square feet, so 10 acres first become 435600
// square feet and then take the factor.
constexpr float ft2_per_acre = 43560.0f;

std::string name32(const std::string& s) { return fit(rtrim(s), 32); }

// Unit texts of the six storage-area variables: the fixed words in US customary runs,
// the plan's length, flow and area texts and "1000 m^3" in metric runs.
std::array<std::string, 6> store_units() {
    // The order stage, three flows, area, volume must match store_values and the variable names in
    // hdf_open_store.
    if (!mod_data::is_metric) return {"feet", "CFS", "CFS", "CFS", "acre", "acre-ft"};
    const std::string len = rtrim(mod_data::si_ch_feet_full), q = rtrim(mod_data::si_ch_cfs);
    return {len, q, q, q, rtrim(mod_data::si_ch_area), "1000 m^3"};
}

// The six values of a storage area's result record in the plan's units.
std::array<float, 6> store_values(const store_qvx& r) {
    // US customary runs pass the record through unchanged, in line with the fixed words of
    // store_units.
    if (!mod_data::is_metric) return {r.stage, r.flow_net, r.flow_in, r.flow_out, r.area, r.volume};
    const float fq = mod_data::si_cfs;
    // Volume needs a factor of its own, as the plan factors used here cover length, flow and area:
    // 100 acre-feet become about 123.35 thousand cubic metres.
    return {r.stage * mod_data::si_feet, r.flow_net * fq, r.flow_in * fq, r.flow_out * fq,
            r.area * ft2_per_acre * mod_data::si_area, r.volume * acre_ft_to_1000_m3};
}

// Group of a storage area; a name HDF5 cannot take stops the run with its messages.
hid_t create_store_group(hid_t parent, const std::string& name16) {
    const std::string name = rtrim(name16);
    hdf_check_link_name("storage area", name16);
    const hid_t g = H5Gcreate2(parent, name.c_str(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    // HDF5 refuses an empty name and a name already present, so a blank storage-area name or a
    // second area of the same name ends here.
    if (g < 0) {
        mod_writ::error_stop({"HDF_ERROR trying to use HDF output file", "Subroutine HDF_OPEN_STORE",
                              "For storage area" + fit(name16, 16), "This may not be a valid name."});
    }
    return g;
}

}  // namespace

// HDF5 reads "/" as a path separator, so "North/East" would mean an object East inside a group
// North. Callers test the name before creating anything with it.
void hdf_check_link_name(const std::string& kind, const std::string& name) {
    if (name.find('/') == std::string::npos) return;
    // Short names are padded to 16 characters, but a longer one is shown whole so that the "/"
    // stays visible in the message.
    mod_writ::error_stop({"FONT= RED LARGE", "For " + kind + "  " + fit(name, std::max<std::size_t>(16, name.size())),
                          "The / is not allowed in the name.", "Try renaming this " + kind, "FONT= BLACK"});
}

// Negative types get a fixed text, or an empty one below -3, without looking at a node. The others
// are named from the node that con_node_a gives for connection k.
std::string store_connection_name(const store& sa, int32_t k) {
    const int32_t type = sa.con_type_a(k);
    if (type == -1) return "Lateral Inflow Hydrograph";
    if (type == -2) return "Precip";
    if (type == -3) return "Groundwater Flow";
    if (type < 0) return "";
    // Node kinds other than these three share the prefix "SC".
    const char* prefix = type == node_kind::cross_section       ? "XS"
                         : type == node_kind::lateral_structure ? "LS"
                         : type == node_kind::pump_station      ? "PU"
                                                                : "SC";
    const int32_t n = sa.con_node_a(k);
    std::string river, reach, rs, node_name;
    // A node number out of range leaves the four texts empty, and the result is just the prefix,
    // such as " XS".
    if (n >= 1 && n <= mod_data::node_a.ubound()) {
        const node& nd = mod_data::node_a(n);
        river = nd.river_name;
        reach = nd.reach_name;
        rs = nd.rs_text;
        node_name = nd.node_name;
    }
    const std::string body = std::string(prefix) + " " + rtrim(river) + " " + rtrim(reach) + " " + rtrim(rs) + " ";
    // A cross section on river Mill, reach Upper, station 5.2 and without a node name becomes " XS
    // Mill Upper 5.2", leading blank included.
    return " " + rtrim(body) + rtrim(node_name);
}

// Requires struct_parent_id to be set, since "Storage Areas" is created beneath it. The two
// block-wide datasets are made for every block opened here; groups per storage area depend on the
// block's flags.
void hdf_open_store(int32_t b) {
    constexpr std::string_view routine = "hdf_open_store";
    ob& block = ho::ob_a(b);
    ob_hdf& h = mod_hdf::ob_hdf_a(b);
    const hsize_t ns = static_cast<hsize_t>(std::max<int32_t>(block.num_store, 0));
    h.store_group_id = hdf_create_group(h.struct_parent_id, "Storage Areas", routine);
    h.store_wsel_dset_id = hdf_create_series(h.store_group_id, "Water Surface", ns, block, routine);
    h.store_flow_dset_id = hdf_create_series(h.store_group_id, "Flow", ns, block, routine);
    // Columns first, then times: the row writer is given the sizes in this order.
    h.store_dims = {ns, static_cast<hsize_t>(block.num_times)};
    // One unit for the whole dataset: the scalar text "Units", as the other single-unit
    // datasets of the file carry it.
    hdf_attri_scalar_text(h.store_wsel_dset_id, "Units", mod_data::si_ch_feet_full);
    hdf_attri_scalar_text(h.store_flow_dset_id, "Units", mod_data::si_ch_cfs);
    h.store_hdf_a.allocate(static_cast<long>(std::max<hsize_t>(ns, 1)));
    // Groups per area need both flags. With one of them alone, only the block-wide datasets exist.
    if (!(block.is_store_var && block.is_store_con)) return;

    const std::array<std::string, 6> units = store_units();
    static const std::array<const char*, 6> vars = {"Stage",         "Net Inflow", "Total Inflow",
                                                    "Total Outflow", "Surface Area", "Volume"};
    for (int32_t k = 1; k <= block.num_store; ++k) {
        const store& sa = mod_data::store_a(block.store_pt_a(k));
        // An area without connections gets no group but keeps its place k, so store_hdf_a stays
        // aligned with store_pt_a for the writer.
        if (sa.num_con < 1) continue;
        store_hdf& sh = h.store_hdf_a(k);
        sh.group_id = create_store_group(h.store_group_id, sa.name);
        sh.var_dset_id = hdf_create_series(sh.group_id, "Storage Area Variables", 6, block, routine);
        sh.var_dims = {6, static_cast<hsize_t>(block.num_times)};
        const hsize_t c = static_cast<hsize_t>(sa.num_con);
        sh.con_dset_id = hdf_create_series(sh.group_id, "Connections to Storage Area", c, block, routine);
        sh.con_dims = {c, static_cast<hsize_t>(block.num_times)};
        std::vector<std::string> names;
        // Name j labels column j, the column in which hdf_write_store puts slot_flow(j).
        for (int32_t j = 1; j <= sa.num_con; ++j) names.push_back(fit(store_connection_name(sa, j), 64));
        hdf_attri_array_ch1(sh.con_dset_id, "Connections", names, 64, sa.num_con);
        hdf_attri_scalar_text(sh.con_dset_id, "Units", mod_data::si_ch_cfs);
        Array2<std::string> pairs(2, 6);
        for (int i = 0; i < 6; ++i) {
            pairs(1, i + 1) = name32(vars[static_cast<std::size_t>(i)]);
            pairs(2, i + 1) = name32(units[static_cast<std::size_t>(i)]);
        }
        hdf_attri_array_ch2(sh.var_dset_id, "Variable_Unit", pairs, 32, 6);
    }
}

// Writes the groups of single areas first and the block-wide rows last, reusing one scratch array
// throughout; each row must therefore be written before the next is built.
void hdf_write_store(int32_t b) {
    const ob& block = ho::ob_a(b);
    ob_hdf& h = mod_hdf::ob_hdf_a(b);
    mod_qvx::mqvx_init_d1(10);
    for (int32_t k = 1; k <= block.num_store; ++k) {
        const int32_t s = block.store_pt_a(k);
        const store& sa = mod_data::store_a(s);
        if (sa.num_con < 1 || !(block.is_store_var || block.is_store_con)) continue;
        const store_hdf& sh = h.store_hdf_a(k);
        // The flag test above passes with either flag, whereas the opener demands both, so this id
        // test is what keeps out areas whose datasets were not created.
        if (sh.var_dset_id <= 0) continue;
        const store_qvx& r = mod_qvx_best::store_qvx_best_a(s);
        // Sized for the longer of the two rows built in it: 3 connections ask for 10 entries,
        // which also covers the six variables, and 25 connections ask for 25.
        mod_qvx::mqvx_init_d1(std::max(sa.num_con, 10));
        Array1<float>& row = mod_qvx::d1_a;
        const std::array<float, 6> v = store_values(r);
        for (int i = 0; i < 6; ++i) row(i + 1) = v[static_cast<std::size_t>(i)];
        hdf_write_row_real(block, sh.var_dims, sh.var_dset_id, &row(1), "hdf_write_store_file");
        if (block.is_store_con) {
            const float fq = mod_data::si_cfs;
            // Connections beyond the record's slots, or beyond 200, are written as 0: with 7
            // connections and num_slot = 5, columns 6 and 7 are 0.
            for (int32_t j = 1; j <= sa.num_con; ++j)
                row(j) = j <= r.num_slot && j <= 200 ? r.slot_flow(j) * fq : 0.0f;
            hdf_write_row_real(block, sh.con_dims, sh.con_dset_id, &row(1), "hdf_write_store_file");
        }
    }
    // Block-wide rows.
    const int32_t ns = block.num_store;
    // Without storage areas there is no first element whose address could be passed on below.
    if (ns < 1) return;
    mod_qvx::mqvx_init_d1(ns);
    Array1<float>& row = mod_qvx::d1_a;
    for (int32_t k = 1; k <= ns; ++k) {
        const int32_t s = block.store_pt_a(k);
        // Steady blocks take the stage from the result record, other blocks from zsa; the flow row
        // further down uses the record in both cases.
        const float z = block.is_sn_real ? mod_qvx_best::store_qvx_best_a(s).stage : mod_storage::zsa(s);
        row(k) = z * mod_data::si_feet;
    }
    hdf_write_row_real(block, h.store_dims, h.store_wsel_dset_id, &row(1), "hdf_write_store_stage");
    for (int32_t k = 1; k <= ns; ++k)
        row(k) = mod_qvx_best::store_qvx_best_a(block.store_pt_a(k)).flow_net * mod_data::si_cfs;
    hdf_write_row_real(block, h.store_dims, h.store_flow_dset_id, &row(1), "hdf_write_store_stage");
}

// Makes one three-column dataset per connection, each in a group named after its node.
void hdf_open_spec_con9(int32_t b) {
    constexpr std::string_view routine = "hdf_open_spec_con9";
    const ob& block = ho::ob_a(b);
    ob_hdf& h = mod_hdf::ob_hdf_a(b);
    const hid_t p = h.struct_parent_id;
    // The group is shared with other structure results of the block, so it may already be open
    // here or present in the file. Creating it again would fail, hence the look for the link
    // first.
    if (h.sa_2d_conn_group_id <= 0) {
        const int e = hdf_link_exists(p, "SA 2D Area Conn");
        if (e < 0) hdf_fail(routine);
        h.sa_2d_conn_group_id = e > 0 ? H5Gopen2(p, "SA 2D Area Conn", H5P_DEFAULT)
                                      : H5Gcreate2(p, "SA 2D Area Conn", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
        hdf_check(h.sa_2d_conn_group_id, routine);
    }
    const int32_t nc = std::max<int32_t>(block.num_spec_con9, 0);
    // One entry at least, so the array is allocated even when the block has no such connections.
    h.spec_con9_id_a.allocate(std::max(nc, 1));
    const std::string len = name32(mod_data::si_ch_feet_full), q = name32(mod_data::si_ch_cfs);
    for (int32_t k = 1; k <= nc; ++k) {
        const node& nd = mod_data::node_a(block.spec_con9_pt_a(k));
        const std::string name = rtrim(nd.node_name);
        hdf_check_link_name("storage area connection", name);
        const hid_t g = hdf_create_group(h.sa_2d_conn_group_id, name.c_str(), routine);
        // The columns flow, headwater stage and tailwater stage must stay in the order of v in
        // hdf_write_spec_con9.
        h.spec_con9_id_a(k) = hdf_create_series(g, "Structure Variables", 3, block, routine);
        Array2<std::string> pairs(2, 3);
        pairs(1, 1) = name32("Total Flow");
        pairs(2, 1) = q;
        pairs(1, 2) = name32("Stage HW");
        pairs(2, 2) = len;
        pairs(1, 3) = name32("Stage TW");
        pairs(2, 3) = len;
        hdf_attri_array_ch2(h.spec_con9_id_a(k), "Variables", pairs, 32, 3);
    }
}

void hdf_write_spec_con9(int32_t b) {
    const ob& block = ho::ob_a(b);
    const ob_hdf& h = mod_hdf::ob_hdf_a(b);
    const std::array<hsize_t, 2> dims{3, static_cast<hsize_t>(block.num_times)};
    for (int32_t k = 1; k <= block.num_spec_con9 && k <= h.spec_con9_id_a.ubound(); ++k) {
        const int32_t n = block.spec_con9_pt_a(k);
        // A node without a valid entry in node2ibc or in the result array is still written, with
        // the values of a default-constructed record.
        const int32_t ib = n <= mod_ibc::node2ibc.ubound() ? mod_ibc::node2ibc(n) : 0;
        ibc_qvx r;
        if (ib >= 1 && ib <= mod_qvx_best::ibc_qvx_best_a.ubound()) r = mod_qvx_best::ibc_qvx_best_a(ib);
        // A flow above 1.0e38 counts as no value and is stored as 0; it is replaced before the
        // unit factor is applied.
        const float v[3] = {(r.flow > 1.0e38f ? 0.0f : r.flow) * mod_data::si_cfs, r.stage_hw * mod_data::si_feet,
                            r.stage_tw * mod_data::si_feet};
        // A failed row is reported and the run goes on; the remaining connections miss this row.
        hid_t fspace = 0;
        hdf_extent_space(block, dims, h.spec_con9_id_a(k), fspace);
        const hsize_t n3 = 3;
        const hid_t mspace = H5Screate_simple(1, &n3, nullptr);
        // If either data space could not be made, the write is not attempted and the row counts as
        // failed.
        const herr_t e = mspace < 0 || fspace < 0
                             ? -1
                             : H5Dwrite(h.spec_con9_id_a(k), H5T_NATIVE_FLOAT, mspace, fspace, H5P_DEFAULT, v);
        // Both spaces are released before the error branch, so its early return leaves none open.
        if (mspace > 0) H5Sclose(mspace);
        if (fspace > 0) H5Sclose(fspace);
        if (e < 0) {
            mod_wrt_hdf::line(1) = "HDF_ERROR trying to use HDF output file";
            mod_wrt_hdf::line(2) = "Subroutine HDF_WRITE_SPEC_CON9";
            mod_wrt_hdf::mwr_l_all(2);
            return;
        }
    }
}

}  // namespace wep
