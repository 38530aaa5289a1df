// The structure hook's default; the structures layer installs the real routine.
#include "state/structure_hooks.h"

#include "core/state_reset.h"

namespace wep::structure_hooks {

LwBeg lw_beg;

void reset() { lw_beg = nullptr; }

}  // namespace wep::structure_hooks

namespace wep::structure_hooks {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(lw_beg);
}  // namespace wep::structure_hooks
