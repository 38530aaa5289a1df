// Connection states of the interior-boundary connections and the connection report.
//
//   connection_update::sc(1..msc)   state of each connection at the start of the step
//                                   (state/connection_state.h, with the record image)
//   dim_con_update(nsc, nocon)      sizes sc (nsc records, reset) and ocon (nocon)
//   connection_at_timen(n, kind, type, side1, z1, side2, z2, q, qspill, gate)
//                                   stores record n (nothing without 1D cross sections);
//                                   a negative gate opening is stored as -901
//   encode_con_state / decode_con_state   the 36-byte little-endian record image
//   report_connections(time, is_detailed, unit)
//                                   the text report of structure and connection flows
//                                   (lateral structures, inline structures and storage-
//                                   area connections, pumps, rating curves, groundwater
//                                   interflow); nothing when time < -9000 or not detailed
//
// Record image (36 bytes): I4 kind, 3 characters type code (two + blank), 1 reserved
// byte (zero), I4 upstream side, R4 upstream stage, I4 downstream side, R4 downstream
// stage, R4 gate opening, R4 flow, R4 spill flow. Internal units (ft, cfs).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/array.h"
#include "state/connection_state.h"

namespace wep {

struct l_weir_i;
// The lateral structure's headwater side lies on a reach (not a storage area or 2D area).
bool lw_headwater_on_reach(const l_weir_i& lw);

void dim_con_update(int32_t nsc, int32_t nocon);
void connection_at_timen(int32_t n, int32_t kind, const std::string& type, int32_t side1, float z1, int32_t side2,
                         float z2, float q, float qspill, float gate);
void report_connections(float time, bool is_detailed, int32_t unit);

}  // namespace wep
