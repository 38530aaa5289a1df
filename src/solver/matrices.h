// Compressed-row sparse matrices of the finite-volume solver (module `matrices`).
//
// One record, SparseMatrix<T>, in three element kinds: 32-bit integers, single and
// double precision. Every operation is a template over the kind; the names of the
// module carry the suffix of their kind (_i int32_t, _r float, _d double) and forward
// to the template (see the end of this file). Row pointers and column indices are
// 32-bit integers in every kind; all indices are 1-based.
//
// Record and life cycle (sparse_build.cpp):
//   allocatestr, allocatecoeff, hardallocatematrix, hardnewmatrix, emptymatrix,
//   associatestr, hardbuildmatrix, softbuildmatrix, hardcopystr, hardcopy,
//   softcopystr, softcopy, nullifystr, deallocatestr, deallocatecoeff,
//   softdeallocatematrix, harddeallocatematrix
// Structure building (sparse_build.cpp):
//   numrows, numnz, numcols, rownzlength, sortja, pack, and on plain integer arrays
//   sortarray, getidxzevalunsorted, getidxeqvalunsorted, getidxzeoreqvalunsorted,
//   getidxeqval, getidxgeval, getidxeqvals; WindowFill (the window fill of a
//   structure, verified after the fill)
// Rows (this header and sparse_rows.cpp): getrowidx, getrowval, setrow, app2row,
//   scalarprodrow
// Entries (this header and sparse_rows.cpp): getentry, setentry, addtoentry, the
//   slot forms setentry_jaidx, addtoentry_jaidx, getentry_jaidx, and zero, eye
// Products (this header and sparse_products.cpp): prodentry_mv, prodentry_mvv,
//   prodentry_mmv, prodentry_mmvv (one row); prod_mv, prod_mvv, prod_mmv, prod_mmvv
//   (all rows, static parallel loops: results identical for any thread count)
// Matrix operations (sparse_products.cpp): transpstr, transp, sum, subtr, prod1,
//   prodentry_mm, prod_mm
//
// Structure ownership: `ia` and `ja` are views. A hard operation gives the record new
// arrays of its own; a soft operation makes it refer to another record's arrays (or
// to arrays the caller holds). Arrays made by a hard operation are kept alive by every
// record that refers to them, so an owner and its sharers are released in any order
// and each array is freed exactly once. Changes made in place through one record
// (filling, sorting, inserting) are seen by all records that share the arrays; the
// values `a` always belong to the record.
//
// Failures: an insertion, a growing row or an appended entry without a spare slot,
// a window fill that dropped a column, and operands whose value arrays are too short
// stop the run with an internal-error message (mod_writ::error_stop). Row numbers
// and slots are checked against the arrays in the checked build only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>

#include "core/array.h"

