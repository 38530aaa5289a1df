// Reading a result file back through the HDF5 C API, independently of the writers'
// access layer: links, dataset shapes and values, fixed-length strings, attributes and
// the members of a group. And the opening of a fresh result file in a test directory
// with the layout of the output blocks of mod_hdf_output::ob_a.
#pragma once

#include <gtest/gtest.h>
#include <hdf5.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "model_services/file_set.h"
#include "output/hdf_file.h"
#include "state/mod_hdf_output.h"
#include "test_util.h"

namespace wep::test {

struct h5file {
    hid_t id = -1;
    explicit h5file(const std::string& path) { id = H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT); }
    ~h5file() {
        if (id >= 0) H5Fclose(id);
    }
    bool exists(const std::string& path) const { return H5Lexists(id, path.c_str(), H5P_DEFAULT) > 0; }
    std::vector<hsize_t> dims(const std::string& path) const {
        const hid_t d = H5Dopen2(id, path.c_str(), H5P_DEFAULT);
        const hid_t s = H5Dget_space(d);
        std::vector<hsize_t> r(static_cast<std::size_t>(H5Sget_simple_extent_ndims(s)));
        H5Sget_simple_extent_dims(s, r.data(), nullptr);
        H5Sclose(s);
        H5Dclose(d);
        return r;
    }
    template <class T>
    std::vector<T> read(const std::string& path, hid_t type) const {
        std::size_t n = 1;
        for (hsize_t k : dims(path)) n *= k;
        std::vector<T> v(n);
        const hid_t d = H5Dopen2(id, path.c_str(), H5P_DEFAULT);
        EXPECT_GE(H5Dread(d, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data()), 0) << path;
        H5Dclose(d);
        return v;
    }
    std::vector<float> floats(const std::string& p) const { return read<float>(p, H5T_NATIVE_FLOAT); }
    std::vector<double> doubles(const std::string& p) const { return read<double>(p, H5T_NATIVE_DOUBLE); }
    std::vector<int32_t> ints(const std::string& p) const { return read<int32_t>(p, H5T_NATIVE_INT32); }
    // Fixed-length strings of a dataset or attribute, with their stored length.
    std::vector<std::string> strings(const std::string& path) const {
        const hid_t d = H5Dopen2(id, path.c_str(), H5P_DEFAULT);
        const hid_t t = H5Dget_type(d);
        const std::size_t len = H5Tget_size(t);
        std::size_t n = 1;
        for (hsize_t k : dims(path)) n *= k;
        std::string buf(n * len, '\0');
        EXPECT_GE(H5Dread(d, t, H5S_ALL, H5S_ALL, H5P_DEFAULT, buf.data()), 0);
        H5Tclose(t);
        H5Dclose(d);
        std::vector<std::string> r;
        for (std::size_t k = 0; k < n; ++k) r.push_back(buf.substr(k * len, len));
        return r;
    }
    std::vector<std::string> attr_strings(const std::string& obj, const std::string& name) const {
        const hid_t a = H5Aopen_by_name(id, obj.c_str(), name.c_str(), H5P_DEFAULT, H5P_DEFAULT);
        EXPECT_GE(a, 0) << obj << " : " << name;
        if (a < 0) return {};
        const hid_t t = H5Aget_type(a);
        const hid_t s = H5Aget_space(a);
        const std::size_t len = H5Tget_size(t);
        const hssize_t n = H5Sget_simple_extent_npoints(s);
        std::string buf(static_cast<std::size_t>(n) * len, '\0');
        H5Aread(a, t, buf.data());
        H5Sclose(s);
        H5Tclose(t);
        H5Aclose(a);
        std::vector<std::string> r;
        for (hssize_t k = 0; k < n; ++k) r.push_back(buf.substr(static_cast<std::size_t>(k) * len, len));
        return r;
    }
    std::string attr_text(const std::string& obj, const std::string& name) const {
        const auto v = attr_strings(obj, name);
        return v.empty() ? std::string{} : v[0];
    }
    template <class T>
    std::vector<T> attr_values(const std::string& obj, const std::string& name, hid_t type) const {
        const hid_t a = H5Aopen_by_name(id, obj.c_str(), name.c_str(), H5P_DEFAULT, H5P_DEFAULT);
        EXPECT_GE(a, 0) << obj << " : " << name;
        if (a < 0) return {};
        const hid_t s = H5Aget_space(a);
        std::vector<T> v(static_cast<std::size_t>(H5Sget_simple_extent_npoints(s)));
        H5Aread(a, type, v.data());
        H5Sclose(s);
        H5Aclose(a);
        return v;
    }
    hsize_t members(const std::string& group) const {
        H5G_info_t info{};
        EXPECT_GE(H5Gget_info_by_name(id, group.c_str(), &info, H5P_DEFAULT), 0) << group;
        return info.nlinks;
    }
    float attr_float(const std::string& obj, const std::string& name) const {
        const auto v = attr_values<float>(obj, name, H5T_NATIVE_FLOAT);
        return v.empty() ? -1.0f : v[0];
    }
};

// A new plan file in dir opened as the unsteady result file, with the groups of the
// output blocks laid out by the given block writers; returns its path.
inline std::string open_result_file(const TempDir& dir, const hdf_block_writers& writers = {}) {
    const std::string path = dir.file("plan.p01.tmp.hdf");
    H5Fclose(H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT));
    file_set::names.hdf_filename = fit(path, 512);
    file_set::is_hdf5_file_overwrite = false;
    hdf_call_open_file("WEP");
    hdf_open_ob(mod_hdf_output::hdf_c, "WEP", writers);
    return path;
}

}  // namespace wep::test
