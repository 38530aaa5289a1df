// Pump-station results of an output block: "Pumping Stations"/<station>/"Structure
// Variables" with flow, headwater and tailwater stages, the reference stage when the
// trigger lies elsewhere, and per pump group its flow and pumps on.
//
//   hdf_open_pump_a(b)     layout of every station of the block
//   hdf_write_pump(b)      one row per station
//
// Reads ob_a(b) (num_pump, pump_pt_a), pump-station records, mod_qvx_best pump results.
#pragma once

#include <cstdint>

namespace wep {

void hdf_open_pump_a(int32_t b);
void hdf_write_pump(int32_t b);

}  // namespace wep
