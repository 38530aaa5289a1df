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
// mod_hdf::hdf_error after each call. The attribute readers above read only a single
// value of the matching type class; any other shape or type is a failure.
//
// Checked access (the plan readers read every object through HdfReader): the object
// must exist with the expected kind, type class, rank and extent before anything is
// read, and no count taken from the file sizes an allocation before it is bounded by
// what the file stores. A mismatch stops the run through the failure path with the
// lines "HDF_ERROR trying to use HDF output file", "Subroutine <ROUTINE>" and a line
// naming the object by its full path with what was expected and what was found.
//
//   HdfId                         an identifier closed by the kind of object it is
//   hdf_path(obj)                 full path of an open object ("/Plan Data/Plan Parameters")
//   hdf_attr_label(obj, name)     "\"/path\" attribute \"name\"", for messages
//   hdf_dataset_label(dset)       "dataset \"/path\"", for messages
//   HdfReader(routine)            the checked readers of one routine:
//   HdfReader(routine, first_line)  the same, reporting with `first_line` in place of the
//                                 output-file line and the routine name as given (the
//                                 readers of the 2D mesh)
//   HdfReader::with_closing(routine, closing)  the first form, with `closing` as the last
//                                 line of a failure
//     fail(what)                  the failure path with `what` as the third line
//     exists(loc, name)           link test
//     group(loc, name), dataset(loc, name)   open; must exist and be of that kind
//     members(g)                  names of the links of group g in the library's name
//                                 order (empty for a name that cannot be obtained)
//     has_attr(obj, name)         attribute test
//     attr_int/attr_real/attr_text/attr_logical(obj, name)   one value; must exist;
//                                 text of any length, fixed or variable, trailing blanks
//                                 and NULs cut; a logical is "True" or "False"
//     attr_text_size(obj, name)   length of the stored text
//     attr_reals(obj, name, rank, min_cols)   a real array attribute
//     attr_ints(obj, name, rank, min_cols)    an integer array attribute
//     attr_texts(obj, name, len)  a one-dimensional fixed-length text attribute, each entry
//                                 blank-padded or cut to len
//     ints/reals/doubles(dset, rank, min_cols)   a numeric dataset, whole, row-major
//     texts(dset, len)            a one-dimensional text dataset, each entry blank-padded
//                                 or cut to len
//     table_rows(dset)            rows of a one-dimensional compound table, refused when
//                                 the file cannot hold that many
//   (rank 1 or 2; min_cols applies to the second extent of a two-dimensional object)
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

class HdfId {
public:
    HdfId() = default;
    explicit HdfId(hid_t id) : id_(id) {}
    HdfId(const HdfId&) = delete;
    HdfId& operator=(const HdfId&) = delete;
    HdfId(HdfId&& o) noexcept : id_(o.release()) {}
    HdfId& operator=(HdfId&& o) noexcept {
        if (this != &o) {
            close();
            id_ = o.release();
        }
        return *this;
    }
    ~HdfId() { close(); }
    operator hid_t() const { return id_; }
    hid_t release() {
        const hid_t id = id_;
        id_ = -1;
        return id;
    }
    void close();

private:
    hid_t id_ = -1;
};

std::string hdf_path(hid_t obj);
std::string hdf_attr_label(hid_t obj, std::string_view name);
std::string hdf_dataset_label(hid_t dset);

// A numeric object read whole: its extent and its values in file (row-major) order.
template <class T>
struct HdfArray {
    std::vector<hsize_t> dims;
    std::vector<T> v;
    hsize_t rows() const { return dims.empty() ? 0 : dims[0]; }
    hsize_t cols() const { return dims.size() < 2 ? 1 : dims[1]; }
    T at(hsize_t r, hsize_t c) const { return v[static_cast<std::size_t>(r * cols() + c)]; }  // 0-based
};

class HdfReader {
public:
    explicit HdfReader(std::string_view routine);
    HdfReader(std::string_view routine, std::string_view first_line);
    static HdfReader with_closing(std::string_view routine, std::string closing);
    [[noreturn]] void fail(const std::string& what) const;

    bool exists(hid_t loc, std::string_view name) const;
    HdfId group(hid_t loc, std::string_view name) const;
    HdfId dataset(hid_t loc, std::string_view name) const;
    std::vector<std::string> members(hid_t g) const;

    bool has_attr(hid_t obj, std::string_view name) const;
    int32_t attr_int(hid_t obj, std::string_view name) const;
    float attr_real(hid_t obj, std::string_view name) const;
    std::string attr_text(hid_t obj, std::string_view name) const;
    std::size_t attr_text_size(hid_t obj, std::string_view name) const;
    bool attr_logical(hid_t obj, std::string_view name) const;
    HdfArray<float> attr_reals(hid_t obj, std::string_view name, int rank, hsize_t min_cols) const;
    HdfArray<int32_t> attr_ints(hid_t obj, std::string_view name, int rank, hsize_t min_cols) const;
    std::vector<std::string> attr_texts(hid_t obj, std::string_view name, std::size_t len) const;

    HdfArray<int32_t> ints(hid_t dset, int rank, hsize_t min_cols) const;
    HdfArray<float> reals(hid_t dset, int rank, hsize_t min_cols) const;
    HdfArray<double> doubles(hid_t dset, int rank, hsize_t min_cols) const;
    std::vector<std::string> texts(hid_t dset, std::size_t len) const;
    // Rows of a one-dimensional compound table; a row count the file cannot hold is
    // refused before anything is sized by it.
    int32_t table_rows(hid_t dset) const;

private:
    HdfId open_kind(hid_t loc, std::string_view name, H5O_type_t kind) const;
    template <class T>
    HdfArray<T> numeric(hid_t obj, bool is_attr, std::string_view attr, int rank, hsize_t min_cols) const;
    std::string routine_;
    std::string first_line_ = "HDF_ERROR trying to use HDF output file";
    std::string closing_;  // last line of a failure, when not empty
};

}  // namespace wep