namespace wep::matrices {

// A 1-based view on contiguous storage: element k (1..size) is p[k-1]. Copies
// nothing; writing an element writes the storage.
template <class E>
class Span1 {
public:
    Span1() = default;
    Span1(E* p, long n) : p_(p), n_(n > 0 ? n : 0) {}
    E& operator()(long k) const {
        WEP_ARRAY_CHECK("row view", k, 1L, n_);
        return p_[k - 1];
    }
    long size() const { return n_; }
    E* data() const { return p_; }
    E* begin() const { return p_; }
    E* end() const { return p_ + n_; }

private:
    E* p_ = nullptr;
    long n_ = 0;
};

// The row view of Part-style row operations: a window on the column indices or on
// the values of one row.
template <class E>
using RowView = Span1<E>;

// A 1-based vector argument of the products: element j at p[(j-1)*stride], so a
// strided section of a larger array is read or written in place.
template <class E>
class VecView {
public:
    VecView() = default;
    VecView(E* p, long n, long stride = 1) : p_(p), n_(n > 0 ? n : 0), s_(stride) {}
    template <class U, class = std::enable_if_t<std::is_same_v<std::remove_const_t<E>, U>>>
    VecView(Array1<U>& x) : p_(x.data()), n_(x.size()), s_(1) {}
    template <class U, class = std::enable_if_t<std::is_const_v<E> && std::is_same_v<std::remove_const_t<E>, U>>>
    VecView(const Array1<U>& x) : p_(x.data()), n_(x.size()), s_(1) {}
    E& operator()(long j) const {
        WEP_ARRAY_CHECK("vector", j, 1L, n_);
        return p_[(j - 1) * s_];
    }
    long size() const { return n_; }
    long stride() const { return s_; }
    E* data() const { return p_; }

private:
    E* p_ = nullptr;
    long n_ = 0;
    long s_ = 1;
};

// Row pointers or column indices of a matrix: a 1-based view that either keeps
// arrays made by a hard operation alive (shared by every record that refers to
// them) or borrows arrays the caller holds.
class IndexArray {
public:
    // New arrays of max(n, 0) elements, zero-filled, owned by this view.
    void create(long n);
    // Refers to the caller's storage (element 1 at p[0]); nothing is kept alive.
    void borrow(int32_t* p, long n);
    // Refers to nothing; the arrays stay alive while another view holds them.
    void reset();
    bool present() const { return present_; }
    long size() const { return n_; }
    int32_t* data() const { return p_; }
    int32_t& operator()(long i) const {
        WEP_ARRAY_CHECK("sparse structure", i, 1L, n_);
        return p_[i - 1];
    }

private:
    std::shared_ptr<Array1<int32_t>> store_;  // arrays made by a hard operation
    int32_t* p_ = nullptr;                    // element 1
    long n_ = 0;                              // elements
    bool present_ = false;                    // refers to arrays (possibly of length 0)
};

// Compressed-row sparse matrix: row i holds the slots ia(i) .. ia(i+1)-1 of ja and a.
template <class T>
struct SparseMatrix {
    IndexArray ia;  // row pointers, one more than the rows the matrix was made with
    IndexArray ja;  // column index of each slot; 0 marks a free slot; length = capacity
    Array1<T> a;    // value of each slot (same length as ja); always the record's own
};

using SparseMatrix_i = SparseMatrix<int32_t>;
using SparseMatrix_r = SparseMatrix<float>;
using SparseMatrix_d = SparseMatrix<double>;

// ---- record and life cycle
template <class T> void allocatestr(SparseMatrix<T>& m, int32_t nrows, int32_t cap);
template <class T> void allocatecoeff(SparseMatrix<T>& m, int32_t n);
template <class T> void hardallocatematrix(SparseMatrix<T>& m, int32_t nrows, int32_t cap);
template <class T> void hardnewmatrix(SparseMatrix<T>& m, int32_t nrows, int32_t cap);
template <class T> void emptymatrix(SparseMatrix<T>& m);
template <class T> void associatestr(SparseMatrix<T>& m, Array1<int32_t>& ia_in, Array1<int32_t>& ja_in);
template <class T>
void hardbuildmatrix(SparseMatrix<T>& m, VecView<const int32_t> ia_in, VecView<const int32_t> ja_in,
                     std::optional<VecView<const T>> a_in = std::nullopt);
template <class T>
void softbuildmatrix(SparseMatrix<T>& m, Array1<int32_t>& ia_in, Array1<int32_t>& ja_in,
                     std::optional<VecView<const T>> a_in = std::nullopt);
template <class T> void hardcopystr(SparseMatrix<T>& d, const SparseMatrix<T>& s);
template <class T> void hardcopy(SparseMatrix<T>& d, const SparseMatrix<T>& s);
template <class T> void softcopystr(SparseMatrix<T>& d, const SparseMatrix<T>& s);
template <class T> void softcopy(SparseMatrix<T>& d, const SparseMatrix<T>& s);
template <class T> void nullifystr(SparseMatrix<T>& m);
template <class T> void deallocatestr(SparseMatrix<T>& m);
template <class T> void deallocatecoeff(SparseMatrix<T>& m);
template <class T> void softdeallocatematrix(SparseMatrix<T>& m);
template <class T> void harddeallocatematrix(SparseMatrix<T>& m);

// ---- structure: counts, sorting, packing
template <class T> int32_t numrows(const SparseMatrix<T>& m);
template <class T> int32_t numnz(const SparseMatrix<T>& m);
template <class T> int32_t numcols(const SparseMatrix<T>& m);
template <class T>
int32_t rownzlength(const SparseMatrix<T>& m, int32_t i) {
    return m.ia(i + 1) - m.ia(i);
}
template <class T> void sortja(SparseMatrix<T>& m);
template <class T> void pack(SparseMatrix<T>& m);

// Searches on positions k1..k2 of a 1-based integer array (a matrix's ja and a slot
// range); the not-found mark is 0, or k2 + 1 for getidxgeval.
void sortarray(Span1<int32_t> x);
int32_t getidxzevalunsorted(const IndexArray& x, int32_t k1, int32_t k2);
int32_t getidxeqvalunsorted(const IndexArray& x, int32_t k1, int32_t k2, int32_t v);
int32_t getidxzeoreqvalunsorted(const IndexArray& x, int32_t k1, int32_t k2, int32_t v);
int32_t getidxeqval(const IndexArray& x, int32_t k1, int32_t k2, int32_t v);
int32_t getidxgeval(const IndexArray& x, int32_t k1, int32_t k2, int32_t v);
// Entry j: the position of vals(j) found by a merge scan of ascending x and vals;
// 0 for a value not found.
Array1<int32_t> getidxeqvals(const IndexArray& x, int32_t k1, int32_t k2, const Array1<int32_t>& vals);

// The window fill of a structure: every slot of ja cleared, then rows 1, 2, ... in
// order, each row's columns placed into a window of W slots starting at the first
// free slot after the previous row (a column offered twice is stored once). finish()
// closes the last row, sets ia(n+1) and stops the run with an internal-error message
// when any column found no free slot in its window or in the capacity.
template <class T>
class WindowFill {
public:
    WindowFill(SparseMatrix<T>& m, int32_t window);
    void next_row();          // starts the next row (1, 2, ...)
    void add(int32_t column);  // a column of the current row
    void finish();            // ia(n+1) = first slot after the last row; verifies

private:
    void close_row();
    SparseMatrix<T>& m_;
    int32_t window_;      // W (slots)
    int32_t row_ = 0;     // current row
    int32_t s_ = 1;       // first slot of the current row
    int32_t e_ = 0;       // last slot of its window
    int32_t dropped_ = 0;       // columns that found no slot
    int32_t first_drop_row_ = 0, first_drop_col_ = 0;
};

// ---- kind arithmetic: the integer kind wraps on overflow (two's complement)
template <class T>
inline T kind_add(T x, T y) {
    if constexpr (std::is_same_v<T, int32_t>)
        return static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(y));
    else
        return x + y;
}
template <class T>
inline T kind_sub(T x, T y) {
    if constexpr (std::is_same_v<T, int32_t>)
        return static_cast<int32_t>(static_cast<uint32_t>(x) - static_cast<uint32_t>(y));
    else
        return x - y;
}
template <class T>
inline T kind_mul(T x, T y) {
    if constexpr (std::is_same_v<T, int32_t>)
        return static_cast<int32_t>(static_cast<uint32_t>(x) * static_cast<uint32_t>(y));
    else
        return x * y;
}

