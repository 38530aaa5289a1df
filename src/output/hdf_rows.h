// Row writers of the growing result datasets shared by the 1D result families: one row
// of a [rows][cols] dataset or one element of a [rows] dataset, of any memory type,
// at a given row counted from 1 (the dataset is extended to that row first).
//
//   hdf_write_row(row, cols, dset, mem_type, values, routine)
//   hdf_write_row_1(row, dset, mem_type, value, routine)
//   hdf_replace_attr_real(obj, name, value, routine)   scalar float attribute rewritten
//   hdf_extend_attr_real(obj, name, value, is_max, routine)   a running maximum (is_max)
//                        or minimum kept in a scalar float attribute, moved to value when
//                        value goes beyond it or it holds NaN
//   hdf_create_fixed(group, name, rows, cols, routine)  a float dataset [rows][cols], chunked
//                        and compressed like the series but extended at once to all rows
//   hdf_write_fixed_row(dset, rows, cols, row, values, routine)   row `row` (from 1) of it
//   hdf_release_row_spaces()  closes the dataspaces the row writers keep open between rows
//                        (they are made again at the next row)
//   hdf_value_at(a, j)   value j of a model array, NaN when the array does not reach j (a
//                        column without a value shows as such instead of a made-up number)
#pragma once

#include <hdf5.h>

#include <cstdint>
#include <limits>
#include <string_view>

#include "core/array.h"

namespace wep {

void hdf_write_row(int32_t row, hsize_t cols, hid_t dset, hid_t mem_type, const void* values,
                   std::string_view routine);
void hdf_write_row_1(int32_t row, hid_t dset, hid_t mem_type, const void* value, std::string_view routine);
void hdf_release_row_spaces();
void hdf_replace_attr_real(hid_t obj, const char* name, float value, std::string_view routine);
// A single 4-byte real attribute is read and rewritten in place through its open
// identifier, which allocates nothing on our side; one that is absent counts as 3.4e38
// (as hdf_attri_scalar_r_read reads it), and one that is absent or of another type or
// shape goes the general way (read with its checks, deleted and written again).
void hdf_extend_attr_real(hid_t obj, const char* name, float value, bool is_max, std::string_view routine);
hid_t hdf_create_fixed(hid_t group, const char* name, hsize_t rows, hsize_t cols, std::string_view routine);
void hdf_write_fixed_row(hid_t dset, hsize_t rows, hsize_t cols, hsize_t row, const float* values,
                         std::string_view routine);

template <class T>
T hdf_value_at(const Array1<T>& a, long j) {
    return (j >= a.lbound() && j <= a.ubound()) ? a(j) : std::numeric_limits<T>::quiet_NaN();
}

}  // namespace wep
