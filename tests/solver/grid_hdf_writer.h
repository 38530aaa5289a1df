// Test-side writer of the plan HDF5 objects that hold 2D areas: the mesh and sub-grid
// datasets of an area and the rating-curve datasets, written with the HDF5 C library
// straight from a TestMesh (nothing shared with the engine's readers).
//
//   TestPlanHdf f(path)                 creates the file (and the boundary-condition group)
//   f.write_area(name, mesh)            every dataset of mesh.ds under
//                                       /Geometry/2D Flow Areas/<name>, in its element type
//   f.write_curve(name, rows, cols, v)  a 32-bit real table in .../Boundary Conditions/Rating Curves
//   f.add_curve_group(name)             a group (not a dataset) among the rating curves
//   f.area_group(name), f.bc_group()    open identifiers for the engine's readers
#pragma once

#include <hdf5.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "solver/grid_mesh_builder.h"

namespace wep::test {

class TestPlanHdf {
public:
    explicit TestPlanHdf(const std::string& path) {
        file_ = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
        if (file_ < 0) throw std::runtime_error("cannot create " + path);
        lcpl_ = H5Pcreate(H5P_LINK_CREATE);
        H5Pset_create_intermediate_group(lcpl_, 1);
        close_group(make_group("/Event Conditions/Unsteady/Boundary Conditions"));
    }
    ~TestPlanHdf() {
        for (hid_t g : open_) H5Gclose(g);
        H5Pclose(lcpl_);
        H5Fclose(file_);
    }
    TestPlanHdf(const TestPlanHdf&) = delete;
    TestPlanHdf& operator=(const TestPlanHdf&) = delete;

    void write_area(const std::string& name, const TestMesh& m) {
        const hid_t g = make_group("/Geometry/2D Flow Areas/" + name);
        for (const auto& [dname, d] : m.ds) write(g, dname, d);
        close_group(g);
    }
    void write_curve(const std::string& name, std::size_t rows, std::size_t cols, const std::vector<double>& v) {
        const hid_t g = curves_group();
        TestDataset d;
        d.type = 'f';
        d.dims = {rows, cols};
        d.values = v;
        write(g, name, d);
        close_group(g);
    }
    void add_curve_group(const std::string& name) {
        const hid_t g = curves_group();
        close_group(H5Gcreate2(g, name.c_str(), lcpl_, H5P_DEFAULT, H5P_DEFAULT));
        close_group(g);
    }
    hid_t area_group(const std::string& name) { return keep(H5Gopen2(file_, ("/Geometry/2D Flow Areas/" + name).c_str(), H5P_DEFAULT)); }
    hid_t bc_group() { return keep(H5Gopen2(file_, "/Event Conditions/Unsteady/Boundary Conditions", H5P_DEFAULT)); }

private:
    hid_t keep(hid_t g) {
        if (g < 0) throw std::runtime_error("cannot open a group of the test file");
        open_.push_back(g);
        return g;
    }
    hid_t make_group(const std::string& path) {
        const hid_t g = H5Gcreate2(file_, path.c_str(), lcpl_, H5P_DEFAULT, H5P_DEFAULT);
        if (g < 0) throw std::runtime_error("cannot create group " + path);
        return g;
    }
    hid_t curves_group() {
        const std::string p = "/Event Conditions/Unsteady/Boundary Conditions/Rating Curves";
        if (H5Lexists(file_, p.c_str(), H5P_DEFAULT) > 0) return H5Gopen2(file_, p.c_str(), H5P_DEFAULT);
        return make_group(p);
    }
    static void close_group(hid_t g) {
        if (g >= 0) H5Gclose(g);
    }
    void write(hid_t g, const std::string& name, const TestDataset& d) {
        const hid_t space = H5Screate_simple(static_cast<int>(d.dims.size()), d.dims.data(), nullptr);
        hid_t ftype = H5T_IEEE_F64LE, mtype = H5T_NATIVE_DOUBLE;
        std::vector<float> f;
        std::vector<int> i;
        const void* buf = d.values.data();
        if (d.type == 'f') {
            ftype = H5T_IEEE_F32LE;
            mtype = H5T_NATIVE_FLOAT;
            for (double v : d.values) f.push_back(static_cast<float>(v));
            buf = f.data();
        } else if (d.type == 'i') {
            ftype = H5T_STD_I32LE;
            mtype = H5T_NATIVE_INT;
            for (double v : d.values) i.push_back(static_cast<int>(v));
            buf = i.data();
        }
        const hid_t ds = H5Dcreate2(g, name.c_str(), ftype, space, lcpl_, H5P_DEFAULT, H5P_DEFAULT);
        if (ds < 0 || (!d.values.empty() && H5Dwrite(ds, mtype, H5S_ALL, H5S_ALL, H5P_DEFAULT, buf) < 0))
            throw std::runtime_error("cannot write dataset " + name);
        H5Dclose(ds);
        H5Sclose(space);
    }

    hid_t file_ = -1;
    hid_t lcpl_ = -1;
    std::vector<hid_t> open_;
};

}  // namespace wep::test
