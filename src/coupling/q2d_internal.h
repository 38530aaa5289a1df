// Structures whose headwater and tailwater both lie in 2D flow areas: a storage-area
// connection between two 2D areas, or a structure between cells of one area. A connection
// between two areas whose only flow path is its weir (lw_is_weir_between_2d) is a lateral
// structure of both areas: its sides are laid onto the meshes, take their segment water
// surfaces from the cells and hand its segment flows to the boundary cells with the areas'
// other lateral structures (q2d_lateral.h); it is evaluated here, in q2d_internal_eval. The
// other connections between two areas (gates, culverts, outlets, a breach) are set up and
// computed below: their weir and culvert barrels take water out of the headwater cells and
// put it into the tailwater cells, as internal flows of the areas; the 1D network does not
// compute them. A structure between
// cells of one area is laid onto its mesh here and is then computed by its own equations
// (its working records, q2d_lateral_inside.h): the evaluation, start and end of a step below
// leave it out.
//
//   q2d_internal_jobinit(multi, links)
//       at job start, every such structure: each side line (face points along the area's
//       perimeter) laid onto the mesh (boundary cell, face and interior cell of each segment;
//       a structure inside one area takes the cells it lists), each culvert barrel's cells at
//       its two ends from the plan's structure links, each gate opening's cells (its links, or
//       else the side line's cell at its station), the shares of each cell (length along the
//       line or stretch); the crest checked against the bottoms of the cells it connects
//       (lw_q2d_check_crest: both cells of each crest face inside one area, the cells behind
//       each side line between two areas; a structure with a breach also the crest of its
//       fully formed opening, as a warning), the breach's cells (those behind its centre line), every gate, barrel and outlet against the bottom of
//       its cells (lw_q2d_check_openings); the cells become internal-flow cells of their areas
//       (links.lats[n - 1].outlets) and the structure's segment description is kept in its
//       record for the results. A structure inside one area takes the custom keywords of the
//       switching weir (lw_q2d_entry) before its crest faces are closed or laid; it keeps its
//       segments' cells, crest faces and their orientations, its weir's mode, the outlets'
//       stations the plan's links give, the remote ends of its openings (q2d_remote_lat_jobinit)
//       in its working records, and is listed with its area (links.stores[].hyd_lat), starting
//       from the water surfaces of its cells. A crest inside one area that the 2D equations carry
//       (hdr2_item13) keeps its faces open: each gets its table from the crest points inside
//       it (q2d_lw_face_bath, cells beside it lowered only within 0.011 ft). Faults stop the run through the failure path, after every
//       structure reported its side-line faults: an area that is not a 2D flow area of the
//       run, a cell outside its area, a barrel linked at one end only, a side line or a
//       culvert linked to no cells while the structure has a weir or culverts, two side lines
//       on one boundary face; the outlet rating curve and the outlet of the flow series are
//       elements like the barrels: a linked end at its cells, else the side line's cells at
//       the outlet's station (over its width); after the checks the inverts the remote ends
//       work from (gate sill, culvert inverts, the curve's first stage, the highest bottom of
//       an outlet line) are kept in the structure's link groups
//   q2d_internal_eval(multi, links, time)
//       once per time step (time: hours of the run), before any area is solved: first each
//       weir between two areas by its own evaluation (wl_un, as the network's rows evaluate a
//       lateral structure: gate openings and breach of the step, both sides' water surfaces
//       along the crest from the segment water surfaces its sides took after the last solve
//       of their areas, the weir's flow per segment, its results packed, also into the
//       best-iteration record); then, of the other connections between two areas, a structure
//       with a breach first hands the breach record what its opening passed in the last
//       evaluation (flow, flow area, velocity; a simple start that has not begun: the flow
//       over its window, its starting width at the centre line, so that it begins once water
//       passed over the window), runs the breach driver (levee_con_l) at the water surfaces of
//       the cells behind the breach's centre line on either side (with DL_BREACH the erosion
//       model takes those water surfaces and that flow), and lays the open opening(s)
//       into its crest; then every structure at the water surfaces of its cells (a side's
//       water surface: the share-weighted mean of its cells): the weir over the crest line
//       (with the breach's coefficient over the opening once it is cut; the flow and flow area
//       over the opening or window kept for the breach), the pipe of a piping breach by the
//       orifice / weir pipe equations (lev_breach_pipe) at the water surfaces of the cells
//       behind the centre line, out of the higher and into the lower of them (its flow and
//       area are the breach's), each barrel by the culvert routines at its end water surfaces
//       (reverse flow with the inverts exchanged), each open gate opening by the gate
//       equations (lw_gate) from the higher to the lower end, the outlet rating curve by the
//       stage at its headwater end (a flow of 0 or less passes nothing; past the warm-up a
//       stage at or above its last stage, or below its first with a positive first flow, marks
//       the structure record for the end-of-run warnings), the flow series at its
//       current value (cut to 0 when it would draw from a remote end none of whose cells is
//       wet); an end on a side line spreads its flow over the cells by their shares, drawing
//       cells that are dry (bottom at or above the water surface) left out; a remote end takes
//       the cell-group water surface of its cells and spreads its flow by the weights of
//       q2d_remote_spread, from the water surface at that end of the element (a barrel's
//       inlet or outlet level, a gate's capped level, an outlet's cell-group level); the
//       structure's results into mod_qvx_best::l_weir_qvx_a
//   q2d_internal_area_beg(dt, r, a, st, links, int_flow)
//       at the start of each 2D step of area a: the flows of the latest evaluation into the
//       area's internal-flow values (positive out of a cell), the net flow across the area's
//       boundary counted as lateral inflow or outflow volume (none for a structure inside the
//       area), water arriving marks the area wet
//   q2d_internal_area_end(r, a, st, links)
//       at the end of each 2D step of area a: the structures inside the area take their water
//       surfaces from the cells (q2d_solve_area_end_inside); the results of every other
//       structure with a side in the area take that side's water surface at the cells' final
//       stages (also at the breach); the flows stay those of the step, which moved the water,
//       and the structure's own record keeps the water surfaces they were computed at; these
//       results are the step's, in the best-iteration record too, which the writers read
//   q2d_int_side_ws(r, c)   the share-weighted water surface of a side's cells
//
// The same flow leaves one side and enters the other over the whole 1D step (also when the
// areas run in their own time slices), so the structures carry no volume error.
// Module data read: mod_data (l_weir_i_a, store_a, node_a, weir_i_a), mod_lw::l_w_i_a,
// mod_un_data::hydro_other_a (the flow series' current value); read and written: the breach
// records (mod_un_data::levee_breach_con_a) and the structure records' breach blocks through the
// breach driver, at job start the breach's cells (ref_ics, ref_ics_tw) and the records' areas
// (nqd_hw, nqd_tw); written: the structure records' segment description, mod_qvx_best::l_weir_qvx_a, mod_q2d::is_q2d_wet, the link
// records of the remote ends (inverts, water surfaces, weights and shares), the outlet-curve
// warning flags of the structure records (mod_time::is_warmup read). Units: ft, s, ft^3/s; volumes ft^3.
#pragma once

