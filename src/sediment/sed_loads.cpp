// Boundary and lateral sediment loads for one computation increment.
#include "sediment/sed_loads.h"

namespace wep {

// Not yet built: adds nothing.
void sed_get_load(const sed_con_rec& /*con*/, int32_t /*node*/, const sed_load& /*load*/, Fixed1<float, 21>& /*mass*/,
                  float& /*q_ch*/) {}

}  // namespace wep
