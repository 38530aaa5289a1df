// Reading side of the HDF5 access layer and the HDF5 failure exit.
#include "input/hdf_read.h"

#include <algorithm>
#include <cstring>

#include <limits>
#include <type_traits>

#include "core/run_stop.h"
#include "core/text.h"
#include "services/host_protocol.h"
#include "services/mod_writ.h"
#include "state/mod_hdf.h"
#include "state/scratch.h"

namespace wep {

namespace {

// Names may come blank-padded, and a string_view need not end in a NUL. The returned std::string
// solves both: the trailing blanks are gone, and c_str() gives the terminated name that the HDF5
// calls take.
std::string cname(std::string_view name) { return rtrim(name); }

// Closes an identifier when it is open; keeps the status of the call before it.
void close_attr(hid_t a) {
    // open_attr_if_present returns 0 for an absent attribute and a negative value for a failed
    // open, so both pass through here without a close.
    if (a > 0) H5Aclose(a);
}

// Takes 64 bits so that an identifier (hid_t), a three-way answer (htri_t) and a plain status
// (herr_t) all fit without losing their sign. A positive answer or a valid identifier becomes 0,
// so hdf_error holds no "yes" and no identifier.
int32_t status_of(int64_t s) { return s < 0 ? -1 : 0; }

// Opens attribute `name` of obj when it exists: the identifier, 0 when absent, negative
// on a failed test or open.
hid_t open_attr_if_present(hid_t obj, std::string_view name) {
    const std::string n = cname(name);
    // The "." makes the test apply to obj itself. The test comes before the open so that an absent
    // attribute, which callers may accept, stays distinct from a failure: it returns 0 and leaves
    // hdf_error at 0.
    const htri_t e = H5Aexists_by_name(obj, ".", n.c_str(), H5P_DEFAULT);
    mod_hdf::hdf_error = status_of(e);
    if (e <= 0) return e < 0 ? -1 : 0;
    const hid_t a = H5Aopen_by_name(obj, ".", n.c_str(), H5P_DEFAULT, H5P_DEFAULT);
    mod_hdf::hdf_error = status_of(a);
    return a;
}

// What an object holds, for messages: "an integer", "a real", "a text of 5 characters".
std::string kind_text(hid_t t) {
    switch (H5Tget_class(t)) {
        case H5T_INTEGER: return "an integer";
        case H5T_FLOAT: return "a real";
        case H5T_STRING:
            if (H5Tis_variable_str(t) > 0) return "a variable-length text";
            return "a text of " + std::to_string(H5Tget_size(t)) + " characters";
        case H5T_COMPOUND: return "a compound record";
        case H5T_ARRAY: return "an array type";
        case H5T_ENUM: return "an enumeration";
        default: return "a value of another type";
    }
}

// Shape of a dataspace for messages: "a single value", "[3]", "[4][2]".
std::string shape_text(hid_t space) {
    // Scalar and null dataspaces are sorted out before the rank is asked for, because both report
    // rank 0 and could not be told apart from it.
    if (H5Sget_simple_extent_type(space) == H5S_SCALAR) return "a single value";
    if (H5Sget_simple_extent_type(space) == H5S_NULL) return "no value (empty dataspace)";
    const int rank = H5Sget_simple_extent_ndims(space);
    if (rank < 0) return "an unreadable shape";
    std::vector<hsize_t> dims(static_cast<std::size_t>(rank));
    if (rank > 0) H5Sget_simple_extent_dims(space, dims.data(), nullptr);
    std::string s;
    for (hsize_t d : dims) s += "[" + std::to_string(d) + "]";
    return rank == 0 ? "a single value" : "shape " + s;
}

// Why attribute a cannot be read as one value of class cls; empty when it can.
std::string single_value_fault(hid_t a, H5T_class_t cls, const char* expected) {
    // Only the class is compared, not the size or byte order, which H5Aread converts to the memory
    // type. The result is a text without the attribute's name; callers that report it put the
    // label in front.
    const hid_t t = H5Aget_type(a);
    const hid_t sp = H5Aget_space(a);
    std::string fault;
    if (t < 0 || sp < 0) {
        fault = "its type or shape cannot be read";
    } else {
        const hssize_t n = H5Sget_simple_extent_npoints(sp);
        // One element is what counts, not the rank: a scalar passes, and so do arrays of shape [1]
        // or [1][1]. An array of shape [3] has three points and is refused.
        const bool one = n == 1 && H5Sget_simple_extent_type(sp) != H5S_NULL;
        if (H5Tget_class(t) != cls || !one)
            fault = std::string("expected ") + expected + ", found " + kind_text(t) + " with " + shape_text(sp);
    }
    if (t >= 0) H5Tclose(t);
    if (sp >= 0) H5Sclose(sp);
    return fault;
}

// The text of attribute a, which holds one text of fixed or variable length; false
// when it cannot be read. The text ends at its first NUL; trailing blanks are kept.
bool read_text_value(hid_t a, std::string& out, std::size_t& stored_size) {
    // out and stored_size are set only when the read succeeds. The two branches differ in who owns
    // the characters: the library allocates a variable-length text, while a fixed-length one goes
    // into a local buffer.
    const hid_t ft = H5Aget_type(a);
    if (ft < 0) return false;
    bool ok = false;
    if (H5Tis_variable_str(ft) > 0) {
        const hid_t mt = H5Tcopy(H5T_C_S1);
        char* p = nullptr;
        ok = mt >= 0 && H5Tset_size(mt, H5T_VARIABLE) >= 0 && H5Aread(a, mt, &p) >= 0;
        if (ok) {
            // A variable-length text that was never given a value can come back as a null pointer;
            // it counts as an empty text, not as a failure.
            out = p ? std::string(p) : std::string();
            stored_size = out.size();
        }
        // The library allocated these characters, so they go back through its own release function
        // and not through free or delete.
        if (p) H5free_memory(p);
        if (mt >= 0) H5Tclose(mt);
    } else {
        // read in the stored type itself: no conversion drops a character of a full text
        const std::size_t size = H5Tget_size(ft);
        const hid_t mt = H5Tcopy(ft);
        ok = size > 0 && mt >= 0;
        if (ok) {
            // The extra byte stays NUL, so strlen stops inside the buffer even when the text fills
            // its declared length. A stored "ABCDE" of size 5 has no terminator of its own; in the
            // 6-byte buffer it ends at index 5.
            std::vector<char> buf(size + 1, '\0');
            ok = H5Aread(a, mt, buf.data()) >= 0;
            if (ok) {
                out.assign(buf.data(), std::strlen(buf.data()));
                // For a fixed-length text this is the declared size, not the length of the text
                // found: "True" in a 16-character attribute gives out of length 4 and stored_size
                // 16. For a variable-length text the two are equal.
                stored_size = size;
            }
        }
        if (mt >= 0) H5Tclose(mt);
    }
    H5Tclose(ft);
    return ok;
}

// Memory compound type of one member `member` of type t at offset 0.
hid_t one_member_type(std::string_view member, hid_t t, std::size_t size) {
    // H5Dread pairs compound members by name, so a memory type with one member picks out one
    // column of the table. The caller closes the returned type and still owns t, since H5Tinsert
    // copies the member type.
    const hid_t c = H5Tcreate(H5T_COMPOUND, size);
    if (c < 0) return c;
    if (H5Tinsert(c, cname(member).c_str(), 0, t) < 0) {
        // The half-built compound is closed here because the caller receives only -1 and has no
        // identifier to close.
        H5Tclose(c);
        return -1;
    }
    return c;
}

}  // namespace

[[noreturn]] void hdf_fail(std::string_view routine) {
    // The message goes into the shared line buffer first, is then written out, and only after that
    // is the run marked as finished. The throw comes last because nothing after it runs.
    mod_wrt_hdf::line(1) = "HDF_ERROR trying to use HDF output file";
    mod_wrt_hdf::line(2) = "Subroutine " + upper(rtrim(routine));
    mod_wrt_hdf::mwr_l_all(2);
    wepappfinished(false, std::string(64, ' '));
    throw RunStop(1, "HDF5 failure in " + upper(rtrim(routine)));
}

[[noreturn]] void hdf_fail(std::string_view routine, const std::string& what) {
    mod_wrt_hdf::line(1) = "HDF_ERROR trying to use HDF output file";
    mod_wrt_hdf::line(2) = "Subroutine " + upper(rtrim(routine));
    // the detail in lines of the buffer's width
    const std::string text = blank_controls(what);
    int k = 2;
    for (std::size_t at = 0; at < text.size() && k < mod_wrt_hdf::num_lines; at += mod_wrt_hdf::line_len)
        mod_wrt_hdf::line(++k) = text.substr(at, mod_wrt_hdf::line_len);
    mod_wrt_hdf::mwr_l_all(k);
    wepappfinished(false, std::string(64, ' '));
    throw RunStop(1, "HDF5 failure in " + upper(rtrim(routine)) + ": " + text);
}

void hdf_check(int64_t status, std::string_view routine) {
    // hdf_error is set before the failure exit, so it already shows -1 when hdf_fail reports and
    // throws. On success it is reset to 0, which clears an earlier error.
    mod_hdf::hdf_error = status_of(status);
    if (status < 0) hdf_fail(routine);
}

// With no handler set, the library stops printing its error stack by itself. Failures then show
// only in return values, so each call's status has to be tested.
void hdf_quiet_errors() { H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr); }