#include <span>

#include "coupling/q2d_links.h"
#include "coupling/q2d_lw_face_bath.h"
#include "solver/q2d_boundary_store.h"
#include "solver/q2d_region.h"
#include "state/q2d_area.h"

namespace wep {

void q2d_internal_jobinit(solvermultiple2d::SolverMultiple2D& multi, q2d_links& links);
void q2d_internal_eval(solvermultiple2d::SolverMultiple2D& multi, q2d_links& links, float time);
void q2d_internal_area_beg(double dt, const solverregion2d::SolverRegion2D& r, const q2d_area& a,
                           q2d_area_state& st, const q2d_links& links, const hydraulicsetup::ValueView& int_flow);
void q2d_internal_area_end(solverregion2d::SolverRegion2D& r, const q2d_area& a, q2d_area_state& st, q2d_links& links);
float q2d_int_side_ws(const solverregion2d::SolverRegion2D& r, const q2d_int_cells& c);
// After the tables of the faces in `faces` (and the bottoms of their cells) are laid anew,
// the area forgets the lookups it remembers for them, so that its next lookups read the new
// tables.
void q2d_forget_face_lookups(solverregion2d::SolverRegion2D& r, std::span<const lw_face_span> faces);
float q2d_int_side_ws(const Array1<double>& wsel, const q2d_int_cells& c);

}  // namespace wep
