// Sparse matrix records and their structures: creation, copies and release of a
// SparseMatrix with its own or a shared structure; row, entry and column counts;
// the slot searches; sorting each row's columns; packing; the window fill.
//
// A hard operation gives the record new zero-filled arrays (IndexArray::create); the
// arrays live while any record refers to them, so records sharing one structure are
// released in any order. Lengths of copies come from the arrays, never from the row
// pointers, so a copy keeps the source's capacity and spare slots.
#include <algorithm>
#include <climits>
#include <string>

#include "services/mod_writ.h"
#include "solver/matrices.h"

namespace wep::matrices {

// Allocates fresh storage for this record alone; an array it held before lives on if another
// record still refers to it. A negative length gives an array that is present but empty, which
// differs from the state after reset.
void IndexArray::create(long n) {
    store_ = std::make_shared<Array1<int32_t>>(std::max(n, 0L));
    p_ = store_->data();
    n_ = store_->size();
    present_ = true;
}

// Points at the caller's storage without owning it: store_ is empty, so nothing here keeps the
// memory alive. The lender must outlive every record that borrows from it.
void IndexArray::borrow(int32_t* p, long n) {
    store_.reset();
    p_ = p;
    n_ = std::max(n, 0L);
    present_ = true;
}

void IndexArray::reset() {
    store_.reset();
    p_ = nullptr;
    n_ = 0;
    present_ = false;
}

namespace {
// Widens a slot count to long and turns a negative one into 0, so callers may pass an unclamped
// capacity.
long clamp0(int32_t n) { return n > 0 ? n : 0; }

// New owned arrays holding a copy of a given 1-based array (possibly strided).
void copy_into(IndexArray& dst, VecView<const int32_t> src) {
    dst.create(src.size());
    for (long k = 1; k <= src.size(); ++k) dst(k) = src(k);
}
// Copies the full length, spare slots included.
void copy_into(IndexArray& dst, const IndexArray& src) {
    dst.create(src.size());
    std::copy(src.data(), src.data() + src.size(), dst.data());
}

// Values re-created with the length of ja (absent structure: length 0).
template <class T>
void values_like_ja(SparseMatrix<T>& m) {
    // The values are sized by the slots of ja, not by the entries in use, so a(k) and ja(k) stay
    // paired in the spare slots too. ja must therefore be set before this runs.
    m.a.deallocate();
    m.a.allocate(m.ja.size());
}

// Row count of numrows without the early return for fewer than two row pointers.
template <class T>
int32_t last_nonempty_row(const SparseMatrix<T>& m) {
    // Walks back over trailing rows whose two pointers are equal. With ia = 1,3,3,4,4 it starts at
    // row 4, which is empty, and stops at 3; the empty row 2 inside is still counted. The result
    // is -1 without row pointers and 0 when every row is empty.
    int32_t r = static_cast<int32_t>(m.ia.size()) - 1;
    while (r > 0 && m.ia(r) == m.ia(r + 1)) --r;
    return r;
}
}  // namespace

// ---- record and life cycle

template <class T>
void allocatestr(SparseMatrix<T>& m, int32_t nrows, int32_t cap) {
    // Row i occupies slots ia(i) to ia(i+1)-1, so nrows rows need nrows+1 pointers. They are still
    // zero here, which is not yet a valid empty matrix; emptymatrix sets them to 1.
    m.ia.create(nrows >= 0 ? static_cast<long>(nrows) + 1 : 0L);
    m.ja.create(clamp0(cap));
}

template <class T>
void allocatecoeff(SparseMatrix<T>& m, int32_t n) {
    m.a.deallocate();
    m.a.allocate(clamp0(n));
}

template <class T>
void hardallocatematrix(SparseMatrix<T>& m, int32_t nrows, int32_t cap) {
    allocatestr(m, nrows, cap);
    allocatecoeff(m, cap);
}

// The order matters: emptymatrix fills the pointer array that the allocation has just created.
template <class T>
void hardnewmatrix(SparseMatrix<T>& m, int32_t nrows, int32_t cap) {
    hardallocatematrix(m, nrows, cap);
    emptymatrix(m);
}

template <class T>
void emptymatrix(SparseMatrix<T>& m) {
    // With every pointer at 1, each row spans slots 1 to 0 and is empty. Columns and values are
    // left as they were; only the pointers say that they are unused.
    std::fill(m.ia.data(), m.ia.data() + m.ia.size(), 1);
}

// Both arrays stay the caller's: a change to the structure through this record writes into them,
// and their lengths become the capacity. They must not be released or reallocated while the record
// is in use.
template <class T>
void associatestr(SparseMatrix<T>& m, Array1<int32_t>& ia_in, Array1<int32_t>& ja_in) {
    m.ia.borrow(ia_in.data(), ia_in.size());
    m.ja.borrow(ja_in.data(), ja_in.size());
}

namespace {
template <class T>
void values_from(SparseMatrix<T>& m, const std::optional<VecView<const T>>& a_in) {
    values_like_ja(m);
    if (!a_in) return;
    // The comparison is with all slots, spare ones included: a structure of 10 slots with 7 in use
    // still needs 10 values. Surplus values are ignored.
    if (a_in->size() < m.a.size())
        mod_writ::error_stop({"Subroutine BUILDMATRIX", " Internal error: " + std::to_string(a_in->size()) +
                                                            " values given for a structure of " +
                                                            std::to_string(m.a.size()) + " slots"});
    for (long k = 1; k <= m.a.size(); ++k) m.a(k) = (*a_in)(k);
}
}  // namespace

template <class T>
void hardbuildmatrix(SparseMatrix<T>& m, VecView<const int32_t> ia_in, VecView<const int32_t> ja_in,
                     std::optional<VecView<const T>> a_in) {
    copy_into(m.ia, ia_in);
    copy_into(m.ja, ja_in);
    // Comes last because the length of the values is taken from the ja just copied.
    values_from(m, a_in);
}

template <class T>
void softbuildmatrix(SparseMatrix<T>& m, Array1<int32_t>& ia_in, Array1<int32_t>& ja_in,
                     std::optional<VecView<const T>> a_in) {
    associatestr(m, ia_in, ja_in);
    values_from(m, a_in);
}

template <class T>
void hardcopystr(SparseMatrix<T>& d, const SparseMatrix<T>& s) {
    copy_into(d.ia, s.ia);
    copy_into(d.ja, s.ja);
    values_like_ja(d);
}

namespace {
template <class T>
void copy_values(SparseMatrix<T>& d, const SparseMatrix<T>& s) {
    if (!s.a.allocated()) return;
    // The source may hold fewer or more values than it has column slots; the shorter length bounds
    // the copy.
    const long n = std::min(d.a.size(), s.a.size());
    for (long k = 1; k <= n; ++k) d.a(k) = s.a(k);
}
}  // namespace

template <class T>
void hardcopy(SparseMatrix<T>& d, const SparseMatrix<T>& s) {
    hardcopystr(d, s);
    copy_values(d, s);
}

// Both records then refer to the same index arrays, so an in-place change of the structure through
// one is seen by the other. The values are separate, and d's earlier ones are discarded.
template <class T>
void softcopystr(SparseMatrix<T>& d, const SparseMatrix<T>& s) {
    d.ia = s.ia;
    d.ja = s.ja;
    values_like_ja(d);
}

template <class T>
void softcopy(SparseMatrix<T>& d, const SparseMatrix<T>& s) {
    softcopystr(d, s);
    copy_values(d, s);
}

template <class T>
void nullifystr(SparseMatrix<T>& m) {
    m.ia.reset();
    m.ja.reset();
}

template <class T>
void deallocatestr(SparseMatrix<T>& m) {
    // Another record that still refers to the arrays keeps them alive.
    m.ia.reset();
    m.ja.reset();
}

template <class T>
void deallocatecoeff(SparseMatrix<T>& m) {
    m.a.deallocate();
}

// Has the same effect as harddeallocatematrix, since dropping a reference frees an array only when
// no other record holds it.
template <class T>
void softdeallocatematrix(SparseMatrix<T>& m) {
    nullifystr(m);
    deallocatecoeff(m);
}

template <class T>
void harddeallocatematrix(SparseMatrix<T>& m) {
    deallocatestr(m);
    deallocatecoeff(m);
}

// ---- counts, sorting, packing

template <class T>
int32_t numrows(const SparseMatrix<T>& m) {
    // Trailing empty rows are not counted, so the result can be below the number of rows the
    // matrix was made with. Without row pointers it is -1, which callers must clamp before using
    // it as a size.
    const int32_t r = static_cast<int32_t>(m.ia.size()) - 1;
    if (r <= 0) return r;
    return last_nonempty_row(m);
}

template <class T>
int32_t numnz(const SparseMatrix<T>& m) {
    if (m.ia.size() < 1) return 0;
    // The pointer after the last non-empty row is one past the last used slot: ia = 1,3,3,4,4
    // gives ia(4)-1 = 3. Pointers that are still all zero give -1.
    return m.ia(last_nonempty_row(m) + 1) - 1;
}

template <class T>
int32_t numcols(const SparseMatrix<T>& m) {
    if (m.ia.size() < 1) return INT32_MIN;
    const int32_t t = m.ia(last_nonempty_row(m) + 1);
    // No slot is in use, so there is no largest column; INT32_MIN marks this and has to be clamped
    // by a caller that needs a count.
    if (t < 2) return INT32_MIN;
    int32_t c = INT32_MIN;
    // Scans every used slot, since the columns of a row need not be sorted.
    for (int32_t k = 1; k <= t - 1; ++k) c = std::max(c, m.ja(k));
    return c;
}

void sortarray(Span1<int32_t> x) {
    // Stable: of equal values the one at the lower position comes first (a selection
    // sort of a short row; a stable sort gives the same order).
    std::stable_sort(x.begin(), x.end());
}

// Only the column indices move; the values keep their slots, so the pairing of a(k) with ja(k)
// holds only if the values are set after the sort.
template <class T>
void sortja(SparseMatrix<T>& m) {
    const int32_t n = numrows(m);
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t s = m.ia(i), e = m.ia(i + 1);
        // An empty row is skipped because its start may lie one past the last slot, where no
        // element exists to point at.
        if (e > s) sortarray(Span1<int32_t>(&m.ja(s), e - s));
    }
}

