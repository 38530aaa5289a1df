// The plan HDF5 file of a 1D plan, in the plan's unit system:
//   /Plan Data/Plan Parameters    run-parameter attributes (logicals as the strings
//                                 "True"/"False", integers as 4-byte, reals as 4-byte)
//   /Plan Data/Plan Information   "Time Window"; the adaptive-step attributes when the
//                                 plan asks for an adaptive step; "Computation Time Step
//                                 Series" ("Simulation Time" in days, "Divisor") when the
//                                 plan gives step divisors
//   /Geometry/Cross Sections/Flow Distribution
//                                 per cross section: stations (its ground points), a few
//                                 water surfaces, and at each station the velocity per
//                                 unit flow of the subsection holding it (1/ft2 or 1/m2)
//   /Geometry/Cross Sections/Hyd Property Tables
//                                 when the plan selects the finite-volume method: the
//                                 property tables of its cells and cross sections
//                                 (plan_fv_tables.h)
//   /Geometry/Storage Areas       "Polygon Area" (ft2 or m2) and "Names" of the
//                                 constant-area storage areas, when the plan has any
//   /Event Conditions/Unsteady/Boundary Conditions   (empty)
//   /Event Conditions/Unsteady/Initial Conditions    "Keep SA Elevation Constant" = "False"
//   /Sediment                     the sediment data (sediment_hdf.cpp)
#include <hdf5.h>

#include <algorithm>
#include <stdexcept>

#include "planbuilder/plan_2d.h"
#include "planbuilder/plan_2d_struc.h"
#include "planbuilder/plan_fv_tables.h"
#include "planbuilder/plan_writer.h"
#include "planbuilder/section_geometry.h"
#include "planbuilder/sediment.h"

