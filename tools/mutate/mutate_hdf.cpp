// Mutations of the plan HDF5 file: an attribute or dataset gets another value, another
// shape or another type class, or goes (groups can go too).
//
// A changed object is read whole into memory (integers and reals as doubles, fixed-size
// strings as texts), deleted and written again with its new value, shape or type; a
// dataset's own attributes are written back onto the new dataset.
//
// A dataset of a compound type (the structure, boundary-line and link tables) is a target
// per member of an integer, real or fixed-size string type: "set" changes one element of
// that member ("member" names it; the other members keep their bytes), "shape" gives the
// table more or fewer rows (new rows zero), "drop" removes it.
//
// Half the draws go to the integer elements of datasets, of compound members and of
// attributes holding several values (the index tables: cells, faces and face points of
// the 2D meshes, boundary-line cells and faces, structure-to-cell links), with the values
// an index can go wrong by: 0, -1, one off, one past the table, negated, extreme.
#include <hdf5.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mutate/mutation.h"

namespace wep::mutate {

namespace {

// The kind decides which of Blob's two value vectors is filled: num for Int and Float, str for
// String.
enum class Cls { Int, Float, String };

// These words are stored in a mutation's "was" and "to"; cls_of turns them back, so both must know
// the same words.
const char* cls_name(Cls c) { return c == Cls::Int ? "int" : c == Cls::Float ? "float" : "string"; }

// The filled vector holds count() elements in row-major order, the order HDF5 reads and writes
// them in. Whoever changes dims must resize the vector to match, since the writers pass its buffer
// on with the new shape.
struct Blob {
    Cls cls = Cls::Int;
    bool wide = false;                 // 64-bit integer or real
    std::vector<hsize_t> dims;         // empty: scalar
    std::vector<double> num;           // Int and Float
    std::vector<std::string> str;      // String
    // Bytes per string, a lower bound only: write_blob takes a larger size when a text is longer.
    std::size_t strsize = 1;
    H5T_str_t pad = H5T_STR_NULLPAD;

