// Per-node and per-reach facts of the run that job initialisation derives from the
// node list: the cross sections next to structures (read by the adaptive time step)
// and the connection numbers of reach ends that join a storage area.

#include "state/run_nodes.h"

#include <algorithm>

#include "state/mod_data.h"
#include "state/node.h"
#include "state/reach_records.h"
#include "core/state_reset.h"

namespace wep {

namespace mod_run_nodes {
Array1<bool> is_next_to_structure_a;
Array1<bool> is_above_structure_a;
Array1<bool> is_below_structure_a;
Array1<int32_t> store_con_us_a;
Array1<int32_t> store_con_ds_a;

void mark_structure_neighbours() {
    const int32_t nn = static_cast<int32_t>(mod_data::node_a.size());
    for (Array1<bool>* a : {&is_next_to_structure_a, &is_above_structure_a, &is_below_structure_a}) {
        a->allocate(std::max(nn, 1));
        a->fill(false);
    }
    const auto is_structure = [](int32_t t) {
        return node_kind::is_ib(t) || node_kind::is_inline(t) || t == node_kind::culvert_connection;
    };
    for (long k = 1; k <= mod_data::reach.size(); ++k) {
        const int32_t first = mod_data::reach(k).node_first;
        const int32_t last = std::min(mod_data::reach(k).node_last, nn);
        for (int32_t n = std::max(first, 1); n <= last; ++n) {
            if (!is_structure(mod_data::node_a(n).node_type)) continue;
            for (int32_t m = n + 1; m <= last; ++m)
                if (mod_data::node_a(m).node_type == node_kind::cross_section) {
                    is_next_to_structure_a(m) = true;
                    is_below_structure_a(m) = true;
                    break;
                }
            for (int32_t m = n - 1; m >= first && m >= 1; --m)
                if (mod_data::node_a(m).node_type == node_kind::cross_section) {
                    is_next_to_structure_a(m) = true;
                    is_above_structure_a(m) = true;
                    break;
                }
        }
    }
}
}  // namespace mod_run_nodes

}  // namespace wep

namespace wep::mod_run_nodes {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(is_below_structure_a, is_next_to_structure_a, is_above_structure_a, store_con_us_a, store_con_ds_a);
}  // namespace wep::mod_run_nodes
