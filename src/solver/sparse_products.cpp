// Products over all rows of a sparse matrix, and the operations on whole matrices.
//
//   prod_mv, prod_mvv, prod_mmv, prod_mmvv   rows 1..numrows, one parallel loop
//                                            over the rows; each element is one
//                                            sequential sum in storage order formed by
//                                            one thread, so results do not depend on
//                                            the thread count, to the last bit
//   transpstr, transp                        structure (and values) of the transpose
//   sum, subtr, prod1                        entrywise over the slots of A's structure
//   prodentry_mm                             one entry of A times B
//   prod_mm                                  a matrix in the default state
//
// The all-row forms use the thread count in force for the calling thread.
#include <algorithm>
#include <climits>
#include <string>

#include "services/mod_writ.h"
#include "solver/loop_chunk.h"
#include "solver/matrices.h"

namespace wep::matrices {

template <class T>
Array1<T> prod_mv(const SparseMatrix<T>& m, VecView<const T> x) {
    Array1<T> r(std::max(m.ia.size() - 1, 0L));
    const int32_t n = std::max(numrows(m), 0);
    T* out = r.data();
#pragma omp parallel for schedule(dynamic, gridops::taken_chunk_for(n))
    for (int32_t i = 1; i <= n; ++i) out[i - 1] = prodentry_mv(m, x, i);
    return r;
}

template <class T>
void prod_mvv(const SparseMatrix<T>& m, VecView<const T> x, VecView<const T> y, VecView<T> ax, VecView<T> ay) {
    const int32_t n = std::max(numrows(m), 0);
#pragma omp parallel for schedule(dynamic, gridops::taken_chunk_for(n))
    for (int32_t i = 1; i <= n; ++i) prodentry_mvv(m, x, y, i, ax(i), ay(i));
}

template <class T>
void prod_mmv(const SparseMatrix<T>& a, const SparseMatrix<T>& b, VecView<const T> x, VecView<T> ax, VecView<T> bx) {
    const int32_t n = std::max(numrows(a), 0);
#pragma omp parallel for schedule(dynamic, gridops::taken_chunk_for(n))
    for (int32_t i = 1; i <= n; ++i) prodentry_mmv(a, b, x, i, ax(i), bx(i));
}

template <class T>
void prod_mmvv(const SparseMatrix<T>& a, const SparseMatrix<T>& b, VecView<const T> x, VecView<const T> y,
               VecView<T> ax, VecView<T> by) {
    const int32_t n = std::max(numrows(a), 0);
#pragma omp parallel for schedule(dynamic, gridops::taken_chunk_for(n))
    for (int32_t i = 1; i <= n; ++i) prodentry_mmvv(a, b, x, y, i, ax(i), by(i));
}

namespace {
// The transpose's structure, and with `with_values` its values. Rows of the result:
// the largest column of A (none when A stores nothing); slots: A's stored entries.
// A slot of A whose column is not a row of the result (a free slot, column 0) is not
// an entry and is passed over.
template <class T>
SparseMatrix<T> transpose(const SparseMatrix<T>& m, bool with_values) {
    SparseMatrix<T> t;
    const int32_t n = std::max(numrows(m), 0);
    const int32_t rows = std::max(numcols(m), 0);
    const int32_t nz = std::max(numnz(m), 0);
    allocatestr(t, rows, nz);
    if (with_values) allocatecoeff(t, nz);
    // Column counts, then row starts by a running sum.
    for (int32_t i = 1; i <= n; ++i)
        for (int32_t k = m.ia(i); k < m.ia(i + 1); ++k) {
            const int32_t q = m.ja(k);
            if (q >= 1 && q <= rows) t.ia(q) += 1;
        }
    int32_t s = 1;
    for (long p = 1; p <= t.ia.size(); ++p) {
        const int32_t c = t.ia(p);
        t.ia(p) = s;
        s += c;
    }
    // Every slot free, then each entry into the first free slot of its row.
    for (int32_t i = 1; i <= n; ++i)
        for (int32_t k = m.ia(i); k < m.ia(i + 1); ++k) {
            const int32_t q = m.ja(k);
            if (q < 1 || q > rows) continue;
            const int32_t w = getidxzevalunsorted(t.ja, t.ia(q), t.ia(q + 1) - 1);
            if (w == 0) continue;
            t.ja(w) = i;
            if (with_values) t.a(w) = m.a(k);
        }
    return t;
}

enum class entrywise { add, subtract, multiply };

template <class T>
SparseMatrix<T> combine(const SparseMatrix<T>& a, const SparseMatrix<T>& b, entrywise op, const char* routine) {
    if (b.a.size() < a.a.size())
        mod_writ::error_stop({std::string("Subroutine ") + routine,
                              " Internal error: the second matrix holds " + std::to_string(b.a.size()) +
                                  " values, the first " + std::to_string(a.a.size())});
    SparseMatrix<T> c;
    hardcopystr(c, a);
    allocatecoeff(c, static_cast<int32_t>(a.a.size()));
    for (long k = 1; k <= a.a.size(); ++k) {
        switch (op) {
            case entrywise::add: c.a(k) = kind_add(a.a(k), b.a(k)); break;
            case entrywise::subtract: c.a(k) = kind_sub(a.a(k), b.a(k)); break;
            case entrywise::multiply: c.a(k) = kind_mul(a.a(k), b.a(k)); break;
        }
    }
    return c;
}
}  // namespace

template <class T>
SparseMatrix<T> transpstr(const SparseMatrix<T>& m) {
    return transpose(m, false);
}

template <class T>
SparseMatrix<T> transp(const SparseMatrix<T>& m) {
    return transpose(m, true);
}

template <class T>
SparseMatrix<T> sum(const SparseMatrix<T>& a, const SparseMatrix<T>& b) {
    return combine(a, b, entrywise::add, "SUM");
}

template <class T>
SparseMatrix<T> subtr(const SparseMatrix<T>& a, const SparseMatrix<T>& b) {
    return combine(a, b, entrywise::subtract, "SUBTR");
}

template <class T>
SparseMatrix<T> prod1(const SparseMatrix<T>& a, const SparseMatrix<T>& b) {
    return combine(a, b, entrywise::multiply, "PROD1");
}

template <class T>
T prodentry_mm(const SparseMatrix<T>& a, const SparseMatrix<T>& b, int32_t i, int32_t j) {
    T s{0};
    if (i < 1 || i > a.ia.size() - 1) return s;
    const long brows = b.ia.size() - 1;
    for (int32_t k = a.ia(i); k < a.ia(i + 1); ++k) {
        const int32_t r = a.ja(k);
        if (r < 1 || r > brows) continue;  // not a row of B: no term
        for (int32_t m = b.ia(r); m < b.ia(r + 1); ++m) {
            if (b.ja(m) < j) continue;
            if (b.ja(m) == j) s = kind_add(s, kind_mul(a.a(k), b.a(m)));
            break;
        }
    }
    return s;
}

template <class T>
SparseMatrix<T> prod_mm(const SparseMatrix<T>&, const SparseMatrix<T>&) {
    return SparseMatrix<T>{};
}

#define WEP_INSTANTIATE_PRODUCTS(T)                                                                              \
    template Array1<T> prod_mv(const SparseMatrix<T>&, VecView<const T>);                                        \
    template void prod_mvv(const SparseMatrix<T>&, VecView<const T>, VecView<const T>, VecView<T>, VecView<T>);  \
    template void prod_mmv(const SparseMatrix<T>&, const SparseMatrix<T>&, VecView<const T>, VecView<T>,         \
                           VecView<T>);                                                                          \
    template void prod_mmvv(const SparseMatrix<T>&, const SparseMatrix<T>&, VecView<const T>, VecView<const T>,  \
                            VecView<T>, VecView<T>);                                                             \
    template SparseMatrix<T> transpstr(const SparseMatrix<T>&);                                                  \
    template SparseMatrix<T> transp(const SparseMatrix<T>&);                                                     \
    template SparseMatrix<T> sum(const SparseMatrix<T>&, const SparseMatrix<T>&);                                \
    template SparseMatrix<T> subtr(const SparseMatrix<T>&, const SparseMatrix<T>&);                              \
    template SparseMatrix<T> prod1(const SparseMatrix<T>&, const SparseMatrix<T>&);                              \
    template T prodentry_mm(const SparseMatrix<T>&, const SparseMatrix<T>&, int32_t, int32_t);                   \
    template SparseMatrix<T> prod_mm(const SparseMatrix<T>&, const SparseMatrix<T>&);

WEP_INSTANTIATE_PRODUCTS(int32_t)
WEP_INSTANTIATE_PRODUCTS(float)
WEP_INSTANTIATE_PRODUCTS(double)

}  // namespace wep::matrices