// ---- rows
// (the row accessors are inlined wherever called: in a large translation unit the compiler's
// growth limits would otherwise leave a call in the hot loops that read rows)
template <class T>
[[gnu::always_inline]] inline RowView<int32_t> getrowidx(const SparseMatrix<T>& m, int32_t i) {
    const int32_t s = m.ia(i);
    const long n = static_cast<long>(m.ia(i + 1)) - s;
    return n > 0 ? RowView<int32_t>(&m.ja(s), n) : RowView<int32_t>();
}
template <class T>
[[gnu::always_inline]] inline RowView<T> getrowval(SparseMatrix<T>& m, int32_t i) {
    const int32_t s = m.ia(i);
    const long n = static_cast<long>(m.ia(i + 1)) - s;
    return n > 0 ? RowView<T>(&m.a(s), n) : RowView<T>();
}
template <class T>
[[gnu::always_inline]] inline RowView<const T> getrowval(const SparseMatrix<T>& m, int32_t i) {
    const int32_t s = m.ia(i);
    const long n = static_cast<long>(m.ia(i + 1)) - s;
    return n > 0 ? RowView<const T>(&m.a(s), n) : RowView<const T>();
}
template <class T>
void setrow(SparseMatrix<T>& m, int32_t i, std::optional<std::span<const int32_t>> cols,
            std::optional<std::span<const T>> vals = std::nullopt);
