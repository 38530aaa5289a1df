// Boundary and initial conditions of the plan HDF5 file: the storage-area warm-up
// switch, groundwater conductivity series, the water-temperature series, storage-area
// precipitation hydrographs and the polygon areas they fall on.
//
// Units: times days -> hours; conductivity per day -> per hour; precipitation depth per
// interval (in, or mm in a metric plan) -> ft/h; polygon areas ft2 (m2 / si_feet^2).
#include <cmath>

#include "core/text.h"
#include "input/hdf_read.h"
#include "input/plan_hdf_reader.h"
#include "input/plan_hdf_standin.h"
#include "services/mod_writ.h"
#include "state/mod_data.h"
#include "state/mod_hdf.h"
#include "state/pump_storage.h"
#include "state/run_options.h"
#include "state/unsteady_series.h"

namespace wep {

namespace {

[[noreturn]] void fail() { mod_writ::error_stop({"HDF_ERROR trying to use HDF output file", "Subroutine READ_UN_BC"}); }
[[noreturn]] void fail_item(const std::string& what) {
    mod_writ::error_stop({"HDF_ERROR trying to use HDF output file", "Subroutine READ_UN_BC", what});
}

// Identifiers opened here. "Boundary Conditions" stays open in mod_hdf::bc_id for the
// readers of 2D boundary lines; everything else is closed when the reader returns.
class Objects {
public:
    ~Objects() {
        for (auto it = ids_.rbegin(); it != ids_.rend(); ++it) H5Oclose(*it);
    }
    hid_t group(hid_t loc, const char* name) { return keep(H5Gopen2(loc, name, H5P_DEFAULT)); }
    hid_t dataset(hid_t loc, const char* name) { return keep(H5Dopen2(loc, name, H5P_DEFAULT)); }
    hid_t keep(hid_t id) {
        mod_hdf::hdf_error = id < 0 ? -1 : 0;
        if (id > 0) ids_.push_back(id);
        return id;
    }

private:
    std::vector<hid_t> ids_;
};

// Shape [rows][cols] of a 2-D dataspace; fatal when it cannot be taken or is not 2-D.
std::array<hsize_t, 2> shape_2d(hid_t space) {
    if (space < 0) fail();
    hsize_t dims[2] = {0, 0};
    const int rank = H5Sget_simple_extent_ndims(space);
    if (rank != 2 || H5Sget_simple_extent_dims(space, dims, nullptr) < 0) {
        H5Sclose(space);
        fail();
    }
    H5Sclose(space);
    return {dims[0], dims[1]};
}

// A [n][cols] real table read as floats, row-major; at least two columns.
std::vector<float> read_table(hid_t dset, const std::string& path, hsize_t& n) {
    const auto dims = shape_2d(H5Dget_space(dset));
    if (dims[1] < 2)
        fail_item(path + " has " + std::to_string(dims[1]) + " columns; time and value need 2");
    n = dims[0];
    std::vector<float> v(static_cast<std::size_t>(dims[0] * dims[1]));
    if (!v.empty() && H5Dread(dset, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data()) < 0) fail();
    // keep only the first two columns, packed
    std::vector<float> two(static_cast<std::size_t>(n * 2));
    for (hsize_t j = 0; j < n; ++j) {
        two[j * 2] = v[j * dims[1]];
        two[j * 2 + 1] = v[j * dims[1] + 1];
    }
    return two;
}

std::string shown(std::string s) { return blank_controls(std::move(s)); }

// Name of member i of group g, or empty when it cannot be obtained.
std::string member_name(hid_t g, hsize_t i) {
    const ssize_t len = H5Lget_name_by_idx(g, ".", H5_INDEX_NAME, H5_ITER_INC, i, nullptr, 0, H5P_DEFAULT);
    if (len <= 0) return {};
    std::string s(static_cast<std::size_t>(len) + 1, '\0');
    if (H5Lget_name_by_idx(g, ".", H5_INDEX_NAME, H5_ITER_INC, i, s.data(), s.size(), H5P_DEFAULT) < 0) return {};
    s.resize(static_cast<std::size_t>(len));
    return s;
}

// The dataset of member `name` of g with its "Node Index"; 0 for a member that is
// passed over (not a dataset, not openable, no readable "Node Index").
struct Member {
    hid_t dset = 0;
    int32_t node = 0;
};
Member open_member(Objects& o, hid_t g, const std::string& name) {
    if (name.empty()) return {};
    if (hdf_object_type(g, name) != H5O_TYPE_DATASET) return {};
    const hid_t d = o.dataset(g, name.c_str());
    if (d < 0) return {};
    int32_t node = 0;
    if (!hdf_attr_read_int(d, "Node Index", node)) return {};
    return {d, node};
}

hsize_t member_count(hid_t g, bool& ok) {
    H5G_info_t gi;
    ok = H5Gget_info(g, &gi) >= 0;
    mod_hdf::hdf_error = ok ? 0 : -1;
    return ok ? gi.nlinks : 0;
}

// Groundwater conductivity series of every groundwater entry on node `node`. Returns
// false for a quiet return of the whole reader.
bool read_groundwater(hid_t dset, int32_t node, const std::string& path) {
    for (int32_t k = 1; k <= mod_un_data::ground_total; ++k) {
        hydro_ground& e = mod_un_data::hydro_ground_a(k);
        const int32_t at = e.is_store ? e.store_node : e.node_us;
        if (at != node) continue;
        if (hdf_attr_exists(dset, "Ground Water Darcy K") <= 0) return false;
        const hid_t a = H5Aopen(dset, "Ground Water Darcy K", H5P_DEFAULT);
        if (a < 0) return false;
        const hid_t t = H5Aget_type(a);
        if (t < 0) {
            H5Aclose(a);
            return false;
        }
        H5Tclose(t);
        const hid_t sp = H5Aget_space(a);
        if (sp < 0) H5Aclose(a);
        const auto dims = shape_2d(sp);
        const hsize_t n = dims[0];
        if (n <= 1) {
            H5Aclose(a);
            continue;
        }
        if (dims[1] < 2) {
            H5Aclose(a);
            fail_item(path + " attribute Ground Water Darcy K has " + std::to_string(dims[1]) +
                      " columns; time and conductivity need 2");
        }
        if (e.is_series2) {
            H5Aclose(a);
            fail_item(path + ": groundwater record " + std::to_string(k) +
                      " already has a conductivity series from another dataset");
        }
        std::vector<float> v(static_cast<std::size_t>(n * dims[1]));
        const herr_t r = H5Aread(a, H5T_NATIVE_FLOAT, v.data());
        H5Aclose(a);
        if (r < 0) fail();
        e.num_pt2 = static_cast<int32_t>(n);
        e.is_series2 = true;
        e.time2_a.allocate(static_cast<long>(n));
        e.value2_a.allocate(static_cast<long>(n));
        for (hsize_t j = 0; j < n; ++j) {
            e.time2_a(static_cast<long>(j) + 1) = v[j * dims[1]] * 24.0f;
            e.value2_a(static_cast<long>(j) + 1) = v[j * dims[1] + 1] / 24.0f;
        }
        e.conductivity = e.value2_a(1);
        e.pt_now2 = 2;
    }
    return true;
}

// Polygon areas and names of "Geometry"/"Storage Areas". Returns false for a quiet return.
bool read_polygons(Objects& o, hid_t file, std::vector<float>& area, std::vector<std::string>& names) {
    const hid_t geo = o.group(file, "Geometry");
    if (geo < 0) return false;
    const int has_sa = hdf_link_exists(geo, "Storage Areas");
    if (has_sa < 0) fail();
    if (has_sa == 0) return true;
    const hid_t sa = o.group(geo, "Storage Areas");
    if (sa < 0) return false;
    const int has_poly = hdf_link_exists(sa, "Polygon Area");
    if (has_poly < 0) fail();
    if (has_poly == 0) return true;
    const hid_t poly = o.dataset(sa, "Polygon Area");
    if (poly < 0) return false;
    const std::vector<hsize_t> dims = hdf_dataset_dims(poly);
    if (mod_hdf::hdf_error < 0 || dims.size() != 1) fail();
    const hsize_t m = dims[0];
    area.assign(static_cast<std::size_t>(m), 0.0f);
    if (m > 0 && H5Dread(poly, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, area.data()) < 0) fail();
    const hid_t nd = o.dataset(sa, "Names");
    if (nd < 0) fail();
    const std::vector<hsize_t> nd_dims = hdf_dataset_dims(nd);
    if (mod_hdf::hdf_error < 0 || nd_dims.size() != 1) fail();
    if (nd_dims[0] < m)
        fail_item("Geometry/Storage Areas/Names has " + std::to_string(nd_dims[0]) + " names for " +
                  std::to_string(m) + " polygon areas");
    const hid_t t = H5Tcopy(H5T_C_S1);
    if (t < 0 || H5Tset_size(t, 16) < 0) fail();
    std::vector<char> buf(static_cast<std::size_t>(nd_dims[0]) * 16 + 1, '\0');
    const herr_t r = nd_dims[0] == 0 ? 0 : H5Dread(nd, t, H5S_ALL, H5S_ALL, H5P_DEFAULT, buf.data());
    H5Tclose(t);
    if (r < 0) fail();
    names.clear();
    for (hsize_t k = 0; k < m; ++k) {
        std::string s(buf.data() + k * 16, 16);
        for (char& c : s)
            if (c == '\0') c = ' ';
        names.push_back(s);
    }
    return true;
}

// One precipitation dataset on storage area n: a new boundary hydrograph.
void add_precipitation(hid_t dset, int32_t n, const std::string& path, const std::vector<float>& poly_area,
                       const std::vector<std::string>& poly_names) {
    using namespace mod_un_data;
    const int32_t h = total_un.n_hydro + 1;
    if (h > hydro_a.ubound())
        fail_item(path + ": no room for another boundary hydrograph (" + std::to_string(hydro_a.ubound()) +
                  " declared)");
    hsize_t rows = 0;
    const std::vector<float> v = read_table(dset, path, rows);
    if (rows < 2 || v[0] == v[2])
        fail_item(path + " needs at least two rows with different times");
    total_un.n_hydro = h;
    auto& flag = plan_hdf_standin::hydro_is_plan_hdf_a;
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
    auto& pa = plan_hdf_standin::store_precip_area_a;
    if (pa.ubound() < mod_data::store_a.ubound()) {
        const long old = pa.ubound();
        pa.reallocate(mod_data::store_a.ubound());
        for (long k = old + 1; k <= pa.ubound(); ++k) pa(k) = 3.4e38f;
    }
    const store& s = mod_data::store_a(n);
    float area = 3.4e38f;
    for (std::size_t k = 0; k < poly_names.size(); ++k)
        if (rtrim(poly_names[k]) == rtrim(fit(s.name, 16)))
            area = mod_data::is_metric ? poly_area[k] / (mod_data::si_feet * mod_data::si_feet) : poly_area[k];
    if (area > 1e38f && !s.is_curve) area = s.area * 43560.0f;
    pa(n) = area;
}

}  // namespace

void read_un_bc(const job_c& /*job*/, hid_t file) {
    Objects o;
    // 1: "Event Conditions"/"Unsteady"/"Boundary Conditions".
    const hid_t ev = o.group(file, "Event Conditions");
    if (ev < 0) return;
    const hid_t un = o.group(ev, "Unsteady");
    if (un < 0) return;
    const hid_t bc = H5Gopen2(un, "Boundary Conditions", H5P_DEFAULT);
    mod_hdf::hdf_error = bc < 0 ? -1 : 0;
    if (bc < 0) return;
    if (mod_hdf::bc_id > 0) H5Gclose(mod_hdf::bc_id);
    mod_hdf::bc_id = bc;

    // 2: initial conditions.
    if (hdf_link_exists(un, "Initial Conditions") > 0) {
        const hid_t ic = o.group(un, "Initial Conditions");
        if (ic < 0) return;
        if (hdf_attr_exists(ic, "Keep SA Elevation Constant") <= 0) return;
        const long size = hdf_attr_string_size(ic, "Keep SA Elevation Constant");
        if (size < 0) fail();
        if (size == 4) mod_un_con::is_keep_store_wsel_warmup = true;
    }

    // 3: groundwater conductivity series.
    if (hdf_link_exists(bc, "Ground Water Inflows") > 0) {
        const hid_t gw = o.group(bc, "Ground Water Inflows");
        if (gw < 0) return;
        bool ok = false;
        const hsize_t count = member_count(gw, ok);
        if (!ok) return;
        for (hsize_t i = 0; i < count; ++i) {
            const std::string name = member_name(gw, i);
            const Member m = open_member(o, gw, name);
            if (m.dset <= 0 || m.node == 0) continue;
            if (!read_groundwater(m.dset, m.node,
                                  "Event Conditions/Unsteady/Boundary Conditions/Ground Water Inflows/" + shown(name)))
                return;
        }
    }

    // 4: water temperature.
    if (hdf_link_exists(bc, "Water Temperature") > 0) {
        const hid_t wt = o.group(bc, "Water Temperature");
        if (wt < 0) fail();
        const hid_t d = o.dataset(wt, "Water Temperature");
        if (d < 0) fail();
        hsize_t n = 0;
        const std::vector<float> v = read_table(d, "Boundary Conditions/Water Temperature/Water Temperature", n);
        auto& tt = plan_hdf_standin::water_temp_time_a;
        auto& tv = plan_hdf_standin::water_temp_a;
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
    hsize_t num_precip = 0;
    hid_t pg = 0;
    if (hdf_link_exists(bc, "Precipitation Hydrographs") > 0) {
        pg = o.group(bc, "Precipitation Hydrographs");
        if (pg < 0) return;
        bool ok = false;
        num_precip = member_count(pg, ok);
        if (!ok) return;
    }

    // 6: storage-area polygons.
    std::vector<float> poly_area;
    std::vector<std::string> poly_names;
    if (!read_polygons(o, file, poly_area, poly_names)) return;

    // 7: one boundary hydrograph per precipitation dataset on an ordinary storage area.
    for (hsize_t i = 0; i < num_precip; ++i) {
        const std::string name = member_name(pg, i);
        const Member m = open_member(o, pg, name);
        if (m.dset <= 0 || m.node == 0) continue;
        const std::string path = "Event Conditions/Unsteady/Boundary Conditions/Precipitation Hydrographs/" + shown(name);
        const int32_t n = m.node;
        if (n < 1 || n > mod_data::node_a.ubound())
            fail_item(path + ": Node Index " + std::to_string(n) + " is not a node of the plan");
        if (mod_data::node_a(n).node_type != 8) continue;
        if (n > mod_data::store_a.ubound())
            fail_item(path + ": Node Index " + std::to_string(n) + " is not a storage area of the plan");
        if (mod_data::store_a(n).is_q2d) continue;
        add_precipitation(m.dset, n, path, poly_area, poly_names);
    }
}

}  // namespace wep