int hdf_link_exists(hid_t loc, std::string_view name) {
    // This tests the link, not the object behind it: a soft link whose target is gone still counts
    // as present. In a path such as "a/b" a missing "a" makes the call fail, which gives -1 and
    // not 0.
    const htri_t e = H5Lexists(loc, cname(name).c_str(), H5P_DEFAULT);
    mod_hdf::hdf_error = status_of(e);
    return e < 0 ? -1 : (e > 0 ? 1 : 0);
}

int hdf_attr_exists(hid_t obj, std::string_view name) {
    const htri_t e = H5Aexists_by_name(obj, ".", cname(name).c_str(), H5P_DEFAULT);
    mod_hdf::hdf_error = status_of(e);
    return e < 0 ? -1 : (e > 0 ? 1 : 0);
}

// Returns the declared size of a fixed-length text and the actual length of a variable-length one;
// the latter is known only after reading, hence the full read. Absent, wrong class, more than one
// value and unreadable all give -1.
long hdf_attr_string_size(hid_t obj, std::string_view name) {
    const hid_t a = open_attr_if_present(obj, name);
    if (a <= 0) {
        // Absence leaves hdf_error at 0 in open_attr_if_present. Here a missing attribute counts
        // as an error, so the code is set again.
        mod_hdf::hdf_error = -1;
        return -1;
    }
    long size = -1;
    std::string text;
    std::size_t stored = 0;
    if (single_value_fault(a, H5T_STRING, "a text").empty() && read_text_value(a, text, stored))
        size = static_cast<long>(stored);
    close_attr(a);
    mod_hdf::hdf_error = size < 0 ? -1 : 0;
    return size;
}

namespace {
// One value of class cls read as memory type mt into value; false when absent, of
// another shape or class, or unreadable.
bool read_one(hid_t obj, std::string_view name, H5T_class_t cls, hid_t mt, void* value) {
    // The caller must pass a value buffer that matches mt in size, because H5Aread writes through
    // the untyped pointer. The reason for a refusal is dropped; callers that need it use
    // scalar_or_fail first.
    const hid_t a = open_attr_if_present(obj, name);
    if (a <= 0) {
        mod_hdf::hdf_error = -1;
        return false;
    }
    const bool ok = single_value_fault(a, cls, "one value").empty() && H5Aread(a, mt, value) >= 0;
    close_attr(a);
    mod_hdf::hdf_error = ok ? 0 : -1;
    return ok;
}
}  // namespace

bool hdf_attr_read_int(hid_t obj, std::string_view name, int32_t& value) {
    // Reading into a local leaves the caller's value untouched on failure, so a default set
    // beforehand survives. hdf_attr_read_real and hdf_attr_read_text keep the same rule.
    int32_t v = 0;
    if (!read_one(obj, name, H5T_INTEGER, H5T_NATIVE_INT32, &v)) return false;
    value = v;
    return true;
}

