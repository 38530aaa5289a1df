// The time steps of a run that ended at the 1D network's iteration limit without converging:
// their count over the simulation window and the location of their largest errors, named at
// the run's end (a run with such steps is not a failed run: its exit status does not change).
//
//   iteration_cap_count(tally, v)     adds the verdict of an accepted step to the tally
//   iteration_cap_summary_of(tally)   the count, the steps counted, the location where most of
//                                     those steps had their largest error, and their number there
//   iteration_cap_lines(summary)      the end-of-run lines (none when no step ended at the limit
//                                     and no step's solution failed)
//   iteration_cap_report(summary)     those lines to the host (blue) and to the text output
//   section_place_text(ics)           "river  reach  station" of cross section ics
//
// The verdict of a step (run/step_results.h): it ends at the limit when the four-point
// network's iterations reached the plan's maximum iterations unconverged (not by a broken-down
// solution), or when the finite-volume region's iterations reached its iteration limit and its
// step did not converge. Counted are
// the accepted steps and sub-steps of the simulation window (t > 0) before the run went
// unstable; a step solved again (by slicing or a 1D/2D redo pass) counts once, as accepted.
// The location is a cross section (its largest water-surface error) or, where the step's
// largest error was a storage area's, that storage area (ties: the first).
// The steps whose solution failed ("Solution solver went unstable", taken from their
// least-error iteration) are tallied beside them with the time of the first and where most
// had their largest error; a run with any such step finished with errors (its lines say
// how many, the first and where: iteration_cap_lines).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "output/hdf_summary.h"

namespace wep {

// The verdict of one step, made by the step results (us_flow_results) once the step's largest
// error is known, and held in its iteration record.
struct cap_verdict {
    bool is_counted = false;  // a step of the simulation window of a run with a 1D network
    bool is_at_cap = false;   // it ended unconverged at its iteration limit
    int32_t section = 0;      // cross section of its largest error (0: none or a storage area)
    int32_t store = 0;        // storage area of its largest error (0: none or a cross section)
    bool is_failed = false;   // its solution failed (the solver went unstable) and it was taken
                              // from its least-error iteration; section/store: its largest error
    double hours = 0.0;       // the step's end, hours from the window's start
};

struct iteration_cap_tally {
    int32_t steps = 0;                // accepted steps counted
    int32_t at_cap = 0;               // of them, the steps that ended at the iteration limit
    std::vector<int32_t> by_section;  // per cross section (from 1, at [ics - 1]): steps at the limit
    std::vector<int32_t> by_store;    // per storage area (at [j - 1])
    int32_t failed = 0;                      // of them, the steps whose solution failed
    double failed_first_hours = 0.0;         // the end of the first of those (hours from the start)
    std::vector<int32_t> failed_by_section;  // per cross section: steps whose solution failed
    std::vector<int32_t> failed_by_store;    // per storage area
};

void iteration_cap_count(iteration_cap_tally& tally, const cap_verdict& v);
iteration_limit_summary iteration_cap_summary_of(const iteration_cap_tally& tally);
std::vector<std::string> iteration_cap_lines(const iteration_limit_summary& s);
void iteration_cap_report(const iteration_limit_summary& s);
std::string section_place_text(int32_t ics);

}  // namespace wep
