// Compressed-row solution path of the network matrix: the skyline store of each
// iteration copied into a compressed-row matrix and solved by the sparse direct
// solver (chosen for the whole run by custom switch 15, its thread count in slot 15).
//
//   skytoyale::inityaledata()          ia, ja from the skyline profile; a, yaleb filled
//   skytoyale::pardisoinitialize(n)    solver parameters; the first solution analyses
//   skytoyale::updateyaledata()        copies asky and b into a and yaleb (every iteration)
//   skytoyale::pardisosolve()          one solver call (phase 13 first, 23 afterwards)
//   skytoyale::getpardisosolution()    dd(1..n) := yalex(1..n)
//   skytoyale::pardisoend()            releases the solver (phase -1)
//   skytoyale::endyaledata()           frees the compressed matrix and the vectors
//
// Row i of the compressed matrix holds the skyline's stored positions of that row in
// increasing column order, zeros included: columns i-ileft(i)..i, then every column
// j > i whose column profile reaches row i. A row with no non-zero value as assembled
// gets a unit diagonal and a zero right-hand side before factorising (a zero
// correction, as the skyline elimination gives it). A failed factorisation gives NaN
// in every correction.
//
// Module data: mod_ccomp (skyline store, b, dd), mod_cbnd::nrow; own state below.
#pragma once

#include <cstdint>

#include "solver/direct_solver.h"
#include "solver/matrices_standin.h"

namespace wep::skytoyale {

extern matrices::SparseMatrix_r yalecoeff;  // the compressed-row matrix
extern Array1<float> yaleb;                 // right-hand side (n)
extern Array1<float> yalex;                 // solution (n)
extern pardiso_handle pt;                   // solver handle
extern pardiso_iparm iparm;
extern int32_t mtype, phase, maxfct, mnum, nrhs, msglvl, error;

void inityaledata();
void pardisoinitialize(int32_t threads);
void updateyaledata();
void pardisosolve();
void getpardisosolution();
void pardisoend();
void endyaledata();

}  // namespace wep::skytoyale
