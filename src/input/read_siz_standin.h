// Stand-in hook for the suspended-sediment solver switch that the size reader
// clears before the model is read (skyseddata::is_adv_dif_transport). Replaced
// when that solver exists.
#pragma once

#include <functional>

namespace wep::read_siz_standin {

extern std::function<void()> clear_adv_dif_transport;

}  // namespace wep::read_siz_standin
