// The three sparse matrices of a face operator of the 1D finite-volume grid, one for the
// channel and one for each overbank: `chan` owns the structure, `floodl` and `floodr` share it
// and hold their own values.
//
//   deallocatezones(z)                    the two overbank views released, then chan
//   allocatezones(z, nrows, capacity)     what z held released; chan allocated, the overbanks
//                                         given its structure and values of their own
#pragma once

#include <cstdint>

#include "solver/matrices.h"

namespace wep::fv1dzones {

template <class Zones>
void deallocatezones(Zones& z) {
    matrices::softdeallocatematrix_d(z.floodl);
    matrices::softdeallocatematrix_d(z.floodr);
    matrices::harddeallocatematrix_d(z.chan);
}

template <class Zones>
void allocatezones(Zones& z, int32_t nrows, int32_t capacity) {
    deallocatezones(z);
    matrices::hardallocatematrix_d(z.chan, nrows, capacity);
    matrices::softcopystr_d(z.floodl, z.chan);
    matrices::softcopystr_d(z.floodr, z.chan);
    matrices::allocatecoeff_d(z.floodl, capacity);
    matrices::allocatecoeff_d(z.floodr, capacity);
}

}  // namespace wep::fv1dzones
