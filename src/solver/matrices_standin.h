// Compressed-row sparse matrix of real kind and its allocators, as the network
// solver's compressed-row path uses them, until the sparse-matrix module exists.
//
//   matrices::SparseMatrix_r          row starts ia(n+1), columns ja(nnz), values a(nnz)
//   matrices::hardnewmatrix_r(m, n, nnz)  allocates: ia all 1, ja 0, a 0
//   matrices::harddeallocatematrix_r(m)   frees ia, ja, a
//   matrices::numrows_r(m)            rows up to the last non-empty row
#pragma once

#include <cstdint>

#include "core/array.h"

namespace wep::matrices {

struct SparseMatrix_r {
    Array1<int32_t> ia;  // (n+1) start of each row in ja and a; ia(n+1) = nnz + 1
    Array1<int32_t> ja;  // (nnz) column of each stored value, increasing within a row
    Array1<float> a;     // (nnz) stored values
    int32_t n = 0;       // rows
    int32_t nnz = 0;     // stored values
};

inline void hardnewmatrix_r(SparseMatrix_r& m, int32_t n, int32_t nnz) {
    m.n = n > 0 ? n : 0;
    m.nnz = nnz > 0 ? nnz : 0;
    m.ia.allocate_fill(1, m.n + 1, 1);
    m.ja.allocate_fill(1, m.nnz, 0);
    m.a.allocate_fill(1, m.nnz, 0.0f);
}

inline void harddeallocatematrix_r(SparseMatrix_r& m) {
    m.ia.deallocate();
    m.ja.deallocate();
    m.a.deallocate();
    m.n = 0;
    m.nnz = 0;
}

inline int32_t numrows_r(const SparseMatrix_r& m) {
    int32_t last = 0;
    for (int32_t i = 1; i <= m.n; ++i)
        if (m.ia(i + 1) > m.ia(i)) last = i;
    return last;
}

}  // namespace wep::matrices
