// The joints of reach ends with 2D flow areas, read from the plan HDF5 file, and the
// values the network and the 2D areas exchange through them every time step.

#include "state/reach_2d_link.h"

#include "core/state_reset.h"

namespace wep {

namespace mod_reach2d {
Array1<reach_2d_links> link_a;
}  // namespace mod_reach2d

reach_2d_links* reach_2d_of(int32_t nr) {
    if (nr < 1 || nr > mod_reach2d::link_a.size()) return nullptr;
    return &mod_reach2d::link_a(nr);
}

WEP_KEEP_INITIAL(mod_reach2d::link_a);

}  // namespace wep