bool hdf_attr_read_real(hid_t obj, std::string_view name, float& value) {
    float v = 0.0f;
    // The stored class must be a real: an attribute holding the integer 5 is refused, not
    // converted to 5.0.
    if (!read_one(obj, name, H5T_FLOAT, H5T_NATIVE_FLOAT, &v)) return false;
    value = v;
    return true;
}

bool hdf_attr_read_text(hid_t obj, std::string_view name, std::string& value) {
    const hid_t a = open_attr_if_present(obj, name);
    if (a <= 0) {
        mod_hdf::hdf_error = -1;
        return false;
    }
    std::string text;
    std::size_t stored = 0;
    const bool ok = single_value_fault(a, H5T_STRING, "a text").empty() && read_text_value(a, text, stored);
    close_attr(a);
    mod_hdf::hdf_error = ok ? 0 : -1;
    if (ok) value = text;
    return ok;
}

namespace {
// The checked single-value read of the scalar readers below: absent gives false; any
// other failure ends in the HDF5 failure report of `routine`, naming the attribute.
bool scalar_or_fail(hid_t obj, std::string_view name, H5T_class_t cls, const char* expected, std::string_view routine) {
    // The attribute is only checked here and closed again; the scalar readers then open it a
    // second time through the hdf_attr_read_ functions. The check comes first because those
    // functions return a bare false, which could not separate an absent attribute from a malformed
    // one.
    const hid_t a = open_attr_if_present(obj, name);
    if (a == 0) return false;
    if (a < 0) hdf_fail(routine, hdf_attr_label(obj, name) + " cannot be opened");
    const std::string fault = single_value_fault(a, cls, expected);
    // The identifier is a plain hid_t, so it has to be closed before hdf_fail, which leaves by an
    // exception and would skip a later close.
    close_attr(a);
    if (!fault.empty()) hdf_fail(routine, hdf_attr_label(obj, name) + ": " + fault);
    return true;
}
}  // namespace

std::string hdf_attri_scalar_ch_read(hid_t obj, std::string_view name, std::size_t len) {
    constexpr std::string_view routine = "hdf_attri_scalar_ch_read";
    // An absent attribute is no error in these scalar readers: the text reader answers with len
    // blanks, the integer reader with -9999 and the real reader with `undefined`. A caller that
    // must tell absence from such a stored value has to ask hdf_attr_exists.
    if (!scalar_or_fail(obj, name, H5T_STRING, "a text", routine)) return std::string(len, ' ');
    std::string text;
    if (!hdf_attr_read_text(obj, name, text)) hdf_fail(routine, hdf_attr_label(obj, name) + " cannot be read");
    return fit(text, len);
}

int32_t hdf_attri_scalar_i_read(hid_t obj, std::string_view name) {
    constexpr std::string_view routine = "hdf_attri_scalar_i_read";
    if (!scalar_or_fail(obj, name, H5T_INTEGER, "a single integer", routine)) return -9999;
    int32_t v = 0;
    if (!hdf_attr_read_int(obj, name, v)) hdf_fail(routine, hdf_attr_label(obj, name) + " cannot be read");
    return v;
}

float hdf_attri_scalar_r_read(hid_t obj, std::string_view name) {
    constexpr std::string_view routine = "hdf_attri_scalar_r_read";
    if (!scalar_or_fail(obj, name, H5T_FLOAT, "a single real", routine)) return undefined;
    float v = 0.0f;
    if (!hdf_attr_read_real(obj, name, v)) hdf_fail(routine, hdf_attr_label(obj, name) + " cannot be read");
    return v;
}

namespace {

// Checks that dset is a one-dimensional compound table with a field `member` whose
// class is one of `classes` and at least n rows; any fault ends in the report of
// `routine`, naming the dataset and the field.
void check_member(hid_t dset, std::string_view member, std::initializer_list<H5T_class_t> classes, int32_t n,
                  std::string_view routine) {
    // The label is built first because each failure below uses it. The checks run from the outside
    // in: compound type, field name, field class, then shape and row count, so the message names
    // the first thing that does not fit.
    const std::string where = hdf_dataset_label(dset) + " field \"" + blank_controls(cname(member)) + "\"";
    const HdfId ft(H5Dget_type(dset));
    if (ft < 0) hdf_fail(routine, where + ": the type cannot be read");
    if (H5Tget_class(ft) != H5T_COMPOUND) hdf_fail(routine, where + ": expected a compound table, found " + kind_text(ft));
    // The library leaves a memory member without a namesake in the file type unread;
    // a name the table does not have is an error here.
    const int idx = H5Tget_member_index(ft, cname(member).c_str());
    if (idx < 0) hdf_fail(routine, where + ": the table has no such field");
    const HdfId mt(H5Tget_member_type(ft, static_cast<unsigned>(idx)));
    bool class_ok = false;
    // The number readers pass both integer and real here, and H5Dread converts between them, so a
    // column of whole numbers can be read as reals. The first class in the list only selects the
    // wording of the message.
    for (H5T_class_t c : classes) class_ok = class_ok || (mt >= 0 && H5Tget_class(mt) == c);
    // A variable-length text has the class H5T_STRING as well, but its rows hold references and
    // not characters, so it needs this separate test.
    if (!class_ok || (mt >= 0 && H5Tget_class(mt) == H5T_STRING && H5Tis_variable_str(mt) > 0))
        hdf_fail(routine, where + ": found " + (mt >= 0 ? kind_text(mt) : std::string("an unreadable type")) +
                              ", expected " + (*classes.begin() == H5T_STRING ? "a fixed-length text" : "a number"));
    const HdfId fspace(H5Dget_space(dset));
    if (fspace < 0) hdf_fail(routine, where + ": the shape cannot be read");
    if (H5Sget_simple_extent_ndims(fspace) != 1)
        hdf_fail(routine, where + ": expected a one-dimensional table, found " + shape_text(fspace));
    const hssize_t rows = H5Sget_simple_extent_npoints(fspace);
    // More rows than needed are fine, since read_member selects only the first n: with n = 12 a
    // table of 15 rows passes and one of 10 fails. With n = 0 any one-dimensional table passes,
    // which hdf_get_compound_string_len uses to check a field alone.
    if (rows < n)
        hdf_fail(routine, where + ": " + std::to_string(n) + " rows needed, the table has " + std::to_string(rows));
}

// Reads the field `member` of the first n rows of dset into values through a one-member
// compound of type t (element size `size`); check_member has passed.
void read_member(hid_t dset, std::string_view member, hid_t t, std::size_t size, void* values, int32_t n,
                 std::string_view routine) {
    const HdfId fspace(H5Dget_space(dset));
    // Select the first n elements of the (1-D) dataset; the memory space holds n.
    hsize_t start[1] = {0}, count[1] = {static_cast<hsize_t>(n)};
    // The file selection and the memory space must have the same number of elements, n in both, or
    // H5Dread refuses the transfer. The status is carried in e, so any failed step skips the read
    // and ends in the one report below.
    herr_t e = fspace < 0 ? -1 : H5Sselect_hyperslab(fspace, H5S_SELECT_SET, start, nullptr, count, nullptr);
    const HdfId mspace(H5Screate_simple(1, count, nullptr));
    // The compound has nothing but this member at offset 0 and is exactly `size` bytes long, so
    // the rows land back to back. That is why a plain array of n values can receive them; it must
    // have room for n * size bytes.
    const HdfId c(one_member_type(member, t, size));
    if (e >= 0) e = (mspace < 0 || c < 0) ? -1 : H5Dread(dset, c, mspace, fspace, H5P_DEFAULT, values);
    mod_hdf::hdf_error = status_of(e);
    if (e < 0)
        hdf_fail(routine, hdf_dataset_label(dset) + " field \"" + blank_controls(cname(member)) + "\" cannot be read");
}

}  // namespace

