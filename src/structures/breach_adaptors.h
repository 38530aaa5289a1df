// The breach of an inline structure for one iteration: the stage at the breach, the
// driver, and the opening copied into the structure's breach block and into element 1 of
// the breach output arrays.
//
//   levee_con_i(clock, time, dt, z, dz, zsa, dzsa, theta, iw, k)
//                            stages z + theta dz at the cross sections before and after the
//                            structure (or of its two storage areas); the higher is the stage
//                            at the breach; with DL_BREACH the model takes the structure's
//                            breach flow and water surfaces of the previous step
//   copy_opening(b, s, k, lateral)
//                            the opening into a structure's breach block and the output
//   breach_stage_at(z, dz, theta, i)
//                            z + theta dz at index i, -3.4e38 outside the arrays
#pragma once

#include <cstdint>

#include "core/array.h"
#include "state/gates_breaches.h"
#include "state/inline_structure.h"

namespace wep {

struct step_clock;

void levee_con_i(const step_clock& clock, float time, float dt, const Array1<float>& z, const Array1<float>& dz,
                 const Array1<float>& zsa, const Array1<float>& dzsa, float theta, i_weir_i& iw, int32_t k);
void copy_opening(const levee_breach_con& b, breach_i& s, int32_t k, bool lateral);
float breach_stage_at(const Array1<float>& z, const Array1<float>& dz, float theta, int32_t i);

}  // namespace wep
