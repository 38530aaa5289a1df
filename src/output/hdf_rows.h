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
//   HdfRowBatch          the rows of several float series at one row number, written together
//                        (see below)
#pragma once

#include <hdf5.h>

#include <cstdint>
#include <deque>
#include <limits>
#include <string_view>
#include <vector>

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

// The rows of several [rows][cols] float series at one row number. A row that fills one
// chunk of its dataset (chunks of one row and every column, the deflate filter alone, a
// native float type) is deflated here, the rows of a batch side by side by the threads of
// one parallel region, each by the library's compression routine at the dataset's level
// (the chunk bytes the filter would give), and stored as that chunk; the other rows go
// through hdf_write_row. The rows are written in the order they were added. A series of
// a few hundred thousand cells costs some milliseconds to deflate: done one after the
// other, they held the whole team for each output.
//
//   slot()                a buffer of the batch for the values of a row (kept between
//                         batches, so that a batch allocates nothing once grown; it stays
//                         valid as further slots are taken)
//   add(dset, cols, v)    a row of dataset dset (none when dset <= 0), extended to the row
//                         at write; the values must stay as they are until write
//   add_fixed(dset, cols, row, v)   row `row` (from 1) of a dataset of fixed extent (made
//                         by hdf_create_fixed), likewise
//   write(row, routine)   writes the rows added at row `row` (from 1) and empties the batch
//   clear()               empties the batch (the rows of a batch a failure left unwritten)
class HdfRowBatch {
public:
    void clear() { n_ = slots_used_ = 0; }
    std::vector<float>& slot();
    void add(hid_t dset, hsize_t cols, const float* values) { add_fixed(dset, cols, 0, values); }
    void add_fixed(hid_t dset, hsize_t cols, hsize_t row, const float* values);
    void write(int32_t row, std::string_view routine);

    struct Entry {
        hid_t dset = -1;
        hsize_t cols = 0;
        hsize_t fixed_row = 0;  // the row of a dataset of fixed extent, 0 for a growing one
        const float* values = nullptr;
        int level = -1;                  // deflate level of a row chunk written here, else -1
        std::vector<unsigned char> out;  // its deflated bytes
        std::size_t size = 0;            // their count
        bool deflated = false;
    };

private:
    std::vector<Entry> entries_;
    std::deque<std::vector<float>> slots_;  // a slot stays where it is as others are added
    std::size_t n_ = 0, slots_used_ = 0;
};

template <class T>
T hdf_value_at(const Array1<T>& a, long j) {
    return (j >= a.lbound() && j <= a.ubound()) ? a(j) : std::numeric_limits<T>::quiet_NaN();
}

}  // namespace wep
