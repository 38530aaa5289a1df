// Module data of the structure links to 2D cells.
#include "state/struc_links.h"

#include "core/state_reset.h"

namespace wep::mod_lw {
Array1<l_w_i> l_w_i_a;
}  // namespace wep::mod_lw

namespace wep::mod_lw {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(l_w_i_a);
}  // namespace wep::mod_lw
