// Defaults of the structure hooks; the structures layer installs the real routines.
#include "state/structure_hooks.h"

#include "core/markers.h"
#include "core/state_reset.h"

namespace wep::structure_hooks {

namespace {
void default_un_gate_open(bool, int, int, float, float, float, float, bool, int, table_key&, bool, int,
                          Fixed1<gate_i, 20>&, int, float& elmin_g) {
    elmin_g = undefined;
}
}  // namespace

UnGateOpen un_gate_open = default_un_gate_open;
LwBeg lw_beg;

void reset() {
    un_gate_open = default_un_gate_open;
    lw_beg = nullptr;
}

}  // namespace wep::structure_hooks

namespace wep::structure_hooks {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(un_gate_open, lw_beg);
}  // namespace wep::structure_hooks