template <class T>
void app2row(SparseMatrix<T>& m, int32_t i, std::optional<int32_t> col = std::nullopt,
             std::optional<T> val = std::nullopt);
template <class T>
void scalarprodrow(SparseMatrix<T>& m, int32_t i, T s) {
    for (int32_t k = m.ia(i); k < m.ia(i + 1); ++k) m.a(k) = kind_mul(m.a(k), s);
}

// ---- entries
// Slot of entry (i, j) by a linear scan of row i (ascending columns; a free slot,
// column 0, is passed over); 0 when the row does not hold it. `insert_at` receives
// the slot where a missing entry goes.
template <class T>
inline int32_t findentry(const SparseMatrix<T>& m, int32_t i, int32_t j, int32_t& insert_at) {
    const int32_t last = m.ia(i + 1) - 1;
    int32_t t = m.ia(i);
    while (t <= last && m.ja(t) < j) ++t;
    insert_at = t <= last ? t : m.ia(i + 1);
    return t <= last && m.ja(t) == j ? t : 0;
}
template <class T>
T getentry(const SparseMatrix<T>& m, int32_t i, int32_t j) {
    int32_t w = 0;
    const int32_t k = findentry(m, i, j, w);
    return k > 0 ? m.a(k) : T{0};
}
// Inserts entry (i, j) with the value 0 at slot w (the later row pointers grow by 1,
// the slots w.. move one place up); stops the run when no spare slot is left.
template <class T> void insertentry(SparseMatrix<T>& m, int32_t i, int32_t j, int32_t w);
// Slot of entry (i, j), inserted first (with the value 0) when row i does not hold it.
template <class T>
int32_t entryslot(SparseMatrix<T>& m, int32_t i, int32_t j) {
    int32_t w = 0;
    const int32_t k = findentry(m, i, j, w);
    if (k != 0) return k;
    insertentry(m, i, j, w);
    return w;
}
template <class T>
void setentry_jaidx(SparseMatrix<T>& m, int32_t k, T v) {
    m.a(k) = v;
}
template <class T>
void addtoentry_jaidx(SparseMatrix<T>& m, int32_t k, T v) {
    m.a(k) = kind_add(m.a(k), v);
}
template <class T>
void setentry(SparseMatrix<T>& m, int32_t i, int32_t j) {
    entryslot(m, i, j);
}
template <class T>
void setentry(SparseMatrix<T>& m, int32_t i, int32_t j, T v) {
    setentry_jaidx(m, entryslot(m, i, j), v);
}
template <class T>
void addtoentry(SparseMatrix<T>& m, int32_t i, int32_t j, T v) {
    addtoentry_jaidx(m, entryslot(m, i, j), v);
}
template <class T>
T getentry_jaidx(const SparseMatrix<T>& m, int32_t k) {
    return m.a(k);
}
template <class T>
void zero(SparseMatrix<T>& m) {
    m.a.fill(T{0});
}
template <class T> void eye(SparseMatrix<T>& m);

