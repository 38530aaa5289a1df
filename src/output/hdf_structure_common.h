// Pieces shared by the structure result families of a block (inline and lateral structures).
//
//   hdf_structure_fail(routine, what)   the HDF5 failure exit with a third line saying what
//                                       went wrong
//   hdf_structure_group(parent, name, routine)   a new group; a name HDF5 rejects (a second
//                                       object of that name) stops the run
//   hdf_series_with_units(g, name, cols, block, routine, dims)   a float time series of the
//                                       columns with its "Variable_Unit" attribute ([n][2]
//                                       32-character name and unit); dims gets (n, times)
//   hdf_sa_2d_conn_group(h, routine)    "SA 2D Area Conn" in the block's structure parent,
//                                       opened when it exists, made otherwise (once a block)
#pragma once

#include <hdf5.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace wep {

struct ob;
struct ob_hdf;

struct hdf_name_unit {
    std::string name, unit;
};

[[noreturn]] void hdf_structure_fail(std::string_view routine, const std::string& what);
hid_t hdf_structure_group(hid_t parent, const std::string& name, std::string_view routine);
hid_t hdf_series_with_units(hid_t g, const std::string& name, const std::vector<hdf_name_unit>& cols, const ob& block,
                            std::string_view routine, std::array<hsize_t, 2>& dims);
void hdf_sa_2d_conn_group(ob_hdf& h, std::string_view routine);

}  // namespace wep
