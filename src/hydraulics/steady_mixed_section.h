// Mixed flow regime at one cross section: the section's mixed-flow record and which
// regime controls there. The traversal of the regimes is the steady profile's.
//
//   mix_of_node  the mixed-flow record of a node's cross section
//   mix_prof     records a section's answer of the current pass in its mixed-flow record
//   mix_chck     supercritical pass: which regime controls at a section (the larger
//                specific force)
//
// Module data: mod_data::wsprof (one mixed-flow record per cross section, by section
// number; words 1-6 and 27-35 are this family's), mod_data::node_a. Elevations ft,
// specific forces ft^3.
#pragma once

#include <cstdint>

#include "hydraulics/steady_records.h"

namespace wep {

// The mixed-flow record of node ns's cross section (nullptr when it has none).
wsprof* mix_of_node(int32_t ns);

void mix_prof(int32_t nxs, float wsel, const job_c& jc, const xs_o& o, const crit_o& co, Array1<wsprof>& mix);
void mix_chck(const job_c& jc, int32_t nxs, const xs_o& o, Array1<wsprof>& mix);

}  // namespace wep
