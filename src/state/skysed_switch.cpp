// The switch of the suspended-sediment concentration solver (`skyseddata`). It lives in the
// model state because readers at three levels write it (the size reader clears it, the
// custom options and the sediment options set it) and the sediment step reads it; the
// solver itself is src/sediment/skyseddata.h.

#include "state/skysed_switch.h"

#include "core/state_reset.h"

namespace wep::skyseddata {

bool is_adv_dif_transport = false;

}  // namespace wep::skyseddata

namespace wep {
WEP_KEEP_INITIAL(skyseddata::is_adv_dif_transport);
}  // namespace wep
