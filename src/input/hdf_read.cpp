// Reading side of the HDF5 access layer and the HDF5 failure exit.
#include "input/hdf_read.h"

#include <algorithm>
#include <cstring>

#include "core/run_stop.h"
#include "core/text.h"
#include "services/host_protocol.h"
#include "state/mod_hdf.h"
#include "state/scratch.h"

namespace wep {

namespace {

std::string cname(std::string_view name) { return rtrim(name); }

// Closes an identifier when it is open; keeps the status of the call before it.
void close_type(hid_t t) {
    if (t > 0) H5Tclose(t);
}
void close_attr(hid_t a) {
    if (a > 0) H5Aclose(a);
}
void close_space(hid_t s) {
    if (s > 0) H5Sclose(s);
}

int32_t status_of(int64_t s) { return s < 0 ? -1 : 0; }

// Opens attribute `name` of obj when it exists: the identifier, 0 when absent, negative
// on a failed test or open.
hid_t open_attr_if_present(hid_t obj, std::string_view name) {
    const std::string n = cname(name);
    const htri_t e = H5Aexists_by_name(obj, ".", n.c_str(), H5P_DEFAULT);
    mod_hdf::hdf_error = status_of(e);
    if (e <= 0) return e < 0 ? -1 : 0;
    const hid_t a = H5Aopen_by_name(obj, ".", n.c_str(), H5P_DEFAULT, H5P_DEFAULT);
    mod_hdf::hdf_error = status_of(a);
    return a;
}

// Memory compound type of one member `member` of type t at offset 0.
hid_t one_member_type(std::string_view member, hid_t t, std::size_t size) {
    const hid_t c = H5Tcreate(H5T_COMPOUND, size);
    if (c < 0) return c;
    if (H5Tinsert(c, cname(member).c_str(), 0, t) < 0) {
        H5Tclose(c);
        return -1;
    }
    return c;
}

}  // namespace

[[noreturn]] void hdf_fail(std::string_view routine) {
    mod_wrt_hdf::line(1) = "HDF_ERROR trying to use HDF output file";
    mod_wrt_hdf::line(2) = "Subroutine " + upper(rtrim(routine));
    mod_wrt_hdf::mwr_l_all(2);
    wepappfinished(false, std::string(64, ' '));
    throw RunStop(1, "HDF5 failure in " + upper(rtrim(routine)));
}

void hdf_check(int64_t status, std::string_view routine) {
    mod_hdf::hdf_error = status_of(status);
    if (status < 0) hdf_fail(routine);
}

void hdf_quiet_errors() { H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr); }

int hdf_link_exists(hid_t loc, std::string_view name) {
    const htri_t e = H5Lexists(loc, cname(name).c_str(), H5P_DEFAULT);
    mod_hdf::hdf_error = status_of(e);
    return e < 0 ? -1 : (e > 0 ? 1 : 0);
}

int hdf_attr_exists(hid_t obj, std::string_view name) {
    const htri_t e = H5Aexists_by_name(obj, ".", cname(name).c_str(), H5P_DEFAULT);
    mod_hdf::hdf_error = status_of(e);
    return e < 0 ? -1 : (e > 0 ? 1 : 0);
}

long hdf_attr_string_size(hid_t obj, std::string_view name) {
    const hid_t a = open_attr_if_present(obj, name);
    if (a <= 0) {
        mod_hdf::hdf_error = -1;
        return -1;
    }
    const hid_t t = H5Aget_type(a);
    long size = -1;
    if (t >= 0 && H5Tget_class(t) == H5T_STRING && !H5Tis_variable_str(t)) size = static_cast<long>(H5Tget_size(t));
    close_type(t);
    close_attr(a);
    mod_hdf::hdf_error = size < 0 ? -1 : 0;
    return size;
}

bool hdf_attr_read_int(hid_t obj, std::string_view name, int32_t& value) {
    const hid_t a = open_attr_if_present(obj, name);
    if (a <= 0) {
        mod_hdf::hdf_error = -1;
        return false;
    }
    int32_t v = 0;
    const herr_t e = H5Aread(a, H5T_NATIVE_INT32, &v);
    close_attr(a);
    mod_hdf::hdf_error = status_of(e);
    if (e < 0) return false;
    value = v;
    return true;
}

