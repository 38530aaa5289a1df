// Finish of an inline-structure node in the steady profile and its results-file records.
//
//   wi_end     optional water-surface settings of the upstream section, the headwater not
//              below the tailwater energy (flag 117), opening flows scaled to the profile
//              flow, the output record (gate and culvert entries, volume, water surface at
//              the crest), the headwater handed to the profile, the flow booked into the two
//              storage areas of a storage-area pair, signs of the flow direction, packed
//              flags; the supercritical pass (flag 108) and a pilot channel that carries
//              everything (flag 205) are finished here too; in the initial conditions a
//              structure with a known internal-boundary series and a set headwater has its
//              gates set for the profile flow
//   iw_record  the output record as the results file's inline-structure values
//              (20 gate groups of 18, 10 culvert groups of 99 from value 361, then the
//              result part from value 1351)
//   wi_pack    the structure's per-step results record and its interior boundary's (the
//              undefined marker as derivatives), as the unsteady evaluation packs them, so
//              that the starting state of an unsteady run reaches its first outputs
//   wi_otput   the structure's record and the record of the section computed next to it
//
// Flags also set: 119 (a setting of type 1 ignored), 201 (headwater from a setting outside
// a steady run, or from an energy setting).
// Module data written: mod_data::store_a (connection slots of a storage-area pair),
// mod_data::wsprof (sections of the node).
// Units: elevations ft, flows cfs, areas ft2, volume ft3.
#pragma once

#include "hydraulics/steady_output.h"
#include "structures/inline_steady.h"

namespace wep {

void wi_end(const job_c& jc, iw_work& k, hyd_pr& known, hyd_pr& calc);

i_weir_o_rec iw_record(const iw_work& k);

void wi_pack(const job_c& jc, iw_work& k);
void wi_otput(const job_c& jc, iw_work& k);

}  // namespace wep
