// Pieces shared by the structure result families of a block (inline and lateral structures).
//
//   hdf_structure_fail(routine, what)   the HDF5 failure exit with a third line saying what
//                                       went wrong
//   hdf_structure_group(parent, name, routine)   a new group; a name HDF5 rejects (a second
//                                       object of that name) stops the run
//   hdf_series_with_units(g, name, cols, block, routine, dims)   a float time series of the
//                                       columns with its "Variable_Unit" attribute ([n][2]
//                                       32-character name and unit); dims gets (n, times)
//   hdf_group_series(parent, title, kind, n, name_of, cols_of, block, routine, ids)   a new
//                                       group holding one such series per gate or culvert
//                                       group j = 1..n, named by its 12-character name
//                                       (trailing blanks cut, checked as a link name of
//                                       kind) with the columns cols_of(j); ids(j) gets the
//                                       dataset and its extent; returns the group
//   hdf_sa_2d_conn_group(h, routine)    "SA 2D Area Conn" in the block's structure parent,
//                                       opened when it exists, made otherwise (once a block)
//   hdf_structure_of_slot(pt, records, k, routine, kind)   the record slot k of a block
//                                       points at; a pointer outside the records stops the run
#pragma once

#include <hdf5.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/array.h"

namespace wep {

struct gate_hdf;
struct ob;
struct ob_hdf;

struct hdf_name_unit {
    std::string name, unit;
};

[[noreturn]] void hdf_structure_fail(std::string_view routine, const std::string& what);
hid_t hdf_structure_group(hid_t parent, const std::string& name, std::string_view routine);
hid_t hdf_series_with_units(hid_t g, const std::string& name, const std::vector<hdf_name_unit>& cols, const ob& block,
                            std::string_view routine, std::array<hsize_t, 2>& dims);
hid_t hdf_group_series(hid_t parent, const char* title, const std::string& kind, int32_t n,
                       const std::function<std::string(int32_t)>& name_of,
                       const std::function<std::vector<hdf_name_unit>(int32_t)>& cols_of, const ob& block,
                       std::string_view routine, Array1<gate_hdf>& ids);
void hdf_sa_2d_conn_group(ob_hdf& h, std::string_view routine);

// The record that slot k of a block's pointer list pt points at in records; a slot beyond
// pt, or a pointer outside records, stops the run naming the kind of structure.
template <class Rec>
const Rec& hdf_structure_of_slot(const Array1<int32_t>& pt, const Array1<Rec>& records, int32_t k,
                                 std::string_view routine, std::string_view kind) {
    const int32_t s = k <= pt.ubound() ? pt(k) : 0;
    if (s < 1 || s > records.ubound())
        hdf_structure_fail(routine, std::string(kind) + " slot " + std::to_string(k) + " points at structure " +
                                        std::to_string(s) + " of " + std::to_string(records.ubound()));
    return records(s);
}

}  // namespace wep