// ---- matrix-vector products
template <class T>
T prodentry_mv(const SparseMatrix<T>& m, VecView<const T> x, int32_t i) {
    T s{0};
    for (int32_t k = m.ia(i); k < m.ia(i + 1); ++k) s = kind_add(s, kind_mul(m.a(k), x(m.ja(k))));
    return s;
}
// Both sums of one pass over row i: A's values times x, and B's values in A's slots
// times y; the other two-output forms are this one with B = A or y = x.
template <class T>
void prodentry_mmvv(const SparseMatrix<T>& a, const SparseMatrix<T>& b, VecView<const T> x, VecView<const T> y,
                    int32_t i, T& ax, T& by) {
    T sa{0}, sb{0};
    for (int32_t k = a.ia(i); k < a.ia(i + 1); ++k) {
        const int32_t j = a.ja(k);
        sa = kind_add(sa, kind_mul(a.a(k), x(j)));
        sb = kind_add(sb, kind_mul(b.a(k), y(j)));
    }
    ax = sa;
    by = sb;
}
template <class T>
void prodentry_mvv(const SparseMatrix<T>& m, VecView<const T> x, VecView<const T> y, int32_t i, T& ax, T& ay) {
    prodentry_mmvv(m, m, x, y, i, ax, ay);
}
template <class T>
void prodentry_mmv(const SparseMatrix<T>& a, const SparseMatrix<T>& b, VecView<const T> x, int32_t i, T& ax,
                   T& bx) {
    prodentry_mmvv(a, b, x, x, i, ax, bx);
}
template <class T> Array1<T> prod_mv(const SparseMatrix<T>& m, VecView<const T> x);
template <class T> void prod_mvv(const SparseMatrix<T>& m, VecView<const T> x, VecView<const T> y, VecView<T> ax, VecView<T> ay);
template <class T>
void prod_mmv(const SparseMatrix<T>& a, const SparseMatrix<T>& b, VecView<const T> x, VecView<T> ax, VecView<T> bx);
template <class T>
void prod_mmvv(const SparseMatrix<T>& a, const SparseMatrix<T>& b, VecView<const T> x, VecView<const T> y,
               VecView<T> ax, VecView<T> by);

// ---- transposition and matrix-matrix operations (results own everything they hold)
template <class T> SparseMatrix<T> transpstr(const SparseMatrix<T>& m);
template <class T> SparseMatrix<T> transp(const SparseMatrix<T>& m);
template <class T> SparseMatrix<T> sum(const SparseMatrix<T>& a, const SparseMatrix<T>& b);
template <class T> SparseMatrix<T> subtr(const SparseMatrix<T>& a, const SparseMatrix<T>& b);
template <class T> SparseMatrix<T> prod1(const SparseMatrix<T>& a, const SparseMatrix<T>& b);
template <class T> T prodentry_mm(const SparseMatrix<T>& a, const SparseMatrix<T>& b, int32_t i, int32_t j);
template <class T> SparseMatrix<T> prod_mm(const SparseMatrix<T>& a, const SparseMatrix<T>& b);

// ---- the module's names: one per operation and kind, forwarding to the template
#define WEP_MATRICES_NAME(name, sfx, T)                                              \
    template <class... Args>                                                         \
    inline decltype(auto) name##sfx(Args&&... args) {                                \
        return name<T>(std::forward<Args>(args)...);                                 \
    }