    // The empty product makes a scalar count 1, while one zero dimension makes the count 0: {3, 4}
    // gives 12, {} gives 1, {5, 0} gives 0.
    std::size_t count() const {
        std::size_t n = 1;
        for (hsize_t d : dims) n *= d;
        return n;
    }
};

// This text is what a mutation records as "was" and what is compared when it is applied, so
// another format would turn stored mutations stale. Nine digits tell any two 32-bit reals apart:
// 0.1 stored as a float prints as 0.100000001.
std::string num_text(const Blob& b, double v) {
    if (b.cls == Cls::Int) return std::to_string(static_cast<long long>(v));
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

std::string element_text(const Blob& b, std::size_t i) { return b.cls == Cls::String ? b.str[i] : num_text(b, b.num[i]); }

// The handle is owned by exactly one H: build it in place and don't copy it, as each copy would
// close the same id again.
struct H {   // closes an HDF5 handle
    hid_t id;
    herr_t (*close)(hid_t);
    ~H() {
        // A negative id means the open failed or nothing was assigned yet, so there is nothing to
        // close.
        if (id >= 0) close(id);
    }
    operator hid_t() const { return id; }
};

// Turns HDF5's negative id into an exception, so that callers can wrap the result in an H without
// a test of their own.
hid_t need(hid_t id, const std::string& what) {
    if (id < 0) throw StaleMutation("HDF5: cannot open " + what);
    return id;
}

// Reads an attribute (is_attr) or a dataset; false when its type is not one handled here.
bool read_blob(hid_t obj, bool is_attr, Blob& b) {
    H type{is_attr ? H5Aget_type(obj) : H5Dget_type(obj), H5Tclose};
    H space{is_attr ? H5Aget_space(obj) : H5Dget_space(obj), H5Sclose};
    if (type < 0 || space < 0) return false;
    const H5S_class_t sc = H5Sget_simple_extent_type(space);
    // A null dataspace holds no elements and no shape, so it is refused here.
    if (sc != H5S_SCALAR && sc != H5S_SIMPLE) return false;
    const int rank = H5Sget_simple_extent_ndims(space);
    // Rank 0 leaves dims empty, which is how a Blob marks a scalar; n is then 1 and the single
    // value is read below.
    b.dims.assign(static_cast<std::size_t>(rank), 0);
    if (rank > 0) H5Sget_simple_extent_dims(space, b.dims.data(), nullptr);
    const std::size_t n = b.count();
    auto read = [&](hid_t mem, void* buf) {
        // With no elements the vectors' data() may be null, so the library isn't called and the
        // empty result counts as read.
        if (n == 0) return true;
        return (is_attr ? H5Aread(obj, mem, buf) : H5Dread(obj, mem, H5S_ALL, H5S_ALL, H5P_DEFAULT, buf)) >= 0;
    };
    switch (H5Tget_class(type)) {
        case H5T_INTEGER: {
            b.cls = Cls::Int;
            // Only this bit of the stored width is kept: write_blob makes 32-bit values of
            // anything up to 4 bytes and 64-bit values of the rest.
            b.wide = H5Tget_size(type) > 4;
            std::vector<long long> v(n);
            if (!read(H5T_NATIVE_LLONG, v.data())) return false;
            // The integers pass through double, which is exact up to 2^53 in magnitude.
            b.num.assign(v.begin(), v.end());
            return true;
        }
        case H5T_FLOAT: {
            b.cls = Cls::Float;
            b.wide = H5Tget_size(type) > 4;
            b.num.assign(n, 0.0);
            return read(H5T_NATIVE_DOUBLE, b.num.data());
        }
        case H5T_STRING: {
            // A variable-length string would be read as a pointer per element, not as characters,
            // and the fixed slicing below could not take it apart.
            if (H5Tis_variable_str(type) > 0) return false;
            b.cls = Cls::String;
            b.strsize = H5Tget_size(type);
            b.pad = H5Tget_strpad(type);
            std::string raw(n * b.strsize, '\0');
            if (!read(type, raw.data())) return false;
            b.str.clear();
            for (std::size_t i = 0; i < n; ++i) {
                std::string s = raw.substr(i * b.strsize, b.strsize);
                // Cuts at the first NUL; a text that fills its slot has none, find gives npos and
                // the whole slot is kept. Padding by spaces stays part of the text.
                s = s.substr(0, s.find('\0'));
                b.str.push_back(s);
            }
            return true;
        }
        default:
            return false;
    }
}

// Creates the object and fills it; the name must be free, since HDF5 refuses to create over an
// existing one. Default creation properties are used and the maximum dimensions equal the current
// ones.
void write_blob(hid_t loc, const std::string& name, const Blob& b, bool is_attr) {
    H space{b.dims.empty() ? H5Screate(H5S_SCALAR) : H5Screate_simple(static_cast<int>(b.dims.size()), b.dims.data(), nullptr),
            H5Sclose};
    hid_t file_type = -1, mem_type = -1;
    // Declared outside the branches because file_type and mem_type only borrow its id and are used
    // until the end of the method.
    H str_type{-1, H5Tclose};
    std::vector<long long> ints;
    std::string raw;
    const void* buf = nullptr;
    if (b.cls == Cls::Int) {
        file_type = b.wide ? H5T_STD_I64LE : H5T_STD_I32LE;
        mem_type = H5T_NATIVE_LLONG;
        // Converting a NaN or an infinity to an integer is undefined in C++, so such values become
        // 0.
        for (double v : b.num) ints.push_back(std::isfinite(v) ? static_cast<long long>(v) : 0);
        buf = ints.data();
    } else if (b.cls == Cls::Float) {
        file_type = b.wide ? H5T_IEEE_F64LE : H5T_IEEE_F32LE;
        mem_type = H5T_NATIVE_DOUBLE;
        buf = b.num.data();
    } else {
        std::size_t size = std::max<std::size_t>(b.strsize, 1);
        // One size serves all elements, so the longest text sets it: with a strsize of 4 and one
        // text of 40 characters, every element gets 40 bytes. The floor of 1 is there because HDF5
        // has no strings of size 0.
        for (const std::string& s : b.str) size = std::max(size, s.size());
        str_type.id = H5Tcopy(H5T_C_S1);
        H5Tset_size(str_type, size);
        H5Tset_strpad(str_type, b.pad);
        file_type = mem_type = str_type;
        // Each text is filled up with NULs to the common size, so element i starts at i * size as
        // the library expects.
        for (const std::string& s : b.str) raw += s + std::string(size - s.size(), '\0');
        buf = raw.data();
    }
    if (is_attr) {
        H a{need(H5Acreate2(loc, name.c_str(), file_type, space, H5P_DEFAULT, H5P_DEFAULT), "new attribute " + name), H5Aclose};
        // An object without elements is complete once created; its buffer may be null and is not
        // handed to the write.
        if (b.count() > 0 && H5Awrite(a, mem_type, buf) < 0) throw StaleMutation("HDF5: cannot write attribute " + name);
    } else {
        H d{need(H5Dcreate2(loc, name.c_str(), file_type, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT), "new dataset " + name),
            H5Dclose};
        if (b.count() > 0 && H5Dwrite(d, mem_type, H5S_ALL, H5S_ALL, H5P_DEFAULT, buf) < 0)
            throw StaleMutation("HDF5: cannot write dataset " + name);
    }
}

// At most one of attr and member is set. A group keeps a default Blob, which claims to be an Int
// scalar of count 1 but holds no number, so test is_group before touching the values.
struct Target {
    std::string path, attr;   // attr empty: the object itself
    std::string member;       // a member of a compound dataset ("" otherwise)
    bool is_group = false;
    Blob blob;                // the values (of the member)
};

// A compound dataset's member read or written alone: a memory type of that one member
// (integers as long long, reals as double, strings in the member's own type).
struct MemberType {
    H type{-1, H5Tclose};
    H str{-1, H5Tclose};
    // Bytes of one element in the memory buffer, and so the stride between rows.
    std::size_t size = 0;
};

// Fills b's class, width and string properties but not its values or dims, and builds the memory
// type in mt. HDF5 matches compound members by name, so a memory type with this one member moves
// that member alone.
bool member_type(hid_t file_type, const std::string& member, Blob& b, MemberType& mt) {
    const int idx = H5Tget_member_index(file_type, member.c_str());
    if (idx < 0) return false;
    H m{H5Tget_member_type(file_type, static_cast<unsigned>(idx)), H5Tclose};
    if (m < 0) return false;
    hid_t native = -1;
    switch (H5Tget_class(m)) {
        case H5T_INTEGER:
            b.cls = Cls::Int;
            b.wide = H5Tget_size(m) > 4;
            native = H5T_NATIVE_LLONG;
            mt.size = sizeof(long long);
            break;
        case H5T_FLOAT:
            b.cls = Cls::Float;
            b.wide = H5Tget_size(m) > 4;
            native = H5T_NATIVE_DOUBLE;
            mt.size = sizeof(double);
            break;
        case H5T_STRING:
            if (H5Tis_variable_str(m) > 0) return false;
            b.cls = Cls::String;
            b.strsize = H5Tget_size(m);
            b.pad = H5Tget_strpad(m);
            // A copy of its own, because m is closed when this method returns.
            mt.str.id = H5Tcopy(m);
            native = mt.str;
            mt.size = b.strsize;
            break;
        default:
            return false;
    }
    // The member sits at offset 0 and fills the whole type, so the values are packed: three
    // integers take 24 bytes, with element i at i * 8.
    mt.type.id = H5Tcreate(H5T_COMPOUND, mt.size);
    return mt.type >= 0 && H5Tinsert(mt.type, member.c_str(), 0, native) >= 0;
}

// Reads one member of a compound dataset (false: not a member of a handled type).
bool read_member(hid_t dset, const std::string& member, Blob& b) {
    H type{H5Dget_type(dset), H5Tclose};
    H space{H5Dget_space(dset), H5Sclose};
    if (type < 0 || space < 0 || H5Tget_class(type) != H5T_COMPOUND) return false;
    MemberType mt;
    if (!member_type(type, member, b, mt)) return false;
    const int rank = H5Sget_simple_extent_ndims(space);
    if (rank < 0) return false;
    b.dims.assign(static_cast<std::size_t>(rank), 0);
    if (rank > 0) H5Sget_simple_extent_dims(space, b.dims.data(), nullptr);
    const std::size_t n = b.count();
    // At least one byte is allocated, so the buffer exists even for a table without rows.
    std::vector<unsigned char> raw(std::max<std::size_t>(n * mt.size, 1), 0);
    if (n > 0 && H5Dread(dset, mt.type, H5S_ALL, H5S_ALL, H5P_DEFAULT, raw.data()) < 0) return false;
    b.num.clear();
    b.str.clear();
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char* at = raw.data() + i * mt.size;
        if (b.cls == Cls::Int) {
            long long v;
            // Copied out bytewise, since the buffer is plain bytes and strings in it may have any
            // stride.
            std::memcpy(&v, at, sizeof v);
            b.num.push_back(static_cast<double>(v));
        } else if (b.cls == Cls::Float) {
            double v;
            std::memcpy(&v, at, sizeof v);
            b.num.push_back(v);
        } else {
            std::string t(reinterpret_cast<const char*>(at), mt.size);
            b.str.push_back(t.substr(0, t.find('\0')));
        }
    }
    return true;
}

// Writes one member of a compound dataset back (the other members keep their values).
void write_member(hid_t dset, const std::string& member, const Blob& b) {
    // The buffer layout comes from the member's type in the file, but the branch below follows
    // b.cls. So b must come from read_member on the same member, with its class and count
    // unchanged.
    H type{H5Dget_type(dset), H5Tclose};
    Blob probe;
    MemberType mt;
    if (type < 0 || !member_type(type, member, probe, mt)) throw StaleMutation("HDF5: no member " + member);
    const std::size_t n = b.count();
    // Zero-filled first, so a text shorter than its slot ends in NULs.
    std::vector<unsigned char> raw(std::max<std::size_t>(n * mt.size, 1), 0);
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char* at = raw.data() + i * mt.size;
        if (b.cls == Cls::Int) {
            const long long v = std::isfinite(b.num[i]) ? static_cast<long long>(b.num[i]) : 0;
            std::memcpy(at, &v, sizeof v);
        } else if (b.cls == Cls::Float) {
            std::memcpy(at, &b.num[i], sizeof(double));
        } else {
            // The member's size is fixed by the table's type, unlike in write_blob, so a longer
            // text is cut: 40 characters going into a 16-byte member leave the first 16.
            std::memcpy(at, b.str[i].data(), std::min(b.str[i].size(), mt.size));
        }
    }
    if (n > 0 && H5Dwrite(dset, mt.type, H5S_ALL, H5S_ALL, H5P_DEFAULT, raw.data()) < 0)
        throw StaleMutation("HDF5: cannot write member " + member);
}

// The names of a compound dataset's members ({} for any other dataset).
std::vector<std::string> members_of(hid_t dset) {
    std::vector<std::string> out;
    H type{H5Dget_type(dset), H5Tclose};
    if (type < 0 || H5Tget_class(type) != H5T_COMPOUND) return out;
    const int n = H5Tget_nmembers(type);
    for (int k = 0; k < n; ++k) {
        char* name = H5Tget_member_name(type, static_cast<unsigned>(k));
        if (!name) continue;
        out.emplace_back(name);
        // The library allocated the name, so it must be released by the library's own call and
        // only after it was copied.
        H5free_memory(name);
    }
    return out;
}

// Callback of H5Aiterate2, with data pointing to the caller's vector. It returns 0 even when
// read_blob refuses the attribute, as any other value would end the iteration early.
herr_t collect_attr(hid_t loc, const char* name, const H5A_info_t*, void* data) {
    auto& out = *static_cast<std::vector<std::pair<std::string, Blob>>*>(data);
    H a{H5Aopen(loc, name, H5P_DEFAULT), H5Aclose};
    Blob b;
    if (a >= 0 && read_blob(a, true, b)) out.emplace_back(name, b);
    return 0;
}

std::vector<std::pair<std::string, Blob>> attributes_of(hid_t obj) {
    std::vector<std::pair<std::string, Blob>> out;
    hsize_t idx = 0;
    // Visiting by increasing name gives the same file the same list each time, which the seeded
    // draws rely on.
    H5Aiterate2(obj, H5_INDEX_NAME, H5_ITER_INC, &idx, collect_attr, &out);
    return out;
}

// Turns one object into targets. A plain dataset gives one entry; a compound one is refused by
// read_blob and gives one entry per readable member instead. Attributes are added for any object,
// the root group included, though the root itself can't be dropped and is left out.
void add_object(hid_t obj, const std::string& path, std::vector<Target>& out) {
    const H5I_type_t t = H5Iget_type(obj);
    if (t == H5I_DATASET) {
        Target d;
        d.path = path;
        if (read_blob(obj, false, d.blob)) out.push_back(d);
        for (const std::string& member : members_of(obj)) {
            Target c;
            c.path = path;
            c.member = member;
            if (read_member(obj, member, c.blob)) out.push_back(c);
        }
    } else if (t == H5I_GROUP && path != "/") {
        Target g;
        g.path = path;
        g.is_group = true;
        out.push_back(g);
    }
    for (auto& [name, blob] : attributes_of(obj)) {
        Target a;
        a.path = path;
        a.attr = name;
        a.blob = blob;
        out.push_back(a);
    }
}

// The name arrives relative to the root and without a leading slash, so one is put in front. A
// link that doesn't open, such as a dangling one, is passed over and the visit goes on.
herr_t visit_link(hid_t root, const char* name, const H5L_info_t*, void* data) {
    H obj{H5Oopen(root, name, H5P_DEFAULT), H5Oclose};
    if (obj >= 0) add_object(obj, std::string("/") + name, *static_cast<std::vector<Target>*>(data));
    return 0;
}

std::vector<Target> targets_of(hid_t file) {
    std::vector<Target> out;
    H root{H5Oopen(file, "/", H5P_DEFAULT), H5Oclose};
    // H5Lvisit reports links below its starting group but not the group itself, so the root's
    // attributes are collected separately.
    add_object(root, "/", out);
    H5Lvisit(file, H5_INDEX_NAME, H5_ITER_INC, visit_link, &out);
    return out;
}

// Draws among shapes close to the old one: flattened, scalar, one longer or shorter along a
// dimension, an extra dimension of 1, transposed. For {3, 4} they are {12}, {}, {4, 4}, {2, 4},
// {3, 5}, {3, 3}, {3, 4, 1} and {4, 3}.
std::vector<hsize_t> new_dims(const std::vector<hsize_t>& d, std::mt19937_64& rng) {
    if (d.empty()) {
        static const std::vector<std::vector<hsize_t>> c{{2}, {1}, {0}, {2, 2}};
        return c[pick(rng, c.size())];
    }
    std::vector<std::vector<hsize_t>> c;
    if (d.size() == 1) {
        c = {{d[0], 1}, {d[0] + 1}, {0}, {}};
        if (d[0] > 0) c.push_back({d[0] - 1});
    } else {
        hsize_t total = 1;
        for (hsize_t x : d) total *= x;
        c = {{total}, {}};
        for (std::size_t k = 0; k < d.size(); ++k) {
            auto up = d, down = d;
            ++up[k];
            c.push_back(up);
            // The dimensions are unsigned; taking 1 from 0 would wrap to a huge size.
            if (down[k] > 0) {
                --down[k];
                c.push_back(down);
            }
        }
        auto more = d;
        more.push_back(1);
        c.push_back(more);
        if (d.size() == 2 && d[0] != d[1]) c.push_back({d[1], d[0]});
    }
    return c[pick(rng, c.size())];
}

// Returns candidates as text, the form a mutation stores; strtod later reads "nan", "inf" and
// "1e+38" as numbers. An integer 5 gives, besides the fixed values, 6, 4 and -5.
std::vector<std::string> new_values(const Blob& b, std::size_t i) {
    if (b.cls == Cls::String) {
        const std::string& s = b.str[i];
        std::string lower = s;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return {"", "X", "???", s.size() > 1 ? s.substr(1) : "Y", lower, std::string(40, 'Z'), "-1", "nan"};
    }
    const double v = b.num[i];
    if (b.cls == Cls::Int)
        return {"0", "-1", "2147483647", "-2147483648", "100000000", num_text(b, v + 1), num_text(b, v - 1), num_text(b, -v)};
    return {"0", "-1", "nan", "inf", "-inf", "1e+38", num_text(b, -v), num_text(b, v + 1)};
}

// Opens the object the mutation names and reads the target (attribute or dataset).
Blob read_target(hid_t file, const Mutation& m, bool& is_attr) {
    // The keys choose the reader: "attr" first, then "member", otherwise the dataset itself. A
    // failure means that the file no longer fits the mutation and is thrown as StaleMutation.
    const std::string path = m.value("path", "");
    is_attr = m.contains("attr");
    H obj{need(H5Oopen(file, path.c_str(), H5P_DEFAULT), path), H5Oclose};
    Blob b;
    if (is_attr) {
        const std::string an = m.value("attr", "");
        H a{need(H5Aopen(obj, an.c_str(), H5P_DEFAULT), path + " @" + an), H5Aclose};
        if (!read_blob(a, true, b)) throw StaleMutation("HDF5: unhandled type of " + path + " @" + an);
    } else if (m.contains("member")) {
        if (!read_member(obj, m.value("member", ""), b))
            throw StaleMutation("HDF5: no member \"" + m.value("member", "") + "\" in " + path);
    } else {
        if (!read_blob(obj, false, b)) throw StaleMutation("HDF5: unhandled object " + path);
    }
    return b;
}

// Gives a compound dataset `rows` rows (its first dimension): the rows kept keep their
// bytes, new rows are zero; its attributes are written back.
void reshape_compound(hid_t file, const std::string& path, const std::vector<hsize_t>& dims) {
    // Attributes, type and rows are all taken into memory first, because the dataset can't be
    // reached by its path once it is unlinked.
    std::vector<std::pair<std::string, Blob>> attrs;
    H type{-1, H5Tclose};
    std::vector<unsigned char> raw;
    std::size_t old_n = 0;
    {
        H obj{need(H5Dopen2(file, path.c_str(), H5P_DEFAULT), path), H5Dclose};
        attrs = attributes_of(obj);
        type.id = H5Dget_type(obj);
        H space{H5Dget_space(obj), H5Sclose};
        const hssize_t n = H5Sget_simple_extent_npoints(space);
        old_n = n > 0 ? static_cast<std::size_t>(n) : 0;
        // Rows are read in the file's own type, so all members travel as raw bytes, including
        // those of types that read_member refuses.
        raw.assign(std::max<std::size_t>(old_n * H5Tget_size(type), 1), 0);
        if (old_n > 0 && H5Dread(obj, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, raw.data()) < 0)
            throw StaleMutation("HDF5: cannot read " + path);
    }
    std::size_t new_n = 1;
    for (hsize_t d : dims) new_n *= d;
    // Rows lie one after another, so resizing the bytes adds or cuts whole rows at the end. With
    // rows of 24 bytes, 10 rows are 240 bytes; 11 make 264 with the last 24 zero, and 9 make 216.
    raw.resize(std::max<std::size_t>(new_n * H5Tget_size(type), 1), 0);
    if (H5Ldelete(file, path.c_str(), H5P_DEFAULT) < 0) throw StaleMutation("HDF5: cannot unlink " + path);
    H space{dims.empty() ? H5Screate(H5S_SCALAR) : H5Screate_simple(static_cast<int>(dims.size()), dims.data(), nullptr),
            H5Sclose};
    H d{need(H5Dcreate2(file, path.c_str(), type, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT), "new dataset " + path),
        H5Dclose};
    if (new_n > 0 && H5Dwrite(d, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, raw.data()) < 0)
        throw StaleMutation("HDF5: cannot write dataset " + path);
    for (const auto& [name, ab] : attrs) write_blob(d, name, ab, true);
}

// Replaces the target by b: an attribute is deleted and written again; a dataset is
// unlinked and written again with its attributes.
void replace_target(hid_t file, const Mutation& m, const Blob& b, bool is_attr) {
    const std::string path = m.value("path", "");
    if (m.contains("member")) {
        // A member is overwritten in place: the table is not unlinked and its attributes need no
        // copying.
        H obj{need(H5Dopen2(file, path.c_str(), H5P_DEFAULT), path), H5Dclose};
        write_member(obj, m.value("member", ""), b);
        return;
    }
    if (is_attr) {
        H obj{need(H5Oopen(file, path.c_str(), H5P_DEFAULT), path), H5Oclose};
        const std::string an = m.value("attr", "");
        // The old attribute has to go first, since H5Acreate2 fails on a name that exists.
        H5Adelete(obj, an.c_str());
        write_blob(obj, an, b, true);
        return;
    }
    std::vector<std::pair<std::string, Blob>> attrs;
    {
        H obj{need(H5Oopen(file, path.c_str(), H5P_DEFAULT), path), H5Oclose};
        // Collected before the unlink below, and the handle is closed at the end of this block.
        attrs = attributes_of(obj);
    }
    if (H5Ldelete(file, path.c_str(), H5P_DEFAULT) < 0) throw StaleMutation("HDF5: cannot unlink " + path);
    write_blob(file, path, b, false);
    // write_blob closed its handle to the new dataset, so it is opened again to take the
    // attributes.
    H obj{need(H5Oopen(file, path.c_str(), H5P_DEFAULT), path), H5Oclose};
    for (const auto& [name, ab] : attrs) write_blob(obj, name, ab, true);
}

Cls cls_of(const std::string& s) {
    if (s == "int") return Cls::Int;
    if (s == "float") return Cls::Float;
    if (s == "string") return Cls::String;
    throw StaleMutation("unknown type class \"" + s + "\"");
}

// Callers declare it before any object handle, so that destruction in reverse order closes the
// objects first and the file last.
struct File {
    hid_t id;
    File(const std::string& path, unsigned mode) {
        // Failed opens are expected here and become exceptions, so HDF5's automatic printing of
        // its error stack is switched off.
        H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
        // When the open fails, need throws out of the constructor and the destructor doesn't run,
        // so no invalid id is closed.
        id = need(H5Fopen(path.c_str(), mode, H5P_DEFAULT), path);
    }
    ~File() { H5Fclose(id); }
};

}  // namespace

