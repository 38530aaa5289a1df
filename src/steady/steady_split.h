// Split flow at junctions of the steady profile.
//
//   split_q   after each pass, at every split-flow junction, moves flow from the
//             downstream reaches whose energy at their first section is too high to
//             those whose energy is too low (fractions times an energy ratio to a
//             memory-driven power, bracket bounds, averaging); initialise, update and
//             store modes
//   split_bg  which junctions have settled downstream
//   sq, sq_1, sq_2, sq_3, sq_4   one junction: measure, test and update, copy the
//             shares, mark the results (warning 100)
//   sp_conn   one pass over the storage-area connection structures
//
// Module data: mod_data::junction, reach, wsprof; mod_steady::junction_a (shares,
// settled); mod_spec::is_sp_finished. Elevations ft, flows cfs.
#pragma once

#include <array>
#include <cstdint>

#include "hydraulics/steady_records.h"
#include "steady/steady_work.h"

namespace wep {

// The split record of one junction (88 words; reach j = 1..5 by downstream slot).
struct split_rec {
    float eg_mean = 0.0f;                  // 1 flow-weighted mean energy (ft)
    Fixed1<float, 5> eg;                   // 2-6 energy at the first section
    Fixed1<float, 5> q;                    // 7-11 flow
    Fixed1<float, 5> eg_rel;               // 12-16 energy above the channel invert
    Fixed1<float, 5> frac;                 // 17-21 flow fraction
    Fixed1<float, 5> frac_min;             // 22-26 lower bound of the fraction
    Fixed1<float, 5> frac_max;             // 27-31 upper bound
    Fixed1<float, 5> invert;               // 32-36 channel invert (ft)
    float q_total = 0.0f;                  // 37 total flow
    Fixed1<float, 5> frac_prev;            // 38-42 previous fraction (undefined until set)
    Fixed1<float, 5> power;                // 43-47 exponent
    Fixed1<std::array<bool, 4>, 5> is_high;  // 48-67 too high: this pass, 1, 2, 3 passes back
    Fixed1<std::array<bool, 4>, 5> is_low;   // 68-87 too low, the same
    bool is_ds_settled = false;            // 88 downstream settled
};

namespace mod_split {
extern Array1<split_rec> split_a;  // one per junction, kept between calls
}

// Initialise (is_init), update, or store (is_store: the last iteration) mode.
// Returns the finished switch (every split-flow junction within its tolerance).
bool split_q(steady_work& w, job_c& jc, bool is_init, bool is_store);
void split_bg();
void sq(steady_work& w, job_c& jc, int32_t jn, bool is_store, bool& finished);
void sq_1(steady_work& w, job_c& jc, int32_t jn, split_rec& sr);
bool sq_2(int32_t jn, split_rec& sr, bool is_store);
void sq_3(int32_t jn, const split_rec& sr);
void sq_4(const job_c& jc, int32_t jn);

// Split tolerance of junction jn (energy difference, ft).
float split_tolerance(int32_t jn);

// One pass over the connection structures; returns mod_spec::is_sp_finished.
bool sp_conn(steady_work& w, job_c& jc);

}  // namespace wep
