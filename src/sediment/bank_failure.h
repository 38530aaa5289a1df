// Bank failure search and geometry update: the critical planar failure surface of one bank
// over trial base elevations and failure angles, the failed block by layer and grain
// class, and the bank profile rebuilt along the failure plane.
//
//   bankfailure(...)   root cohesion added; cintbaseelevations + 1 trial base elevations,
//                      each with the angle search of bank_safety.h; when the least factor
//                      of safety is below 1: failed area per layer, failed volume per class,
//                      the profile rebuilt (with a tension crack when one formed)
//
// Reads mod_sed_bank::cintbaseelevations and num_xy, mod_nsed::sed_nfract and den_bulk.
// Units SI: m, m2 and m3 per m of bank, N/m3, kg/m3, radians.
#pragma once

#include <cstdint>

#include "core/array.h"
#include "sediment/bank_geometry.h"
#include "sediment/bank_safety.h"
#include "state/mod_sed_bank.h"

namespace wep::bank {

struct bank_failure_result {
    double dblbestfos = no_failure_fos;          // least factor of safety; 99999999 when none
    int32_t intfppoint = 0;                      // first point channelward of the top of the critical block
    double dblbestbaseelevation = 0.0;           // base of the critical plane (m)
    double dblbestfailureangle = 0.0;            // its angle (rad)
    double dblbestcracklength = 0.0;             // its tension-crack depth (m)
    double dblbestfpintersectstation = 0.0;      // top of the critical block (m)
    double dblbestfpintersectelevation = 0.0;
    bool failed = false;                         // the bank failed and the profile was rebuilt
    int32_t intiteration = 0;                    // factor-of-safety iterations of the call
};

// Root data: roots on for the bank, the number of layers with root records, the records
// and the two work arrays (root cohesion and root strength of each layer).
struct bank_root_args {
    bool blnroots = false;
    int32_t introotlayers = 0;
    const Array1<sed_bank_root>* roots = nullptr;
    Array1<double>* adblriproot = nullptr;
    Array1<double>* adblwu = nullptr;
};

// frac(layer, class): class fractions by layer. failed_volume (by class) is added to;
// failed_area (by layer) is written for the layers of the block.
bank_failure_result bankfailure(bank_profile& prof, bank_layers& lay, const Array2<double>& frac,
                                const bank_water& water, Array1<double>& failed_volume, Array1<double>& failed_area,
                                const bank_root_args& roots);

}  // namespace wep::bank
