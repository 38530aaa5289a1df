// Reading back the results of a sediment run: a whole float dataset of a result file, and
// one of its "Sediment Time Series/Cross Sections" group ([output time][section], row-major).
#pragma once

#include <hdf5.h>

#include <string>
#include <vector>

namespace wep::test {

// A whole float dataset of an HDF5 file, row-major; empty when the file or the dataset
// cannot be opened.
inline std::vector<float> read_floats(const std::string& file, const std::string& path) {
    std::vector<float> v;
    const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    if (f < 0) return v;
    const hid_t d = H5Dopen2(f, path.c_str(), H5P_DEFAULT);
    if (d >= 0) {
        const hid_t sp = H5Dget_space(d);
        v.resize(static_cast<std::size_t>(H5Sget_simple_extent_npoints(sp)));
        if (!v.empty()) H5Dread(d, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data());
        H5Sclose(sp);
        H5Dclose(d);
    }
    H5Fclose(f);
    return v;
}

inline std::vector<float> sediment_dataset(const std::string& file, const std::string& name) {
    return read_floats(file, "/Results/Unsteady/Output/Output Blocks/Sediment/Sediment Time Series/Cross Sections/" + name);
}

}  // namespace wep::test
