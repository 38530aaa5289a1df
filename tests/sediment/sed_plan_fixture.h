// Small plan files for the sediment readers' tests, written with the HDF5 C API from the
// layout of the plan's "Sediment" group: groups, scalar reals, fixed-length blank-padded
// string attributes of a stated size, 32-bit real datasets. A plan is described as a
// list of objects that a test edits (drops, changes) before the file is written.
#pragma once

#include <hdf5.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace wep::test {

// Describes an HDF5 plan file in memory and turns it into a real file on request. Each object is
// held in a map under its path, attributes under "group|name", so a test can build the default
// plan, overwrite or drop entries and only then write. Nothing touches the disk before the write
// call, which makes the groups first and then the datasets and attributes in key order. The kind
// of an object decides which of its value fields are used.
struct SedPlanObject {
    enum Kind { group, real_attr, text_attr, dataset } kind = group;
    std::string path;         // of the group or dataset; an attribute's is "group|name"
    float real = 0.0f;        // real attribute
    std::string text;         // text attribute
    // Bytes the text takes in the file: longer text is cut to this and shorter text is filled with
    // blanks.
    std::size_t text_size = 32;
    // Extents, slowest-varying first. An extent of 0 gives a dataset that exists but has no rows.
    std::vector<hsize_t> dims;  // dataset
    // Row-major, as many as the product of dims, since the write covers the whole extent. Left
    // empty, nothing is written and the dataset keeps HDF5's fill value.
    std::vector<float> values;
    bool is_int = false;      // a dataset of 32-bit integers (values converted)
};

// Setting a path again replaces its entry, so a test changes a default by calling the same setter
// after construction. The write is const and can be repeated after further edits.
class SedPlan {
public:
    // The groups and data every plan-route reader needs, with neutral options.
    SedPlan() {
        for (const char* g : {"/Sediment", "/Sediment/Options", "/Sediment/Options/Mixing Parameters",
                              "/Sediment/Options/Transport Calibration",
                              "/Sediment/Options/Transport Calibration/Coefficents",
                              "/Sediment/Options/Transport Calibration/Ratios", "/Sediment/Options/Bed Change",
                              "/Sediment/Options/Cohesive Parameters", "/Sediment/Sediment Control Volume",
                              "/Sediment/Bed Gradation Data", "/Sediment/XS Parameters", "/Sediment/Grain Class Data",
                              "/Plan Data", "/Plan Data/Plan Information"})
            add_group(g);
        // Each class starts where the one before ended and doubles in size, except that classes 5
        // and 6 end at 0.0625 and 0.125. Class 4 ends at 0.032, so plain doubling would give
        // 0.064; from class 5 on the bounds are exact powers of two, and class 20 ends at 2048.
        std::vector<float> bounds, density, settle;
        double lo = 0.002;
        for (int k = 1; k <= 20; ++k) {
            const double hi = k == 5 ? 0.0625 : (k == 6 ? 0.125 : lo * 2.0);
            // One row of three per class: lower bound, geometric mean, upper bound. Class 1 gives
            // 0.002, about 0.00283, 0.004.
            bounds.insert(bounds.end(), {static_cast<float>(lo), static_cast<float>(std::sqrt(lo * hi)),
                                         static_cast<float>(hi)});
            // The third column is 30 for class 1, 65 for classes 2 to 5 and 93 for classes 6 to
            // 20.
            density.insert(density.end(), {2.65f, 0.0f, k == 1 ? 30.0f : (k <= 5 ? 65.0f : 93.0f)});
            settle.push_back(1.0f);
            lo = hi;
        }
        set_dataset("/Sediment/Grain Class Data/Grain Class Bounds", {20, 3}, bounds);
        set_dataset("/Sediment/Grain Class Data/Density Data", {20, 3}, density);
        set_dataset("/Sediment/Grain Class Data/Settling Depth", {20}, settle);
        // The text is exactly 40 characters long; with the default size of 32 the closing time of
        // day would be cut off.
        set_text("/Plan Data/Plan Information", "Time Window", "01JAN2000 02:30:00 to 05JAN2000 00:00:00", 40);
        // The per-section datasets, with no cross section.
        add_group("/Sediment/Options/Bed Change/XS Specific");
        // Zero rows still carry the column count, so a reader that checks the shape finds the
        // right second extent. A test with cross sections replaces these entries with filled ones.
        set_dataset("/Sediment/Sediment Control Volume/Movable Bed Limits", {0, 2}, {});
        set_dataset("/Sediment/Sediment Control Volume/Bottom", {0, 2}, {});
        set_dataset("/Sediment/Bed Gradation Data/Base Gradation", {0, 20}, {});
        set_dataset("/Sediment/Bed Gradation Data/Base Cohesive", {0, 5}, {});
        set_dataset("/Sediment/XS Parameters/Subsidence", {0}, {});
        set_dataset("/Sediment/XS Parameters/Observed Data", {0}, {});
        set_dataset("/Sediment/XS Parameters/Pass Through", {0}, {}, true);
        set_dataset("/Sediment/Options/Bed Change/XS Specific/Properties", {0, 4}, {});
    }

