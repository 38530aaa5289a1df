#include "coupling/q1d_region.h"

#include "core/state_reset.h"

namespace wep::mod_q1d {
solverregion1d::SolverRegion1D solverregion;
// A new run starts from an empty region.
WEP_KEEP_WITH(solverregion, [] {
    solverregion1d::deallocatesolverregion(solverregion);
    solverregion = solverregion1d::SolverRegion1D{};
});
}  // namespace wep::mod_q1d