void hdf_read_compound_integer(hid_t dset, std::string_view member, int32_t* values, int32_t n) {
    constexpr std::string_view routine = "hdf_read_compound_integer";
    // A count of zero or less returns before the dataset is touched: values stays as it was, and
    // hdf_error keeps the status of an earlier call.
    if (n <= 0) return;
    check_member(dset, member, {H5T_INTEGER, H5T_FLOAT}, n, routine);
    read_member(dset, member, H5T_NATIVE_INT32, sizeof(int32_t), values, n, routine);
}

void hdf_read_compound_real(hid_t dset, std::string_view member, float* values, int32_t n) {
    constexpr std::string_view routine = "hdf_read_compound_real";
    if (n <= 0) return;
    check_member(dset, member, {H5T_FLOAT, H5T_INTEGER}, n, routine);
    read_member(dset, member, H5T_NATIVE_FLOAT, sizeof(float), values, n, routine);
}

std::vector<std::string> hdf_read_compound_string(hid_t dset, std::string_view member, int32_t n, int32_t len) {
    constexpr std::string_view routine = "hdf_read_compound_string";
    const std::string where = hdf_dataset_label(dset) + " field \"" + blank_controls(cname(member)) + "\"";
    // The length is checked before the row count, so a length below 1 stops the run even when no
    // rows are asked for.
    if (len < 1) hdf_fail(routine, where + ": text length " + std::to_string(len) + ", at least 1 needed");
    std::vector<std::string> out;
    if (n <= 0) return out;
    // the rows are checked against the table before the buffer is sized by them
    check_member(dset, member, {H5T_STRING}, n, routine);
    const HdfId st(H5Tcopy(H5T_C_S1));
    // Null padding lets a text use all len characters. The default of H5T_C_S1 is null-terminated
    // and keeps the last position for the NUL: with len 5, "ABCDE" would come back as "ABCD".
    if (st < 0 || H5Tset_size(st, static_cast<std::size_t>(len)) < 0 || H5Tset_strpad(st, H5T_STR_NULLPAD) < 0)
        hdf_fail(routine, where + ": no text type of " + std::to_string(len) + " characters");
    // Both factors are widened before multiplying: 100000 rows of 40000 characters need 4000000000
    // bytes, more than an int32_t can hold.
    std::vector<char> buf(static_cast<std::size_t>(n) * static_cast<std::size_t>(len), '\0');
    read_member(dset, member, st, static_cast<std::size_t>(len), buf.data(), n, routine);
    out.reserve(static_cast<std::size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        // Rows sit len bytes apart with no terminator between them, so the string is built with an
        // explicit length; without it a full text would run on into the next row.
        std::string s(buf.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(len),
                      static_cast<std::size_t>(len));
        // The padding turns into blanks, so each returned text is exactly len characters long:
        // with len 4, "AB" followed by two NULs becomes "AB" and two blanks.
        for (char& c : s)
            if (c == '\0') c = ' ';
        out.push_back(s);
    }
    return out;
}

