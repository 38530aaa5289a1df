// The crest window each lateral-structure breach opens (`mod_lw_breach`), kept between steps.
#pragma once

#include <vector>

namespace wep {

struct lw_breach_window {
    bool is_on = false;        // the opening lowers the crest between sta_l and sta_r
    float sta_l = 0.0f, sta_r = 0.0f;  // working stationing
};

namespace mod_lw_breach {
extern std::vector<lw_breach_window> window_a;  // breach k at index k - 1
}  // namespace mod_lw_breach

}  // namespace wep
