// Flow-distribution tables written after a steady run.
#include "output/hdf_flow_distribution.h"

#include <algorithm>
#include <memory>
#include <string>

#include "hydraulics/hydpar.h"
#include "hydraulics/hyd_records.h"
#include "input/hdf_read.h"
#include "state/flow_dist_stations.h"
#include "output/hdf_access.h"
#include "services/host_protocol.h"
#include "services/mod_writ.h"
#include "state/mod_data.h"
#include "state/mod_hdf.h"
#include "state/topology.h"
#include "state/xs_record.h"

namespace wep {

namespace {

[[noreturn]] void fail(const char* routine) {
    mod_writ::error_stop({"HDF_ERROR trying to use HDF output file", routine});
}
// HDF5 reports failure as a negative value both for identifiers and for return codes, so one wide
// signed parameter takes either. The outcome stays in mod_hdf::hdf_error, and a failure does not
// return to the caller.
void check(int64_t status, const char* routine) {
    mod_hdf::hdf_error = status < 0 ? -1 : 0;
    if (status < 0) fail(routine);
}
constexpr const char* sub_main = "Subroutine TEPO_HDF_Q_DISTR";
constexpr const char* sub_file = "Subroutine TEPO_HDF_Q_DISTR_FILE";

// Row hint of a table of c columns, capped.
hsize_t row_hint(hsize_t c, hsize_t cap) {
    constexpr hsize_t budget = 262000;
    // Narrow tables get 64000 rows, wider ones as many as keep rows times columns within the
    // budget: 4 columns give 64000, 5 give 262000 / 5 = 52400. Zero columns take the first branch,
    // so the division never sees a zero.
    const hsize_t h = c * 64000 <= budget ? 64000 : std::max<hsize_t>(1, budget / c);
    return std::max<hsize_t>(1, std::min(h, cap));
}

// Returns an open dataset that the caller has to close. The space and property lists are released
// before the check, so a failed creation does not leave them open.
hid_t create(hid_t g, const char* name, hid_t type, hsize_t cols, hsize_t hint) {
    hid_t space = 0;
    hdf_props props;
    hdf_open_compression({cols, hint}, space, props);
    const hid_t d = H5Dcreate2(g, name, type, space, props.link, props.create, props.access);
    H5Sclose(space);
    hdf_close_props(props);
    check(d, sub_main);
    return d;
}

// Rows [row0, row0 + nrows) of a 2-D dataset of cols columns, values row-major.
void write_rows(hid_t d, hsize_t row0, hsize_t nrows, hsize_t cols, hid_t mem_type, const void* values,
                const char* routine) {
    // This is the extent at the time of the call, so rows beyond it need a grow first; a selection
    // outside the extent makes the write fail.
    const hid_t fs = H5Dget_space(d);
    check(fs, routine);
    const hsize_t start[2] = {row0, 0}, count[2] = {nrows, cols};
    check(H5Sselect_hyperslab(fs, H5S_SELECT_SET, start, nullptr, count, nullptr), routine);
    // The memory space has the shape of the selection, so values must hold nrows * cols elements
    // without gaps.
    const hid_t ms = H5Screate_simple(2, count, nullptr);
    const herr_t e = H5Dwrite(d, mem_type, ms, fs, H5P_DEFAULT, values);
    H5Sclose(ms);
    H5Sclose(fs);
    check(e, routine);
}
// Sets the total extent, not an increment: a row count below the present one would cut rows off,
// so callers must pass totals that do not fall.
void grow(hid_t d, hsize_t rows, hsize_t cols, const char* routine) {
    const hsize_t dims[2] = {rows, cols};
    check(H5Dset_extent(d, dims), routine);
}

}  // namespace

// Turns one slice's hydraulic values into factors per unit of total flow. Without metric units, f
// = 0.5, a = 10, p = 5 and k = 100 give r = 2 and shear = 0.25 * 62.4 * 2 / 10000 = 0.00312.
// Whatever a guard rules out stays zero, so the tables get no infinities from a zero divisor.
void q_distr_factors(float f, float a, float p, float k, float& vel, float& shear) {
    vel = shear = 0.0f;
    if (f > 1.0e38f || a == 0.0f) return;
    vel = f / (a * mod_data::si_area);
    // vel is already set and is kept; only shear needs the ratio a / p.
    if (p <= 0.0f) return;
    if (mod_data::is_metric) {
        // a, p and k are converted here, but f is a share of a total flow of 1 and carries no unit
        // to convert.
        const float r = a / p * mod_data::si_feet;
        const float km = k * mod_data::si_cfs;
        if (k * k > 0.0f) shear = f * f * 9800.0f * r / (km * km);
    } else {
        const float r = a / p;
        // Testing the square instead of k also catches a k so small that its square underflows to
        // zero.
        if (k * k > 0.0f) shear = f * f * 62.4f * r / (k * k);
    }
}

namespace {

// Stores one cross section, n counting from 1. Its Info row tells a reader where the section's
// block starts in the water surface and factor tables, how many rows it has and how many columns
// are filled.
void tepo_hdf_q_distr_file(int32_t n, int32_t num_q, int32_t offset, const std::vector<float>& vf,
                           const std::vector<float>& sf, const std::vector<float>& lev, const std::vector<float>& sta,
                           int32_t m, int32_t np) {
    const hsize_t row = static_cast<hsize_t>(n - 1);
    const int32_t info[3] = {num_q == 0 ? 0 : offset, num_q == 0 ? 0 : np, num_q};
    write_rows(mod_hdf::dset_q_distr_info_id, row, 1, 3, H5T_NATIVE_INT32, info, sub_file);
    // A section without slices gets three zeros in Info and no other data. Its np rows stay
    // reserved, since the caller advances offset all the same.
    if (num_q == 0) return;
    write_rows(mod_hdf::dset_q_distr_sta_id, row, 1, static_cast<hsize_t>(m + 1), H5T_NATIVE_FLOAT, sta.data(), sub_file);
    if (np < 1) return;
    // The extent runs one row past the block: offset 3 and np 3 give 7 rows, of which rows 3 to 5,
    // counted from zero, are written now. A following section starts in the extra row.
    const hsize_t rows = static_cast<hsize_t>(offset + np + 1);
    grow(mod_hdf::dset_q_distr_wsel_id, rows, 3, sub_file);
    write_rows(mod_hdf::dset_q_distr_wsel_id, static_cast<hsize_t>(offset), static_cast<hsize_t>(np), 3,
               H5T_NATIVE_FLOAT, lev.data(), sub_file);
    for (hid_t d : {mod_hdf::dset_q_distr_id, mod_hdf::dset_q_distr_shear_id}) {
        grow(d, rows, static_cast<hsize_t>(m), sub_file);
        write_rows(d, static_cast<hsize_t>(offset), static_cast<hsize_t>(np), static_cast<hsize_t>(m), H5T_NATIVE_FLOAT,
                   d == mod_hdf::dset_q_distr_id ? vf.data() : sf.data(), sub_file);
    }
}

}  // namespace

// Builds the tables from the slice counts of the geometry and the computed water surfaces. The
// files must still be open. With is_vs on, geometry is read from hdf_file_id_debug and the tables
// go to hdf_file_id; otherwise one file serves for both.
void tepo_hdf_q_distr(const job_c& jc, int32_t n_qd, const Array2<float>& wsel) {
    // 1: inputs.
    const hid_t file = mod_data::is_vs ? mod_hdf::hdf_file_id_debug : mod_hdf::hdf_file_id;
    const hid_t geo = H5Gopen2(file, "Geometry", H5P_DEFAULT);
    check(geo, sub_main);
    struct Groups {
        std::vector<hid_t> g;
        std::vector<hid_t> d;
        // Runs on the early returns too. Identifiers are added only after their check, so no
        // negative one is closed here.
        ~Groups() {
            for (hid_t x : d) H5Dclose(x);
            for (auto it = g.rbegin(); it != g.rend(); ++it) H5Gclose(*it);
        }
    } open;
    open.g.push_back(geo);
    // Without this group, or the Attributes table below, there are no slice counts to work from,
    // and the method returns before creating anything.
    if (hdf_link_exists(geo, "Cross Sections") != 1) return;
    const hid_t cs = H5Gopen2(geo, "Cross Sections", H5P_DEFAULT);
    check(cs, sub_main);
    open.g.push_back(cs);
    if (hdf_link_exists(cs, "Attributes") != 1) return;
    const hid_t attr = H5Dopen2(cs, "Attributes", H5P_DEFAULT);
    check(attr, sub_main);
    open.d.push_back(attr);
    const std::vector<hsize_t> adims = hdf_dataset_dims(attr);
    const int32_t n_attr = adims.empty() ? 0 : static_cast<int32_t>(adims[0]);

    // 2: slice counts by row.
    std::vector<int32_t> lob(static_cast<std::size_t>(n_attr)), ch(lob.size()), rob(lob.size()), cnt(lob.size());
    std::vector<float> el0(lob.size()), incr(lob.size());
    if (n_attr > 0) {
        hdf_read_compound_integer(attr, "HP LOB Slices", lob.data(), n_attr);
        hdf_read_compound_integer(attr, "HP Chan Slices", ch.data(), n_attr);
        hdf_read_compound_integer(attr, "HP ROB Slices", rob.data(), n_attr);
        hdf_read_compound_integer(attr, "HP Count", cnt.data(), n_attr);
        hdf_read_compound_real(attr, "HP Start Elev", el0.data(), n_attr);
        hdf_read_compound_real(attr, "HP Vert Incr", incr.data(), n_attr);
    }

    // Slice counts that a section cannot hold stop the run before anything is sized by them.
    for (int32_t i = 0; i < n_attr; ++i) {
        const std::size_t u = static_cast<std::size_t>(i);
        // Added in 64 bits so that three large counts cannot wrap round and pass the limit. Once
        // this test is passed, the 32-bit sums further down cannot overflow.
        const long long sum = static_cast<long long>(lob[u]) + ch[u] + rob[u];
        if (lob[u] < 0 || ch[u] < 0 || rob[u] < 0 || sum > q_dist_sub_max)
            mod_writ::error_stop({"HDF_ERROR trying to use HDF output file", sub_main,
                                  "Geometry/Cross Sections/Attributes row " + std::to_string(i + 1) +
                                      ": slice counts " + std::to_string(lob[u]) + ", " + std::to_string(ch[u]) + ", " +
                                      std::to_string(rob[u]) + " do not fit a section (at most " +
                                      std::to_string(q_dist_sub_max) + " slices)"});
    }

    // 3: water surfaces and the control record.
    const int32_t n_xs = mod_ibc::num_of_ics;
    // A negative profile count would become a huge size when converted for the buffers.
    const int32_t np = std::max(jc.num_prof, 0);
    if (n_xs > 0 && (wsel.ubound(1) < n_xs || wsel.ubound(2) < np))
        mod_writ::error_stop({"HDF_ERROR trying to use HDF output file", sub_main,
                              "steady water surfaces missing for the flow-distribution tables"});
    xs_ctl xc;
    u_xs_c(xc);
    xc.is_q_dist = true;
    // With a total flow of 1 the results are factors for any flow: velocity scales with Q, shear
    // with its square. A velocity factor of 0.05 at a flow of 200 means 10.
    const float qtotal = 1.0f;

    // 4: output group.
    hid_t out = cs;
    if (mod_data::is_vs) {
        // H5Gcreate2 fails on a name that is already there, so in this mode the result file must
        // not yet have a top-level "Cross Sections".
        out = H5Gcreate2(mod_hdf::hdf_file_id, "Cross Sections", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
        check(out, sub_main);
        open.g.push_back(out);
    }
    // Tables that already exist are kept as they are, not updated.
    if (hdf_link_exists(out, "Flow Distribution") == 1) return;
    const hid_t fd = H5Gcreate2(out, "Flow Distribution", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    check(fd, sub_main);
    open.g.push_back(fd);

    // 5: table width.
    int32_t num_max = 0;
    for (int32_t i = 0; i < n_attr; ++i) {
        const std::size_t u = static_cast<std::size_t>(i);
        num_max = std::max(num_max, lob[u] + ch[u] + rob[u]);
    }
    int32_t ineff_max = 0;
    for (long i = 1; i <= mod_data::ineff_a.ubound(); ++i)
        if (mod_data::ineff_a(i).is_on) ineff_max = std::max(ineff_max, mod_data::ineff_a(i).num);
    int32_t num_sta_max = 0;
    // The smallest of the three limits keeps the loop within both the sections and the second
    // dimension of q_dist_pt_a; the test below does the same for its rows 2 to 4.
    const int32_t nq = std::min<int32_t>({n_qd, n_xs, static_cast<int32_t>(mod_data::q_dist_pt_a.ubound(2))});
    if (mod_data::q_dist_pt_a.ubound(1) >= 4)
        for (int32_t i = 1; i <= nq; ++i)
            num_sta_max = std::max(num_sta_max, mod_data::q_dist_pt_a(2, i) + mod_data::q_dist_pt_a(3, i) +
                                                    mod_data::q_dist_pt_a(4, i));
    // One width serves all sections, so it follows the largest counts plus 10 spare columns. With
    // num_max 20, ineff_max 3 and num_sta_max 25 it is max(30, 25) + 10 = 40.
    const int32_t m = std::max(num_max + 2 * ineff_max + 4, num_sta_max) + 10;
    mod_hdf::num_q_distr_max = m;
    const hsize_t um = static_cast<hsize_t>(m), nx = static_cast<hsize_t>(std::max(n_xs, 1));

    // 6: tables.
    mod_hdf::dset_q_distr_info_id = create(fd, "Info", H5T_NATIVE_INT32, 3, row_hint(3, nx));
    open.d.push_back(mod_hdf::dset_q_distr_info_id);
    // Info gets its full height at once, because its rows are later written without another grow.
    grow(mod_hdf::dset_q_distr_info_id, static_cast<hsize_t>(n_xs), 3, sub_main);
    {
        hid_t space = 0;
        hdf_props props;
        hdf_open_compression({um + 1, row_hint(um + 1, nx)}, space, props);
        H5Sclose(space);
        // One column more than the factor tables, as num_q slices have num_q + 1 edges.
        const hsize_t dims[2] = {static_cast<hsize_t>(n_xs), um + 1};
        const hid_t fixed = H5Screate_simple(2, dims, nullptr);
        // A fixed extent cannot take a chunk larger than itself: chunk within the table.
        const hid_t create_pl = H5Pcopy(props.create);
        const hsize_t chunk[2] = {std::max<hsize_t>(1, std::min<hsize_t>(row_hint(um + 1, nx), dims[0])), um + 1};
        H5Pset_chunk(create_pl, 2, chunk);
        mod_hdf::dset_q_distr_sta_id = H5Dcreate2(fd, "Stations", H5T_NATIVE_FLOAT, fixed, props.link, create_pl, props.access);
        H5Pclose(create_pl);
        H5Sclose(fixed);
        hdf_close_props(props);
        check(mod_hdf::dset_q_distr_sta_id, sub_main);
        open.d.push_back(mod_hdf::dset_q_distr_sta_id);
        const std::string t = "Flow Distribution station for XSEC";
        hdf_attri_scalar_ch(mod_hdf::dset_q_distr_sta_id, "Flow Distribution Stations", t, t.size());
    }
    mod_hdf::dset_q_distr_wsel_id = create(fd, "Water Surface", H5T_NATIVE_FLOAT, 3, row_hint(3, 100 * nx));
    open.d.push_back(mod_hdf::dset_q_distr_wsel_id);
    for (const auto& [a, t] : {std::pair<const char*, const char*>{"Column 1", "Water Surface Elevation"},
                               {"Column 2", "Starting WSEL station for XSEC"},
                               {"Column 3", "Ending WSEL station for XSEC"}})
        hdf_attri_scalar_ch(mod_hdf::dset_q_distr_wsel_id, a, t, std::string(t).size());
    mod_hdf::dset_q_distr_id = create(fd, "Flow Normalized Velocity Factor", H5T_NATIVE_FLOAT, um, row_hint(um, 120 * nx));
    open.d.push_back(mod_hdf::dset_q_distr_id);
    const std::string uv = mod_data::is_metric ? "1/m^2" : "1/ft^2";
    // The last argument is the length of the text, 32 here and 31 for the shear text below; it has
    // to change with the wording.
    hdf_attri_scalar_ch(mod_hdf::dset_q_distr_id, "Fraction Velocity", "Multiply by Total Q for Velocity", 32);
    hdf_attri_scalar_ch(mod_hdf::dset_q_distr_id, "Units", uv, uv.size());
    mod_hdf::dset_q_distr_shear_id = create(fd, "Flow Normalized Shear Factor", H5T_NATIVE_FLOAT, um, row_hint(um, 120 * nx));
    open.d.push_back(mod_hdf::dset_q_distr_shear_id);
    const std::string us = mod_data::is_metric ? "N*s^2/m^8" : "lbf*s^2/ft^8";
    hdf_attri_scalar_ch(mod_hdf::dset_q_distr_shear_id, "Fraction Shear", "Multiply by Total Q^2 for Shear", 31);
    hdf_attri_scalar_ch(mod_hdf::dset_q_distr_shear_id, "Units", us, us.size());

    // 7: per cross section.
    std::vector<float> lev(static_cast<std::size_t>(np)), vf, sf, rows(static_cast<std::size_t>(3 * np)), sta;
    auto xs_p = std::make_unique<xs_i>();
    auto o_p = std::make_unique<xs_o>();
    xs_i& xs = *xs_p;
    xs_o& o = *o_p;
    int32_t offset = 0;
    for (int32_t n = 1; n <= n_xs; ++n) {
        for (int32_t j = 1; j <= np; ++j) lev[static_cast<std::size_t>(j - 1)] = wsel(n, j);
        // Rows therefore follow rising elevation, not profile number: surfaces 12.5, 10.0 and 11.2
        // are stored as 10.0, 11.2, 12.5. The elevation column is what ties a row to its profile.
        std::sort(lev.begin(), lev.end());
        md_xs_i(mod_ibc::ics2node(n), xs);
        if (!xs.q_dist.is_on) {
            // Checked only here because a section with its own distribution does not use the
            // attribute table. Row n - 1 is taken to describe section n, so both must be in the
            // same order.
            if (n > n_attr)
                mod_writ::error_stop({"HDF_ERROR trying to use HDF output file", sub_main,
                                      "Geometry/Cross Sections/Attributes has no row for cross section " +
                                          std::to_string(n)});
            const std::size_t u = static_cast<std::size_t>(n - 1);
            xs.q_dist.is_on = true;
            xs.q_dist.num_sub(1) = lob[u];
            xs.q_dist.num_sub(2) = ch[u];
            xs.q_dist.num_sub(3) = rob[u];
            xs.q_dist.num = lob[u] + ch[u] + rob[u];
            q_d_sta(xs.chst_l, xs.chst_r, xs.se, xs.ineff, xs.levee, xs.clip, xs.q_dist);
        }
        // Cleared for each section, so columns beyond its slices hold zero and not values of the
        // section before.
        vf.assign(static_cast<std::size_t>(m) * static_cast<std::size_t>(np), 0.0f);
        sf.assign(vf.size(), 0.0f);
        sta.assign(static_cast<std::size_t>(m + 1), 0.0f);
        int32_t num_q = 0;
        for (int32_t j = 1; j <= np; ++j) {
            const float z = lev[static_cast<std::size_t>(j - 1)];
            // z stays in output units for the table; hydpar takes it divided by si_feet, and the
            // stations it returns are multiplied back.
            hydpar(z / mod_data::si_feet, qtotal, xs, xc, o);
            // Capped at m so that a slice cannot spill into the next row of the buffers. After the
            // loop the count of the highest water surface remains, and Info and Stations use that
            // one.
            num_q = std::min(o.q_dist.num, m);
            for (int32_t k = 1; k <= num_q; ++k) {
                float v = 0.0f, s = 0.0f;
                q_distr_factors(o.q_dist.val(k, 2), o.q_dist.val(k, 3), o.q_dist.val(k, 4), o.q_dist.val(k, 7), v, s);
                // Row-major position, as write_rows expects: with m = 40, profile 2 and slice 3
                // land at 1 * 40 + 2 = 42.
                const std::size_t at = static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(m) +
                                       static_cast<std::size_t>(k - 1);
                vf[at] = v;
                sf[at] = s;
            }
            rows[static_cast<std::size_t>(3 * (j - 1))] = z;
            rows[static_cast<std::size_t>(3 * (j - 1) + 1)] = o.sta_edge_l * mod_data::si_feet;
            rows[static_cast<std::size_t>(3 * (j - 1) + 2)] = o.sta_edge_r * mod_data::si_feet;
        }
        for (int32_t k = 1; k <= std::min(num_q + 1, m + 1); ++k)
            sta[static_cast<std::size_t>(k - 1)] = o.q_dist.sta(k) * mod_data::si_feet;
        tepo_hdf_q_distr_file(n, num_q, offset, vf, sf, rows, sta, m, np);
        // Advances by np even for a section without slices, so section n always starts at (n - 1)
        // * np: with 3 profiles, section 4 starts at row 9.
        offset += np;
    }
    // The datasets are still open at this point; open holds its own copies of the identifiers and
    // closes them on leaving the method. Zeroing keeps stale identifiers out of the shared state.
    for (hid_t* h : {&mod_hdf::dset_q_distr_info_id, &mod_hdf::dset_q_distr_sta_id, &mod_hdf::dset_q_distr_wsel_id,
                     &mod_hdf::dset_q_distr_id, &mod_hdf::dset_q_distr_shear_id})
        *h = 0;
}

}  // namespace wep