int32_t hdf_get_compound_string_len(hid_t dset, std::string_view member) {
    constexpr std::string_view routine = "hdf_get_compound_string_len";
    // Asks for 0 rows because only the field matters, so an empty table is accepted too. After
    // this check the field is known to exist, and the index looked up again below is not negative.
    check_member(dset, member, {H5T_STRING}, 0, routine);
    const HdfId t(H5Dget_type(dset));
    const HdfId mt(H5Tget_member_type(t, static_cast<unsigned>(H5Tget_member_index(t, cname(member).c_str()))));
    // A type that cannot be opened gives size 0 and so falls into the same report as an impossible
    // length.
    const std::size_t size = mt >= 0 ? H5Tget_size(mt) : 0;
    if (size == 0 || size > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
        hdf_fail(routine, hdf_dataset_label(dset) + " field \"" + blank_controls(cname(member)) +
                              "\": text length " + std::to_string(size));
    mod_hdf::hdf_error = 0;
    return static_cast<int32_t>(size);
}

// An empty result has two meanings: a dataspace of rank 0, or a failure. Only hdf_error tells them
// apart, so a caller that cares must read it before the next HDF5 call overwrites it.
std::vector<hsize_t> hdf_dataset_dims(hid_t dset) {
    const hid_t s = H5Dget_space(dset);
    mod_hdf::hdf_error = status_of(s);
    if (s < 0) return {};
    const int rank = H5Sget_simple_extent_ndims(s);
    std::vector<hsize_t> dims(static_cast<std::size_t>(std::max(rank, 0)));
    // For rank 0 there are no extents to fetch and r is 0; a negative rank is passed on as the
    // failure status.
    const int r = rank > 0 ? H5Sget_simple_extent_dims(s, dims.data(), nullptr) : rank;
    H5Sclose(s);
    mod_hdf::hdf_error = status_of(r);
    if (r < 0) return {};
    return dims;
}

H5O_type_t hdf_object_type(hid_t loc, std::string_view name) {
#if H5_VERSION_GE(1, 12, 0)
    H5O_info2_t oi;
    // The info structure and the call changed in HDF5 1.12, hence the two branches. H5O_INFO_BASIC
    // asks for the basic fields only, which include the type. A link whose target cannot be found
    // gives H5O_TYPE_UNKNOWN, and oi is then not looked at.
    const herr_t e = H5Oget_info_by_name3(loc, cname(name).c_str(), &oi, H5O_INFO_BASIC, H5P_DEFAULT);
#else
    H5O_info_t oi;
    const herr_t e = H5Oget_info_by_name2(loc, cname(name).c_str(), &oi, H5O_INFO_BASIC, H5P_DEFAULT);
#endif
    mod_hdf::hdf_error = status_of(e);
    return e < 0 ? H5O_TYPE_UNKNOWN : oi.type;
}

void HdfId::close() {
    // Zero and negative values stand for "nothing held", so a failed open can be wrapped directly
    // and tested afterwards. Since id_ becomes -1 at the end, a second close does nothing.
    if (id_ <= 0) return;
    // The identifier may already have been closed elsewhere, and closing it again would be an
    // error. One class wraps all six kinds listed here, so the library is asked which close call
    // fits; an identifier of another kind is let go without a close.
    if (H5Iis_valid(id_) > 0) {
        switch (H5Iget_type(id_)) {
            case H5I_FILE: H5Fclose(id_); break;
            case H5I_GROUP: H5Gclose(id_); break;
            case H5I_DATASET: H5Dclose(id_); break;
            case H5I_ATTR: H5Aclose(id_); break;
            case H5I_DATATYPE: H5Tclose(id_); break;
            case H5I_DATASPACE: H5Sclose(id_); break;
            default: break;
        }
    }
    id_ = -1;
}

std::string hdf_path(hid_t obj) {
    // The first call only measures, and its count leaves out the terminating NUL. The second needs
    // room for it: "/" gives n = 1 and a buffer of 2, cut back to 1 afterwards. An object without
    // a name gives "?", so that building a message never fails itself.
    const ssize_t n = H5Iget_name(obj, nullptr, 0);
    if (n <= 0) return "?";
    std::string s(static_cast<std::size_t>(n) + 1, '\0');
    if (H5Iget_name(obj, s.data(), s.size()) < 0) return "?";
    s.resize(static_cast<std::size_t>(n));
    return blank_controls(s);
}

std::string hdf_attr_label(hid_t obj, std::string_view name) {
    // For the object /A and the attribute B this gives "/A" attribute "B", each name in its own
    // quotes.
    return "\"" + hdf_path(obj) + "\" attribute \"" + blank_controls(cname(name)) + "\"";
}

std::string hdf_dataset_label(hid_t dset) { return "dataset \"" + hdf_path(dset) + "\""; }

namespace {

// A count read from the file may size an allocation only when the file holds the
// data: up to this many bytes are always allowed, beyond it the stored size times
// max_expansion (room for compression) bounds what is read.
constexpr hsize_t free_bytes = hsize_t{64} << 20;
// For example, free_bytes is 67108864 bytes (64 MiB), so a 10 MiB array passes whatever the file
// stores. An array of 512 MiB is above it and needs at least 512 MiB / 256 = 2 MiB of stored data.
constexpr hsize_t max_expansion = 256;

std::string link_label(hid_t loc, std::string_view name) {
    // The root's own path is "/", which is dropped before the separator is added; a member x of
    // the root is then shown as "/x" and not "//x".
    const std::string base = hdf_path(loc);
    return "\"" + (base == "/" ? std::string() : base) + "/" + blank_controls(cname(name)) + "\"";
}

// Only the three specializations below exist, so HdfReader::numeric can be used with int32_t,
// float and double; another element type does not build.
template <class T>
hid_t native_type();
template <>
hid_t native_type<int32_t>() { return H5T_NATIVE_INT32; }
template <>
hid_t native_type<float>() { return H5T_NATIVE_FLOAT; }
template <>
hid_t native_type<double>() { return H5T_NATIVE_DOUBLE; }

const char* class_word(H5T_class_t c) { return c == H5T_INTEGER ? "integers" : "reals"; }

}  // namespace

// This form puts the routine name in upper case and leaves first_line_ at its declared initial
// value; the next one keeps the name's case and sets the first line of the failure message.
HdfReader::HdfReader(std::string_view routine) : routine_(upper(rtrim(routine))) {}
HdfReader::HdfReader(std::string_view routine, std::string_view first_line)
    : routine_(rtrim(routine)), first_line_(first_line) {}

HdfReader HdfReader::with_closing(std::string_view routine, std::string closing) {
    // The closing text becomes the last line of the failure message, after the fault itself; fail
    // leaves the line out when it is empty.
    HdfReader r(routine);
    r.closing_ = std::move(closing);
    return r;
}

void HdfReader::fail(const std::string& what) const {
    // The callers count on control not coming back from here: they go on to use the object just
    // tested, and attr_logical has no return after its call. The detail is cleaned of control
    // characters because it can carry names and texts taken from the file.
    std::vector<std::string> lines{first_line_, "Subroutine " + routine_, blank_controls(what)};
    if (!closing_.empty()) lines.push_back(closing_);
    mod_writ::error_stop(lines);
}

bool HdfReader::exists(hid_t loc, std::string_view name) const {
    const int e = hdf_link_exists(loc, name);
    if (e < 0) fail("cannot test for " + link_label(loc, name));
    return e > 0;
}

HdfId HdfReader::open_kind(hid_t loc, std::string_view name, H5O_type_t kind) const {
    const char* word = kind == H5O_TYPE_GROUP ? "group" : "dataset";
    // Missing, of the wrong kind and impossible to open are tested one after the other, so that
    // each gets its own message; the open call alone would report all three as the same failure.
    if (!exists(loc, name)) fail(std::string(word) + " " + link_label(loc, name) + " is missing");
    const H5O_type_t found = hdf_object_type(loc, name);
    // A link whose target is gone passes the existence test but has the type H5O_TYPE_UNKNOWN, so
    // it ends here as "another kind of object".
    if (found != kind)
        fail(link_label(loc, name) + ": expected a " + word + ", found " +
             (found == H5O_TYPE_GROUP ? "a group" : found == H5O_TYPE_DATASET ? "a dataset" : "another kind of object"));
    const std::string n = cname(name);
    HdfId id(kind == H5O_TYPE_GROUP ? H5Gopen2(loc, n.c_str(), H5P_DEFAULT) : H5Dopen2(loc, n.c_str(), H5P_DEFAULT));
    mod_hdf::hdf_error = status_of(id);
    if (id < 0) fail(std::string(word) + " " + link_label(loc, name) + " cannot be opened");
    return id;
}

HdfId HdfReader::group(hid_t loc, std::string_view name) const { return open_kind(loc, name, H5O_TYPE_GROUP); }
HdfId HdfReader::dataset(hid_t loc, std::string_view name) const { return open_kind(loc, name, H5O_TYPE_DATASET); }

std::vector<std::string> HdfReader::members(hid_t g) const {
    H5G_info_t gi;
    const herr_t e = H5Gget_info(g, &gi);
    mod_hdf::hdf_error = status_of(e);
    if (e < 0) fail("the members of group \"" + hdf_path(g) + "\" cannot be counted");
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(gi.nlinks));
    for (hsize_t i = 0; i < gi.nlinks; ++i) {
        // The names come in increasing name order, not in the order of creation. As in hdf_path, a
        // first call without a buffer gives the length and a second one fetches the characters.
        const ssize_t len = H5Lget_name_by_idx(g, ".", H5_INDEX_NAME, H5_ITER_INC, i, nullptr, 0, H5P_DEFAULT);
        std::string s;
        if (len > 0) {
            s.assign(static_cast<std::size_t>(len) + 1, '\0');
            if (H5Lget_name_by_idx(g, ".", H5_INDEX_NAME, H5_ITER_INC, i, s.data(), s.size(), H5P_DEFAULT) < 0)
                s.clear();
            else
                s.resize(static_cast<std::size_t>(len));
        }
        // A name that cannot be read is kept as an empty string, so the result has one entry for
        // each link of the group; callers must be ready for an empty name.
        names.push_back(s);
    }
    return names;
}