template <class T>
void pack(SparseMatrix<T>& m) {
    // The last pointer gives the slots in use: ia = 1,3,6 yields 5, so a capacity of 9 shrinks to
    // 5. An absent structure counts as 0 slots.
    const int32_t last = m.ia.size() > 0 ? m.ia(m.ia.size()) : 1;
    const long nnz = last < 2 ? 0 : last - 1;
    if (nnz > m.ja.size() || nnz > m.a.size())
        mod_writ::error_stop({"Subroutine PACK", " Internal error: the row pointers of a sparse matrix use " +
                                                     std::to_string(nnz) + " slots of " +
                                                     std::to_string(m.ja.size()) + " column indices and " +
                                                     std::to_string(m.a.size()) + " values"});
    // A new array replaces ja instead of shortening it in place, so records that shared the old
    // one keep it unchanged. The row pointers stay valid because no entry moves.
    IndexArray ja;
    ja.create(nnz);
    std::copy(m.ja.data(), m.ja.data() + nnz, ja.data());
    m.ja = std::move(ja);
    Array1<T> a(nnz);
    std::copy(m.a.data(), m.a.data() + nnz, a.data());
    m.a = std::move(a);
}

// ---- searches

int32_t getidxzevalunsorted(const IndexArray& x, int32_t k1, int32_t k2) {
    // Both bounds are inclusive, as in the other searches. Slots count from 1, so 0 can mean not
    // found, also for an empty range where k2 < k1.
    for (int32_t k = k1; k <= k2; ++k)
        if (x(k) == 0) return k;
    return 0;
}

