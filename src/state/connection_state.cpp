// Connection states of the step and their record image (see connection_state.h).
#include "state/connection_state.h"

#include "core/state_reset.h"
#include "state/image_coding.h"

namespace wep {

namespace connection_update {
int32_t msc = 0;
Array1<con_state> sc;
int32_t mocon = 0;
Array1<int32_t> ocon;
}  // namespace connection_update

namespace {
// Every field of con_state in image order, used by both directions (the byte after the
// three-character type is reserved: zero when written).
template <class IO, class R>
void con_state_fields(IO& io, R& r) {
    io.f(r.kind), io.text(r.type, 3), io.pad(1), io.f(r.side_us), io.f(r.z_us), io.f(r.side_ds), io.f(r.z_ds);
    io.f(r.gate), io.f(r.q), io.f(r.q_spill);
}
}  // namespace

void encode_con_state(uint8_t* p, const con_state& r) { image_enc e{p}; con_state_fields(e, r); }
con_state decode_con_state(const uint8_t* p) { con_state r; image_dec d{p}; con_state_fields(d, r); return r; }

}  // namespace wep

namespace wep::connection_update {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(sc, ocon, msc, mocon);
}  // namespace wep::connection_update
