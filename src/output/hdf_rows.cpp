// Row writers of the growing result datasets.
#include "output/hdf_rows.h"

#include <cmath>

#include "input/hdf_read.h"

#include "output/hdf_access.h"
#include "state/mod_hdf.h"

namespace wep {

namespace {

// Writes values of the memory type into the selection of fspace, closes fspace.
void write_selected(hid_t dset, hid_t fspace, hsize_t n, hid_t mem_type, const void* values, std::string_view routine) {
    hsize_t dims[1] = {n};
    const hid_t mspace = H5Screate_simple(1, dims, nullptr);
    const herr_t e = mspace < 0 ? -1 : H5Dwrite(dset, mem_type, mspace, fspace, H5P_DEFAULT, values);
    if (mspace > 0) H5Sclose(mspace);
    H5Sclose(fspace);
    hdf_check(e, routine);
}

}  // namespace

void hdf_write_row(int32_t row, hsize_t cols, hid_t dset, hid_t mem_type, const void* values,
                   std::string_view routine) {
    ob at_row;
    at_row.row = row;
    hid_t fspace = 0;
    hdf_extent_space(at_row, {cols, 0}, dset, fspace);
    write_selected(dset, fspace, cols, mem_type, values, routine);
}

void hdf_write_row_1(int32_t row, hid_t dset, hid_t mem_type, const void* value, std::string_view routine) {
    ob at_row;
    at_row.row = row;
    hid_t fspace = 0;
    hdf_extent_space_1(at_row, dset, fspace);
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
    const hid_t fs = H5Screate_simple(2, dims, nullptr);
    hdf_check(fs, routine);
    hsize_t start[2] = {row - 1, 0}, count[2] = {1, cols};
    const herr_t sel = H5Sselect_hyperslab(fs, H5S_SELECT_SET, start, nullptr, count, nullptr);
    if (sel < 0) H5Sclose(fs);
    hdf_check(sel, routine);
    write_selected(dset, fs, cols, H5T_NATIVE_FLOAT, values, routine);
}

}  // namespace wep
