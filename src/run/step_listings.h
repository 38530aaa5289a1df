// Step listings of the text output file (unit 16, cio.unit_out()).
//
//   write_extension_warnings(nibc)   after a step's iterations: the run-long record of
//                                    property-table extrapolation (wsel_ext_ever_a) and, with
//                                    text output on, the step's warnings: extrapolated
//                                    property tables, water surface below the invert,
//                                    structures extrapolated above their rating curves
//   w_diagnostics(sw, t, iter, dt_sec)   at listing times: stages, flows and velocities at the
//                                    hydrograph output locations and the storage areas
//   xs_list_lines(wsel)              the cross-section list of a per-section water-surface
//                                    array (marked where below 1e38), one line per run
//   wscreen(n, message)              the fatal stop's message to the host: n blank lines,
//                                    then a blank line (or "+" and 72 blanks when the
//                                    message is shorter than the last one) and "+" message
//   step_listings_reset()            wscreen's length 0
//   text_output_unit()               the unit of the text output file when the run prints
//                                    it (is_bco_print) and the file is open, else 0
//
// The high-flow switches of the listings (flows as whole numbers, listing_switches, kept in
// the step state) keep their state from one listing to the next: on at 10000 (locations)
// or above 99990 (storage areas), off again below 1000 or 10000.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/array.h"

namespace wep {

// The high-flow switches of the listings (step_state::listings).
struct listing_switches {
    bool is_high_flow = false;     // location listing: flows as whole numbers
    bool is_high_flow_sa = false;  // storage-area listing
};

void write_extension_warnings(int32_t nibc);
void w_diagnostics(listing_switches& sw, float t, int32_t iter, float dt_sec);
std::vector<std::string> xs_list_lines(const Array1<float>& wsel);
void wscreen(int32_t n_blank, std::string_view message);
int32_t text_output_unit();
void step_listings_reset();

}  // namespace wep
