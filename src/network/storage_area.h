// Storage areas of the 1D network: rows, volume and area, groundwater and results.
//
//   storar(cx, w)            continuity row of every storage area tied to the network matrix
//   store_unconnected(w, s, dt_sec)   explicit volume balance of a storage area with no matrix
//                            row over a step of dt_sec seconds
//   store_volume_start(w, s) the start-of-step volume of storage area s (the array sized for
//                            the network's storage areas, undefined until first set)
//   savol(s, z, area)        volume (ft3) at water surface z and surface area (ft2), from mod_storage
//   store_water(s, z_floor)  volume (ft3) storage area s holds above its lowest elevation (and
//                            above z_floor, when that is higher) at the start of the step: all
//                            the structures draining it no lower than z_floor can take
//   store_water_share(s, who, q, z_floor)  the part of store_water(s, z_floor) that
//                            interior boundary `who` drawing q (cfs, >= 0) from s may take over
//                            the step, by the sharing rule of the 2D cells (draw_share,
//                            structures/lateral_draws.h): the whole volume while no other draws
//                            from s, else the volume shared in proportion to the draws of each
//                            interior boundary's latest evaluation (q is recorded as `who`'s
//                            draw; kept for the run)
//   store_zero()             clears the inflow/outflow totals (and slot flows) of the result records
//   store_vol_area(st)       volume (acre-ft) and area (acres) of a store record at its wsel
//   store_gw_q(st, z, link)  groundwater exchange of a storage area (cfs, + into the ground)
//   store_qvx_zero()         clears the net/inflow/outflow totals before each assembly
//   store_out()              steady-profile results of every storage area (inflow, outflow, stage,
//                            area, volume; the steady output record is written by the steady output)
//   storage_below_reach_end_warnings()  warning lines for every reach end that flows into a
//                            storage area starting below the end's invert
//
// Module data read: mod_storage (zsa, dzsa, satyp, surfa, z0sa, zsavol, volsa, nsavol, csaovf,
// zsaovf, nsac), mod_data::store_a, mod_ccomp (irowzsa, skyline store); through the rows
// context cx (network/network_rows_context.h) q, dq, irowz, b, theta and the step clock; for the set-up
// warnings the reach records (downstream storage-area ends), node records, mod_data::cvar_xs_a (inverts) and
// mod_un_con::is_initial_restart.
// Written: mod_storage::sfareal, dzsacorl, qsaovf; the store records' wsel, vol, area;
// mod_qvx_best::store_qvx_a; the rows irowzsa of the matrix.
// The start-of-step volume of every storage area is the caller's storage_work
// (network/network_work.h): the step-end update sets it, the next step's balance reads it.
//
// Units: the store record in acres and acre-feet, mod_storage in ft2 and ft3 (43560 ft2 per
// acre); flows cfs; theta-level stage Z = zsa + theta dzsa; time step in seconds in the rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/array.h"
#include "network/network_work.h"
#include "state/network_unknowns.h"
#include "state/step_clock.h"

namespace wep {

struct step_clock;
struct rows_context;

struct store;
struct hydro_ground;

void storar(const rows_context& cx, storage_work& w);
// The books of storage area s's row (mod_ccomp::store_books_a, sized to the storage areas).
mod_ccomp::store_row_books& store_books_of(int32_t s);
// Whether storage area s is joined to the network by lateral structures alone, at least one of
// them into a reach: no reach ends at it, no structure enters it, none joins it to a 2D area or
// another storage area, and the plan has no pump, diversion or groundwater.
bool is_weir_joined_area(int32_t s);
// How many structures join such an area to reaches (0: it is no such area).
int32_t weir_joined_structures(int32_t s);
// Marks by reach (from 1) of the reaches a structure from such an area enters.
std::vector<uint8_t> weir_joined_reaches();
// Notes that the assembly gave the continuity row of the segment starting at cross section i
// the flow of a structure from storage area s linearised in both sides' stages, a row whose
// own books are dropped (storage_to_reach_rows); store_rows_keep takes the note.
void store_coupled_segment(int32_t s, int32_t i);
// Keeps every storage area's row as the assembly left it, before the solve.
void store_rows_keep();
// The solve's correction dd of storage area s's stage, of which the share `share` is applied.
void store_change_applied(int32_t s, float dd, float share);
// The change dq (cfs) the books of a structure out of storage area s and the model add to its
// evaluated outflow: its linear term times the whole correction of the iteration kept.
void store_outflow_change(int32_t s, float dq);
// The water each storage area's row let through at the accepted step beyond what its table
// stores at the stage the step leaves (before the stage is updated), for the next step's row.
void store_owed_at_step_end(const step_clock& clock, bool is_converged);
// The water (acre-ft) the storage areas' rows owe the next step (store_owed_at_step_end): the
// areas' water beyond what their tables store at their stages.
double store_owed_af();
void store_unconnected(storage_work& w, int32_t s, double dt_sec);
float& store_volume_start(storage_work& w, int32_t s);
float savol(int32_t s, float z, float& area);
float store_water(int32_t s, float z_floor = -undefined);
float store_water_share(int32_t s, int32_t who, float q, float z_floor = -undefined);
void store_zero();

void store_vol_area(store& st);
float store_gw_q(store& st, float z, const hydro_ground& link, int32_t slot);
void store_qvx_zero();
void store_out();

// Warning lines (two per reach end) for every reach whose downstream end flows into a
// storage area that starts below the invert of the reach's last cross section: the end's
// row asks the reach for the storage area's stage, which lies below its bottom, so no step
// converges until the storage area has filled up to the invert. The starting stage is the
// storage area's initial water surface, or its stage from the restart file.
std::vector<std::string> storage_below_reach_end_warnings();

}  // namespace wep
