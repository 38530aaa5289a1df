// Row writers of the growing result datasets.
#include "output/hdf_rows.h"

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

}  // namespace wep
