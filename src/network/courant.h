// Courant numbers of a time step: per computation node a total and a channel number,
// by the length/velocity form (default) or the residence-time form
// (mod_un_con::is_courant_residence_time). The channel numbers drive the adaptive step.
//
//   courant_calc(clock)  fills mod_ccomp::courant_a and courant_channel_a
//   courant_needed()   whether anything of the run reads those numbers: the adaptive
//                      step, or the exchange file with a Courant switch on (the results'
//                      "1D Max Courant" series exists only with the adaptive step)
//
// Reads: the step length of the step's clock (s); mod_ccomp best-iteration velocities (ft/s) and weighted
// lengths (ft), z, dz, q, dq; node, reach and junction records; mod_tepo node maps;
// mod_un_con adaptive-step and exchange-file switches.
#pragma once

namespace wep {

struct step_clock;

void courant_calc(const step_clock& clock);
bool courant_needed();

}  // namespace wep