// The values an index element can go wrong by.
std::vector<std::string> index_values(const Blob& b, std::size_t i) {
    // b must hold numbers and at least one element: i indexes num, and the row arithmetic below
    // takes remainders by n.
    const double v = b.num[i];
    double largest = 0.0;
    // The search starts from 0, so a table of only negative values offers 1 as "one past the
    // largest".
    for (double x : b.num) largest = std::max(largest, x);
    // the same column of the row before and of the row after: a start row or count that
    // points at another row's entries (a table of one column: the element before, after)
    const std::size_t n = b.count(), cols = b.dims.size() > 1 ? n / std::max<std::size_t>(b.dims[0], 1) : 1;
    // Both wrap around the table. With dims {4, 3}, n is 12 and cols 3: element 1 has element 10
    // (last row) before it and element 4 after it. In a table of one row, both are the element
    // itself.
    const double before = b.num[(i + n - cols % n) % n], after = b.num[(i + cols) % n];
    return {"0",
            num_text(b, before),
            num_text(b, after),
            "-1",
            num_text(b, v + 1),
            num_text(b, v - 1),
            num_text(b, -v),
            num_text(b, largest + 1),                                  // one past the largest index
            std::to_string(static_cast<long long>(b.dims.empty() ? 1 : b.dims[0])),   // the row count
            "2147483647",
            "-2147483648",
            "100000000"};
}