int32_t getidxeqvalunsorted(const IndexArray& x, int32_t k1, int32_t k2, int32_t v) {
    for (int32_t k = k1; k <= k2; ++k)
        if (x(k) == v) return k;
    return 0;
}

// Returns whichever comes first. In a row filled from the front the stored columns precede the
// free slots, so a column already present is found before a free slot is offered.
int32_t getidxzeoreqvalunsorted(const IndexArray& x, int32_t k1, int32_t k2, int32_t v) {
    for (int32_t k = k1; k <= k2; ++k)
        if (x(k) == 0 || x(k) == v) return k;
    return 0;
}

// Needs ascending columns, as it stops at the first one not below v: looking for 4 in 2,5,9 ends
// at 5 and returns 0.
int32_t getidxeqval(const IndexArray& x, int32_t k1, int32_t k2, int32_t v) {
    for (int32_t k = k1; k <= k2; ++k)
        if (x(k) >= v) return x(k) == v ? k : 0;
    return 0;
}

// Gives the slot where v is or would be inserted in an ascending row. If all columns are smaller
// the result is k2+1, and for an empty row k1.
int32_t getidxgeval(const IndexArray& x, int32_t k1, int32_t k2, int32_t v) {
    for (int32_t k = k1; k <= k2; ++k)
        if (x(k) >= v) return k;
    return k2 + 1;
}

// One pass over both lists, which must be in the same order. The search does not move past a
// missing value: for 3,4,7 in a row holding 3,7 only the first is found, and 4 and 7 both stay 0.
Array1<int32_t> getidxeqvals(const IndexArray& x, int32_t k1, int32_t k2, const Array1<int32_t>& vals) {
    Array1<int32_t> r(vals.size());  // 0: not found
    long j = 1;
    for (int32_t k = k1; k <= k2 && j <= vals.size(); ++k) {
        if (x(k) == vals(j)) {
            r(j) = k;
            ++j;
        }
    }
    return r;
}

// ---- window fill

template <class T>
WindowFill<T>::WindowFill(SparseMatrix<T>& m, int32_t window) : m_(m), window_(window) {
    // Column 0 marks a free slot throughout the fill, so leftovers from earlier use must be
    // cleared first.
    std::fill(m.ja.data(), m.ja.data() + m.ja.size(), 0);
}

