// What the rows of one Newton iteration read and write, handed to every row builder of the
// reaches: views of the network's unknowns, of the matrix's right-hand side and row map, of
// the sections' property tables, the implicit weight theta and the step's clock. The module
// records stay the storage; the context only points at them, so it is built once per
// iteration (by the assembly) at no cost, and a row builder says by its parameter what it
// reads. The matrix's coefficients themselves are written through the skyline store's own
// routines (network/skyline.h).
//
//   rows_context              the views, theta and the clock
//   rows_context_of(clock)    the context of the module records for a step of clock
//   cx.ze(n), cx.qe(n)        the estimates Ze = z + theta dz, Qe = q + theta dq of point n
//   theta(), ze(n), qe(n)     the same from the module records, for the rows built outside a
//                             reach's rows (interior boundaries, storage areas, structures)
//
// Module data viewed: mod_ccomp::z, q, dz, dq, irowz, b; mod_data::cvar_xs_a;
// c_job_cont::theta (copied).
// Units: ft, cfs; the clock's step lengths in seconds and hours.
#pragma once

#include <cstdint>

#include "core/array.h"
#include "state/network_unknowns.h"
#include "state/shared_blocks.h"
#include "state/xs_tables.h"

namespace wep {

struct step_clock;

struct rows_context {
    const Array1<float>& z;         // stage at the start of the step (ft), by point
    const Array1<float>& q;         // flow at the start of the step (cfs), by point
    const Array1<float>& dz;        // stage change over the step, the iteration's estimate (ft)
    const Array1<float>& dq;        // flow change over the step, the iteration's estimate (cfs)
    const Array1<int32_t>& irowz;   // matrix row of a point's stage change (its flow change: irowz - 1)
    Array1<float>& b;               // right-hand side of the matrix: minus the rows' residuals
    const Array1<cvar_xs>& sections;  // property tables of the sections (points and sections share numbers)
    float theta;                    // weight of the step end in the implicit scheme
    const step_clock& clock;        // the step the rows are built for

    float ze(int32_t n) const { return z(n) + theta * dz(n); }
    float qe(int32_t n) const { return q(n) + theta * dq(n); }
};

inline rows_context rows_context_of(const step_clock& clock) {
    return {mod_ccomp::z,  mod_ccomp::q, mod_ccomp::dz,   mod_ccomp::dq, mod_ccomp::irowz,
            mod_ccomp::b, mod_data::cvar_xs_a, c_job_cont.theta, clock};
}

// Weight of the step end in the implicit scheme, and the estimates Ze, Qe of point n, from
// the module records.
inline float theta() { return c_job_cont.theta; }
inline float ze(int32_t n) { return mod_ccomp::z(n) + theta() * mod_ccomp::dz(n); }
inline float qe(int32_t n) { return mod_ccomp::q(n) + theta() * mod_ccomp::dq(n); }

}  // namespace wep