namespace wep::planbuilder {

namespace {

void check(herr_t e, const char* what) {
    if (e < 0) throw std::runtime_error(std::string("HDF5 error while writing ") + what);
}
hid_t checked(hid_t id, const char* what) {
    if (id < 0) throw std::runtime_error(std::string("HDF5 error while creating ") + what);
    return id;
}

void attr_string(hid_t loc, const char* name, const std::string& value) {
    hid_t t = checked(H5Tcopy(H5T_C_S1), name);
    check(H5Tset_size(t, value.empty() ? 1 : value.size()), name);
    check(H5Tset_strpad(t, H5T_STR_NULLPAD), name);
    hid_t sp = checked(H5Screate(H5S_SCALAR), name);
    hid_t a = checked(H5Acreate2(loc, name, t, sp, H5P_DEFAULT, H5P_DEFAULT), name);
    std::string buf = value.empty() ? std::string(1, ' ') : value;
    check(H5Awrite(a, t, buf.data()), name);
    H5Aclose(a);
    H5Sclose(sp);
    H5Tclose(t);
}
void attr_bool(hid_t loc, const char* name, bool v) { attr_string(loc, name, v ? "True" : "False"); }
void attr_int(hid_t loc, const char* name, int v) {
    hid_t sp = checked(H5Screate(H5S_SCALAR), name);
    hid_t a = checked(H5Acreate2(loc, name, H5T_STD_I32LE, sp, H5P_DEFAULT, H5P_DEFAULT), name);
    check(H5Awrite(a, H5T_NATIVE_INT, &v), name);
    H5Aclose(a);
    H5Sclose(sp);
}
void attr_float(hid_t loc, const char* name, float v) {
    hid_t sp = checked(H5Screate(H5S_SCALAR), name);
    hid_t a = checked(H5Acreate2(loc, name, H5T_IEEE_F32LE, sp, H5P_DEFAULT, H5P_DEFAULT), name);
    check(H5Awrite(a, H5T_NATIVE_FLOAT, &v), name);
    H5Aclose(a);
    H5Sclose(sp);
}

// Object creation properties without modification times, so that the same plan gives
// the same bytes on every build.
hid_t no_times(hid_t cls) {
    hid_t p = checked(H5Pcreate(cls), "property list");
    check(H5Pset_obj_track_times(p, false), "property list");
    return p;
}

hid_t group(hid_t loc, const char* name) {
    hid_t p = no_times(H5P_GROUP_CREATE);
    hid_t g = checked(H5Gcreate2(loc, name, H5P_DEFAULT, p, H5P_DEFAULT), name);
    H5Pclose(p);
    return g;
}

void dataset_2d_int(hid_t loc, const char* name, const std::vector<int>& v, hsize_t rows, hsize_t cols) {
    hsize_t dims[2] = {rows, cols};
    hid_t sp = checked(H5Screate_simple(2, dims, nullptr), name);
    hid_t p = no_times(H5P_DATASET_CREATE);
    hid_t ds = checked(H5Dcreate2(loc, name, H5T_STD_I32LE, sp, H5P_DEFAULT, p, H5P_DEFAULT), name);
    H5Pclose(p);
    if (!v.empty()) check(H5Dwrite(ds, H5T_NATIVE_INT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data()), name);
    H5Dclose(ds);
    H5Sclose(sp);
}
void dataset_float(hid_t loc, const char* name, const std::vector<float>& v, int rank, const hsize_t* dims) {
    hid_t sp = checked(H5Screate_simple(rank, dims, nullptr), name);
    hid_t p = no_times(H5P_DATASET_CREATE);
    hid_t ds = checked(H5Dcreate2(loc, name, H5T_IEEE_F32LE, sp, H5P_DEFAULT, p, H5P_DEFAULT), name);
    H5Pclose(p);
    if (!v.empty()) check(H5Dwrite(ds, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data()), name);
    H5Dclose(ds);
    H5Sclose(sp);
}

// Velocity per unit flow at station x for water surface z (1/ft2), from the subsection holding x.
double velocity_factor(const CrossSection& x, const SectionProps& p, double sta) {
    const int s = sta < x.bank_l ? 0 : (sta > x.bank_r ? 2 : 1);
    const double kt = p.total_conveyance();
    if (kt <= 0 || p.area[s] <= 0) return 0.0;
    return p.conveyance[s] / kt / p.area[s];
}

// The property tables of the finite-volume network (plan_fv_tables.h); the junction
// datasets only when the plan has junctions.
void write_fv_tables(const PlanModel& m, hid_t cs) {
    const FvTables t = fv_property_tables(m);
    hid_t g = group(cs, "Hyd Property Tables");
    auto rows = [](std::size_t n, std::size_t w) { return static_cast<hsize_t>(n / w); };
    dataset_2d_int(g, "XSEC Info", t.xsec_info, rows(t.xsec_info.size(), 3), 3);
    hsize_t dx[2] = {rows(t.xsec_value.size(), 19), 19};
    dataset_float(g, "XSEC Value", t.xsec_value, 2, dx);
    dataset_2d_int(g, "Cell Info", t.cell_info, rows(t.cell_info.size(), 2), 2);
    hsize_t dc[2] = {rows(t.cell_value.size(), 3), 3};
    dataset_float(g, "Cell Value", t.cell_value, 2, dc);
    if (!m.junctions.empty()) {
        dataset_2d_int(g, "Junction Cell Info", t.junc_info, rows(t.junc_info.size(), 2), 2);
        hsize_t dj[2] = {rows(t.junc_value.size(), 3), 3};
        dataset_float(g, "Junction Cell Value", t.junc_value, 2, dj);
    }
    H5Gclose(g);
}

}  // namespace

void write_plan_hdf(const PlanModel& m, const std::string& path) {
    const Description& d = m.d;
    const double L = d.metric ? 0.3048 : 1.0;  // ft -> plan length unit
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    hid_t f = checked(H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT), path.c_str());
    try {
        hid_t plan = group(f, "Plan Data");
        hid_t par = group(plan, "Plan Parameters");
        const PlanHdfSettings& ph = d.sim.plan_hdf;
        attr_bool(par, "2D Only", d.settings_2d && d.settings_2d->only_2d);
        attr_string(par, "1D Methodology", ph.methodology);
        attr_bool(par, "Pardiso Solver", ph.sparse_solver);
        attr_int(par, "1D Cores", ph.solver_cores);
        attr_bool(par, "HDF Write Warmup", ph.write_warmup);
        attr_bool(par, "HDF Flush Buffer", ph.flush_buffer);
        attr_bool(par, "HDF Write Time Slices", ph.write_time_slices);
        attr_float(par, "HDF Chunk Size", static_cast<float>(ph.chunk_size));
        attr_int(par, "HDF Compression", ph.compression);
        attr_int(par, "HDF Fixed Rows", ph.fixed_rows);
        attr_int(par, "HDF Spatial Parts", ph.spatial_parts);
        attr_int(par, "HDF Use Max Rows", ph.use_max_rows);
        H5Gclose(par);
        hid_t info = group(plan, "Plan Information");
        attr_string(info, "Time Window", d.sim.start + " to " + d.sim.end);
        // The kind of run the host starts, when it is the unsteady sediment run.
        if (d.sediment && d.sediment->unsteady) attr_string(info, "Type of Run", "Unsteady Sediment Transport Analysis");
        if (d.sim.adaptive) {
            const AdaptiveStep& a = *d.sim.adaptive;
            attr_string(info, "Computation Time Courant Method", a.method);
            attr_int(info, "Computation Time Step Max Halving", a.max_halving);
            attr_int(info, "Computation Time Step Max Doubling", a.max_doubling);
            attr_int(info, "Computation Time Step Count To Double", a.count_to_double);
            attr_float(info, "Computation Time Step Max Courant", static_cast<float>(a.max_courant));
            attr_float(info, "Computation Time Step Min Courant", static_cast<float>(a.min_courant));
        }
        if (!ph.step_divisors.empty()) {
            // step-divisor series: days from the start (doubles) and divisors (integers)
            hid_t ser = group(info, "Computation Time Step Series");
            std::vector<double> days;
            std::vector<int> div;
            for (const auto& [t, k] : ph.step_divisors) days.push_back(t), div.push_back(k);
            hsize_t n[1] = {days.size()};
            hid_t sp = checked(H5Screate_simple(1, n, nullptr), "Simulation Time");
            hid_t dcp = no_times(H5P_DATASET_CREATE);
            hid_t ds = checked(H5Dcreate2(ser, "Simulation Time", H5T_IEEE_F64LE, sp, H5P_DEFAULT, dcp, H5P_DEFAULT),
                               "Simulation Time");
            check(H5Dwrite(ds, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, days.data()), "Simulation Time");
            H5Dclose(ds);
            ds = checked(H5Dcreate2(ser, "Divisor", H5T_STD_I32LE, sp, H5P_DEFAULT, dcp, H5P_DEFAULT), "Divisor");
            check(H5Dwrite(ds, H5T_NATIVE_INT, H5S_ALL, H5S_ALL, H5P_DEFAULT, div.data()), "Divisor");
            H5Dclose(ds);
            H5Pclose(dcp);
            H5Sclose(sp);
            H5Gclose(ser);
        }
        H5Gclose(info);
        H5Gclose(plan);

        hid_t geo = group(f, "Geometry");
        hid_t cs = group(geo, "Cross Sections");
        hid_t fd = group(cs, "Flow Distribution");
        const int c = static_cast<int>(m.xs.size());
        constexpr int nws = 5;  // water surfaces per cross section
        std::size_t smax = 1;
        for (int i = 1; i <= c; ++i) smax = std::max(smax, section(m, i).points.size());
        std::vector<int> info_rows;
        std::vector<float> stations(static_cast<std::size_t>(c) * smax, 0.0f);
        std::vector<float> ws, factors;
        for (int i = 1; i <= c; ++i) {
            const CrossSection& x = section(m, i);
            info_rows.push_back((i - 1) * nws);
            info_rows.push_back(nws);
            info_rows.push_back(static_cast<int>(x.points.size()));
            for (std::size_t k = 0; k < x.points.size(); ++k)
                stations[static_cast<std::size_t>(i - 1) * smax + k] = static_cast<float>(x.points[k].sta * L);
            double zmin = x.points.front().elev, zmax = zmin;
            for (const auto& p : x.points) zmin = std::min(zmin, p.elev), zmax = std::max(zmax, p.elev);
            for (int j = 1; j <= nws; ++j) {
                const double z = zmin + (zmax - zmin) * j / nws;
                ws.push_back(static_cast<float>(z * L));
                const SectionProps p = section_properties(x, z);
                for (std::size_t k = 0; k < smax; ++k) {
                    const double v = k < x.points.size() ? velocity_factor(x, p, x.points[k].sta) : 0.0;
                    factors.push_back(static_cast<float>(v / (L * L)));
                }
            }
        }
        dataset_2d_int(fd, "Info", info_rows, static_cast<hsize_t>(c), 3);
        hsize_t dst[2] = {static_cast<hsize_t>(c), smax};
        dataset_float(fd, "Stations", stations, 2, dst);
        hsize_t dws[2] = {static_cast<hsize_t>(c) * nws, 1};
        dataset_float(fd, "Water Surface", ws, 2, dws);
        hsize_t dvf[2] = {static_cast<hsize_t>(c) * nws, smax};
        dataset_float(fd, "Flow Normalized Velocity Factor", factors, 2, dvf);
        H5Gclose(fd);
        if (selects_finite_volume(d)) write_fv_tables(m, cs);
        H5Gclose(cs);

        // Plan areas of the constant-area storage areas; an area described by its
        // elevation-volume curve has no polygon here (its surface area comes from the curve).
        std::vector<float> area;
        std::string names;
        for (const auto& sa : d.storage_areas) {
            if (!sa.curve.empty() || sa.area_2d) continue;
            area.push_back(static_cast<float>(sa.area * sqft_per_acre * L * L));
            std::string n = sa.name;
            n.resize(16, ' ');
            names += n;
        }
        if (!area.empty()) {
            hid_t sag = group(geo, "Storage Areas");
            hsize_t dn[1] = {area.size()};
            dataset_float(sag, "Polygon Area", area, 1, dn);
            hid_t t = checked(H5Tcopy(H5T_C_S1), "Names");
            check(H5Tset_size(t, 16), "Names");
            check(H5Tset_strpad(t, H5T_STR_SPACEPAD), "Names");
            hid_t sp = checked(H5Screate_simple(1, dn, nullptr), "Names");
            hid_t dcp = no_times(H5P_DATASET_CREATE);
            hid_t ds = checked(H5Dcreate2(sag, "Names", t, sp, H5P_DEFAULT, dcp, H5P_DEFAULT), "Names");
            H5Pclose(dcp);
            check(H5Dwrite(ds, t, H5S_ALL, H5S_ALL, H5P_DEFAULT, names.data()), "Names");
            H5Dclose(ds);
            H5Sclose(sp);
            H5Tclose(t);
            H5Gclose(sag);
        }
        write_plan_2d_struc(m, geo);
        H5Gclose(geo);

        hid_t ev = group(f, "Event Conditions");
        hid_t un = group(ev, "Unsteady");
        hid_t bc = group(un, "Boundary Conditions");
        H5Gclose(bc);
        hid_t ic = group(un, "Initial Conditions");
        attr_bool(ic, "Keep SA Elevation Constant", false);
        H5Gclose(ic);
        H5Gclose(un);
        H5Gclose(ev);
        write_plan_2d(m, f);
        write_plan_sediment(m, f);
    } catch (...) {
        H5Fclose(f);
        throw;
    }
    check(H5Fclose(f), path.c_str());
}

}  // namespace wep::planbuilder
