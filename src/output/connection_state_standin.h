// State of a connection at the start of a step, for the connection report, until the run
// output files keep it.
//
//   connection_at_timen(ibc, id, code, us, z_us, ds, z_ds, q, q_spill, opening)
//                 accepts the state of connection ibc and keeps nothing
#pragma once

#include <cstdint>
#include <string>

namespace wep {

void connection_at_timen(int32_t ibc, int32_t id, const std::string& code, int32_t end_us, float z_us,
                         int32_t end_ds, float z_ds, float q, float q_spill, float opening);

}  // namespace wep
