// Junction switches and reach-end storage slots of the unsteady network rows (`jct_un`):
// written by the job initialisation, read by the boundary and junction rows.
//
//   is_flow_a(j)        junction j is a flow split: its rows take the flows leaving it
//   is_combining_a(j)   junction j combines flows (the opposite of a split)
//   slot_us_a(r), slot_ds_a(r)   connection slot of reach r's upstream / downstream end in
//                       its storage area (0 none)
//   jct_un_alloc(n, nr) sizes the junction switches (n junctions) and the reach slots (nr reaches)
#pragma once

#include <cstdint>

#include "core/array.h"

namespace wep::jct_un {

extern Array1<bool> is_flow_a;
extern Array1<bool> is_combining_a;
// Per reach: connection slot of its upstream / downstream end in its storage area (0 none),
// copied by the job initialisation from the reach-end registration.
extern Array1<int32_t> slot_us_a;
extern Array1<int32_t> slot_ds_a;
// Sizes the junction switches (n junctions) and the reach slot arrays (nr reaches).
void jct_un_alloc(int32_t n, int32_t nr);

}  // namespace wep::jct_un