template <class T>
void WindowFill<T>::close_row() {
    if (row_ == 0) return;
    // The next row starts at the first slot this one left free, so rows end up contiguous. With a
    // window of slots 1 to 4 and three columns added, s_ becomes 4; a full window gives 5.
    const int32_t k = getidxzevalunsorted(m_.ja, s_, e_);
    s_ = k > 0 ? k : e_ + 1;
}

template <class T>
void WindowFill<T>::next_row() {
    close_row();
    ++row_;
    // Tests row_ + 1 because finish writes the pointer after the last row.
    if (row_ + 1 > m_.ia.size())
        mod_writ::error_stop({"Subroutine WINDOWFILL", " Internal error: row " + std::to_string(row_) +
                                                           " filled in a sparse matrix made with " +
                                                           std::to_string(m_.ia.size() - 1) + " rows"});
    m_.ia(row_) = s_;
    // The window is cut at the capacity, so the last rows may have fewer slots than window_, or
    // none. The sum is formed in long to avoid overflow.
    e_ = static_cast<int32_t>(std::min<long>(static_cast<long>(s_) + window_ - 1, m_.ja.size()));
}

template <class T>
void WindowFill<T>::add(int32_t column) {
    // Adding the same column twice in a row reuses its slot, so callers need not remove
    // duplicates.
    const int32_t k = getidxzeoreqvalunsorted(m_.ja, s_, e_, column);
    if (k > 0) {
        m_.ja(k) = column;
    } else {
        // A column without room does not stop the fill at once; the first one is remembered and
        // the rest are counted, so that finish can report the total.
        if (dropped_ == 0) {
            first_drop_row_ = row_;
            first_drop_col_ = column;
        }
        ++dropped_;
    }
}

template <class T>
void WindowFill<T>::finish() {
    // Must run before the closing pointer is written, since it moves s_ past the last row's
    // entries. The matrix is complete only after finish.
    close_row();
    m_.ia(row_ + 1) = s_;
    if (dropped_ > 0)
        mod_writ::error_stop(
            {"Subroutine WINDOWFILL",
             " Internal error: the structure of a sparse matrix has no room for column " +
                 std::to_string(first_drop_col_) + " of row " + std::to_string(first_drop_row_) + " (window of " +
                 std::to_string(window_) + " slots, capacity " + std::to_string(m_.ja.size()) + "); " +
                 std::to_string(dropped_) + " column(s) dropped"});
}

// ---- the three kinds

#define WEP_INSTANTIATE_BUILD(T)                                                                            \
    template void allocatestr(SparseMatrix<T>&, int32_t, int32_t);                                          \
    template void allocatecoeff(SparseMatrix<T>&, int32_t);                                                 \
    template void hardallocatematrix(SparseMatrix<T>&, int32_t, int32_t);                                   \
    template void hardnewmatrix(SparseMatrix<T>&, int32_t, int32_t);                                        \
    template void emptymatrix(SparseMatrix<T>&);                                                            \
    template void associatestr(SparseMatrix<T>&, Array1<int32_t>&, Array1<int32_t>&);                       \
    template void hardbuildmatrix(SparseMatrix<T>&, VecView<const int32_t>, VecView<const int32_t>,         \
                                  std::optional<VecView<const T>>);                                         \
    template void softbuildmatrix(SparseMatrix<T>&, Array1<int32_t>&, Array1<int32_t>&,                     \
                                  std::optional<VecView<const T>>);                                         \
    template void hardcopystr(SparseMatrix<T>&, const SparseMatrix<T>&);                                    \
    template void hardcopy(SparseMatrix<T>&, const SparseMatrix<T>&);                                       \
    template void softcopystr(SparseMatrix<T>&, const SparseMatrix<T>&);                                    \
    template void softcopy(SparseMatrix<T>&, const SparseMatrix<T>&);                                       \
    template void nullifystr(SparseMatrix<T>&);                                                             \
    template void deallocatestr(SparseMatrix<T>&);                                                          \
    template void deallocatecoeff(SparseMatrix<T>&);                                                        \
    template void softdeallocatematrix(SparseMatrix<T>&);                                                   \
    template void harddeallocatematrix(SparseMatrix<T>&);                                                   \
    template int32_t numrows(const SparseMatrix<T>&);                                                       \
    template int32_t numnz(const SparseMatrix<T>&);                                                         \
    template int32_t numcols(const SparseMatrix<T>&);                                                       \
    template void sortja(SparseMatrix<T>&);                                                                 \
    template void pack(SparseMatrix<T>&);                                                                   \
    template class WindowFill<T>;

// The template bodies live in this source file, so other sources can link only against the kinds
// instantiated here; a further value type needs its own line.
WEP_INSTANTIATE_BUILD(int32_t)
WEP_INSTANTIATE_BUILD(float)
WEP_INSTANTIATE_BUILD(double)

}  // namespace wep::matrices
