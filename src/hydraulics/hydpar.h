// Hydraulic properties of a cross section at a water surface and a flow: the
// single entry every one-dimensional computation uses.
//
//   hydpar      prepares (ice, lidded mean bed), computes, Froude, ice areas, restores
//   hydpar_kept hydpar of a section known to come out unchanged: no ground scan, names, n restore
//   hydpar_built hydpar of a record just built that no roughness factor moves: no n restore
//   hydpar_built_area  its total area and unit-flow velocity alone
//   hyd         chooses the sets, computes them, splits the flow, energy and depth
//   hyd_ice     water surface under the ice
//   hyd_froude  Froude numbers of the section and the main channel
//   h_i_area    ice areas by subsection
//   hyd_pack    copies of the section's summary values and the regime
//   alphab      energy and momentum coefficients from subsection areas and conveyances
//
// Module data: writes mod_data::hydpar_river_name, _reach_name, _river_station;
// reads mod_data::gravity, grav_2, mann_coef, node_a.
// The section record is changed during the call and restored before it returns;
// xc.regime carries over to the next call. Not re-entrant.
#pragma once

#include "hydraulics/hyd_records.h"

namespace wep {

// A water surface, flow or ground elevation that is not a finite number computes
// nothing: o.is_nan is set and the property block holds NaN (never a dry section).
void hydpar(float ws, float q, xs_i& xs, xs_ctl& xc, xs_o& o);
// True when the computation carries nothing from one call to the next on the section:
// one station-elevation set, no ice, debris, pilot channel or sediment roughness, and
// the working n values at their reference values.
bool hyd_plain_section(const xs_i& xs);
// hyd_plain_section, and no roughness factor acts on the section (n from roughness
// heights, vertical n, flow, seasonal or calibration factors): hydpar then leaves the
// section record exactly as it found it.
bool hyd_keeps_section(const xs_i& xs);
// hyd_keeps_section of a record whose working n values are its reference values (one just
// built from the model's arrays, which copy the one into the other, and not computed on since):
// the same answer without comparing the two (the checked build compares them).
bool hyd_keeps_built_section(const xs_i& xs);
// hydpar of a section for which hyd_keeps_section holds, whose ground has been found
// finite (xs_ground_not_finite), both unchanged since, and whose names the messages
// already carry (hyd_names, no other section computed since): the same result without the
// scan of the ground, the names and the restore of the n values. For callers that compute
// one section at many water surfaces.
void hydpar_kept(float ws, float q, xs_i& xs, xs_ctl& xc, xs_o& o);
// hydpar_kept to the energy: of the result only the areas, top widths, conveyances,
// energy and momentum coefficients, the whole section's velocity, velocity head and energy,
// the lowest elevations and the dry and not-finite switches, each bit for bit as
// hydpar_kept gives them; the flows, velocities and n of the subsections, the momentum
// sums, the flow distribution and the Froude numbers are not computed (o holds undefined
// values there). For searches that read a section's energy at many water surfaces and
// checks that read its areas and conveyance.
void hydpar_kept_energy(float ws, float q, xs_i& xs, xs_ctl& xc, xs_o& o);
// hydpar of a section for which hyd_keeps_built_section holds (its working n values its
// reference values, no roughness factor): the ground scan and the names as hydpar, without
// the restore of the n values, which the computation leaves as they are.
void hydpar_built(float ws, float q, xs_i& xs, xs_ctl& xc, xs_o& o);
// For a section for which hyd_keeps_built_section holds: the total flow area and the
// velocity of a unit flow that hydpar_built(ws, 1, ...) gives in o.hp.area(1) and
// o.hp.vel(1), bit for bit, without the roughness, conveyance, flow split,
// energy and Froude numbers (o holds the slices and undefined values elsewhere; NaN and
// o.is_nan as hydpar for input that is not finite). For callers that need a section's area
// alone, as the suspended-sediment solver's rows.
void hydpar_built_area(float ws, xs_i& xs, xs_ctl& xc, xs_o& o, float& area, float& vel);
// The river, reach and station of the section for the messages of a computation
// (mod_data::hydpar_river_name, _reach_name, _river_station); hydpar sets them each call,
// by noting the section's node (mod_data::hydpar_named_node).
void hyd_names(const xs_i& xs);
// The same by node number (none set outside the nodes).
void hyd_node_names(int32_t ns);
// The three names of the node noted last into mod_data, for a message that prints them.
void hyd_message_names();
// True when a ground elevation or station of the working line or of the section's
// sets is not a finite number.
bool xs_ground_not_finite(const xs_i& xs);
// Marks o as the result of input that is not a finite number (see hydpar).
void hyd_not_finite(xs_o& o);
void hyd(float ws, float ws_calc, float q, xs_i& xs, xs_ctl& xc, xs_o& o);
float hyd_ice(float ws, xs_i& xs, xs_ctl& xc);
void hyd_froude(float ws, float q, const xs_i& xs, const xs_ctl& xc, xs_o& o);
void h_i_area(float ws, float& ws_calc, float q, xs_i& xs, xs_ctl& xc, xs_o& o);
void hyd_pack(float ws, const xs_i& xs, xs_ctl& xc, xs_o& o);
// alpha and beta are left unchanged when the total conveyance is not positive.
void alphab(const region4& area, const region4& k, const xs_ctl& xc, float& alpha, float& beta);

// Lowest elevations of the section's summary (see the elevation summary record).
float el_min_se(const xs_i& xs, int set);     // lowest ground of set 1-3
float el_q_se(const xs_i& xs, int set);       // lowest flowing water surface of set 1-3
float el_q_ice_se(const xs_i& xs, int set);   // lowest flow elevation of set 1-3
float el_max_se(const xs_i& xs, int set);     // highest ground of set 1-3

}  // namespace wep
