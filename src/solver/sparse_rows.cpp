// Row and entry operations of the sparse matrices that change the structure:
// replacing a row (setrow), appending an entry to a row (app2row), inserting a
// missing entry (insertentry, used by setentry and addtoentry), and the identity on
// the rows (eye). The reading forms, the slot forms and the row views are inline in
// matrices.h.
//
// Each of these moves the tail of the storage. A move that would push a stored entry
// out of the capacity (a growing row or an appended or inserted entry without a spare
// slot) stops the run with an internal-error message instead of losing the last slot.
#include <algorithm>
#include <string>

#include "services/mod_writ.h"
#include "solver/matrices.h"

namespace wep::matrices {

namespace {
// The run stops when `needed` slots more than the ones in use do not fit.
template <class T>
void need_spare(const SparseMatrix<T>& m, long needed, const char* routine) {
    const long used = m.ia(m.ia.size()) - 1;
    const long cap = m.ja.size();
    if (used + needed > cap)
        mod_writ::error_stop({std::string("Subroutine ") + routine,
                              " Internal error: no spare slot left in a sparse matrix of capacity " +
                                  std::to_string(cap) + " (" + std::to_string(used) + " slots in use, " +
                                  std::to_string(needed) + " more needed)"});
}

// Slots s..C of ja and a moved by d places toward the end (d > 0) or the front (d < 0);
// the slots opened become free (column 0, value 0).
template <class T>
void shift_tail(SparseMatrix<T>& m, long s, long d) {
    const long cap = m.ja.size();
    int32_t* ja = m.ja.data();
    T* a = m.a.data();
    if (d > 0) {
        const long g = std::min(d, cap - s + 1);
        std::copy_backward(ja + (s - 1), ja + (cap - g), ja + cap);
        std::copy_backward(a + (s - 1), a + (cap - g), a + cap);
        std::fill(ja + (s - 1), ja + (s - 1 + g), 0);
        std::fill(a + (s - 1), a + (s - 1 + g), T{0});
    } else if (d < 0) {
        const long g = std::min(-d, cap - s + 1);
        std::copy(ja + (s - 1 + g), ja + cap, ja + (s - 1));
        std::copy(a + (s - 1 + g), a + cap, a + (s - 1));
        std::fill(ja + (cap - g), ja + cap, 0);
        std::fill(a + (cap - g), a + cap, T{0});
    }
}

template <class T>
void shift_row_pointers(SparseMatrix<T>& m, int32_t i, int32_t d) {
    for (long p = i + 1; p <= m.ia.size(); ++p) m.ia(p) += d;
}
}  // namespace

template <class T>
void setrow(SparseMatrix<T>& m, int32_t i, std::optional<std::span<const int32_t>> cols,
            std::optional<std::span<const T>> vals) {
    if (!cols && !vals) return;
    const long n = cols ? static_cast<long>(cols->size()) : static_cast<long>(vals->size());
    if (cols && vals && static_cast<long>(vals->size()) < n)
        mod_writ::error_stop({"Subroutine SETROW", " Internal error: " + std::to_string(vals->size()) +
                                                       " values given for a row of " + std::to_string(n) +
                                                       " columns"});
    const int32_t s = m.ia(i);
    const long len = m.ia(i + 1) - s;
    const long d = len - n;  // > 0: the row shrinks
    if (d < 0) need_spare(m, -d, "SETROW");
    if (d != 0) {
        shift_row_pointers(m, i, static_cast<int32_t>(-d));
        // A shrinking row drops its first d entries, a growing one opens slots in front.
        shift_tail(m, s, -d);
    }
    for (long k = 1; k <= n; ++k) {
        if (cols) m.ja(s + k - 1) = (*cols)[static_cast<std::size_t>(k - 1)];
        if (vals) m.a(s + k - 1) = (*vals)[static_cast<std::size_t>(k - 1)];
    }
}

template <class T>
void app2row(SparseMatrix<T>& m, int32_t i, std::optional<int32_t> col, std::optional<T> val) {
    const int32_t p = m.ia(i + 1);
    need_spare(m, 1, "APP2ROW");
    shift_row_pointers(m, i, 1);
    shift_tail(m, p, 1);
    if (col) m.ja(p) = *col;
    if (val) m.a(p) = *val;
}

template <class T>
void insertentry(SparseMatrix<T>& m, int32_t i, int32_t j, int32_t w) {
    need_spare(m, 1, "SETENTRY");
    shift_row_pointers(m, i, 1);
    shift_tail(m, w, 1);
    m.ja(w) = j;
    m.a(w) = T{0};
}

template <class T>
void eye(SparseMatrix<T>& m) {
    zero(m);
    const int32_t n = numrows(m);
    for (int32_t r = 1; r <= n; ++r) setentry(m, r, r, T{1});
}

#define WEP_INSTANTIATE_ROWS(T)                                                                                   \
    template void setrow(SparseMatrix<T>&, int32_t, std::optional<std::span<const int32_t>>,                      \
                         std::optional<std::span<const T>>);                                                      \
    template void app2row(SparseMatrix<T>&, int32_t, std::optional<int32_t>, std::optional<T>);                  \
    template void insertentry(SparseMatrix<T>&, int32_t, int32_t, int32_t);                                       \
    template void eye(SparseMatrix<T>&);

WEP_INSTANTIATE_ROWS(int32_t)
WEP_INSTANTIATE_ROWS(float)
WEP_INSTANTIATE_ROWS(double)

}  // namespace wep::matrices
