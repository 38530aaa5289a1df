// Module mod_ice_jam: the state of the ice-jam passes of a steady profile (see
// hydraulics/ice_jam.h): the table of jam segments linked across junctions, the
// finished switches of its chains, the pass counter, and the work arrays by
// cross-section number. Thickness ft, elevations ft.
#pragma once

#include <cstdint>

#include "core/array.h"

namespace wep {

// One row of the segment table.
struct ice_seg {
    int32_t ns_first = 0;  // node of the segment's first (upstream) cross section
    int32_t ns_last = 0;   // node of its last cross section
    int32_t seg_next = 0;  // segment continuing this one across a junction (0 none)
    int32_t seg_prev = 0;  // segment continuing into this one (0: head of a chain)
};

namespace mod_ice_jam {
extern Array1<ice_seg> nsec_ice_a;        // (num_ice) segment table
extern Array1<bool> is_ice_finished_a;    // (num_ice) the chain headed by the row has finished
extern int32_t num_ice;                   // rows allocated (jams counted by ice_num)
extern int32_t num_rows;                  // rows built by ice_aray (the passes visit these)
extern bool is_first_call;                // the next pass is the first of the profile
extern bool ice_finished;                 // every chain has finished
extern int32_t ice_reps;                  // number of the current pass
// Work arrays by cross-section number (grown to the section count, zero when created).
extern Array2<float> parent_icethk;       // (4, n) thickness when the profile began; least thickness
extern Array2<float> icethk_org;          // (4, n) thickness at the start of the iteration / before relaxation
extern Array1<float> max_icethk;          // largest thickness allowed in this pass
extern Array1<float> wsel_now;            // water surface used by this pass
extern Array1<float> wsel_last;           // the same of the previous pass
extern Array1<bool> max_velocity_section; // thickness held by the velocity limit in this pass
void reset();                             // forgets the table and the work arrays
}  // namespace mod_ice_jam

}  // namespace wep
