// The states of the connections at the start of the step (module connection_update),
// kept for the connection report and the restart file, and their record image.
//
// Record image (36 bytes): I4 kind, 3 characters type code (two + blank), 1 reserved
// byte (zero), I4 upstream side, R4 upstream stage, I4 downstream side, R4 downstream
// stage, R4 gate opening, R4 flow, R4 spill flow. Internal units (ft, cfs).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/array.h"

namespace wep {

struct con_state {
    int32_t kind = 0;             // 2 inline spillway, 3 lateral, 8 storage-area spillway, 9 storage-area connection
    std::string type = "   ";     // two-character code and a blank
    int32_t side_us = 0;          // node, or minus the storage-area number
    float z_us = 0.0f;
    int32_t side_ds = 0;
    float z_ds = 0.0f;
    float gate = -901.0f;         // gate opening; -901 when none
    float q = 0.0f;
    float q_spill = 0.0f;
    bool operator==(const con_state&) const = default;
};
inline constexpr std::size_t con_state_bytes = 36;
void encode_con_state(uint8_t* p, const con_state& r);
con_state decode_con_state(const uint8_t* p);

namespace connection_update {
extern int32_t msc;
extern Array1<con_state> sc;
extern int32_t mocon;
extern Array1<int32_t> ocon;
}  // namespace connection_update

}  // namespace wep