// The targets whose integer elements are drawn as indices: integer datasets, integer
// members of compound datasets, integer attributes of more than one value.
bool is_index_target(const Target& t) {
    // The group test must stay, as a group's default Blob looks like an Int with one element.
    if (t.is_group || t.blob.cls != Cls::Int || t.blob.count() == 0) return false;
    return t.attr.empty() || t.blob.count() > 1;
}

// Whether the target lies in one of the objects named (a path prefix, or "path@attr").
bool is_named(const Target& t, const std::vector<std::string>& named) {
    // A plain entry matches the object, all below it, and their attributes and members. The
    // character after the prefix must be a slash, so "/A/B" takes "/A/B/C" but not "/A/Bx". An
    // entry with "@" matches that single attribute only.
    for (const std::string& p : named) {
        const std::size_t at = p.find('@');
        if (at != std::string::npos) {
            if (t.path == p.substr(0, at) && t.attr == p.substr(at + 1)) return true;
        } else if (t.path.compare(0, p.size(), p) == 0 && (t.path.size() == p.size() || t.path[p.size()] == '/')) {
            return true;
        }
    }
    return false;
}

bool hdf_has(const std::string& file, const std::string& object_path) {
    File f(file, H5F_ACC_RDONLY);
    // every link on the way must exist for H5Lexists to answer
    std::size_t at = 0;
    // The search starts behind the leading slash: for "/A/B/C" it asks for "/A", then "/A/B", and
    // the return line asks for the full path.
    while ((at = object_path.find('/', at + 1)) != std::string::npos)
        if (H5Lexists(f.id, object_path.substr(0, at).c_str(), H5P_DEFAULT) <= 0) return false;
    return H5Lexists(f.id, object_path.c_str(), H5P_DEFAULT) > 0;
}