bool HdfReader::has_attr(hid_t obj, std::string_view name) const {
    const int e = hdf_attr_exists(obj, name);
    if (e < 0) fail("cannot test for " + hdf_attr_label(obj, name));
    return e > 0;
}

namespace {
// Opens attribute `name` of obj for reader r: it must exist and hold one value of class cls.
HdfId open_single(const HdfReader& r, hid_t obj, std::string_view name, H5T_class_t cls, const char* expected) {
    // Unlike scalar_or_fail, absence is a failure here: the HdfReader attribute calls are for data
    // that must be present. The returned handle is open and already known to hold exactly one
    // value of class cls.
    if (!r.has_attr(obj, name)) r.fail(hdf_attr_label(obj, name) + " is missing");
    HdfId a(H5Aopen_by_name(obj, ".", cname(name).c_str(), H5P_DEFAULT, H5P_DEFAULT));
    if (a < 0) r.fail(hdf_attr_label(obj, name) + " cannot be opened");
    const std::string fault = single_value_fault(a, cls, expected);
    if (!fault.empty()) r.fail(hdf_attr_label(obj, name) + ": " + fault);
    return a;
}
}  // namespace

namespace {
// One number of class cls read as memory type mt.
template <class T>
T read_single(const HdfReader& r, hid_t obj, std::string_view name, H5T_class_t cls, const char* expected, hid_t mt) {
    // The handle closes the attribute when it goes out of scope. T and mt must describe the same
    // type, since H5Aread writes sizeof(T) bytes into v.
    const HdfId a = open_single(r, obj, name, cls, expected);
    T v{};
    if (H5Aread(a, mt, &v) < 0) r.fail(hdf_attr_label(obj, name) + " cannot be read");
    mod_hdf::hdf_error = 0;
    return v;
}
}  // namespace

int32_t HdfReader::attr_int(hid_t obj, std::string_view name) const {
    return read_single<int32_t>(*this, obj, name, H5T_INTEGER, "a single integer", H5T_NATIVE_INT32);
}

float HdfReader::attr_real(hid_t obj, std::string_view name) const {
    return read_single<float>(*this, obj, name, H5T_FLOAT, "a single real", H5T_NATIVE_FLOAT);
}

namespace {
// Keeps the text together with its size in the file, so that one read serves both attr_text and
// attr_text_size.
struct Text {
    std::string text;
    std::size_t stored = 0;
};
Text read_text(const HdfReader& r, hid_t obj, std::string_view name) {
    const HdfId a = open_single(r, obj, name, H5T_STRING, "a single text");
    Text t;
    if (!read_text_value(a, t.text, t.stored)) r.fail(hdf_attr_label(obj, name) + " cannot be read");
    mod_hdf::hdf_error = 0;
    return t;
}
}  // namespace

// Trailing blanks are dropped here, while hdf_attr_read_text keeps them.
std::string HdfReader::attr_text(hid_t obj, std::string_view name) const { return rtrim(read_text(*this, obj, name).text); }

std::size_t HdfReader::attr_text_size(hid_t obj, std::string_view name) const { return read_text(*this, obj, name).stored; }

bool HdfReader::attr_logical(hid_t obj, std::string_view name) const {
    // Because attr_text drops trailing blanks, a padded "True" still matches. The comparison is
    // case-sensitive, so "TRUE" is refused. The message quotes at most 40 characters of what was
    // found.
    const std::string t = attr_text(obj, name);
    if (t == "True") return true;
    if (t == "False") return false;
    fail(hdf_attr_label(obj, name) + " is \"" + blank_controls(t.substr(0, 40)) + "\"; expected True or False");
}

