// Row writers of the growing result datasets.
#include "output/hdf_rows.h"

#include <omp.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>

#include "core/state_reset.h"

#include "input/hdf_read.h"

#include "output/hdf_access.h"
#include "state/mod_hdf.h"

namespace wep {

namespace {

// The dataspaces of the row writes, kept open from the first row on and set again for
// every row (extent and selection), so that a row registers no new identifier with the
// library (each new one is a heap allocation there). A dataspace belongs to no file or
// dataset: the same three serve every dataset and outlive any close and reopen of a
// file; they go with the state reset and after a failed call (made again at the next row).
struct row_spaces_rec {
    hid_t file_1 = -1;  // [rows] file space
    hid_t file_2 = -1;  // [rows][cols] file space
    hid_t mem = -1;     // [n] memory space
};
row_spaces_rec row_spaces;

void close_space(hid_t& s) {
    if (s >= 0 && H5Iis_valid(s) > 0) H5Sclose(s);
    s = -1;
}

void close_row_spaces() {
    close_space(row_spaces.file_1);
    close_space(row_spaces.file_2);
    close_space(row_spaces.mem);
}

WEP_KEEP_WITH(row_spaces, close_row_spaces);

// Space s (made at the first use, made again when the library no longer knows it) set
// to the extent dims of the given rank, everything selected; on failure it is closed and
// the call fails.
hid_t space_of(hid_t& s, int rank, const hsize_t* dims, std::string_view routine) {
    if (s >= 0 && H5Iis_valid(s) <= 0) s = -1;
    if (s < 0) {
        s = H5Screate_simple(rank, dims, nullptr);
        hdf_check(s, routine);
        return s;
    }
    if (H5Sset_extent_simple(s, rank, dims, nullptr) < 0 || H5Sselect_all(s) < 0) {
        close_space(s);
        hdf_fail(routine);
    }
    return s;
}

// The file space of a dataset of extent dims with row `row` (from 1) selected.
hid_t file_row_space(hid_t& s, int rank, const hsize_t* dims, hsize_t row, std::string_view routine) {
    const hid_t f = space_of(s, rank, dims, routine);
    hsize_t start[2] = {row - 1, 0}, count[2] = {1, rank > 1 ? dims[1] : 0};
    if (H5Sselect_hyperslab(f, H5S_SELECT_SET, start, nullptr, count, nullptr) < 0) {
        close_space(s);
        hdf_fail(routine);
    }
    return f;
}

// Writes n values of the memory type into the selection of fspace.
void write_selected(hid_t dset, hid_t fspace, hsize_t n, hid_t mem_type, const void* values, std::string_view routine) {
    hsize_t dims[1] = {n};
    const hid_t mspace = space_of(row_spaces.mem, 1, dims, routine);
    hdf_check(H5Dwrite(dset, mem_type, mspace, fspace, H5P_DEFAULT, values), routine);
}

}  // namespace

void hdf_release_row_spaces() { close_row_spaces(); }

void hdf_write_row(int32_t row, hsize_t cols, hid_t dset, hid_t mem_type, const void* values,
                   std::string_view routine) {
    if (row < 1) hdf_fail("hdf_extent_space");
    const hsize_t r = static_cast<hsize_t>(row);
    mod_hdf::offset_2_a = {r - 1, 0};
    mod_hdf::count_2_a = {1, cols};
    hsize_t ext[2] = {r, cols};
    hdf_check(H5Dset_extent(dset, ext), "hdf_extent_space");
    const hid_t fspace = file_row_space(row_spaces.file_2, 2, ext, r, "hdf_extent_space");
    write_selected(dset, fspace, cols, mem_type, values, routine);
}

void hdf_write_row_1(int32_t row, hid_t dset, hid_t mem_type, const void* value, std::string_view routine) {
    if (row < 1) hdf_fail("hdf_extent_space");
    const hsize_t r = static_cast<hsize_t>(row);
    mod_hdf::offset_1_a = {r - 1};
    mod_hdf::count_1_a = {1};
    hsize_t ext[1] = {r};
    hdf_check(H5Dset_extent(dset, ext), "hdf_extent_space");
    const hid_t fspace = file_row_space(row_spaces.file_1, 1, ext, r, "hdf_extent_space");
    write_selected(dset, fspace, 1, mem_type, value, routine);
}

void hdf_replace_attr_real(hid_t obj, const char* name, float value, std::string_view routine) {
    const int e = hdf_attr_exists(obj, name);
    if (e < 0) hdf_fail(routine);
    if (e > 0) hdf_check(H5Adelete(obj, name), routine);
    hdf_attri_scalar_r(obj, name, value);
}

namespace {

// Whether value goes beyond the running extreme own (any value goes beyond NaN).
bool goes_beyond(float value, float own, bool is_max) {
    return std::isnan(own) || (is_max ? value > own : value < own);
}

// Whether attribute a holds one 4-byte real, so that a native float is written into it
// unchanged.
bool is_single_float(hid_t a) {
    if (H5Aget_storage_size(a) != sizeof(float)) return false;
    const hid_t t = H5Aget_type(a);
    if (t < 0) return false;
    const bool ok = H5Tget_class(t) == H5T_FLOAT && H5Tget_size(t) == sizeof(float);
    H5Tclose(t);
    return ok;
}

}  // namespace

void hdf_extend_attr_real(hid_t obj, const char* name, float value, bool is_max, std::string_view routine) {
    const hid_t a = H5Aexists(obj, name) > 0 ? H5Aopen(obj, name, H5P_DEFAULT) : -1;
    if (a >= 0 && is_single_float(a)) {
        float own = 0.0f;
        herr_t e = H5Aread(a, H5T_NATIVE_FLOAT, &own);
        if (e >= 0 && goes_beyond(value, own, is_max)) e = H5Awrite(a, H5T_NATIVE_FLOAT, &value);
        H5Aclose(a);
        hdf_check(e, routine);
        return;
    }
    if (a >= 0) H5Aclose(a);
    const float own = hdf_attri_scalar_r_read(obj, name);
    if (goes_beyond(value, own, is_max)) hdf_replace_attr_real(obj, name, value, routine);
}

hid_t hdf_create_fixed(hid_t group, const char* name, hsize_t rows, hsize_t cols, std::string_view routine) {
    const hid_t d = hdf_create_chunked(group, name, H5T_NATIVE_FLOAT, cols, rows, routine);
    hsize_t ext[2] = {rows, cols};
    hdf_check(H5Dset_extent(d, ext), routine);
    return d;
}

void hdf_write_fixed_row(hid_t dset, hsize_t rows, hsize_t cols, hsize_t row, const float* values,
                         std::string_view routine) {
    hsize_t dims[2] = {rows, cols};
    const hid_t fs = file_row_space(row_spaces.file_2, 2, dims, row, routine);
    write_selected(dset, fs, cols, H5T_NATIVE_FLOAT, values, routine);
}

namespace {

// The deflate level of a dataset whose every row is one chunk of `cols` floats stored as
// they lie in memory through the deflate filter alone; -1 for any other dataset.
int row_chunk_level(hid_t dset, hsize_t cols) {
    int level = -1;
    const hid_t cp = H5Dget_create_plist(dset);
    if (cp < 0) return -1;
    hsize_t chunk[2] = {0, 0};
    if (H5Pget_layout(cp) == H5D_CHUNKED && H5Pget_chunk(cp, 2, chunk) == 2 && chunk[0] == 1 && chunk[1] == cols &&
        H5Pget_nfilters(cp) == 1) {
        unsigned flags = 0, cd[4] = {0, 0, 0, 0};
        std::size_t ncd = 4;
        const H5Z_filter_t f = H5Pget_filter2(cp, 0, &flags, &ncd, cd, 0, nullptr, nullptr);
        if (f == H5Z_FILTER_DEFLATE && ncd >= 1 && cd[0] <= 9) level = static_cast<int>(cd[0]);
    }
    H5Pclose(cp);
    if (level < 0) return -1;
    const hid_t t = H5Dget_type(dset);
    const bool native = t >= 0 && H5Tequal(t, H5T_NATIVE_FLOAT) > 0;
    if (t >= 0) H5Tclose(t);
    return native ? level : -1;
}

// Deflates the row of entry e at its level (the library's one-call compression, as the
// filter does it); a failure leaves the row to the plain writer.
void deflate_row(HdfRowBatch::Entry& e) {
    const uLong nbytes = static_cast<uLong>(e.cols * sizeof(float));
    uLongf size = compressBound(nbytes);
    if (e.out.size() < size) e.out.resize(size);
    e.deflated = compress2(e.out.data(), &size, reinterpret_cast<const Bytef*>(e.values), nbytes, e.level) == Z_OK;
    e.size = size;
}

}  // namespace

std::vector<float>& HdfRowBatch::slot() {
    if (slots_used_ == slots_.size()) slots_.emplace_back();
    return slots_[slots_used_++];
}

void HdfRowBatch::add_fixed(hid_t dset, hsize_t cols, hsize_t row, const float* values) {
    if (dset <= 0) return;
    if (n_ == entries_.size()) entries_.emplace_back();
    Entry& e = entries_[n_++];
    e.dset = dset;
    e.cols = cols;
    e.fixed_row = row;
    e.values = values;
    e.deflated = false;
    e.level = cols > 0 ? row_chunk_level(dset, cols) : -1;
}

void HdfRowBatch::write(int32_t row, std::string_view routine) {
    const std::size_t n = n_;
    clear();
    int jobs = 0;
    for (std::size_t i = 0; i < n; ++i) jobs += entries_[i].level >= 0 ? 1 : 0;
    // the whole team even when there are fewer rows than threads: a smaller team ends the
    // pool's threads beyond it and the next full-size loop starts new ones (the threads
    // without a row find none and wait at the loop's end)
    const int team = jobs > 1 ? omp_get_max_threads() : 1;
#pragma omp parallel for schedule(dynamic, 1) num_threads(team) if (team > 1)
    for (std::size_t i = 0; i < n; ++i)
        if (entries_[i].level >= 0) deflate_row(entries_[i]);
    for (std::size_t i = 0; i < n; ++i) {
        const Entry& e = entries_[i];
        if (e.fixed_row > 0 && !e.deflated) {
            hsize_t dims[2] = {0, 0};
            const hid_t fs = H5Dget_space(e.dset);
            const bool ok = fs >= 0 && H5Sget_simple_extent_dims(fs, dims, nullptr) == 2;
            if (fs >= 0) H5Sclose(fs);
            if (!ok) hdf_fail(routine);
            hdf_write_fixed_row(e.dset, dims[0], e.cols, e.fixed_row, e.values, routine);
            continue;
        }
        if (!e.deflated) {
            hdf_write_row(row, e.cols, e.dset, H5T_NATIVE_FLOAT, e.values, routine);
            continue;
        }
        hsize_t r = e.fixed_row;
        if (r == 0) {
            if (row < 1) hdf_fail("hdf_extent_space");
            r = static_cast<hsize_t>(row);
            mod_hdf::offset_2_a = {r - 1, 0};
            mod_hdf::count_2_a = {1, e.cols};
            hsize_t ext[2] = {r, e.cols};
            hdf_check(H5Dset_extent(e.dset, ext), "hdf_extent_space");
        }
        const hsize_t offset[2] = {r - 1, 0};
        hdf_check(H5Dwrite_chunk(e.dset, H5P_DEFAULT, 0, offset, e.size, e.out.data()), routine);
    }
}

}  // namespace wep
