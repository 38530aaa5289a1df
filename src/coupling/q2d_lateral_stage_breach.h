// The breach of a lateral structure that gives its 2D tailwater a stage: what passes its
// opening, taken from the area's boundary flows, and the tailwater faces under the opening.
//
//   q2d_lat_stage_breach_flow(r, st, lat, n, sta_l, sta_r)
//       the flow, flow area and mean velocity through an opening between crest stations
//       sta_l and sta_r (working stationing) of stage-form structure n after a 2D step:
//       the boundary flow of every tailwater segment the opening covers (strict overlap),
//       all of it when the opening covers the whole segment (inclusive), else the share a
//       conveyance split of the crest profile across the segment gives the covered part,
//       evaluated at the segment's stage (the water surface at which the segment's face
//       holds the segment's flow area over the crest); the flow area is the weir's flow
//       area over the crest at the highest water surface along the structure with the
//       tailwater at the lowest crest, of the covered segments (a partly covered one by the
//       same share); the velocity the magnitude of flow over area (0 without area)
//   q2d_lat_wsel_stage_breach(r, st, lat, n)
//       for a structure whose breach grows by the velocity through its opening, with more
//       than one tailwater segment and flow through the structure: those three values of
//       its opening into its breach record (unchanged while no opening is marked); true when
//       it wrote them
//   q2d_lat_stage_breach_faces(r, lat, n)
//       once the structure's breach has an open opening: the tables of its tailwater faces
//       rebuilt from its working crest, and the cells behind them lowered to the new face
//       bottoms where they lie above them
//
// Module data read: mod_lw_un::rec_a (the working records: crest, stationing, the water
// surfaces the structure computation last left), mod_data::l_weir_i_a, the breach window of
// breach_lateral.h; written: mod_un_data::levee_breach_con_a (q_breach, area_breach,
// vel_now). Signs: flows positive from the river into the area. Units: ft, ft^2, ft^3/s, ft/s.
#pragma once

#include <cstdint>

#include "coupling/q2d_links.h"
#include "solver/q2d_region.h"

namespace wep {

struct q2d_stage_breach_flow {
    float q = 0.0f;     // flow through the opening (cfs)
    float area = 0.0f;  // flow area of the opening (ft^2)
    float vel = 0.0f;   // mean velocity, never negative (ft/s)
};

q2d_stage_breach_flow q2d_lat_stage_breach_flow(const solverregion2d::SolverRegion2D& r, const q2d_area_state& st,
                                                const q2d_lat_link& lat, int32_t n, float sta_l, float sta_r);

bool q2d_lat_wsel_stage_breach(const solverregion2d::SolverRegion2D& r, const q2d_area_state& st,
                               const q2d_lat_link& lat, int32_t n);

void q2d_lat_stage_breach_faces(solverregion2d::SolverRegion2D& r, const q2d_lat_link& lat, int32_t n);

}  // namespace wep