// One path for attributes and datasets. For an attribute, obj is the object that carries it and a
// is the opened attribute; for a dataset, obj is the dataset itself, a stays unset and attr is
// unused. Type, rank, columns and size are all checked before memory is taken for the values.
template <class T>
HdfArray<T> HdfReader::numeric(hid_t obj, bool is_attr, std::string_view attr, int rank, hsize_t min_cols) const {
    // The class follows from T and must match exactly: integers stored in the file are refused
    // when reals are asked for, unlike in the compound readers, which accept both.
    const H5T_class_t cls = std::is_integral_v<T> ? H5T_INTEGER : H5T_FLOAT;
    HdfId a;
    if (is_attr) {
        if (!has_attr(obj, attr)) fail(hdf_attr_label(obj, attr) + " is missing");
        a = HdfId(H5Aopen_by_name(obj, ".", cname(attr).c_str(), H5P_DEFAULT, H5P_DEFAULT));
        if (a < 0) fail(hdf_attr_label(obj, attr) + " cannot be opened");
    }
    const std::string label = is_attr ? hdf_attr_label(obj, attr) : hdf_dataset_label(obj);
    const HdfId t(is_attr ? H5Aget_type(a) : H5Dget_type(obj));
    const HdfId sp(is_attr ? H5Aget_space(a) : H5Dget_space(obj));
    if (t < 0 || sp < 0) fail(label + ": its type or shape cannot be read");
    const std::string expected = std::string("expected ") + class_word(cls) + " of rank " + std::to_string(rank) +
                                 (rank == 2 && min_cols > 0 ? " with at least " + std::to_string(min_cols) + " columns" : "");
    HdfArray<T> out;
    // A scalar or null dataspace counts as rank 0, so it is refused wherever an array of rank 1 or
    // 2 is expected.
    const int found_rank = H5Sget_simple_extent_type(sp) == H5S_SIMPLE ? H5Sget_simple_extent_ndims(sp) : 0;
    if (H5Tget_class(t) != cls || found_rank != rank)
        fail(label + ": " + expected + ", found " + kind_text(t) + " with " + shape_text(sp));
    out.dims.assign(static_cast<std::size_t>(rank), 0);
    H5Sget_simple_extent_dims(sp, out.dims.data(), nullptr);
    // min_cols applies to rank 2 only, and 0 sets no limit. Additional columns are accepted, so
    // callers must step through the rows by dims[1] and not by the number of columns they need.
    if (rank == 2 && out.dims[1] < min_cols) fail(label + ": " + expected + ", found " + shape_text(sp));
    // every extent fits the program's counts, and the values fit what the file stores
    hsize_t count = 1;
    bool too_big = false;
    for (hsize_t d : out.dims) {
        too_big = too_big || d > static_cast<hsize_t>(std::numeric_limits<int32_t>::max());
        // Tests by division whether the next product would overflow, before it is formed; d != 0
        // guards that division. Two extents of 2147483647 each pass the limit above, but as
        // doubles they need about 3.7e19 bytes, more than hsize_t holds. For [4][3] floats count
        // runs 1, 4, 12, which gives 48 bytes.
        if (d != 0 && count > std::numeric_limits<hsize_t>::max() / sizeof(T) / d) too_big = true;
        count = too_big ? count : count * d;
    }
    const hsize_t bytes = too_big ? 0 : count * sizeof(T);
    const hsize_t stored = is_attr ? H5Aget_storage_size(a) : H5Dget_storage_size(obj);
    // The division keeps the comparison free of overflow. A small dataset for which no storage was
    // allocated still passes, and the library then supplies its fill value.
    if (too_big || (bytes > free_bytes && bytes / max_expansion > stored))
        fail(label + " has " + shape_text(sp) + " but the file stores only " + std::to_string(stored) +
             " bytes of it");
    out.v.resize(static_cast<std::size_t>(count));
    // An extent of 0 gives an empty v with dims still set, and no read is made. Otherwise the
    // values lie row by row: element (i, j) of a rank 2 array is v[i * dims[1] + j].
    if (count > 0) {
        const herr_t e = is_attr ? H5Aread(a, native_type<T>(), out.v.data())
                                 : H5Dread(obj, native_type<T>(), H5S_ALL, H5S_ALL, H5P_DEFAULT, out.v.data());
        mod_hdf::hdf_error = status_of(e);
        if (e < 0) fail(label + " cannot be read");
    }
    return out;
}

HdfArray<float> HdfReader::attr_reals(hid_t obj, std::string_view name, int rank, hsize_t min_cols) const {
    return numeric<float>(obj, true, name, rank, min_cols);
}
HdfArray<int32_t> HdfReader::attr_ints(hid_t obj, std::string_view name, int rank, hsize_t min_cols) const {
    return numeric<int32_t>(obj, true, name, rank, min_cols);
}

std::vector<std::string> HdfReader::attr_texts(hid_t obj, std::string_view name, std::size_t len) const {
    if (!has_attr(obj, name)) fail(hdf_attr_label(obj, name) + " is missing");
    const std::string label = hdf_attr_label(obj, name);
    const HdfId a(H5Aopen_by_name(obj, ".", cname(name).c_str(), H5P_DEFAULT, H5P_DEFAULT));
    if (a < 0) fail(label + " cannot be opened");
    const HdfId t(H5Aget_type(a));
    const HdfId sp(H5Aget_space(a));
    if (t < 0 || sp < 0) fail(label + ": its type or shape cannot be read");
    // Variable-length texts are refused because the buffer below is laid out as n blocks of equal
    // width.
    if (H5Tget_class(t) != H5T_STRING || H5Tis_variable_str(t) > 0 || H5Sget_simple_extent_type(sp) != H5S_SIMPLE ||
        H5Sget_simple_extent_ndims(sp) != 1)
        fail(label + ": expected fixed-length texts of rank 1, found " + kind_text(t) + " with " + shape_text(sp));
    hsize_t n = 0;
    H5Sget_simple_extent_dims(sp, &n, nullptr);
    const std::size_t width = H5Tget_size(t);
    // an attribute holds what it declares: its storage is the declared size
    if (width == 0 || n > static_cast<hsize_t>(std::numeric_limits<int32_t>::max()) ||
        n * width != H5Aget_storage_size(a))
        fail(label + " has " + shape_text(sp) + " but the file stores only " + std::to_string(H5Aget_storage_size(a)) +
             " bytes of it");
    // The extra byte keeps the buffer from being empty when there are no texts. Reading with the
    // attribute's own type t avoids a conversion that could cut a full text.
    std::vector<char> buf(static_cast<std::size_t>(n * width) + 1, '\0');
    if (n > 0 && H5Aread(a, t, buf.data()) < 0) fail(label + " cannot be read");
    mod_hdf::hdf_error = 0;
    std::vector<std::string> out;
    for (hsize_t k = 0; k < n; ++k) {
        std::string s(buf.data() + k * width, width);
        // Without a NUL, find gives npos and the minimum falls back to the full width, so a text
        // that fills its field is kept whole.
        s = s.substr(0, std::min(s.find('\0'), s.size()));
        out.push_back(fit(s, len));
    }
    return out;
}

