// Hydrographs of storage areas, storage-area connections, 2D boundary-condition lines, pump
// stations and groundwater connections, read back from the result file and written to the
// store. See qvx_export_objects.h.
//
// Units: the values are stored as the result file holds them (the plan's units); the unit
// texts follow mod_data::is_metric or the run's unit labels, as each kind's table gives them.
#include "output/qvx_export_objects.h"

#include <hdf5.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include "core/text.h"
#include "output/hdf_2d_layout.h"
#include "services/clock.h"
#include "state/mod_data.h"
#include "state/mod_hdf.h"
#include "state/mod_hdf_output.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/q2d_area.h"
#include "state/result_generations.h"
#include "state/run_options.h"
#include "state/scratch.h"

namespace wep::qvx_export {

namespace {

constexpr std::string_view inst_val = "INST-VAL";
constexpr std::string_view store_reader = "QVX_WRITE_HYDRO_STORE_VAR_HDF_GET";
constexpr std::string_view con9_reader = "QVX_WRITE_HYDRO_SPEC_CON9_VAR_HDF_GET";
constexpr std::string_view bc_reader = "QVX_WRITE_HYDRO_Q2D_BC_HDF_GET";
constexpr std::string_view pump_reader = "QVX_WRITE_HYDRO_PUMP_VAR_HDF_GET";
constexpr std::string_view gw_reader = "QVX_WRITE_HYDRO_GW_VAR_HDF_GET";

// Closes the HDF5 objects of one read, whatever way the read ends.
struct h5_closer {
    std::vector<hid_t> spaces, types, attrs;
    ~h5_closer() {
        for (hid_t s : spaces)
            if (s >= 0) H5Sclose(s);
        for (hid_t t : types)
            if (t >= 0) H5Tclose(t);
        for (hid_t a : attrs)
            if (a >= 0) H5Aclose(a);
    }
};

// Ends the run through the reader's failure lines when an HDF5 call failed.
template <class T>
T checked(T status, std::string_view routine) {
    if (status < 0) qvx_hdf_fail(routine);
    return status;
}

// Element k (1-based) of an identifier list, 0 ("not open") beyond it: a read through it
// then fails and ends the run through the reader's lines.
template <class E>
hid_t id_of(const Array1<E>& list, long k, hid_t E::*field) {
    return k >= list.lbound() && k <= list.ubound() ? list(k).*field : 0;
}
hid_t id_of(const Array1<hid_t>& list, long k) { return k >= list.lbound() && k <= list.ubound() ? list(k) : 0; }

const node& node_of(int32_t n, std::string_view routine) {
    if (n < 1 || n > mod_data::node_a.ubound()) qvx_hdf_fail(routine);
    return mod_data::node_a(n);
}

std::span<float> d1_span() {
    return std::span<float>(mod_qvx::d1_a.data(), static_cast<std::size_t>(std::max<long>(mod_qvx::d1_a.size(), 0)));
}

// The run's unit labels as 8-character unit texts (their case kept).
std::string flow_label() { return fit(cut(mod_data::si_ch_cfs, 8), 8); }
std::string stage_label() { return fit(cut(mod_data::si_ch_feet_full, 8), 8); }

// ---------------------------------------------------------------------------------------
// Storage areas

// The elapsed-time line of the storage-area writers, once per block after 15 s.
void store_message(block_clock& clk) {
    if (wall_clock().wall_seconds() - clk.time_start > progress_delay && clk.is_first) {
        clk.is_first = false;
        mod_wrt_hdf::line(1) = " ";
        mod_wrt_hdf::line(2) = "Writing Storage Areas to QVX";
        mod_wrt_hdf::mwr_line(2);
    }
}

hid_t store_dataset(int32_t nh, int32_t var) {
    const ob_hdf& h = mod_hdf::ob_hdf_a(nh);
    return var == 1 ? h.store_wsel_dset_id : var == 2 ? h.store_flow_dset_id : 0;
}

// Names, units and type of one storage-area series; the values are in mod_qvx::d1_a.
void store_series(ob& b, int32_t slot, int32_t var) {
    const int32_t s = b.store_pt_a(slot);
    if (s < 1 || s > mod_data::store_a.ubound()) qvx_hdf_fail(store_reader);
    const std::string name = rtrim(cut(mod_data::store_a(s).name, 16));
    const bool metric = mod_data::is_metric;
    const std::string_view c = var == 1 ? "STAGE" : "NET INFLOW";
    const std::string_view units = var == 1 ? (metric ? "METERS" : "FEET") : (metric ? "M3/S" : "CFS");
    qvx_object_series(b, "STORAGE AREA", 64, name, 64, c, 64, units, inst_val);
}

// The chunk of storage-area columns the chunked reader holds: data (num_data areas by
// num_written rows, areas fastest), slots i_start .. i_end.
struct store_chunk {
    std::vector<float> data;
    int32_t num_data = 0;
    int32_t i_start = 0, i_end = 0;
};

// Reads slots i_start .. i_end of variable var into the chunk.
void read_store_chunk(int32_t nh, int32_t var, int32_t num_store, int32_t nw, store_chunk& ch) {
    const hid_t d = store_dataset(nh, var);
    h5_closer c;
    const hid_t fs = checked(H5Dget_space(d), store_reader);
    c.spaces.push_back(fs);
    const hsize_t cols = static_cast<hsize_t>(ch.i_end - ch.i_start + 1);
    const hsize_t fstart[2] = {0, static_cast<hsize_t>(ch.i_start - 1)};
    const hsize_t fcount[2] = {static_cast<hsize_t>(nw), cols};
    checked(H5Sselect_hyperslab(fs, H5S_SELECT_SET, fstart, nullptr, fcount, nullptr), store_reader);
    const hsize_t mdims[2] = {static_cast<hsize_t>(nw), static_cast<hsize_t>(ch.num_data)};
    const hid_t ms = checked(H5Screate_simple(2, mdims, nullptr), store_reader);
    c.spaces.push_back(ms);
    if (ch.num_data != num_store) {
        const hsize_t mstart[2] = {0, 0};
        checked(H5Sselect_hyperslab(ms, H5S_SELECT_SET, mstart, nullptr, fcount, nullptr), store_reader);
    }
    if (nw > 0 && cols > 0)
        checked(H5Dread(d, H5T_NATIVE_FLOAT, ms, fs, H5P_DEFAULT, ch.data.data()), store_reader);
}

// The column of one storage area from the current chunk into mod_qvx::d1_a, reading a new
// chunk when the slot lies beyond it.
void qvx_write_hydro_store_var_hdf_get(int32_t nh, int32_t slot, int32_t num_store, int32_t var, int32_t nw,
                                       store_chunk& ch) {
    bool read = false;
    if (slot == 1) {
        ch.i_start = 1;
        ch.i_end = std::min(ch.num_data, num_store);
        read = true;
    } else if (slot > ch.i_end) {
        ch.i_start = slot;
        ch.i_end = std::min(slot + ch.num_data - 1, num_store);
        read = true;
    }
    if (read && (var == 1 || var == 2)) read_store_chunk(nh, var, num_store, nw, ch);
    const std::size_t col = static_cast<std::size_t>(slot - ch.i_start);
    const std::size_t nd = static_cast<std::size_t>(ch.num_data);
    for (int32_t k = 1; k <= nw; ++k) mod_qvx::d1_a(k) = ch.data[static_cast<std::size_t>(k - 1) * nd + col];
}

// One series of the chunked writer.
void qvx_write_hydro_store_var(ob& b, int32_t nh, int32_t slot, int32_t var, int32_t nw, store_chunk& ch) {
    qvx_write_hydro_store_var_hdf_get(nh, slot, std::max(b.num_store, 0), var, nw, ch);
    store_series(b, slot, var);
}

// The column of one storage area read directly (a file space of num_store columns by
// num_written rows).
void qvx_write_hydro_store_var_hdf_get_old(int32_t nh, int32_t slot, int32_t num_store, int32_t var, int32_t nw) {
    qvx_hdf_get_column(store_dataset(nh, var), num_store, nw, slot, mod_qvx::d1_a.data(), store_reader);
}

// One series of the per-area writer.
void qvx_write_hydro_store_var_old(ob& b, int32_t nh, int32_t slot, int32_t var, int32_t nw) {
    qvx_write_hydro_store_var_hdf_get_old(nh, slot, std::max(b.num_store, 0), var, nw);
    store_series(b, slot, var);
}

// ---------------------------------------------------------------------------------------
// Storage-area connections

// Column var of the dataset of the connection in position slot: num_written values.
void qvx_write_hydro_spec_con9_var_hdf_get(int32_t nh, int32_t slot, int32_t var, int32_t nw, float* values) {
    qvx_read_columns(id_of(mod_hdf::ob_hdf_a(nh).spec_con9_id_a, slot), nw, var, 1, values, con9_reader);
}

// ---------------------------------------------------------------------------------------
// 2D boundary-condition lines

// All columns of rows 0..num_written-1 of a line dataset into mod_hdf::value_2_a (cells by
// rows) with its shape in mod_hdf::num_value_2_a.
void qvx_write_hydro_q2d_bc_hdf_get(hid_t d, int32_t nw) {
    h5_closer c;
    const hid_t fs = checked(H5Dget_space(d), bc_reader);
    c.spaces.push_back(fs);
    if (H5Sget_simple_extent_ndims(fs) != 2) qvx_hdf_fail(bc_reader);
    hsize_t dims[2] = {0, 0};
    checked(H5Sget_simple_extent_dims(fs, dims, nullptr), bc_reader);
    const hsize_t cells = dims[1];
    if (cells > static_cast<hsize_t>(std::numeric_limits<int32_t>::max())) qvx_hdf_fail(bc_reader);
    const hsize_t start[2] = {0, 0};
    const hsize_t count[2] = {static_cast<hsize_t>(nw), cells};
    checked(H5Sselect_hyperslab(fs, H5S_SELECT_SET, start, nullptr, count, nullptr), bc_reader);
    mod_hdf::value_2_a.deallocate();
    mod_hdf::value_2_a.allocate(static_cast<long>(cells), nw);
    mod_hdf::num_value_2_a[0] = static_cast<int32_t>(cells);
    mod_hdf::num_value_2_a[1] = nw;
    const hid_t ms = checked(H5Screate_simple(2, count, nullptr), bc_reader);
    c.spaces.push_back(ms);
    if (cells > 0 && nw > 0)
        checked(H5Dread(d, H5T_NATIVE_FLOAT, ms, fs, H5P_DEFAULT, mod_hdf::value_2_a.data()), bc_reader);
}

// Name of a line's boundary record (kind 0 normal depth, 1 rating curve, 2 flow, 3 stage) and,
// for normal-depth and rating-curve lines, the position of its designated cell.
struct bc_line {
    std::string name;
    int32_t n_pt = 0;
};

bc_line line_of(const q2d_area& a, int kind, int32_t slot) {
    auto take = [&](const auto& list, bool with_pt) {
        if (slot < list.lbound() || slot > list.ubound()) qvx_hdf_fail(bc_reader);
        bc_line l{list(slot).name, 0};
        if constexpr (requires { list(slot).low_cell_pos; })
            if (with_pt) l.n_pt = list(slot).low_cell_pos;
        return l;
    };
    switch (kind) {
        case 0: return take(a.bc_nd_a, true);
        case 1: return take(a.bc_rc_a, true);
        case 2: return take(a.bc_hydro_a, false);
        default: return take(a.bc_stage_a, false);
    }
}

// The two series of one boundary line.
void q2d_bc_line(ob& b, const q2d_bc_hdf& ids, int kind, const std::string& bpart, int32_t n_pt) {
    const int32_t nw = num_written(b);
    const bool metric = mod_data::is_metric;
    // flow: the signed sum over the line's cells
    qvx_write_hydro_q2d_bc_hdf_get(ids.dset_id, nw);
    const int32_t c = mod_hdf::num_value_2_a[0], m = mod_hdf::num_value_2_a[1];
    mod_qvx::mqvx_init_d1(std::max({m, num_out(b), nw}));
    Array1<float>& v = mod_qvx::d1_a;
    for (int32_t k = 1; k <= m; ++k) v(k) = 0.0f;
    mod_hdf::value_2b_a.deallocate();
    mod_hdf::value_2b_a.allocate(c, m);
    mod_hdf::num_value_2b_a[0] = c;
    mod_hdf::num_value_2b_a[1] = m;
    for (int32_t k = 1; k <= m; ++k)
        for (int32_t i = 1; i <= c; ++i) mod_hdf::value_2b_a(i, k) = std::fabs(mod_hdf::value_2_a(i, k));
    for (int32_t i = 1; i <= c; ++i)
        for (int32_t k = 1; k <= m; ++k) v(k) += mod_hdf::value_2_a(i, k);
    qvx_object_series(b, "BCLINE", 64, bpart, 64, "FLOW", 64, metric ? "M3/S" : "CFS", inst_val);

    // stage: the designated cell, or the flow-weighted stage above the line's lowest cell
    qvx_write_hydro_q2d_bc_hdf_get(ids.stage_dset_id, nw);
    if (mod_hdf::num_value_2_a[0] != c || mod_hdf::num_value_2_a[1] != m) qvx_hdf_fail(bc_reader);
    const Array2<float>& z = mod_hdf::value_2_a;
    const Array2<float>& qa = mod_hdf::value_2b_a;
    const bool designated = kind == 0 || kind == 1;
    if (designated && m > 0 && (n_pt < 1 || n_pt > c)) qvx_hdf_fail(bc_reader);
    for (int32_t k = 1; k <= m; ++k) {
        if (designated) {
            v(k) = z(n_pt, k);
            continue;
        }
        float zmin = std::numeric_limits<float>::max();
        float q = 0.0f;
        for (int32_t i = 1; i <= c; ++i) {
            zmin = std::min(zmin, z(i, k));
            q += qa(i, k);
        }
        if (q > 1.0e-4f) {
            double w = 0.0;
            for (int32_t i = 1; i <= c; ++i) w += static_cast<double>((z(i, k) - zmin) * qa(i, k));
            v(k) = static_cast<float>(static_cast<double>(zmin) + w / static_cast<double>(q));
        } else {
            v(k) = zmin;
        }
    }
    qvx_object_series(b, "BCLINE", 64, bpart, 64, "STAGE", 64, metric ? "Meters" : "FEET", inst_val);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Shared pieces

int32_t qvx_object_buffer(const ob& b) {
    const int32_t nw = std::max(num_written(b), 0);
    mod_qvx::mqvx_init_d1(std::max({num_out(b), nw, 1}));
    return nw;
}

void qvx_object_series(ob& b, std::string_view a, std::size_t a_len, std::string_view bpart, std::size_t b_len,
                       std::string_view c, std::size_t c_len, std::string_view units, std::string_view type) {
    const int32_t nw = num_written(b);
    const int32_t n_out = num_out(b);
    const int32_t room = std::max(n_out, nw);
    // the caller sized the buffer (qvx_object_buffer) before filling it: growing it here
    // would lose the values
    const std::span<float> values = d1_span();
    WEP_ARRAY_CHECK("export series buffer", static_cast<long>(room), 0L, static_cast<long>(values.size()));
    if (is_regridded(b)) qvx_write_time_interpolate(b, values, nw, room);
    std::string path(511, ' ');
    int32_t npath = 0;
    jov_zpath(cut(a, a_len), cut(bpart, b_len), cut(c, c_len), cut(b.date_start, 9), cut(b.qvx_e_part, 64),
              cut(b.qvx_f_part, 64), path, npath);
    const std::string pathname = cut(path, static_cast<std::size_t>(std::max(npath, 0)));
    qvx_write_hydro_to_file(values, n_out, pathname, cut(b.date_start, 9), cut(b.ch_time_start, 4), fit(units, 8),
                            fit(type, 8));
}

void qvx_read_columns(hid_t dset, int32_t nrow, int32_t col, int32_t ncol, float* values, std::string_view routine) {
    h5_closer c;
    const hid_t fs = checked(H5Dget_space(dset), routine);
    c.spaces.push_back(fs);
    const hsize_t start[2] = {0, static_cast<hsize_t>(std::max(col - 1, 0))};
    const hsize_t count[2] = {static_cast<hsize_t>(std::max(nrow, 0)), static_cast<hsize_t>(std::max(ncol, 0))};
    checked(H5Sselect_hyperslab(fs, H5S_SELECT_SET, start, nullptr, count, nullptr), routine);
    const hid_t ms = checked(H5Screate_simple(2, count, nullptr), routine);
    c.spaces.push_back(ms);
    if (count[0] > 0 && count[1] > 0) checked(H5Dread(dset, H5T_NATIVE_FLOAT, ms, fs, H5P_DEFAULT, values), routine);
}

std::vector<std::string> qvx_read_name_units(hid_t dset, const char* attr, int32_t n, std::string_view routine) {
    constexpr std::size_t len = 32;
    h5_closer c;
    const hid_t a = checked(H5Aopen(dset, attr, H5P_DEFAULT), routine);
    c.attrs.push_back(a);
    const hid_t s = checked(H5Aget_space(a), routine);
    c.spaces.push_back(s);
    const hssize_t texts = checked(H5Sget_simple_extent_npoints(s), routine);
    // The attribute is read whole, into room sized by its own extent.
    if (texts < 2 * static_cast<hssize_t>(std::max(n, 0))) qvx_hdf_fail(routine);
    const hid_t t = checked(H5Tcopy(H5T_C_S1), routine);
    c.types.push_back(t);
    checked(H5Tset_size(t, len), routine);
    checked(H5Tset_strpad(t, H5T_STR_SPACEPAD), routine);
    std::string buf(static_cast<std::size_t>(texts) * len, ' ');
    if (texts > 0) checked(H5Aread(a, t, buf.data()), routine);
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(texts));
    for (hssize_t k = 0; k < texts; ++k) out.push_back(buf.substr(static_cast<std::size_t>(k) * len, len));
    return out;
}

// ---------------------------------------------------------------------------------------
// Storage areas

int32_t qvx_store_chunk_columns(int32_t num_store, int32_t num_written, int64_t bound) {
    const int64_t ns = std::max(num_store, 0), nw = std::max(num_written, 0);
    if (ns * nw <= bound) return static_cast<int32_t>(ns);
    return static_cast<int32_t>(std::max<int64_t>(bound / nw, 1));
}

void qvx_write_hydro_store_chunked(hdf_c_rec& /*hdf_c*/, ob& b, int32_t nh, block_clock& clk, int64_t bound) {
    const int32_t nw = qvx_object_buffer(b);
    const int32_t ns = std::max(b.num_store, 0);
    store_chunk ch;
    ch.num_data = qvx_store_chunk_columns(ns, nw, bound);
    ch.data.assign(static_cast<std::size_t>(ch.num_data) * static_cast<std::size_t>(nw), 0.0f);
    for (int32_t var = 1; var <= 2; ++var) {
        store_message(clk);
        for (int32_t slot = 1; slot <= ns; ++slot) {
            qvx_progress_bar();
            qvx_write_hydro_store_var(b, nh, slot, var, nw, ch);
        }
    }
}

void qvx_write_hydro_store(hdf_c_rec& hdf_c, ob& b, int32_t nh, block_clock& clk) {
    qvx_write_hydro_store_chunked(hdf_c, b, nh, clk, store_chunk_bound);
}

void qvx_write_hydro_store_old(hdf_c_rec& /*hdf_c*/, ob& b, int32_t nh, block_clock& clk) {
    const int32_t nw = qvx_object_buffer(b);
    const int32_t ns = std::max(b.num_store, 0);
    for (int32_t slot = 1; slot <= ns; ++slot) {
        qvx_progress_bar();
        store_message(clk);
        for (int32_t var = 1; var <= 2; ++var) qvx_write_hydro_store_var_old(b, nh, slot, var, nw);
    }
}

// ---------------------------------------------------------------------------------------
// Storage-area connections

void qvx_write_hydro_spec_con9(hdf_c_rec& /*hdf_c*/, ob& b, int32_t nh) {
    const int32_t nw = qvx_object_buffer(b);
    static constexpr std::array<std::string_view, 3> c_parts = {"FLOW-TOTAL", "STAGE-HW", "STAGE-TW"};
    for (int32_t slot = 1; slot <= b.num_spec_con9; ++slot) {
        const int32_t n = slot <= b.spec_con9_pt_a.ubound() ? b.spec_con9_pt_a(slot) : 0;
        const std::string name = rtrim(cut(node_of(n, con9_reader).node_name, 16));
        for (int32_t var = 1; var <= 3; ++var) {
            qvx_write_hydro_spec_con9_var_hdf_get(nh, slot, var, nw, mod_qvx::d1_a.data());
            qvx_object_series(b, "SA CONNECTION", 64, name, 64, c_parts[static_cast<std::size_t>(var - 1)], 64,
                              var == 1 ? flow_label() : stage_label(), inst_val);
        }
    }
}

// ---------------------------------------------------------------------------------------
// 2D boundary-condition lines

void qvx_write_hydro_q2d_bc_hdf(hdf_c_rec& /*hdf_c*/, ob& b, int32_t nh, int32_t area) {
    qvx_object_buffer(b);
    q2d_hdf* hq = nullptr;
    ob_hdf& h = mod_hdf::ob_hdf_a(nh);
    if (area < b.q2d_a.lbound() || area > b.q2d_a.ubound() || area < h.q2d_hdf_a.lbound() ||
        area > h.q2d_hdf_a.ubound())
        qvx_hdf_fail(bc_reader);
    hq = &h.q2d_hdf_a(area);
    const ob_q2d& e = b.q2d_a(area);
    for (int kind = 0; kind < 4; ++kind) {
        const Array1<ob_q2d_bc>& list = q2d_bc_lines(e, kind);
        const Array1<q2d_bc_hdf>& lines = q2d_bc_hdf_lines(*hq, kind);
        const int32_t m = q2d_bc_count(e, kind);
        for (int32_t j = 1; j <= m; ++j) {
            const ob_q2d_bc& entry = list(list.lbound() + j - 1);
            if (entry.area < 1 || entry.area > mod_q2d::q2d_area_a.ubound()) qvx_hdf_fail(bc_reader);
            const q2d_area& a = mod_q2d::q2d_area_a(entry.area);
            const bc_line l = line_of(a, kind, entry.nslot);
            const std::string bpart = cut(rtrim(cut(a.name, 64)) + ": " + rtrim(cut(l.name, 64)), 64);
            const long k = lines.lbound() + j - 1;
            const q2d_bc_hdf ids = k <= lines.ubound() ? lines(k) : q2d_bc_hdf{};
            q2d_bc_line(b, ids, kind, bpart, l.n_pt);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Pump stations

pump_series_name qvx_pump_series_name(std::string_view station, int32_t col, std::string_view name,
                                      std::string_view units) {
    pump_series_name s;
    const std::string nm = rtrim(name);
    if (nm == "Stage Reference") {
        s.skip = true;
        return s;
    }
    const std::string st = rtrim(station);
    if (col <= 3) {
        s.b_part = st;
        s.c_part = nm;
    } else {
        s.b_part = st + " " + nm;
        s.c_part = rtrim(units) == "Pumps on" ? "PUMPS ON" : "FLOW-PUMP";
    }
    s.units = fit(cut(units, 8), 8);
    return s;
}

namespace {

// All n columns of rows 1..num_written of the station's dataset into rows (the columns of a
// row side by side), and its column names and units (var_info: name, units, name, ...)
// with the names of columns 1 to 3 replaced by the station-level C parts.
void qvx_write_hydro_pump_hdf_get(int32_t nh, int32_t slot, int32_t nw, int32_t n, std::vector<float>& rows,
                                  std::vector<std::string>& var_info) {
    const hid_t d = id_of(mod_hdf::ob_hdf_a(nh).pump_hdf_a, slot, &pump_hdf::dset_id);
    qvx_read_columns(d, nw, 1, n, rows.data(), pump_reader);
    var_info = qvx_read_name_units(d, "Variables", n, pump_reader);
    static constexpr std::array<std::string_view, 3> station_names = {"FLOW-TOTAL", "STAGE-HW", "STAGE-TW"};
    for (int32_t i = 1; i <= std::min(n, 3); ++i)
        var_info[static_cast<std::size_t>(2 * (i - 1))] = fit(station_names[static_cast<std::size_t>(i - 1)], 32);
}

// The series of one station, column by column.
void qvx_write_hydro_pump_var(ob& b, int32_t nh, const pump_i& pump, int32_t slot, int32_t n, int32_t nw) {
    std::vector<float> rows(static_cast<std::size_t>(n) * static_cast<std::size_t>(nw));
    std::vector<std::string> var_info;
    qvx_write_hydro_pump_hdf_get(nh, slot, nw, n, rows, var_info);
    const std::string station = rtrim(cut(pump.name, 16));
    for (int32_t i = 1; i <= n; ++i) {
        const pump_series_name s =
            qvx_pump_series_name(station, i, var_info[static_cast<std::size_t>(2 * (i - 1))],
                                 var_info[static_cast<std::size_t>(2 * (i - 1) + 1)]);
        if (s.skip) continue;
        for (int32_t k = 1; k <= nw; ++k)
            mod_qvx::d1_a(k) = rows[static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(n) +
                                    static_cast<std::size_t>(i - 1)];
        qvx_object_series(b, "PUMP STATION", 64, s.b_part, 64, s.c_part, 64, s.units, inst_val);
    }
}

// Columns 1 and 2 of rows 1..num_written of the connection's dataset (side by side).
void qvx_write_hydro_gw_hdf_get(int32_t nh, int32_t slot, int32_t nw, std::vector<float>& rows) {
    qvx_read_columns(id_of(mod_hdf::ob_hdf_a(nh).gw_hdf_a, slot, &gw_hdf::dset_id), nw, 1, 2, rows.data(), gw_reader);
}

// The two series of one connection. A storage-area connection is named as the plot
// definitions name it: the storage area's node name under "STORAGE AREA"; a reach
// connection by the river, reach and station of its first section.
void qvx_write_hydro_gw_var(ob& b, int32_t nh, const gw_qvx& r, int32_t slot, int32_t nw) {
    const node& nd = node_of(r.node, gw_reader);
    std::string a, bpart;
    if (r.is_store) {
        a = "STORAGE AREA";
        bpart = rtrim(cut(nd.node_name, 16));
    } else {
        a = rtrim(cut(nd.river_name, 16)) + " " + rtrim(cut(nd.reach_name, 16));
        bpart = rtrim(cut(nd.rs_text, 8));
    }
    std::vector<float> rows(2 * static_cast<std::size_t>(nw));
    qvx_write_hydro_gw_hdf_get(nh, slot, nw, rows);
    for (int32_t col = 1; col <= 2; ++col) {
        for (int32_t k = 1; k <= nw; ++k)
            mod_qvx::d1_a(k) = rows[static_cast<std::size_t>(k - 1) * 2 + static_cast<std::size_t>(col - 1)];
        qvx_object_series(b, a, 64, bpart, 64, col == 1 ? "FLOW-GROUNDWATER INFLOW" : "STAGE-GROUNDWATER", 64,
                          col == 1 ? flow_label() : stage_label(), inst_val);
    }
}

}  // namespace

void qvx_write_hydro_pump(hdf_c_rec& /*hdf_c*/, ob& b, int32_t nh, const pump_i& pump, int32_t slot) {
    const int32_t nw = qvx_object_buffer(b);
    const int32_t n = slot >= b.pump_a.lbound() && slot <= b.pump_a.ubound() ? b.pump_a(slot).num_var : 0;
    if (n < 0) qvx_hdf_fail(pump_reader);
    qvx_write_hydro_pump_var(b, nh, pump, slot, n, nw);
}

// ---------------------------------------------------------------------------------------
// Groundwater connections

void qvx_write_hydro_gw(hdf_c_rec& /*hdf_c*/, ob& b, int32_t nh) {
    if (b.num_gw <= 0) return;
    const int32_t nw = qvx_object_buffer(b);
    for (int32_t slot = 1; slot <= b.num_gw; ++slot) {
        if (slot > mod_qvx_best::gw_qvx_best_a.ubound()) qvx_hdf_fail(gw_reader);
        qvx_write_hydro_gw_var(b, nh, mod_qvx_best::gw_qvx_best_a(slot), slot, nw);
    }
}

}  // namespace wep::qvx_export