bool hdf_attr_read_real(hid_t obj, std::string_view name, float& value) {
    const hid_t a = open_attr_if_present(obj, name);
    if (a <= 0) {
        mod_hdf::hdf_error = -1;
        return false;
    }
    float v = 0.0f;
    const herr_t e = H5Aread(a, H5T_NATIVE_FLOAT, &v);
    close_attr(a);
    mod_hdf::hdf_error = status_of(e);
    if (e < 0) return false;
    value = v;
    return true;
}

bool hdf_attr_read_text(hid_t obj, std::string_view name, std::string& value) {
    const hid_t a = open_attr_if_present(obj, name);
    if (a <= 0) {
        mod_hdf::hdf_error = -1;
        return false;
    }
    const hid_t ft = H5Aget_type(a);
    bool ok = ft >= 0 && H5Tget_class(ft) == H5T_STRING && !H5Tis_variable_str(ft);
    std::string text;
    if (ok) {
        const std::size_t size = H5Tget_size(ft);
        const hid_t mt = H5Tcopy(H5T_C_S1);
        ok = mt >= 0 && H5Tset_size(mt, size) >= 0 && H5Tset_strpad(mt, H5T_STR_NULLPAD) >= 0;
        std::vector<char> buf(size + 1, '\0');
        ok = ok && H5Aread(a, mt, buf.data()) >= 0;
        close_type(mt);
        if (ok) {
            text.assign(buf.data(), size);
            for (char& c : text)
                if (c == '\0') c = ' ';
        }
    }
    close_type(ft);
    close_attr(a);
    mod_hdf::hdf_error = ok ? 0 : -1;
    if (ok) value = text;
    return ok;
}

std::string hdf_attri_scalar_ch_read(hid_t obj, std::string_view name, std::size_t len) {
    const hid_t a = open_attr_if_present(obj, name);
    if (a == 0) return std::string(len, ' ');
    if (a < 0) hdf_fail("hdf_attri_scalar_ch_read");
    close_attr(a);
    std::string text;
    if (!hdf_attr_read_text(obj, name, text)) hdf_fail("hdf_attri_scalar_ch_read");
    return fit(text, len);
}

int32_t hdf_attri_scalar_i_read(hid_t obj, std::string_view name) {
    const hid_t a = open_attr_if_present(obj, name);
    if (a == 0) return -9999;
    if (a < 0) hdf_fail("hdf_attri_scalar_i_read");
    int32_t v = 0;
    const herr_t e = H5Aread(a, H5T_NATIVE_INT32, &v);
    close_attr(a);
    hdf_check(e, "hdf_attri_scalar_i_read");
    return v;
}

float hdf_attri_scalar_r_read(hid_t obj, std::string_view name) {
    const hid_t a = open_attr_if_present(obj, name);
    if (a == 0) return 3.4e38f;
    if (a < 0) hdf_fail("hdf_attri_scalar_r_read");
    float v = 0.0f;
    const herr_t e = H5Aread(a, H5T_NATIVE_FLOAT, &v);
    close_attr(a);
    hdf_check(e, "hdf_attri_scalar_r_read");
    return v;
}

namespace {

// Reads the field `member` of the first n rows of dset into values through a one-member
// compound of type t (element size `size`); any failure ends in the report of `routine`.
void read_member(hid_t dset, std::string_view member, hid_t t, std::size_t size, void* values, int32_t n,
                 std::string_view routine) {
    if (n <= 0) return;
    // The library leaves a memory member without a namesake in the file type unread;
    // a name the table does not have is an error here.
    const hid_t ft = H5Dget_type(dset);
    hdf_check(ft, routine);
    const bool has_member = H5Tget_class(ft) == H5T_COMPOUND && H5Tget_member_index(ft, cname(member).c_str()) >= 0;
    close_type(ft);
    if (!has_member) hdf_fail(routine);
    const hid_t fspace = H5Dget_space(dset);
    hdf_check(fspace, routine);
    hssize_t npoints = H5Sget_simple_extent_npoints(fspace);
    if (npoints < n) {
        close_space(fspace);
        hdf_fail(routine);
    }
    // Select the first n elements of the (1-D) dataset; the memory space holds n.
    hsize_t start[1] = {0}, count[1] = {static_cast<hsize_t>(n)};
    const int rank = H5Sget_simple_extent_ndims(fspace);
    herr_t e = 0;
    if (rank == 1) e = H5Sselect_hyperslab(fspace, H5S_SELECT_SET, start, nullptr, count, nullptr);
    if (rank != 1 || e < 0) {
        close_space(fspace);
        hdf_fail(routine);
    }
    const hid_t mspace = H5Screate_simple(1, count, nullptr);
    const hid_t c = one_member_type(member, t, size);
    e = (mspace < 0 || c < 0) ? -1 : H5Dread(dset, c, mspace, fspace, H5P_DEFAULT, values);
    close_type(c);
    close_space(mspace);
    close_space(fspace);
    hdf_check(e, routine);
}

}  // namespace

