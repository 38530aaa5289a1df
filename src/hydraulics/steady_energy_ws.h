// Water surface of a cross section for a given energy.
//
//   eg_breaks   break table: elevation breaks with the energy just below and above each
//   egbreak     record of the interval search (also the several-solutions record of a step)
//   wsegbr      fills the break table of a section for a flow
//   wsfreg      water surface for an energy within limits, by regula falsi
//   wsafib      water surface for an energy: below-critical energies, interval search
//               between breaks, the choice among several answers
//
// Flags: warning 21 (no converged answer). Elevations and energies ft, flows cfs.
// Work records are static: not re-entrant.
#pragma once

#include "hydraulics/hyd_records.h"

namespace wep {

struct crit_ctl;
struct job_c;

// Break elevations in ascending order (at most 12) with the energy while the levee or
// area still holds (below) and just above it.
struct eg_breaks {
    Fixed1<float, 12> el;
    Fixed1<float, 12> eg_below;
    Fixed1<float, 12> eg_above;
    int32_t num = 0;
};
// Breaks strictly between lower and upper when is_limited, else above the section's
// lowest flowing water surface. xs is not changed.
void wsegbr(float q, const xs_i& xs, float upper, float lower, bool is_limited, eg_breaks& out);

inline constexpr int egbreak_intervals = 15;

// Several-solutions record (65 words): intervals numbered from the bottom.
struct egbreak {
    float err = 0.0f;                              // error of the chosen solution
    Fixed1<float, egbreak_intervals> err_a;        // error of each interval's solution
    Fixed1<float, egbreak_intervals> wsel_a;       // water surface of each interval's solution
    int32_t num = 0;                               // solutions found (intervals tried)
    int32_t chosen = 0;                            // ordinal of the chosen solution
    Fixed1<bool, egbreak_intervals> is_found_a;    // the interval gave a solution
    Fixed1<bool, egbreak_intervals> is_conv_a;     // the interval's solution converged
    bool is_several = false;                       // two or more solutions
    bool is_one = false;                           // one solution (also: the answer converged)
};
void u_egbreak(egbreak& e);

// Water surface for eg between wsmin and wsmax (taken from the caller only with
// is_max_min; narrowed in place). Starts from the water surface held in o. Returns
// whether it converged; the answer is in o.
bool wsfreg(bool is_sub, float q, float eg, xs_i& xs, crit_ctl& ci, xs_o& o, crit_o& co, float& wsmax, float& wsmin,
            bool is_max_min, flag_set& flags);

// Water surface for eg at the section; the answer is in o and calc, and known takes
// calc at the end. is_road / weir_min choose the answer above a road or weir crest.
void wsafib(bool is_sub, float q, float eg, xs_i& xs, hyd_pr& known, crit_ctl& ci, bool is_road, float weir_min,
            egbreak& eb, xs_o& o, hyd_pr& calc, crit_o& co, flag_set& flags);

}  // namespace wep
