// Groundwater interflow results and the flow-distribution dataset. See hdf_gw_results.h.
#include "output/hdf_gw_results.h"

#include <hdf5.h>

#include <algorithm>
#include <vector>

#include "core/text.h"
#include "output/hdf_access.h"
#include "output/hdf_storage_results.h"
#include "state/mod_data.h"
#include "state/mod_hdf.h"
#include "state/mod_hdf_output.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "state/scratch.h"
#include "state/topology.h"
#include "state/unsteady_series.h"

namespace wep {

namespace {

namespace ho = mod_hdf_output;

// Lays out and writes one time-series dataset per groundwater connection, and creates the
// velocity-distribution dataset. hdf_open_gw_a names each connection, fixes its column count and
// stores handles and dimensions in gw_hdf_a; hdf_write_gw takes them from there, so the layout
// must come first. Both use the same column order: flow, groundwater stage, then one flow per
// cross section of the span. Node lookups go through a bounds check that yields null, which the
// callers turn into empty text.
const node* node_at(int32_t n) { return n >= 1 && n <= mod_data::node_a.ubound() ? &mod_data::node_a(n) : nullptr; }

// Cross sections of the connection's span: its result record counts them for a reach
// connection; a storage-area connection has none.
int32_t span_of(int32_t g, const gw_qvx& r) {
    return mod_un_data::hydro_ground_a(g).is_reach ? std::max<int32_t>(r.num_xs, 0) : 0;
}

}  // namespace

std::string gw_connection_name(int32_t g) {
    const hydro_ground& h = mod_un_data::hydro_ground_a(g);
    const node* nd = node_at(h.is_reach ? h.node_us : h.store_node);
    if (!nd) return "";
    if (h.is_reach) {
        const node* n2 = node_at(h.node_ds);
        // River "A", reach "B" and stations "100" and "50" give "A B 100 to 50". Without a
        // downstream node the text ends after "to ".
        return rtrim(nd->river_name) + " " + rtrim(nd->reach_name) + " " + rtrim(nd->rs_text) + " to " +
               (n2 ? rtrim(n2->rs_text) : std::string());
    }
    // For a storage area, type_pt of the node is the index into store_a; when it is out of range
    // the node's own name is used.
    const int32_t s = nd->type_pt;
    return s >= 1 && s <= mod_data::store_a.ubound() ? rtrim(mod_data::store_a(s).name) : rtrim(nd->node_name);
}

void hdf_open_gw_a(int32_t b) {
    constexpr std::string_view routine = "hdf_open_gw";
    const ob& block = ho::ob_a(b);
    ob_hdf& h = mod_hdf::ob_hdf_a(b);
    h.gw_group_id = hdf_create_group(h.struct_parent_id, "Groundwater Interflow", "hdf_open_gw_a");
    const int32_t ng = std::max<int32_t>(block.num_gw, 0);
    // Holds at least one element, even for a block without connections.
    h.gw_hdf_a.allocate(std::max(ng, 1));
    for (int32_t k = 1; k <= ng; ++k) {
        const int32_t g = block.gw_pt_a(k);
        const hydro_ground& hg = mod_un_data::hydro_ground_a(g);
        const int32_t nc = span_of(g, mod_qvx_best::gw_qvx_a(g));
        // Two leading columns for flow and stage: a span of three cross sections makes five
        // columns.
        const int32_t nv = nc + 2;
        const std::string name = gw_connection_name(g);
        gw_hdf& gh = h.gw_hdf_a(k);
        hdf_open_object_series(h.gw_group_id, "groundwater connection", name, nv, block, routine, gh.group_id,
                               gh.dset_id, gh.dims);
        std::vector<std::string> names{fit("Flow", 32), fit("Stage GW", 32)};
        for (int32_t i = 0; i < nc; ++i) {
            // The cross sections of a span are numbered consecutively from ics_first. One that
            // leads to no node gets a blank name, so the list still has nv entries.
            const int32_t ics = hg.ics_first + i;
            const node* nd = ics >= 1 && ics <= mod_ibc::ics2node.ubound() ? node_at(mod_ibc::ics2node(ics)) : nullptr;
            names.push_back(fit(nd ? rtrim(nd->rs_text) : std::string(), 32));
        }
        hdf_attri_array_ch1(gh.dset_id, "Variables", names, 32, nv);
    }
}

void hdf_write_gw(int32_t b) {
    const ob& block = ho::ob_a(b);
    const ob_hdf& h = mod_hdf::ob_hdf_a(b);
    mod_qvx::mqvx_init_d1(20);
    for (int32_t k = 1; k <= block.num_gw; ++k) {
        const int32_t g = block.gw_pt_a(k);
        const gw_qvx& r = mod_qvx_best::gw_qvx_best_a(g);
        const gw_hdf& gh = h.gw_hdf_a(k);
        // Taken from the dataset rather than from the current record, so the row keeps the width
        // of the layout: dims[0] = 5 gives three cross-section flows.
        const int32_t nc = static_cast<int32_t>(gh.dims[0]) - 2;  // columns fixed at layout
        mod_qvx::mqvx_init_d1(nc + 2);
        Array1<float>& row = mod_qvx::d1_a;
        row(1) = r.flow_total * mod_data::si_cfs;
        row(2) = r.stage_ground * mod_data::si_feet;
        // A cross section beyond the record's flow list is written as zero, which also overwrites
        // what the shared scratch row held from the connection before.
        for (int32_t i = 1; i <= nc; ++i)
            row(i + 2) = i <= r.flow_xs_a.ubound() ? r.flow_xs_a(i) * mod_data::si_cfs : 0.0f;
        hdf_write_row_real(block, gh.dims, gh.dset_id, &row(1), "hdf_write_gw_file");
    }
}

void hdf_open_flow_distr(int32_t b) {
    constexpr std::string_view routine = "hdf_open_flow_distr";
    const ob& block = ho::ob_a(b);
    const ob_hdf& h = mod_hdf::ob_hdf_a(b);
    hid_t parent = 0;
    if (block.is_sn_real)
        parent = h.sn_group_id;
    else if (block.is_un_real)
        parent = h.un_xs_group_id;
    // A block of neither kind, or one whose parent group was not opened, gets no dataset.
    if (parent <= 0) return;
    const hsize_t dims[3] = {static_cast<hsize_t>(std::max(block.num_times, 0)),
                             static_cast<hsize_t>(std::max(block.num_node_norm, 0)), 45};
    const hid_t space = H5Screate_simple(3, dims, nullptr);
    hdf_check(space, routine);
    const hid_t d =
        H5Dcreate2(parent, "Velocity Distribution", H5T_NATIVE_FLOAT, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    // The dataset keeps its own description of the space, so the handle can go before the result
    // is checked; it is then released on failure as well.
    H5Sclose(space);
    hdf_check(d, routine);
    H5Dclose(d);
}

}  // namespace wep
