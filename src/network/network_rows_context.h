// What the rows of one Newton iteration read and write, handed to every row builder of the
// network (reaches, interior boundaries, storage areas, lateral inflows): views (the address of the first element) of the network's unknowns, of the
// matrix's right-hand side and row map and of the sections' property tables, the implicit
// weight theta and the step's clock. The module records stay the storage; the context only
// points at them, so it is built once per iteration (by the assembly) at no cost, and a row
// builder says by its parameter what it reads. The matrix's coefficients themselves are
// written through the skyline store's own routines (network/skyline.h).
//
//   one_based_view<T>         a one-based array's elements by its indices
//   rows_context              the views, theta and the clock
//   rows_context_of(clock)    the context of the module records for a step of clock
//   cx.ze(n), cx.qe(n)        the estimates Ze = z + theta dz, Qe = q + theta dq of point n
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

// A view of a one-based array's elements by the array's own indices: the address of its first
// element (and its last index, for the checked build's bounds). The point, row and section
// arrays the rows read are allocated once, when the table file is read, and keep their place
// while the rows of an iteration are written.
template <class T>
class one_based_view {
public:
    template <class A>
    explicit one_based_view(A& a) : first_(a.data()), last_(a.ubound()) {
        WEP_ARRAY_CHECK("one_based_view lower bound", a.lbound(), 1, 1);
    }
    T& operator()(long i) const {
        WEP_ARRAY_CHECK("one_based_view", i, 1, last_);
        return first_[i - 1];
    }
    long lbound() const { return 1; }
    long ubound() const { return last_; }

private:
    T* first_;   // element 1
    long last_;  // the last index
};

struct rows_context {
    one_based_view<const float> z;         // stage at the start of the step (ft), by point
    one_based_view<const float> q;         // flow at the start of the step (cfs), by point
    one_based_view<const float> dz;        // stage change over the step, the iteration's estimate (ft)
    one_based_view<const float> dq;        // flow change over the step, the iteration's estimate (cfs)
    one_based_view<const int32_t> irowz;   // matrix row of a point's stage change (its flow change: irowz - 1)
    one_based_view<float> b;               // right-hand side of the matrix: minus the rows' residuals
    one_based_view<const cvar_xs> sections;  // property tables of the sections (points and sections share numbers)
    float theta;                           // weight of the step end in the implicit scheme
    const step_clock& clock;               // the step the rows are built for

    float ze(int32_t n) const { return z(n) + theta * dz(n); }
    float qe(int32_t n) const { return q(n) + theta * dq(n); }
};

inline rows_context rows_context_of(const step_clock& clock) {
    namespace cc = mod_ccomp;
    return {one_based_view<const float>(cc::z),
            one_based_view<const float>(cc::q),
            one_based_view<const float>(cc::dz),
            one_based_view<const float>(cc::dq),
            one_based_view<const int32_t>(cc::irowz),
            one_based_view<float>(cc::b),
            one_based_view<const cvar_xs>(mod_data::cvar_xs_a),
            c_job_cont.theta,
            clock};
}

// Whether a choice the rows make on the flow's state, stamped with the step it was made for,
// is to be made again: at a new step, or at the first iteration of a step solved again. The
// rows' choices are made at the step's first iteration, from the estimate it starts from, and
// held through its iterations: a choice that follows the iterates changes the rows that
// Newton's iterations solve, and an iterate at a choice's threshold then alternates between
// the two forms until the iteration limit.
inline bool is_new_choice(double& stamp, double step_end) {
    if (stamp == step_end && mod_ccomp::iter_last_time_step != 0) return false;
    stamp = step_end;
    return true;
}

}  // namespace wep
