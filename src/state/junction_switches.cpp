// Junction switches and reach-end storage slots of the unsteady network rows (`jct_un`):
// written by the job initialisation, read by the boundary and junction rows.

#include "state/junction_switches.h"

#include <algorithm>

#include "core/state_reset.h"

namespace wep::jct_un {

Array1<bool> is_flow_a;
Array1<bool> is_combining_a;
Array1<int32_t> slot_us_a;
Array1<int32_t> slot_ds_a;

void jct_un_alloc(int32_t n, int32_t nr) {
    const int32_t m = std::max(n, 1);
    is_flow_a.allocate(m);
    is_combining_a.allocate(m);
    slot_us_a.allocate(std::max(nr, 1));
    slot_ds_a.allocate(std::max(nr, 1));
}

}  // namespace wep::jct_un

namespace wep {
WEP_KEEP_INITIAL(jct_un::is_flow_a, jct_un::is_combining_a, jct_un::slot_us_a, jct_un::slot_ds_a);
}  // namespace wep