// Draws a target, then an operation, then its details. The sequence of draws fixes the result for
// a given seed, so adding, removing or reordering a pick changes which mutation a seed stands for.
// The file is only read.
Mutation random_hdf_mutation(const std::string& path, std::mt19937_64& rng, const std::vector<std::string>& named) {
    File f(path, H5F_ACC_RDONLY);
    std::vector<Target> targets = targets_of(f.id);
    if (!named.empty()) std::erase_if(targets, [&](const Target& t) { return !is_named(t, named); });
    if (targets.empty()) throw StaleMutation("no object to mutate in " + path);
    std::vector<std::size_t> index_targets;
    for (std::size_t k = 0; k < targets.size(); ++k)
        if (is_index_target(targets[k])) index_targets.push_back(k);
    // Without index targets the && stops before the pick, so no draw is used up.
    const bool as_index = !index_targets.empty() && pick(rng, 2) == 0;
    const Target& t = targets[as_index ? index_targets[pick(rng, index_targets.size())] : pick(rng, targets.size())];
    Mutation m;
    m["path"] = t.path;
    if (!t.attr.empty()) m["attr"] = t.attr;
    // An index draw gets 100, beyond every band below, and so ends in "set". Otherwise r below 15
    // drops, 15 to 34 reshapes, 35 to 54 changes the type and the rest sets a value; for a
    // compound member the type band also sets a value.
    const std::size_t r = as_index ? 100 : pick(rng, 100);
    const std::size_t n = t.blob.count();
    const bool is_member = !t.member.empty();
    if (t.is_group || r < 15) {
        m["op"] = "drop";
        // Dropping through a member removes the whole table, so no "member" is recorded and "was"
        // says "compound".
        m["was"] = t.is_group ? "group" : is_member ? "compound" : cls_name(t.blob.cls);
    } else if (r < 35 && !(is_member && t.blob.dims.size() != 1)) {
        m["op"] = "shape";
        if (is_member) {
            const hsize_t rows = t.blob.dims[0];
            // The row count belongs to the whole table, so the mutation names the table alone; the
            // "compound" flag tells apply_hdf_mutation to go by rows.
            std::vector<std::vector<hsize_t>> c{{rows + 1}, {0}};
            if (rows > 0) c.push_back({rows - 1});
            m["dims"] = c[pick(rng, c.size())];
            m["compound"] = true;
        } else {
            m["dims"] = new_dims(t.blob.dims, rng);
        }
        // Recorded so that the mutation is refused on a file whose shape is no longer this one.
        m["was"] = t.blob.dims;
    } else if ((r < 55 && !is_member) || n == 0) {
        if (is_member) {   // a compound table without rows: only its presence can change
            m["op"] = "drop";
            m["was"] = "compound";
            return m;
        }
        const Cls to[] = {Cls::Int, Cls::Float, Cls::String};
        Cls c = t.blob.cls;
        while (c == t.blob.cls) c = to[pick(rng, 3)];
        m["op"] = "type";
        m["to"] = cls_name(c);
        m["was"] = cls_name(t.blob.cls);
    } else {
        if (is_member) m["member"] = t.member;
        const std::size_t i = pick(rng, n);
        const std::string was = element_text(t.blob, i);
        std::vector<std::string> vals = as_index ? index_values(t.blob, i) : new_values(t.blob, i);
        std::string v = was;
        // Draws again while the text equals the old one, since that would change nothing; the
        // limit of 20 tries guarantees an end.
        for (int k = 0; k < 20 && v == was; ++k) v = vals[pick(rng, vals.size())];
        m["op"] = "set";
        m["index"] = i;
        m["value"] = v;
        m["was"] = was;
    }
    return m;
}

