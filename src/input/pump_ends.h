// The pump-end pass of the geometry reader.
#pragma once

namespace wep {

// End pass of pump station np after the geometry file: for the inflow, outflow (when loc_out > 0)
// and trigger ends, the storage area or cross section used, the weight of that section and the
// next cross section; an inflow or outflow end in a 2D flow area takes its cell from the first 8
// characters of the station name (0-based, +1) and its area number as the rank of that area among
// the 2D areas. A name that does not hold a cell number stops the run.
void pump_end_pass(int np);

}  // namespace wep
