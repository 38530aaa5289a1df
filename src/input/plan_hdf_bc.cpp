// Boundary and initial conditions of the plan HDF5 file: the storage-area warm-up
// switch, groundwater conductivity series, the water-temperature series, storage-area
// precipitation hydrographs and the polygon areas they fall on.
//
// Units: times days -> hours; conductivity per day -> per hour; precipitation depth per
// interval (in, or mm in a metric plan) -> ft/h; polygon areas ft2 (m2 / si_feet^2).
#include <cmath>

#include "core/state_reset.h"
#include "core/text.h"
#include "input/hdf_read.h"
#include "input/plan_hdf_reader.h"
#include "state/plan_hdf_values.h"
#include "services/mod_writ.h"
#include "state/mod_data.h"
#include "state/mod_hdf.h"
#include "state/pump_storage.h"
#include "state/run_options.h"
#include "state/unsteady_series.h"

namespace wep {

namespace {

const HdfReader rd("READ_UN_BC");

// Group `name` of loc when the link exists; 0 (no group) when it does not. A link of
// another kind is an error.
HdfId group_if_present(hid_t loc, const char* name) { return rd.exists(loc, name) ? rd.group(loc, name) : HdfId(); }

// A [n][2 or more] real table, first two columns packed row by row.
std::vector<float> read_pairs(hid_t dset, hsize_t& n) {
    const HdfArray<float> t = rd.reals(dset, 2, 2);
    n = t.rows();
    std::vector<float> two(static_cast<std::size_t>(n * 2));
    for (hsize_t j = 0; j < n; ++j) {
        two[j * 2] = t.at(j, 0);
        two[j * 2 + 1] = t.at(j, 1);
    }
    return two;
}

// The dataset of member `name` of g with its "Node Index"; a member that is not a
// dataset, or has no "Node Index", is passed over (dset unset). A "Node Index" of
// another shape or type is an error.
struct Member {
    HdfId dset;
    int32_t node = 0;
};
Member open_member(hid_t g, const std::string& name) {
    Member m;
    if (name.empty() || hdf_object_type(g, name) != H5O_TYPE_DATASET) return m;
    HdfId d = rd.dataset(g, name);
    if (!rd.has_attr(d, "Node Index")) return m;
    m.node = rd.attr_int(d, "Node Index");
    m.dset = std::move(d);
    return m;
}

// Groundwater conductivity series of every groundwater entry on node `node`.
void read_groundwater(hid_t dset, int32_t node) {
    for (int32_t k = 1; k <= mod_un_data::ground_total; ++k) {
        hydro_ground& e = mod_un_data::hydro_ground_a(k);
        const int32_t at = e.is_store ? e.store_node : e.node_us;
        if (at != node) continue;
        const HdfArray<float> t = rd.attr_reals(dset, "Ground Water Darcy K", 2, 2);
        const hsize_t n = t.rows();
        if (n <= 1) continue;
        if (e.is_series2)
            rd.fail(hdf_dataset_label(dset) + ": groundwater record " + std::to_string(k) +
                    " already has a conductivity series from another dataset");
        e.num_pt2 = static_cast<int32_t>(n);
        e.is_series2 = true;
        e.time2_a.allocate(static_cast<long>(n));
        e.value2_a.allocate(static_cast<long>(n));
        for (hsize_t j = 0; j < n; ++j) {
            e.time2_a(static_cast<long>(j) + 1) = t.at(j, 0) * 24.0f;
            e.value2_a(static_cast<long>(j) + 1) = t.at(j, 1) / 24.0f;
        }
        e.conductivity = e.value2_a(1);
        e.pt_now2 = 2;
    }
}

// Polygon areas and names of "Geometry"/"Storage Areas". Returns false for a quiet return.
bool read_polygons(hid_t file, std::vector<float>& area, std::vector<std::string>& names) {
    if (!rd.exists(file, "Geometry")) return false;
    const HdfId geo = rd.group(file, "Geometry");
    const HdfId sa = group_if_present(geo, "Storage Areas");
    if (sa < 0) return true;
    if (!rd.exists(sa, "Polygon Area")) return true;
    const HdfId poly = rd.dataset(sa, "Polygon Area");
    area = rd.reals(poly, 1, 0).v;
    const HdfId nd = rd.dataset(sa, "Names");
    names = rd.texts(nd, 16);
    if (names.size() != area.size())
        rd.fail(hdf_dataset_label(nd) + " has " + std::to_string(names.size()) + " names; " +
                hdf_dataset_label(poly) + " has " + std::to_string(area.size()) + " areas");
    return true;
}

// One precipitation dataset on storage area n: a new boundary hydrograph.
void add_precipitation(hid_t dset, int32_t n, const std::vector<float>& poly_area,
                       const std::vector<std::string>& poly_names) {
    using namespace mod_un_data;
    const std::string path = hdf_dataset_label(dset);
    const int32_t h = total_un.n_hydro + 1;
    if (h > hydro_a.ubound())
        rd.fail(path + ": no room for another boundary hydrograph (" + std::to_string(hydro_a.ubound()) +
                " declared)");
    hsize_t rows = 0;
    const std::vector<float> v = read_pairs(dset, rows);
    if (rows < 2 || v[0] == v[2]) rd.fail(path + " needs at least two rows with different times");
    total_un.n_hydro = h;
    auto& flag = plan_hdf_values::hydro_is_plan_hdf_a;
    if (flag.ubound() < hydro_a.ubound()) flag.reallocate(hydro_a.ubound());
    flag(h) = true;
    hydro& e = hydro_a(h);
    const int32_t np = static_cast<int32_t>(rows);
    e.num_pt = np;
    mod_hydro_flow_alloc(h, np);
    e.node = n;
    e.is_precip = true;
    const double dt = (static_cast<double>(v[2]) - static_cast<double>(v[0])) * 24.0;
    const double factor = mod_data::is_metric ? 1.0 / (dt * 1000.0 * mod_data::si_feet) : 1.0 / (dt * 12.0);
    for (int32_t j = 1; j <= np; ++j) {
        const float t = v[static_cast<std::size_t>(j - 1) * 2];
        float depth = v[static_cast<std::size_t>(j - 1) * 2 + 1];
        if (depth > 1e38f) depth = 0.0f;
        e.time_a(j) = t * 24.0f;
        e.flow_a(j) = static_cast<float>(depth * factor);
    }
    e.flow = e.flow_a(2);
    e.pt_now = 2;
    // the area the precipitation falls on
    auto& pa = plan_hdf_values::store_precip_area_a;
    if (pa.ubound() < mod_data::store_a.ubound()) {
        const long old = pa.ubound();
        pa.reallocate(mod_data::store_a.ubound());
        for (long k = old + 1; k <= pa.ubound(); ++k) pa(k) = undefined;
    }
    const store& s = mod_data::store_a(n);
    float area = undefined;
    for (std::size_t k = 0; k < poly_names.size(); ++k)
        if (rtrim(poly_names[k]) == rtrim(fit(s.name, 16)))
            area = mod_data::is_metric ? poly_area[k] / (mod_data::si_feet * mod_data::si_feet) : poly_area[k];
    if (area > 1e38f && !s.is_curve) area = s.area * 43560.0f;
    pa(n) = area;
}

}  // namespace

void read_un_bc(const job_c& /*job*/, hid_t file) {
    // 1: "Event Conditions"/"Unsteady"/"Boundary Conditions"; without them nothing is read.
    const HdfId ev = group_if_present(file, "Event Conditions");
    if (ev < 0) return;
    const HdfId un = group_if_present(ev, "Unsteady");
    if (un < 0) return;
    HdfId bc = group_if_present(un, "Boundary Conditions");
    if (bc < 0) return;
    if (mod_hdf::bc_id > 0) H5Gclose(mod_hdf::bc_id);
    mod_hdf::bc_id = bc.release();
    const hid_t bc_id = mod_hdf::bc_id;

    // 2: initial conditions; without the switch nothing else of the boundary conditions is read.
    if (rd.exists(un, "Initial Conditions")) {
        const HdfId ic = rd.group(un, "Initial Conditions");
        if (!rd.has_attr(ic, "Keep SA Elevation Constant")) return;
        if (rd.attr_logical(ic, "Keep SA Elevation Constant")) mod_un_con::is_keep_store_wsel_warmup = true;
    }

    // 3: groundwater conductivity series.
    if (const HdfId gw = group_if_present(bc_id, "Ground Water Inflows"); gw > 0) {
        for (const std::string& name : rd.members(gw)) {
            const Member m = open_member(gw, name);
            if (m.dset > 0 && m.node != 0) read_groundwater(m.dset, m.node);
        }
    }

    // 4: water temperature.
    if (const HdfId wt = group_if_present(bc_id, "Water Temperature"); wt > 0) {
        const HdfId d = rd.dataset(wt, "Water Temperature");
        hsize_t n = 0;
        const std::vector<float> v = read_pairs(d, n);
        auto& tt = plan_hdf_values::water_temp_time_a;
        auto& tv = plan_hdf_values::water_temp_a;
        tt.deallocate();
        tv.deallocate();
        tt.allocate(static_cast<long>(n));
        tv.allocate(static_cast<long>(n));
        for (hsize_t j = 0; j < n; ++j) {
            tt(static_cast<long>(j) + 1) = static_cast<float>(static_cast<double>(v[j * 2]) * 24.0);
            tv(static_cast<long>(j) + 1) = v[j * 2 + 1];
        }
    }

    // 5: precipitation hydrographs.
    const HdfId pg = group_if_present(bc_id, "Precipitation Hydrographs");
    const std::vector<std::string> precip = pg > 0 ? rd.members(pg) : std::vector<std::string>{};

    // 6: storage-area polygons.
    std::vector<float> poly_area;
    std::vector<std::string> poly_names;
    if (!read_polygons(file, poly_area, poly_names)) return;

    // 7: one boundary hydrograph per precipitation dataset on an ordinary storage area.
    for (const std::string& name : precip) {
        const Member m = open_member(pg, name);
        if (m.dset <= 0 || m.node == 0) continue;
        const int32_t n = m.node;
        if (n < 1 || n > mod_data::node_a.ubound())
            rd.fail(hdf_dataset_label(m.dset) + ": Node Index " + std::to_string(n) + " is not a node of the plan");
        if (mod_data::node_a(n).node_type != node_kind::storage_area) continue;
        if (n > mod_data::store_a.ubound())
            rd.fail(hdf_dataset_label(m.dset) + ": Node Index " + std::to_string(n) +
                    " is not a storage area of the plan");
        if (mod_data::store_a(n).is_q2d) continue;
        add_precipitation(m.dset, n, poly_area, poly_names);
    }
}

}  // namespace wep

namespace wep {
// The reader of this file is constant once made; it is registered with the module state.
WEP_KEEP_INITIAL(rd);
}  // namespace wep