#define WEP_MATRICES_KIND(sfx, T)                                                    \
    WEP_MATRICES_NAME(allocatestr, sfx, T)                                           \
    WEP_MATRICES_NAME(allocatecoeff, sfx, T)                                         \
    WEP_MATRICES_NAME(hardallocatematrix, sfx, T)                                    \
    WEP_MATRICES_NAME(hardnewmatrix, sfx, T)                                         \
    WEP_MATRICES_NAME(emptymatrix, sfx, T)                                           \
    WEP_MATRICES_NAME(associatestr, sfx, T)                                          \
    WEP_MATRICES_NAME(hardbuildmatrix, sfx, T)                                       \
    WEP_MATRICES_NAME(softbuildmatrix, sfx, T)                                       \
    WEP_MATRICES_NAME(hardcopystr, sfx, T)                                           \
    WEP_MATRICES_NAME(hardcopy, sfx, T)                                              \
    WEP_MATRICES_NAME(softcopystr, sfx, T)                                           \
    WEP_MATRICES_NAME(softcopy, sfx, T)                                              \
    WEP_MATRICES_NAME(nullifystr, sfx, T)                                            \
    WEP_MATRICES_NAME(deallocatestr, sfx, T)                                         \
    WEP_MATRICES_NAME(deallocatecoeff, sfx, T)                                       \
    WEP_MATRICES_NAME(softdeallocatematrix, sfx, T)                                  \
    WEP_MATRICES_NAME(harddeallocatematrix, sfx, T)                                  \
    WEP_MATRICES_NAME(numrows, sfx, T)                                               \
    WEP_MATRICES_NAME(numnz, sfx, T)                                                 \
    WEP_MATRICES_NAME(numcols, sfx, T)                                               \
    WEP_MATRICES_NAME(rownzlength, sfx, T)                                           \
    WEP_MATRICES_NAME(sortja, sfx, T)                                                \
    WEP_MATRICES_NAME(pack, sfx, T)                                                  \
    WEP_MATRICES_NAME(getrowidx, sfx, T)                                             \
    WEP_MATRICES_NAME(getrowval, sfx, T)                                             \
    WEP_MATRICES_NAME(setrow, sfx, T)                                                \
    WEP_MATRICES_NAME(app2row, sfx, T)                                               \
    WEP_MATRICES_NAME(scalarprodrow, sfx, T)                                         \
    WEP_MATRICES_NAME(getentry, sfx, T)                                              \
    WEP_MATRICES_NAME(setentry, sfx, T)                                              \
    WEP_MATRICES_NAME(addtoentry, sfx, T)                                            \
    WEP_MATRICES_NAME(zero, sfx, T)                                                  \
    WEP_MATRICES_NAME(eye, sfx, T)                                                   \
    WEP_MATRICES_NAME(prodentry_mv, sfx, T)                                          \
    WEP_MATRICES_NAME(prodentry_mvv, sfx, T)                                         \
    WEP_MATRICES_NAME(prodentry_mmv, sfx, T)                                         \
    WEP_MATRICES_NAME(prodentry_mmvv, sfx, T)                                        \
    WEP_MATRICES_NAME(prod_mv, sfx, T)                                               \
    WEP_MATRICES_NAME(prod_mvv, sfx, T)                                              \
    WEP_MATRICES_NAME(prod_mmv, sfx, T)                                              \
    WEP_MATRICES_NAME(prod_mmvv, sfx, T)                                             \
    WEP_MATRICES_NAME(transpstr, sfx, T)                                             \
    WEP_MATRICES_NAME(transp, sfx, T)                                                \
    WEP_MATRICES_NAME(sum, sfx, T)                                                   \
    WEP_MATRICES_NAME(subtr, sfx, T)                                                 \
    WEP_MATRICES_NAME(prod1, sfx, T)                                                 \
    WEP_MATRICES_NAME(prodentry_mm, sfx, T)                                          \
    WEP_MATRICES_NAME(prod_mm, sfx, T)                                               \
    template <class... Args>                                                         \
    inline decltype(auto) setentry##sfx##_jaidx(Args&&... args) {                    \
        return setentry_jaidx<T>(std::forward<Args>(args)...);                       \
    }                                                                                \
    template <class... Args>                                                         \
    inline decltype(auto) addtoentry##sfx##_jaidx(Args&&... args) {                  \
        return addtoentry_jaidx<T>(std::forward<Args>(args)...);                     \
    }                                                                                \
    template <class... Args>                                                         \
    inline decltype(auto) getentry##sfx##_jaidx(Args&&... args) {                    \
        return getentry_jaidx<T>(std::forward<Args>(args)...);                       \
    }

WEP_MATRICES_KIND(_i, int32_t)
WEP_MATRICES_KIND(_r, float)
WEP_MATRICES_KIND(_d, double)

#undef WEP_MATRICES_KIND
#undef WEP_MATRICES_NAME

}  // namespace wep::matrices
