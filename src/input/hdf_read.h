// Reading side of the HDF5 access layer, and the one HDF5 failure exit of the program.
// The plan readers (input) and the result writers (output, hdf_access.h) build on it.
//
//   hdf_fail(routine)                 the HDF5 failure report: "HDF_ERROR trying to use HDF
//                                     output file" / "Subroutine <ROUTINE>" to standard
//                                     output, the red failure ending, RunStop
//   hdf_check(status, routine)        stores the status in mod_hdf::hdf_error; a negative
//                                     one goes to hdf_fail(routine)
//   hdf_quiet_errors()                the library prints no error stacks of its own
//   hdf_link_exists(loc, name)        link test: 1 present, 0 absent, negative failure
//   hdf_attr_exists(obj, name)        attribute test, same values
//   hdf_attr_string_size(obj, name)   size of a string attribute's type; -1 when it cannot
//                                     be read (absent, not a string)
//   hdf_attr_read_int/real/text(obj, name, value)   read one scalar; false when absent
//                                     or unreadable (status in mod_hdf::hdf_error)
//   hdf_attri_scalar_ch_read(obj, name, len)    stored text blank-padded or cut to len;
//                                     all blanks when absent
//   hdf_attri_scalar_i_read(obj, name)          stored integer; -9999 when absent
//   hdf_attri_scalar_r_read(obj, name)          stored real; 3.4e38 when absent
//   hdf_read_compound_integer/real(dset, member, values, n)   one named field of the first
//                                     n rows of a compound dataset
//   hdf_read_compound_string(dset, member, n, len)            the same for a string field
//   hdf_get_compound_string_len(dset, member)                 size of a string member
//   hdf_dataset_dims(dset)            extent of a dataset (file order); empty on failure
//   hdf_object_type(loc, name)        kind of the object at a link (one wrapper over the
//                                     library's versions); H5O_TYPE_UNKNOWN on failure
//
// Names passed in have trailing blanks cut. Reads the library's status into
// mod_hdf::hdf_error after each call.
#pragma once

#include <hdf5.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wep {

[[noreturn]] void hdf_fail(std::string_view routine);
void hdf_check(int64_t status, std::string_view routine);
void hdf_quiet_errors();

int hdf_link_exists(hid_t loc, std::string_view name);
int hdf_attr_exists(hid_t obj, std::string_view name);
long hdf_attr_string_size(hid_t obj, std::string_view name);
bool hdf_attr_read_int(hid_t obj, std::string_view name, int32_t& value);
bool hdf_attr_read_real(hid_t obj, std::string_view name, float& value);
bool hdf_attr_read_text(hid_t obj, std::string_view name, std::string& value);

std::string hdf_attri_scalar_ch_read(hid_t obj, std::string_view name, std::size_t len);
int32_t hdf_attri_scalar_i_read(hid_t obj, std::string_view name);
float hdf_attri_scalar_r_read(hid_t obj, std::string_view name);

void hdf_read_compound_integer(hid_t dset, std::string_view member, int32_t* values, int32_t n);
void hdf_read_compound_real(hid_t dset, std::string_view member, float* values, int32_t n);
std::vector<std::string> hdf_read_compound_string(hid_t dset, std::string_view member, int32_t n, int32_t len);
int32_t hdf_get_compound_string_len(hid_t dset, std::string_view member);

std::vector<hsize_t> hdf_dataset_dims(hid_t dset);
H5O_type_t hdf_object_type(hid_t loc, std::string_view name);

}  // namespace wep
