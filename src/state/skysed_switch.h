// The switch of the suspended-sediment concentration solver (`skyseddata`). It lives in the
// model state because readers at three levels write it (the size reader clears it, the
// custom options and the sediment options set it) and the sediment step reads it; the
// solver itself is src/sediment/skyseddata.h.
#pragma once

namespace wep::skyseddata {

extern bool is_adv_dif_transport;  // the solver is active in this run

}  // namespace wep::skyseddata
