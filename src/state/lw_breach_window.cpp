// The crest window each lateral-structure breach opens (`mod_lw_breach`), kept between steps.

#include "state/lw_breach_window.h"

#include "core/state_reset.h"

namespace wep {

namespace mod_lw_breach {
std::vector<lw_breach_window> window_a;
}  // namespace mod_lw_breach
WEP_KEEP_INITIAL(mod_lw_breach::window_a);

}  // namespace wep