HdfArray<int32_t> HdfReader::ints(hid_t dset, int rank, hsize_t min_cols) const {
    return numeric<int32_t>(dset, false, {}, rank, min_cols);
}
HdfArray<float> HdfReader::reals(hid_t dset, int rank, hsize_t min_cols) const {
    return numeric<float>(dset, false, {}, rank, min_cols);
}
HdfArray<double> HdfReader::doubles(hid_t dset, int rank, hsize_t min_cols) const {
    return numeric<double>(dset, false, {}, rank, min_cols);
}

int32_t HdfReader::table_rows(hid_t dset) const {
    const std::vector<hsize_t> dims = hdf_dataset_dims(dset);
    // A failed shape query returns no dimensions at all, so it is refused here together with
    // scalars and tables of higher rank.
    if (dims.size() != 1) fail(hdf_dataset_label(dset) + ": expected a table of rank 1");
    const HdfId t(H5Dget_type(dset));
    if (t < 0 || H5Tget_class(t) != H5T_COMPOUND) fail(hdf_dataset_label(dset) + ": expected a table of compound rows");
    const hsize_t row = H5Tget_size(t);
    const hsize_t stored = H5Dget_storage_size(dset);
    // Tables of up to 4096 rows pass without a look at the storage. Above that at least 1/1024 of
    // the full size must be stored: 10000 rows of 200 bytes are 2000000 bytes, so 1953 stored
    // bytes are enough and 1952 are not. The result fits the int32_t row count of the
    // hdf_read_compound_ functions.
    if (dims[0] > static_cast<hsize_t>(std::numeric_limits<int32_t>::max()) ||
        (dims[0] > 4096 && dims[0] * row / 1024 > stored))
        fail(hdf_dataset_label(dset) + " has " + std::to_string(dims[0]) + " rows but the file stores only " +
             std::to_string(stored) + " bytes of it");
    return static_cast<int32_t>(dims[0]);
}

std::vector<std::string> HdfReader::texts(hid_t dset, std::size_t len) const {
    const std::string label = hdf_dataset_label(dset);
    const HdfId t(H5Dget_type(dset));
    const HdfId sp(H5Dget_space(dset));
    if (t < 0 || sp < 0) fail(label + ": its type or shape cannot be read");
    const bool vlen = H5Tget_class(t) == H5T_STRING && H5Tis_variable_str(t) > 0;
    if (H5Tget_class(t) != H5T_STRING || H5Sget_simple_extent_type(sp) != H5S_SIMPLE ||
        H5Sget_simple_extent_ndims(sp) != 1)
        fail(label + ": expected texts of rank 1, found " + kind_text(t) + " with " + shape_text(sp));
    hsize_t n = 0;
    H5Sget_simple_extent_dims(sp, &n, nullptr);
    const std::size_t stored_len = vlen ? 0 : H5Tget_size(t);
    // The length of variable texts is not known before the read, so each is counted as the one
    // pointer it takes in memory; fixed texts count with their full width.
    const hsize_t unit = vlen ? sizeof(char*) : stored_len;
    const hsize_t stored = H5Dget_storage_size(dset);
    if (n > static_cast<hsize_t>(std::numeric_limits<int32_t>::max()) ||
        (n * unit > free_bytes && n * unit / max_expansion > stored))
        fail(label + " has " + shape_text(sp) + " but the file stores only " + std::to_string(stored) + " bytes of it");
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(n));
    // fixed-length texts are read in their stored type (no conversion cuts a full text)
    const HdfId mt(vlen ? H5Tcopy(H5T_C_S1) : H5Tcopy(t));
    if (mt < 0 || (vlen && H5Tset_size(mt, H5T_VARIABLE) < 0)) fail(label + ": no text type for reading it");
    if (n == 0) return out;
    if (vlen) {
        // The library allocates each variable text and stores its address here. An entry left null
        // is turned into an empty text before fit.
        std::vector<char*> p(static_cast<std::size_t>(n), nullptr);
        const herr_t e = H5Dread(dset, mt, H5S_ALL, H5S_ALL, H5P_DEFAULT, p.data());
        if (e < 0) fail(label + " cannot be read");
        for (char* c : p) out.push_back(fit(c ? std::string_view(c) : std::string_view(), len));
        // Gives back the strings the library allocated, which the vector of pointers does not own.
        // It has to follow the loop above, which copies them into out, and it needs the same
        // memory type and shape as the read.
        H5Dvlen_reclaim(mt, sp, H5P_DEFAULT, p.data());
    } else {
        std::vector<char> buf(static_cast<std::size_t>(n * stored_len) + 1, '\0');
        if (H5Dread(dset, mt, H5S_ALL, H5S_ALL, H5P_DEFAULT, buf.data()) < 0) fail(label + " cannot be read");
        for (hsize_t k = 0; k < n; ++k) {
            // Takes exactly one field by length, since a full text has no NUL before the next one
            // starts. Of a field "AB", NUL, "X" only "AB" is kept.
            const std::string s(buf.data() + k * stored_len, stored_len);
            out.push_back(fit(s.substr(0, s.find('\0')), len));
        }
    }
    mod_hdf::hdf_error = 0;
    return out;
}

}  // namespace wep
