// Test-side writer of the plan HDF5 group "Geometry/Cross Sections/Hyd Property Tables" of
// the finite-volume 1D network, written from the layout of the group (rows first, 0-based
// first rows in the Info datasets, 32-bit integers and reals) with the HDF5 C library and
// nothing of the engine's reader.
//
//   Q1dTablesHdf f(path)          creates the file with "/Geometry/Cross Sections/Hyd Property
//                                 Tables" (with_group false: without the last group)
//   f.ints(name, rows, cols, v)   a 32-bit integer dataset in the tables group
//   f.reals(name, rows, cols, v)  a 32-bit real dataset
//   f.geometry()                  the open "Geometry" group (the handle the engine reads below)
//
//   q1d_xsec_row(z, areas, perims, n)   one 19-value "XSEC Value" row: elevation; left, channel,
//                                 right area; six unused values; the three wetted perimeters;
//                                 the three n values; three unused values
#pragma once

#include <hdf5.h>

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace wep::test {

class Q1dTablesHdf {
public:
    explicit Q1dTablesHdf(const std::string& path, bool with_group = true) {
        file_ = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
        if (file_ < 0) throw std::runtime_error("cannot create " + path);
        geo_ = H5Gcreate2(file_, "Geometry", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
        cs_ = H5Gcreate2(geo_, "Cross Sections", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
        if (with_group) tab_ = H5Gcreate2(cs_, "Hyd Property Tables", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    }
    ~Q1dTablesHdf() {
        if (tab_ >= 0) H5Gclose(tab_);
        H5Gclose(cs_);
        H5Gclose(geo_);
        H5Fclose(file_);
    }
    Q1dTablesHdf(const Q1dTablesHdf&) = delete;
    Q1dTablesHdf& operator=(const Q1dTablesHdf&) = delete;

    void ints(const std::string& name, hsize_t rows, hsize_t cols, const std::vector<int>& v) {
        write(name, rows, cols, H5T_STD_I32LE, H5T_NATIVE_INT, v.data(), v.size());
    }
    void reals(const std::string& name, hsize_t rows, hsize_t cols, const std::vector<float>& v) {
        write(name, rows, cols, H5T_IEEE_F32LE, H5T_NATIVE_FLOAT, v.data(), v.size());
    }
    hid_t geometry() const { return geo_; }

private:
    void write(const std::string& name, hsize_t rows, hsize_t cols, hid_t ftype, hid_t mtype, const void* buf, std::size_t n) {
        if (n != rows * cols) throw std::runtime_error("wrong value count for " + name);
        const hsize_t dims[2] = {rows, cols};
        const hid_t space = H5Screate_simple(2, dims, nullptr);
        const hid_t ds = H5Dcreate2(tab_, name.c_str(), ftype, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
        if (ds < 0 || (n > 0 && H5Dwrite(ds, mtype, H5S_ALL, H5S_ALL, H5P_DEFAULT, buf) < 0))
            throw std::runtime_error("cannot write " + name);
        H5Dclose(ds);
        H5Sclose(space);
    }
    hid_t file_ = -1, geo_ = -1, cs_ = -1, tab_ = -1;
};

// One "XSEC Value" row in its column order; the unused columns hold recognisable values.
inline std::vector<float> q1d_xsec_row(float z, std::array<float, 3> area, std::array<float, 3> perim,
                                       std::array<float, 3> n) {
    return {z,        area[0],  area[1],  area[2],  -5.0f,    -6.0f, -7.0f, -8.0f, -9.0f, -10.0f,
            perim[0], perim[1], perim[2], n[0],     n[1],     n[2],  -17.0f, -18.0f, -19.0f};
}

}  // namespace wep::test
