// Stand-in for the weir result record of the steady profile, until it lands:
// the values the deck-weir table look-up writes, and its reset.
//
//   weir_o     total and part flows over a weir and the submergence
//   u_weir_o   sets flows, stages and submergence undefined
#pragma once

#include "core/markers.h"

namespace wep {

struct weir_o {
    float q_total = undefined;  // total flow over the weir (cfs)
    float q_l = undefined;      // flow over the left overbank part
    float q_ch = undefined;     // flow over the main channel part
    float q_r = undefined;      // flow over the right overbank part
    float submergence = undefined;  // (tailwater - crest) / (energy - crest)
    float wsel_us = undefined;  // headwater stage
    float wsel_ds = undefined;  // tailwater stage
};

inline void u_weir_o(weir_o& wo) { wo = weir_o{}; }

}  // namespace wep
