// Records of the profile's traversal over the network.
#include "steady/profile_records.h"

#include <algorithm>

#include "core/state_reset.h"
#include "state/fv_settings.h"

namespace wep {

namespace mod_steady {
Array1<steady_reach> reach_a;
Array1<steady_junction> junction_a;

void steady_alloc(int32_t num_reach, int32_t num_junction, int32_t num_node) {
    reach_a.allocate(std::max(num_reach, 1));
    junction_a.allocate(std::max(num_junction, 1));
    mod_q1d::is_node_dry_a.allocate_fill(1, std::max(num_node, 1), false);
}
}  // namespace mod_steady

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(mod_steady::reach_a, mod_steady::junction_a);
}  // namespace wep
