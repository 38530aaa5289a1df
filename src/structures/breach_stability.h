// Sudden failures of an overtopping breach.
//
//   claycorestab(m)  the core block standing as a step under the flow slides away when the
//                    flow's shear and the water and earth pressures exceed its cohesion and
//                    friction; the bottom drops to the eroded level on the far side
//   headcutstab(m)   the remnant between the two headcuts is pushed away: the breach goes
//                    through to the base at once (plain overtopping, base phase)
//
// A zero divisor in a test (for example a lowest-point marker at the base) means the test
// does not fail.
#pragma once

#include "state/breach_dlb_state.h"

namespace wep {

// `mirrored`: the state is the mirror image of the real one (reverse flow), and the shell
// material still goes into the real downstream-face tank.
void claycorestab(dlb_state& m, bool mirrored = false);
void headcutstab(dlb_state& m);

}  // namespace wep
