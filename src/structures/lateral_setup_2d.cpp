// The 2D side of the lateral-structure set-up.

#include "structures/lateral_setup_2d.h"

#include <cstddef>

#include "structures/lateral_setup.h"

namespace wep {

// Takes the headwater stations as the merged stationing and numbers its intervals alike for both
// sides: four stations give 1, 2, 3, while an empty list gives none.
void lw_setup_2d_internal(lw_setup_out& out) {
    out.sta_new = out.hw.sta;
    const std::size_t n = out.sta_new.size();
    out.sta_new_hw_int.resize(n > 0 ? n - 1 : 0);
    for (std::size_t i = 0; i < out.sta_new_hw_int.size(); ++i) out.sta_new_hw_int[i] = static_cast<int32_t>(i + 1);
    out.sta_new_tw_int = out.sta_new_hw_int;
    out.sta_new_hw_node.clear();
    out.sta_new_tw_node.clear();
}

}  // namespace wep
