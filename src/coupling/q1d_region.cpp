// The one finite-volume region that holds the whole 1D network when the network is solved
// by the finite-volume method (`mod_q1d::is_q1d`). Built at job start (jobinit_q1d), advanced
// once per solved step (q1d_solve); it lives until the program ends, its step work until the
// last step is solved.

#include "coupling/q1d_region.h"

#include <malloc.h>

#include <memory>

#include "core/state_reset.h"
#include "coupling/q1d_jobinit.h"
#include "solver/fv1d_bathymetry.h"

namespace wep::mod_q1d {
solverregion1d::SolverRegion1D solverregion;
// A new run starts from an empty region (the record holds a solver and cannot be assigned).
WEP_KEEP_WITH(solverregion, [] {
    solverregion1d::deallocatesolverregion(solverregion);
    std::destroy_at(&solverregion);
    std::construct_at(&solverregion);
});
}  // namespace wep::mod_q1d

namespace wep {
void q1d_release_step_work(solverregion1d::SolverRegion1D& r) {
    solverengine1d::releaseworkarrays(r.engine);
    malloc_trim(0);
}

void q1d_release_tables(solverregion1d::SolverRegion1D& r) {
    // a section that reads its channel areas from its face's table takes them back first,
    // face by face, so that the room the tables give back is not taken again all at once
    Array1<gridbathface1d::GridBathFace1D>& faces = r.geometry.bath.bathfaces;
    for (long i = faces.lbound(); i <= faces.ubound(); ++i) {
        q1d_own_channel_area(static_cast<int32_t>(i));
        gridbathface1d::deallocatebathface(faces(i));
    }
    gridbathymetry1d::releasetables(r.geometry.bath);
}
}  // namespace wep
