// Writing side of the HDF5 access layer: attributes, the chunked and compressed
// time-series datasets and the growth by one time row. The reading side and the
// failure exit are in input/hdf_read.h (included here).
//
//   hdf_attri_scalar_ch(obj, name, text, len)      scalar string of exactly len characters
//                                                  (len 0: one blank)
//   hdf_attri_scalar_name_units(obj, name, units)  "Variable Name" and "Variable Units"
//   hdf_attri_array_ch1(obj, name, texts, len, n)  [n] strings of len characters
//   hdf_attri_array_ch2(obj, name, pairs, len, n)  [n][2] strings; pairs is program (2, n)
//   hdf_attri_scalar_i / _r, hdf_attri_array_i     native 4-byte integer / float
//   hdf_chunk_shape(cols, times)                   chunk [rows][cols] of a time-series dataset
//   hdf_open_compression(dims, ...)                dataspace [1][cols], max [unlimited][cols]
//                                                  and the property lists (a chunk cache of
//                                                  one chunk row)
//   hdf_open_compression_1(n, ...)                 dataspace [n], max [unlimited]
//   hdf_set_compression(dims, ...), hdf_set_compression_1(n, ...)   property lists only
//   hdf_extent_space(block, dims, dset, fspace)    grows a 2-D dataset to the block's row
//                                                  and selects that row
//   hdf_extent_space_1(block, dset, fspace)        the same in one dimension
//   hdf_extent_space_simple(row, n, dset, fspace)  grows to row rows, nothing selected
//   hdf_write_row_real(block, dims, dset, values, routine)   the block's current row of
//                                                  a 2-D float dataset (grow, select, write)
//   hdf_create_chunked(group, name, type, cols, rows, routine)   a dataset of the type,
//                                                  [1][cols] growing by rows, chunked for rows
//                                                  planned rows
//   hdf_create_series(group, name, cols, block, routine[, type])   a time-series dataset
//                                                  (float unless type says otherwise) of cols
//                                                  columns sized for the block's times
//   hdf_open_object_series(parent, kind, name, cols, block, routine, group, dset, dims)
//                                                  one object's group under parent (its name
//                                                  checked as a link name) with its
//                                                  "Structure Variables" series of cols columns
//   hdf_attri_scalar_text(obj, name, text)         scalar string of the text with its
//                                                  trailing blanks cut
//   hdf_create_group(parent, name, routine)        a group with the default property lists;
//                                                  a failure stops the run
//   hdf_create_group_wide_attrs(parent, name)      a group whose attributes may be of any
//                                                  size (kept outside its object header)
//   hdf_close_written(file)                        closes a file the run wrote (its status);
//                                                  after a failed close (a full disk) the
//                                                  process ends at its exit before the
//                                                  library's shut-down, which would crash
//
// Reads: mod_hdf_output chunk settings (hdf_compression, hdf_chunk_size, hdf_chunk_time,
// hdf_chunk_space, hdf_is_use_max_chunk_time), custom slots 40/41 of mod_un_custom.
// Writes: mod_hdf::hdf_error, the rank-1 and rank-2 offset and count arrays.
// dims are in program order: (columns, output times).
#pragma once

#include <hdf5.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/array.h"
#include "input/hdf_read.h"
#include "state/mod_hdf_output.h"

namespace wep {

void hdf_attri_scalar_ch(hid_t obj, std::string_view name, std::string_view text, std::size_t len);
void hdf_attri_scalar_name_units(hid_t obj, std::string_view name_text, std::string_view units_text);
void hdf_attri_scalar_text(hid_t obj, std::string_view name, std::string_view text);
void hdf_attri_array_ch1(hid_t obj, std::string_view name, const std::vector<std::string>& texts, std::size_t len,
                         int32_t n);
void hdf_attri_array_ch2(hid_t obj, std::string_view name, const Array2<std::string>& pairs, std::size_t len,
                         int32_t n);
void hdf_attri_scalar_i(hid_t obj, std::string_view name, int32_t value);
void hdf_attri_scalar_r(hid_t obj, std::string_view name, float value);
void hdf_attri_array_i(hid_t obj, std::string_view name, const int32_t* values, int32_t n);

// Creates group `name` under parent with its attributes in dense storage (a fractal heap
// beside the object header), for a group that carries an attribute sized by the model
// (one value per cross section): an attribute kept in the object header is limited to
// 64 KiB. Dense storage needs the object header format of HDF5 1.8, so the file's lower
// format bound is raised to 1.8 while the group is created and put back afterwards;
// the rest of the file keeps its format. Fails through hdf_fail(routine).
hid_t hdf_create_group(hid_t parent, const char* name, std::string_view routine);
hid_t hdf_create_group_wide_attrs(hid_t parent, const char* name, std::string_view routine);
// The file's identifier must not be used again, whatever the status: after a failed close the
// library has freed the file but still lists it.
herr_t hdf_close_written(hid_t file);

// Chunk of a 2-D time-series dataset of cols columns and times planned rows, in file
// order [rows][cols].
std::array<hsize_t, 2> hdf_chunk_shape(hsize_t cols, hsize_t times);

struct hdf_props {
    hid_t create = 0;  // dataset creation: chunk and deflate
    hid_t link = 0;    // link creation (default)
    hid_t access = 0;  // dataset access (default)
};
// elem: bytes of one element of the dataset (the widest stored type when not given), for
// the size of its chunk cache.
void hdf_open_compression(const std::array<hsize_t, 2>& dims, hid_t& dspace, hdf_props& props,
                          std::size_t elem = 8);
void hdf_open_compression_1(hsize_t n, hid_t& dspace, hdf_props& props);
void hdf_set_compression(const std::array<hsize_t, 2>& dims, hdf_props& props, std::size_t elem = 8);
void hdf_set_compression_1(hsize_t n, hdf_props& props);
// Closes the three lists (each when open) and sets them to 0.
void hdf_close_props(hdf_props& props);

void hdf_extent_space(const ob& block, const std::array<hsize_t, 2>& dims, hid_t dset, hid_t& fspace);
void hdf_extent_space_1(const ob& block, hid_t dset, hid_t& fspace);
void hdf_extent_space_simple(int32_t row, hsize_t n, hid_t dset, hid_t& fspace);

void hdf_write_row_real(const ob& block, const std::array<hsize_t, 2>& dims, hid_t dset, const float* values,
                        std::string_view routine);
hid_t hdf_create_chunked(hid_t group, std::string_view name, hid_t type, hsize_t cols, hsize_t rows,
                         std::string_view routine);
hid_t hdf_create_series(hid_t group, std::string_view name, hsize_t cols, const ob& block, std::string_view routine,
                        hid_t type = H5T_NATIVE_FLOAT);
void hdf_open_object_series(hid_t parent, const std::string& kind, const std::string& name, int32_t cols,
                            const ob& block, std::string_view routine, hid_t& group, hid_t& dset,
                            std::array<hsize_t, 2>& dims);

}  // namespace wep
