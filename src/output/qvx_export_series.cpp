// Series timing, resampling and writing of the store export, the column readers of the
// result file and the export's two failure endings.
//
// Times: the block's "Time" dataset holds days from the simulation start; the regular
// store grid starts at 0 with the block's output interval hr_interval (h).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/run_stop.h"
#include "core/state_reset.h"
#include "core/text.h"
#include "input/hdf_read.h"
#include "output/qvx_export.h"
#include "services/host_protocol.h"
#include "services/sim_time_text.h"
#include "services/store_wrappers.h"
#include "services/table_search.h"
#include "state/mod_hdf.h"
#include "state/mod_time.h"
#include "state/run_options.h"
#include "state/xs_tables.h"

namespace wep {
namespace qvx_export {

namespace {

// The resampler's work array, kept between calls (grows only).
std::vector<float> resample_work;

bool not_finite(float v) { return !std::isfinite(v); }

// Checks one HDF5 status of a reader; the first negative one ends the run.
void check(int64_t status, std::string_view routine) {
    mod_hdf::hdf_error = status < 0 ? -1 : 0;
    if (status < 0) qvx_hdf_fail(routine);
}

// Reads the block of file space fspace (of the given rank) from start by count of a
// dataset into values, in the memory type given, through a memory space of the block's
// shape; closes fspace; a failure at any step stops the run.
void read_block(hid_t dset_id, hid_t mem_type, hid_t fspace, int rank, const hsize_t* start, const hsize_t* count,
                void* values, std::string_view routine) {
    const herr_t e1 = H5Sselect_hyperslab(fspace, H5S_SELECT_SET, start, nullptr, count, nullptr);
    if (e1 < 0) H5Sclose(fspace);
    check(e1, routine);
    const hid_t mspace = H5Screate_simple(rank, count, nullptr);
    if (mspace < 0) H5Sclose(fspace);
    check(mspace, routine);
    const herr_t e2 = H5Dread(dset_id, mem_type, mspace, fspace, H5P_DEFAULT, values);
    H5Sclose(mspace);
    H5Sclose(fspace);
    check(e2, routine);
}

// Rows 0..nrow-1 of columns first..first+count-1 (1-based) of a nrow x ncol dataset into
// values, row by row, in the memory type given.
void read_columns(hid_t dset_id, hid_t mem_type, int32_t nrow, int32_t ncol, int32_t first, int32_t count,
                  void* values, std::string_view routine) {
    const hsize_t dims[2] = {static_cast<hsize_t>(nrow), static_cast<hsize_t>(ncol)};
    const hid_t fspace = H5Screate_simple(2, dims, nullptr);
    check(fspace, routine);
    const hsize_t start[2] = {0, static_cast<hsize_t>(first - 1)};
    const hsize_t cnt[2] = {static_cast<hsize_t>(nrow), static_cast<hsize_t>(count)};
    read_block(dset_id, mem_type, fspace, 2, start, cnt, values, routine);
}

// Columns of a result dataset held in memory: the result writer chunks its datasets by
// rows spanning every column, so a read of one column decompresses every chunk of the
// dataset; the columns are therefore read a slab of neighbouring columns at a time (all
// the rows asked for, at most column_slab_bytes bytes) and handed out one by one from the
// slab, so that each chunk is decompressed once per slab, not once per column.

struct column_slab {
    hid_t dset_id = -1;           // dataset the slab was read from (-1: none)
    hid_t mem_type = -1;          // memory type of the values
    int32_t nrow = 0, ncol = 0;   // shape of the dataset as the reader gave it
    int32_t first = 0, count = 0; // columns first .. first+count-1 (1-based) held
    std::size_t elem = 0;         // bytes of one value
    uint64_t used = 0;            // when it last served a column (larger: later)
    std::vector<unsigned char> data;  // nrow x count values, row by row
};
// One slab per dataset a writer reads in turn (a writer alternates between up to four
// datasets of an object kind); the one used least recently is read over.
std::array<column_slab, 4> slabs;
uint64_t slab_clock = 0;

// Rows 0..nrow-1 of column slot of a nrow x ncol dataset, in the memory type given.
void get_column(hid_t dset_id, int32_t ncol, int32_t nrow, int32_t slot, hid_t mem_type, void* values,
                std::string_view routine) {
    if (nrow < 0 || ncol < 1 || slot < 1 || slot > ncol || dset_id <= 0) qvx_hdf_fail(routine);
    if (nrow == 0) return;  // nothing to read
    const std::size_t elem = mem_type == H5T_NATIVE_DOUBLE ? sizeof(double) : sizeof(float);
    column_slab* hit = nullptr;
    for (column_slab& c : slabs)
        if (c.dset_id == dset_id && c.mem_type == mem_type && c.nrow == nrow && c.ncol == ncol && slot >= c.first &&
            slot < c.first + c.count)
            hit = &c;
    if (!hit) {
        hit = &*std::min_element(slabs.begin(), slabs.end(),
                                 [](const column_slab& a, const column_slab& b) { return a.used < b.used; });
        column_slab& slab = *hit;
        slab.dset_id = -1;  // nothing valid while it is read
        const std::size_t per_column = static_cast<std::size_t>(nrow) * elem;
        const int32_t count = static_cast<int32_t>(
            std::clamp<std::size_t>(column_slab_bytes / per_column, 1, static_cast<std::size_t>(ncol - slot + 1)));
        slab.data.resize(per_column * static_cast<std::size_t>(count));
        read_columns(dset_id, mem_type, nrow, ncol, slot, count, slab.data.data(), routine);
        slab.dset_id = dset_id;
        slab.mem_type = mem_type;
        slab.nrow = nrow;
        slab.ncol = ncol;
        slab.first = slot;
        slab.count = count;
        slab.elem = elem;
    }
    hit->used = ++slab_clock;
    const std::size_t offset = static_cast<std::size_t>(slot - hit->first) * elem;
    const std::size_t stride = static_cast<std::size_t>(hit->count) * elem;
    auto* out = static_cast<unsigned char*>(values);
    for (int32_t r = 0; r < nrow; ++r)
        std::memcpy(out + static_cast<std::size_t>(r) * elem, hit->data.data() + r * stride + offset, elem);
}

}  // namespace

std::size_t column_slab_bytes = std::size_t{32} << 20;

// Both failure endings first close the store file, so that every series written before
// the failure is in it.
[[noreturn]] void qvx_hdf_fail(std::string_view routine) {
    qvx_close();
    hdf_fail(routine);
}

[[noreturn]] void qvx_store_fail(std::string_view routine) {
    qvx_close();
    mod_wrt_hdf::line(1) = "ERROR trying to write to  QVX file";
    mod_wrt_hdf::line(2) = "Subroutine " + upper(rtrim(routine));
    mod_wrt_hdf::line(3) = cut("QVX file: " + store_file, mod_wrt_hdf::line_len);
    mod_wrt_hdf::mwr_line(3);
    wepappfinished(false, "");
    throw RunStop(1, "time-series store write failed in " + upper(rtrim(routine)));
}

void qvx_hdf_get_column(hid_t dset_id, int32_t ncol, int32_t nrow, int32_t slot, float* values,
                        std::string_view routine) {
    get_column(dset_id, ncol, nrow, slot, H5T_NATIVE_FLOAT, values, routine);
}

void qvx_hdf_get_column(hid_t dset_id, int32_t ncol, int32_t nrow, int32_t slot, double* values,
                        std::string_view routine) {
    get_column(dset_id, ncol, nrow, slot, H5T_NATIVE_DOUBLE, values, routine);
}

void qvx_hdf_get_rows(hid_t dset_id, int32_t ncol, int32_t nrow, float* values, std::string_view routine) {
    if (nrow < 0 || ncol < 1 || dset_id <= 0) qvx_hdf_fail(routine);
    if (nrow == 0) return;
    read_columns(dset_id, H5T_NATIVE_FLOAT, nrow, ncol, 1, ncol, values, routine);
}

void qvx_hdf_forget_columns() {
    for (column_slab& c : slabs) c = column_slab{};
}

void qvx_write_hydro_time_hdf_get(const hdf_c_rec& /*hdf_c*/, int32_t nh, int32_t& n) {
    constexpr std::string_view routine = "QVX_WRITE_HYDRO_TIME_HDF_GET";
    if (nh < 1 || nh > mod_hdf::ob_hdf_a.ubound()) qvx_hdf_fail(routine);
    const ob_hdf& h = mod_hdf::ob_hdf_a(nh);
    // 1: the row count
    const hid_t a = h.time_dset_id > 0 ? H5Aopen(h.time_dset_id, "Number of actual Time Steps", H5P_DEFAULT) : -1;
    check(a, routine);
    int32_t rows = 0;
    const herr_t ea = H5Aread(a, H5T_NATIVE_INT32, &rows);
    H5Aclose(a);
    check(ea, routine);
    // 2: the rows on the dataset's own space (a count beyond its extent is a damaged file)
    const hid_t fspace = H5Dget_space(h.time_dset_id);
    check(fspace, routine);
    hsize_t extent[1] = {0};
    if (H5Sget_simple_extent_ndims(fspace) != 1 || H5Sget_simple_extent_dims(fspace, extent, nullptr) < 0 ||
        rows < 0 || static_cast<hsize_t>(rows) > extent[0]) {
        H5Sclose(fspace);
        qvx_hdf_fail(routine);
    }
    n = rows;
    // 4: room for the times (and ten more)
    mod_qvx::mqvx_init_dd1(n + 10);
    if (n == 0) {  // no row: nothing to select or read
        H5Sclose(fspace);
        return;
    }
    const hsize_t start[1] = {0};
    const hsize_t count[1] = {static_cast<hsize_t>(n)};
    read_block(h.time_dset_id, H5T_NATIVE_DOUBLE, fspace, 1, start, count, &mod_qvx::dd1_a(1), routine);
}

void qvx_write_hydro_time(int32_t julian_start, double hr_start, const hdf_c_rec& hdf_c, ob& b, int32_t nh) {
    // 1: the times of the block (columns held from another block are forgotten)
    qvx_hdf_forget_columns();
    int32_t n = 0;
    qvx_write_hydro_time_hdf_get(hdf_c, nh, n);
    num_written(b) = n;
    mod_qvx::mqvx_init_d1(n);
    mod_qvx::mqvx_init_dd1(n);
    // 2: the regular grid of an adaptive step
    if (is_regridded(b)) {
        b.time_a.allocate(n);
        for (int32_t k = 1; k <= n; ++k) b.time_a(k) = mod_qvx::dd1_a(k);
        const double hr = b.is_qvx_hydro ? qvx_block_interval(b).hours : hr_interval(b);
        const int64_t isec = std::llround(3600.0 * hr);
        int32_t periods = 0;
        if (mod_misc::is_unstable) {
            if (n >= 1 && hr > 0.0) periods = static_cast<int32_t>(std::lround(24.0 * b.time_a(n) / hr));
        } else {
            number_of_periods(3600.0 * hr, cut(mod_time::date_start, 9), mod_time::ch_time_start,
                              cut(mod_time::date_end, 9), mod_time::ch_time_end, periods);
        }
        periods = std::max<int32_t>(periods, 0);
        b.time_qvx_a.allocate(periods + 1);
        for (int32_t k = 1; k <= periods + 1; ++k)
            b.time_qvx_a(k) = static_cast<double>(static_cast<int64_t>(k - 1) * isec) / 86400.0;
    }
    // 3: the start of the exported series, from the first stored time
    const double h = hr_start + 24.0 * (n >= 1 ? mod_qvx::dd1_a(1) : 0.0);
    int32_t date = julian_start;
    double hour_first = h;
    if (h > 24.0) {
        const int32_t d = static_cast<int32_t>(h / 24.0);
        hour_first = h - 24.0 * d;
        int32_t minutes_out = 0;
        ijov_inctim(1, 1, d, julian_start, 720, date, minutes_out);
    }
    b.time_base = hour_first;
    // 4
    int32_t year = 0, month = 0, day = 0;
    ijov_jliymd(date, year, month, day);
    std::string text(9, ' ');
    int32_t nchar = 0, status = 0;
    jov_ymddat(year, month, day, 104, text, nchar, status);
    b.date_start = fit(text, 9);
    // 5
    const int32_t minutes = static_cast<int32_t>(static_cast<float>(hour_first) * 60.0f + 0.5f);
    std::string hhmm(4, ' ');
    ijov_m2ihm(minutes, hhmm);
    b.ch_time_start = fit(hhmm, 4);
}

void qvx_write_time_interpolate(const ob& b, std::span<float> values, int32_t nw, int32_t /*num_max*/) {
    const int32_t nq = num_qvx(b);
    if (nq < 1 || nw < 1) return;
    if (static_cast<std::size_t>(std::max(nq, nw)) > values.size() || nw > b.time_a.size())
        throw std::logic_error("qvx_write_time_interpolate: buffer smaller than the series");
    if (resample_work.size() < static_cast<std::size_t>(nq)) resample_work.resize(static_cast<std::size_t>(nq));
    auto v = [&](int32_t k) { return values[static_cast<std::size_t>(k - 1)]; };
    if (nw == 1) {
        // a single stored time: a constant series of its value
        std::fill(values.begin(), values.begin() + nq, v(1));
        return;
    }
    int32_t p = 1;
    for (int32_t j = 1; j <= nq; ++j) {
        const double t = b.time_qvx_a(j);
        float value = 0.0f;
        // a regular time before the first stored time takes the first stored value
        if (t < b.time_a(1) - time_tol) {
            resample_work[static_cast<std::size_t>(j - 1)] = v(1);
            continue;
        }
        for (;;) {
            const double t1 = b.time_a(p), t2 = b.time_a(p + 1);
            if (std::fabs(t - t1) <= time_tol) {
                value = v(p);
            } else if (std::fabs(t - t2) <= time_tol) {
                value = v(p + 1);
            } else if ((t1 < t && t < t2) || p + 1 == nw) {
                if (not_finite(v(p))) {
                    value = v(p);
                } else if (not_finite(v(p + 1))) {
                    value = v(p + 1);
                } else {
                    double y = 0.0;
                    intrpt_d(t1, t2, t, static_cast<double>(v(p)), static_cast<double>(v(p + 1)), y);
                    value = static_cast<float>(y);
                }
            } else {
                ++p;
                continue;
            }
            break;
        }
        resample_work[static_cast<std::size_t>(j - 1)] = value;
    }
    std::copy(resample_work.begin(), resample_work.begin() + nq, values.begin());
}

void qvx_write_hydro_to_file(std::span<float> values, int32_t n, std::string_view pathname, std::string_view date,
                             std::string_view hhmm, std::string_view units, std::string_view type) {
    if (n < 0 || static_cast<std::size_t>(n) > values.size())
        throw std::logic_error("qvx_write_hydro_to_file: more values than the buffer holds");
    // NaN and infinite values become the store's missing-value marker
    for (int32_t k = 0; k < n; ++k)
        if (not_finite(values[static_cast<std::size_t>(k)])) values[static_cast<std::size_t>(k)] = missing_value;
    int32_t status = 0;
    jov_zsrts(mod_qvx::ifltab, pathname, date, hhmm, n, values.first(static_cast<std::size_t>(n)), units, type, 0,
              status);
    if (status != 0) qvx_store_fail("QVX_WRITE_HYDRO_TO_FILE");
}

}  // namespace qvx_export
}  // namespace wep

namespace wep {
WEP_KEEP_INITIAL(qvx_export::resample_work, qvx_export::slabs, qvx_export::slab_clock, qvx_export::column_slab_bytes);
}  // namespace wep
