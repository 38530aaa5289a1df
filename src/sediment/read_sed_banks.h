// Bank model input: per bank section the toe and top stations of both banks, their stop
// dates, the water table and the soil layers of each bank with their gradations and root
// rows, converted to the SI units of the bank model.
//
//   read_sed_trans_sed_bank(f, opt)      the bank blocks of the run file after the bank
//                                        options line (opt: its values)
//   read_sed_trans_gradation(text, frac) 20 class fractions of 20 cumulative percent-finer
//                                        fields of 8 columns (a blank field restarts the
//                                        curve); widens the class range; returns the largest
//                                        class with a positive fraction (0 none)
//   read_sed_trans_sed_bank_pack(rec, is_left)
//                                        copies the input table's layers into the left or
//                                        right table
//
// Section line: node (I8), left toe, top (F8), left layer count (I8), right toe, top, count,
// water table (F8), left stop date in 66-74, right in 76-84. Layer line: label, unit weight
// (lb/ft3), shearing angle (deg), cohesion (lb/ft2), suction angle (deg), critical shear
// (lb/ft2), erodibility, unused, then the water-table coefficient (one layer) or the
// bottom elevation (ft) and the coefficient (more layers), percent finer in 89-248, root
// count in 249-256; each root row I8, 3F8.
// Reads mod_data::node_a, mod_sed::sed_sta_a, class_size_a. Writes mod_sed_bank (records
// and settings), sed_xs_a (is_bank, i_bank), sed_con (is_bank, class range).
#pragma once

#include <cstdint>
#include <string_view>

#include "core/field_reader.h"
#include "sediment/mod_sed_bank.h"

namespace wep {

// The values of the bank options line that the bank input uses.
struct sed_bank_options {
    int32_t num_bank = 0;     // bank sections
    int32_t method = 0;       // bank method code
    int32_t groundwater = 0;  // groundwater option (2 dynamic)
    int32_t points = 0;       // trial elevations
    int32_t time_steps = 0;   // bank time steps
    float threshold = 0.0f;   // failure threshold (fraction, -9999 without the cohesive switch)
    int32_t function = 0;     // capacity function code
    int32_t grain = 0;        // grain code
    int32_t erosion = 0;      // erosion code
};

void read_sed_trans_sed_bank(TextFile& f, const sed_bank_options& opt);
int32_t read_sed_trans_gradation(std::string_view text, double* frac);
void read_sed_trans_sed_bank_pack(sed_bank_xs& rec, bool is_left);

}  // namespace wep
