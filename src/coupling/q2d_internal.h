// Structures whose headwater and tailwater both lie in 2D flow areas. A connection between two
// different areas (lw_is_between_2d_areas) is a lateral structure of both: its sides are laid
// onto the meshes with the areas' other lateral structures, take their segment water surfaces
// from the cells after each solve of their areas and hand its segment flows (and those of its
// openings' remote ends) to the boundary cells (q2d_lateral.h); it is evaluated here, by the
// lateral-structure evaluation the network's rows use (weir, gates, culverts, outlet rating
// curve, flow series, breach). A structure between cells of one area is laid onto its mesh
// here and is then computed by its own equations (its working records, q2d_lateral_inside.h).
//
//   q2d_internal_jobinit(multi, links)
//       at job start, every structure inside one area: its two sides from the cells it lists
//       (a structure whose sides name two areas, a cell outside the area, a line of fewer than
//       two face points or two face points sharing no face stop the run), the custom keywords
//       of the switching weir (lw_q2d_entry) before its crest faces are closed or laid, its
//       segments' cells, crest faces and their orientations, its weir's mode; the crest
//       checked against both cells of each crest face (lw_q2d_check_crest; a structure with a
//       breach also the crest of its fully formed opening, as a warning), the breach's cells
//       (those at its centre line), every gate, barrel and outlet against the bottom of its
//       cells (lw_q2d_check_openings), the inverts the remote ends work from kept in the
//       structure's link groups; the cells become internal-flow cells of the area
//       (links.lats[n - 1].outlets) and the structure's segment description is kept in its
//       record for the results. It keeps the outlets' stations the plan's links give and the
//       remote ends of its openings (q2d_remote_lat_jobinit) in its working records, and is
//       listed with its area (links.stores[].hyd_lat), starting from the water surfaces of its
//       cells. A crest that the 2D equations carry (lat_stage_req()) keeps its faces open: each
//       gets its table from the crest points inside it (q2d_lw_face_bath, cells beside it
//       lowered only within 0.011 ft). Then the side lines of all connections between two
//       areas: two on one boundary face of an area stop the run. Faults stop the run through
//       the failure path, after every structure reported its crest and opening faults.
//   q2d_internal_eval(multi, links, clock, time)
//       once per time step of dt_sec seconds (time: hours of the run), before any area is solved: each
//       connection between two areas, what it may draw from each side's cells bounded by the
//       water that can reach them within the step and shared with the structures drawing from
//       the same cells (q2d_lat_draw_bounds), by its own
//       evaluation (wl_un: gate openings and breach of
//       the step, both sides' water surfaces along the crest from the segment water surfaces
//       its sides took after the last solve of their areas, the flows of its weir, gates,
//       culverts and outlets per segment and remote end, its results packed, also into the
//       best-iteration record)
//   q2d_internal_area_end(r, a, st, links)
//       at the end of each 2D step of area a: the structures inside the area take their water
//       surfaces from the cells (q2d_solve_area_end_inside)
//   q2d_forget_face_lookups(r, faces)
//       after the tables of the faces (and the bottoms of their cells) are laid anew, the area
//       forgets the lookups it remembers for them, so that its next lookups read the new tables
//
// Module data read: mod_data (l_weir_i_a, store_a, node_a, weir_i_a), mod_lw::l_w_i_a; read
// and written: the structures' working records (mod_lw_un), at job start the breach's cells
// (ref_ics, ref_ics_tw) and the records' areas (nqd_hw, nqd_tw), the structure records'
// segment description, the inverts of the link groups. Units: ft, s, ft^3/s.
#pragma once

#include <span>

#include "coupling/q2d_links.h"
#include "coupling/q2d_lw_face_bath.h"
#include "solver/q2d_boundary_store.h"
#include "solver/q2d_region.h"
#include "state/q2d_area.h"

namespace wep {

struct step_clock;

void q2d_internal_jobinit(solvermultiple2d::SolverMultiple2D& multi, q2d_links& links);
void q2d_internal_eval(solvermultiple2d::SolverMultiple2D& multi, q2d_links& links, const step_clock& clock,
                       float time);
void q2d_internal_area_end(solverregion2d::SolverRegion2D& r, const q2d_area& a, q2d_area_state& st, q2d_links& links);
void q2d_forget_face_lookups(solverregion2d::SolverRegion2D& r, std::span<const lw_face_span> faces);

}  // namespace wep
