// Writing side of the HDF5 access layer.
#include "output/hdf_access.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/text.h"
#include "output/hdf_rows.h"
#include "output/hdf_storage_results.h"
#include "state/mod_hdf.h"
#include "state/unsteady_arrays.h"

namespace wep {

namespace {

std::string cname(std::string_view name) { return rtrim(name); }

// A fixed-length string type of len characters (at least 1: the library accepts no
// string of size 0, so an empty text is stored as one blank).
hid_t string_type(std::size_t len, std::string_view routine) {
    const hid_t t = H5Tcopy(H5T_C_S1);
    hdf_check(t, routine);
    hdf_check(H5Tset_size(t, std::max<std::size_t>(len, 1)), routine);
    return t;
}

// Creates attribute `name` on obj with type t and space s, writes buf, closes all three.
void write_attribute(hid_t obj, std::string_view name, hid_t t, hid_t mem_t, hid_t s, const void* buf,
                     std::string_view routine) {
    const hid_t a = H5Acreate2(obj, cname(name).c_str(), t, s, H5P_DEFAULT, H5P_DEFAULT);
    mod_hdf::aset_id = a;
    if (a < 0) {
        H5Sclose(s);
        hdf_fail(routine);
    }
    const herr_t e = H5Awrite(a, mem_t, buf);
    H5Aclose(a);
    H5Sclose(s);
    mod_hdf::aset_id = 0;
    hdf_check(e, routine);
}

// Text blank-padded or cut to len characters (one blank for len 0).
std::string padded(std::string_view text, std::size_t len) { return fit(text, std::max<std::size_t>(len, 1)); }

}  // namespace

void hdf_attri_scalar_ch(hid_t obj, std::string_view name, std::string_view text, std::size_t len) {
    constexpr std::string_view routine = "hdf_attri_scalar_ch";
    const hid_t t = string_type(len, routine);
    const hid_t s = H5Screate(H5S_SCALAR);
    if (s < 0) H5Tclose(t);
    hdf_check(s, routine);
    const std::string buf = padded(text, len);
    struct Closer {
        hid_t t;
        ~Closer() { H5Tclose(t); }
    } closer{t};
    write_attribute(obj, name, t, t, s, buf.data(), routine);
}

void hdf_attri_scalar_name_units(hid_t obj, std::string_view name_text, std::string_view units_text) {
    hdf_attri_scalar_ch(obj, "Variable Name", name_text, name_text.size());
    hdf_attri_scalar_ch(obj, "Variable Units", units_text, units_text.size());
}

void hdf_attri_scalar_text(hid_t obj, std::string_view name, std::string_view text) {
    const std::string t = rtrim(text);
    hdf_attri_scalar_ch(obj, name, t, t.size());
}

void hdf_attri_array_ch1(hid_t obj, std::string_view name, const std::vector<std::string>& texts, std::size_t len,
                         int32_t n) {
    constexpr std::string_view routine = "hdf_attri_array_ch1";
    const int32_t m = std::max<int32_t>(n, 0);
    if (static_cast<std::size_t>(m) > texts.size()) hdf_fail(routine);
    const std::size_t w = std::max<std::size_t>(len, 1);
    std::string buf;
    buf.reserve(static_cast<std::size_t>(m) * w);
    for (int32_t i = 0; i < m; ++i) buf += padded(texts[static_cast<std::size_t>(i)], len);
    const hid_t t = string_type(len, routine);
    struct Closer {
        hid_t t;
        ~Closer() { H5Tclose(t); }
    } closer{t};
    hsize_t dims[1] = {static_cast<hsize_t>(m)};
    const hid_t s = H5Screate_simple(1, dims, nullptr);
    hdf_check(s, routine);
    write_attribute(obj, name, t, t, s, buf.data(), routine);
}

void hdf_attri_array_ch2(hid_t obj, std::string_view name, const Array2<std::string>& pairs, std::size_t len,
                         int32_t n) {
    constexpr std::string_view routine = "hdf_attri_array_ch2";
    const int32_t m = std::max<int32_t>(n, 0);
    if (m > 0 && (pairs.extent(1) < 2 || pairs.extent(2) < m)) hdf_fail(routine);
    const std::size_t w = std::max<std::size_t>(len, 1);
    std::string buf;
    buf.reserve(static_cast<std::size_t>(m) * 2 * w);
    const long lo1 = pairs.lbound(1), lo2 = pairs.lbound(2);
    for (int32_t k = 0; k < m; ++k)
        for (int j = 0; j < 2; ++j) buf += padded(pairs(lo1 + j, lo2 + k), len);
    const hid_t t = string_type(len, routine);
    struct Closer {
        hid_t t;
        ~Closer() { H5Tclose(t); }
    } closer{t};
    hsize_t dims[2] = {static_cast<hsize_t>(m), 2};
    const hid_t s = H5Screate_simple(2, dims, nullptr);
    hdf_check(s, routine);
    write_attribute(obj, name, t, t, s, buf.data(), routine);
}

void hdf_attri_scalar_i(hid_t obj, std::string_view name, int32_t value) {
    const hid_t s = H5Screate(H5S_SCALAR);
    hdf_check(s, "hdf_attri_scalar_i");
    write_attribute(obj, name, H5T_NATIVE_INT32, H5T_NATIVE_INT32, s, &value, "hdf_attri_scalar_i");
}

void hdf_attri_scalar_r(hid_t obj, std::string_view name, float value) {
    const hid_t s = H5Screate(H5S_SCALAR);
    hdf_check(s, "hdf_attri_scalar_r");
    write_attribute(obj, name, H5T_NATIVE_FLOAT, H5T_NATIVE_FLOAT, s, &value, "hdf_attri_scalar_r");
}

void hdf_attri_array_i(hid_t obj, std::string_view name, const int32_t* values, int32_t n) {
    const int32_t m = std::max<int32_t>(n, 0);
    hsize_t dims[1] = {static_cast<hsize_t>(m)};
    const hid_t s = H5Screate_simple(1, dims, nullptr);
    hdf_check(s, "hdf_attri_array_i");
    const int32_t dummy = 0;
    write_attribute(obj, name, H5T_NATIVE_INT32, H5T_NATIVE_INT32, s, m > 0 ? values : &dummy, "hdf_attri_array_i");
}

hid_t hdf_create_group(hid_t parent, const char* name, std::string_view routine) {
    const hid_t g = H5Gcreate2(parent, name, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    hdf_check(g, routine);
    return g;
}

hid_t hdf_create_group_wide_attrs(hid_t parent, const char* name, std::string_view routine) {
    const hid_t file = H5Iget_file_id(parent);
    hdf_check(file, routine);
    H5F_libver_t low = H5F_LIBVER_EARLIEST, high = H5F_LIBVER_LATEST;
    const hid_t fapl = H5Fget_access_plist(file);
    herr_t e = fapl < 0 ? -1 : H5Pget_libver_bounds(fapl, &low, &high);
    if (fapl >= 0) H5Pclose(fapl);
    const bool raise = e >= 0 && low < H5F_LIBVER_V18;
    if (raise) e = H5Fset_libver_bounds(file, H5F_LIBVER_V18, std::max(high, H5F_LIBVER_V18));
    const hid_t gcpl = e < 0 ? -1 : H5Pcreate(H5P_GROUP_CREATE);
    if (gcpl >= 0) e = H5Pset_attr_phase_change(gcpl, 0, 0);
    const hid_t g = gcpl < 0 || e < 0 ? -1 : H5Gcreate2(parent, name, H5P_DEFAULT, gcpl, H5P_DEFAULT);
    if (gcpl >= 0) H5Pclose(gcpl);
    const herr_t back = raise ? H5Fset_libver_bounds(file, low, high) : 0;
    H5Fclose(file);
    if (g >= 0 && back < 0) H5Gclose(g);
    hdf_check(back < 0 ? -1 : g, routine);
    return g;
}

std::array<hsize_t, 2> hdf_chunk_shape(hsize_t cols, hsize_t times) {
    using namespace mod_hdf_output;
    // An "HDF Spatial Parts" below 1 counts as 1; a block with no planned output times
    // or a dataset without columns still gets chunk dimensions of at least 1.
    const hsize_t parts = static_cast<hsize_t>(std::max<int32_t>(hdf_chunk_space, 1));
    const hsize_t t = std::max<hsize_t>(times, 1);
    hsize_t col = cols / parts;
    if (col <= 100) col = 100;
    if (col > cols) col = cols;
    col = std::max<hsize_t>(col, 1);
    const float budget_f = hdf_chunk_size * 262100.0f;
    long long budget = budget_f >= 9.0e18f ? static_cast<long long>(9.0e18) : static_cast<long long>(budget_f);
    budget = std::max<long long>(budget, 100);
    const long long c = static_cast<long long>(col);
    long long rows;
    if (hdf_is_use_max_chunk_time)
        rows = budget / c;
    else if (budget < c * static_cast<long long>(hdf_chunk_time))
        rows = budget / c;
    else
        rows = std::min<long long>(std::max<long long>(hdf_chunk_time, 50000 / c), static_cast<long long>(t));
    rows = std::clamp<long long>(rows, 1, static_cast<long long>(t));
    std::array<hsize_t, 2> chunk{static_cast<hsize_t>(rows), col};
    if (mod_un_custom::custom(custom_slot::hdf_chunk) && mod_un_custom::custom(custom_slot::hdf_chunk_override))
        chunk = {static_cast<hsize_t>(mod_un_custom::i_custom(custom_slot::hdf_chunk_rows)),
                 static_cast<hsize_t>(mod_un_custom::i_custom(custom_slot::hdf_chunk_cols))};
    return chunk;
}

namespace {

// The chunk cache of a [times][cols] result dataset of cols columns with chunk `chunk` and
// elements of elem bytes: one chunk row, the chunks of every column strip for chunk[0]
// rows. The writer adds one row at a time across all columns, so it works in one chunk row
// until the rows move on to the next; a cache that holds that row keeps each chunk until it
// is complete and writes it once, and a finished row leaves the cache as the next one
// comes in. The export reads blocks of columns over all rows at once (each chunk of the
// block inflated once per read), so it needs no more. A dataset whose column strip is
// small (at most half the library's default cache) gets a cache of that strip instead:
// never more than the default would hold. The cache is capped per dataset.
void set_chunk_cache(hid_t access, hsize_t cols, hsize_t times, const hsize_t* chunk, std::size_t elem,
                     std::string_view routine) {
    constexpr long double cap = static_cast<long double>(std::size_t{64} << 20);
    constexpr long double small_strip = static_cast<long double>(std::size_t{1} << 19);
    const hsize_t rows = std::max<hsize_t>(chunk[0], 1);
    const hsize_t ccols = std::max<hsize_t>(chunk[1], 1);
    const hsize_t strips = (std::max<hsize_t>(cols, 1) + ccols - 1) / ccols;
    const hsize_t per_strip = (std::max<hsize_t>(times, 1) + rows - 1) / rows;
    const long double chunk_bytes = static_cast<long double>(rows) * static_cast<long double>(ccols) *
                                    static_cast<long double>(std::max<std::size_t>(elem, 1));
    const long double strip = chunk_bytes * static_cast<long double>(per_strip);
    const long double want = strip <= small_strip ? strip : chunk_bytes * static_cast<long double>(strips);
    const std::size_t nbytes = static_cast<std::size_t>(std::min(want, cap));
    // hash slots: about ten per chunk the cache can hold, a prime above that count
    const long double held = std::max<long double>(1.0L, static_cast<long double>(nbytes) / chunk_bytes);
    std::size_t nslots = static_cast<std::size_t>(std::min<long double>(held * 10.0L, 1.0e6L)) + 521;
    const auto is_prime = [](std::size_t n) {
        for (std::size_t d = 2; d * d <= n; ++d)
            if (n % d == 0) return false;
        return true;
    };
    while (!is_prime(nslots)) ++nslots;
    hdf_check(H5Pset_chunk_cache(access, nslots, nbytes, 0.75), routine);
}

// The dataset-creation list with chunk `chunk` (rank entries) and the deflate level of
// the results, and default link-creation and access lists; a [times][cols] dataset
// (rank 2, `times` planned rows, elements of elem bytes) gets an access list whose chunk
// cache holds a chunk row.
void make_props(int rank, const hsize_t* chunk, hdf_props& props, hsize_t cols = 0, hsize_t times = 0,
                std::size_t elem = 8) {
    constexpr std::string_view routine = "hdf_set_compression";
    props.create = H5Pcreate(H5P_DATASET_CREATE);
    hdf_check(props.create, routine);
    hdf_check(H5Pset_chunk(props.create, rank, chunk), routine);
    hdf_check(H5Pset_deflate(props.create, static_cast<unsigned>(std::max<int32_t>(mod_hdf_output::hdf_compression, 1))),
              routine);
    props.link = H5Pcreate(H5P_LINK_CREATE);
    hdf_check(props.link, routine);
    props.access = H5Pcreate(H5P_DATASET_ACCESS);
    hdf_check(props.access, routine);
    if (rank == 2) set_chunk_cache(props.access, cols, times, chunk, elem, routine);
    mod_hdf::create_id = props.create;
    mod_hdf::link_id = props.link;
    mod_hdf::access_id = props.access;
}

}  // namespace

void hdf_set_compression(const std::array<hsize_t, 2>& dims, hdf_props& props, std::size_t elem) {
    const std::array<hsize_t, 2> chunk = hdf_chunk_shape(dims[0], dims[1]);
    make_props(2, chunk.data(), props, dims[0], dims[1], elem);
}

void hdf_set_compression_1(hsize_t n, hdf_props& props) {
    const hsize_t chunk[1] = {std::clamp<hsize_t>(n, 1, 16384)};
    make_props(1, chunk, props);
}

void hdf_open_compression(const std::array<hsize_t, 2>& dims, hid_t& dspace, hdf_props& props, std::size_t elem) {
    constexpr std::string_view routine = "hdf_open_compression";
    hsize_t cur[2] = {1, dims[0]};
    hsize_t max[2] = {H5S_UNLIMITED, dims[0]};
    mod_hdf::data_dims_2_a = {cur[0], cur[1]};
    mod_hdf::max_dims_2_a = {max[0], max[1]};
    dspace = H5Screate_simple(2, cur, max);
    hdf_check(dspace, routine);
    hdf_set_compression(dims, props, elem);
}

void hdf_open_compression_1(hsize_t n, hid_t& dspace, hdf_props& props) {
    constexpr std::string_view routine = "hdf_open_compression";
    hsize_t cur[1] = {n};
    hsize_t max[1] = {H5S_UNLIMITED};
    mod_hdf::data_dims_1_a = {n};
    mod_hdf::max_dims_1_a = {H5S_UNLIMITED};
    dspace = H5Screate_simple(1, cur, max);
    hdf_check(dspace, routine);
    hdf_set_compression_1(n, props);
}

void hdf_close_props(hdf_props& props) {
    for (hid_t* p : {&props.create, &props.link, &props.access}) {
        if (*p > 0) H5Pclose(*p);
        *p = 0;
    }
}

void hdf_extent_space_simple(int32_t row, hsize_t n, hid_t dset, hid_t& fspace) {
    constexpr std::string_view routine = "hdf_extent_space_simple";
    if (row < 1) hdf_fail(routine);
    const hsize_t r = static_cast<hsize_t>(row);
    mod_hdf::offset_2_a = {r - 1, 0};
    mod_hdf::count_2_a = {1, n};
    hsize_t ext[2] = {r, n};
    hdf_check(H5Dset_extent(dset, ext), routine);
    fspace = H5Dget_space(dset);
    hdf_check(fspace, routine);
}

namespace {
// dset grown to the extent ext, and the block (offset, count) selected in its file space.
void extend_and_select(hid_t dset, const hsize_t* ext, const hsize_t* offset, const hsize_t* count, hid_t& fspace,
                       std::string_view routine) {
    hdf_check(H5Dset_extent(dset, ext), routine);
    fspace = H5Dget_space(dset);
    hdf_check(fspace, routine);
    const herr_t e = H5Sselect_hyperslab(fspace, H5S_SELECT_SET, offset, nullptr, count, nullptr);
    if (e < 0) H5Sclose(fspace);
    hdf_check(e, routine);
}
}  // namespace

void hdf_extent_space(const ob& block, const std::array<hsize_t, 2>& dims, hid_t dset, hid_t& fspace) {
    constexpr std::string_view routine = "hdf_extent_space";
    if (block.row < 1) hdf_fail(routine);
    const hsize_t r = static_cast<hsize_t>(block.row);
    const hsize_t n = dims[0];
    mod_hdf::offset_2_a = {r - 1, 0};
    mod_hdf::count_2_a = {1, n};
    const hsize_t ext[2] = {r, n};
    extend_and_select(dset, ext, mod_hdf::offset_2_a.data(), mod_hdf::count_2_a.data(), fspace, routine);
}

void hdf_extent_space_1(const ob& block, hid_t dset, hid_t& fspace) {
    constexpr std::string_view routine = "hdf_extent_space";
    if (block.row < 1) hdf_fail(routine);
    const hsize_t r = static_cast<hsize_t>(block.row);
    mod_hdf::offset_1_a = {r - 1};
    mod_hdf::count_1_a = {1};
    const hsize_t ext[1] = {r};
    extend_and_select(dset, ext, mod_hdf::offset_1_a.data(), mod_hdf::count_1_a.data(), fspace, routine);
}

void hdf_write_row_real(const ob& block, const std::array<hsize_t, 2>& dims, hid_t dset, const float* values,
                        std::string_view routine) {
    hdf_write_row(block.row, dims[0], dset, H5T_NATIVE_FLOAT, values, routine);
}

hid_t hdf_create_chunked(hid_t group, std::string_view name, hid_t type, hsize_t cols, hsize_t rows,
                         std::string_view routine) {
    hid_t space = 0;
    hdf_props props;
    hdf_open_compression({cols, rows}, space, props, std::max<std::size_t>(H5Tget_size(type), 1));
    const hid_t d =
        H5Dcreate2(group, std::string(name).c_str(), type, space, props.link, props.create, props.access);
    H5Sclose(space);
    hdf_close_props(props);
    hdf_check(d, routine);
    return d;
}

hid_t hdf_create_series(hid_t group, std::string_view name, hsize_t cols, const ob& block, std::string_view routine,
                        hid_t type) {
    return hdf_create_chunked(group, name, type, cols, static_cast<hsize_t>(std::max<int32_t>(block.num_times, 1)),
                              routine);
}

void hdf_open_object_series(hid_t parent, const std::string& kind, const std::string& name, int32_t cols,
                            const ob& block, std::string_view routine, hid_t& group, hid_t& dset,
                            std::array<hsize_t, 2>& dims) {
    hdf_check_link_name(kind, name);
    group = hdf_create_group(parent, name.c_str(), routine);
    dset = hdf_create_series(group, "Structure Variables", static_cast<hsize_t>(cols), block, routine);
    dims = {static_cast<hsize_t>(cols), static_cast<hsize_t>(block.num_times)};
}

// A file whose close failed stays in the HDF5 library's table of open files after the library
// freed it; the library's own shut-down at the exit of the process closes it again and
// crashes. Once that happened, the process ends at its exit, with its exit status, before the
// library's shut-down runs (exit routines run in the reverse order of their registration,
// and the library registered its own when it started). The library's state outlives the runs
// of one process: a later failed close registers the same ending again, which is harmless.
herr_t hdf_close_written(hid_t file) {
    const herr_t status = H5Fclose(file);
    if (status < 0)
        ::on_exit(
            [](int exit_status, void*) {
                std::fflush(nullptr);
                std::_Exit(exit_status);
            },
            nullptr);
    return status;
}

}  // namespace wep
