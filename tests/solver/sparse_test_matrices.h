// Small builders of sparse matrices for the tests of the sparse-matrix module: a
// matrix from a list of rows, its arrays as vectors, and random matrices.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "solver/matrices.h"

namespace wep::test {

template <class T>
struct RowSpec {
    std::vector<int32_t> cols;
    std::vector<T> vals;
};

// A matrix with its own structure holding the given rows in order, with `spare`
// unused slots after them (their columns 0, values 0).
template <class T>
matrices::SparseMatrix<T> from_rows(const std::vector<RowSpec<T>>& rows, int32_t spare = 0) {
    int32_t nnz = 0;
    for (const auto& r : rows) nnz += static_cast<int32_t>(r.cols.size());
    matrices::SparseMatrix<T> m;
    matrices::hardallocatematrix(m, static_cast<int32_t>(rows.size()), nnz + spare);
    int32_t s = 1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        m.ia(static_cast<long>(i) + 1) = s;
        for (std::size_t k = 0; k < rows[i].cols.size(); ++k, ++s) {
            m.ja(s) = rows[i].cols[k];
            m.a(s) = k < rows[i].vals.size() ? rows[i].vals[k] : T{0};
        }
    }
    m.ia(static_cast<long>(rows.size()) + 1) = s;
    for (long k = s; k <= m.ja.size(); ++k) {
        m.ja(k) = 0;
        m.a(k) = T{0};
    }
    return m;
}

inline std::vector<int32_t> vec(const matrices::IndexArray& x) { return {x.data(), x.data() + x.size()}; }
template <class T>
std::vector<T> vec(const Array1<T>& x) {
    return {x.data(), x.data() + x.size()};
}

// A random n x ncols matrix with sorted columns, 0..maxlen entries per row (some rows
// empty), values uniform in [-1, 1].
inline matrices::SparseMatrix<double> random_matrix(int32_t n, int32_t ncols, int32_t maxlen, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int32_t> len(0, maxlen), col(1, ncols);
    std::uniform_real_distribution<double> val(-1.0, 1.0);
    std::vector<RowSpec<double>> rows(static_cast<std::size_t>(n));
    for (auto& r : rows) {
        const int32_t l = len(gen);
        for (int32_t k = 0; k < l; ++k) r.cols.push_back(col(gen));
        std::sort(r.cols.begin(), r.cols.end());
        r.cols.erase(std::unique(r.cols.begin(), r.cols.end()), r.cols.end());
        for (std::size_t k = 0; k < r.cols.size(); ++k) r.vals.push_back(val(gen));
    }
    return from_rows(rows);
}

}  // namespace wep::test
