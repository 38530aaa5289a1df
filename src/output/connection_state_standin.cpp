#include "output/connection_state_standin.h"

namespace wep {

void connection_at_timen(int32_t /*ibc*/, int32_t /*id*/, const std::string& /*code*/, int32_t /*end_us*/,
                         float /*z_us*/, int32_t /*end_ds*/, float /*z_ds*/, float /*q*/, float /*q_spill*/,
                         float /*opening*/) {}

}  // namespace wep