    void add_group(const std::string& path) { objs_[path] = make(SedPlanObject::group, path); }
    void set_real(const std::string& group, const std::string& name, float v) {
        SedPlanObject o = make(SedPlanObject::real_attr, group + "|" + name);
        o.real = v;
        objs_[o.path] = o;
    }
    // The size belongs to the stored attribute and not to the text, so a test can choose a field
    // wider or narrower than its value.
    void set_text(const std::string& group, const std::string& name, const std::string& v, std::size_t size = 32) {
        SedPlanObject o = make(SedPlanObject::text_attr, group + "|" + name);
        o.text = v;
        o.text_size = size;
        objs_[o.path] = o;
    }
    void set_dataset(const std::string& path, std::vector<hsize_t> dims, std::vector<float> values,
                     bool is_int = false) {
        SedPlanObject o = make(SedPlanObject::dataset, path);
        o.dims = std::move(dims);
        o.values = std::move(values);
        o.is_int = is_int;
        objs_[path] = o;
    }
    // Drops an object (a group with everything below it).
    void drop(const std::string& path) {
        // A match needs the whole path or the path followed by "/" or "|", so a sibling whose name
        // merely starts with the same letters stays. Passing "group|name" drops one attribute. A
        // path that is not in the map changes nothing.
        for (auto it = objs_.begin(); it != objs_.end();) {
            const std::string& p = it->first;
            if (p == path || p.rfind(path + "/", 0) == 0 || p.rfind(path + "|", 0) == 0)
                it = objs_.erase(it);
            else
                ++it;
        }
    }

    // Writes the file; groups first (in path order, so parents come first).
    void write(const std::string& file) const {
        // An existing file of this name is replaced.
        const hid_t f = H5Fcreate(file.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
        // Group creation with default properties does not make missing parents. The map sorts a
        // path before its extensions, but a test that adds a nested group must still add each
        // level above it.
        for (const auto& [p, o] : objs_)
            if (o.kind == SedPlanObject::group) H5Gclose(H5Gcreate2(f, p.c_str(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
        // Datasets and attributes share this pass. An attribute's key extends its owner's path and
        // so sorts after it, which means that even an attribute on a dataset finds its owner
        // already created.
        for (const auto& [p, o] : objs_) {
            if (o.kind == SedPlanObject::dataset) {
                const hid_t sp = H5Screate_simple(static_cast<int>(o.dims.size()), o.dims.data(), nullptr);
                // The file type is fixed as 32-bit little-endian; HDF5 converts from the native
                // type given at the write.
                const hid_t d = H5Dcreate2(f, p.c_str(), o.is_int ? H5T_STD_I32LE : H5T_IEEE_F32LE, sp, H5P_DEFAULT,
                                           H5P_DEFAULT, H5P_DEFAULT);
                if (o.is_int) {
                    // Values are held as float, so integers are exact only up to 16777216, and a
                    // fraction is dropped here.
                    std::vector<int> iv(o.values.begin(), o.values.end());
                    if (!iv.empty()) H5Dwrite(d, H5T_NATIVE_INT, H5S_ALL, H5S_ALL, H5P_DEFAULT, iv.data());
                } else if (!o.values.empty()) {
                    H5Dwrite(d, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, o.values.data());
                }
                H5Dclose(d);
                H5Sclose(sp);
            } else if (o.kind != SedPlanObject::group) {
                // Only the first bar splits the key, so a group path must not contain one, though
                // an attribute name may.
                const std::size_t bar = p.find('|');
                // The generic object open accepts a group or a dataset as the owner.
                const hid_t g = H5Oopen(f, p.substr(0, bar).c_str(), H5P_DEFAULT);
                const std::string name = p.substr(bar + 1);
                const hid_t sp = H5Screate(H5S_SCALAR);
                if (o.kind == SedPlanObject::real_attr) {
                    const hid_t a = H5Acreate2(g, name.c_str(), H5T_IEEE_F32LE, sp, H5P_DEFAULT, H5P_DEFAULT);
                    H5Awrite(a, H5T_NATIVE_FLOAT, &o.real);
                    H5Aclose(a);
                } else {
                    // The base C string type is one byte long and null-terminated, so both size
                    // and padding are set on a copy before the attribute is created from it.
                    const hid_t t = H5Tcopy(H5T_C_S1);
                    H5Tset_size(t, o.text_size);
                    H5Tset_strpad(t, H5T_STR_SPACEPAD);
                    // The write reads exactly text_size bytes with no terminator, so the buffer
                    // must have that length: "ab" with size 4 becomes "ab" and two blanks.
                    std::string buf = o.text.substr(0, o.text_size);
                    buf.resize(o.text_size, ' ');
                    const hid_t a = H5Acreate2(g, name.c_str(), t, sp, H5P_DEFAULT, H5P_DEFAULT);
                    H5Awrite(a, t, buf.data());
                    H5Aclose(a);
                    H5Tclose(t);
                }
                H5Sclose(sp);
                H5Oclose(g);
            }
        }
        // HDF5 keeps a file open while any object in it is open, so each handle above is closed
        // first; a test can then open the finished file straight away.
        H5Fclose(f);
    }

private:
    static SedPlanObject make(SedPlanObject::Kind kind, const std::string& path) {
        SedPlanObject o;
        o.kind = kind;
        o.path = path;
        return o;
    }
    // Keyed by each object's own path. The sorted order is relied on by the write, so an unordered
    // container would not do here.
    std::map<std::string, SedPlanObject> objs_;
};

}  // namespace wep::test
