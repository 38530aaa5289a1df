// Submerged curves of the rating-curve families in the table file: a skipped value,
// the curve count of every family, a skipped list, then the curve blocks of each
// family in turn (NP, tailwater as a double, NP points of two doubles and a code).
#include <string>

#include "input/rtable.h"
#include "state/mod_data.h"

namespace wep {

void rfamrc(BinaryReader& in, int32_t nrcf) {
    const char* const sec = "rating-curve families, submerged curves";
    in.skip(4);
    table_check::room(in, sec, nrcf, 8, static_cast<long>(in.offset()));
    for (int32_t i = 1; i <= nrcf; ++i)
        mod_data::fam_rc_a(i).num_curves = table_check::i4(in, sec, "submerged curve count", 0, fam_curve_max);
    in.skip(4 * static_cast<std::size_t>(nrcf));
    double wk_hw[sub_rc_pt_max], wk_q[sub_rc_pt_max];
    for (int32_t i = 1; i <= nrcf; ++i) {
        fam_rc& fr = mod_data::fam_rc_a(i);
        for (int32_t j = 1; j <= fr.num_curves; ++j) {
            sub_rc& cv = fr.curve(j);
            cv.pt_start = 2;
            const long np_at = static_cast<long>(in.offset());
            const int32_t np = table_check::i4(in, sec, "submerged curve point count", 0, sub_rc_pt_max);
            const double tw = table_check::r8(in, sec, "tailwater elevation");
            table_check::room(in, sec, np, 20, np_at);
            for (int32_t k = 0; k < np; ++k) {
                wk_hw[k] = table_check::r8(in, sec, "headwater elevation");
                wk_q[k] = table_check::r8(in, sec, "flow");
                in.skip(4);
            }
            cv.num_pt = np;
            cv.tw_elev = static_cast<float>(tw);
            for (int32_t k = 0; k < np; ++k) {
                cv.hw_elev(k + 1) = static_cast<float>(wk_hw[k]);
                cv.flow(k + 1) = static_cast<float>(wk_q[k]);
            }
        }
    }
}

}  // namespace wep