void hdf_read_compound_integer(hid_t dset, std::string_view member, int32_t* values, int32_t n) {
    read_member(dset, member, H5T_NATIVE_INT32, sizeof(int32_t), values, n, "hdf_read_compound_integer");
}

void hdf_read_compound_real(hid_t dset, std::string_view member, float* values, int32_t n) {
    read_member(dset, member, H5T_NATIVE_FLOAT, sizeof(float), values, n, "hdf_read_compound_real");
}

std::vector<std::string> hdf_read_compound_string(hid_t dset, std::string_view member, int32_t n, int32_t len) {
    constexpr std::string_view routine = "hdf_read_compound_string";
    if (len < 1) hdf_fail(routine);
    std::vector<std::string> out;
    if (n <= 0) return out;
    const hid_t st = H5Tcopy(H5T_C_S1);
    hdf_check(st, routine);
    if (H5Tset_size(st, static_cast<std::size_t>(len)) < 0 || H5Tset_strpad(st, H5T_STR_NULLPAD) < 0) {
        close_type(st);
        hdf_fail(routine);
    }
    std::vector<char> buf(static_cast<std::size_t>(n) * static_cast<std::size_t>(len), '\0');
    struct Closer {
        hid_t t;
        ~Closer() { close_type(t); }
    } closer{st};
    read_member(dset, member, st, static_cast<std::size_t>(len), buf.data(), n, routine);
    out.reserve(static_cast<std::size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        std::string s(buf.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(len),
                      static_cast<std::size_t>(len));
        for (char& c : s)
            if (c == '\0') c = ' ';
        out.push_back(s);
    }
    return out;
}

int32_t hdf_get_compound_string_len(hid_t dset, std::string_view member) {
    constexpr std::string_view routine = "hdf_get_compound_string_len";
    const hid_t t = H5Dget_type(dset);
    hdf_check(t, routine);
    const int idx = H5Tget_member_index(t, cname(member).c_str());
    if (idx < 0) {
        close_type(t);
        hdf_fail(routine);
    }
    const hid_t mt = H5Tget_member_type(t, static_cast<unsigned>(idx));
    const std::size_t size = mt >= 0 ? H5Tget_size(mt) : 0;
    close_type(mt);
    close_type(t);
    if (mt < 0 || size == 0) hdf_fail(routine);
    mod_hdf::hdf_error = 0;
    return static_cast<int32_t>(size);
}

std::vector<hsize_t> hdf_dataset_dims(hid_t dset) {
    const hid_t s = H5Dget_space(dset);
    mod_hdf::hdf_error = status_of(s);
    if (s < 0) return {};
    const int rank = H5Sget_simple_extent_ndims(s);
    std::vector<hsize_t> dims(static_cast<std::size_t>(std::max(rank, 0)));
    const int r = rank > 0 ? H5Sget_simple_extent_dims(s, dims.data(), nullptr) : rank;
    H5Sclose(s);
    mod_hdf::hdf_error = status_of(r);
    if (r < 0) return {};
    return dims;
}

H5O_type_t hdf_object_type(hid_t loc, std::string_view name) {
#if H5_VERSION_GE(1, 12, 0)
    H5O_info2_t oi;
    const herr_t e = H5Oget_info_by_name3(loc, cname(name).c_str(), &oi, H5O_INFO_BASIC, H5P_DEFAULT);
#else
    H5O_info_t oi;
    const herr_t e = H5Oget_info_by_name2(loc, cname(name).c_str(), &oi, H5O_INFO_BASIC, H5P_DEFAULT);
#endif
    mod_hdf::hdf_error = status_of(e);
    return e < 0 ? H5O_TYPE_UNKNOWN : oi.type;
}

}  // namespace wep
