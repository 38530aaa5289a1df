#include "state/skysed_switch.h"

#include "core/state_reset.h"

namespace wep::skyseddata {

bool is_adv_dif_transport = false;

}  // namespace wep::skyseddata

namespace wep {
WEP_KEEP_INITIAL(skyseddata::is_adv_dif_transport);
}  // namespace wep
