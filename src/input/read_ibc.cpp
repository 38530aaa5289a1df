// Interior-boundary connections of the table file: NIBC, MSP, NIBC records of 1856
// bytes (decoded field by field, the whole image kept) and MSP records of 1015 reals.
#include <string>

#include "core/text.h"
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
        const long rec_at = static_cast<long>(in.offset());
        const auto bytes = in.bytes(ibc_con_rec::bytes);
        ibc_con_rec& con = varo_ibc::ibc_con(i);
        ibc_con_decode(bytes.data(), con);
        // The plot definitions write one block per part, each titled from the record's
        // part titles: a part count beyond them names parts the record does not hold (a
        // count below 2 means no structure series).
        if (con.plot_code > ibc_con_rec::part_titles)
            table_check::reject(in, rec_at + static_cast<long>(ibc_con_rec::off_plot_code),
                                "interior-boundary connections",
                                "connection " + std::to_string(i) + " (" + rtrim(con.con_name) + "): plot part count " +
                                    std::to_string(con.plot_code) + " above the " +
                                    std::to_string(ibc_con_rec::part_titles) + " part titles of the record");
    }
    for (int32_t i = 1; i <= msp; ++i)
        for (int w = 1; w <= sp_rec::words; ++w)
            varo_ibc::sp(i)(w) = table_check::r4(in, "interior-boundary structure records", "value");
}

}  // namespace wep
