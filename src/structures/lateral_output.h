// Steady output of a lateral-structure node: the structure's result record for the steady
// results file, and its hand-off to the file for the current profile.
//
//   lw_output_extra_of(...)       the record's values a steady evaluation holds beside its results
//   lw_output_record(lo, x)       the 1406-value result record of one evaluation: 20 gate-group
//                                 records of 18 values, 10 culvert-group records of 99 values
//                                 from value 361, then the structure's values 1351-1405
//   wl_otput(jc, nd, rec, flags)  the node's write for the current profile: record header (the
//                                 structure's number, the node's block records), the lateral-structure
//                                 switch, the flag set packed into the record (replacing what it
//                                 held), then the write through the steady output hand-off
//
// Values of the structure in the record (by value number): 1351-1356 breach centre station,
// bottom width, bottom and top elevation, left and right side slope; 1357 breach active, 1358
// breach piping (logicals); 1359-1362 reach flows at the first and last headwater and
// tailwater sections; 1363 total flow; 1364 weir flow; 1365 gate flow; 1366 piping flow; 1367
// culvert flow; 1368 total flow as a percentage of the first headwater section's flow; 1369
// outlet rating-curve flow; 1370 outlet time-series flow; 1371-1374 headwater energy and water
// surface at the first and last weir station; 1375 wetted crest length; 1376-1377 first and
// last station with weir flow; 1378 largest head; 1379 mean depth; 1380 largest height above
// the higher of crest and tailwater; 1381 submergence; 1382 weir coefficient; 1383 flow area;
// 1384 lowest crest; 1387-1389 breach flow, velocity and flow area; 1390, 1391 numbers of gate
// and culvert groups (integers); 1392 error flags (1393 beside them 0), 1394-1397 warning
// flags, 1398-1399 note flags (integers); 1400 weir wet, 1401 gate open, 1402 pipe on, 1403 culverts, 1404 outlet
// rating-curve flow, 1405 time-series flow (logicals). Values 1385, 1386 and 1406 stay
// undefined. A gate group's values: 1 flow, 2 area per gate, 3 submergence, 4 opening,
// 5 invert, 6 head difference, 7-8 derivatives by headwater and tailwater, 9 weir
// coefficient, 10-11 headwater and tailwater at the last gate, 12 gates (integer), 13 a
// further real, 14 flowing, 15 free (logicals), 16-18 the 12-character name. A culvert
// group's values: 1 flow, 82 barrels (integer), 97-99 the name; the others stay undefined.
// Units: ft, cfs, square feet, ft/s.
#pragma once

#include <array>
#include <span>

#include "core/markers.h"
#include "hydraulics/steady_output.h"
#include "structures/lateral_records.h"

namespace wep {

// What the record holds beyond one evaluation's results.
struct lw_output_extra {
    std::array<float, 6> breach{undefined, undefined, undefined, undefined, undefined, undefined};
    bool is_brch_on = false, is_brch_pipe = false;
    float v_brch = undefined;        // breach velocity
    float q_tw_us = undefined;       // flow of the tailwater reach at its first section
    float eg_hw_start = undefined, eg_hw_end = undefined;  // headwater energy at the ends
    float ws_hw_start = undefined, ws_hw_end = undefined;  // headwater water surface at the ends
};

// The extra values of a steady evaluation: headwater water surfaces at the first and last
// station, headwater energies (hw_eg, one per headwater section; empty: none) carried along
// the line of the end sections to those stations, the tailwater reach's first flow.
lw_output_extra lw_output_extra_of(const lw_layout& l, const lw_calc& c, std::span<const float> hw_eg, float q_tw_us);

l_weir_o_rec lw_output_record(const lw_out& lo, const lw_output_extra& x);

void wl_otput(const job_c& jc, const node& nd, l_weir_o_rec& rec, flag_set& flags);

}  // namespace wep
