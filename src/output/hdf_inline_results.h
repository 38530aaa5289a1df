// Inline-structure results of an output block: below the block's structure parent the
// group "Inline Structures" and, per structure, a group "<river> <reach> <station>" (or,
// for a storage-area or 2D-area connection, its node name in "SA 2D Area Conn") with
// "Structure Variables", the gate groups' and culvert groups' datasets and "Levee
// Breaching"; every dataset carries "Variable_Unit" (name, unit) per column.
//
//   hdf_open_i_weir_a(b)   layout of every inline structure of the block
//   hdf_write_i_weir(b)    one row of each dataset at the block's current row
//
// Reads ob_a(b) (num_i_weir, i_weir_pt_a, is_i_weir_gate, is_i_weir_cuv), the inline
// structure and node records, mod_un_data::levee_breach_con_a (piping breach),
// mod_qvx_best::i_weir_qvx_best_a and the unit texts and factors of mod_data.
// Writes ob_a(b).i_weir_a (per slot: variables, gate and culvert groups written, breach
// written) and the identifiers of mod_hdf::ob_hdf_a(b).
//
// Column choices made from the records: the gate-flow column follows the gate groups the
// structure has (the per-step "gates open" switch changes during a run, the layout is made
// once); culvert flows are reported on their own (the records hold no switch that reports
// them with the weir flow); "Rating Curve Flow" shows the outlet rating-curve flow, or the
// family-of-curves flow when only that is used.
#pragma once

#include <cstdint>

namespace wep {

void hdf_open_i_weir_a(int32_t b);
void hdf_write_i_weir(int32_t b);

}  // namespace wep
