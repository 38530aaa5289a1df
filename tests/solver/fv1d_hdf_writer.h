// Test-side writer of the HDF5 group of a stored 1D finite-volume grid and its property
// tables: each dataset written as the layout tables give it (rows first, 0-based indices,
// 32-bit integers or reals), with the HDF5 C library and nothing of the engine's readers.
//
//   Fv1dHdf f(path)               creates the file with the group "/Grid"
//   f.ints(name, rows, cols, v)   a 32-bit integer dataset (cols 0: rank 1)
//   f.reals(name, rows, cols, v)  a 32-bit real dataset
//   f.group(), f.bc_group()       open identifiers for the readers (a boundary group without curves)
#pragma once

#include <hdf5.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace wep::test {

class Fv1dHdf {
public:
    explicit Fv1dHdf(const std::string& path) {
        file_ = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
        if (file_ < 0) throw std::runtime_error("cannot create " + path);
        group_ = H5Gcreate2(file_, "/Grid", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
        bc_ = H5Gcreate2(file_, "/Boundary", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    }
    ~Fv1dHdf() {
        H5Gclose(bc_);
        H5Gclose(group_);
        H5Fclose(file_);
    }
    Fv1dHdf(const Fv1dHdf&) = delete;
    Fv1dHdf& operator=(const Fv1dHdf&) = delete;

    void ints(const std::string& name, hsize_t rows, hsize_t cols, const std::vector<int>& v) {
        write(name, rows, cols, H5T_STD_I32LE, H5T_NATIVE_INT, v.data(), v.size());
    }
    void reals(const std::string& name, hsize_t rows, hsize_t cols, const std::vector<float>& v) {
        write(name, rows, cols, H5T_IEEE_F32LE, H5T_NATIVE_FLOAT, v.data(), v.size());
    }
    hid_t group() const { return group_; }
    hid_t bc_group() const { return bc_; }

private:
    void write(const std::string& name, hsize_t rows, hsize_t cols, hid_t ftype, hid_t mtype, const void* buf, std::size_t n) {
        if (n != rows * (cols == 0 ? 1 : cols)) throw std::runtime_error("wrong value count for " + name);
        const hsize_t dims[2] = {rows, cols};
        const hid_t space = H5Screate_simple(cols == 0 ? 1 : 2, dims, nullptr);
        const hid_t ds = H5Dcreate2(group_, name.c_str(), ftype, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
        if (ds < 0 || (n > 0 && H5Dwrite(ds, mtype, H5S_ALL, H5S_ALL, H5P_DEFAULT, buf) < 0))
            throw std::runtime_error("cannot write " + name);
        H5Dclose(ds);
        H5Sclose(space);
    }
    hid_t file_ = -1, group_ = -1, bc_ = -1;
};

}  // namespace wep::test
