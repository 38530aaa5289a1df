// Compressed-row solution path of the network matrix: the elements the network
// equations write, gathered into a compressed-row matrix and solved by the sparse
// direct solver (chosen for the whole run by custom switch 15, its thread count in
// slot 15).
//
//   skytoyale::inityaledata()          pattern from the diagonals and the elements already
//                                      non-zero; starts the record of written positions
//   skytoyale::pardisoinitialize(n)    solver parameters; the first solution analyses
//   skytoyale::clear_written()         zeroes the written elements and b (each assembly)
//   skytoyale::updateyaledata()        widens the pattern by newly written elements, then
//                                      copies their values and b into a and yaleb
//   skytoyale::pardisosolve()          one solver call (phase 13 after a new pattern,
//                                      23 otherwise)
//   skytoyale::getpardisosolution()    dd(1..n) := yalex(1..n)
//   skytoyale::pardisoend()            releases the solver (phase -1)
//   skytoyale::endyaledata()           frees the compressed matrix and the vectors, ends
//                                      the record
//
// The compressed matrix holds the elements the row builders write (every diagonal
// included), not the whole skyline profile: the profile must also hold every element
// that elimination without pivoting fills in, which the direct solver does not need,
// and with an unfavourable row numbering that fill is most of the profile. The
// elements written are recorded by skyput and skyadd (mod_ccomp::sky_seen,
// sky_fresh); an element written for the first time widens the pattern at the next
// update, and the solver then analyses the new pattern once (its fill-reducing
// ordering makes the cost independent of the row numbering). Within a row the columns
// rise. Assembly on this path clears only the written elements, so the cost per
// iteration follows the number of elements rather than the profile.
//
// A row with no non-zero value as assembled gets a unit diagonal and a zero
// right-hand side before factorising (a zero correction, as the skyline elimination
// gives it). A failed factorisation gives NaN in every correction.
//
// Module data: mod_ccomp (skyline store, b, dd, sky_seen, sky_fresh), mod_cbnd::nrow;
// own state below.
#pragma once

#include <cstdint>

#include "solver/direct_solver.h"
#include "solver/matrices.h"

namespace wep::skytoyale {

extern matrices::SparseMatrix_r yalecoeff;  // the compressed-row matrix: n rows, capacity nnz
extern Array1<float> yaleb;                 // right-hand side (n)
extern Array1<float> yalex;                 // solution (n)
extern pardiso_handle pt;                   // solver handle
extern pardiso_iparm iparm;
extern int32_t mtype, phase, maxfct, mnum, nrhs, msglvl, error;

void inityaledata();
void pardisoinitialize(int32_t threads);
void clear_written();
void updateyaledata();
void pardisosolve();
void getpardisosolution();
void pardisoend();
void endyaledata();

}  // namespace wep::skytoyale
