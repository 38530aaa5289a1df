// Erosion and failure of one bank for one computation increment, on the bank record.
//
//   sed_bank_erosion(...)   the bank grain classes, cleared results, the layer boundaries on
//                           the face, toe scour, and (when the section's step counter has
//                           reached mod_sed_bank::sed_bank_time_steps_bank) the bulk unit
//                           weights and the failure search on the scoured face, with the
//                           water's edge taken on that face
//   bank_grain_classes()    the 20 bank classes of mod_nsed (doubling from 1.953125e-6 m,
//                           2650 kg/m3); returns the number of fine classes
//
// The bank to compute is in the record's `input` table (the working bank), its profile in
// sta_a / el_a with num_pts, num_top and num_toe, its flow in wsel, mann_n, slope, shear
// and vel. Units SI; the returned toe and top are single precision, bank frame.
#pragma once

#include <cstdint>

#include "core/array.h"
#include "state/mod_sed_bank.h"

namespace wep::bank {

int32_t bank_grain_classes();

struct bank_erosion_out {
    int32_t intbestfppoint = 0;                // first point channelward of the failed block's top
    float sta_toe = 0.0f, el_toe = 0.0f;       // toe after the increment (m)
    float sta_top = 0.0f, el_top = 0.0f;       // top after the increment (m)
    bool failure_checked = false;              // the failure search ran
};

// nl: the bank's own number of soil layers; roots: the bank's root switch and records.
bank_erosion_out sed_bank_erosion(const sed_bank_con_rec& con, sed_bank_xs& rec, bool roots, int32_t nl,
                                  const Array1<sed_bank_root>& root_records);

}  // namespace wep::bank
