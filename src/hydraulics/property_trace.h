// Trace of a property computation in the text output: the slice listings and the
// subsection sums, followed by the header of the standard-step iteration table.
//
//   hyd_log   writes the trace at detail level 6 (sums) or 7 and above (slices too)
//
// Written to the text unit given; areas ft2, perimeters ft, conveyance cfs.
#pragma once

#include "hydraulics/hyd_records.h"

namespace wep {

void hyd_log(int level, int unit, const kslice& ksl, const prop_slices& sl, const region4& area, const region4& wp,
             const region4& k);

}  // namespace wep
