// Connection states of the step and their record image (see connection_state.h).
#include "state/connection_state.h"

#include <cstring>

#include "core/binary_stream.h"
#include "core/state_reset.h"

namespace wep {

namespace connection_update {
int32_t msc = 0;
Array1<con_state> sc;
int32_t mocon = 0;
Array1<int32_t> ocon;
}  // namespace connection_update

void encode_con_state(uint8_t* p, const con_state& r) {
    std::memset(p, 0, con_state_bytes);
    encode_i4(p, r.kind);
    encode_text(p + 4, r.type, 3);
    encode_i4(p + 8, r.side_us);
    encode_r4(p + 12, r.z_us);
    encode_i4(p + 16, r.side_ds);
    encode_r4(p + 20, r.z_ds);
    encode_r4(p + 24, r.gate);
    encode_r4(p + 28, r.q);
    encode_r4(p + 32, r.q_spill);
}

con_state decode_con_state(const uint8_t* p) {
    con_state r;
    r.kind = decode_i4(p);
    r.type = decode_text(p + 4, 3);
    r.side_us = decode_i4(p + 8);
    r.z_us = decode_r4(p + 12);
    r.side_ds = decode_i4(p + 16);
    r.z_ds = decode_r4(p + 20);
    r.gate = decode_r4(p + 24);
    r.q = decode_r4(p + 28);
    r.q_spill = decode_r4(p + 32);
    return r;
}

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(connection_update::sc, connection_update::ocon, connection_update::msc,
                 connection_update::mocon);
}  // namespace wep
