// The working state of the network solver's time step: what the phases of a step (equation
// building, solution, changes) hand each other from one call to the next, held in one record
// that the run driver's step state owns and passes down by reference. A phase takes the part
// it uses; one that only reads it takes it by const&. (The model state, the state/ modules,
// and the records set up once for the whole run are not here.)
//
//   sky   the elimination of the skyline matrix: which rows held no element when it
//         started, taken late and once (network/skyline.h)
#pragma once

#include <vector>

namespace wep {

// Row emptiness of one elimination. Only a zero pivot asks, which is rare, so the profile is
// scanned only then, once per elimination; the late scan gives the starting answer (the
// elimination changes only rows with a non-zero multiplier, and those stay in place).
struct skyline_work {
    std::vector<unsigned char> row_empty;  // (0..nrow) 1: row r held no non-zero element
    bool empties_known = false;            // row_empty is taken for the present elimination
    bool eliminated = false;  // a forward elimination has run: back substitution may ask about empty rows
};

struct network_work {
    skyline_work sky;  // the elimination's row emptiness (gaussian_elimination)
};

}  // namespace wep