// Works on the file in place. For "set", "shape" and "type" the recorded "was" is compared with
// the file before anything is written, so a mismatch throws with the contents still untouched.
void apply_hdf_mutation(const std::string& path, const Mutation& m) {
    File f(path, H5F_ACC_RDWR);
    const std::string op = m.value("op", "");
    const std::string obj_path = m.value("path", "");
    if (op == "shape" && m.value("compound", false)) {
        {
            // Handled ahead of read_target, which would refuse a compound dataset without a
            // "member". The block closes the dataset before reshape_compound unlinks it.
            H obj{need(H5Dopen2(f.id, obj_path.c_str(), H5P_DEFAULT), obj_path), H5Dclose};
            H space{H5Dget_space(obj), H5Sclose};
            std::vector<hsize_t> dims(static_cast<std::size_t>(std::max(H5Sget_simple_extent_ndims(space), 0)));
            if (!dims.empty()) H5Sget_simple_extent_dims(space, dims.data(), nullptr);
            if (m["was"] != nlohmann::json(dims)) throw StaleMutation("HDF5: shape changed: " + m.dump());
        }
        reshape_compound(f.id, obj_path, m["dims"].get<std::vector<hsize_t>>());
        return;
    }
    if (op == "drop") {
        if (m.contains("attr")) {
            // Only the attribute goes; the object that carries it stays.
            H obj{need(H5Oopen(f.id, obj_path.c_str(), H5P_DEFAULT), obj_path), H5Oclose};
            if (H5Adelete(obj, m.value("attr", "").c_str()) < 0) throw StaleMutation("HDF5: no attribute " + m.dump());
        } else if (H5Ldelete(f.id, obj_path.c_str(), H5P_DEFAULT) < 0) {
            throw StaleMutation("HDF5: no object " + obj_path);
        }
        return;
    }
    bool is_attr = false;
    Blob b = read_target(f.id, m, is_attr);
    if (op == "set") {
        const std::size_t i = m.value("index", std::size_t{0});
        // The range test comes first and guards the element access after it.
        if (i >= b.count() || element_text(b, i) != m.value("was", ""))
            throw StaleMutation("HDF5: element changed: " + m.dump());
        const std::string v = m.value("value", "");
        if (b.cls == Cls::String) b.str[i] = v;
        else b.num[i] = std::strtod(v.c_str(), nullptr);
    } else if (op == "shape") {
        if (m["was"] != nlohmann::json(b.dims)) throw StaleMutation("HDF5: shape changed: " + m.dump());
        // The flat sequence is kept, not the rows: {2, 3} to {2, 4} leaves six old values followed
        // by two zeros, so the second row now starts with old element 4. A smaller count cuts the
        // end.
        b.dims = m["dims"].get<std::vector<hsize_t>>();
        const std::size_t n = b.count();
        if (b.cls == Cls::String) b.str.resize(n);
        else b.num.resize(n, 0.0);
    } else if (op == "type") {
        if (m.value("was", "") != cls_name(b.cls)) throw StaleMutation("HDF5: type changed: " + m.dump());
        const Cls to = cls_of(m.value("to", ""));
        if (b.cls == Cls::String) {
            b.num.clear();
            // strtod reads as far as the text is a number: "12 ft" gives 12, "abc" gives 0. For an
            // Int target the fraction is cut off when write_blob converts, and as wide is still
            // false for strings, the result is 32-bit.
            for (const std::string& s : b.str) b.num.push_back(std::strtod(s.c_str(), nullptr));
        } else if (to == Cls::String) {
            b.str.clear();
            // num_text formats by b.cls, so the class may be switched only after this loop.
            for (double v : b.num) b.str.push_back(num_text(b, v));
            // Just a floor; write_blob widens it to the longest number text.
            b.strsize = 1;
        } else if (to == Cls::Int) {
            // Cuts toward zero, so -2.7 becomes -2. The width carries over: a 64-bit real turns
            // into a 64-bit integer.
            for (double& v : b.num) v = std::isfinite(v) ? std::trunc(v) : 0.0;
        }
        b.cls = to;
    } else {
        throw StaleMutation("unknown HDF5 op \"" + op + "\"");
    }
    replace_target(f.id, m, b, is_attr);
}

}  // namespace wep::mutate
