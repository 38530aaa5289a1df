// What the run wires so that calls going up from lower layers reach the routines of the
// layers above.
//
//   run_steady_calls(areas)   the steady profile's calls in a run: channel areas from the
//                             network's property tables, node inverts, the network's result
//                             records (best results, storage-area results and totals) and the
//                             ramp-up trials of the run's 2D areas; passed to the initial
//                             conditions and to the profiles of a quasi-steady sediment run
//   run_plan_reading()        the plan readers' calls in a run (the run-control record's
//                             reading calls): the plan HDF5 file read, the sediment data after
//                             the nodes, the lateral structures' set-up, the groundwater
//                             links, the 2D meshes for the boundary lines and the run's
//                             fatal stop of a time window that cannot be used
#pragma once

#include <cstdint>

#include "input/plan_reading.h"
#include "steady/steady_calls.h"

namespace wep {

struct q2d_run;

const plan_reading& run_plan_reading();

class run_steady_calls final : public steady_calls {
public:
    // areas: the run's 2D areas (nullptr: a run without them).
    explicit run_steady_calls(q2d_run* areas) : areas_(areas) {}

    float channel_area(float q, float z, int32_t ics) const override;
    float conveyance(float q, float z, int32_t ics) const override;
    void invert_at_nodes() const override;
    void copy_best() const override;
    void store_out() const override;
    void store_qvx_zero() const override;
    void q2d_icond() const override;

private:
    q2d_run* areas_;  // the 2D areas whose ramp-up the trials of the initial conditions run
};

}  // namespace wep
