// Records of a skyline (variable-band) matrix: the profile (`skystr`) apart from the values
// (`skydat`), so that the matrices of several grain classes share one profile. Model state
// holds them (the suspended-sediment solver's matrices); the store and its elimination are
// src/sediment/skydata.h, which also describes the storage.
#pragma once

#include <cstdint>

#include "core/array.h"

namespace wep::skydata {

struct skystr {
    Array1<int32_t> ileft;   // (nrow) stored coefficients left of the diagonal in row k
    Array1<int32_t> ihigh;   // (nrow) stored coefficients above the diagonal in column k
    Array1<int32_t> iright;  // (nrow) band width of row k right of the diagonal
    Array1<int32_t> idia;    // (nrow) position of a(k, k) in asky
    Array1<int32_t> icsprw;  // (nrow) far-column list of row k
    Array1<int32_t> icidx;   // (ncidx) start of each list in icsp
    Array1<int32_t> icsp;    // (ncsp) the column numbers of all lists, list after list
    int32_t nrow = 0;
    int32_t ncidx = 0;
    int32_t ncsp = 0;
};

struct skydat {
    Array1<float> asky;  // (nsky) coefficients placed by the profile
    Array1<float> b;     // (nrow) right-hand side; reduced by the elimination
    Array1<float> dd;    // (nrow) solution
    int32_t nsky = 0;
};

using skydat_arr = Array1<skydat>;

}  // namespace wep::skydata
