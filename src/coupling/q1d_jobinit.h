// Job-start set-up of the finite-volume 1D network: the grid of the whole network, its
// property tables from the plan HDF5 file, the solver settings, the structure sides and the
// boundary conditions of the one region `mod_q1d::solverregion`.
//
//   jobinit_q1d(job, r)          the whole set-up (called once, at the end of job initialisation):
//                                the sections' tables compacted, the tables read,
//                                jobinit_q1d_grid, the tables filled in, jobinit_q1d_region
//   q1d_compacts_section_tables(job)  the plan lets the network's sections keep compact tables
//   q1d_share_channel_areas(r)   a compact table whose channel areas its face's table holds
//                                reads them from there (after the region is made)
//   q1d_compact_section_tables(job)   every section but the reach ends keeps a compact table
//                                (cvar_xs::compact: the areas and conveyances that its
//                                velocities are made of), in a plan that lets it
//   jobinit_q1d_grid(job, r)     solver settings (threads, iteration limit, tolerances), the
//                                grid: cells, faces, lengths, widths, plan areas, junction
//                                branches, empty side lists, boundary cells; the cell maps of
//                                mod_q1d, the reach-end cells of every reach, the side lists
//                                of mod_q1d sized, the region's rating curves allocated
//   jobinit_q1d_region(job, r)   shallow-water equations, structure sides, the region's solver,
//                                side and internal-boundary declarations, the boundary cells
//                                of reach ends and lateral inflows, the rating curves
//   jobinit_q1d_f_num(job)       side count: pump stations plus the pieces of lateral structures
//                                whose headwater is a reach
//
// Module data written: mod_q1d (cell counts and pointers, storage-area maps, q1d_tol, the
// side lists face_pt_a and bdry_a), mod_un_data::reach_un_a (nc_us, nc_ds),
// mod_un_data::hydro_lat_a (q1d_cell_a, q1d_cell). Read: job_c, mod_data::reach, junction,
// node_a, store_a, l_weir_i_a, mod_ibc, mod_un_data (reach boundaries, lateral inflows),
// c_iter, mod_pump::num_pump. Lengths in ft.
//
// A reach end that is neither an external boundary nor at a junction (a reach joined to a
// storage area) has no cell to join and stops the set-up naming the reach and its end; so
// does a junction of more than 8 branches. A reach-end boundary of a kind the region does not
// take (an upstream stage or stage-and-flow hydrograph, a downstream flow or stage-and-flow
// hydrograph) gets one warning line: that end is a closed wall.
#pragma once

#include <cstdint>

#include "core/array.h"
#include "solver/fv1d_region.h"

namespace wep {

struct job_c;

namespace mod_q1d {
// The sides handed to the structure connections (one entry per side, kept for the run):
extern Array1<int32_t> face_pt_a;  // face number of each side
extern Array1<int32_t> bdry_a;     // position of each side in the lateral-face list
}  // namespace mod_q1d

void jobinit_q1d(const job_c& job, solverregion1d::SolverRegion1D& r);
// Under the finite-volume network the network's own rows serve, after the job start, only the
// velocities of a section (its results, listings and restart records) and the boundary rows
// of the reach ends: a plan without
// structures, lateral structures, 2D areas, pumps, breaches, sediment, connections, Modified
// Puls reaches, groundwater links, rating curves at sections, interior series,
// exchange-file terms, the volume check and on-demand tables keeps the sections
// between the reach ends (but the two at each end) in compact tables, the room of their other
// values given back to the system before the region takes its own.
bool q1d_compacts_section_tables(const job_c& job);
void q1d_compact_section_tables(const job_c& job);
// Once the region's face tables are filled: a compact section table whose channel areas its
// face's table holds to the bit (section i's point k is face i's point k + 1) reads them from
// there and gives its own back (cvar_xs::share_channel_area); q1d_own_channel_area(i) gives
// section i its own again, before its face's table goes (q1d_release_tables).
void q1d_share_channel_areas(solverregion1d::SolverRegion1D& r);
void q1d_own_channel_area(int32_t i);
void jobinit_q1d_grid(const job_c& job, solverregion1d::SolverRegion1D& r);
void jobinit_q1d_region(const job_c& job, solverregion1d::SolverRegion1D& r);
int32_t jobinit_q1d_f_num(const job_c& job);

}  // namespace wep
