// Rewriting one 4-byte integer field of a compound table in a built plan HDF5 file, for tests
// that give the engine input the plan builder refuses to write.
//
//   h5_patch_int_field(file, table, field, change)   reads the field of every row of table
//       (a dataset path) in file, lets change rewrite the values, writes them back; false when
//       the file, table or field cannot be opened or written
#pragma once

#include <hdf5.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace wep::test::validation {

inline bool h5_patch_int_field(const std::string& file, const std::string& table, const std::string& field,
                               const std::function<void(std::vector<int32_t>&)>& change) {
    const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
    if (f < 0) return false;
    bool ok = false;
    const hid_t ds = H5Dopen2(f, table.c_str(), H5P_DEFAULT);
    if (ds >= 0) {
        const hid_t sp = H5Dget_space(ds);
        const hssize_t rows = sp >= 0 ? H5Sget_simple_extent_npoints(sp) : -1;
        const hid_t t = H5Tcreate(H5T_COMPOUND, sizeof(int32_t));
        H5Tinsert(t, field.c_str(), 0, H5T_NATIVE_INT32);
        std::vector<int32_t> v(rows > 0 ? static_cast<std::size_t>(rows) : 0);
        if (!v.empty() && H5Dread(ds, t, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data()) >= 0) {
            change(v);
            ok = H5Dwrite(ds, t, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data()) >= 0;
        }
        H5Tclose(t);
        if (sp >= 0) H5Sclose(sp);
        H5Dclose(ds);
    }
    H5Fclose(f);
    return ok;
}

}  // namespace wep::test::validation
