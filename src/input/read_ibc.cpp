// Interior-boundary connections of the table file: NIBC, MSP, NIBC records of 1856
// bytes (decoded field by field, the whole image kept) and MSP records of 1015 reals.
#include <string>

#include "input/rtable.h"
#include "state/topology.h"

namespace wep {

void read_ibc(BinaryReader& in) {
    const long at = static_cast<long>(in.offset());
    const int32_t nibc = in.i4();
    const int32_t msp = in.i4();
    table_check::room(in, "interior-boundary connections", nibc, static_cast<long>(ibc_con_rec::bytes), at);
    table_check::room(in, "interior-boundary structure records", msp, 4L * sp_rec::words, at + 4);
    table_check::room(in, "interior-boundary connections", 1,
                      static_cast<long>(ibc_con_rec::bytes) * nibc + 4L * sp_rec::words * msp, at);
    mod_ibc::nibc = nibc;
    varo_ibc::msp = msp;
    varo_ibc::alloc_ibc();
    for (int32_t i = 1; i <= nibc; ++i) {
        const auto bytes = in.bytes(ibc_con_rec::bytes);
        ibc_con_decode(bytes.data(), varo_ibc::ibc_con(i));
    }
    for (int32_t i = 1; i <= msp; ++i)
        for (int w = 1; w <= sp_rec::words; ++w)
            varo_ibc::sp(i)(w) = table_check::r4(in, "interior-boundary structure records", "value");
}

}  // namespace wep
