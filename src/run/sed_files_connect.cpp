// The steady profile's movable-bed calls of a run (see sed_files_connect.h).
#include "run/sed_files_connect.h"

#include "core/state_reset.h"
#include "sediment/sed_potential_report.h"
#include "sediment/sed_steady_hooks.h"
#include "state/node.h"

namespace wep {

namespace {
movable_bed_links::sed_calls make_run_movable_bed_calls() {
    movable_bed_links::sed_calls c;
    c.gradation = sed_steady_gradation;
    c.brown = sed_steady_brown;
    c.limerinos = sed_steady_limerinos;
    c.van_rijn = sed_steady_van_rijn;
    // The steady profile of a sediment-potential run tabulates the transport potential.
    c.potential = [](job_c& jc) { sed_potential(jc); };
    return c;
}
const movable_bed_links::sed_calls movable_bed_of_run = make_run_movable_bed_calls();  // constant once made
}  // namespace
// The record is constant once made: nothing to put back on a state reset.
WEP_KEEP_INITIAL(movable_bed_of_run);

const movable_bed_links::sed_calls& run_movable_bed_calls() { return movable_bed_of_run; }

}  // namespace wep
